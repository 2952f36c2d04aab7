#include "acquisitionformdriver.h"

#include "capturewindows.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "desktopdriver.h"
#include "desktoptestmain.h"
#include "quickitemsearch.h"
#include "screenstartmessages.h"
#include "screenstartupprobe.h"

#include "controller/quilloncontroller.h"
#include "screencapture/x11desktop.h"

#include "session/acquisition.h"

#include <QApplication>
#include <QDir>
#include <QPointer>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString CaseId = QStringLiteral("C-20240101-100000000UTC");
const QByteArray MarkupTitle = "<b>Ledger</b> & <i>notes</i> &amp; <font color='red'>x</font>";
using ScreenStartMessages::NotRecorded;
using ScreenStartMessages::Unavailable;
const QString RegionTip =
    QStringLiteral("Select the screen region to record before starting the acquisition.");
const QString WindowTip =
    QStringLiteral("Select the application window to record before starting the acquisition.");
const QString SourceOption = QStringLiteral("screenCaptureSourceOption");
// Set for the second window program, which makes the window a case closes.
const char *const DoomedVariable = "SCREEN_FORM_DOOMED_WINDOW";

QList<WindowCase> windowCases()
{
    if (qEnvironmentVariableIsSet(DoomedVariable))
        return {WindowCase("doomed", "Short lived", true)};
    return {WindowCase("markup", MarkupTitle, true),
            WindowCase("minimised", "Put away", true).minimised(),
            WindowCase("plain", "Evidence viewer", true)};
}

} // namespace

// The screen acquisition form over the real controller, opened on the main
// window as the page's command opens it (its OK starting the controller's
// screen start-up), on a desktop of the test's own that openbox manages with
// one monitor, windows of another program to record and the stand-in
// browser of a program folder of the test's own playing the start-up
// channel. Regions are drawn in the real selector by the X pointer.
class TestScreenAcquisitionForm : public QObject
{
    Q_OBJECT

public:
    explicit TestScreenAcquisitionForm(XvfbServer *server) : m_server(server) {}

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void modes_data();
    void modes();
    void regionCleared_data();
    void regionCleared();
    void abandonedRegionKept();
    void windowTitlesArePlain();
    void minimisedWindowChosen();
    void closedWindowRefused();
    void fieldsWriteAcquisition();
    void pendingUntilOutcome();
    void startedCloses();

private:
    QQuickWindow *window() const { return m_harness->mainWindow(); }
    QuillonController *controller() const { return m_harness->controller(); }
    bool openForm();
    QQuickItem *item(const QString &name) const { return m_form->item(name); }
    QObject *acquisition() const { return m_form->acquisition(); }
    int sourceIndex() const { return item("screenCaptureSource")->property("currentIndex").toInt(); }
    bool startEnabled() const { return item("startAcquisitionButton")->isEnabled(); }
    // The row of the open source list whose text is that; -1 when none.
    int rowOf(const QString &text) const;
    // Opens the source list and picks the entry at that index.
    bool pickSource(int index) const
    {
        return m_form->pick("screenCaptureSource", index, SourceOption);
    }
    bool pickMode(int mode) const { return m_form->pick("screenCaptureMode", mode); }
    // Opens the selector with the region button; false when it did not show.
    bool openSelector();
    // Opens the selector and drags from the screen's point to the other one
    // with the X pointer; the selector is gone after.
    bool drawRegion(const QPoint &from, const QPoint &to);
    // The tool tip's state once the pointer rests on the start button.
    QObject *hoverStart() const;
    // The stand-in browser of the pending start, ended as a browser that never
    // confirmed its recording.
    bool endBrowser();

    XvfbServer *m_server;
    CaptureWindows m_windows;
    std::unique_ptr<CaptureWindows> m_doomed;
    QTemporaryDir m_program;
    QString m_previousFolder;
    std::unique_ptr<CaseManagerHarness> m_harness;
    std::unique_ptr<AcquisitionFormDriver> m_form;
    QPointer<QQuickWindow> m_selector;
};

void TestScreenAcquisitionForm::initTestCase()
{
    QVERIFY(m_windows.start(int(windowCases().size())));
    QVERIFY(m_program.isValid());
    QVERIFY(QFile::link(QStringLiteral(STANDIN_BROWSER), m_program.filePath("sablonet-browser")));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_program.path()));
    qputenv("STANDIN_BROWSER_READY", "none");
    qputenv("STANDIN_BROWSER_REPORT", QFile::encodeName(m_program.filePath("report")));

    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({CaseId, "EXT-1", "Open", "screen case", {}}));
    QVERIFY(m_harness->start());
    QVERIFY(window());
    QVERIFY(QTest::qWaitForWindowExposed(window()));
    controller()->setSelectedCaseRow(0);
    QTRY_VERIFY(controller()->selectedCase());
    QCOMPARE(controller()->selectedCase()->internalId(), CaseId);
    // Listed once the window manager has taken the windows.
    const X11Desktop desktop;
    QTRY_VERIFY_WITH_TIMEOUT(m_windows.allAmong(desktop.clientWindows()), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(X11Desktop().isIconic(m_windows.window("minimised")), 20000);
}

void TestScreenAcquisitionForm::cleanupTestCase()
{
    m_form.reset();
    m_harness.reset();
    QDir::setCurrent(m_previousFolder);
}

void TestScreenAcquisitionForm::cleanup()
{
    // A case that failed half-way leaves no start-up behind.
    if (ScreenStartupProbe::browserProcess(*controller()).state() != QProcess::NotRunning)
        QVERIFY(endBrowser());
    m_form.reset();
    AcquisitionFormDriver driver(window());
    if (QObject *message = driver.popup("messagePopup"))
        QMetaObject::invokeMethod(message, "close");
}

bool TestScreenAcquisitionForm::openForm()
{
    m_form = std::make_unique<AcquisitionFormDriver>(window());
    return m_form->openDeviceForm(true);
}

int TestScreenAcquisitionForm::rowOf(const QString &text) const
{
    const QList<QQuickItem *> rows = m_form->listRows(SourceOption);
    for (QQuickItem *row : rows)
        if (AcquisitionFormDriver::rowText(row) == text)
            return row->property("rowIndex").toInt();
    return -1;
}

bool TestScreenAcquisitionForm::openSelector()
{
    const QList<QWindow *> before = QGuiApplication::topLevelWindows();
    if (!m_form->click(item("screenSelectRegionButton")))
        return false;
    const auto shown = [&] {
        for (QWindow *candidate : QGuiApplication::topLevelWindows())
            if (!before.contains(candidate) && candidate->isExposed())
                m_selector = qobject_cast<QQuickWindow *>(candidate);
        return !m_selector.isNull();
    };
    return QTest::qWaitFor(shown, 10000);
}

bool TestScreenAcquisitionForm::drawRegion(const QPoint &from, const QPoint &to)
{
    if (!openSelector())
        return false;
    const QPoint origin = m_selector->geometry().topLeft();
    DesktopDriver pointer(m_server->displayName());
    if (!pointer.drag(origin + from, origin + to))
        return false;
    return QTest::qWaitFor([&] { return m_selector.isNull(); }, 10000);
}

QObject *TestScreenAcquisitionForm::hoverStart() const
{
    QQuickItem *start = item("startAcquisitionButton");
    m_form->hover(start);
    return start->parentItem()->findChild<QObject *>("screenCaptureStartToolTip");
}

bool TestScreenAcquisitionForm::endBrowser()
{
    QProcess &browser = ScreenStartupProbe::browserProcess(*controller());
    // A minimised window is restored before the browser starts.
    if (!QTest::qWaitFor([&] { return browser.state() == QProcess::Running; }, 20000))
        return false;
    browser.terminate();
    return browser.waitForFinished(10000);
}

void TestScreenAcquisitionForm::modes_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<int>("selected");
    QTest::addColumn<bool>("regionButton");
    QTest::addColumn<QString>("tip");
    QTest::newRow("entire screen") << 0 << 0 << false << QString();
    QTest::newRow("screen region") << 1 << 0 << true << RegionTip;
    QTest::newRow("application window") << 2 << -1 << false << WindowTip;
}

// Screens are listed with the first one chosen; windows never are. START
// waits for a region in mode 1 and for a window in mode 2, and says so.
void TestScreenAcquisitionForm::modes()
{
    QFETCH(int, mode);
    QFETCH(int, selected);
    QFETCH(bool, regionButton);
    QFETCH(QString, tip);
    QVERIFY(openForm());
    QCOMPARE(acquisition()->property("type").toInt(), 3);
    // 900 wide where the window leaves room, 470 high, centred.
    QObject *form = m_form->form();
    QCOMPARE(form->property("width").toReal(), qMin(900.0, window()->width() - 32.0));
    QCOMPARE(form->property("height").toReal(), 470.0);
    QCOMPARE(form->property("x").toReal(),
             qreal(qRound((window()->width() - form->property("width").toReal()) / 2)));
    QVERIFY(!item("videoRecordingOptionBox")->isEnabled());
    QVERIFY(item("videoRecordingOptionBox")->property("checked").toBool());
    QVERIFY(!item("mobileInstructions")->isVisible());
    if (mode != 0)
        QVERIFY(pickMode(mode));
    QTRY_COMPARE(item("screenCaptureMode")->property("currentIndex").toInt(), mode);
    const QVariantList sources = m_form->form()->property("captureSources").toList();
    QCOMPARE(sources, controller()->screenCaptureSources(mode == 2));
    QCOMPARE(sources.size(), mode == 2 ? int(windowCases().size()) : 1);
    QCOMPARE(sourceIndex(), selected);
    QCOMPARE(item("screenSelectRegionButton")->isVisible(), regionButton);
    if (regionButton)
        QCOMPARE(item("screenSelectRegionButton")->property("text").toString(),
                 QString("Select region"));
    QCOMPARE(startEnabled(), tip.isEmpty());
    QObject *toolTip = hoverStart();
    QVERIFY(toolTip);
    if (tip.isEmpty()) {
        QVERIFY(!toolTip->property("visible").toBool());
    } else {
        QTRY_VERIFY(toolTip->property("opened").toBool());
        QCOMPARE(toolTip->property("text").toString(), tip);
    }
    QVERIFY(m_form->grab(QStringLiteral("screen-form-mode-%1").arg(mode)));
    // A refresh lists anew and chooses as the first listing did.
    if (mode == 2) {
        QVERIFY(pickSource(1));
        QTRY_COMPARE(sourceIndex(), 1);
        QVERIFY(startEnabled());
    }
    QVERIFY(m_form->click(item("screenCaptureRefresh")));
    QTRY_COMPARE(sourceIndex(), selected);
    QCOMPARE(startEnabled(), tip.isEmpty());
}

void TestScreenAcquisitionForm::regionCleared_data()
{
    QTest::addColumn<QString>("how");
    QTest::addColumn<bool>("cleared");
    // The display has one monitor with an output: the only other choice of
    // screen is the same one again, which changes nothing.
    QTest::newRow("the screen picked again") << "screen" << false;
    QTest::newRow("another mode") << "mode" << true;
    QTest::newRow("refresh") << "refresh" << true;
}

// A region drawn in the selector enables START; another mode or a refresh
// forgets it, a source chosen again as it was does not.
void TestScreenAcquisitionForm::regionCleared()
{
    QFETCH(QString, how);
    QFETCH(bool, cleared);
    QVERIFY(openForm());
    QVERIFY(pickMode(1));
    QTRY_COMPARE(sourceIndex(), 0);
    QVERIFY(!startEnabled());
    QVERIFY(drawRegion(QPoint(100, 80), QPoint(420, 300)));
    const QRectF region = m_form->form()->property("captureRegion").toRectF();
    QCOMPARE(region, QRectF(100, 80, 320, 220));
    QTRY_COMPARE(item("screenSelectRegionButton")->property("text").toString(),
                 QString("Change region"));
    QVERIFY(startEnabled());
    QVERIFY(m_form->grab("screen-form-region-drawn"));
    if (how == "screen")
        QVERIFY(pickSource(0));
    else if (how == "mode")
        QVERIFY(pickMode(0));
    else
        QVERIFY(m_form->click(item("screenCaptureRefresh")));
    if (!cleared) {
        QTRY_VERIFY(m_form->listRows(SourceOption).isEmpty());
        QCOMPARE(m_form->form()->property("captureRegion").toRectF(), region);
        QVERIFY(startEnabled());
        return;
    }
    QTRY_COMPARE(m_form->form()->property("captureRegion").toRectF(), QRectF());
    if (how == "mode") {
        QVERIFY(startEnabled());
        return;
    }
    QCOMPARE(item("screenSelectRegionButton")->property("text").toString(),
             QString("Select region"));
    QVERIFY(!startEnabled());
}

// Escape in the selector abandons the new region; the last one stays.
void TestScreenAcquisitionForm::abandonedRegionKept()
{
    QVERIFY(openForm());
    QVERIFY(pickMode(1));
    QTRY_COMPARE(sourceIndex(), 0);
    QVERIFY(drawRegion(QPoint(40, 30), QPoint(240, 190)));
    const QRectF region = m_form->form()->property("captureRegion").toRectF();
    QCOMPARE(region, QRectF(40, 30, 200, 160));
    QVERIFY(openSelector());
    DesktopDriver keyboard(m_server->displayName());
    QVERIFY2(keyboard.keys({"Escape"}), qPrintable(keyboard.error()));
    QTRY_VERIFY(!m_selector);
    QCOMPARE(m_form->form()->property("captureRegion").toRectF(), region);
    QCOMPARE(item("screenSelectRegionButton")->property("text").toString(),
             QString("Change region"));
    QVERIFY(startEnabled());
}

// Titles are other programs' texts: markup shows as typed in the list, the
// closed box and both tool tips.
void TestScreenAcquisitionForm::windowTitlesArePlain()
{
    QVERIFY(openForm());
    QVERIFY(pickMode(2));
    QQuickItem *box = item("screenCaptureSource");
    QVERIFY(m_form->click(box));
    QTRY_VERIFY(m_form->listRows(SourceOption).size() == int(windowCases().size()));
    const QString title = QString::fromUtf8(MarkupTitle);
    const QVariantMap entry = [&] {
        for (const QVariant &source : m_form->form()->property("captureSources").toList())
            if (source.toMap().value("name").toString() == title)
                return source.toMap();
        return QVariantMap();
    }();
    const QString shown = entry.value("displayName").toString();
    QVERIFY(shown.endsWith(" - " + title));
    const int row = rowOf(shown);
    QVERIFY(row >= 0);
    QQuickItem *option = m_form->listRows(SourceOption).at(row);
    const auto *optionText = qobject_cast<QQuickItem *>(option->property("contentItem").value<QObject *>());
    QCOMPARE(optionText->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(m_form->hover(option));
    QObject *optionTip = option->findChild<QObject *>(
        QStringLiteral("screenCaptureSourceOptionToolTip%1").arg(row));
    QVERIFY(optionTip);
    QTRY_VERIFY(optionTip->property("opened").toBool());
    QCOMPARE(optionTip->property("text").toString(), shown);
    QCOMPARE(optionTip->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(m_form->grab("screen-form-markup-list"));
    QVERIFY(m_form->click(option));
    QTRY_COMPARE(sourceIndex(), row);
    QQuickItem *closedText = findQuickItem(box, "formComboText");
    QCOMPARE(closedText->property("text").toString(), shown);
    QCOMPARE(closedText->property("textFormat").toInt(), int(Qt::PlainText));
    QVERIFY(m_form->hover(box));
    QObject *boxTip = box->findChild<QObject *>("screenCaptureSourceToolTip");
    QTRY_VERIFY(boxTip->property("opened").toBool());
    QCOMPARE(boxTip->property("text").toString(), shown);
    QVERIFY(m_form->grab("screen-form-markup-chosen"));
    QVERIFY(startEnabled());
}

// A minimised window is offered and passes START's check; the start-up is
// then ended without a recording, which gives the form back.
void TestScreenAcquisitionForm::minimisedWindowChosen()
{
    QVERIFY(openForm());
    QVERIFY(pickMode(2));
    QVERIFY(m_form->openList("screenCaptureSource", SourceOption));
    QTRY_VERIFY(m_form->listRows(SourceOption).size() == int(windowCases().size()));
    const QVariantList sources = m_form->form()->property("captureSources").toList();
    int row = -1;
    for (int index = 0; index < sources.size(); ++index)
        if (sources.at(index).toMap().value("name").toString() == "Put away")
            row = index;
    QVERIFY(row >= 0);
    QVERIFY(m_form->click(m_form->listRows(SourceOption).at(row)));
    QTRY_COMPARE(sourceIndex(), row);
    QVERIFY(startEnabled());
    QVERIFY(m_form->click(item("startAcquisitionButton")));
    QVERIFY(m_form->form()->property("screenStartPending").toBool());
    QCOMPARE(qobject_cast<Acquisition *>(acquisition())->metaValues.value("ScreenCaptureWindowTitle"),
             QString("Put away"));
    QVERIFY(endBrowser());
    QCOMPARE(m_form->takeMessage("screen-form-minimised-not-recorded"),
             "ACQUISITION COULD NOT START / " + NotRecorded);
    QVERIFY(!m_form->form()->property("screenStartPending").toBool());
}

// The window chosen closes before START: the controller's check refuses it,
// the message says so and the form stays as it was.
void TestScreenAcquisitionForm::closedWindowRefused()
{
    qputenv(DoomedVariable, "1");
    m_doomed = std::make_unique<CaptureWindows>();
    const bool made = m_doomed->start(1);
    qunsetenv(DoomedVariable);
    QVERIFY(made);
    const quint64 doomed = m_doomed->window("doomed");
    // The window manager's answers are slow on a loaded machine.
    QTRY_VERIFY_WITH_TIMEOUT(X11Desktop().clientWindows().contains(doomed), 20000);
    // The window manager gives the new window the focus; a list of the form
    // opened meanwhile would close as the main window loses it. The focus is
    // asked back only once the main window has seen it go: asked before, the
    // request could come ahead of the manager's own focus on the new window,
    // or carry a time older than it and be refused, and nothing asks again.
    const quint32 root = m_server->rootWindow();
    QTRY_VERIFY_WITH_TIMEOUT(!window()->isActive()
                                 && m_server->property(root, "_NET_ACTIVE_WINDOW")
                                        == QList<quint32>{quint32(doomed)},
                             20000);
    window()->requestActivate();
    QTRY_VERIFY_WITH_TIMEOUT(window()->isActive()
                                 && m_server->property(root, "_NET_ACTIVE_WINDOW")
                                        == QList<quint32>{quint32(window()->winId())},
                             20000);
    QVERIFY(openForm());
    QVERIFY(pickMode(2));
    QVERIFY(m_form->openList("screenCaptureSource", SourceOption));
    QTRY_COMPARE(m_form->listRows(SourceOption).size(), int(windowCases().size()) + 1);
    const QVariantList sources = m_form->form()->property("captureSources").toList();
    int row = -1;
    for (int index = 0; index < sources.size(); ++index)
        if (sources.at(index).toMap().value("id").toString() == QString::number(doomed))
            row = index;
    QVERIFY(row >= 0);
    QVERIFY(m_form->click(m_form->listRows(SourceOption).at(row)));
    QTRY_COMPARE(sourceIndex(), row);
    m_doomed.reset();
    QTRY_VERIFY(!X11Desktop().clientWindows().contains(doomed));
    QSignalSpy ok(m_form->form(), SIGNAL(onOk()));
    QVERIFY(m_form->click(item("startAcquisitionButton")));
    QCOMPARE(m_form->takeMessage("screen-form-window-closed"),
             "ACQUISITION COULD NOT START / " + Unavailable);
    QCOMPARE(ok.size(), 0);
    QVERIFY(m_form->isOpen());
    QVERIFY(!m_form->form()->property("screenStartPending").toBool());
    QCOMPARE(sourceIndex(), row);
    QCOMPARE(acquisition()->property("screenCaptureEnvironment"), QVariant());
}

// Each field and switch writes its acquisition property at once; a text
// typed and then cleared leaves the empty text.
void TestScreenAcquisitionForm::fieldsWriteAcquisition()
{
    QVERIFY(openForm());
    QObject *written = acquisition();
    QCOMPARE(written->property("doOnlineReports").toBool(), false);
    QCOMPARE(written->property("doRealtimeEvidenceTimestamp").toBool(), true);
    QVERIFY(m_form->click(item("onlineReportsOptionBox")));
    QVERIFY(m_form->click(item("realtimeTimestampOptionBox")));
    QCOMPARE(written->property("doOnlineReports").toBool(), true);
    QCOMPARE(written->property("doRealtimeEvidenceTimestamp").toBool(), false);
    // The video switch cannot be changed here.
    QVERIFY(m_form->click(item("videoRecordingOptionBox")));
    QCOMPARE(written->property("doVideoRecording").toBool(), true);
    for (const char *field : {"screenNameField", "screenDescriptionField"}) {
        QVERIFY(m_form->click(item(field)));
        m_form->type("Typed");
    }
    QCOMPARE(written->property("name").toString(), QString("Typed"));
    QCOMPARE(written->property("comment").toString(), QString("Typed"));
    QVERIFY(m_form->grab("screen-form-fields"));
    for (const char *field : {"screenNameField", "screenDescriptionField"}) {
        QVERIFY(m_form->click(item(field)));
        QTest::keyClick(window(), Qt::Key_A, Qt::ControlModifier);
        QTest::keyClick(window(), Qt::Key_Backspace);
    }
    QCOMPARE(written->property("name").toString(), QString());
    QCOMPARE(written->property("comment").toString(), QString());
}

// While the start-up runs neither button can be used and nothing closes the
// form; another acquisition's outcome leaves it waiting. A failed start
// gives the form back with the same acquisition and ID.
void TestScreenAcquisitionForm::pendingUntilOutcome()
{
    QVERIFY(openForm());
    const QPointer<QObject> formAcquisition = acquisition();
    QObject *const formParent = formAcquisition->parent();
    const QString uid = formAcquisition->property("uid").toString();
    QSignalSpy ok(m_form->form(), SIGNAL(onOk()));
    QVERIFY(m_form->click(item("startAcquisitionButton")));
    QCOMPARE(ok.size(), 1);
    QVERIFY(m_form->form()->property("screenStartPending").toBool());
    QVERIFY(!startEnabled());
    QVERIFY(!item("screenCancelButton")->isEnabled());
    QCOMPARE(controller()->status(), QString("Taking Acquisition"));
    QCOMPARE(formAcquisition->parent(), controller()->selectedCase());
    QTest::keyClick(window(), Qt::Key_Escape);

    Acquisition other;
    other.setType(3);
    QSignalSpy finished(controller(), &QuillonController::screenAcquisitionStartupFinished);
    controller()->startScreenAcquisition(QVariant::fromValue<QObject *>(&other));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.constFirst().at(0).value<Acquisition *>(), &other);
    QVERIFY(m_form->isOpen());
    QVERIFY(m_form->form()->property("screenStartPending").toBool());
    QVERIFY(!m_form->popup("messagePopup"));

    QVERIFY(endBrowser());
    QCOMPARE(m_form->takeMessage("screen-form-start-failed"),
             "ACQUISITION COULD NOT START / " + NotRecorded);
    QVERIFY(m_form->isOpen());
    QVERIFY(formAcquisition);
    QCOMPARE(formAcquisition->parent(), formParent);
    QCOMPARE(item("screenUidField")->property("text").toString(), uid);
    QVERIFY(startEnabled());
    QVERIFY(item("screenCancelButton")->isEnabled());
    QTRY_VERIFY(window()->isExposed());
    QVERIFY(m_form->grab("screen-form-after-failure"));
}

// The browser confirms its recording: the form closes and the acquisition,
// now the case's, lives on.
void TestScreenAcquisitionForm::startedCloses()
{
    qunsetenv("STANDIN_BROWSER_READY");
    qputenv("STANDIN_BROWSER_SECOND", "RECORDING\n");
    QVERIFY(openForm());
    const QPointer<QObject> formAcquisition = acquisition();
    QSignalSpy finished(controller(), &QuillonController::screenAcquisitionStartupFinished);
    QVERIFY(m_form->click(item("startAcquisitionButton")));
    QVERIFY(finished.wait(30000));
    qunsetenv("STANDIN_BROWSER_SECOND");
    qputenv("STANDIN_BROWSER_READY", "none");
    QCOMPARE(finished.constFirst().at(1).toBool(), true);
    QTRY_VERIFY(!m_form->form());
    QVERIFY(formAcquisition);
    QCOMPARE(formAcquisition->parent(), controller()->selectedCase());
}

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], CaptureWindows::windowsSwitch) == 0)
        return CaptureWindows::serve(windowCases(), quint32(QByteArray(argv[2]).toUInt()));
    return runOnOwnMonitors<TestScreenAcquisitionForm, QApplication>(
        argc, argv, QSize(1280, 1024), {{"MAIN", QRect(0, 0, 1280, 1024), true, true}});
}

#include "tst_screenacquisitionform.moc"
