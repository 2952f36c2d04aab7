/*
 * Drives the case commands of the running main window with clicks and keys, then checks what came
 * of them on the page, in the controller, in the stored case data and in the audit records of the
 * log. The cases are laid down once, before the application starts, and the tests share them, so a
 * test that changes a case either has one to itself or leaves it fit for the next. Most steps are
 * asynchronous: the tests wait for a popup, a row or a process before they look further. What lies
 * outside the application, the browser, the desktop's opener and the holder of a file lock, is
 * played by helpers. The same executable can also run as that lock holder, which is decided before
 * any test starts.
 */
#include "controller/quilloncontroller.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "casemanagerpagedriver.h"
#include "enginexvfbtestmain.h"
#include "filedialoganswer.h"
#include "lockholder.h"
#include "logcapture.h"
#include "quickfiledialog.h"
#include "quickitemsearch.h"
#include "recordingxdgopen.h"
#include "standinbrowserfolder.h"
#include "testfiles.h"

#include "cases/casefiles/casefileslock.h"
#include "cases/casefiles/casefilesmodel.h"
#include "database/case.h"
#include "cases/integrity/integrityverifier.h"
#include "cases/tables/tableviewmodel.h"
#include "session/sessioninfo.h"
#include "timestamping/timestamprequestoptions.h"

#include <QDir>
#include <QFileDialog>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The ids double as folder names under the data folder. DoomedCase is deleted by its test, so no
// other test may rely on it; KeptCase, OpenCase, ClosedCase and EditedCase serve several tests and
// must still exist after each of them.
const QString OpenCase = QStringLiteral("C-20240501-100000000UTC");
const QString ClosedCase = QStringLiteral("C-20240401-100000000UTC");
const QString DoomedCase = QStringLiteral("C-20240301-100000000UTC");
const QString LockedCase = QStringLiteral("C-20240201-100000000UTC");
const QString KeptCase = QStringLiteral("C-20240101-100000000UTC");
const QString EditedCase = QStringLiteral("C-20231201-100000000UTC");
const QString BulkCase = QStringLiteral("C-20231101-100000000UTC");
const QString BlockedCase = QStringLiteral("C-20231001-100000000UTC");

// The menu's entries in their order, and the details header's buttons of
// the same commands.
const QStringList MenuItems{"caseVerifyMenuItem", "caseEditMenuItem", "caseAddFilesMenuItem",
                            "caseCloseMenuItem", "caseDownloadMenuItem", "caseOpenMenuItem",
                            "caseDeleteMenuItem"};
// Must stay aligned index by index with MenuItems and with the "enabled" lists of
// commandsFollowCaseState_data: index 4, for instance, is the download command in all three. A
// command added to one list has to be added to the others at the same place.
const QStringList Buttons{"caseVerifyButton", "caseEditButton", "caseAddFilesButton",
                          "caseCloseButton", "downloadButton", "openButton",
                          "caseDeleteButton"};

// Gives one entry for each matching record, in the order auditRecords returns them. A record
// without a "result" still adds an empty string, so callers can use the size of the list as the
// number of records written.
QStringList results(const QStringList &messages, const QString &action)
{
    QStringList found;
    for (const QJsonObject &record : auditRecords(messages, "manager_command", action))
        found << record.value("result").toString();
    return found;
}

} // namespace

// The commands on cases over the real controller and the real main window:
// what each offers for an open and a closed case, the delete question and
// its refusal, verification, and the hand-overs to the file dialog and the
// desktop's opener. One controller for all cases: it holds the splash.
class TestCaseCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before everything else, init ahead of each test function and
    // each of its data rows, and cleanupTestCase at the end. The test functions run in the order
    // declared here unless the command line picks some of them.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void commandsFollowCaseState_data();
    void commandsFollowCaseState();
    void cancelledDeleteWritesAuditPair();
    void confirmedDeleteRemovesCase();
    void deleteRefusedWhileFilesLocked();
    void verifyStartsAtOnceWhenOpen();
    void verifyAsksClosedCasePassword();
    void downloadCopiesClosedArchive();
    void openHandsFolderToOpener();
    void failedCheckOpensNoForm_data();
    void failedCheckOpensNoForm();
    void menuDismissedBeforeCommand();
    void closeOpensClosureForm();
    void failedClosureTellsWhy();
    void importAsksForArchive();

    // The commands with the real case form and the web form they open.
    void newCaseStoresAndSelects_data();
    void newCaseStoresAndSelects();
    void cancelledNewCaseLeavesNoForm();
    void editWritesTheCase_data();
    void editWritesTheCase();
    void continueStartsBatchContinuation();
    void addFilesOpensFilesWithDialog_data();
    void addFilesOpensFilesWithDialog();
    void addFilesRefusedForClosedCase();

private:
    // Both accessors go through m_harness, so they may be used only between its creation in
    // initTestCase and its reset in cleanupTestCase.
    QuillonController *controller() const { return m_harness->controller(); }
    CaseDataFolder *folder() const { return m_harness->folder(); }
    bool clickDetailsButton(const QString &name);
    bool answerDelete(const QString &button);
    // The open case form, or the open web form in batch mode; null when none.
    QObject *caseForm() const { return m_page->popup("caseForm"); }
    // An item of the open case form: the details pane has items of the same names.
    QQuickItem *formItem(const QString &name) const;
    QObject *batchForm() const;
    // Case forms not yet destroyed, open or not.
    int caseFormObjects() const;
    bool openEditForm(const QString &caseId, const QString &from);
    // START on the batch form, through the traffic recording's question, up
    // to the stand-in's launch; its process id, 0 when it did not come.
    qint64 startBatchForm(const QString &tag);
    // Ends the stand-in with the queue emptied, so no further URL starts.
    void endBrowser(qint64 pid);

    std::unique_ptr<StandInBrowserFolder> m_browser;
    std::unique_ptr<RecordingXdgOpen> m_opener;
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<CaseManagerPageDriver> m_page;
    // Scratch space for the download target, the false archive and the files to attach. It is
    // shared by the tests, so their file names must differ; the directory is removed with the test
    // object.
    QTemporaryDir m_work;
};

// The order of the steps matters: the helpers for opener and browser come first, then the harness,
// then the cases, and only then the start of the application. The checks stop at the first
// failure, and Qt Test then runs none of the test functions.
void TestCaseCommands::initTestCase()
{
    // Before anything opens a folder: Qt keeps the opener it found first.
    m_opener = std::make_unique<RecordingXdgOpen>();
    QVERIFY(m_opener->isValid());
    m_browser = std::make_unique<StandInBrowserFolder>(QStringLiteral(STANDIN_BROWSER));
    QVERIFY(m_browser->isValid());
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    // The cases are written after prepare() and before start(), so they are already in place when
    // the application comes up. The wait for OpenCase's row at the end of this function confirms
    // that the table has been filled.
    QVERIFY(folder()->addCase({OpenCase, "EXT-OPEN", "Open", "open", {}}));
    QVERIFY(folder()->addAcquisition(OpenCase, {"A-20240501-100500000UTC", "Shop", 0, 1}));
    // Each closed case gets a package file beside its folder, and an external id cut from its own
    // id: mid(2, 8) of "C-20240401-100000000UTC" is "20240401", which gives "EXT-20240401". The
    // package is a line of text, enough for copying and deleting but not for passing a
    // verification.
    for (const QString &id : {ClosedCase, DoomedCase}) {
        QVERIFY(folder()->addCase({id, "EXT-" + id.mid(2, 8), "Closed", "sealed", {}}));
        QVERIFY(putFile(folder()->caseFolder(id) + ".zip", "package of " + id.toUtf8()));
    }
    QVERIFY(folder()->addCase({LockedCase, "EXT-LOCKED", "Open", "locked", {}}));
    QVERIFY(folder()->addCase({KeptCase, "EXT-KEPT", "Open", "kept", {}}));
    QVERIFY(folder()->addCase({EditedCase, "EXT-EDIT", "Open", "to edit", {}}));
    QVERIFY(folder()->addCase({BulkCase, "EXT-BULK", "Open", "bulk", {}}));
    QVERIFY(folder()->addCase({BlockedCase, "EXT-BLOCKED", "Open", "blocked", {}}));
    // A folder where the package would go.
    QVERIFY(putFile(folder()->caseFolder(BlockedCase) + ".zip/inside.txt", "kept"));
    QVERIFY(m_harness->start());
    m_page = std::make_unique<CaseManagerPageDriver>(*m_harness);
    // Input can be delivered reliably only once the window is exposed, and the tests look cases up
    // by row, so both are awaited before the first test.
    QTRY_VERIFY(m_page->window() && m_page->window()->isExposed());
    QTRY_VERIFY(m_page->caseRow(OpenCase) != -1);
}

void TestCaseCommands::cleanupTestCase()
{
    m_page.reset();
    m_harness.reset();
    m_browser.reset();
}

// Sets the common starting point: no modal popup, the page enabled and no case form left in
// memory. The waits are needed because several tests end by asking a popup to close without
// waiting for it. If one stays, the failure is reported here and the body of the next test is not
// run.
void TestCaseCommands::init()
{
    QTRY_COMPARE(m_page->window()->property("modalPopupCount").toInt(), 0);
    QTRY_VERIFY(m_page->item("caseManager")->isEnabled());
    QTRY_COMPARE(caseFormObjects(), 0);
}

// The details page appears some time after a case is selected, so the click waits for it. When the
// wait runs out, && skips the click and the caller gets false.
bool TestCaseCommands::clickDetailsButton(const QString &name)
{
    return QTest::qWaitFor([this] { return m_page->detailsPage() == 1; })
           && m_page->click(m_page->item(name));
}

// Expects the delete command to have been given already. True means that the question appeared,
// the button was clicked and the question went away; the deletion itself may still be under way,
// so callers wait for its effects separately.
bool TestCaseCommands::answerDelete(const QString &button)
{
    QObject *question = nullptr;
    // The assignment inside the condition is intended: it keeps the popup that ended the wait for
    // use below.
    if (!QTest::qWaitFor([&] { return (question = m_page->popup("delete_case_prompt")); }))
        return false;
    m_page->grab("case-delete-question");
    return m_page->click(m_page->popupButton(question, button))
           && QTest::qWaitFor([this] { return !m_page->popup("delete_case_prompt"); });
}

// A web form opened for a single acquisition also answers to "acquisitionForm"; it yields null
// here because its isBatch is false.
QObject *TestCaseCommands::batchForm() const
{
    QObject *form = m_page->popup("acquisitionForm");
    return form && form->property("isBatch").toBool() ? form : nullptr;
}

// The search starts at the parent of the content item, because the title and the buttons of a
// popup can lie beside its content rather than in it. With no form open the result is null, so
// callers wait for caseForm() first.
QQuickItem *TestCaseCommands::formItem(const QString &name) const
{
    QObject *form = caseForm();
    auto *content = form ? form->property("contentItem").value<QQuickItem *>() : nullptr;
    return content ? findQuickItem(content->parentItem(), name) : nullptr;
}

// Walks the whole object tree below the window, so a form that has closed but still awaits its
// deletion is counted too. A count of 0 is therefore a stronger statement than caseForm() being
// null, and it is what tests wait for after a form is dismissed.
int TestCaseCommands::caseFormObjects() const
{
    return int(m_page->window()->findChildren<QObject *>("caseForm").size());
}

// The argument "from" is either the word "menu" or the object name of a button in the details
// header. The menu way makes no call to select(): the right click itself has to select the row.
bool TestCaseCommands::openEditForm(const QString &caseId, const QString &from)
{
    if (from == "menu") {
        if (!m_page->clickRow("caseModelTable", m_page->caseRow(caseId), Qt::RightButton)
            || !QTest::qWaitFor([this] { return m_page->popup("caseContextMenu"); }))
            return false;
        // The menu's command acts on the selected case, so the entry may be clicked only after the
        // controller has taken over the row under the pointer. Without this wait the form could
        // open on the case selected before.
        const auto taken = [&] {
            return controller()->selectedCase()
                   && controller()->selectedCase()->internalId() == caseId;
        };
        return QTest::qWaitFor(taken) && m_page->clickWhenShown("caseEditMenuItem")
               && QTest::qWaitFor([this] { return caseForm(); });
    }
    return m_page->select(caseId) && clickDetailsButton(from)
           && QTest::qWaitFor([this] { return caseForm(); });
}

// Results of the single clicks are not checked: a click that misses shows up as a wait that runs
// out, and so as a return value of 0.
qint64 TestCaseCommands::startBatchForm(const QString &tag)
{
    QObject *form = batchForm();
    if (!form)
        return 0;
    // Counted before START, so that a browser launched by an earlier test is not taken for the one
    // expected now.
    const int launched = m_browser->launchCount();
    m_page->grab("case-batch-form-" + tag);
    m_page->click(m_page->item("acquisitionFormName"));
    m_page->type("Harbour");
    m_page->click(m_page->item("acquisitionFormStart"));
    // The traffic recording ticked by default asks first.
    const bool answered = QTest::qWaitFor([this] {
        return m_page->popup("acquisitionFormConfirmation") || m_page->popup("spinner");
    });
    if (!answered)
        return 0;
    // The question is optional: if the spinner came without it, this step is skipped. The button
    // is found by the title the question itself reports, so a change of its wording does not break
    // the helper.
    if (QObject *attention = m_page->popup("acquisitionFormConfirmation"))
        m_page->click(m_page->popupButton(attention, attention->property("okTitle").toString()));
    if (!QTest::qWaitFor([this] { return m_page->popup("spinner"); }))
        return 0;
    m_page->grab("case-batch-started-" + tag);
    return m_browser->waitForLaunch(launched);
}

// Returns void because QVERIFY leaves a function with a plain return. A failure in here is
// recorded, but it ends only this helper and not the test that called it.
void TestCaseCommands::endBrowser(qint64 pid)
{
    controller()->clearBatch();
    QVERIFY(StandInBrowserFolder::stop(pid));
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->popup("spinner"), 20000);
    // The end of a browser session can leave any of these popups behind. Those that are open are
    // closed here, otherwise the modal popup count could stay above 0 and the next init() would
    // fail.
    for (const char *name : {"messagePopup", "acquisitionWarnings", "reviewOffer", "batchPopup"})
        if (QObject *popup = m_page->popup(name))
            QMetaObject::invokeMethod(popup, "close");
}

void TestCaseCommands::commandsFollowCaseState_data()
{
    QTest::addColumn<QString>("caseId");
    // Verify, Edit, Add files, Close, Download, Open, Delete.
    QTest::addColumn<QList<bool>>("enabled");
    QTest::addColumn<QString>("verifyText");
    // Read by index against MenuItems: for the open case the single false, at index 4, is the
    // download command. For the closed case the values are true at indexes 0, 4 and 6, which are
    // verify, download and delete.
    QTest::newRow("open") << OpenCase << QList<bool>{true, true, true, true, false, true, true}
                          << "Verify all acquisitions";
    QTest::newRow("closed") << ClosedCase
                            << QList<bool>{true, false, false, false, true, false, true}
                            << "Verify case and acquisitions";
}

// The right-click menu and the details header offer the same commands under
// the same rules: a closed case can only be verified, downloaded and deleted.
void TestCaseCommands::commandsFollowCaseState()
{
    QFETCH(QString, caseId);
    QFETCH(QList<bool>, enabled);
    QFETCH(QString, verifyText);
    // One right click has to do two things, select the row and open the menu. Both are awaited
    // before the entries are read, since their state depends on the selected case.
    QVERIFY(m_page->clickRow("caseModelTable", m_page->caseRow(caseId), Qt::RightButton));
    QTRY_COMPARE(controller()->selectedCase()->internalId(), caseId);
    QTRY_VERIFY(m_page->popup("caseContextMenu"));
    QTRY_VERIFY(m_page->item("caseVerifyMenuItem"));
    QCOMPARE(m_page->item("caseVerifyMenuItem")->property("text").toString(), verifyText);
    QVERIFY(m_page->grab("case-menu-" + QString(QTest::currentDataTag())));
    // The item's name is given as the failure message, because all entries fail on the same source
    // line. On the closed row, i = 3 expects caseCloseMenuItem disabled and i = 4 expects
    // caseDownloadMenuItem enabled.
    for (int i = 0; i < MenuItems.size(); ++i) {
        QQuickItem *entry = m_page->item(MenuItems.at(i));
        QVERIFY2(entry, qPrintable(MenuItems.at(i)));
        QVERIFY2(entry->isEnabled() == enabled.at(i), qPrintable(MenuItems.at(i)));
    }
    // Escape leaves the menu without giving a command. The selection remains, so the details
    // header can now be checked for the same case against the same list.
    QTest::keyClick(m_page->window(), Qt::Key_Escape);
    QTRY_VERIFY(!m_page->popup("caseContextMenu"));
    QTRY_COMPARE(m_page->detailsPage(), 1);
    for (int i = 0; i < Buttons.size(); ++i) {
        QQuickItem *button = m_page->item(Buttons.at(i));
        QVERIFY2(button && button->isVisible(), qPrintable(Buttons.at(i)));
        QVERIFY2(button->isEnabled() == enabled.at(i), qPrintable(Buttons.at(i)));
    }
    // The header button carries the wording in its tool tip, whereas the menu entry has it as its
    // text.
    QCOMPARE(m_page->item("caseVerifyButton")->property("toolTipText").toString(), verifyText);
    QVERIFY(m_page->grab("case-details-buttons-" + QString(QTest::currentDataTag())));
}

// The log is captured only after the case has been selected, and the comparison covers the whole
// list: a third record for the question, or a missing one, fails the test. Afterwards the folder,
// the row and the selection must be as they were.
void TestCaseCommands::cancelledDeleteWritesAuditPair()
{
    QVERIFY(m_page->select(KeptCase));
    LogCapture log;
    QVERIFY(clickDetailsButton("caseDeleteButton"));
    QObject *question = nullptr;
    QTRY_VERIFY((question = m_page->popup("delete_case_prompt")));
    QCOMPARE(question->property("confirmationText").toString(),
             QString("Do You want to delete selected case?"));
    QVERIFY(answerDelete("Cancel"));
    QCOMPARE(results(log.messages(), "delete_case_prompt"), QStringList({"opened", "cancelled"}));
    QVERIFY(QFileInfo(folder()->caseFolder(KeptCase)).isDir());
    QVERIFY(m_page->caseRow(KeptCase) != -1);
    QCOMPARE(controller()->selectedCase()->internalId(), KeptCase);
}

// The folder, the package beside it and the row go; the page shows nothing.
void TestCaseCommands::confirmedDeleteRemovesCase()
{
    QVERIFY(m_page->select(DoomedCase));
    LogCapture log;
    QVERIFY(clickDetailsButton("caseDeleteButton"));
    QVERIFY(answerDelete("OK"));
    // Only the folder is waited for. The package is checked right after it without a retry, so it
    // has to be gone by the time the folder is.
    QTRY_VERIFY(!QFileInfo::exists(folder()->caseFolder(DoomedCase)));
    QVERIFY(!QFileInfo::exists(folder()->caseFolder(DoomedCase) + ".zip"));
    QTRY_COMPARE(m_page->caseRow(DoomedCase), -1);
    QCOMPARE(m_page->detailsPage(), 0);
    QVERIFY(!controller()->selectedCase());
    // A confirmed question leaves "opened" as its only record under this action; the answer adds a
    // second one only when it is a cancellation.
    QCOMPARE(results(log.messages(), "delete_case_prompt"), QStringList({"opened"}));
    QVERIFY(m_page->grab("case-deleted"));
}

// Another process's hold on the case's files refuses the deletion with
// nothing lost; the page has already let the selection go.
void TestCaseCommands::deleteRefusedWhileFilesLocked()
{
    LockHolder holder;
    // The lock must be held before the deletion is asked for. Its path comes from CaseFilesLock
    // itself, so the holder takes the very file that class names for the case folder.
    QVERIFY(holder.hold(CaseFilesLock::pathFor(folder()->caseFolder(LockedCase))));
    QVERIFY(m_page->select(LockedCase));
    // Listed after the lock has been taken, so a file that the hold itself might add appears in
    // both lists and does not spoil the comparison. Only files directly in the case folder are
    // compared.
    const QStringList before = QDir(folder()->caseFolder(LockedCase)).entryList(QDir::Files);
    QVERIFY(clickDetailsButton("caseDeleteButton"));
    QVERIFY(answerDelete("OK"));
    QObject *message = nullptr;
    QTRY_VERIFY((message = m_page->popup("messagePopup")));
    QCOMPARE(message->property("errorTitle").toString(), QString("PLEASE WAIT"));
    QCOMPARE(message->property("errorDescription").toString(),
             QString("Another case file operation is in progress. The case has not been "
                     "deleted."));
    QVERIFY(m_page->grab("case-delete-locked"));
    QMetaObject::invokeMethod(message, "close");
    QCOMPARE(QDir(folder()->caseFolder(LockedCase)).entryList(QDir::Files), before);
    // The refused case stays in the table although the details page is back at 0: the selection is
    // dropped even when the deletion does not happen, so the person has to select the case again.
    QVERIFY(m_page->caseRow(LockedCase) != -1);
    QCOMPARE(m_page->detailsPage(), 0);
    QVERIFY(holder.release());
}

// An open case needs no password, so the dialog has to be started already when it appears and its
// password field hidden. The test does not prescribe the outcome, only that the check ends within
// 30 seconds and that its outcome is shown.
void TestCaseCommands::verifyStartsAtOnceWhenOpen()
{
    QVERIFY(m_page->select(OpenCase));
    QVERIFY(clickDetailsButton("caseVerifyButton"));
    QObject *dialog = nullptr;
    QTRY_VERIFY((dialog = m_page->popup("integrityDialog")));
    QVERIFY(dialog->property("started").toBool());
    QVERIFY(!m_page->item("integrityPassword")->isVisible());
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->integrity()->busy(), 30000);
    QQuickItem *outcome = m_page->item("integrityOutcome");
    QTRY_VERIFY(outcome->isVisible());
    QVariant shown;
    // The expected text comes from the dialog's own stateText function, fed with the controller's
    // outcome, so the test follows changes of wording. Arguments and result travel as QVariant,
    // which is how untyped QML functions are called from C++.
    QVERIFY(QMetaObject::invokeMethod(dialog, "stateText", Q_RETURN_ARG(QVariant, shown),
                                      Q_ARG(QVariant, controller()->integrity()->outcome())));
    QCOMPARE(outcome->property("text").toString(), shown.toString());
    QVERIFY(m_page->grab("case-verify-open"));
    QVERIFY(m_page->click(m_page->item("integrityClose")));
    QTRY_VERIFY(!m_page->popup("integrityDialog"));
}

// Nothing starts before Verify; Close ends the request, Verify starts the
// check of the case's own package with the password typed.
void TestCaseCommands::verifyAsksClosedCasePassword()
{
    QVERIFY(m_page->select(ClosedCase));
    // Capture begins before the first dialog and lasts through both rounds, so the search for the
    // password at the end covers all that was logged in between.
    LogCapture log;
    QVERIFY(clickDetailsButton("caseVerifyButton"));
    QObject *dialog = nullptr;
    QTRY_VERIFY((dialog = m_page->popup("integrityDialog")));
    QQuickItem *field = nullptr;
    QTRY_VERIFY((field = m_page->item("integrityPassword")) && field->isVisible());
    QVERIFY(!dialog->property("started").toBool());
    QVERIFY(!controller()->integrity()->busy());
    QVERIFY(m_page->grab("case-verify-password"));
    QVERIFY(m_page->click(m_page->item("integrityClose")));
    QTRY_VERIFY(!m_page->popup("integrityDialog"));
    QVERIFY(!controller()->integrity()->busy());

    // Second round, after the request was ended with Close. The field is looked up again rather
    // than reached through the pointer from the first dialog, which may no longer be valid.
    QVERIFY(clickDetailsButton("caseVerifyButton"));
    QTRY_VERIFY((field = m_page->item("integrityPassword")) && field->isVisible());
    QVERIFY(m_page->click(field));
    QTRY_VERIFY(field->hasActiveFocus());
    m_page->type("wrong");
    QVERIFY(m_page->click(m_page->item("integrityVerify")));
    // Compared without a retry: the field has to be empty as soon as the click on Verify has been
    // handled, not at some time during the check.
    QCOMPARE(field->property("text").toString(), QString());
    QVERIFY(m_page->popup("integrityDialog")->property("started").toBool());
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->integrity()->busy(), 30000);
    // A made-up package cannot pass the check.
    QVERIFY(controller()->integrity()->outcome() != "verified");
    // The typed password must not reach the log. The search is for the plain word, so a message
    // that used "wrong" in another sense would fail the test as well.
    QVERIFY(log.messagesContaining("wrong").isEmpty());
    QVERIFY(m_page->grab("case-verify-closed-outcome"));
    QVERIFY(m_page->click(m_page->item("integrityClose")));
    QTRY_VERIFY(!m_page->popup("integrityDialog"));
}

// The package is expected in a folder named after the case inside the chosen directory, for
// example download/C-20240401-100000000UTC/C-20240401-100000000UTC.zip. Equal hashes show that the
// content came over unchanged.
void TestCaseCommands::downloadCopiesClosedArchive()
{
    QVERIFY(m_page->select(ClosedCase));
    const QString target = m_work.filePath("download");
    QVERIFY(QDir().mkpath(target));
    // Has to exist before the click, because it answers the file dialog which that click opens.
    FileDialogAnswer answer(target);
    QVERIFY(clickDetailsButton("downloadButton"));
    QTRY_VERIFY(answer.answered());
    QCOMPARE(answer.title(), QString("Open Directory"));
    const QString copy = target + "/" + ClosedCase + "/" + ClosedCase + ".zip";
    QTRY_VERIFY(QFileInfo::exists(copy));
    QCOMPARE(sha256sum(copy), sha256sum(folder()->caseFolder(ClosedCase) + ".zip"));
}

void TestCaseCommands::openHandsFolderToOpener()
{
    QVERIFY(m_page->select(OpenCase));
    // The opener's record grows over the whole run, so the test waits for one call more than there
    // were before and looks at the last.
    const int before = m_opener->calls().size();
    QVERIFY(clickDetailsButton("openButton"));
    QVERIFY(m_opener->waitForCalls(before + 1));
    const QStringList call = m_opener->calls().constLast();
    QCOMPARE(call.size(), 1);
    // The opener may be handed a file URL or a plain path, and both are accepted. Canonical paths
    // are compared so that symbolic links on the way to the temporary folder make no difference.
    QCOMPARE(QDir(QUrl(call.first()).isLocalFile() ? QUrl(call.first()).toLocalFile()
                                                   : call.first()).canonicalPath(),
             QDir(folder()->caseFolder(OpenCase)).canonicalPath());
}

void TestCaseCommands::failedCheckOpensNoForm_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("form");
    QTest::newRow("new case") << "newCaseButton" << "caseForm";
    QTest::newRow("new web acquisition") << "newAcqButton" << "acquisitionForm";
}

// Without its data folder the controller says so and no form opens.
void TestCaseCommands::failedCheckOpensNoForm()
{
    QFETCH(QString, button);
    QFETCH(QString, form);
    QVERIFY(m_page->select(OpenCase));
    const QString data = m_harness->dataFolder();
    QVERIFY(QDir().rename(data, data + "-away"));
    // Puts the data folder back however the function ends, including the early return of a failed
    // check. Without it a single failure here would take the folder away from the tests that
    // follow. It is set up only after the first rename has succeeded.
    const auto restore = qScopeGuard([data] { QDir().rename(data + "-away", data); });
    QVERIFY(m_page->click(m_page->item(button)));
    QObject *message = nullptr;
    QTRY_VERIFY((message = m_page->popup("messagePopup")));
    QCOMPARE(message->property("errorTitle").toString(), QString("ERROR"));
    QCOMPARE(message->property("errorDescription").toString(),
             QString("Data folder does not exist! Please check settings.\n") + data);
    QVERIFY(!m_page->popup(form));
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(m_page->grab("case-no-data-folder-" + tag));
    QMetaObject::invokeMethod(message, "close");
}

// An entry closes its menu before its command opens anything.
void TestCaseCommands::menuDismissedBeforeCommand()
{
    QVERIFY(m_page->clickRow("caseModelTable", m_page->caseRow(KeptCase), Qt::RightButton));
    QTRY_VERIFY(m_page->popup("caseContextMenu"));
    LogCapture log;
    QVERIFY(m_page->clickWhenShown("caseDeleteMenuItem"));
    QTRY_VERIFY(m_page->popup("delete_case_prompt"));
    // Checked without a wait: once the question is visible the menu has to be gone already. A
    // retry would also accept a menu that closes after the question opens.
    QVERIFY(!m_page->popup("caseContextMenu"));
    QVERIFY(answerDelete("Cancel"));
    QCOMPARE(results(log.messages(), "delete_case_prompt"), QStringList({"opened", "cancelled"}));

    // The open command shows no popup of its own, so the recorded call to the opener marks the
    // moment at which the menu must have closed.
    const int before = m_opener->calls().size();
    QVERIFY(m_page->clickRow("caseModelTable", m_page->caseRow(KeptCase), Qt::RightButton));
    QTRY_VERIFY(m_page->popup("caseContextMenu"));
    QVERIFY(m_page->clickWhenShown("caseOpenMenuItem"));
    QVERIFY(m_opener->waitForCalls(before + 1));
    QVERIFY(!m_page->popup("caseContextMenu"));
}

// Close hands the selected case to the main window's closure form.
void TestCaseCommands::closeOpensClosureForm()
{
    QVERIFY(m_page->select(KeptCase));
    QVERIFY(clickDetailsButton("caseCloseButton"));
    QObject *form = nullptr;
    QTRY_VERIFY((form = m_page->popup("caseClosure")));
    QVariant made;
    QVERIFY(QMetaObject::invokeMethod(form, "getCase", Q_RETURN_ARG(QVariant, made)));
    QCOMPARE(made.value<QObject *>()->property("internalId").toString(), KeptCase);
    QVERIFY(m_page->grab("case-close-form"));
    QMetaObject::invokeMethod(form, "close");
    QTRY_VERIFY(!m_page->popup("caseClosure"));
    // Opening the closure form and dismissing it must not change the case; KeptCase is needed open
    // by other tests.
    QCOMPARE(controller()->selectedCase()->state(), QString("Open"));
}

// Confirmed but the package cannot be made: the person is told why, and the
// case stays open. No report or time-stamp service is configured.
void TestCaseCommands::failedClosureTellsWhy()
{
    // DefaultUrl is a static value shared by the whole process, so it is copied before being
    // cleared and the guard restores it on each way out. The guard refers to this local variable,
    // which is declared first and therefore outlives it.
    const QString authority = TimestampRequestOptions::DefaultUrl;
    TimestampRequestOptions::DefaultUrl.clear();
    const auto restore = qScopeGuard([&] { TimestampRequestOptions::DefaultUrl = authority; });
    // initTestCase put a folder at the path where this case's package belongs, <case folder>.zip,
    // so no package file can be created under that name and the closure has to fail.
    QVERIFY(m_page->select(BlockedCase));
    QVERIFY(clickDetailsButton("caseCloseButton"));
    QTRY_VERIFY(m_page->popup("caseClosure"));
    QVERIFY(m_page->clickWhenShown("closureConfirm"));
    QObject *message = nullptr;
    QTRY_VERIFY_WITH_TIMEOUT((message = m_page->popup("messagePopup")), 120000);
    QCOMPARE(message->property("errorTitle").toString(), QStringLiteral("CASE NOT CLOSED"));
    QCOMPARE(message->property("errorDescription").toString(),
             QStringLiteral("Case package creation failed. Source files were preserved.\nThe "
                            "case is still open; the log names the file concerned."));
    QVERIFY(m_page->grab("case-not-closed"));
    QMetaObject::invokeMethod(message, "close");
    QTRY_VERIFY(!m_page->popup("messagePopup"));
    QCOMPARE(controller()->selectedCase()->state(), QString("Open"));
}

// Import lets the investigator pick an archive; one that is none is refused.
void TestCaseCommands::importAsksForArchive()
{
    // The name has the right ending and the content is plain text, so the refusal has to come from
    // looking into the file and not from its name.
    const QString archive = m_work.filePath("not-a-case.zip");
    QVERIFY(putFile(archive, "no archive"));
    FileDialogAnswer answer(archive);
    QVERIFY(m_page->click(m_page->item("importCaseButton")));
    QTRY_VERIFY(answer.answered());
    QObject *message = nullptr;
    QTRY_VERIFY((message = m_page->popup("messagePopup")));
    QCOMPARE(message->property("errorDescription").toString(), QString("Invalid Case Archive"));
    QVERIFY(m_page->grab("case-import-refused"));
    QMetaObject::invokeMethod(message, "close");
}

void TestCaseCommands::newCaseStoresAndSelects_data()
{
    QTest::addColumn<bool>("tick");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("untick");
    QTest::addColumn<QString>("stored");

    QTest::newRow("plain") << false << QString() << false << QString();
    // A list typed and then given up: with the box unticked again the case is stored as an
    // ordinary one, and its list is stored empty although an address was entered.
    QTest::newRow("bulk unticked") << true << QString("https://a.test/1") << true << QString();
    QTest::newRow("bulk") << true << QString("  example.com\n\n   \nhttps://b.test/x ") << false
                          << QString("http://example.com\nhttps://b.test/x");
}

// "New Case" opens the form on the investigator's address; CREATE stores
// the case with its list normalised, selects it at the top and shows it. A
// bulk case goes on to the web form in batch mode, whose START launches the
// browser on the first address.
void TestCaseCommands::newCaseStoresAndSelects()
{
    QFETCH(bool, tick);
    QFETCH(QString, typed);
    QFETCH(bool, untick);
    QFETCH(QString, stored);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    // The case ends up as a bulk case only if the box is still ticked on saving. The "bulk
    // unticked" row has tick and untick both true, which gives false, and so follows the same path
    // as "plain".
    const bool bulk = tick && !untick;

    QVERIFY(m_page->click(m_page->item("newCaseButton")));
    QTRY_VERIFY(caseForm());
    // The form for a new case does not count as a modal popup, unlike the edit form, for which
    // editWritesTheCase expects a count of 1.
    QCOMPARE(m_page->window()->property("modalPopupCount").toInt(), 0);
    QCOMPARE(formItem("caseOwner")->property("text").toString(),
             m_harness->session()->userEmail());
    QVariant made;
    QVERIFY(QMetaObject::invokeMethod(caseForm(), "getCase", Q_RETURN_ARG(QVariant, made)));
    // A QPointer turns null when its object is destroyed. The form creates the case object and is
    // itself destroyed after CREATE, so the later checks can tell that the object outlived the
    // form and became the selected case. The id is read now, while the form is certain to exist.
    QPointer<QObject> created = made.value<QObject *>();
    const QString id = created->property("internalId").toString();
    QVERIFY(m_page->click(formItem("caseDescription")));
    m_page->type("new " + tag);
    if (tick) {
        QVERIFY(m_page->click(formItem("caseBatch")));
        QVERIFY(m_page->click(formItem("caseBatchUrls")));
        m_page->type(typed);
    }
    if (untick)
        QVERIFY(m_page->click(formItem("caseBatch")));
    QVERIFY(m_page->grab("case-new-filled-" + tag));
    LogCapture log;
    QVERIFY(m_page->click(formItem("caseSaveButton")));
    QTRY_COMPARE(caseFormObjects(), 0);
    QVERIFY(created);
    QCOMPARE(results(log.messages(), "addCase").size(), 1);
    QVERIFY(QFileInfo(folder()->caseFolder(id)).isDir());
    const QJsonObject row = folder()->storedCase(id);
    QCOMPARE(row.value("Owner").toString(), m_harness->session()->userEmail());
    QCOMPARE(row.value("Description").toString(), "new " + tag);
    QCOMPARE(row.value("Batch").toInt(), int(bulk));
    QCOMPARE(row.value("BatchURLs").toString(), stored);
    QCOMPARE(m_page->caseRow(id), 0);
    QCOMPARE(controller()->selectedCaseRow(), 0);
    QCOMPARE(controller()->selectedCase(), created.data());
    QTRY_COMPARE(m_page->detailsPage(), 1);
    // The form has items of the same name, but it is gone by now, so this finds the description in
    // the details pane.
    QTRY_COMPARE(m_page->item("caseDescription")->property("text").toString(), "new " + tag);
    // An ordinary case stops at the details page and must not open the web form; what follows
    // applies to bulk cases only.
    if (!bulk) {
        QVERIFY(!m_page->popup("acquisitionForm"));
        QVERIFY(m_page->grab("case-new-created-" + tag));
        return;
    }
    QTRY_VERIFY(batchForm());
    QVariant acquisition;
    QVERIFY(QMetaObject::invokeMethod(batchForm(), "getAcquisition",
                                      Q_RETURN_ARG(QVariant, acquisition)));
    QCOMPARE(acquisition.value<QObject *>()->property("investigator").toString(),
             m_harness->session()->userName() + " " + m_harness->session()->userSurname());
    QCOMPARE(m_page->item("caseBulkUrls")->property("text").toString(), stored);
    const qint64 pid = startBatchForm(tag);
    QVERIFY(pid > 0);
    QCOMPARE(StandInBrowserFolder::environmentOf(pid, "NORVA_BATCH_URL"),
             QString("http://example.com"));
    QCOMPARE(controller()->status(), QString("Taking Acquisition"));
    QVERIFY(!m_page->popup("acquisitionForm"));
    QCOMPARE(results(log.messages(), "startBrowser").size(), 1);
    endBrowser(pid);
}

// A cancelled form goes away whole; the next New Case brings a fresh one
// that creates its case.
void TestCaseCommands::cancelledNewCaseLeavesNoForm()
{
    // The count is compared rather than the rows: it must be unchanged after the cancellation and
    // exactly one higher after the second form is saved.
    const int cases = controller()->caseModel()->rowCountReal();
    QVERIFY(m_page->click(m_page->item("newCaseButton")));
    QTRY_VERIFY(caseForm());
    const QString first = formItem("caseInternalId")->property("text").toString();
    QVERIFY(m_page->click(formItem("caseCancelButton")));
    QTRY_COMPARE(caseFormObjects(), 0);
    QVERIFY(m_page->grab("case-new-cancelled"));
    QVERIFY(!QFileInfo::exists(folder()->caseFolder(first)));
    QCOMPARE(controller()->caseModel()->rowCountReal(), cases);

    QVERIFY(m_page->click(m_page->item("newCaseButton")));
    QTRY_VERIFY(caseForm());
    QCOMPARE(caseFormObjects(), 1);
    const QString second = formItem("caseInternalId")->property("text").toString();
    // The second form must not take over anything from the cancelled one: it has its own id and an
    // empty description. It is then saved as it stands, which also shows that a case can be
    // created without a description.
    QVERIFY(second != first);
    QCOMPARE(formItem("caseDescription")->property("text").toString(), QString());
    QVERIFY(m_page->click(formItem("caseSaveButton")));
    QTRY_COMPARE(caseFormObjects(), 0);
    QTRY_COMPARE(m_page->caseRow(second), 0);
    QCOMPARE(controller()->caseModel()->rowCountReal(), cases + 1);
    QCOMPARE(controller()->selectedCase()->internalId(), second);
}

// The values go to openEditForm as its "from" argument, so a new row has to be "menu" or the
// object name of a header button. Both rows edit the same case, the second over the texts of the
// first.
void TestCaseCommands::editWritesTheCase_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("menu") << "menu";
    QTest::newRow("details button") << "caseEditButton";
}

// Both ways open the edit form on the selected case, counted as a modal
// popup of the window while open; OK stores the edited texts.
void TestCaseCommands::editWritesTheCase()
{
    QFETCH(QString, from);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(openEditForm(EditedCase, from));
    QCOMPARE(formItem("caseFormTitle")->property("text").toString(), QString("EDIT CASE"));
    QCOMPARE(formItem("caseInternalId")->property("text").toString(), EditedCase);
    QCOMPARE(m_page->window()->property("modalPopupCount").toInt(), 1);
    QVERIFY(!formItem("caseContinueBulk")->isVisible());
    QVERIFY(m_page->click(formItem("caseExternalId")));
    // Ctrl+A selects the text already in the field, so that typing replaces it. Without it the new
    // text would be inserted into the old and the comparison with the stored value would fail.
    QTest::keyClick(m_page->window(), Qt::Key_A, Qt::ControlModifier);
    m_page->type("EXT-" + tag);
    QVERIFY(m_page->click(formItem("caseInternalName")));
    QTest::keyClick(m_page->window(), Qt::Key_A, Qt::ControlModifier);
    // The markup in the name has to be stored character for character, neither interpreted nor
    // escaped.
    m_page->type("Edited <b>" + tag + "</b>");
    QVERIFY(m_page->grab("case-edit-" + tag));
    LogCapture log;
    QVERIFY(m_page->click(m_page->popupButton(caseForm(), "OK")));
    QTRY_COMPARE(caseFormObjects(), 0);
    QCOMPARE(m_page->window()->property("modalPopupCount").toInt(), 0);
    QCOMPARE(results(log.messages(), "updateCase").size(), 1);
    const QJsonObject row = folder()->storedCase(EditedCase);
    QCOMPARE(row.value("ExternalId").toString(), "EXT-" + tag);
    QCOMPARE(row.value("InternalName").toString(), "Edited <b>" + tag + "</b>");
    // A field that was not touched keeps its value: saving must not empty it.
    QCOMPARE(row.value("Description").toString(), QString("to edit"));
    // The case's row in the table follows.
    TableViewModel *cases = controller()->caseModel();
    const int shown = m_page->caseRow(EditedCase);
    QCOMPARE(cases->data(cases->index(shown, 1)).toString(), "EXT-" + tag);
    // The model is read directly above, while the drawn row is awaited, since the view may take a
    // moment to follow its model.
    QTRY_VERIFY(m_page->rowTexts("caseModelTable", shown).contains("EXT-" + tag));
    QVERIFY(m_page->grab("case-edited-" + tag));
}

// CONTINUE of a bulk case with an address left: the queue from that address,
// the web form in batch mode, and its START continues the batch.
void TestCaseCommands::continueStartsBatchContinuation()
{
    QVERIFY(m_page->select(BulkCase));
    // The stored case has no list yet, so the selected case object is changed in place and written
    // through the controller before the form opens.
    Case *bulk = controller()->selectedCase();
    bulk->setBatch(true);
    bulk->setBatchUrls("+https://a.test/done\nexample.com");
    controller()->updateCase();
    QVERIFY(openEditForm(BulkCase, "caseEditButton"));
    QVERIFY(formItem("caseContinueBulk")->isVisible());
    QVERIFY(m_page->grab("case-edit-continue"));
    // Begun after the updateCase() call above, whose record would otherwise be among those
    // counted. CONTINUE by itself must not store the case, hence the empty list expected below.
    LogCapture log;
    QVERIFY(m_page->click(formItem("caseContinueBulk")));
    QTRY_VERIFY(batchForm());
    QTRY_COMPARE(caseFormObjects(), 0);
    QCOMPARE(m_page->window()->property("modalPopupCount").toInt(), 0);
    QVERIFY(results(log.messages(), "updateCase").isEmpty());
    const qint64 pid = startBatchForm("continued");
    QVERIFY(pid > 0);
    // The queue starts again at the first address not done.
    QCOMPARE(StandInBrowserFolder::environmentOf(pid, "NORVA_BATCH_URL"),
             QString("http://example.com"));
    QCOMPARE(controller()->status(), QString("Taking Acquisition"));
    QCOMPARE(results(log.messages(), "continueBatch").size(), 1);
    QCOMPARE(results(log.messages(), "startBrowser").size(), 1);
    endBrowser(pid);
}

void TestCaseCommands::addFilesOpensFilesWithDialog_data()
{
    QTest::addColumn<QString>("from");
    QTest::newRow("menu") << "caseAddFilesMenuItem";
    QTest::newRow("details button") << "caseAddFilesButton";
}

// "Add files" opens the edit form on FILES with the file picker over it;
// the chosen file, imported from its prompt, is added to the case.
void TestCaseCommands::addFilesOpensFilesWithDialog()
{
    QFETCH(QString, from);
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    const QString name = "attached-" + tag + ".txt";
    // The file has to be on disk before the picker lists the folder. Its name carries the tag of
    // the data row, attached-menu.txt or attached-details-button.txt, because both rows add to the
    // same case.
    QVERIFY(putFile(m_work.filePath(name), "attached"));
    QVERIFY(m_page->select(EditedCase));
    // The spy is connected before the import can start, so the signal cannot be missed. Its first
    // argument tells whether the operation succeeded, and its last is used as the text of a
    // failure.
    QSignalSpy finished(controller()->caseFiles(), &CaseFilesModel::operationFinished);
    if (from == "caseAddFilesMenuItem") {
        QVERIFY(m_page->clickRow("caseModelTable", m_page->caseRow(EditedCase), Qt::RightButton));
        QTRY_VERIFY(m_page->popup("caseContextMenu"));
        QVERIFY(m_page->clickWhenShown(from));
    } else {
        QVERIFY(clickDetailsButton(from));
    }
    const QuickFileDialog picker(m_page->window());
    QTRY_VERIFY(picker.openDialog());
    QQuickItem *pages = formItem("casePages");
    // Index 1 is the FILES page. The form must already be on it when the picker opens, and the
    // picker does not add to the window's count of modal popups, which stays at 1.
    QVERIFY(caseForm() && pages && pages->property("currentIndex").toInt() == 1);
    QCOMPARE(m_page->window()->property("modalPopupCount").toInt(), 1);
    QVERIFY(picker.showFolder(m_work.path()));
    QTRY_VERIFY(picker.fileRow(name));
    QVERIFY(m_page->grab("case-add-files-dialog-" + tag));
    QVERIFY(picker.choose(name));
    QVERIFY(m_page->clickWhenShown("caseFileImportAccept"));
    QVERIFY(finished.wait(60000));
    QVERIFY2(finished.first().first().toBool(), qPrintable(finished.first().last().toString()));
    QTRY_VERIFY(formItem("caseFileName"));
    QVERIFY(m_page->grab("case-add-files-added-" + tag));
    QVERIFY(m_page->click(m_page->popupButton(caseForm(), "OK")));
    QTRY_COMPARE(caseFormObjects(), 0);
}

// ClosedCase is used as initTestCase left it, and no form may come up by any of the three ways
// tried here.
void TestCaseCommands::addFilesRefusedForClosedCase()
{
    QVERIFY(m_page->select(ClosedCase));
    QTRY_COMPARE(m_page->detailsPage(), 1);
    QVERIFY(!m_page->item("caseAddFilesButton")->isEnabled());
    // Calls the page's functions directly, past the disabled button, to show that they refuse a
    // closed case on their own and do not depend on the button's state.
    QVERIFY(QMetaObject::invokeMethod(m_page->item("caseManager"), "addCaseFiles"));
    QVERIFY(QMetaObject::invokeMethod(m_page->item("caseManager"), "editCase",
                                      Q_ARG(QVariant, true)));
    QCOMPARE(caseFormObjects(), 0);
}

int main(int argc, char *argv[])
{
    // The executable has two roles. A result of 0 or more means that this process was started as a
    // lock holder and has finished, and it becomes the exit code; a negative one means an ordinary
    // test run. This must be settled before the tests and their display are set up.
    const int holder = runLockHolder(argc, argv);
    if (holder >= 0)
        return holder;
    return runEngineTestOnOwnXvfb<TestCaseCommands>(argc, argv, {}, QSize(1280, 800));
}

#include "tst_casecommands.moc"
