/*
 * Drives the case manager's real controller against live X11 windows and checks which capture
 * sources it offers, how it sets up an acquisition and how a screen start-up ends. The executable
 * has two roles: called with the windows switch it serves the test windows, otherwise it runs the
 * tests. The slots run in declaration order and share one harness, one controller and one set of
 * windows, so a slot that starts a browser, moves a window or changes the case has to undo that
 * for the next. Start-ups are observed from three sides: the finished signal, the audit records in
 * the log, and the controller state that ScreenStartupProbe reads.
 */
#include "controller/quilloncontroller.h"
#include "acquisitions/launch/freshstoragereservation.h"
#include "acquisitions/screencapture/capturewindowcommands.h"

#include "screencapture/x11desktop.h"

#include "auditrecords.h"
#include "capturewindows.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "desktoptestmain.h"
#include "logcapture.h"
#include "screengrab.h"
#include "screenstartmessages.h"
#include "screenstartupprobe.h"
#include "testfiles.h"
#include "xvfbserver.h"

#include "session/acquisition.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>


namespace {

const QString CaseId = QStringLiteral("C-20240101-100000000UTC");
const QString OtherCaseId = QStringLiteral("C-20240202-100000000UTC");
// Three tests reserve this same id in the folder of CaseId, so a folder left behind by one would
// be met by the next.
const QString ReservedId = QStringLiteral("A-20261231-010000000UTC");
const QString TargetTitle = QStringLiteral("Evidence viewer");
using ScreenStartMessages::NotRecorded;
using ScreenStartMessages::Unavailable;
// The answer expected when a reserved folder is still there, in contrast to NotRecorded, which
// follows a clean-up that worked.
const QString FilesKept =
    QStringLiteral("The failed acquisition files could not be removed. Please try again.");

// Both roles of the executable read this list: the serving process makes the windows from it, and
// the tests take the keys and the expected result from it. The last constructor argument says
// whether the controller should offer the window as a source.
const QList<WindowCase> &windowCases()
{
    static const QList<WindowCase> cases = {
        WindowCase("target", TargetTitle.toUtf8(), true),
        WindowCase("tool", "palette", false).typed("_NET_WM_WINDOW_TYPE_UTILITY"),
        WindowCase("other desktop", "elsewhere", false).onDesktop(1),
        WindowCase("untitled", {}, false),
        WindowCase("1 x 1", "one pixel", false).sized({1, 1}),
        WindowCase("title of 8193", QByteArray(8193, 'x'), false),
        WindowCase("minimised", "put away", true).minimised(),
        WindowCase("stuck", "never back", false).stuckMinimised(),
    };
    return cases;
}

// Ids are compared as decimal text, the form in which the sources carry them. An empty map means
// that the window is not offered, and callers test for exactly that.
QVariantMap entryOf(const QVariantList &sources, quint64 id)
{
    for (const QVariant &source : sources) {
        if (source.toMap().value(QStringLiteral("id")).toString() == QString::number(id))
            return source.toMap();
    }
    return {};
}

// The value of a "NAME=value" entry; null when there is none.
QString entryValue(const QStringList &entries, const QString &name)
{
    for (const QString &entry : entries) {
        // The '=' belongs to the prefix, so a name that merely begins another one does not match.
        // For "AB=5" and the name "AB" the value starts at index 3.
        if (entry.startsWith(name + QLatin1Char('=')))
            return entry.mid(name.size() + 1);
    }
    return QString();
}

} // namespace

// The screen acquisition form's commands on the real controller, on a
// desktop of the test's own that openbox manages with two desktops: one
// 1920 x 1080 monitor "MAIN" that Qt scales by 1.5, the main window of the
// case manager, and windows of another process made as each case needs. The
// launches start the stand-in browser of a program folder of the test's own,
// which sends no READY: its start-up stays pending until the test ends it.
class TestControllerScreen : public QObject
{
    Q_OBJECT

public:
    explicit TestControllerScreen(XvfbServer *server)
        : m_server(server)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();

    void windowSources_data();
    void windowSources();
    void screenSources();
    void configure_data();
    void configure();
    void otherKindEndsStartup();
    void secondStartWaits();
    void restoredBeforeLaunch();
    void restoreFails_data();
    void restoreFails();
    void unusableAtLaunch_data();
    void unusableAtLaunch();
    void recreatedFolderBlocksStarts();
    void failedFolderRemoved();
    void recreatedFolderOutlastsRetries();
    void managerHiddenWhileBrowserRuns();
    void browserWindowActivated_data();
    void browserWindowActivated();

private:
    QVariantMap screenSource() const;
    QVariantMap targetSource() const;
    // The launches asked for: the audit lines of startBrowser.
    qsizetype launches(const LogCapture &log) const;
    // A screen acquisition recording that window, a child of the parent
    // given, else of the selected case.
    Acquisition *windowAcquisition(const QVariantMap &source, QObject *parent = nullptr);
    // Started, as the form starts it; the stand-in browser keeps it pending.
    void startPending(Acquisition *acquisition);
    // The stand-in browser ended, as a browser that never confirmed its
    // recording; the pending start-up ends as failed, the form told once.
    void endPending(int timeout = 10000);
    // Minimised through the window manager, as the investigator does it.
    void minimise(quint64 window);
    void showAgain(quint64 window);
    QVariantMap sourceOf(const QByteArray &key) const;

    // Passed in by the caller and not deleted here; the tests read root window properties and the
    // output id through it.
    XvfbServer *m_server;
    // The windows of the other process, looked up by the keys of windowCases().
    CaptureWindows m_windows;
    std::unique_ptr<CaseManagerHarness> m_harness;
    // Taken from the harness once that has started, and not to be used after cleanupTestCase() has
    // reset the harness.
    QuillonController *m_controller = nullptr;
    // Working folder during the tests. It is deleted with this object, by which time
    // cleanupTestCase() has gone back to m_previousFolder.
    QTemporaryDir m_program;
    QString m_previousFolder;
};

void TestControllerScreen::initTestCase()
{
    const quint32 root = m_server->rootWindow();
    // The second desktop has to exist before the windows are made, since one of them belongs on
    // desktop 1, counted from 0. The window manager handles the request in its own time, hence the
    // wait on the property.
    QVERIFY(X11Desktop().sendClientMessage(root, "_NET_NUMBER_OF_DESKTOPS", {2, 0, 0, 0, 0}));
    QTRY_COMPARE(m_server->property(root, "_NET_NUMBER_OF_DESKTOPS"), QList<quint32>{2});
    QVERIFY(m_windows.start(int(windowCases().size())));

    QVERIFY(m_program.isValid());
    QVERIFY(QFile::link(QStringLiteral(STANDIN_BROWSER), m_program.filePath("sablonet-browser")));
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_program.path()));
    // Set in this process before any launch, as child processes inherit its environment.
    qputenv("STANDIN_BROWSER_READY", "none");

    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    // Both cases are added before the harness starts, so that the case table has two rows to
    // choose from.
    QVERIFY(m_harness->folder()->addCase({CaseId, "EXT-1", "Open", "screen case", {}}));
    QVERIFY(m_harness->folder()->addCase({OtherCaseId, "EXT-2", "Open", "other case", {}}));
    QVERIFY(m_harness->start());
    m_controller = m_harness->controller();
    QVERIFY(m_harness->mainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(m_harness->mainWindow()));
    // The case table selects the row, as a click on it does.
    m_controller->setSelectedCaseRow(1);
    QTRY_VERIFY(m_controller->selectedCase());
    QCOMPARE(m_controller->selectedCase()->internalId(), CaseId);

    const X11Desktop desktop;
    // Windows become managed one by one, so the tests wait for the full list. "stuck" is named
    // apart because it is never managed. The main window has to be listed as well: otherwise
    // windowSources() could find it missing from the sources merely because it had not appeared
    // yet.
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<quint64> clients = desktop.clientWindows();
            return m_windows.allAmong(clients, "stuck")
                   && clients.contains(m_harness->mainWindow()->winId());
        }(),
        20000);
}

void TestControllerScreen::cleanupTestCase()
{
    // The harness goes while the working folder is still the one it ran in.
    m_harness.reset();
    QDir::setCurrent(m_previousFolder);
}

// The argument false asks for screens, true for windows. With no screen the result is an empty
// map, not a failure.
QVariantMap TestControllerScreen::screenSource() const
{
    const QVariantList screens = m_controller->screenCaptureSources(false);
    return screens.isEmpty() ? QVariantMap() : screens.constFirst().toMap();
}

QVariantMap TestControllerScreen::targetSource() const
{
    return entryOf(m_controller->screenCaptureSources(true), m_windows.window("target"));
}

// Counts launches asked for, not processes: a launch that stops to restore a minimised window has
// its record while no browser runs.
qsizetype TestControllerScreen::launches(const LogCapture &log) const
{
    return auditRecords(log.messages(), "manager_command", "startBrowser").size();
}

void TestControllerScreen::windowSources_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("offered");
    // Rows come from the shared list, so a window added there is tested here without further work.
    for (const WindowCase &windowCase : windowCases())
        QTest::newRow(windowCase.key) << QByteArray(windowCase.key) << windowCase.offered;
    // The empty key stands for the main window, which has no entry in windowCases() because it
    // lives in this process.
    QTest::newRow("the case manager's own") << QByteArray() << false;
}

void TestControllerScreen::windowSources()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, offered);

    const quint64 window = key.isEmpty() ? quint64(m_harness->mainWindow()->winId())
                                         : m_windows.window(key);
    const QVariantMap entry = entryOf(m_controller->screenCaptureSources(true), window);
    QCOMPARE(!entry.isEmpty(), offered);
    if (key == "target") {
        // The windows are served by this same executable, so its own file name is the program name
        // expected before the title.
        const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
        QCOMPARE(entry.value("displayName").toString(), program + " - " + TargetTitle);
        QCOMPARE(entry.value("processId").toUInt(), m_windows.processId());
    }
}

void TestControllerScreen::screenSources()
{
    const QVariantList screens = m_controller->screenCaptureSources(false);
    QCOMPARE(screens.size(), 1);
    const QVariantMap screen = screens.constFirst().toMap();
    // A screen is identified by the server's output id, where a window has its window id; both are
    // decimal text.
    QCOMPARE(screen.value("id").toString(), QString::number(m_server->outputId()));
    // Physical pixels, although Qt shows the screen as 1280 x 720.
    QCOMPARE(screen.value("name").toString(), QString("MAIN (1920 x 1080)"));
    QCOMPARE(screen.value("screenIndex").toInt(), 0);
}

void TestControllerScreen::configure_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QString>("source"); // "screen", "target" or "gone"
    QTest::addColumn<QRectF>("region");
    QTest::addColumn<bool>("configured");
    QTest::addColumn<QString>("environmentRegion");
    QTest::addColumn<QStringList>("attributes"); // mode, process, title, monitor, resolution

    const QString program = QFileInfo(QCoreApplication::applicationFilePath()).fileName();
    // A whole screen or a window carries no region, which the environment spells as four zeros.
    QTest::newRow("screen") << 0 << "screen" << QRectF() << true << "0,0,0,0"
                            << QStringList{"screen", "", "", "MAIN", "1920 x 1080"};
    // The form gives logical units and the browser gets physical pixels: 10 x 1.5 = 15, and 101 x
    // 1.5 = 151.5, which becomes 152, so the half pixel at the edge is kept.
    QTest::newRow("region at 150 %")
        << 1 << "screen" << QRectF(10, 10, 101, 101) << true << "15,15,152,152"
        << QStringList{"region", "", "", "MAIN", "1920 x 1080"};
    QTest::newRow("window") << 2 << "target" << QRectF() << true << "0,0,0,0"
                            << QStringList{"window", program, TargetTitle, "", ""};
    // The screen is 1280 logical units wide and this region ends at 1200 + 200 = 1400. It is
    // refused, not clipped.
    QTest::newRow("region past the edge")
        << 1 << "screen" << QRectF(1200, 10, 200, 100) << false << QString() << QStringList();
    // 0.5 x 1.5 = 0.75, which covers one physical pixel at most, too narrow to be accepted.
    QTest::newRow("region 1 wide")
        << 1 << "screen" << QRectF(10, 10, 0.5, 100) << false << QString() << QStringList();
    QTest::newRow("window gone") << 2 << "gone" << QRectF() << false << QString() << QStringList();
    QTest::newRow("unknown mode") << 3 << "screen" << QRectF() << false << QString()
                                  << QStringList();
}

void TestControllerScreen::configure()
{
    QFETCH(int, mode);
    QFETCH(QString, source);
    QFETCH(QRectF, region);
    QFETCH(bool, configured);
    QFETCH(QString, environmentRegion);
    QFETCH(QStringList, attributes);

    QVariantMap entry = source == "target" ? targetSource() : screenSource();
    // Only the id is changed while name and process stay those of the target, so a refusal has to
    // come from looking up the window itself.
    if (source == "gone")
        entry.insert("id", QString::number(m_windows.window("target") + 0x7ff));
    QVERIFY(!entry.isEmpty());
    Acquisition acquisition;
    QCOMPARE(m_controller->configureScreenCapture(QVariant::fromValue<QObject *>(&acquisition),
                                                  mode, entry, region),
             configured);
    const QStringList environment =
        acquisition.property("screenCaptureEnvironment").toStringList();
    // A refusal must leave the acquisition untouched: type still 0, no environment and no stored
    // values. This holds only if everything is checked before anything is written.
    if (!configured) {
        QCOMPARE(acquisition.type(), 0);
        QVERIFY(environment.isEmpty());
        QVERIFY(acquisition.metaValues.isEmpty());
        return;
    }
    QCOMPARE(acquisition.type(), 3);
    QVERIFY(acquisition.doVideoRecording());
    QCOMPARE(entryValue(environment, "NORVA_SCREEN_CAPTURE_MODE"), attributes.at(0));
    QCOMPARE(entryValue(environment, "NORVA_SCREEN_CAPTURE_TARGET"), entry.value("id").toString());
    // A key that the source lacks reads as an empty string, and a null string from entryValue()
    // compares equal to it, so these lines hold for screens and windows alike.
    QCOMPARE(entryValue(environment, "NORVA_SCREEN_CAPTURE_PROCESS"),
             entry.value("processId").toString());
    QCOMPARE(entryValue(environment, "NORVA_SCREEN_CAPTURE_TITLE"),
             entry.value("name").toString());
    QCOMPARE(entryValue(environment, "NORVA_SCREEN_CAPTURE_REGION"), environmentRegion);
    // The order has to match the attributes column, because the two lists are compared position by
    // position.
    const QStringList keys = {"ScreenCaptureMode", "ScreenCaptureProcessName",
                              "ScreenCaptureWindowTitle", "ScreenCaptureMonitorName",
                              "ScreenCaptureMonitorResolution"};
    QStringList stored;
    // A value that was never stored reads as an empty string, which the rows write as "".
    for (const QString &key : keys)
        stored << acquisition.metaValues.value(key);
    QCOMPARE(stored, attributes);
}

// Only a screen acquisition starts its browser: any other kind ends the
// start-up at once with the general message, launching nothing.
void TestControllerScreen::otherKindEndsStartup()
{
    LogCapture log;
    QObject parent;
    auto *web = new Acquisition(&parent);
    QSignalSpy finished(m_controller, &QuillonController::screenAcquisitionStartupFinished);
    m_controller->startScreenAcquisition(QVariant::fromValue<QObject *>(web));
    // The answer arrives inside the call, with no event loop run in between, so the spy has to
    // exist before the start.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.constFirst().at(0).value<Acquisition *>(), web);
    QCOMPARE(finished.constFirst().at(1).toBool(), false);
    QCOMPARE(finished.constFirst().at(2).toString(),
             QString("The selected application or screen could not be recorded. Try again or "
                     "select another source."));
    // A refused acquisition stays with its owner; the local parent deletes it at the end of the
    // test.
    QCOMPARE(web->parent(), &parent);
    QCOMPARE(launches(log), 0);
}

// A start-up that runs holds every other: the same acquisition again changes
// nothing, another one is told to wait.
void TestControllerScreen::secondStartWaits()
{
    LogCapture log;
    auto *first = new Acquisition(m_controller->selectedCase());
    auto *second = new Acquisition(m_controller->selectedCase());
    for (Acquisition *acquisition : {first, second}) {
        QVERIFY(m_controller->configureScreenCapture(QVariant::fromValue<QObject *>(acquisition),
                                                     0, screenSource(), QRectF()));
    }
    QSignalSpy finished(m_controller, &QuillonController::screenAcquisitionStartupFinished);
    m_controller->startScreenAcquisition(QVariant::fromValue<QObject *>(first));
    QCOMPARE(launches(log), 1);
    m_controller->startScreenAcquisition(QVariant::fromValue<QObject *>(first));
    QCOMPARE(launches(log), 1);
    // The repeated start is silent: it neither launches nor answers, as an answer would tell the
    // form that the running start-up had ended.
    QCOMPARE(finished.size(), 0);
    m_controller->startScreenAcquisition(QVariant::fromValue<QObject *>(second));
    QCOMPARE(launches(log), 1);
    // The one answer names the second acquisition, so the form can tell it from the first, which
    // is still pending.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.constFirst().at(0).value<Acquisition *>(), second);
    QCOMPARE(finished.constFirst().at(1).toBool(), false);
    QCOMPARE(finished.constFirst().at(2).toString(),
             QString("A screen acquisition is already starting. Please wait."));
    // Without this the pending start-up would hold up every screen start in the tests that follow.
    endPending();
}


QVariantMap TestControllerScreen::sourceOf(const QByteArray &key) const
{
    // A window that is never managed is in no list: its entry as the form had it.
    if (key == "stuck") {
        return {{"id", QString::number(m_windows.window(key))},
                {"name", QString("never back")},
                {"processId", m_windows.processId()},
                {"screenIndex", 0}};
    }
    return entryOf(m_controller->screenCaptureSources(true), m_windows.window(key));
}

// Returns null when the controller refuses the source, and deletes the acquisition first so that
// no unused child stays with the case. Callers check the result before they use it.
Acquisition *TestControllerScreen::windowAcquisition(const QVariantMap &source, QObject *parent)
{
    auto *acquisition =
        new Acquisition(parent ? parent : static_cast<QObject *>(m_controller->selectedCase()));
    if (!m_controller->configureScreenCapture(QVariant::fromValue<QObject *>(acquisition), 2,
                                              source, QRectF())) {
        delete acquisition;
        return nullptr;
    }
    return acquisition;
}

void TestControllerScreen::startPending(Acquisition *acquisition)
{
    m_controller->startScreenAcquisition(QVariant::fromValue<QObject *>(acquisition));
}

// Needs a launch that has got as far as its browser. The timeout covers all that happens between
// the browser's end and the answer, including the removal of a reserved folder, so a test in which
// that removal is retried passes a longer one.
void TestControllerScreen::endPending(int timeout)
{
    QProcess &browser = ScreenStartupProbe::browserProcess(*m_controller);
    // There has to be a running process before terminate() can end it. The spy is made after this,
    // so it sees only the answer that the ending causes.
    QVERIFY(browser.waitForStarted(10000));
    QSignalSpy finished(m_controller, &QuillonController::screenAcquisitionStartupFinished);
    browser.terminate();
    QVERIFY(finished.wait(timeout));
    QCOMPARE(finished.size(), 1);
    QCOMPARE(browser.state(), QProcess::NotRunning);
}

void TestControllerScreen::minimise(quint64 window)
{
    QVERIFY(CaptureWindowCommands().minimize(window));
    // The window manager acts on the request later, and a launch checked too early would still
    // find the window shown.
    QTRY_VERIFY(X11Desktop().isIconic(window));
}

void TestControllerScreen::showAgain(quint64 window)
{
    QVERIFY(CaptureWindowCommands().restore(window));
    QTRY_VERIFY(!X11Desktop().isIconic(window));
}

// Minimised after it was chosen, the window is asked back; once it is, the
// launch starts again from its first check.
void TestControllerScreen::restoredBeforeLaunch()
{
    LogCapture log;
    QObject form;
    // Configured while the window is still visible and minimised only afterwards, which is the
    // order of events this test is about. The form is the parent, so the change of owner during
    // the launch can be seen.
    Acquisition *acquisition = windowAcquisition(sourceOf("target"), &form);
    QVERIFY(acquisition);
    const quint64 target = m_windows.window("target");
    minimise(target);
    QProcess &browser = ScreenStartupProbe::browserProcess(*m_controller);

    QSignalSpy finished(m_controller, &QuillonController::screenAcquisitionStartupFinished);
    startPending(acquisition);
    // The first launch leaves its audit record and then stops to ask for the window, so no browser
    // runs yet.
    QCOMPARE(launches(log), 1);
    QVERIFY(ScreenStartupProbe::restoring(*m_controller));
    QCOMPARE(browser.state(), QProcess::NotRunning);
    // The case holds it while the launch waits.
    QCOMPARE(acquisition->parent(), m_controller->selectedCase());
    // The second record shows that the launch began anew after the restore. The wait also runs the
    // event loop, which lets the restore go forward.
    QTRY_COMPARE_WITH_TIMEOUT(launches(log), 2, 10000);
    QVERIFY(!ScreenStartupProbe::restoring(*m_controller));
    QVERIFY(!X11Desktop().isIconic(target));
    QVERIFY(browser.waitForStarted(10000));
    QCOMPARE(finished.size(), 0);
    endPending();
    // The failed start-up gives the acquisition back to the owner it had before the launch.
    QCOMPARE(acquisition->parent(), &form);
}

void TestControllerScreen::restoreFails_data()
{
    QTest::addColumn<QByteArray>("window");
    QTest::addColumn<bool>("changeCase");
    // This row runs into the time limit, since the window never comes back. In the other row the
    // window could return, but the change of case ends the wait first.
    QTest::newRow("stays minimised") << QByteArray("stuck") << false;
    QTest::newRow("another case selected") << QByteArray("minimised") << true;
}

// Given up after 5000 ms, or as soon as another case is selected: the
// start-up ends as failed and the launch does not start again.
void TestControllerScreen::restoreFails()
{
    QFETCH(QByteArray, window);
    QFETCH(bool, changeCase);

    LogCapture log;
    Case *screenCase = m_controller->selectedCase();
    // The form's acquisition, owned by the form until the launch takes it.
    QObject form;
    Acquisition *acquisition = windowAcquisition(sourceOf(window), &form);
    QVERIFY(acquisition);
    // Both windows are made minimised, yet one of them may have been brought back since, and a
    // visible window would not lead to a restore at all.
    if (!X11Desktop().isIconic(m_windows.window(window)))
        minimise(m_windows.window(window));
    QSignalSpy finished(m_controller, &QuillonController::screenAcquisitionStartupFinished);
    startPending(acquisition);
    // Taken after the start, so the later comparison shows that nothing was launched once the
    // restore was given up.
    const qsizetype launched = launches(log);
    QVERIFY(ScreenStartupProbe::restoring(*m_controller));
    if (changeCase)
        m_controller->caseChanged(0);
    // Waits up to 20000 ms, four times the limit, to leave room on a slow machine. wait() notices
    // only signals sent from here on, so even after a change of case the answer has to come later
    // than caseChanged() returning.
    QVERIFY(finished.wait(4 * 5000));
    QCOMPARE(finished.constFirst().at(0).value<Acquisition *>(), acquisition);
    QCOMPARE(finished.constFirst().at(1).toBool(), false);
    QCOMPARE(finished.constFirst().at(2).toString(), Unavailable);
    QCOMPARE(acquisition->parent(), &form);
    QCOMPARE(log.messagesContaining(
                    "Screen acquisition window restore failed, timed out or selection changed")
                 .size(),
             1);
    QCOMPARE(launches(log), launched);
    QVERIFY(!ScreenStartupProbe::restoring(*m_controller));
    QCOMPARE(ScreenStartupProbe::browserProcess(*m_controller).state(), QProcess::NotRunning);
    if (changeCase)
        m_controller->caseChanged(1);
    // Going back gives the same Case object, not a new one for the same id. The following tests
    // also need this case selected.
    QCOMPARE(m_controller->selectedCase(), screenCase);
}

void TestControllerScreen::unusableAtLaunch_data()
{
    QTest::addColumn<bool>("configured");
    QTest::newRow("never configured") << false;
    QTest::newRow("moved to another desktop") << true;
}

// A target that cannot be recorded any more ends the start-up at launch,
// before any browser starts.
void TestControllerScreen::unusableAtLaunch()
{
    QFETCH(bool, configured);

    LogCapture log;
    const quint64 target = m_windows.window("target");
    QObject form;
    Acquisition *acquisition = configured ? windowAcquisition(sourceOf("target"), &form)
                                          : new Acquisition(&form);
    QVERIFY(acquisition);
    // A screen acquisition whose target the form never set.
    acquisition->setType(3);
    if (configured) {
        // In this message the first number is the desktop asked for, and the 2 marks the request
        // as coming from a pager. The move follows the configuration, so the target was still
        // valid when it was chosen.
        QVERIFY(X11Desktop().sendClientMessage(target, "_NET_WM_DESKTOP", {1, 2, 0, 0, 0}));
        QTRY_COMPARE(X11Desktop().windowDesktop(target), 1);
    }
    QSignalSpy finished(m_controller, &QuillonController::screenAcquisitionStartupFinished);
    startPending(acquisition);
    // Moved back before anything is checked, so that a failed check cannot leave the target on the
    // other desktop for later tests.
    if (configured) {
        QVERIFY(X11Desktop().sendClientMessage(target, "_NET_WM_DESKTOP", {0, 2, 0, 0, 0}));
        QTRY_COMPARE(X11Desktop().windowDesktop(target), 0);
    }
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.constFirst().at(0).value<Acquisition *>(), acquisition);
    QCOMPARE(finished.constFirst().at(1).toBool(), false);
    QCOMPARE(finished.constFirst().at(2).toString(), Unavailable);
    QCOMPARE(acquisition->parent(), &form);
    QCOMPARE(log.messagesContaining("Screen acquisition target is no longer available").size(), 1);
    QVERIFY(!ScreenStartupProbe::restoring(*m_controller));
    QCOMPARE(ScreenStartupProbe::browserProcess(*m_controller).state(), QProcess::NotRunning);
}

// The folder of a failed start-up, deleted and made again by someone else,
// is not the one reserved: it is never removed, and no screen acquisition
// starts while it is there.
void TestControllerScreen::recreatedFolderBlocksStarts()
{
    const QString caseFolder = m_harness->folder()->caseFolder(CaseId);
    // The test makes the reservation itself and hands it to the controller, which then stands as
    // if an earlier start-up had failed and left its folder.
    auto reservation = QSharedPointer<FreshStorageReservation>::create();
    QVERIFY(reservation->reserve(caseFolder, ReservedId));
    // The birth time is what tells the reserved folder from a new one at the same path. Where the
    // file system has none, the case cannot be made.
    if (!reservation->birthTime().isValid())
        QSKIP("This file system keeps no birth times");
    const QString folder = reservation->acquisitionDirectory();
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkdir(folder));
    QVERIFY(writeFile(QDir(folder).filePath("someone else's.txt"), "kept"));
    ScreenStartupProbe::reserved(*m_controller, reservation);

    LogCapture log;
    Acquisition *acquisition = windowAcquisition(sourceOf("target"));
    QVERIFY(acquisition);
    QSignalSpy finished(m_controller, &QuillonController::screenAcquisitionStartupFinished);
    // The second attempt shows that a refusal does not drop the reservation: both are refused, and
    // with the same message.
    for (int attempt = 0; attempt < 2; ++attempt)
        startPending(acquisition);
    QCOMPARE(finished.size(), 2);
    for (const QList<QVariant> &answer : std::as_const(finished)) {
        QCOMPARE(answer.at(1).toBool(), false);
        QCOMPARE(answer.at(2).toString(), FilesKept);
    }
    QCOMPARE(log.messagesContaining("Previous failed screen acquisition still owns its files; "
                                    "not starting another writer")
                 .size(),
             2);
    QCOMPARE(launches(log), 0);
    QVERIFY(QFileInfo::exists(QDir(folder).filePath("someone else's.txt")));

    // Gone, it no longer blocks.
    QVERIFY(QDir(folder).removeRecursively());
    // The same acquisition starts now, so the earlier refusals did not use it up. The controller
    // gives up the reservation on the way.
    startPending(acquisition);
    QCOMPARE(launches(log), 1);
    QVERIFY(!ScreenStartupProbe::keepsReservation(*m_controller));
    endPending();
}

// A start-up that fails after its folder was reserved removes that folder
// before it answers the form.
void TestControllerScreen::failedFolderRemoved()
{
    Acquisition *acquisition = windowAcquisition(sourceOf("target"));
    QVERIFY(acquisition);
    startPending(acquisition);
    // Handed over while the start-up is pending, at the stage where a folder has been reserved but
    // the recording is not confirmed.
    auto reservation = QSharedPointer<FreshStorageReservation>::create();
    QVERIFY(reservation->reserve(m_harness->folder()->caseFolder(CaseId), ReservedId));
    const QString folder = reservation->acquisitionDirectory();
    // With a file inside, the folder can only go if its contents are removed too.
    QVERIFY(writeFile(QDir(folder).filePath("frame.part"), "partial"));
    ScreenStartupProbe::reserved(*m_controller, reservation);

    // endPending() has a spy of its own that is gone when it returns; this one keeps the arguments
    // of the answer.
    QSignalSpy finished(m_controller, &QuillonController::screenAcquisitionStartupFinished);
    endPending();
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.constFirst().at(1).toBool(), false);
    QCOMPARE(finished.constFirst().at(2).toString(), NotRecorded);
    QVERIFY(!QFileInfo::exists(folder));
    QVERIFY(!ScreenStartupProbe::keepsReservation(*m_controller));
}

// A failed start-up whose folder was made again by someone else tries the
// removal for about five seconds, then answers and keeps guarding it.
void TestControllerScreen::recreatedFolderOutlastsRetries()
{
    LogCapture log;
    Acquisition *acquisition = windowAcquisition(sourceOf("target"));
    QVERIFY(acquisition);
    startPending(acquisition);
    auto reservation = QSharedPointer<FreshStorageReservation>::create();
    QVERIFY(reservation->reserve(m_harness->folder()->caseFolder(CaseId), ReservedId));
    if (!reservation->birthTime().isValid()) {
        // QSKIP leaves the test at once, so the folder and the pending start-up have to be dealt
        // with before it.
        QVERIFY(QDir(reservation->acquisitionDirectory()).removeRecursively());
        endPending();
        QSKIP("This file system keeps no birth times");
    }
    const QString folder = reservation->acquisitionDirectory();
    QVERIFY(QDir(folder).removeRecursively());
    QVERIFY(QDir().mkdir(folder));
    ScreenStartupProbe::reserved(*m_controller, reservation);

    QSignalSpy finished(m_controller, &QuillonController::screenAcquisitionStartupFinished);
    // The answer comes only after about five seconds of retries, so the wait is raised to 20000
    // ms.
    endPending(4 * 5000);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.constFirst().at(1).toBool(), false);
    QCOMPARE(finished.constFirst().at(2).toString(), FilesKept);
    QCOMPARE(log.messagesContaining("Failed screen acquisition cleanup could not complete; retry "
                                    "remains protected from overwriting files")
                 .size(),
             1);
    // The new folder is empty and still not removed: what counts is whether it is the reserved
    // one, not what it holds.
    QVERIFY(QFileInfo(folder).isDir());
    QVERIFY(ScreenStartupProbe::keepsReservation(*m_controller));
    QVERIFY(QDir(folder).removeRecursively());
    // An empty reservation releases the controller, which would otherwise still be guarding the
    // folder when the next test starts an acquisition.
    ScreenStartupProbe::reserved(*m_controller, {});
}

// The main window steps aside while a screen acquisition's browser runs and
// comes back, as it was, when the start-up fails.
void TestControllerScreen::managerHiddenWhileBrowserRuns()
{
    QQuickWindow *manager = m_harness->mainWindow();
    QVERIFY(manager->isVisible());
    Acquisition *acquisition = windowAcquisition(sourceOf("target"));
    QVERIFY(acquisition);
    startPending(acquisition);
    QVERIFY(ScreenStartupProbe::browserProcess(*m_controller).waitForStarted(10000));
    // The window is hidden only after the browser has been launched, through the event loop, hence
    // the wait.
    QTRY_VERIFY(!manager->isVisible());
    QVERIFY(!grabScreenTo(TEST_ARTIFACTS, "screen-browser-running").isNull());

    endPending();
    QTRY_VERIFY(manager->isVisible());
    QTRY_VERIFY(manager->isActive());
    // Shown by the X server too, not only in Qt's state, before the grab.
    QTRY_VERIFY(m_server->isViewable(quint32(manager->winId())));
    QVERIFY(!grabScreenTo(TEST_ARTIFACTS, "screen-startup-failed").isNull());
}

void TestControllerScreen::browserWindowActivated_data()
{
    QTest::addColumn<bool>("review");
    QTest::addColumn<bool>("maximised");
    QTest::newRow("acquisition") << false << true;
    QTest::newRow("review") << true << false;
}

// The main window becoming active hands over to the browser's window: an
// acquisition's maximised, a review's as it was, both brought back and active.
void TestControllerScreen::browserWindowActivated()
{
    QFETCH(bool, review);
    QFETCH(bool, maximised);

    Acquisition acquisition;
    QProcess &browser = ScreenStartupProbe::browserProcess(*m_controller);
    // The browser here is this executable itself, started with the windows switch and this
    // process's id, so main() serves a second set of the same windows.
    ScreenStartupProbe::startBrowserProcess(*m_controller, &acquisition, review,
                                            QCoreApplication::applicationFilePath(),
                                            {QString::fromLatin1(CaptureWindows::windowsSwitch),
                                             QString::number(QCoreApplication::applicationPid())});
    QVERIFY(browser.waitForStarted(10000));
    const X11Desktop desktop;
    quint64 window = 0;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            for (const quint64 client : desktop.clientWindows()) {
                // Windows with this title now exist in two processes, so the process id is needed
                // to pick the browser's own.
                if (desktop.windowProcessId(client) == quint32(browser.processId())
                    && desktop.windowTitle(client, 256) == TargetTitle)
                    window = client;
            }
            return window != 0;
        }(),
        20000);
    // Minimised first, so that the activation has something to bring back and cannot pass by doing
    // nothing.
    minimise(window);

    m_controller->activateBrowserWindowIfAcquisitionRunning();
    QTRY_VERIFY(!desktop.isIconic(window));
    QTRY_COMPARE(m_server->property(m_server->rootWindow(), "_NET_ACTIVE_WINDOW"),
                 QList<quint32>{quint32(window)});
    // Maximised means both directions; a window with just one of the two states does not count.
    const auto isMaximised = [&] {
        return desktop.windowStates(window).contains("_NET_WM_STATE_MAXIMIZED_VERT")
               && desktop.windowStates(window).contains("_NET_WM_STATE_MAXIMIZED_HORZ");
    };
    if (maximised) {
        QTRY_VERIFY(isMaximised());
        QVERIFY(!grabScreenTo(TEST_ARTIFACTS, "screen-browser-activated").isNull());
    } else {
        QVERIFY(!isMaximised());
    }
    // The process has to be gone before the local acquisition is, since the controller was given
    // its address for this run.
    browser.kill();
    QVERIFY(browser.waitForFinished(10000));
}

int main(int argc, char **argv)
{
    // Decided before any QApplication is made, as this process is only to serve windows. It needs
    // the switch and a process id, thus at least three arguments counting the program name.
    if (argc > 2 && qstrcmp(argv[1], CaptureWindows::windowsSwitch) == 0)
        return CaptureWindows::serve(windowCases(), quint32(QByteArray(argv[2]).toUInt()));

    // The factor 1.5 makes 1280 x 720 logical units of the 1920 x 1080 pixels; the regions and
    // sizes expected in the tests depend on both figures.
    return runOnOwnMonitors<TestControllerScreen, QApplication>(
        argc, argv, QSize(1920, 1080), {{"MAIN", QRect(0, 0, 1920, 1080), true, true}}, "1.5");
}

#include "tst_controllerscreen.moc"
