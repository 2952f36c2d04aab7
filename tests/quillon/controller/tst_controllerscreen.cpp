#include "controller/quilloncontroller.h"

#include "screencapture/x11desktop.h"

#include "auditrecords.h"
#include "capturewindows.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "desktoptestmain.h"
#include "logcapture.h"
#include "xvfbserver.h"

#include "session/acquisition.h"

#include <QApplication>
#include <QFileInfo>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTest>

#include <memory>

namespace {

const QString CaseId = QStringLiteral("C-20240101-100000000UTC");
const QString TargetTitle = QStringLiteral("Evidence viewer");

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
    };
    return cases;
}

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
        if (entry.startsWith(name + QLatin1Char('=')))
            return entry.mid(name.size() + 1);
    }
    return QString();
}

} // namespace

// The screen acquisition form's commands on the real controller, on a
// desktop of the test's own that openbox manages with two desktops: one
// 1920 x 1080 monitor "MAIN" that Qt scales by 1.5, the main window of the
// case manager, and windows of another process made as each case needs.
class TestControllerScreen : public QObject
{
    Q_OBJECT

public:
    explicit TestControllerScreen(XvfbServer *server) : m_server(server) {}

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

private:
    QVariantMap screenSource() const;
    QVariantMap targetSource() const;
    // The launches asked for: the audit lines of startBrowser.
    qsizetype launches(const LogCapture &log) const;

    XvfbServer *m_server;
    CaptureWindows m_windows;
    std::unique_ptr<CaseManagerHarness> m_harness;
    QuillonController *m_controller = nullptr;
};

void TestControllerScreen::initTestCase()
{
    const quint32 root = m_server->rootWindow();
    QVERIFY(X11Desktop().sendClientMessage(root, "_NET_NUMBER_OF_DESKTOPS", {2, 0, 0, 0, 0}));
    QTRY_COMPARE(m_server->property(root, "_NET_NUMBER_OF_DESKTOPS"), QList<quint32>{2});
    QVERIFY(m_windows.start(int(windowCases().size())));

    m_harness = std::make_unique<CaseManagerHarness>();
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({CaseId, "EXT-1", "Open", "screen case", {}}));
    QVERIFY(m_harness->start());
    m_controller = m_harness->controller();
    QVERIFY(m_harness->mainWindow());
    QVERIFY(QTest::qWaitForWindowExposed(m_harness->mainWindow()));
    // The case table selects the row, as a click on it does.
    m_controller->setSelectedCaseRow(0);
    QTRY_VERIFY(m_controller->selectedCase());

    const X11Desktop desktop;
    QTRY_VERIFY_WITH_TIMEOUT(
        [&] {
            const QList<quint64> clients = desktop.clientWindows();
            const QList<quint64> made = m_windows.windows();
            return std::all_of(made.cbegin(), made.cend(),
                               [&clients](quint64 id) { return clients.contains(id); })
                && clients.contains(m_harness->mainWindow()->winId());
        }(),
        20000);
}

void TestControllerScreen::cleanupTestCase()
{
    m_harness.reset();
}

QVariantMap TestControllerScreen::screenSource() const
{
    const QVariantList screens = m_controller->screenCaptureSources(false);
    return screens.isEmpty() ? QVariantMap() : screens.constFirst().toMap();
}

QVariantMap TestControllerScreen::targetSource() const
{
    return entryOf(m_controller->screenCaptureSources(true), m_windows.window("target"));
}

qsizetype TestControllerScreen::launches(const LogCapture &log) const
{
    return auditRecords(log.messages(), "manager_command", "startBrowser").size();
}

void TestControllerScreen::windowSources_data()
{
    QTest::addColumn<QByteArray>("key");
    QTest::addColumn<bool>("offered");
    for (const WindowCase &windowCase : windowCases())
        QTest::newRow(windowCase.key) << QByteArray(windowCase.key) << windowCase.offered;
    QTest::newRow("the case manager's own") << QByteArray() << false;
}

void TestControllerScreen::windowSources()
{
    QFETCH(QByteArray, key);
    QFETCH(bool, offered);

    const quint64 window =
        key.isEmpty() ? quint64(m_harness->mainWindow()->winId()) : m_windows.window(key);
    const QVariantMap entry = entryOf(m_controller->screenCaptureSources(true), window);
    QCOMPARE(!entry.isEmpty(), offered);
    if (key == "target") {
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
    QTest::newRow("screen") << 0 << "screen" << QRectF() << true << "0,0,0,0"
                            << QStringList{"screen", "", "", "MAIN", "1920 x 1080"};
    QTest::newRow("region at 150 %")
        << 1 << "screen" << QRectF(10, 10, 101, 101) << true << "15,15,152,152"
        << QStringList{"region", "", "", "MAIN", "1920 x 1080"};
    QTest::newRow("window") << 2 << "target" << QRectF() << true << "0,0,0,0"
                            << QStringList{"window", program, TargetTitle, "", ""};
    QTest::newRow("region past the edge") << 1 << "screen" << QRectF(1200, 10, 200, 100)
                                          << false << QString() << QStringList();
    QTest::newRow("region 1 wide") << 1 << "screen" << QRectF(10, 10, 0.5, 100) << false
                                   << QString() << QStringList();
    QTest::newRow("window gone") << 2 << "gone" << QRectF() << false << QString()
                                 << QStringList();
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
    if (source == "gone")
        entry.insert("id", QString::number(m_windows.window("target") + 0x7ff));
    QVERIFY(!entry.isEmpty());
    Acquisition acquisition;
    QCOMPARE(m_controller->configureScreenCapture(QVariant::fromValue<QObject *>(&acquisition),
                                                  mode, entry, region),
             configured);
    const QStringList environment =
        acquisition.property("screenCaptureEnvironment").toStringList();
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
    QCOMPARE(entryValue(environment, "NORVA_SCREEN_CAPTURE_PROCESS"),
             entry.value("processId").toString());
    QCOMPARE(entryValue(environment, "NORVA_SCREEN_CAPTURE_TITLE"), entry.value("name").toString());
    QCOMPARE(entryValue(environment, "NORVA_SCREEN_CAPTURE_REGION"), environmentRegion);
    const QStringList keys = {"ScreenCaptureMode", "ScreenCaptureProcessName",
                              "ScreenCaptureWindowTitle", "ScreenCaptureMonitorName",
                              "ScreenCaptureMonitorResolution"};
    QStringList stored;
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
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.constFirst().at(0).value<Acquisition *>(), web);
    QCOMPARE(finished.constFirst().at(1).toBool(), false);
    QCOMPARE(finished.constFirst().at(2).toString(),
             QString("The selected application or screen could not be recorded. Try again or "
                     "select another source."));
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
        QVERIFY(m_controller->configureScreenCapture(
            QVariant::fromValue<QObject *>(acquisition), 0, screenSource(), QRectF()));
    }
    QSignalSpy finished(m_controller, &QuillonController::screenAcquisitionStartupFinished);
    m_controller->startScreenAcquisition(QVariant::fromValue<QObject *>(first));
    QCOMPARE(launches(log), 1);
    m_controller->startScreenAcquisition(QVariant::fromValue<QObject *>(first));
    QCOMPARE(launches(log), 1);
    QCOMPARE(finished.size(), 0);
    m_controller->startScreenAcquisition(QVariant::fromValue<QObject *>(second));
    QCOMPARE(launches(log), 1);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.constFirst().at(0).value<Acquisition *>(), second);
    QCOMPARE(finished.constFirst().at(1).toBool(), false);
    QCOMPARE(finished.constFirst().at(2).toString(),
             QString("A screen acquisition is already starting. Please wait."));
}

int main(int argc, char **argv)
{
    if (argc > 2 && qstrcmp(argv[1], CaptureWindows::windowsSwitch) == 0)
        return CaptureWindows::serve(windowCases(), quint32(QByteArray(argv[2]).toUInt()));

    return runOnOwnMonitors<TestControllerScreen, QApplication>(
        argc, argv, QSize(1920, 1080), {{"MAIN", QRect(0, 0, 1920, 1080), true, true}}, "1.5");
}

#include "tst_controllerscreen.moc"
