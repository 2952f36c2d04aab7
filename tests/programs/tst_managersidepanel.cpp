#include "desktopdriver.h"
#include "desktoptestmain.h"
#include "localhttpserver.h"
#include "sablonetrun.h"
#include "screengrab.h"
#include "shownwindows.h"

#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

namespace {

const QString welcomeTitle = QStringLiteral("^SABLONET - Ver\\. D6\\.4\\.6110\\.4$");
const QColor SiteColour(0x00, 0xFF, 0x00);

// The side panel's entries in a normal window: the 6-pixel margin, the
// 50-pixel header, then the column from the logo down; the bottom entries
// counted up from the 25-pixel spacer.
const QPoint SupportEntry(44, 536);
const QPoint SettingsEntry(44, 439);
const QPoint AboutEntry(44, 342);
const QPoint CloseEntry(44, 633);
// The left padding of the settings window, which covers the window but a margin.
const QPoint SettingsPadding(53, 350);
// In the support page, outside every dialog the window shows.
const QPoint PageCorner(300, 120);

} // namespace

// sablonet started from build/bin as scripts/run.sh starts it, on a
// 1920 x 1080 Xvfb display that openbox manages, its start-up document and
// support site served on 127.0.0.1; the side panel clicked through the X
// server as a person clicks it.
class TestManagerSidePanel : public QObject
{
    Q_OBJECT

public:
    explicit TestManagerSidePanel(XvfbServer &server)
        : m_server(server), m_driver(server.displayName())
    {
    }

private slots:
    void initTestCase();
    void init();

    void supportAboutAndClose();
    void settingsOpensItsWindow();

private:
    // Started and its window shown; 0 when it did not show.
    quint32 startProgram(SablonetRun &run);
    bool clickEntry(quint32 window, const QPoint &entry);
    // Keeps the screen once `shown` holds for it.
    void grabWhen(const QString &name, const std::function<bool(const QImage &)> &shown);
    bool pageShowsSite(const QImage &screen, quint32 window) const;

    XvfbServer &m_server;
    DesktopDriver m_driver;
    LocalHttpServer m_site;
    std::unique_ptr<QTemporaryDir> m_home;
};

void TestManagerSidePanel::initTestCase()
{
    QVERIFY(m_site.listen());
    m_site.setResponse("/", 200, "up");
    m_site.setResponse("/support/", 200,
                       "<html><head><title>Support</title></head>"
                       "<body style=\"margin:0;background:#00ff00\"><h1>support</h1></body></html>",
                       {{"Content-Type", "text/html"}});
    const QByteArray logo = "<svg xmlns=\"http://www.w3.org/2000/svg\" width=\"40\" height=\"50\">"
                            "<rect width=\"40\" height=\"50\" fill=\"#ff8000\"/></svg>";
    m_site.setResponse("/sablonet.example/domain_info.json", 200,
                       QJsonDocument(QJsonObject{{"app_logo", QString::fromLatin1(logo.toBase64())},
                                                 {"support_page", m_site.url("/support/")},
                                                 {"content", m_site.url("/content/")}})
                           .toJson());
}

void TestManagerSidePanel::init()
{
    m_home = std::make_unique<QTemporaryDir>();
    QVERIFY(m_home->isValid());
}

quint32 TestManagerSidePanel::startProgram(SablonetRun &run)
{
    run.writeSettings({{"online", true},
                       {"connectivity.check.url", m_site.url("/")},
                       {"domain.info.url", m_site.url("/%1/domain_info.json")},
                       {"configuration",
                        QJsonObject{{"general", QJsonObject{{"logEnabled", true}}},
                                    {"network.tshark", QJsonObject{{"win32", "/bin/sh"}}}}}});
    run.start({"SKIP_HDD_CHECK"});
    quint32 window = 0;
    const bool shown = QTest::qWaitFor([&] {
        const QList<quint32> windows = shownWindows(m_server, {"--name", welcomeTitle});
        window = windows.isEmpty() ? 0 : windows.first();
        return window != 0 && m_server.isViewable(window);
    }, SablonetRun::StartMs);
    // Painted: the frame, not black, in the middle of the window.
    if (shown) {
        const QPoint middle = m_server.windowGeometry(window).center();
        grabWhen("side-panel-program-start",
                 [middle](const QImage &screen) { return screen.pixelColor(middle) != Qt::black; });
    }
    return window;
}

bool TestManagerSidePanel::clickEntry(quint32 window, const QPoint &entry)
{
    return m_driver.click(m_server.windowGeometry(window).topLeft() + entry);
}

void TestManagerSidePanel::grabWhen(const QString &name,
                                    const std::function<bool(const QImage &)> &shown)
{
    QTRY_VERIFY_WITH_TIMEOUT([&] {
        const QImage screen = grabScreenTo(QStringLiteral(TEST_ARTIFACTS), name);
        return !screen.isNull() && shown(screen);
    }(), SablonetRun::StartMs);
}

bool TestManagerSidePanel::pageShowsSite(const QImage &screen, quint32 window) const
{
    return screen.pixelColor(m_server.windowGeometry(window).topLeft() + PageCorner) == SiteColour;
}

// Support shows the site in the window; About dims it until Escape; Close
// ends the program with 0.
void TestManagerSidePanel::supportAboutAndClose()
{
    SablonetRun run(QStringLiteral(SABLONET_PATH), QStringLiteral(SABLONET_DATA_DIR),
                    m_home->path());
    const quint32 window = startProgram(run);
    QVERIFY2(window, qPrintable(run.output() + run.log()));
    QCOMPARE(m_server.windowGeometry(window).size(), QSize(1250, 700));

    QVERIFY(clickEntry(window, SupportEntry));
    grabWhen("side-panel-program-support",
             [&](const QImage &screen) { return pageShowsSite(screen, window); });

    QVERIFY(clickEntry(window, AboutEntry));
    grabWhen("side-panel-program-about", [&](const QImage &screen) {
        const QColor dimmed =
            screen.pixelColor(m_server.windowGeometry(window).topLeft() + PageCorner);
        return dimmed.green() < 0xC0 && dimmed.green() > 0x40 && dimmed.red() < 0x20;
    });
    QVERIFY(m_driver.keys({"Escape"}));
    grabWhen("side-panel-program-about-closed",
             [&](const QImage &screen) { return pageShowsSite(screen, window); });

    QVERIFY(clickEntry(window, CloseEntry));
    QVERIFY(run.ended());
    QCOMPARE(run.exitStatus(), QProcess::NormalExit);
    QCOMPARE(run.exitCode(), 0);
    grabWhen("side-panel-program-closed",
             [](const QImage &screen) { return !screen.isNull(); });
    QVERIFY(shownWindows(m_server, {"--name", welcomeTitle}).isEmpty());
    QVERIFY(run.log().contains("\"action\":\"endSession\""));
}

// Settings puts the settings window over the page; the window manager's
// close still ends the run.
void TestManagerSidePanel::settingsOpensItsWindow()
{
    SablonetRun run(QStringLiteral(SABLONET_PATH), QStringLiteral(SABLONET_DATA_DIR),
                    m_home->path());
    const quint32 window = startProgram(run);
    QVERIFY2(window, qPrintable(run.output() + run.log()));
    QVERIFY(clickEntry(window, SupportEntry));
    grabWhen("side-panel-program-support-again",
             [&](const QImage &screen) { return pageShowsSite(screen, window); });

    QVERIFY(clickEntry(window, SettingsEntry));
    // Within the settings window's padding, 45 pixels in from the page's left side, where
    // nothing but its own fill is drawn.
    const QPoint padding = m_server.windowGeometry(window).topLeft() + SettingsPadding;
    grabWhen("side-panel-program-settings", [&](const QImage &screen) {
        return screen.pixelColor(padding) == QColor(0x10, 0x23, 0x3C);
    });
    QVERIFY(m_server.requestClose(window));
    QVERIFY(run.ended());
    QCOMPARE(run.exitCode(), 0);
}

int main(int argc, char *argv[])
{
    return runOnOwnDesktop<TestManagerSidePanel>(argc, argv, QSize(1920, 1080));
}

#include "tst_managersidepanel.moc"
