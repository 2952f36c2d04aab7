#include "browserlaunch.h"
#include "desktopdriver.h"
#include "localhttpserver.h"
#include "programfolder.h"
#include "screengrab.h"
#include "signalwait.h"
#include "startupservices.h"
#include "sqlite3program.h"
#include "testfiles.h"
#include "xvfbserver.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QLocalSocket>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cstdio>

// The acquisition window of the real program on a display of the test's own with two screens
// of 1920 x 1080, without a window manager, driven through the X server as a person drives it.
class TestBrowserWindow : public QObject
{
    Q_OBJECT

public:
    explicit TestBrowserWindow(XvfbServer &server)
        : m_server(server)
    {
    }

private slots:
    void initTestCase();

    void routedStartupErrorRetryThenCloseCancels();
    void routedStartupConnectsAndRefusesCloseUntilAttached();
    void withoutRouteHiddenUntilAttachedThenPinned();
    void fullScreenOnTheConfiguredScreen_data();
    void fullScreenOnTheConfiguredScreen();
    void videoRecorderProgressThenFirstTab();
    void failingRecorderShowsItsMessageAndTheFirstTab();
    void closeRequestAfterAttachEndsTheSession();

private:
    void onOwnDisplay(BrowserLaunch &launch) const;
    quint32 windowId(int screen = -1) const;
    // X maps the window a little after the program has shown it.
    bool waitForWindow() const;
    bool xdotool(const QStringList &arguments) const;
    QImage grabScreen(const QString &name, int screen = 0) const;
    bool animationAdvanced() const;

    XvfbServer &m_server;
};

namespace {

const int cancelled = 78;
const QColor pageColour(0x3a, 0x7d, 0x44);
// The start-up panel's buttons, 110 pixels wide at the right end of the footer under the
// A4 paper of a 1920 x 1080 window: Close last, Retry before it.
const QPoint closeButton(1647, 1012);
const QPoint retryButton(1525, 1012);
// Beside the Retry label: the button's gold, or the panel's own colour where there is none.
const QPoint retryFace(1500, 1005);
const QColor retryGold(0xF9, 0xC7, 0x12);
const QColor panelColour(0x0A, 0x16, 0x28);

class ProgramLaunch : public BrowserLaunch
{
public:
    explicit ProgramLaunch(const QString &program = QStringLiteral(SABLONET_BROWSER_PATH))
        : BrowserLaunch(program)
    {
    }
};

// The case manager's end of the readiness handshake, answering only when the test says so:
// while it waits, the program has passed its start-up check and has no acquisition content.
class HeldManager
{
public:
    HeldManager()
    {
        m_listening = m_server.listen(m_folder.filePath(QStringLiteral("manager")));
        QObject::connect(&m_server, &QLocalServer::newConnection, &m_server, [this] {
            m_socket = m_server.nextPendingConnection();
            QObject::connect(m_socket, &QLocalSocket::readyRead, m_socket,
                             [this] { m_received += m_socket->readAll(); });
        });
    }
    bool isListening() const { return m_listening; }
    QString channel() const { return m_server.fullServerName(); }
    bool hasReadiness() const { return m_received.endsWith('\n'); }
    bool answer() { return m_socket && m_socket->write("CONTINUE\n") == 9 && m_socket->flush(); }

private:
    QTemporaryDir m_folder;
    QLocalServer m_server;
    QLocalSocket *m_socket = nullptr;
    QByteArray m_received;
    bool m_listening = false;
};

// The program's folder with the test's stand-in recorder in place of the real one: the
// program starts "sablonet-recorder" from the folder of its own executable.
class RecorderSwap : public ProgramFolder
{
public:
    RecorderSwap()
        : ProgramFolder(QStringLiteral(SWAP_FOLDER_PARENT), QStringLiteral(SABLONET_BROWSER_PATH),
                        {{QStringLiteral("sablonet-recorder"),
                          QStringLiteral(FAKE_RECORDER_PATH)}})
    {
    }
};

QByteArray configuration(const QJsonObject &extra, const QString &initialPage)
{
    QJsonObject configuration = extra;
    configuration.insert(QStringLiteral("browser"),
                         QJsonObject{{"general",
                                      QJsonObject{{QStringLiteral("initialpage"), initialPage}}}});
    return QJsonDocument(QJsonObject{{"configuration", configuration}}).toJson();
}

QJsonObject httpProxy(const LocalHttpServer &proxy)
{
    return QJsonObject{{"proxy", QJsonObject{{"enabled", true},
                                             {"type", "HTTP"},
                                             {"ip", "127.0.0.1"},
                                             {"port", QString::number(proxy.port())}}}};
}

// A page of one colour, to be told apart on the screen.
void serveCasePage(LocalHttpServer &site)
{
    site.setResponse("/case", 200,
                     "<html><head><title>Case page</title></head>"
                     "<body style='background: #3a7d44'>evidence</body></html>",
                     {{"Content-Type", "text/html"}});
}

// The case page's green, also under a popup's dimming layer.
bool showsCasePage(const QColor &colour)
{
    return colour.green() > colour.red() + 40 && colour.green() > colour.blue() + 40;
}

// The window drawn over the whole screen, the case page in its middle: the screen's own black
// shows nowhere at its corners.
bool coversTheScreen(const QImage &screen)
{
    const QColor black(Qt::black);
    return screen.pixelColor(960, 540) == pageColour && screen.pixelColor(2, 2) != black
           && screen.pixelColor(1917, 2) != black && screen.pixelColor(2, 1077) != black
           && screen.pixelColor(1917, 1077) != black;
}

int rowsContaining(const QStringList &rows, const QString &text)
{
    return int(rows.filter(text).size());
}

// The ids of the chain-of-custody rows with that description (and address), oldest first.
QList<int> custodyIds(const BrowserLaunch &launch, const QString &description,
                      const QString &url = QString())
{
    if (!QFileInfo::exists(launch.database()))
        return {};
    QString condition = QStringLiteral("Event_Description = '%1'").arg(description);
    if (!url.isEmpty())
        condition += QStringLiteral(" AND URL = '%1'").arg(url);
    QList<int> ids;
    const QStringList lines = runSqlite3(
        launch.database(),
        QStringLiteral("SELECT ID FROM ChainOfCustody WHERE %1 ORDER BY ID;").arg(condition));
    for (const QString &line : lines)
        ids << line.toInt();
    return ids;
}

// Until the page has loaded, or the program has ended.
bool waitForPage(BrowserLaunch &launch, const QString &url)
{
    return SignalWait::polling(
               [&] {
                   return !launch.isRunning()
                          || !custodyIds(launch, QStringLiteral("Page load succeeded"), url)
                                  .isEmpty();
               },
               120000, 250)
           && launch.isRunning();
}

} // namespace

void TestBrowserWindow::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
    QCOMPARE(QGuiApplication::screens().size(), 2);
}

void TestBrowserWindow::onOwnDisplay(BrowserLaunch &launch) const
{
    launch.set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    launch.set(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.displayName()));
}

bool TestBrowserWindow::xdotool(const QStringList &arguments) const
{
    QProcess tool;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.displayName()));
    tool.setProcessEnvironment(environment);
    tool.start(QStringLiteral("xdotool"), arguments);
    return tool.waitForFinished(10000) && tool.exitStatus() == QProcess::NormalExit
           && tool.exitCode() == 0;
}

// The shown acquisition window by its title, on one screen or any; 0 while there is none.
bool TestBrowserWindow::waitForWindow() const
{
    return SignalWait::polling([this] { return windowId() != 0; }, 30000, 250);
}

quint32 TestBrowserWindow::windowId(int screen) const
{
    QProcess search;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.displayName()));
    search.setProcessEnvironment(environment);
    QStringList arguments{QStringLiteral("search")};
    if (screen >= 0)
        arguments << QStringLiteral("--screen") << QString::number(screen);
    arguments << QStringLiteral("--onlyvisible") << QStringLiteral("--name")
              << QStringLiteral("^SABLONET$");
    search.start(QStringLiteral("xdotool"), arguments);
    if (!search.waitForFinished(10000))
        return 0;
    return search.readAllStandardOutput().split('\n').value(0).trimmed().toUInt();
}

QImage TestBrowserWindow::grabScreen(const QString &name, int screen) const
{
    return grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name, screen);
}

// Whether the start-up panel's busy animation, at the left end of the footer, shows another
// frame within a few seconds.
bool TestBrowserWindow::animationAdvanced() const
{
    const QRect loader(318, 990, 44, 44);
    const auto frame = [&] {
        return QGuiApplication::primaryScreen()->grabWindow(0).toImage().copy(loader);
    };
    const QImage before = frame();
    return SignalWait::polling([&] { return frame() != before; }, 5000, 10);
}

// Through a proxy that answers nothing useful, the start-up shows its failure with Retry and
// Close; Retry checks again, and Close cancels: the case manager learns that nothing was
// created.
void TestBrowserWindow::routedStartupErrorRetryThenCloseCancels()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    QVERIFY(launch.writeConfig(
        QJsonDocument(QJsonObject{{"configuration", httpProxy(proxy)}}).toJson()));
    onOwnDisplay(launch);
    QVERIFY(launch.start());
    const QLatin1String unavailable("Acquisition startup services unavailable");
    const bool failed = SignalWait::polling(
        [&] { return !launch.isRunning() || launch.log().contains(unavailable); }, 120000, 250);
    VERIFY_LAUNCH(failed && launch.isRunning() && waitForWindow(), launch);
    // The error look, with Retry, is drawn once the failure is known.
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage screen = grabScreen(QStringLiteral("window-startup-error"));
            return screen.pixelColor(retryFace) == retryGold;
        },
        30000, 250));

    const qsizetype asked = proxy.requests().size();
    DesktopDriver driver(m_server.displayName());
    QVERIFY2(driver.click(retryButton), qPrintable(driver.error()));
    const bool failedAgain = SignalWait::polling(
        [&] { return !launch.isRunning() || launch.log().count(unavailable) >= 2; }, 120000, 250);
    VERIFY_LAUNCH(failedAgain && launch.isRunning(), launch);
    QVERIFY(proxy.requests().size() > asked);

    QVERIFY2(driver.click(closeButton), qPrintable(driver.error()));
    QCOMPARE(launch.finish(), cancelled);
    QVERIFY(launch.log().contains(QLatin1String("Acquisition cancelled before startup.")));
}

// Through a proxy of the test's own the check succeeds; until the content attaches the window
// keeps the connecting look with Close disabled and refuses a close request from outside.
void TestBrowserWindow::routedStartupConnectsAndRefusesCloseUntilAttached()
{
    StartupServices services;
    HeldManager manager;
    QVERIFY(manager.isListening());
    ProgramLaunch launch;
    LocalHttpServer site;
    QVERIFY(site.listen());
    serveCasePage(site);
    const QString casePage = site.url(QStringLiteral("/case"));
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    proxy.setResponse(services.ipServiceUrl().toUtf8(), 200,
                      "{\"ip\": \"203.0.113.9\", \"ciso2\": \"IT\"}");
    QVERIFY(launch.prepare(services, configuration(httpProxy(proxy), casePage)));
    launch.set(QStringLiteral("SABLONET_ACQUISITION_STARTUP_SERVER"), manager.channel());
    onOwnDisplay(launch);
    QVERIFY(launch.start());

    // The program reports readiness within its own ten seconds' wait for the answer.
    const bool checked = SignalWait::polling(
        [&] { return !launch.isRunning() || manager.hasReadiness(); }, 120000, 50);
    VERIFY_LAUNCH(checked && launch.isRunning(), launch);
    const quint32 window = windowId();
    QVERIFY(window != 0);
    QCOMPARE(m_server.windowGeometry(window), QRect(0, 0, 1920, 1080));
    bool proxied = false;
    for (const LocalHttpServer::Request &request : proxy.requests())
        proxied = proxied || request.target == services.ipServiceUrl().toUtf8();
    QVERIFY(proxied);
    // The connecting look: the panel without Retry.
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage screen = grabScreen(QStringLiteral("window-startup-connected"));
            return screen.pixelColor(retryFace) == panelColour;
        },
        5000, 50));
    // The request is in the program's hands when the server returns; two new frames of the
    // panel's animation after it show the program's loop turning past it.
    QVERIFY(m_server.requestClose(window));
    QVERIFY(animationAdvanced());
    QVERIFY(animationAdvanced());
    QVERIFY(m_server.isViewable(window));
    QVERIFY(launch.isRunning());
    QVERIFY(manager.answer());

    VERIFY_LAUNCH(waitForPage(launch, casePage), launch);
    QVERIFY(SignalWait::polling(
        [&] { return coversTheScreen(grabScreen(QStringLiteral("window-routed-attached"))); },
        60000, 250));
    const QStringList rows = launch.custodyRows();
    QCOMPARE(rowsContaining(rows, QStringLiteral("User-Initiated Termination")), 0);
    QVERIFY(!launch.log().contains(QLatin1String("Acquisition cancelled before startup.")));
    launch.terminate();
    launch.finish(30000);
}

// Without a route nothing is shown until the content attaches; then the window is full screen,
// the recording and the first tab start once, and a move or resize is undone on the next turn.
void TestBrowserWindow::withoutRouteHiddenUntilAttachedThenPinned()
{
    StartupServices services;
    HeldManager manager;
    QVERIFY(manager.isListening());
    ProgramLaunch launch;
    LocalHttpServer site;
    QVERIFY(site.listen());
    serveCasePage(site);
    const QString casePage = site.url(QStringLiteral("/case"));
    QVERIFY(launch.prepare(services, configuration({}, casePage)));
    launch.set(QStringLiteral("SABLONET_ACQUISITION_STARTUP_SERVER"), manager.channel());
    onOwnDisplay(launch);
    QVERIFY(launch.start());
    const bool checked = SignalWait::polling(
        [&] { return !launch.isRunning() || manager.hasReadiness(); }, 120000, 50);
    VERIFY_LAUNCH(checked && launch.isRunning(), launch);
    QCOMPARE(windowId(), 0u);
    grabScreen(QStringLiteral("window-hidden-before-content"));
    QVERIFY(manager.answer());

    VERIFY_LAUNCH(waitForPage(launch, casePage), launch);
    const quint32 window = windowId();
    QVERIFY(window != 0);
    const QRect full(0, 0, 1920, 1080);
    QCOMPARE(m_server.windowGeometry(window), full);
    QVERIFY(SignalWait::polling(
        [&] { return coversTheScreen(grabScreen(QStringLiteral("window-attached-full-screen"))); },
        60000, 250));

    QVERIFY(xdotool({QStringLiteral("windowmove"), QString::number(window), QStringLiteral("30"),
                     QStringLiteral("40")}));
    QVERIFY(SignalWait::polling([&] { return m_server.windowGeometry(window) == full; }, 10000,
                                50));
    QVERIFY(SignalWait::polling(
        [&] { return coversTheScreen(grabScreen(QStringLiteral("window-after-move"))); }, 30000,
        250));
    QVERIFY(xdotool({QStringLiteral("windowsize"), QString::number(window), QStringLiteral("1100"),
                     QStringLiteral("800")}));
    QVERIFY(SignalWait::polling([&] { return m_server.windowGeometry(window) == full; }, 10000,
                                50));
    QVERIFY(SignalWait::polling(
        [&] { return coversTheScreen(grabScreen(QStringLiteral("window-after-resize"))); }, 30000,
        250));

    const QStringList rows = launch.custodyRows();
    QCOMPARE(rowsContaining(rows, QStringLiteral("|Started At: ")), 1);
    QCOMPARE(rowsContaining(rows, QStringLiteral("|Video Recording: false|")), 1);
    QCOMPARE(custodyIds(launch, QStringLiteral("Page load succeeded"), casePage).size(), 1);
    QVERIFY(!launch.log().contains(QLatin1String("Recording was already started")));
    launch.terminate();
    launch.finish(30000);
}

void TestBrowserWindow::fullScreenOnTheConfiguredScreen_data()
{
    QTest::addColumn<QString>("configured");
    QTest::addColumn<int>("expected");
    QTest::newRow("second screen") << "1" << 1;
    QTest::newRow("out of range") << "5" << 0;
}

void TestBrowserWindow::fullScreenOnTheConfiguredScreen()
{
    QFETCH(QString, configured);
    QFETCH(int, expected);
    StartupServices services;
    ProgramLaunch launch;
    LocalHttpServer site;
    QVERIFY(site.listen());
    serveCasePage(site);
    const QString casePage = site.url(QStringLiteral("/case"));
    QVERIFY(launch.prepare(services, configuration({}, casePage)));
    launch.set(QStringLiteral("NORVA_SCREEN"), configured);
    onOwnDisplay(launch);
    QVERIFY(launch.start());
    VERIFY_LAUNCH(waitForPage(launch, casePage), launch);
    QVERIFY(windowId(expected) != 0);
    QCOMPARE(windowId(1 - expected), 0u);
    const QString name = QStringLiteral("window-on-screen-%1-of-%2").arg(expected).arg(configured);
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage screen = grabScreen(name, expected);
            return screen.size() == QSize(1920, 1080) && coversTheScreen(screen);
        },
        60000, 250));
    QCOMPARE(grabScreen(name + QStringLiteral("-other"), 1 - expected).pixelColor(960, 540),
             QColor(Qt::black));
    launch.terminate();
    launch.finish(30000);
}

// With video the recorder's start is shown over the form until its first frame; then
// "Recording Started" is recorded once and only then does the first tab open.
void TestBrowserWindow::videoRecorderProgressThenFirstTab()
{
    RecorderSwap swap;
    QVERIFY(swap.isMade());
    QTemporaryDir records;
    QVERIFY(records.isValid());
    const QString record = records.filePath(QStringLiteral("recorder.json"));
    StartupServices services;
    ProgramLaunch launch(swap.program());
    LocalHttpServer site;
    QVERIFY(site.listen());
    serveCasePage(site);
    const QString casePage = site.url(QStringLiteral("/case"));
    QVERIFY(launch.prepare(services, configuration({}, casePage)));
    launch.set(QStringLiteral("NORVA_DOVIDEO"), QStringLiteral("1"));
    launch.set(QStringLiteral("FAKE_RECORDER_MODE"), QStringLiteral("framewhenasked"));
    launch.set(QStringLiteral("FAKE_RECORDER_RECORD"), record);
    onOwnDisplay(launch);
    QVERIFY(launch.start());
    // The recorder is started after the progress is opened, in the same call.
    const bool recorderStarted = SignalWait::polling(
        [&] { return !launch.isRunning() || QFileInfo::exists(record); }, 120000, 250);
    VERIFY_LAUNCH(recorderStarted && launch.isRunning() && waitForWindow(), launch);
    QVERIFY(SignalWait::polling(
        [&] {
            return grabScreen(QStringLiteral("window-video-progress")).pixelColor(960, 540)
                   != QColor(Qt::black);
        },
        30000, 250));
    QVERIFY(custodyIds(launch, QStringLiteral("Recording Started")).isEmpty());
    QVERIFY(
        custodyIds(launch, QStringLiteral("Browser Navigation Requested"), casePage).isEmpty());

    QVERIFY(putFile(record + QStringLiteral(".frame"), "frame"));
    VERIFY_LAUNCH(waitForPage(launch, casePage), launch);
    QVERIFY(SignalWait::polling(
        [&] {
            return grabScreen(QStringLiteral("window-video-first-tab")).pixelColor(960, 540)
                   == pageColour;
        },
        60000, 250));
    const QList<int> started = custodyIds(launch, QStringLiteral("Recording Started"));
    const QList<int> opened =
        custodyIds(launch, QStringLiteral("Browser Navigation Requested"), casePage);
    QCOMPARE(started.size(), 1);
    QVERIFY(!opened.isEmpty() && started.constFirst() < opened.constFirst());
    QCOMPARE(custodyIds(launch, QStringLiteral("Page load succeeded"), casePage).size(), 1);
    launch.terminate();
    launch.finish(30000);
}

// A recorder that dies at its start: the investigator is told that no video is recorded, and
// the first tab opens behind the message.
void TestBrowserWindow::failingRecorderShowsItsMessageAndTheFirstTab()
{
    RecorderSwap swap;
    QVERIFY(swap.isMade());
    StartupServices services;
    ProgramLaunch launch(swap.program());
    LocalHttpServer site;
    QVERIFY(site.listen());
    serveCasePage(site);
    const QString casePage = site.url(QStringLiteral("/case"));
    QVERIFY(launch.prepare(services, configuration({}, casePage)));
    launch.set(QStringLiteral("NORVA_DOVIDEO"), QStringLiteral("1"));
    launch.set(QStringLiteral("FAKE_RECORDER_MODE"), QStringLiteral("crash"));
    onOwnDisplay(launch);
    QVERIFY(launch.start());
    VERIFY_LAUNCH(waitForPage(launch, casePage), launch);
    QCOMPARE(custodyIds(launch, QStringLiteral("Recording Start failed")).size(), 1);
    QVERIFY(custodyIds(launch, QStringLiteral("Recording Started")).isEmpty());
    QCOMPARE(custodyIds(launch, QStringLiteral("Page load succeeded"), casePage).size(), 1);
    // The message stays in the middle, over the page, until it is dismissed.
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage screen = grabScreen(QStringLiteral("window-video-failed"));
            return showsCasePage(screen.pixelColor(1400, 300))
                   && !showsCasePage(screen.pixelColor(960, 540));
        },
        60000, 250));
    launch.terminate();
    launch.finish(30000);
}

// A close request from outside once the content is attached ends the session as Stop does:
// its end is recorded and the program ends normally.
void TestBrowserWindow::closeRequestAfterAttachEndsTheSession()
{
    StartupServices services;
    ProgramLaunch launch;
    LocalHttpServer site;
    QVERIFY(site.listen());
    serveCasePage(site);
    const QString casePage = site.url(QStringLiteral("/case"));
    QVERIFY(launch.prepare(services, configuration({}, casePage)));
    onOwnDisplay(launch);
    QVERIFY(launch.start());
    VERIFY_LAUNCH(waitForPage(launch, casePage), launch);
    const quint32 window = windowId();
    QVERIFY(window != 0);
    // The case page drawn in the middle of the browser.
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage screen = grabScreen(QStringLiteral("window-attached"));
            return screen.size() == QSize(1920, 1080) && screen.pixelColor(960, 540) == pageColour;
        },
        60000, 250));

    QVERIFY(m_server.requestClose(window));
    QCOMPARE(launch.finish(), 0);
    const QStringList rows = launch.custodyRows();
    QVERIFY2(!rows.filter(QStringLiteral("User-Initiated Termination")).isEmpty(),
             qPrintable(rows.join('\n')));
}

int main(int argc, char **argv)
{
    XvfbServer server;
    QString error;
    if (!server.start(QSize(1920, 1080), &error, 2)) {
        std::fprintf(stderr, "Xvfb did not start: %s\n", qPrintable(error));
        return 1;
    }
    server.exportForApplication("1");
    QGuiApplication app(argc, argv);
    TestBrowserWindow test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserwindow.moc"
