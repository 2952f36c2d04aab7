#include "casedatafolder.h"
#include "desktopdriver.h"
#include "desktoptestmain.h"
#include "localhttpserver.h"
#include "sablonetrun.h"
#include "screengrab.h"
#include "testfiles.h"

#include "session/sessioninfo.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

#include <unistd.h>

namespace {

const QString domain = QStringLiteral("sablonet.example");
const int refusedByHardware = 214; // -42 as a parent sees it
const QString welcomeTitle = QStringLiteral("^SABLONET - Ver\\. D6\\.4\\.6110\\.4$");
constexpr int startMs = 60000;

// A run of this build's program and its installation data.
class ManagerRun : public SablonetRun
{
public:
    explicit ManagerRun(const QString &home, bool hosted = false)
        : SablonetRun(QStringLiteral(SABLONET_PATH), QStringLiteral(SABLONET_DATA_DIR), home,
                      hosted)
    {
    }
};

// Visible windows matching xdotool's search options ("--name", a pattern).
QList<quint32> visibleWindows(const QStringList &options)
{
    QProcess search;
    search.start("xdotool", QStringList{"search", "--onlyvisible"} + options);
    search.waitForFinished();
    QList<quint32> windows;
    for (const QByteArray &line : search.readAllStandardOutput().split('\n'))
        if (!line.trimmed().isEmpty())
            windows.append(line.trimmed().toUInt());
    return windows;
}

} // namespace

class TestManagerProgram : public QObject
{
    Q_OBJECT

public:
    explicit TestManagerProgram(XvfbServer &server) : m_server(server), m_driver(server.displayName()) {}

private slots:
    void init();

    void offlineStartOnAFreshHome();
    void hardwareGate_data();
    void hardwareGate();
    void onlineRefusals_data();
    void onlineRefusals();
    void onlineTelemetry();
    void monitorSwitchDoesNothingElse();
    void windowListsTheDataFolder();
    void startScriptOpensTheWindow();

private:
    // The first window found once one shows; 0 when none did. Untitled
    // windows are found by the program's class and told apart by `accept`.
    quint32 waitForWindow(const QStringList &options,
                          const std::function<bool(quint32)> &accept = {},
                          int timeoutMs = startMs);
    quint32 waitForTitle(const QString &pattern) { return waitForWindow({"--name", pattern}); }
    quint32 waitForSplash();
    // The untitled box (the capture program's) of the case manager.
    quint32 waitForUntitledBox();
    // The box closed with a key, as a person closes it.
    void closeBox(quint32 box, const QString &key, const QString &shot);
    // Keeps the screen once it shows what `shown` looks for in it: the
    // display paints a newly mapped window a little later.
    void grabWhen(const QString &name, const std::function<bool(const QImage &)> &shown);
    QRect screenArea() const;

    XvfbServer &m_server;
    DesktopDriver m_driver;
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestManagerProgram::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

quint32 TestManagerProgram::waitForWindow(const QStringList &options,
                                          const std::function<bool(quint32)> &accept,
                                          int timeoutMs)
{
    quint32 found = 0;
    const auto look = [&] {
        for (const quint32 window : visibleWindows(options))
            if (!accept || accept(window))
                found = window;
        return found != 0;
    };
    return QTest::qWaitFor(look, timeoutMs) ? found : 0;
}

quint32 TestManagerProgram::waitForSplash()
{
    return waitForWindow({"--classname", "sablonet"}, [this](quint32 window) {
        return m_server.windowGeometry(window).size() == QSize(400, 200);
    });
}

quint32 TestManagerProgram::waitForUntitledBox()
{
    const quint32 dialog = m_server.atom("_NET_WM_WINDOW_TYPE_DIALOG");
    return waitForWindow({"--classname", "sablonet"}, [this, dialog](quint32 window) {
        return m_server.property(window, "_NET_WM_WINDOW_TYPE").contains(dialog);
    });
}

void TestManagerProgram::grabWhen(const QString &name,
                                  const std::function<bool(const QImage &)> &shown)
{
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        const QImage screen = grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name);
        return !screen.isNull() && shown(screen);
    }(), startMs);
}

QRect TestManagerProgram::screenArea() const
{
    return QGuiApplication::primaryScreen()->geometry();
}

void TestManagerProgram::closeBox(quint32 box, const QString &key, const QString &shot)
{
    QVERIFY(box);
    QTRY_VERIFY_WITH_TIMEOUT(m_server.isViewable(box), startMs);
    // A painted box is no longer black in the middle.
    const QPoint middle = m_server.windowGeometry(box).center();
    if (!shot.isEmpty())
        grabWhen(shot, [middle](const QImage &screen) { return screen.pixelColor(middle) != Qt::black; });
    QVERIFY(m_driver.keys({key}));
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.isViewable(box), startMs);
}

// The default deployment: no request leaves the machine (run without a
// network where the test may make one); the second start
// is refused while the first runs, and a killed run's lock blocks nothing.
void TestManagerProgram::offlineStartOnAFreshHome()
{
    ManagerRun first(m_home->path());
    // A prefix of the switch: the gate sees 4 threads and 8000 MiB, exactly
    // the minimum here, whatever this machine has.
    // The capture program named where none is, whether or not this machine has one.
    QJsonObject configuration = QJsonDocument::fromJson(
        readFile(QStringLiteral(SABLONET_DATA_DIR "/config.json"))).object().value("configuration").toObject();
    configuration.insert("network.tshark", QJsonObject{{"win32", m_home->filePath("no-dumpcap")}});
    first.writeSettings({{"hardware.minimum", QJsonObject{{"threads", 4}, {"memoryMiB", 8000}}},
                         {"configuration", configuration}});
    QElapsedTimer sinceStart;
    sinceStart.start();
    if (!first.startWithoutNetwork({"SKIP_HDD_CHECK_NOW"}))
        first.start({"SKIP_HDD_CHECK_NOW"});
    const quint32 splash = waitForSplash();
    QVERIFY(splash);
    QTRY_VERIFY_WITH_TIMEOUT(m_server.isViewable(splash), startMs);
    const QRect area = screenArea();
    QCOMPARE(m_server.windowGeometry(splash).center(), area.center());
    // The animation's panel colour in its corner, inside the splash's frame.
    const QPoint corner = m_server.windowGeometry(splash).topLeft() + QPoint(15 + 4, 5 + 4);
    grabWhen("offline-splash", [corner](const QImage &screen) {
        return screen.pixelColor(corner) == QColor(0x1B, 0x2A, 0x3A);
    });

    QVERIFY(waitForTitle(welcomeTitle));
    QVERIFY(sinceStart.elapsed() >= 8000);
    QTRY_VERIFY_WITH_TIMEOUT(!m_server.isViewable(splash), startMs);
    // The capture program is missing: asked, answered No by Escape.
    closeBox(waitForUntitledBox(), "Escape", "offline-window-and-capture-box");

    const QString programData = QStringLiteral(SABLONET_DATA_DIR);
    const QString config = m_home->path() + "/" + domain + "/config/";
    for (const QString seed : {"domains_settings.json", "osint.user.json"})
        QCOMPARE(readFile(config + seed), readFile(programData + "/" + seed));
    QCOMPARE(readFile(m_home->path() + "/domain_info.json"), readFile(programData + "/domain_info.json"));
    QTRY_VERIFY_WITH_TIMEOUT(first.log().count("HTTPS ContentUrl is invalid; retaining external local package") == 2,
                             startMs);
    const QString log = first.log();
    QVERIFY(log.contains("Cookie consent: HTTPS ContentUrl is invalid"));
    QVERIFY(log.contains("Social metadata: HTTPS ContentUrl is invalid"));
    QVERIFY(QRegularExpression("^Info: \\d{8}-\\d{9} Application startup: role=sablonet "
                               "version=6\\.4\\.6110\\.4 releaseDate=2026\\.11\\.21 qtVersion=6\\.\\d+\\.\\d+ ")
                .match(log)
                .hasMatch());

    ManagerRun second(m_home->path());
    second.start();
    closeBox(waitForTitle("^Attention$"), "Return", "offline-second-instance");
    QVERIFY(second.ended());
    QCOMPARE(second.exitCode(), 0);

    first.kill();
    ManagerRun afterCrash(m_home->path());
    afterCrash.start({"SKIP_HDD_CHECK"});
    QVERIFY(waitForSplash());
    // Closing the window ends the run.
    const quint32 again = waitForTitle(welcomeTitle);
    QVERIFY(again);
    closeBox(waitForUntitledBox(), "Escape", QString());
    QVERIFY(m_server.requestClose(again));
    QVERIFY(afterCrash.ended());
    QCOMPARE(afterCrash.exitCode(), 0);
}

void TestManagerProgram::hardwareGate_data()
{
    QTest::addColumn<int>("threads");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("hosted");
    QTest::addColumn<bool>("refused");
    QTest::newRow("more threads than any machine") << 4096 << QStringList() << false << true;
    QTest::newRow("lower-case switch refused") << 4096 << QStringList{"skip_hdd_check"} << false
                                               << true;
    QTest::newRow("lowered minimum passes") << 1 << QStringList() << false << false;
    QTest::newRow("hosted session always passes") << 4096 << QStringList() << true << false;
}

void TestManagerProgram::hardwareGate()
{
    QFETCH(int, threads);
    QFETCH(QStringList, arguments);
    QFETCH(bool, hosted);
    QFETCH(bool, refused);
    ManagerRun run(m_home->path(), hosted);
    // A capture program that exists: no box after the window. The log shows
    // a hosted session, whose window stays hidden, past the gate.
    run.writeSettings({{"hardware.minimum", QJsonObject{{"threads", threads}, {"memoryMiB", 1}}},
                       {"configuration",
                        QJsonObject{{"general", QJsonObject{{"logEnabled", true}}},
                                    {"network.tshark", QJsonObject{{"win32", "/bin/sh"}}}}}});
    run.start(arguments);
    if (!refused && hosted) {
        // Hosted, the window stays hidden for the whole run; the session
        // starts its automation instead.
        QTRY_VERIFY_WITH_TIMEOUT(run.log().contains("Automated acquisition started"), startMs);
        run.kill();
        return;
    }
    if (!refused) {
        const quint32 window = waitForTitle(welcomeTitle);
        QVERIFY(window);
        QTRY_VERIFY_WITH_TIMEOUT(m_server.isViewable(window), startMs);
        // Painted: the frame, not black, in the middle of the window (its
        // rounded corners are transparent).
        const QRect shown = m_server.windowGeometry(window);
        const QPoint middle = shown.center();
        grabWhen("window", [middle](const QImage &screen) { return screen.pixelColor(middle) != Qt::black; });
        QVERIFY(m_server.requestClose(window));
        QVERIFY(run.ended());
        QCOMPARE(run.exitCode(), 0);
        return;
    }
    const quint32 box = waitForTitle("^Attention$");
    QVERIFY(box);
    QTRY_VERIFY_WITH_TIMEOUT(m_server.isViewable(box), startMs);
    const QPoint middle = m_server.windowGeometry(box).center();
    if (arguments.isEmpty())
        grabWhen("hardware-refused", [middle](const QImage &screen) { return screen.pixelColor(middle) != Qt::black; });
    QVERIFY(m_driver.keys({"Return"}));
    QVERIFY(run.ended());
    QCOMPARE(run.exitCode(), refusedByHardware);
}

void TestManagerProgram::onlineRefusals_data()
{
    QTest::addColumn<bool>("connected");
    QTest::addColumn<QString>("title");
    QTest::addColumn<int>("exitCode");
    QTest::newRow("no connection") << false << "Error" << 1;
    QTest::newRow("start-up document missing") << true << "Error" << 0;
}

void TestManagerProgram::onlineRefusals()
{
    QFETCH(bool, connected);
    QFETCH(QString, title);
    QFETCH(int, exitCode);
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/", 200, "up");
    const QString check = connected ? server.url("/")
                                    : QString("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort());
    ManagerRun run(m_home->path());
    run.writeSettings({{"online", true},
                       {"connectivity.check.url", check},
                       {"domain.info.url", server.url("/%1/domain_info.json")}});
    run.start({"SKIP_HDD_CHECK"});
    closeBox(waitForTitle("^" + title + "$"), "Return", connected ? "online-document-missing" : "online-no-connection");
    QVERIFY(run.ended());
    QCOMPARE(run.exitCode(), exitCode);
    if (!connected)
        QVERIFY(server.requests().isEmpty());
}

void TestManagerProgram::onlineTelemetry()
{
    LocalHttpServer server;
    QVERIFY(server.listen());
    server.setResponse("/", 200, "up");
    server.setResponse("/" + domain.toUtf8() + "/domain_info.json", 200,
                       QJsonDocument(QJsonObject{{"telemetry", server.url("/telemetry")},
                                                 {"content", server.url("/content/")}})
                           .toJson());
    server.setResponse("/telemetry", 200, "{}");
    ManagerRun run(m_home->path());
    run.writeSettings({{"online", true},
                       {"connectivity.check.url", server.url("/")},
                       {"domain.info.url", server.url("/%1/domain_info.json")},
                       {"configuration", QJsonObject{{"network.tshark", QJsonObject{{"win32", "/bin/sh"}}}}}});
    run.start({"SKIP_HDD_CHECK"});
    const quint32 window = waitForTitle(welcomeTitle);
    QVERIFY(window);
    QVERIFY(m_server.requestClose(window));
    QVERIFY(run.ended());
    QCOMPARE(run.exitCode(), 0);
    QStringList actions;
    for (const LocalHttpServer::Request &request : server.requests())
        if (request.target == "/telemetry")
            actions.append(QString::fromLatin1(request.header("X-Action_type")));
    QCOMPARE(actions, (QStringList{"Start", "Close"}));
}

// The crash monitor's run opens no window and takes no lock.
void TestManagerProgram::monitorSwitchDoesNothingElse()
{
    ManagerRun run(m_home->path());
    run.start({"--norva-crash-monitor"});
    QVERIFY(run.ended());
    QVERIFY(!QFile::exists(m_home->path() + "/run/zkq.lock"));
    QVERIFY(!QDir(m_home->path() + "/" + domain).exists());
}

// The text rows of the case table in the screen: a row holds text when its
// band, below the header, has light pixels at the case identifier.
int caseRowsShown(const QImage &screen, const QRect &window)
{
    constexpr int firstRowTop = 134;
    constexpr int rowHeight = 24;
    int rows = 0;
    for (int row = 0; row < 6; ++row) {
        bool text = false;
        const int top = window.top() + firstRowTop + row * rowHeight;
        for (int y = top + 4; y < top + rowHeight - 4 && !text; ++y)
            for (int x = window.left() + 100; x < window.left() + 290 && !text; ++x)
                text = screen.pixelColor(x, y).lightness() > 150;
        if (!text)
            break;
        ++rows;
    }
    return rows;
}

// A data folder of three cases, the program without a network: its window
// lists them; closed by the window manager's close request, it ends with 0
// after the session's end is audited.
void TestManagerProgram::windowListsTheDataFolder()
{
    CaseDataFolder cases;
    QVERIFY(cases.addCase({"C-20240101-100000000UTC", "EXT-1", "Open", "first case", {}}));
    QVERIFY(cases.addCase({"C-20240201-100000000UTC", "EXT-2", "Open", "second case", {}}));
    QVERIFY(cases.addCase({"C-20240301-100000000UTC", "EXT-3", "Closed", "third case", {}}));
    // The case manager's session keeps the default investigator.
    const SessionInfo program(QStringLiteral("D6.4.6110.4"), QStringLiteral("2026.11.21"));
    QVERIFY(QDir().rename(cases.userFolder(), cases.root() + "/" + program.userEmailForFile()));
    ManagerRun run(m_home->path());
    run.writeSettings(
        {{"configuration",
          QJsonObject{{"general", QJsonObject{{"datafolder", cases.root()}, {"logEnabled", true}}},
                      {"network.tshark", QJsonObject{{"win32", "/bin/sh"}}}}}});
    if (!run.startWithoutNetwork({"SKIP_HDD_CHECK"}))
        run.start({"SKIP_HDD_CHECK"});
    const quint32 window = waitForTitle(welcomeTitle);
    QVERIFY2(window, qPrintable(run.output() + run.log()));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.isViewable(window), startMs);
    const QRect shown = m_server.windowGeometry(window);
    QCOMPARE(shown.size(), QSize(1250, 700));
    grabWhen("window-three-cases", [shown](const QImage &screen) {
        return caseRowsShown(screen, shown) == 3;
    });
    QVERIFY(m_server.requestClose(window));
    QVERIFY(run.ended());
    QCOMPARE(run.exitCode(), 0);
    const QString log = run.log();
    const QStringList audit = log.split('\n').filter("ActionAudit");
    QVERIFY2(!audit.filter("\"action\":\"endSession\"").isEmpty(), qPrintable(log.right(2000)));
}

// Started as scripts/run.sh starts it once built, without the sandbox switch
// the test command sets: as root the script turns the engine's sandbox off,
// says so in one line, and the window shows.
void TestManagerProgram::startScriptOpensTheWindow()
{
    SablonetRun run(QStringLiteral(SABLONET_START_SCRIPT), QStringLiteral(SABLONET_DATA_DIR),
                    m_home->path());
    run.setVariable("BUILD_DIR", QStringLiteral(SABLONET_BUILD_DIR));
    run.removeVariable("QTWEBENGINE_DISABLE_SANDBOX");
    // A capture program where the seed names none, so that no box asks for one.
    QJsonObject configuration = QJsonDocument::fromJson(
        readFile(QStringLiteral(SABLONET_DATA_DIR "/config.json"))).object().value("configuration").toObject();
    configuration.insert("network.tshark", QJsonObject{{"win32", "/bin/sh"}});
    run.writeSettings({{"configuration", configuration}});
    run.start({"SKIP_HDD_CHECK"});
    const quint32 window = waitForTitle(welcomeTitle);
    if (!window)
        QFAIL(qPrintable(run.output() + run.log()));
    QTRY_VERIFY_WITH_TIMEOUT(m_server.isViewable(window), startMs);
    QVERIFY(m_server.requestClose(window));
    QVERIFY(run.ended());
    QCOMPARE(run.exitCode(), 0);
    const QStringList said = run.output().split('\n').filter("the web engine's sandbox is off");
    QCOMPARE(said.size(), geteuid() == 0 ? 1 : 0);
}

int main(int argc, char *argv[])
{
    return runOnOwnDesktop<TestManagerProgram>(argc, argv, QSize(1280, 800));
}

#include "tst_managerprogram.moc"
