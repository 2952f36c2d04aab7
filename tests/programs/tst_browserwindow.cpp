#include "browserlaunch.h"
#include "desktopdriver.h"
#include "localhttpserver.h"
#include "screengrab.h"
#include "signalwait.h"
#include "startupservices.h"
#include "xvfbtestmain.h"

#include <QDir>
#include <QFileInfo>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QTest>

// The acquisition window of the real program on a 1920 x 1080 display of the test's own,
// without a window manager, driven through the X server as a person drives it.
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

    void routedStartupErrorThenCloseCancels();
    void closeRequestAfterAttachEndsTheSession();

private:
    void onOwnDisplay(BrowserLaunch &launch) const;
    quint32 windowId() const;
    QImage grabScreen(const QString &name) const;

    XvfbServer &m_server;
};

namespace {

const int cancelled = 78;

class ProgramLaunch : public BrowserLaunch
{
public:
    ProgramLaunch()
        : BrowserLaunch(QStringLiteral(SABLONET_BROWSER_PATH))
    {
    }
};

} // namespace

void TestBrowserWindow::initTestCase()
{
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
}

void TestBrowserWindow::onOwnDisplay(BrowserLaunch &launch) const
{
    launch.set(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    launch.set(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.displayName()));
}

// The acquisition window by its title; 0 while there is none.
quint32 TestBrowserWindow::windowId() const
{
    QProcess search;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), QString::fromLatin1(m_server.displayName()));
    search.setProcessEnvironment(environment);
    search.start(QStringLiteral("xdotool"),
                 {QStringLiteral("search"), QStringLiteral("--onlyvisible"),
                  QStringLiteral("--name"), QStringLiteral("^SABLONET$")});
    if (!search.waitForFinished(10000))
        return 0;
    return search.readAllStandardOutput().split('\n').value(0).trimmed().toUInt();
}

QImage TestBrowserWindow::grabScreen(const QString &name) const
{
    return grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name);
}

// Through a proxy that answers nothing useful, the start-up shows its failure with Retry and
// Close; Close cancels it, and the case manager learns that nothing was created.
void TestBrowserWindow::routedStartupErrorThenCloseCancels()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    const QJsonObject proxyObject{{"enabled", true},
                                  {"type", "HTTP"},
                                  {"ip", "127.0.0.1"},
                                  {"port", QString::number(proxy.port())}};
    QVERIFY(launch.writeConfig(
        QJsonDocument(QJsonObject{{"configuration", QJsonObject{{"proxy", proxyObject}}}})
            .toJson()));
    onOwnDisplay(launch);
    QVERIFY(launch.start());
    const bool failed = SignalWait::polling(
        [&] {
            return !launch.isRunning()
                   || launch.log().contains(
                       QLatin1String("Acquisition startup services unavailable"));
        },
        120000, 250);
    VERIFY_LAUNCH(failed && launch.isRunning() && windowId() != 0, launch);
    // The error look is drawn once the failure is known.
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage screen = grabScreen(QStringLiteral("window-startup-error"));
            return screen.pixelColor(960, 540) != QColor(Qt::black);
        },
        30000, 250));
    // Close is the panel's last button, at the right end of the start-up footer.
    DesktopDriver driver(m_server.displayName());
    QVERIFY2(driver.click(QPoint(1668, 1012)), qPrintable(driver.error()));
    QCOMPARE(launch.finish(), cancelled);
    QVERIFY(launch.log().contains(QLatin1String("Acquisition cancelled before startup.")));
}

// A close request from outside once the content is attached ends the session as Stop does:
// its end is recorded and the program ends normally.
void TestBrowserWindow::closeRequestAfterAttachEndsTheSession()
{
    StartupServices services;
    ProgramLaunch launch;
    LocalHttpServer site;
    QVERIFY(site.listen());
    site.setResponse("/case", 200,
                     "<html><head><title>Case page</title></head>"
                     "<body style='background: #3a7d44'>evidence</body></html>",
                     {{"Content-Type", "text/html"}});
    const QJsonObject general{{QStringLiteral("initialpage"), site.url(QStringLiteral("/case"))}};
    QVERIFY(launch.prepare(
        services,
        QJsonDocument(QJsonObject{{"configuration",
                                   QJsonObject{{"browser", QJsonObject{{"general", general}}}}}})
            .toJson()));
    onOwnDisplay(launch);
    QVERIFY(launch.start());
    const bool loaded = SignalWait::polling(
        [&] {
            return !launch.isRunning()
                   || (QFileInfo::exists(launch.database())
                       && !launch.custodyRows()
                               .filter(QStringLiteral("|Page load succeeded|"))
                               .isEmpty());
        },
        120000, 250);
    VERIFY_LAUNCH(loaded && launch.isRunning(), launch);
    const quint32 window = windowId();
    QVERIFY(window != 0);
    // The case page drawn in the middle of the browser.
    QVERIFY(SignalWait::polling(
        [&] {
            const QImage screen = grabScreen(QStringLiteral("window-attached"));
            return screen.size() == QSize(1920, 1080)
                   && screen.pixelColor(960, 540) == QColor(0x3a, 0x7d, 0x44);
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
    if (!startOwnXvfb(server, QSize(1920, 1080)))
        return 1;
    QGuiApplication app(argc, argv);
    TestBrowserWindow test(server);
    return QTest::qExec(&test, argc, argv);
}

#include "tst_browserwindow.moc"
