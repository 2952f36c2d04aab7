/*
 * Runs one live case manager window and checks it from outside: mouse, key, drag and close events
 * and calls by function name go in, and what comes out is read from the window's items and
 * properties, the controller's models and status, and captured audit records. A single harness,
 * made in initTestCase(), serves the whole run, so the selected rows, the status text and the list
 * of cases carry over from one test to the next. Qt Test runs the slots in the order they are
 * declared, and some tests rely on it: row 0 is the newest of the three starting cases only until
 * newCaseFormAddsCase() adds a fourth. After each test cleanup() closes the popups left open.
 * Since the window answers over several turns of the event loop, most results are polled with the
 * QTRY macros; a plain QVERIFY or QCOMPARE marks what must hold at once.
 */
#include "controller/quilloncontroller.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "logcapture.h"
#include "quickitemsearch.h"
#include "testfiles.h"
#include "windowgrab.h"
#include "xvfbtestmain.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"

#include <QApplication>
#include <QClipboard>
#include <QDropEvent>
#include <QMimeData>
#include <QTemporaryDir>
#include <QScopeGuard>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QSemaphore>
#include <QThreadPool>
#include <QtConcurrent>

#include <memory>

namespace {

// The table lists the newest case first, so while only these three exist row 0 is this one. The
// row tests find WebPage there, which is filed under this case alone.
const QString Newest = QStringLiteral("C-20240301-100000000UTC");
const QString Middle = QStringLiteral("C-20240201-100000000UTC");
const QString Oldest = QStringLiteral("C-20240101-100000000UTC");
const QString WebPage = QStringLiteral("A-20240301-100500000UTC");

// The name is also the label of the saved picture; tests with several data rows build a different
// one for each row that saves a grab.
bool saveGrab(QQuickWindow *window, const QString &name)
{
    return saveWindowGrab(window, QStringLiteral(TEST_ARTIFACTS), name);
}

} // namespace

// The case manager's main window as a person and the controller meet it:
// its tables over a data folder of three cases, and the functions the
// controller calls by name, with the popups they open. One controller for
// all cases: it holds the splash for eight seconds.
class TestMainWindow : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls these three by their names: the first before all tests, the second after them,
    // and cleanup() after each test function and each of its data rows, failed ones included.
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void windowShowsCases();
    void forcedRowSelectsThroughWindow();
    void clicksSelect();
    void spinnerShowsStatus();
    // A slot ending in _data fills the table for the test of the same name without the ending; the
    // test then runs once for each row.
    void popupFromName_data();
    void popupFromName();
    void messageFromPoolThread();
    void reviewOfferWaitsForPopups();
    void passwordFormsCallBack_data();
    void passwordFormsCallBack();
    void reviewSpinnerCancel();
    void batchPromptCountsDown();
    void newCaseFormAddsCase();
    void reviewOfferedForSoundAcquisition();
    void frameShowsTitleUserAndClock();
    void sideBarOpensAboutAndSettings();
    void reviewOfferShownBesideAbout();
    void spinnersOneAtATime();
    void droppedArchiveOnlyWithoutPopup();
    void batchCountdownAndEscape();
    void warningsPopupFitsWindow_data();
    void warningsPopupFitsWindow();
    void warningsKeepMarkupAndCloseOnOkAlone();
    void closureFormShowsSelectedCase();
    void closeRefusedWhileExporting();

private:
    // Both accessors go straight through m_harness, so they may be used only between
    // initTestCase() and cleanupTestCase().
    QuillonController *controller() const { return m_harness->controller(); }
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    // The popup of that name that is open now; null when none is.
    QObject *openPopup(const QString &name) const;
    // Null when the popup is null or holds no item of that name. Many tests use the result without
    // a check, so an item renamed in the window ends in a null access, not in a failed comparison.
    QQuickItem *item(QObject *popup, const QString &name) const;
    QQuickItem *buttonShowing(QObject *popup, const QString &text) const;
    QQuickItem *cellShowing(const QString &table, const QString &text) const;
    // True means that a click was sent, not that it had an effect; false means there was nothing
    // to click. The effect has to be checked by the test.
    bool click(QQuickItem *item);
    // Takes none, one or two arguments; texts after the second are not passed on.
    void callWindow(const char *function, const QStringList &arguments = {});
    void closeAllPopups();
    QQuickItem *windowItem(const QString &name) const;
    bool pressEscape(QObject *popup);
    bool dragEnters(const QMimeData &data);

    std::unique_ptr<CaseManagerHarness> m_harness;
};

void TestMainWindow::initTestCase()
{
    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    CaseDataFolder *folder = m_harness->folder();
    // The data folder is filled before start(), so the window comes up with the cases already
    // there. Later tests count on these values: three cases, one acquisition under the newest and
    // none under the middle one, and two evidence rows in that acquisition.
    QVERIFY(folder->addCase({Oldest, "EXT-1", "Open", "oldest case", {}}));
    QVERIFY(folder->addCase({Middle, "EXT-2", "Open", "middle case", {}}));
    QVERIFY(folder->addCase({Newest, "EXT-3", "Closed", "newest case", {}}));
    QVERIFY(folder->addAcquisition(Newest, {WebPage, "Web page", 0, 2, 60000}));
    QVERIFY(m_harness->start());
    QVERIFY(window());
    // Key events and active focus need an exposed and active window. Without this wait the tests
    // that type or press Escape could send their keys before any field can hold the focus.
    QTRY_VERIFY(window()->isExposed());
    window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(window()));
}

void TestMainWindow::cleanupTestCase()
{
    // The harness goes here, while the application object still exists, and not later with the
    // test object.
    m_harness.reset();
}

void TestMainWindow::cleanup()
{
    // The harness or its window can be missing when the start failed, and closeAllPopups() would
    // then use a null pointer.
    if (m_harness && window())
        closeAllPopups();
}

void TestMainWindow::closeAllPopups()
{
    closeOpenPopups(window());
    // The wait keeps the event loop turning until the window has counted its last popup as closed.
    // The About popup is not part of this count, so a test that opened it must wait for it
    // separately.
    QTRY_VERIFY(window()->property("modalPopupCount").toInt() == 0);
}

QQuickItem *TestMainWindow::windowItem(const QString &name) const
{
    return findQuickItem(window()->contentItem(), name);
}

// Escape goes to the popup holding the focus.
bool TestMainWindow::pressEscape(QObject *popup)
{
    // The popup is not addressed by the key press. The argument only guards against pressing
    // Escape when the popup a test expected never opened.
    if (!popup)
        return false;
    QTest::keyClick(window(), Qt::Key_Escape);
    return true;
}

// A file dragged in from a file manager: whether the window takes it.
bool TestMainWindow::dragEnters(const QMimeData &data)
{
    const QPoint middle(window()->width() / 2, window()->height() / 2);
    // The event holds just a pointer to the data, which is enough because sendEvent() delivers it
    // before returning. The middle of the window is used, at 625, 350 for a window of 1250 by 700.
    QDragEnterEvent enter(middle, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                          Qt::NoModifier);
    // Cleared before sending, so that an accepted event at the end can come only from something in
    // the window that took it.
    enter.ignore();
    QCoreApplication::sendEvent(window(), &enter);
    return enter.isAccepted();
}

QObject *TestMainWindow::openPopup(const QString &name) const
{
    // The leading colons pick the free function; without them the name would mean this member
    // itself.
    return ::openPopup(window(), name);
}

QQuickItem *TestMainWindow::item(QObject *popup, const QString &name) const
{
    // The search starts one level above the content item, so it also reaches items that the popup
    // places beside its content. Each step passes a null on to the result.
    auto *content = popup ? popup->property("contentItem").value<QQuickItem *>() : nullptr;
    QQuickItem *background = content ? content->parentItem() : nullptr;
    return background ? findQuickItem(background, name) : nullptr;
}

QQuickItem *TestMainWindow::buttonShowing(QObject *popup, const QString &text) const
{
    return popupButton(popup, text);
}

QQuickItem *TestMainWindow::cellShowing(const QString &table, const QString &text) const
{
    // Maps the heading used in the tests to the object name of the table. Only these three
    // headings are known.
    static const QHash<QString, QString> tables{{"Cases", "caseModelTable"},
                                                {"Acquisitions", "acquisitionTable"},
                                                {"Evidence", "evidenceTable"}};
    QQuickItem *view = findQuickItem(window()->contentItem(), tables.value(table));
    // The text must match in full and the cell must be visible. A row the model already has but
    // the table has not yet drawn gives null, which is why callers poll or first wait for the row.
    for (QQuickItem *cell : findQuickItems(view, "tableCellText"))
        if (cell->property("text").toString() == text && cell->isVisible())
            return cell;
    return nullptr;
}

bool TestMainWindow::click(QQuickItem *target)
{
    if (!target)
        return false;
    // The mouse functions take window coordinates, so the item's own centre is mapped first. An
    // item of 80 by 30 whose corner lies at 100, 200 is clicked at 140, 215. An item not yet laid
    // out has no size and would be hit at its corner, hence the waits for a width before some
    // clicks.
    const QPointF centre = target->mapToScene(QPointF(target->width() / 2, target->height() / 2));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, centre.toPoint());
    return true;
}

// As the controller calls them: by name, each argument a text in a variant.
void TestMainWindow::callWindow(const char *function, const QStringList &arguments)
{
    // Stays false when the window has no function of that name taking that many arguments, and the
    // check at the end then names the function.
    bool invoked = false;
    switch (arguments.size()) {
    case 0:
        invoked = QMetaObject::invokeMethod(window(), function);
        break;
    case 1:
        // A QML function with untyped parameters is known to the meta-object system with QVariant
        // ones. Passing the QString itself would not match that signature and the call would fail.
        invoked = QMetaObject::invokeMethod(window(), function,
                                            Q_ARG(QVariant, QVariant(arguments.at(0))));
        break;
    default:
        invoked = QMetaObject::invokeMethod(window(), function,
                                            Q_ARG(QVariant, QVariant(arguments.at(0))),
                                            Q_ARG(QVariant, QVariant(arguments.at(1))));
    }
    // A failure here returns from this helper only. It is recorded against the running test, whose
    // own steps go on.
    QVERIFY2(invoked, function);
}

void TestMainWindow::windowShowsCases()
{
    QCOMPARE(window()->objectName(), QString("quillonWindow"));
    QCOMPARE(window()->title(), "SABLONET - Ver. " + controller()->version());
    // The starting size. The test that resizes the window later puts back the size it found, so
    // the others keep meeting this layout.
    QCOMPARE(window()->size(), QSize(1250, 700));
    // The cells appear after the model is filled, so all three are polled for together. The state
    // checked after them belongs to the newest case, the only one added as Closed.
    QTRY_VERIFY(cellShowing("Cases", Newest) && cellShowing("Cases", Middle)
                && cellShowing("Cases", Oldest));
    QVERIFY(cellShowing("Cases", "Closed"));
    QVERIFY(saveGrab(window(), "window-three-cases"));
}

// A command forces a row by -1 first: the window answers the second value
// alone, selects it and reports it.
void TestMainWindow::forcedRowSelectsThroughWindow()
{
    QuillonController *owner = controller();
    // Empties the acquisitions first, so the single row counted below must come from the forced
    // selection. Setting row -1 leaves the list empty; setting row 0 selects the newest case and
    // brings in its one acquisition.
    owner->caseChanged(-1);
    QCOMPARE(owner->acquisitionModel()->rowCountReal(), 0);
    owner->setSelectedCaseRow(-1);
    QCOMPARE(owner->acquisitionModel()->rowCountReal(), 0);
    owner->setSelectedCaseRow(0);
    QTRY_VERIFY(cellShowing("Acquisitions", WebPage));
    QCOMPARE(owner->acquisitionModel()->rowCountReal(), 1);
    // The window's own idea of the current row has to follow as well, not just the controller's
    // model.
    QCOMPARE(findQuickItem(window()->contentItem(), "caseManager")->property("caseRow"),
             QVariant(0));
    // The same pair of steps one level down: -1 leaves no evidence, 0 selects the acquisition and
    // its two evidence rows arrive.
    owner->setSelectedAcqRow(-1);
    QCOMPARE(owner->evidenceModel()->rowCountReal(), 0);
    owner->setSelectedAcqRow(0);
    QTRY_COMPARE(owner->evidenceModel()->rowCountReal(), 2);
    QCOMPARE(owner->selectedAcquisition()->uid(), WebPage);
    QVERIFY(saveGrab(window(), "forced-rows"));
}

// As the investigator picks: a case without acquisitions, the one with, its
// acquisition, then an evidence row.
void TestMainWindow::clicksSelect()
{
    QuillonController *owner = controller();
    // The case without acquisitions comes first and empties the list that the previous test left
    // filled. The acquisition seen after the next click is therefore a result of that click.
    QVERIFY(click(cellShowing("Cases", Middle)));
    QTRY_COMPARE(owner->acquisitionModel()->rowCountReal(), 0);
    QVERIFY(click(cellShowing("Cases", Newest)));
    QTRY_VERIFY(cellShowing("Acquisitions", WebPage));
    QVERIFY(click(cellShowing("Acquisitions", WebPage)));
    QTRY_COMPARE(owner->evidenceModel()->rowCountReal(), 2);
    // The evidence name is read from the model's first row and not written into the test. The cell
    // is then waited for, as the table draws it after the model has it.
    const QString evidence =
        owner->evidenceModel()->data(owner->evidenceModel()->index(0, 0)).toString();
    QTRY_VERIFY(cellShowing("Evidence", evidence));
    QVERIFY(click(cellShowing("Evidence", evidence)));
    QTRY_VERIFY(owner->selectedEvidence());
    QVERIFY(saveGrab(window(), "clicked-rows"));
}

void TestMainWindow::spinnerShowsStatus()
{
    controller()->setStatus("Taking Acquisition");
    callWindow("openSpinner");
    QTRY_VERIFY(openPopup("spinner"));
    QQuickItem *status = item(openPopup("spinner"), "spinnerStatus");
    QVERIFY(status);
    QCOMPARE(status->property("text").toString(), QString("Taking Acquisition"));
    // Compared without waiting: the text in the open spinner must change together with the
    // controller's status, line break included.
    controller()->setStatus("Reading Cases\n66%");
    QCOMPARE(status->property("text").toString(), QString("Reading Cases\n66%"));
    // The grab is taken only once the text is visible and has a width, so that the picture shows
    // it.
    QTRY_VERIFY(status->isVisible() && status->width() > 0);
    QVERIFY(saveGrab(window(), "spinner"));
    callWindow("closeSpinner");
    QTRY_VERIFY(!openPopup("spinner"));
    // Closing when none is open changes nothing.
    callWindow("closeSpinner");
    QVERIFY(!openPopup("spinner"));
}

void TestMainWindow::popupFromName_data()
{
    QTest::addColumn<QString>("popup");
    QTest::addColumn<QByteArray>("titleProperty");
    QTest::addColumn<QString>("textItem");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("text");
    // The row's tag is also the name of the window function that popupFromName() calls. Renaming a
    // row therefore changes what is tested.
    QTest::newRow("showMessage")
        << "messagePopup"
        << QByteArray("errorTitle")
        << "confirmationDescription"
        << "PLEASE WAIT"
        << "Please wait for the case file operation to finish, or cancel it first.";
    QTest::newRow("showAcquisitionWarnings")
        << "acquisitionWarnings"
        << QByteArray("warningTitle")
        << "warningsText"
        << "Acquisition warnings"
        << "PCAP Error: the Network traffic dump was not done\nScreenshot 2 is empty";
}

// Called by name with two texts, as the controller calls them; a click on OK
// closes them.
void TestMainWindow::popupFromName()
{
    QFETCH(QString, popup);
    QFETCH(QByteArray, titleProperty);
    QFETCH(QString, textItem);
    QFETCH(QString, title);
    QFETCH(QString, text);
    // The currentDataTag() of the row is the function to call, with the title and the text as its
    // two arguments in that order.
    callWindow(QTest::currentDataTag(), {title, text});
    QObject *shown = nullptr;
    // The assignment sits inside the polled condition, so each try looks the popup up again and
    // the last result stays in the variable. The same form is used throughout these tests.
    QTRY_VERIFY((shown = openPopup(popup)));
    QCOMPARE(shown->property(titleProperty.constData()).toString(), title);
    QCOMPARE(item(shown, textItem)->property("text").toString(), text);
    QTRY_VERIFY(buttonShowing(shown, "OK"));
    QVERIFY(saveGrab(window(), popup));
    QVERIFY(click(buttonShowing(shown, "OK")));
    QTRY_VERIFY(!openPopup(popup));
}

// From a pool thread the call is queued and reaches the window on its own
// thread.
void TestMainWindow::messageFromPoolThread()
{
    // Read here on the window's own thread, so that the pool thread gets a plain pointer and does
    // not go through the harness.
    QQuickWindow *target = window();
    // From another thread Qt::AutoConnection turns into a queued call: the arguments are copied
    // into an event for the window's thread. A true result means only that the function was found
    // and the call queued; the popup found below shows that it was delivered.
    QFuture<bool> invoked = QtConcurrent::run(QThreadPool::globalInstance(), [target] {
        return QMetaObject::invokeMethod(target, "showMessage", Qt::AutoConnection,
                                         Q_ARG(QVariant, QVariant(QString("From a worker"))),
                                         Q_ARG(QVariant, QVariant(QString("queued"))));
    });
    // Polled and not waited for in a blocking way, since the queued call can run only while this
    // thread handles events.
    QTRY_VERIFY(invoked.isFinished());
    QVERIFY(invoked.result());
    QObject *message = nullptr;
    QTRY_VERIFY((message = openPopup("messagePopup")));
    QCOMPARE(message->property("errorTitle").toString(), QString("From a worker"));
    QCOMPARE(item(message, "confirmationDescription")->property("text").toString(), QString("queued"));
    // The popup belongs to the window's thread, which shows that the function ran there and not on
    // the pool thread.
    QCOMPARE(message->thread(), QThread::currentThread());
}

// Offered after the last open popup closed; nothing without both identifiers.
void TestMainWindow::reviewOfferWaitsForPopups()
{
    callWindow("showReview", {"", WebPage});
    callWindow("showReview", {Newest, ""});
    QVERIFY(!openPopup("reviewOffer"));
    // Two messages may be open together, which gives the offer a count to wait out: it is asked
    // for at 2, must still be absent at 1 after the first OK, and appears once the second OK
    // brings the count to 0.
    callWindow("showMessage", {"First", "one"});
    callWindow("showMessage", {"Second", "two"});
    QTRY_COMPARE(window()->property("modalPopupCount").toInt(), 2);
    callWindow("showReview", {Newest, WebPage});
    QVERIFY(!openPopup("reviewOffer"));
    QObject *message = openPopup("messagePopup");
    QVERIFY(click(buttonShowing(message, "OK")));
    QTRY_COMPARE(window()->property("modalPopupCount").toInt(), 1);
    QVERIFY(!openPopup("reviewOffer"));
    QVERIFY(click(buttonShowing(openPopup("messagePopup"), "OK")));
    QObject *offer = nullptr;
    QTRY_VERIFY((offer = openPopup("reviewOffer")));
    QCOMPARE(offer->property("confirmationTitle").toString(), QString("Review required before use"));
    QTRY_VERIFY(buttonShowing(offer, "Review Later") && buttonShowing(offer, "Review Now"));
    QVERIFY(saveGrab(window(), "review-offer"));
    // A marker text: had Review Later started anything that sets the status, it would no longer
    // read so afterwards.
    controller()->setStatus("before");
    QVERIFY(click(buttonShowing(offer, "Review Later")));
    QTRY_VERIFY(!openPopup("reviewOffer"));
    QCOMPARE(controller()->status(), QString("before"));

    // Capturing starts only here, so the one record expected below comes from Review Now and not
    // from the steps above.
    LogCapture log;
    callWindow("showReview", {Newest, WebPage});
    QTRY_VERIFY((offer = openPopup("reviewOffer")));
    QTRY_VERIFY(buttonShowing(offer, "Review Now"));
    QVERIFY(click(buttonShowing(offer, "Review Now")));
    QTRY_COMPARE(auditRecords(log.messages(), "manager_command", "openAcquisitionById").size(),
                 1);
    QCOMPARE(controller()->status(), QString("Preparing Acquisition Review"));
}

void TestMainWindow::passwordFormsCallBack_data()
{
    // The command is the action name exactly as the audit record has it, since it is compared
    // letter for letter. The status is what must be shown after OK: opening a review sets its own
    // text, while the two downloads leave the marker set by the test.
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QString>("status");
    QTest::newRow("askOpenPassword") << QStringList() << "openAcuisition"
                                     << "Preparing Acquisition Review";
    QTest::newRow("askDownloadPassword") << QStringList{"/tmp/out"} << "downloadAcquisition"
                                         << "before";
    QTest::newRow("askEvidenceDownloadPassword")
        << QStringList{"/tmp/out", "E-1"} << "downloadEvidence"
        << "before";
}

// The typed password is hidden and reaches its command through OK alone:
// Return and Escape leave the prompt as it was; CANCEL does nothing more.
void TestMainWindow::passwordFormsCallBack()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(QString, status);
    // As with the other popups called by name, the row's tag is the window function to call.
    const QByteArray function = QTest::currentDataTag();
    controller()->setStatus("before");
    LogCapture log;
    callWindow(function.constData(), arguments);
    QObject *form = nullptr;
    QTRY_VERIFY((form = openPopup("passwordForm")));
    QQuickItem *field = item(form, "passwordField");
    QVERIFY(field);
    // Key clicks go to the window and from there to the item with the focus. Typing before the
    // field has it would lose the first letters.
    QTRY_VERIFY(field->hasActiveFocus());
    for (const char letter : QByteArray("s3cret"))
        QTest::keyClick(window(), letter);
    QCOMPARE(field->property("text").toString(), QString("s3cret"));
    // The field keeps the typed text, but what it displays must not contain it.
    QCOMPARE(field->property("displayText").toString().contains("s3cret"), false);
    if (function == "askOpenPassword")
        QVERIFY(saveGrab(window(), "password-form"));
    QTest::keyClick(window(), Qt::Key_Return);
    QTest::keyClick(window(), Qt::Key_Escape);
    // Comparing the pointers shows that this is still the same prompt, with Return and Escape
    // neither closing nor submitting it. The audit log must hold no such command up to this point.
    QVERIFY(openPopup("passwordForm") == form);
    QVERIFY(auditRecords(log.messages(), "manager_command", command).isEmpty());
    QVERIFY(click(buttonShowing(form, "OK")));
    QTRY_COMPARE(auditRecords(log.messages(), "manager_command", command).size(), 1);
    if (function == "askOpenPassword") {
        // This data folder holds no package: the controller asks again.
        QTRY_COMPARE(log.messagesContaining("NOT FOUND ").size(), 1);
        // Closed only after the message has been logged, as the repeated prompt belongs to the
        // same search. Left open it would fail the next check, which expects that no password form
        // remains.
        closeAllPopups();
    }
    QVERIFY(!openPopup("passwordForm"));
    QCOMPARE(controller()->status(), status);
    // Clears whatever else the command opened before the second prompt is asked for.
    closeAllPopups();

    callWindow(function.constData(), arguments);
    QTRY_VERIFY((form = openPopup("passwordForm")));
    // A fresh prompt: nothing of the last password is left in it.
    QCOMPARE(item(form, "passwordField")->property("text").toString(), QString());
    QTRY_VERIFY(buttonShowing(form, "CANCEL"));
    QVERIFY(click(buttonShowing(form, "CANCEL")));
    QTRY_VERIFY(!openPopup("passwordForm"));
    // The log still covers the first round, so the count of 1 is the earlier OK and CANCEL has
    // added nothing.
    QCOMPARE(auditRecords(log.messages(), "manager_command", command).size(), 1);
}

// Its Cancel goes to the controller until a command hides it; without a
// review window there is no close button.
void TestMainWindow::reviewSpinnerCancel()
{
    controller()->setStatus("Preparing Acquisition Review");
    callWindow("openReviewSpinner");
    QObject *spinner = nullptr;
    QTRY_VERIFY((spinner = openPopup("reviewSpinner")));
    QCOMPARE(item(spinner, "spinnerStatus")->property("text").toString(),
             QString("Preparing Acquisition Review"));
    QTRY_VERIFY(item(spinner, "cancelPreparationButton")->isVisible());
    // The button exists in the spinner but is hidden, so it is found by name and only its
    // visibility is checked.
    QVERIFY(!item(spinner, "closeReviewButton")->isVisible());
    QVERIFY(saveGrab(window(), "review-spinner"));
    callWindow("disableSpinnerCancel");
    QTRY_VERIFY(!item(spinner, "cancelPreparationButton")->isVisible());
    // The one closing function serves both kinds of spinner, the plain one and this one.
    callWindow("closeSpinner");
    QTRY_VERIFY(!openPopup("reviewSpinner"));

    // The second round starts with a new spinner, whose Cancel must be showing again although it
    // was hidden in the one before.
    LogCapture log;
    callWindow("openReviewSpinner");
    QTRY_VERIFY((spinner = openPopup("reviewSpinner")));
    QTRY_VERIFY(item(spinner, "cancelPreparationButton")->isVisible());
    QVERIFY(click(item(spinner, "cancelPreparationButton")));
    QTRY_COMPARE(auditRecords(log.messages(), "manager_command", "cancelOpenAcquisition").size(),
                 1);
    QCOMPARE(controller()->status(), QString("Cancelling Acquisition Review"));
    // With nothing being prepared the spinner waits for the controller.
    QVERIFY(openPopup("reviewSpinner"));
    callWindow("closeSpinner");
    QTRY_VERIFY(!openPopup("reviewSpinner"));
}

// After its count-down the next address is taken with the spinner; Cancel
// ends the batch instead.
void TestMainWindow::batchPromptCountsDown()
{
    const QString prompt = "PROCESSED 1 of 3 next url: https://127.0.0.1/second";
    LogCapture log;
    callWindow("showBatchGui", {prompt});
    QObject *batch = nullptr;
    QTRY_VERIFY((batch = openPopup("batchPopup")));
    QCOMPARE(batch->property("confirmationText").toString(), prompt);
    QVERIFY(saveGrab(window(), "batch-prompt"));
    // Counts over the whole test, as the log is not emptied between the two prompts. After the
    // first one there is one continueBatchNext and no clearBatch; after CANCEL on the second there
    // is one of each.
    const auto commands = [&log](const char *action) {
        return auditRecords(log.messages(), "manager_command", action).size();
    };
    // The count-down has to run out before the command comes, so the wait is ten seconds where the
    // QTRY macros otherwise stop after five.
    QTRY_COMPARE_WITH_TIMEOUT(commands("continueBatchNext"), 1, 10000);
    QCOMPARE(controller()->status(), QString("Taking Acquisition"));
    QVERIFY(!openPopup("batchPopup"));
    QCOMPARE(commands("clearBatch"), 0);

    callWindow("showBatchGui", {prompt});
    QTRY_VERIFY((batch = openPopup("batchPopup")));
    QTRY_VERIFY(buttonShowing(batch, "CANCEL"));
    QVERIFY(click(buttonShowing(batch, "CANCEL")));
    QTRY_COMPARE(commands("clearBatch"), 1);
    QVERIFY(!openPopup("batchPopup"));
    QCOMPARE(commands("continueBatchNext"), 1);
}

// The form opens once the data folder is there, and hands the case it made
// to the controller.
void TestMainWindow::newCaseFormAddsCase()
{
    QVERIFY(click(findQuickItem(window()->contentItem(), "newCaseButton")));
    QObject *form = nullptr;
    QTRY_VERIFY((form = openPopup("caseForm")));
    QQuickItem *externalId = item(form, "caseExternalId");
    QVERIFY(click(externalId));
    // The letters must not be sent before the click has moved the focus to this field.
    QTRY_VERIFY(externalId->hasActiveFocus());
    for (const char letter : QByteArray("Harbour"))
        QTest::keyClick(window(), letter);
    QCOMPARE(externalId->property("text").toString(), QString("Harbour"));
    // The owner is filled in beforehand with the e-mail of the session's user; the test types
    // nothing there.
    QCOMPARE(item(form, "caseOwner")->property("text").toString(),
             m_harness->session()->userEmail());
    QVERIFY(saveGrab(window(), "new-case-form"));
    QVERIFY(click(item(form, "caseSaveButton")));
    QTRY_VERIFY(!openPopup("caseForm"));
    // The three cases of the data folder and this one. The new case takes row 0 and stays for the
    // rest of the run, so the newest of the three is now in row 1; tests after this one select
    // cases by their id and not by row.
    QTRY_COMPARE(controller()->caseCount(), 4);
    // The new case is the selected first row.
    QCOMPARE(controller()->selectedCase()->externalId(), QString("Harbour"));
}

// Only a selected acquisition that is not corrupted can be reviewed; the
// review opens its spinner and asks for no password of its own.
void TestMainWindow::reviewOfferedForSoundAcquisition()
{
    QuillonController *owner = controller();
    QQuickItem *review = findQuickItem(window()->contentItem(), "acqOpenButton");
    QVERIFY(review);
    // Drops the selection that earlier tests left, which is the state where the button has to be
    // disabled.
    owner->caseChanged(-1);
    QTRY_VERIFY(!owner->selectedAcquisition());
    QVERIFY(!review->isEnabled());
    QVERIFY(click(cellShowing("Cases", Newest)));
    QTRY_VERIFY(cellShowing("Acquisitions", WebPage));
    QVERIFY(click(cellShowing("Acquisitions", WebPage)));
    QTRY_VERIFY(owner->selectedAcquisition());
    QTRY_VERIFY(review->isEnabled());
    // The button must follow the flag without any waiting, in both directions. The flag is set
    // back because the review below needs a button that can be clicked, and later tests use the
    // same data.
    owner->selectedAcquisition()->setCorrupted(true);
    QVERIFY(!review->isEnabled());
    owner->selectedAcquisition()->setCorrupted(false);
    QVERIFY(review->isEnabled());

    LogCapture log;
    QVERIFY(click(review));
    QTRY_COMPARE(auditRecords(log.messages(), "manager_command", "openAcuisition").size(), 1);
    QCOMPARE(owner->status(), QString("Preparing Acquisition Review"));
    // The window asks for none: the prompt comes from the controller alone,
    // once it found no package to open.
    QTRY_COMPARE(log.messagesContaining("NOT FOUND ").size(), 1);
}

// The title bar as the investigator reads it: the title, the user's name,
// and the system time, which the clock fills within a second.
void TestMainWindow::frameShowsTitleUserAndClock()
{
    // The window has no frame from the window manager, so its title, user name and clock are items
    // of its own and can be read by name.
    QVERIFY(window()->flags().testFlag(Qt::FramelessWindowHint));
    QCOMPARE(window()->minimumSize(), QSize(1250, 675));
    QCOMPARE(window()->color(), QColor(Qt::transparent));
    QCOMPARE(windowItem("windowTitle")->property("text").toString(), window()->title());
    const QSharedPointer<SessionInfo> session = m_harness->session();
    QCOMPARE(windowItem("userNameText")->property("text").toString(),
             session->userName() + " " + session->userSurname());
    // Two waits: the first until the clock has any text, the second until that text differs from
    // the one read in between. The second shows that the clock goes on running and was not filled
    // just once.
    QTRY_VERIFY(!windowItem("systemTimeText")->property("text").toString().isEmpty());
    const QString shown = windowItem("systemTimeText")->property("text").toString();
    QTRY_VERIFY(windowItem("systemTimeText")->property("text").toString() != shown);
    QCOMPARE(windowItem("page")->property("currentIndex"), QVariant(0));
    QVERIFY(saveGrab(window(), "main-window"));
}

// About is not counted, yet blocks the frame; Settings is a counted popup.
void TestMainWindow::sideBarOpensAboutAndSettings()
{
    QQuickItem *frame = windowItem("mainFrame");
    QVERIFY(click(windowItem("aboutButton")));
    // Found as a child of the window, which it remains while closed, so the same pointer can be
    // asked afterwards whether it is still visible.
    QObject *about = window()->findChild<QObject *>("about");
    QTRY_VERIFY(about->property("opened").toBool());
    // The frame is disabled although the count stays 0, so the count alone does not tell whether
    // the window can be used.
    QVERIFY(!frame->isEnabled());
    QCOMPARE(window()->property("modalPopupCount").toInt(), 0);
    QVERIFY(saveGrab(window(), "about"));
    QVERIFY(pressEscape(about));
    QTRY_VERIFY(!about->property("visible").toBool());
    QTRY_VERIFY(frame->isEnabled());

    QVERIFY(click(windowItem("settingsButton")));
    QObject *settings = nullptr;
    QTRY_VERIFY((settings = openPopup("appSettings")));
    QCOMPARE(window()->property("modalPopupCount").toInt(), 1);
    QVERIFY(!frame->isEnabled());
    QTRY_VERIFY(buttonShowing(settings, "CLOSE"));
    QVERIFY(saveGrab(window(), "settings"));
    QVERIFY(click(buttonShowing(settings, "CLOSE")));
    QTRY_COMPARE(window()->property("modalPopupCount").toInt(), 0);
    // With the count back at 0 the frame must already be usable again, hence no waiting here.
    QVERIFY(frame->isEnabled());
}

// About alone does not hold a review offer back, and the drop area stays
// closed while it shows.
void TestMainWindow::reviewOfferShownBesideAbout()
{
    QMetaObject::invokeMethod(window(), "about");
    QObject *about = window()->findChild<QObject *>("about");
    QTRY_VERIFY(about->property("opened").toBool());
    // The drop area looks at more than the popup count, which About leaves at 0.
    QVERIFY(!window()->findChild<QObject *>("caseDropArea")->property("enabled").toBool());
    callWindow("showReview", {Newest, WebPage});
    QTRY_VERIFY(openPopup("reviewOffer"));
    closeAllPopups();
    // An extra wait, because closeAllPopups() returns when the counted popups are gone and About
    // is not among them.
    QTRY_VERIFY(!about->property("visible").toBool());
    QTRY_VERIFY(window()->findChild<QObject *>("caseDropArea")->property("enabled").toBool());
}

// An archive dropped on the window goes to the import; while a popup is open
// the window takes no drop. One not named as a case package is refused with
// the import's error.
void TestMainWindow::droppedArchiveOnlyWithoutPopup()
{
    QTemporaryDir folder;
    const QString archive = folder.filePath("case.zip");
    QVERIFY(putFile(archive, "not a case archive"));
    QMimeData data;
    data.setUrls({QUrl::fromLocalFile(archive)});
    LogCapture log;
    // The same file is dragged in twice, once with this message open and once after it has closed.
    // The open popup is the only difference between the refusal and the acceptance.
    callWindow("showMessage", {"Busy", "a popup is open"});
    QTRY_VERIFY(openPopup("messagePopup"));
    QVERIFY(!dragEnters(data));
    closeAllPopups();

    // This drag must come before the drop: Qt Quick hands a drop to the item that has taken the
    // drag.
    QVERIFY(dragEnters(data));
    const QPoint middle(window()->width() / 2, window()->height() / 2);
    QDropEvent drop(middle, Qt::CopyAction | Qt::LinkAction, &data, Qt::LeftButton,
                    Qt::NoModifier);
    QCoreApplication::sendEvent(window(), &drop);
    QTRY_VERIFY(openPopup("messagePopup"));
    QObject *message = openPopup("messagePopup");
    QCOMPARE(message->property("errorTitle").toString(), QStringLiteral("Import Error"));
    QCOMPARE(message->property("errorDescription").toString(),
             QStringLiteral("Invalid Case Archive"));
    // The log tells why the file was refused, while the popup shows the user the shorter text. The
    // single audit record shows that one drop led to one import and that the refused drag led to
    // none.
    QCOMPARE(log.messagesContaining("Invalid Case Archive caseid not found").size(), 1);
    QCOMPARE(auditRecords(log.messages(), "manager_command", "selectImportCase").size(), 1);
    closeAllPopups();
}

// A second open before a close replaces the first spinner: one close leaves
// none open and the window usable.
void TestMainWindow::spinnersOneAtATime()
{
    callWindow("openSpinner");
    callWindow("openSpinner");
    QTRY_VERIFY(openPopup("spinner"));
    // Two opens leave a count of 1 and not 2. Were the first spinner still counted, the single
    // close below would leave 1 and the frame would stay disabled.
    QCOMPARE(window()->property("modalPopupCount").toInt(), 1);
    callWindow("closeSpinner");
    QTRY_VERIFY(!openPopup("spinner"));
    QTRY_COMPARE(window()->property("modalPopupCount").toInt(), 0);
    QVERIFY(windowItem("mainFrame")->isEnabled());

    // The same rule across the two kinds: opening the review spinner removes the plain one, and
    // one close is again enough.
    callWindow("openSpinner");
    callWindow("openReviewSpinner");
    QTRY_VERIFY(openPopup("reviewSpinner"));
    QTRY_VERIFY(!openPopup("spinner"));
    callWindow("closeSpinner");
    QTRY_COMPARE(window()->property("modalPopupCount").toInt(), 0);
}

// The button counts the seconds down; Escape closes the popup and neither
// continues nor clears the batch: the popup and its timer are gone.
void TestMainWindow::batchCountdownAndEscape()
{
    LogCapture log;
    callWindow("showBatchGui", {"PROCESSED 1 of 2 next url: https://127.0.0.1/next"});
    QObject *batch = nullptr;
    QTRY_VERIFY((batch = openPopup("batchPopup")));
    QVERIFY(buttonShowing(batch, "CANCEL"));
    // The label starts without a number and later shows the seconds left. The waits have to follow
    // the order of the count-down, since a label that has passed does not come back.
    QTRY_VERIFY(buttonShowing(batch, "Cancel (1)"));
    QTRY_VERIFY(buttonShowing(batch, "Cancel (0)"));
    const auto continued = [&log] {
        return auditRecords(log.messages(), "manager_command", "continueBatchNext").size();
    };
    QTRY_COMPARE_WITH_TIMEOUT(continued(), 1, 10000);
    closeAllPopups();

    callWindow("showBatchGui", {"PROCESSED 1 of 2 next url: https://127.0.0.1/next"});
    QTRY_VERIFY((batch = openPopup("batchPopup")));
    // A QPointer turns null when its object is destroyed, so the wait below proves that the popup
    // was deleted and not merely hidden. A hidden one could keep its timer and continue the batch
    // later.
    QPointer<QObject> shown(batch);
    QVERIFY(pressEscape(batch));
    QTRY_VERIFY(!shown);
    // Still the one record from the first prompt, which ran its count-down to the end.
    QCOMPARE(continued(), 1);
    QVERIFY(auditRecords(log.messages(), "manager_command", "clearBatch").isEmpty());
    QCOMPARE(window()->property("modalPopupCount").toInt(), 0);
}

void TestMainWindow::warningsPopupFitsWindow_data()
{
    QTest::addColumn<QSize>("windowSize");
    QTest::addColumn<QSize>("popupSize");
    // In the larger window the popup has room for 800 by 560. In the second row it stays at 320 by
    // 240 although the window is just 300 by 200, so it does not shrink along with the window
    // below that size.
    QTest::newRow("minimum window") << QSize(1250, 675) << QSize(800, 560);
    QTest::newRow("tiny window") << QSize(300, 200) << QSize(320, 240);
}

void TestMainWindow::warningsPopupFitsWindow()
{
    QFETCH(QSize, windowSize);
    QFETCH(QSize, popupSize);
    const QSize before = window()->size();
    const QSize minimum = window()->minimumSize();
    // Runs at every exit, a failed check included, so the tests that follow find the usual size.
    // The order matters: popups close first, then the old minimum returns, then the size. The
    // waits hold the next test back until both the content and a grabbed picture have that size.
    const auto restore = qScopeGuard([&] {
        closeAllPopups();
        window()->setMinimumSize(minimum);
        window()->resize(before);
        QTRY_COMPARE(window()->contentItem()->size().toSize(), before);
        QTRY_COMPARE(window()->grabWindow().size(), before);
    });
    // The window's usual minimum of 1250 by 675 would hold off the tiny size, so it is lowered
    // before the resize.
    window()->setMinimumSize(QSize(1, 1));
    window()->resize(windowSize);
    QTRY_COMPARE(window()->contentItem()->size().toSize(), windowSize);
    callWindow("showAcquisitionWarnings", {"ACQUISITION COMPLETED WITH WARNINGS", "one"});
    QObject *warnings = nullptr;
    QTRY_VERIFY((warnings = openPopup("acquisitionWarnings")));
    // Both numbers are read again on each try, because the popup takes its size from a window that
    // has only just changed.
    QTRY_COMPARE(
        QSize(warnings->property("width").toInt(), warnings->property("height").toInt()),
        popupSize);
    QVERIFY(saveGrab(window(), QString("acquisition-warnings-%1x%2")
                                   .arg(windowSize.width()).arg(windowSize.height())));
}

// Markup in a path is shown as written; a long text scrolls; Escape and a
// click outside leave the popup open, OK closes it.
void TestMainWindow::warningsKeepMarkupAndCloseOnOkAlone()
{
    QString text = "Archive: /cases/<b>evidence</b>/A-1.zip\n";
    // Sixty warnings and the archive line make a text far taller than the popup. The number is put
    // in at both places marked %1.
    for (int line = 1; line <= 60; ++line)
        text += QString("Warning %1: screenshot %1 is empty\n").arg(line);
    callWindow("showAcquisitionWarnings", {"ACQUISITION COMPLETED WITH WARNINGS", text});
    QObject *warnings = nullptr;
    QTRY_VERIFY((warnings = openPopup("acquisitionWarnings")));
    QQuickItem *area = item(warnings, "warningsText");
    // The length counts the characters the text area holds. Were the markup interpreted, the two
    // tags, seven characters together, would be missing from it.
    QCOMPARE(area->property("length").toInt(), text.size());
    QQuickItem *scroll = item(warnings, "warningScroll");
    QTRY_VERIFY(area->height() > scroll->height());
    QVERIFY(saveGrab(window(), "acquisition-warnings-long"));
    // Copy on the text with nothing selected takes all of it.
    QGuiApplication::clipboard()->setText("before");
    // A right click opens the text's own menu. The clipboard was given a marker text just before,
    // so finding the whole text in it later can only be the work of the copy entry.
    QTest::mouseClick(window(), Qt::RightButton, Qt::NoModifier,
                      area->mapToScene(QPointF(40, 40)).toPoint());
    QObject *menu = area->findChild<QObject *>("readOnlyCopyMenu");
    QTRY_VERIFY(menu && menu->property("opened").toBool());
    QQuickItem *copy = nullptr;
    // The menu is asked for its first entry by position. The call succeeds even when there is no
    // such entry, so the pointer itself is checked in the next step.
    QVERIFY(QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, copy),
                                      Q_ARG(int, 0)));
    QTRY_VERIFY(copy && copy->isVisible() && copy->width() > 0);
    QVERIFY(click(copy));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), text);
    // The menu has to be closed before Escape is pressed, or the key would go to the menu and say
    // nothing about the popup.
    QTRY_VERIFY(!menu->property("opened").toBool());
    QVERIFY(pressEscape(warnings));
    QTest::mouseClick(window(), Qt::LeftButton, Qt::NoModifier, QPoint(20, 300));
    QVERIFY(openPopup("acquisitionWarnings") == warnings);
    QVERIFY(click(buttonShowing(warnings, "OK")));
    QTRY_VERIFY(!openPopup("acquisitionWarnings"));
}

// The form shows the selected case's id and name, not to be edited, and
// starts unchecked whatever the case's online flag; CANCEL changes nothing.
void TestMainWindow::closureFormShowsSelectedCase()
{
    QuillonController *owner = controller();
    QVERIFY(click(cellShowing("Cases", Middle)));
    // The selection is checked for null first, as it may not be there yet in the first tries.
    QTRY_VERIFY(owner->selectedCase() && owner->selectedCase()->internalId() == Middle);
    // Set to true so that the unchecked box below means something: a form that took over the
    // case's flag would show it checked.
    owner->selectedCase()->setDoOnlineReports(true);
    QMetaObject::invokeMethod(window(), "closeSelectedCase");
    QObject *form = nullptr;
    QTRY_VERIFY((form = openPopup("caseClosure")));
    QCOMPARE(item(form, "closureCaseId")->property("text").toString(), Middle);
    QVERIFY(!item(form, "closureCaseId")->isEnabled());
    QCOMPARE(item(form, "closureCaseName")->property("text").toString(),
             owner->selectedCase()->internalName());
    QVERIFY(!item(form, "closureCaseName")->isEnabled());
    QCOMPARE(item(form, "closureOnlineReport")->property("checked"), QVariant(false));
    // In Qt Quick the echo mode 2 is TextInput.Password, which hides what is typed.
    QCOMPARE(item(form, "closurePassword")->property("echoMode").toInt(), 2);
    QVERIFY(saveGrab(window(), "case-closure"));
    QVERIFY(pressEscape(form));
    QVERIFY(openPopup("caseClosure") == form);
    // The box is ticked before CANCEL so that there is a change in the form to be dropped. The
    // case must afterwards still have its flag and its Open state.
    QVERIFY(click(item(form, "closureOnlineReport")));
    QVERIFY(click(buttonShowing(form, "CANCEL")));
    QTRY_VERIFY(!openPopup("caseClosure"));
    QCOMPARE(owner->selectedCase()->doOnlineReports(), true);
    QCOMPARE(owner->selectedCase()->state(), QString("Open"));
}

// A close request while an evidence export runs (the export's spinner covers
// the close button; the window manager's close still comes): "PLEASE WAIT",
// and the window stays as it is. Tasks of the test's own fill the pool, so the
// export waits in its queue, in progress, until they end.
void TestMainWindow::closeRefusedWhileExporting()
{
    QuillonController *owner = controller();
    QVERIFY(click(cellShowing("Cases", Newest)));
    QTRY_VERIFY(cellShowing("Acquisitions", WebPage));
    QVERIFY(click(cellShowing("Acquisitions", WebPage)));
    QTRY_COMPARE(owner->evidenceModel()->rowCountReal(), 2);
    // The rows are drawn a frame after the model has them.
    const QString evidence =
        owner->evidenceModel()->data(owner->evidenceModel()->index(0, 0)).toString();
    QTRY_VERIFY(cellShowing("Evidence", evidence));
    QVERIFY(click(cellShowing("Evidence", evidence)));
    QTRY_VERIFY(owner->selectedEvidence());

    QThreadPool *pool = QThreadPool::globalInstance();
    // One blocking task is needed for each thread the pool may use. With 8 threads, 8 tasks each
    // count up started and then wait on release.
    const int threads = pool->maxThreadCount();
    QSemaphore started;
    QSemaphore release;
    // A failed check still lets the pool's threads go.
    auto releaseAll = qScopeGuard([&] { release.release(threads); });
    for (int i = 0; i < threads; ++i) {
        pool->start([&started, &release] {
            started.release();
            release.acquire();
        });
    }
    // Returns once every task is running, so no thread of the pool is free. Without this wait the
    // export could get a thread and be over before the close request comes.
    started.acquire(threads);
    QTemporaryDir target;
    // Called on the controller directly, with an empty password. The target folder is a local
    // object and is removed at the end of the test, so the test has to wait for the export before
    // it returns.
    owner->downloadEvidence(target.filePath("evidence.zip"), QString(),
                            owner->selectedEvidence()->uid());
    QVERIFY(owner->evidenceExportInProgress());
    const QWindow::Visibility visibility = window()->visibility();

    // The result is false when the window has refused the close event.
    QVERIFY(!window()->close());
    QObject *message = nullptr;
    QTRY_VERIFY((message = openPopup("messagePopup")));
    QCOMPARE(message->property("errorTitle").toString(), QString("PLEASE WAIT"));
    QVERIFY(saveGrab(window(), "close-while-exporting"));
    // The refused close must not have hidden or minimised the window on the way, so its visibility
    // is compared with the one taken before.
    QCOMPARE(window()->visibility(), visibility);
    QVERIFY(window()->isVisible());
    QCOMPARE(window()->property("canClose").toBool(), false);

    // The threads are let go here, and the guard is switched off so that it does not release them
    // a second time.
    releaseAll.dismiss();
    release.release(threads);
    // The export starts only now that the threads are free, so it is given 20 seconds. Ending the
    // test earlier would remove its target folder while it still writes.
    QTRY_VERIFY_WITH_TIMEOUT(!owner->evidenceExportInProgress(), 20000);
}

int main(int argc, char *argv[])
{
    // Runs the tests on an X server of their own and not on the user's desktop, so no other window
    // takes the focus or covers this one. The size given has room for the window's 1250 by 700.
    return runOnOwnXvfb<TestMainWindow, QApplication>(argc, argv, QSize(1280, 800));
}

#include "tst_mainwindow.moc"
