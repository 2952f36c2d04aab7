/*
 * Drives the case manager page by clicks and checks the result in three places: the page's items,
 * the controller's selection and status, and the audit records in the captured log. One harness
 * with two cases, one open and one closed, is built before the first test and shared by them all,
 * so each test selects what it needs and closes the popups it leaves. init() holds the next test
 * back until no modal popup is open and the page takes input. Work that runs on after a click,
 * such as an export, a device listing or a browser, is waited for with a time limit. Screenshots
 * are saved on the way for a person to look at.
 */
#include "controller/quilloncontroller.h"

#include "adbserver.h"
#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "casemanagerpagedriver.h"
#include "enginexvfbtestmain.h"
#include "filedialoganswer.h"
#include "logcapture.h"
#include "quickitemsearch.h"
#include "standinbrowserfolder.h"
#include "testfiles.h"

#include "database/case.h"
#include "database/evidence.h"
#include "platform/devices/devicemanager.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QPointer>
#include <QImage>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

// The open case gets two acquisitions so that the deletion test can remove DoomedId while the
// other tests go on using WebId.
const QString OpenCase = QStringLiteral("C-20240501-100000000UTC");
const QString ClosedCase = QStringLiteral("C-20240401-100000000UTC");
const QString WebId = QStringLiteral("A-20240501-100500000UTC");
const QString DoomedId = QStringLiteral("A-20240501-100400000UTC");
const QString SealedId = QStringLiteral("A-20240401-100500000UTC");
const QString CasePassword = QStringLiteral("case-secret");

// Each command's control in the toolbar, menus and details headers.
const QStringList StartButtons{"newAcqButton", "newMobileAcqButton", "newScreenAcqButton",
                               "newMailAcqButton"};

QStringList results(const QStringList &messages, const QString &action)
{
    // Keeps the order of the log, so a comparison with a list checks the number of records and
    // their sequence together.
    QStringList found;
    for (const QJsonObject &record : auditRecords(messages, "manager_command", action))
        found << record.value("result").toString();
    return found;
}

// Whether the item draws in that colour somewhere in the window as it is
// shown now (its pixels, not its properties).
bool drawsIn(QQuickWindow *window, const QQuickItem *item, const QColor &colour)
{
    const QImage shown = window->grabWindow();
    // The grab is in device pixels and the item's area in logical ones. At a ratio of 2 the point
    // (10, 20) is read from pixel (20, 40).
    const qreal ratio = shown.devicePixelRatio();
    const QRect area = item->mapRectToScene(item->boundingRect()).toAlignedRect();
    for (int y = area.top(); y <= area.bottom(); ++y) {
        for (int x = area.left(); x <= area.right(); ++x) {
            const QColor pixel = shown.pixelColor(int(x * ratio), int(y * ratio));
            // Allows a summed difference below 60 over the three channels, as smoothed edges blend
            // with the background. Against (249, 199, 18) a pixel of (240, 190, 40) differs by 9 +
            // 9 + 22 = 40 and counts, while white differs by 6 + 56 + 237 = 299 and does not.
            if (qAbs(pixel.red() - colour.red()) + qAbs(pixel.green() - colour.green())
                    + qAbs(pixel.blue() - colour.blue()) < 60)
                return true;
        }
    }
    return false;
}

} // namespace

// The commands on acquisitions and evidence over the real controller and
// the real main window: what each offers in every state of the selection,
// review, deletion, the two downloads, the device refresh of the mobile
// command and a web acquisition started on a stand-in browser.
class TestAcquisitionCommands : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds these slots by name: initTestCase and cleanupTestCase run once around the
    // whole class, init before each test and each data row, and a slot ending in _data fills the
    // table for the test of the same name.
    void initTestCase();
    void cleanupTestCase();
    void init();

    void commandsFollowSelection_data();
    void commandsFollowSelection();
    void mobileCommandRefreshesDevices();
    void doubleClickOpensReview();
    void deleteWritesAuditPairAndRemovesFolder();
    void evidencePackageSaved_data();
    void evidencePackageSaved();
    void closedCaseDownloadAsksPassword();
    void verifyAcquisition_data();
    void verifyAcquisition();
    void webAcquisitionStartsBrowser();
    void formsOpenFromTheirButtons_data();
    void formsOpenFromTheirButtons();

private:
    QuillonController *controller() const { return m_harness->controller(); }
    CaseDataFolder *folder() const { return m_harness->folder(); }
    bool enabled(const QString &name) const;
    // The state the row of the table names, set up by clicks.
    void enterState(const QString &state);
    void leaveState(const QString &state);
    void startExport();
    bool answerDelete(const QString &button);

    std::unique_ptr<AdbServer> m_adb;
    std::unique_ptr<StandInBrowserFolder> m_browser;
    std::unique_ptr<CaseManagerHarness> m_harness;
    // Holds a reference to the harness, so it must be destroyed before it. Being declared later
    // gives that order in the destructor too.
    std::unique_ptr<CaseManagerPageDriver> m_page;
    QTemporaryDir m_work;
};

void TestAcquisitionCommands::initTestCase()
{
    m_adb = std::make_unique<AdbServer>();
    QVERIFY2(m_adb->isValid(), qPrintable(m_adb->error()));
    m_browser = std::make_unique<StandInBrowserFolder>(QStringLiteral(STANDIN_BROWSER));
    QVERIFY(m_browser->isValid());
    QVERIFY(QFile::link("/usr/bin/sleep", m_browser->path() + "/sablonet-recorder"));

    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    // The cases are written before start(), and the wait for OpenCase's row at the end shows that
    // the controller has read them.
    QVERIFY(folder()->addCase({OpenCase, "EXT-OPEN", "Open", "open", {}}));
    QVERIFY(folder()->addAcquisition(OpenCase, {WebId, "Shop", 0, 1, 60000, true}));
    QVERIFY(folder()->addAcquisition(OpenCase, {DoomedId, "Doomed", 0, 0}));
    QVERIFY(folder()->addCase({ClosedCase, "EXT-CLOSED", "Closed", "sealed", {}}));
    QVERIFY(folder()->addAcquisition(ClosedCase, {SealedId, "Sealed", 0, 1, 60000, true}));
    // The closed case's package, under its password.
    QVERIFY(putFile(m_work.filePath("inner/readme.txt"), "sealed"));
    // The password follows -p without a space, as 7-Zip takes it, and 0 is its exit code for
    // success. The archive lies beside the case's folder under the same name with .zip added. It
    // holds just the readme and none of the acquisition's files, so tests on the closed case check
    // prompts and that an outcome is shown, not that evidence is found good.
    QCOMPARE(sevenZip({"a", "-tzip", "-p" + CasePassword, folder()->caseFolder(ClosedCase) + ".zip",
                       m_work.filePath("inner/readme.txt")}),
             0);
    QVERIFY(m_harness->start());
    m_page = std::make_unique<CaseManagerPageDriver>(*m_harness);
    // A window that is not yet exposed has nothing drawn to click on or grab.
    QTRY_VERIFY(m_page->window() && m_page->window()->isExposed());
    QTRY_VERIFY(m_page->caseRow(OpenCase) != -1);
}

void TestAcquisitionCommands::cleanupTestCase()
{
    // The users go before what they use: the driver before the harness it refers to, and the
    // harness before the folder its controller launches the browser from.
    m_page.reset();
    m_harness.reset();
    m_browser.reset();
}

void TestAcquisitionCommands::init()
{
    // A modal popup left by the test before would swallow this test's clicks. Waiting here makes
    // such a leftover fail at once and not as a puzzling missed click later.
    QTRY_COMPARE(m_page->window()->property("modalPopupCount").toInt(), 0);
    QTRY_VERIFY(m_page->item("caseManager")->isEnabled());
}

bool TestAcquisitionCommands::enabled(const QString &name) const
{
    // Uses object() because the entries of a closed menu are not among the shown items. A missing
    // control reads as disabled, which would satisfy a row that expects false, so the warning is
    // what tells the two apart.
    QObject *control = m_page->object(name);
    if (!control)
        qWarning("No control %s", qPrintable(name));
    return control && control->property("enabled").toBool();
}

void TestAcquisitionCommands::enterState(const QString &state)
{
    if (state == "no case") {
        // Clears the selection through the table's own QML function, then waits for the controller
        // to follow.
        QMetaObject::invokeMethod(m_page->item("caseModelTable"), "resetSelection");
        QTRY_VERIFY(!controller()->selectedCase());
        return;
    }
    // Every state but "closed" starts from WebId in the open case. The evidence row is clicked as
    // well, so that the evidence commands have something to act on.
    QVERIFY(m_page->select(state == "closed" ? ClosedCase : OpenCase,
                           state == "closed" ? SealedId : WebId));
    QVERIFY(m_page->clickRow("evidenceTable", 0));
    QTRY_VERIFY(controller()->selectedEvidence());
    Acquisition *acquisition = controller()->selectedAcquisition();
    // The flag and the empty uid are set on the selected object itself, since no click on the page
    // brings them about. leaveState() must put them back.
    if (state == "corrupted")
        acquisition->setCorrupted(true);
    else if (state == "empty uid")
        acquisition->setUid(QString());
    else if (state == "export running")
        startExport();
}

void TestAcquisitionCommands::startExport()
{
    QVERIFY(QDir().mkpath(m_work.filePath("running")));
    // Calls the controller directly and so needs no file dialog. The export must already count as
    // running when the call returns, or the row would test an ordinary open case.
    controller()->downloadEvidence(m_work.filePath("running/evidence.zip"));
    QVERIFY(controller()->evidenceExportInProgress());
}

void TestAcquisitionCommands::leaveState(const QString &state)
{
    // May be null, as in "no case", which has nothing to put back.
    Acquisition *acquisition = controller()->selectedAcquisition();
    if (state == "corrupted" && acquisition)
        acquisition->setCorrupted(false);
    else if (state == "empty uid" && acquisition)
        acquisition->setUid(WebId);
    // Returns at once when no export runs. A timeout gives a warning and no failed check, since
    // this runs while the test function is being left.
    if (!QTest::qWaitFor([this] { return !controller()->evidenceExportInProgress(); }, 30000))
        qWarning("The evidence export did not end");
    // What the export reports at its end is the controller's.
    if (QObject *message = m_page->popup("messagePopup"))
        QMetaObject::invokeMethod(message, "close");
}

void TestAcquisitionCommands::commandsFollowSelection_data()
{
    QTest::addColumn<QString>("state");
    QTest::addColumn<bool>("start");
    QTest::addColumn<bool>("remove");
    QTest::addColumn<bool>("download");
    QTest::addColumn<bool>("view");
    QTest::addColumn<bool>("verify");
    QTest::addColumn<bool>("evidence");
    // "closed" turns off what would change the case, starting and deleting, and leaves download,
    // view and verify. "corrupted" takes away the review alone, and "empty uid" the acquisition's
    // download alone.
    QTest::newRow("no case") << "no case" << false << false << false << false << false << false;
    QTest::newRow("open") << "open" << true << true << true << true << true << true;
    QTest::newRow("closed") << "closed" << false << false << true << true << true << true;
    QTest::newRow("corrupted") << "corrupted" << true << true << true << false << true << true;
    QTest::newRow("empty uid") << "empty uid" << true << true << false << true << true << true;
    // The export closes the whole page to input.
    QTest::newRow("export running")
        << "export running" << false << false << false << false << false << false;
}

// The toolbar, the menus and the details buttons of each command agree, in
// every state the selection can be in.
void TestAcquisitionCommands::commandsFollowSelection()
{
    QFETCH(QString, state);
    QFETCH(bool, start);
    QFETCH(bool, remove);
    QFETCH(bool, download);
    QFETCH(bool, view);
    QFETCH(bool, verify);
    QFETCH(bool, evidence);
    // Set before the state is entered, so that a check failing halfway still leaves the shared
    // acquisition as it was.
    const auto restore = qScopeGuard([this, state] { leaveState(state); });
    enterState(state);
    for (const QString &button : StartButtons)
        QVERIFY2(enabled(button) == start, qPrintable(button));
    // A menu opens only on a page that takes input: its entries count there.
    const bool menus = m_page->item("caseManager")->isEnabled();
    // An entry is compared only on an enabled page. In "export running" a disabled button is
    // enough, while in "open" button and entry must both be enabled.
    const auto agree = [&](const char *button, const char *entry, bool expected) {
        return enabled(button) == expected && (!menus || enabled(entry) == expected);
    };
    QVERIFY(agree("acqDeleteButton", "acquisitionDeleteMenuItem", remove));
    QVERIFY(agree("acqDownloadButton", "acquisitionDownloadMenuItem", download));
    QVERIFY(agree("acqOpenButton", "acquisitionViewMenuItem", view));
    QVERIFY(agree("acquisitionVerifyButton", "acquisitionVerifyMenuItem", verify));
    QVERIFY(agree("evidenceDownloadButton", "evidenceDownloadMenuItem", evidence));
    // Makes a file name part of the row's name: "empty uid" gives acquisition-menu-empty-uid.
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    if (state != "no case" && state != "export running") {
        // The right click goes to the row already selected, so the state under test stays. It
        // moves the details from the evidence clicked in enterState() to the acquisition, page 2.
        // Escape closes the menu without running an entry.
        const int row = m_page->item("acquisitionTable")->property("selectedRow").toInt();
        QVERIFY(m_page->clickRow("acquisitionTable", row, Qt::RightButton));
        QTRY_VERIFY(m_page->popup("acqContextMenu"));
        QVERIFY(m_page->grab("acquisition-menu-" + tag));
        QTest::keyClick(m_page->window(), Qt::Key_Escape);
        QTRY_VERIFY(!m_page->popup("acqContextMenu"));
        QTRY_COMPARE(m_page->detailsPage(), 2);
    }
    if (state == "export running") {
        // The evidence commands' own rule holds the export too.
        QCOMPARE(m_page->item("caseManager")->property("canDownloadEvidence").toBool(), false);
        // The acquisition's own rule still allows the download here. Its button was found disabled
        // above because the page around it is, and a disabled item disables its children.
        QCOMPARE(m_page->item("caseManager")->property("canDownloadAcquisition").toBool(), true);
        // A disabled page takes no click: no menu opens.
        QVERIFY(m_page->clickRow("evidenceTable", 0, Qt::RightButton));
        // Lets pending events run, so that a menu the click had asked for would have its chance to
        // open before the check.
        QTest::qWait(0);
        QVERIFY(!m_page->popup("evidenceContextMenu"));
    }
    if (state == "open") {
        // The two-line tool tip below its button, uncut.
        QQuickItem *web = m_page->item("newAcqButton");
        QTest::mouseMove(m_page->window(),
                         web->mapToScene({web->width() / 2, web->height() / 2}).toPoint());
        QTRY_VERIFY(web->property("containsMouse").toBool());
        QObject *tip = nullptr;
        // The attached tool tip is a QObject child of the button and not one of its visual
        // children. Its class is private to Qt Quick Controls, hence the test by class name.
        for (QObject *child : web->findChildren<QObject *>())
            if (child->inherits("QQuickToolTip"))
                tip = child;
        QVERIFY(tip);
        // The tip comes after the pointer has rested, and opened turns true only when its enter
        // transition has ended, so the grab shows it fully drawn.
        QTRY_VERIFY(tip->property("opened").toBool());
        QCOMPARE(tip->property("text").toString(), QString("New Web\nAcquisition"));
        QVERIFY(m_page->grab("acquisition-toolbar-tooltip"));
        // Takes the pointer off the button, or the tip would cover part of the last grab.
        QTest::mouseMove(m_page->window(), {5, 5});
        QTRY_VERIFY(!tip->property("opened").toBool());
    }
    QVERIFY(m_page->grab("acquisition-commands-" + tag));
}

// Every press asks adb for the devices again, before the form opens.
void TestAcquisitionCommands::mobileCommandRefreshesDevices()
{
    QVERIFY(m_page->select(OpenCase));
    QSignalSpy listed(controller()->deviceManager(), &DeviceManager::devicesChanged);
    for (int press = 1; press <= 2; ++press) {
        QVERIFY(m_page->click(m_page->item("newMobileAcqButton")));
        // The spy counts from before the first press, so press 1 must bring it to 1 and press 2 to
        // 2. A second press that reused the earlier list would leave it at 1 and time out.
        QTRY_COMPARE_WITH_TIMEOUT(listed.size(), press, 20000);
        // The form is closed before the next press, as it would lie over the toolbar button.
        if (QObject *form = m_page->popup("mobileAcquisitionForm"))
            QMetaObject::invokeMethod(form, "close");
        QTRY_VERIFY(!m_page->popup("mobileAcquisitionForm"));
    }
}

// A double click on an acquisition opens its review; on a filler row nothing.
void TestAcquisitionCommands::doubleClickOpensReview()
{
    QVERIFY(m_page->select(OpenCase));
    LogCapture log;
    // An index past the real rows: with the two acquisitions at rows 0 and 1 this is row 3, which
    // the table draws without a record behind it.
    const int filler = controller()->acquisitionModel()->rowCountReal() + 1;
    QVERIFY(m_page->doubleClickRow("acquisitionTable", filler));
    // The click on the filler row also drops the selection, which shows that it did arrive and
    // that the missing review is no missed click.
    QTRY_VERIFY(!controller()->selectedAcquisition());
    QVERIFY(!m_page->popup("reviewSpinner"));
    // The action's name is spelled as the audit record has it; a corrected spelling here would
    // match nothing and make this check pass for the wrong reason.
    QCOMPARE(results(log.messages(), "openAcuisition").size(), 0);

    QVERIFY(m_page->doubleClickRow("acquisitionTable", m_page->acquisitionRow(WebId)));
    QTRY_COMPARE(results(log.messages(), "openAcuisition").size(), 1);
    QCOMPARE(controller()->selectedAcquisition()->uid(), WebId);
    QCOMPARE(controller()->status(), QString("Preparing Acquisition Review"));
    // The review may fail before the popup is looked for. The log's NOT FOUND then stands for the
    // spinner that has already gone.
    QVERIFY(m_page->popup("reviewSpinner") || !log.messagesContaining("NOT FOUND").isEmpty());
    QVERIFY(m_page->grab("acquisition-review-double-click"));
    // The package is not there: the controller ends the review itself.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->popup("reviewSpinner"), 20000);
    // Either popup may remain after the failed review, and init() of the next test waits until
    // none is open.
    for (const char *name : {"passwordForm", "messagePopup"})
        if (QObject *popup = m_page->popup(name))
            QMetaObject::invokeMethod(popup, "close");
}

bool TestAcquisitionCommands::answerDelete(const QString &button)
{
    QObject *question = nullptr;
    // Returns false and does not use QVERIFY, so that the failure is reported at the caller's
    // line, which tells the Cancel round from the OK round.
    if (!QTest::qWaitFor([&] { return (question = m_page->popup("delete_acquisition_prompt")); }))
        return false;
    m_page->grab("acquisition-delete-question");
    // The chain runs in order: the question's text is compared before anything is pressed, and the
    // last wait makes sure the prompt is gone, so that the next press on the toolbar meets no
    // popup.
    return question->property("confirmationText").toString()
               == "Do You want to delete selected acquisition?"
           && m_page->click(m_page->popupButton(question, button))
           && QTest::qWaitFor([this] { return !m_page->popup("delete_acquisition_prompt"); });
}

void TestAcquisitionCommands::deleteWritesAuditPairAndRemovesFolder()
{
    QVERIFY(m_page->select(OpenCase, DoomedId));
    LogCapture log;
    QTRY_COMPARE(m_page->detailsPage(), 2);
    QVERIFY(m_page->click(m_page->item("acqDeleteButton")));
    QVERIFY(answerDelete("Cancel"));
    QCOMPARE(results(log.messages(), "delete_acquisition_prompt"),
             QStringList({"opened", "cancelled"}));
    // Cancel must leave the folder on disk; its absence after OK is then due to the deletion.
    const QString doomed = folder()->caseFolder(OpenCase) + "/" + DoomedId;
    QVERIFY(QFileInfo(doomed).isDir());

    QVERIFY(m_page->click(m_page->item("acqDeleteButton")));
    QVERIFY(answerDelete("OK"));
    // The folder and the table row go after the click returns, so both are waited for. Once the
    // row is gone, the details page and the selection are expected to be reset already and are
    // checked without a wait.
    QTRY_VERIFY(!QFileInfo::exists(doomed));
    QTRY_COMPARE(m_page->acquisitionRow(DoomedId), -1);
    QCOMPARE(m_page->detailsPage(), 0);
    QVERIFY(!controller()->selectedAcquisition());
    // One capture spans both questions, so the first pair is still in the list. Accepting adds
    // "opened" again and no "cancelled".
    QCOMPARE(results(log.messages(), "delete_acquisition_prompt"),
             QStringList({"opened", "cancelled", "opened"}));
    QVERIFY(m_page->grab("acquisition-deleted"));
}

// The evidence package lands where the dialog says, the digest the export
// logs being sha256sum's of that file.
void TestAcquisitionCommands::evidencePackageSaved_data()
{
    QTest::addColumn<bool>("fromMenu");
    QTest::newRow("details button") << false;
    QTest::newRow("menu") << true;
}

void TestAcquisitionCommands::evidencePackageSaved()
{
    QFETCH(bool, fromMenu);
    QVERIFY(m_page->select(OpenCase, WebId));
    // Either button selects the evidence, which page 3 shows; the right one also opens the menu
    // used below.
    QVERIFY(m_page->clickRow("evidenceTable", 0, fromMenu ? Qt::RightButton : Qt::LeftButton));
    QTRY_COMPARE(m_page->detailsPage(), 3);
    // The flag becomes part of the folder's name, so the two rows save to different folders and
    // the second cannot pass on the first one's file.
    const QString target = m_work.filePath(QString("saved-%1/evidence.zip").arg(fromMenu));
    QVERIFY(QDir().mkpath(QFileInfo(target).path()));
    LogCapture log;
    // Stands ready before the press, since the press is what opens the dialog it has to answer.
    FileDialogAnswer answer(target);
    if (fromMenu) {
        QTRY_VERIFY(m_page->popup("evidenceContextMenu"));
        QVERIFY(m_page->grab("evidence-menu"));
        QVERIFY(m_page->clickWhenShown("evidenceDownloadMenuItem"));
    } else {
        QVERIFY(m_page->click(m_page->item("evidenceDownloadButton")));
    }
    QTRY_VERIFY(answer.answered());
    QCOMPARE(answer.title(), QString("Download"));
    QCOMPARE(answer.proposedName(), controller()->selectedEvidence()->uid() + ".zip");
    QTRY_VERIFY_WITH_TIMEOUT(!log.messagesContaining("Evidence package exported").isEmpty(),
                             30000);
    // The log line alone does not say that the export has ended. The file is read and hashed only
    // after this.
    QTRY_VERIFY(!controller()->evidenceExportInProgress());
    QVERIFY(QFileInfo::exists(target));
    // constFirst() needs a list that is not empty, which the wait above has made sure of.
    QVERIFY(log.messagesContaining("Evidence package exported").constFirst().endsWith(
        "SHA256 " + sha256sum(target)));
    if (QObject *message = m_page->popup("messagePopup")) {
        QVERIFY(m_page->grab("evidence-saved"));
        QMetaObject::invokeMethod(message, "close");
    }
}

// An acquisition inside a closed case's package needs the case's password:
// the prompt comes once the folder is chosen.
void TestAcquisitionCommands::closedCaseDownloadAsksPassword()
{
    QVERIFY(m_page->select(ClosedCase, SealedId));
    QTRY_COMPARE(m_page->detailsPage(), 2);
    const QString target = m_work.filePath("closed-download");
    QVERIFY(QDir().mkpath(target));
    // Answers with the folder itself and not a file name, as the acquisition is downloaded into a
    // folder.
    FileDialogAnswer answer(target);
    QVERIFY(m_page->click(m_page->item("acqDownloadButton")));
    QTRY_VERIFY(answer.answered());
    QObject *prompt = nullptr;
    // The prompt is not there as soon as the dialog is answered, so it gets up to 20 seconds.
    QTRY_VERIFY_WITH_TIMEOUT((prompt = m_page->popup("passwordForm")), 20000);
    QVERIFY(m_page->grab("acquisition-download-password"));
    // No password is given: the test ends at the prompt, and cancelling must close it.
    QVERIFY(m_page->click(m_page->popupButton(prompt, "CANCEL")));
    QTRY_VERIFY(!m_page->popup("passwordForm"));
}

void TestAcquisitionCommands::verifyAcquisition_data()
{
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<QString>("uid");
    QTest::newRow("open case") << OpenCase << WebId;
    QTest::newRow("closed case") << ClosedCase << SealedId;
}

// The acquisition alone, at once in an open case, after the case's password
// in a closed one.
void TestAcquisitionCommands::verifyAcquisition()
{
    QFETCH(QString, caseId);
    QFETCH(QString, uid);
    QVERIFY(m_page->select(caseId, uid));
    QTRY_COMPARE(m_page->detailsPage(), 2);
    QVERIFY(m_page->click(m_page->item("acquisitionVerifyButton")));
    QObject *dialog = nullptr;
    QTRY_VERIFY((dialog = m_page->popup("integrityDialog")));
    QCOMPARE(m_page->item("integrityTarget")->property("text").toString(), uid);
    if (caseId == ClosedCase) {
        // In the closed case the dialog waits for its Verify button, while in the open one it has
        // started by the time it is found. The check of "started" below the branches therefore
        // holds for both.
        QVERIFY(!dialog->property("started").toBool());
        QVERIFY(m_page->item("integrityPassword")->isVisible());
        QVERIFY(m_page->click(m_page->item("integrityVerify")));
    } else {
        QVERIFY(!m_page->item("integrityPassword")->isVisible());
    }
    QVERIFY(dialog->property("started").toBool());
    // Waits for the work to end before the outcome is looked for. Only its being shown is checked,
    // not whether it is good or bad.
    QTRY_VERIFY_WITH_TIMEOUT(!controller()->integrity()->busy(), 30000);
    QTRY_VERIFY(m_page->item("integrityOutcome")->isVisible());
    const QString tag = QString(QTest::currentDataTag()).replace(' ', '-');
    QVERIFY(m_page->grab("acquisition-verify-" + tag));
    QVERIFY(m_page->click(m_page->item("integrityClose")));
    QTRY_VERIFY(!m_page->popup("integrityDialog"));
}

// The web form opens on the investigator's name; START shows the spinner
// and launches the browser of the controller's folder.
void TestAcquisitionCommands::webAcquisitionStartsBrowser()
{
    QVERIFY(m_page->select(OpenCase));
    LogCapture log;
    QVERIFY(m_page->click(m_page->item("newAcqButton")));
    QObject *form = nullptr;
    QTRY_VERIFY((form = m_page->popup("acquisitionForm")));
    QVariant made;
    // A QML function without declared types returns a QVariant, so the return argument must be one
    // too; asking for a QObject pointer here would make the call fail.
    QVERIFY(QMetaObject::invokeMethod(form, "getAcquisition", Q_RETURN_ARG(QVariant, made)));
    QObject *acquisition = made.value<QObject *>();
    QVERIFY(acquisition);
    QVERIFY(!acquisition->property("investigator").toString().trimmed().isEmpty());
    QVERIFY(m_page->grab("acquisition-web-form"));
    QQuickItem *name = m_page->item("acquisitionFormName");
    // Clicking gives the field the focus, as type() sends its keys to whatever item holds it.
    // Without such an item the form's own initial focus receives the name.
    if (name)
        QVERIFY(m_page->click(name));
    m_page->type("Harbour shop");
    QVERIFY(m_page->click(m_page->item("acquisitionFormStart")));
    // The traffic recording ticked by default asks first.
    QTRY_VERIFY(m_page->popup("acquisitionFormConfirmation") || m_page->popup("spinner"));
    if (QObject *attention = m_page->popup("acquisitionFormConfirmation")) {
        QVERIFY(m_page->grab("acquisition-web-attention"));
        // The caption is read from the popup, so the press does not depend on how the confirming
        // button is worded.
        QVERIFY(m_page->click(m_page->popupButton(attention, attention->property("okTitle")
                                                                  .toString())));
    }
    QTRY_VERIFY(m_page->popup("spinner"));
    QCOMPARE(controller()->status(), QString("Taking Acquisition"));
    QVERIFY(!m_page->popup("acquisitionForm"));
    // Exactly one record, so going through the confirmation must not start the browser twice.
    QCOMPARE(results(log.messages(), "startBrowser").size(), 1);
    QVERIFY(m_page->grab("acquisition-web-started"));
    QVERIFY(StandInBrowserFolder::stop(m_browser->waitForLaunch(0)));
    // The controller takes the ended browser back and closes its spinner.
    QTRY_VERIFY_WITH_TIMEOUT(!m_page->popup("spinner"), 20000);
    QVERIFY(m_page->grab("acquisition-web-ended"));
    // Which of these appear depends on how the acquisition ended. Each is closed if present, so
    // that the next test meets an open page.
    for (const char *name : {"messagePopup", "acquisitionWarnings", "reviewOffer"})
        if (QObject *popup = m_page->popup(name))
            QMetaObject::invokeMethod(popup, "close");
}

void TestAcquisitionCommands::formsOpenFromTheirButtons_data()
{
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("form");
    QTest::addColumn<QString>("cancel");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("surname"); // empty: an account name of one word
    // The mobile and screen forms share the name of their cancel button, while the mail form has
    // its own. The numbers are the type each form's acquisition must carry: 1, 3 and 2.
    QTest::newRow("mobile") << "newMobileAcqButton" << "mobileAcquisitionForm"
                            << "screenCancelButton" << 1 << "Lovelace";
    QTest::newRow("screen") << "newScreenAcqButton" << "screenAcquisitionForm"
                            << "screenCancelButton" << 3 << "";
    QTest::newRow("mail") << "newMailAcqButton" << "mailAcquisitionForm" << "mailFormCancel"
                          << 2 << "Lovelace";
}

// Each button opens its own form on an acquisition of its kind, with the
// investigator filled in; CANCEL closes the form, which then goes.
void TestAcquisitionCommands::formsOpenFromTheirButtons()
{
    QFETCH(QString, button);
    QFETCH(QString, form);
    QFETCH(QString, cancel);
    QFETCH(int, type);
    QFETCH(QString, surname);
    const QSharedPointer<SessionInfo> session = m_harness->session();
    const QString surnameBefore = session->userSurname();
    // Set before the form opens, since the investigator is filled in from the session at that
    // time. The session is shared by all tests, hence the guard that puts the old surname back.
    session->setUserSurname(surname);
    const auto restore = qScopeGuard([&] { session->setUserSurname(surnameBefore); });
    QVERIFY(m_page->select(OpenCase));
    // Kept for comparison at the end: opening a form and cancelling it must leave the controller's
    // status alone.
    const QString status = controller()->status();
    QVERIFY(m_page->click(m_page->item(button)));
    // A QPointer turns null when its object is destroyed. The wait after CANCEL so proves that the
    // form is deleted, where a closed popup alone would not.
    QPointer<QObject> opened;
    QTRY_VERIFY((opened = m_page->popup(form)));
    QVariant made;
    QVERIFY(QMetaObject::invokeMethod(opened, "getAcquisition", Q_RETURN_ARG(QVariant, made)));
    QObject *acquisition = made.value<QObject *>();
    QVERIFY(acquisition);
    QCOMPARE(acquisition->property("type").toInt(), type);
    // An empty surname must leave the user name alone, with no space after it; otherwise one space
    // joins the two.
    QCOMPARE(acquisition->property("investigator").toString(),
             surname.isEmpty() ? session->userName() : session->userName() + " " + surname);
    QVERIFY(m_page->grab("acquisition-" + QString(QTest::currentDataTag()) + "-form"));
    // Ticked by default: the tick is drawn, not only set.
    QQuickItem *tick = findQuickItem(m_page->item("realtimeTimestampOption"), "checkTick");
    QVERIFY(tick && tick->isVisible());
    // isVisible() stays true for an item that paints nothing, such as an image that failed to
    // load, so the tick's colour is looked for in the window's pixels.
    QVERIFY(drawsIn(m_page->window(), tick, QColor("#F9C712")));
    QVERIFY(m_page->click(m_page->item(cancel)));
    QTRY_VERIFY(opened.isNull());
    QCOMPARE(controller()->status(), status);
    // Cancelling must not start an acquisition, which would show the spinner.
    QVERIFY(!m_page->popup("spinner"));
}

int main(int argc, char *argv[])
{
    return runEngineTestOnOwnXvfb<TestAcquisitionCommands>(argc, argv, {}, QSize(1280, 800));
}

#include "tst_acquisitioncommands.moc"
