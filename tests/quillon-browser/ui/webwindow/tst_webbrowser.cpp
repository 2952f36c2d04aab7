/*
 * Loads a small host content with a main and a split browser into the real acquisition window and
 * drives both with mouse, keys and invoked QML functions, checking tabs, pop-ups, addresses, the
 * tab strip, input during a page shot and the automatic test. One capture session, window and host
 * root are made before the first case and shared by the rest, so tabs one case leaves open are
 * there for the next. Cases that depend on an exact set of tabs close them first, and the wait
 * before each case lets a capture finish. Served pages are told apart by their titles, requests by
 * agent and cookie, and captures by the evidence rows they add. The case that ends the session has
 * to stay last.
 */
#include "automatictestrun.h"
#include "capturesession.h"
#include "loadinview.h"
#include "logcapture.h"
#include "sqlite3program.h"
#include "swappedframes.h"
#include "enginexvfbtestmain.h"

#include "controller/quillon.h"
#include "process/startup/configuration.h"
#include "video/video.h"

#include <QDir>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QKeySequence>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWindow>
#include <QTest>
#include <QWheelEvent>

#include <algorithm>
#include <functional>
#include <memory>

namespace {

// The two agents differ so that the User-Agent header of a request tells which side's profile sent
// it. The main one goes in through the session's JSON configuration, the split one through setters
// on the live configuration.
const QString MainAgent = QStringLiteral("MainSide/1.0 (test)");
const QString SplitAgent = QStringLiteral("SplitSide/2.0 (test)");
// An address the page server does not serve, placed between two served ones in the automatic test,
// so that the walk has to get past a load that brings no page.
const QString Unreachable = QStringLiteral("http://127.0.0.1:1/");

// The content as far as the browsers rely on it: its root (`window`), the capture area, the
// main and the split browser, the dialogs recorded as calls and the functions the controller
// invokes by name. The browsers are not disabled while busy as the program's content does:
// their own blocking is what is looked at.
const QByteArray BrowserHost = R"(
import QtQuick

Item {
    id: window
    objectName: "browserHost"

    property var hostWindow: null
    property var calls: []

    parent: hostWindow ? hostWindow.contentItem : null
    anchors.fill: parent
    z: 2000

    function record(name, args) { calls = calls.concat([[name].concat(args)]) }
    function changeURL(view, split) { record("changeURL", [split]) }
    function changeUserAgent(split) { record("changeUserAgent", [split]) }
    function go2Url(url) { browser.go2Url(url) }
    function nextTest() { record("nextTest", []); browser.nextTest() }
    function startAcquisition() {
        const urls = config.autoTestUrls
        browser.createNewTab(config.isAutoTestEnabled && urls.length > 0
                             ? { initialUrl: urls[0], test_index: 0 }
                             : { initialUrl: config.InitialPage })
    }
    function makeSplitBrowser(shown) {
        return extraSplit.createObject(grid, { visible: shown })
    }

    Rectangle {
        anchors.fill: parent
        color: "#071426"
    }

    Rectangle {
        id: grid
        objectName: "grid"
        anchors.fill: parent
        color: quillon.isScreenshot ? "white" : "transparent"

        WebBrowser {
            id: browser
            objectName: "browser"
            width: quillon.isDualShown ? parent.width / 2 : parent.width
            height: parent.height
        }
        WebBrowser {
            id: splitBrowser
            objectName: "splitBrowser"
            isSplit: true
            x: parent.width / 2
            width: parent.width / 2
            height: parent.height
            visible: quillon.isDualShown
        }
    }

    Component {
        id: extraSplit
        WebBrowser {
            isSplit: true
            width: 300
            height: 200
        }
    }

    Component.onCompleted: hostWindow.attachSession(window, quillon, false)
}
)";

// The title is what the cases read back to tell which page a tab shows. Both texts are joined in
// as they are, so the body may carry markup.
QByteArray page(const QByteArray &title, const QByteArray &body = "ok")
{
    return "<html><head><title>" + title + "</title></head><body style='margin:0'>" + body
           + "</body></html>";
}

// A link and a button at the page's top left, each opening /popup-<side> in a new window;
// the page opens one window only, however often it is clicked.
QByteArray openerPage(const QByteArray &side)
{
    // The flag sits on the page's window object, so link and button share it and a fresh load of
    // the page clears it. For the link, returning false also cancels the navigation. The text
    // holds no quotes because it is put into a single-quoted attribute for the link and a
    // double-quoted one for the button.
    const QByteArray once = "if (window.opened) return false; window.opened = true;";
    return page("Opener " + side,
                "<a href='/popup-" + side + "' target='_blank' onclick='" + once + "' "
                "style='position:absolute;left:0;top:0;width:200px;height:40px;"
                "display:block'>link</a>"
                "<button onclick=\"" + once + " window.open('/popup-" + side + "')\" "
                "style='position:absolute;left:0;top:60px;width:200px;height:40px'>"
                "script</button>");
}

// The pointer functions take window coordinates, which for a window's content are the scene
// coordinates. The point is worked out at the time of the call, so it has to be asked for again
// after the item moves or the strip scrolls.
QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

} // namespace

// The main and the split browser in a content of the test's own, in the acquisition window on
// the test's Xvfb display, with the real controller, profiles, engine and evidence recorder,
// and pages served on 127.0.0.1.
class TestWebBrowser : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order they are declared, and runs init() before every data
    // row, not just before every case. Moving a declaration therefore changes which tabs and
    // configuration a case inherits.
    void initTestCase();
    void init();
    void cleanupTestCase();

    void splitBrowserStartsWithANewTab_data();
    void splitBrowserStartsWithANewTab();
    void popupOpensInItsOwnBrowser_data();
    void popupOpensInItsOwnBrowser();
    void backgroundTabsReachTheChainOfCustody();
    void closingSelects_data();
    void closingSelects();
    void closingTheOnlyTabLeavesAnEmptyBrowser();
    void newTabAddresses_data();
    void newTabAddresses();
    void reloadOrStopByLoadState();
    void scrollButtonsOnOverflow();
    void baselineGapUnderTheSelectedButton_data();
    void baselineGapUnderTheSelectedButton();
    void nothingReactsDuringAPageShot();
    void pageClosingItsWindowDuringAPageShot();
    // The content's start of the acquisition waits for the traffic capture to observe the
    // tab, also after other views came and went.
    void automaticTestWalksTheAddresses();
    // Ends the session: last.
    void batchTestEndsTheSession();

private:
    QObject *browser(bool split) const;
    QObject *tabBar(bool split) const;
    QQuickItem *part(bool split, const char *objectName) const;
    int tabCount(bool split) const;
    QObject *tabAt(bool split, int index) const;
    QObject *currentTab(bool split) const;
    QObject *createTab(bool split, const QVariantMap &properties) const;
    void closeAllTabs(bool split) const;
    bool loadIn(QObject *tab, const QString &url) const;
    QObject *openNewTabDialog(bool split) const;
    void click(QQuickItem *item) const;
    QStringList custodyUrls(const QString &description) const;
    QImage grab(const QString &name) const;

    // Only the session is owned. The window and the host root below are borrowed from it and its
    // engine, are set in initTestCase() and must not be used once cleanupTestCase() has reset the
    // session.
    std::unique_ptr<CaptureSession> m_session;
    QQuickWindow *m_window = nullptr;
    QObject *m_host = nullptr;
};

// The order matters: the configuration is complete and the pages are registered before the host
// content is loaded, because its browsers work with the configuration and the server from then on.
void TestWebBrowser::initTestCase()
{
    CaptureSession::Options options;
    const QJsonObject general{{"defaultagent", MainAgent}};
    // The agent has to sit at configuration, browser, general, defaultagent in the JSON;
    // popupOpensInItsOwnBrowser() finds it again in the main side's requests.
    options.configJson = QJsonDocument(QJsonObject{
        {"configuration", QJsonObject{{"browser", QJsonObject{{"general", general}}}}}}).toJson();
    // One web application, the first and only one the new-tab dialog can name.
    options.domains = [](const QString &pagesBase) {
        // The address is built from the base handed to the callback, so it carries the page
        // server's actual port. The row "configured web application" expects the new tab to open
        // exactly this address.
        const QJsonObject webapp{{"url", pagesBase + "/webapp"}};
        return QJsonArray{QJsonObject{{"webapp.localhost", QJsonObject{{"webapp", webapp}}}}};
    };
    m_session = std::make_unique<CaptureSession>(options);
    QVERIFY(m_session->isValid());
    // Only the main profile exists yet: the split one takes its agent when made.
    Configuration *config = m_session->fixture().configuration().data();
    // This has to come before the host content with its split browser is loaded below; a split
    // profile made earlier would not send the agent that the pop-up case expects.
    config->setSplitAgent(SplitAgent);
    config->setLastSplitAgent(SplitAgent);
    config->setLastDefaultAgent(MainAgent);

    LocalHttpServer &pages = m_session->pages();
    const QList<QPair<QByteArray, QByteArray>> html{{"Content-Type", "text/html"}};
    // The upper-cased name becomes the title, so /one shows as ONE and /start as START. Those
    // titles are what closingSelects() and the automatic test wait for and compare.
    for (const QByteArray name : {"start", "one", "two", "three", "shown", "background", "webapp"})
        pages.setResponse("/" + name, 200, page(name.toUpper()), html);
    // Both openers are served from the same host with cookies for the whole path, so nothing but
    // separate cookie stores keeps them apart. A pop-up request that carried the other side's
    // cookie would show that it went out on the wrong profile.
    pages.setResponse("/opener-main", 200, openerPage("main"),
                      {{"Content-Type", "text/html"}, {"Set-Cookie", "mainside=1; Path=/"}});
    pages.setResponse("/opener-split", 200, openerPage("split"),
                      {{"Content-Type", "text/html"}, {"Set-Cookie", "splitside=1; Path=/"}});
    pages.setResponse("/popup-main", 200, page("Popup main"), html);
    pages.setResponse("/popup-split", 200, page("Popup split"), html);
    LocalHttpServer::Response held;
    // With this negative delay the server holds the response back for good, which keeps a tab
    // loading for as long as reloadOrStopByLoadState() needs to see and press the stop button.
    held.delayMs = -1;
    pages.setResponse("/held", held);
    // The link covers 300 by 200 pixels from the page's corner, so the click at (50, 50) during a
    // page shot would lead to /two if it got through to the page.
    pages.setResponse("/link", 200,
                      page("Link", "<a href='/two' style='position:absolute;left:0;top:0;"
                                   "width:300px;height:200px;display:block'>two</a>"),
                      html);
    // The automatic test ends on this page, so its title START marks the end of the walk.
    config->InitialPage = pages.url("/start");

    // The tests' container gives way to the content of this test.
    QQmlApplicationEngine *engine = m_session->fixture().engine();
    // The engine drops a destroyed root from its list, which the next check confirms. Without this
    // the list would hold two roots after loading, and the first one would not be the host.
    delete engine->rootObjects().value(0);
    QVERIFY(engine->rootObjects().isEmpty());
    // The capture session's own views stay out of sight.
    m_session->grid()->setVisible(false);
    m_window = m_session->window();
    // Initial properties only reach content that is loaded afterwards. The host needs its window
    // from the start: its parent is bound to it, and its completion handler calls attachSession()
    // on it.
    engine->setInitialProperties({{"hostWindow", QVariant::fromValue<QObject *>(m_window)}});
    engine->loadData(BrowserHost, QUrl(QStringLiteral("qrc:/BrowserHost.qml")));
    // loadData() returns nothing; content that fails to load shows as an empty root list.
    QCOMPARE(engine->rootObjects().size(), 1);
    m_host = engine->rootObjects().constFirst();
    QCOMPARE(m_host->objectName(), QStringLiteral("browserHost"));
    QVERIFY(QTest::qWaitForWindowExposed(m_window));
    // Saving an image does not create its folder and grab() does not look at the result of saving,
    // so the folder is made and checked once here.
    QVERIFY(QDir().mkpath(QStringLiteral(TEST_ARTIFACTS)));
}

// Runs before every row. Tabs are deliberately not touched here, so a case that needs an exact
// number of them has to see to it itself.
void TestWebBrowser::init()
{
    Quillon *quillon = m_session->quillon();
    // The last case's capture is over.
    QVERIFY(m_session->waitUntilIdle(120000));
    // The flags are reset only after the wait, since a running page shot keeps isScreenshot on.
    // Either flag left over from a failed case would change the picture: one turns the host's grid
    // white, the other halves the main browser's width.
    quillon->setIsScreenshot(false);
    quillon->setIsDualShown(false);
    // With the list emptied, a request found later belongs to the current row, even where several
    // rows fetch the same path.
    m_session->pages().clearRequests();
}

void TestWebBrowser::cleanupTestCase()
{
    m_session.reset();
}

// Every helper that takes a side comes through here, so the two objectNames have to stay the same
// as in the host's QML text above.
QObject *TestWebBrowser::browser(bool split) const
{
    return m_host->findChild<QObject *>(split ? QStringLiteral("splitBrowser")
                                              : QStringLiteral("browser"));
}

QObject *TestWebBrowser::tabBar(bool split) const
{
    return browser(split)->findChild<QObject *>(QStringLiteral("tabBar"));
}

QQuickItem *TestWebBrowser::part(bool split, const char *objectName) const
{
    return browser(split)->findChild<QQuickItem *>(QString::fromLatin1(objectName));
}

int TestWebBrowser::tabCount(bool split) const
{
    return browser(split)->property("tabStack").value<QObject *>()->property("count").toInt();
}

// The tab of the button at index: buttons and tabs are paired by position.
QObject *TestWebBrowser::tabAt(bool split, int index) const
{
    // Stays null when there is no button at the index, and the tab returned is then null too. The
    // return type named in the call has to match the invoked method's, otherwise the call fails
    // and the pointer keeps this value.
    QQuickItem *button = nullptr;
    QMetaObject::invokeMethod(tabBar(split), "itemAt", Q_RETURN_ARG(QQuickItem *, button),
                              Q_ARG(int, index));
    return button ? button->property("tab").value<QObject *>() : nullptr;
}

QObject *TestWebBrowser::currentTab(bool split) const
{
    return browser(split)->property("tabStack").value<QObject *>()->property("currentTab")
        .value<QObject *>();
}

QObject *TestWebBrowser::createTab(bool split, const QVariantMap &properties) const
{
    // Functions written in QML take and return QVariant, so both the argument and the result are
    // passed as such; the map arrives there as an object with these properties. The result is null
    // if the function returned no object.
    QVariant tab;
    QMetaObject::invokeMethod(browser(split), "createNewTab", Q_RETURN_ARG(QVariant, tab),
                              Q_ARG(QVariant, properties));
    return tab.value<QObject *>();
}

// Closes index 0 each time, because the remaining tabs move down: three tabs take three calls with
// the same index. No events are processed between the calls, so the loop relies on closeTab
// lowering the count before it returns.
void TestWebBrowser::closeAllTabs(bool split) const
{
    while (tabCount(split) > 0)
        QMetaObject::invokeMethod(browser(split), "closeTab", Q_ARG(QVariant, 0));
}

// Navigates the tab and waits for the end of that load; true when it succeeded.
bool TestWebBrowser::loadIn(QObject *tab, const QString &url) const
{
    return loadInView(tab, tab->property("webEngineView").value<QQuickItem *>(), QUrl(url));
}

// Clicks the browser's "+" and returns the address dialog it opened.
QObject *TestWebBrowser::openNewTabDialog(bool split) const
{
    click(part(split, "newTabButton"));
    QObject *dialog = nullptr;
    // The dialog has to be fully opened, not just present, before the callers click or type in it.
    // When the time runs out the last state found is returned, which is null or a dialog still on
    // its way, so callers check the pointer.
    CaptureSession::waitFor([&] {
        dialog = m_host->findChild<QObject *>(QStringLiteral("newTabDialog"));
        return dialog && dialog->property("opened").toBool();
    }, 30000);
    return dialog;
}

void TestWebBrowser::click(QQuickItem *item) const
{
    QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(item));
}

// Returns the URL column of the rows with this description, oldest row first. The description is
// put into the SQL text as it is, so it must not contain a single quote; the callers pass fixed
// texts.
QStringList TestWebBrowser::custodyUrls(const QString &description) const
{
    return runSqlite3(m_session->fixture().databasePath(),
                      QStringLiteral("SELECT URL FROM ChainOfCustody WHERE Event_Description = "
                                     "'%1' ORDER BY ID;")
                          .arg(description));
}

QImage TestWebBrowser::grab(const QString &name) const
{
    // The buttons' canvases paint with a later frame.
    waitForSwappedFrames(m_window, 2, 5000);
    const QImage image = m_window->grabWindow();
    image.save(QStringLiteral(TEST_ARTIFACTS "/") + name + QStringLiteral(".png"));
    return image;
}

void TestWebBrowser::splitBrowserStartsWithANewTab_data()
{
    QTest::addColumn<bool>("shown");

    QTest::newRow("hidden") << false;
    QTest::newRow("shown") << true;
}

void TestWebBrowser::splitBrowserStartsWithANewTab()
{
    QFETCH(bool, shown);

    QVariant made;
    QMetaObject::invokeMethod(m_host, "makeSplitBrowser", Q_RETURN_ARG(QVariant, made),
                              Q_ARG(QVariant, shown));
    // Holds the extra browser for this row only, and destroys it also when a failed check returns
    // early, so that it does not stay above the host's own browsers.
    std::unique_ptr<QObject> split(made.value<QObject *>());
    QVERIFY(split);
    QObject *stack = split->property("tabStack").value<QObject *>();
    // Read before any event is processed: the browser is made empty and adds its first tab by
    // itself a little later. Moving this check behind a wait would make it fail.
    QCOMPARE(stack->property("count").toInt(), 0);
    QVERIFY(CaptureSession::waitFor([&] { return stack->property("count").toInt() == 1; }, 30000));
    QObject *tab = stack->property("currentTab").value<QObject *>();
    QVERIFY(tab);
    QCOMPARE(tab->property("title").toString(), QStringLiteral("New tab"));
    QCOMPARE(tab->property("url").toUrl(), QUrl(QStringLiteral("about:blank")));
}

void TestWebBrowser::popupOpensInItsOwnBrowser_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<QPoint>("opener"); // where the page is clicked

    // The points match openerPage(): y 20 falls in the link, which spans 0 to 40, and y 80 in the
    // button, which spans 60 to 100.
    QTest::newRow("main, link") << false << QPoint(20, 20);
    QTest::newRow("main, script") << false << QPoint(20, 80);
    QTest::newRow("split, link") << true << QPoint(20, 20);
    QTest::newRow("split, script") << true << QPoint(20, 80);
}

void TestWebBrowser::popupOpensInItsOwnBrowser()
{
    QFETCH(bool, split);
    QFETCH(QPoint, opener);

    // The split browser is visible only in the dual view, and a hidden one would get no clicks.
    m_session->quillon()->setIsDualShown(true);
    // The split browser's first tab comes by itself.
    QVERIFY(CaptureSession::waitFor([&] { return tabCount(true) > 0; }, 30000));
    // Comes after the wait above on purpose. If the split browser's own first tab arrived after
    // this, it would be counted as a second tab and upset the numbers compared below.
    closeAllTabs(split);
    createTab(split, {{"url", "about:blank"}});
    if (tabCount(!split) == 0)
        createTab(!split, {{"url", "about:blank"}});
    const QString side = split ? QStringLiteral("split") : QStringLiteral("main");
    QObject *tab = currentTab(split);
    QVERIFY(loadIn(tab, m_session->pages().url("/opener-" + side)));
    // The counts are taken once the opener page has loaded. A pop-up has to raise this side's
    // count by one and leave the other's alone; with one tab before, it becomes the tab at index
    // 1, which is the old count.
    const int mine = tabCount(split);
    const int other = tabCount(!split);
    // Maps the point through the view that shows the page, so the same two points serve both sides
    // although the split view begins in the middle of the window.
    const QPoint at =
        tab->property("webEngineView").value<QQuickItem *>()->mapToScene(opener).toPoint();
    // A click may come before the page takes input: clicked until the pop-up opens.
    QVERIFY(CaptureSession::waitFor([&] {
        // Looking before clicking keeps a late round from clicking into the pop-up that has just
        // covered the page. Clicks already on their way are caught by the page's own flag, so the
        // count rises by exactly one.
        if (tabCount(split) == mine)
            QTest::mouseClick(m_window, Qt::LeftButton, {}, at);
        return tabCount(split) > mine;
    }, 30000));
    QCOMPARE(tabCount(split), mine + 1);
    QCOMPARE(tabCount(!split), other);
    QObject *popup = currentTab(split);
    QCOMPARE(popup, tabAt(split, mine));
    QCOMPARE(tabBar(split)->property("currentIndex").toInt(), mine);
    const QString address = m_session->pages().url("/popup-" + side);
    QVERIFY(CaptureSession::waitFor(
        [&] { return popup->property("title").toString() == "Popup " + side; }, 30000));
    QCOMPARE(popup->property("url").toUrl(), QUrl(address));

    // The pop-up's request went on its side's profile: agent and cookies of that side only.
    const QByteArray target = "/popup-" + side.toUtf8();
    // Keeps the last request for the target. If none came, the target stays empty and the
    // comparison after the loop fails, before agent or cookies are looked at.
    LocalHttpServer::Request request;
    for (const LocalHttpServer::Request &seen : m_session->pages().requests()) {
        if (seen.target == target)
            request = seen;
    }
    QCOMPARE(request.target, target);
    QCOMPARE(QString::fromUtf8(request.header("User-Agent")), split ? SplitAgent : MainAgent);
    const QByteArray cookies = request.header("Cookie");
    QVERIFY2(cookies.contains(split ? "splitside=1" : "mainside=1"), cookies.constData());
    QVERIFY2(!cookies.contains(split ? "mainside" : "splitside"), cookies.constData());
    grab(QStringLiteral("webbrowser-popup-") + side);
}

void TestWebBrowser::backgroundTabsReachTheChainOfCustody()
{
    closeAllTabs(false);
    // Creating a tab makes it the current one, so the second creation is what puts this tab in the
    // background. Its address differs from the shown tab's, so a matching custody row can only
    // come from the hidden tab.
    QObject *background = createTab(false, {{"url", "about:blank"}});
    QObject *shown = createTab(false, {{"url", "about:blank"}});
    QVERIFY(background && shown);
    QCOMPARE(currentTab(false), shown);
    QVERIFY(!background->property("visible").toBool());
    const QString address = m_session->pages().url("/background");
    QVERIFY(loadIn(background, address));
    QVERIFY(loadIn(shown, m_session->pages().url("/shown")));
    grab(QStringLiteral("webbrowser-two-tabs"));
    // The recorder writes rows in its own time.
    for (const QString description : {"Browser Navigation Requested", "Page load succeeded"}) {
        QVERIFY2(CaptureSession::waitFor(
                     [&] { return custodyUrls(description).contains(address); }, 30000),
                 qPrintable(description));
    }
}

void TestWebBrowser::closingSelects_data()
{
    QTest::addColumn<int>("current");
    QTest::addColumn<int>("closed");
    QTest::addColumn<QString>("shown"); // the title of the tab current after it
    QTest::addColumn<QStringList>("left");

    // The tabs are ONE, TWO and THREE at 0, 1 and 2. Closing the current tab selects the one
    // before it, or the next one if it was the first: closing TWO at 1 shows ONE and leaves ONE
    // and THREE. Closing a background tab keeps the current one, even when its index shifts.
    QTest::newRow("current first") << 0 << 0 << "TWO" << QStringList{"TWO", "THREE"};
    QTest::newRow("current second") << 1 << 1 << "ONE" << QStringList{"ONE", "THREE"};
    QTest::newRow("current third") << 2 << 2 << "TWO" << QStringList{"ONE", "TWO"};
    QTest::newRow("background before") << 2 << 0 << "THREE" << QStringList{"TWO", "THREE"};
    QTest::newRow("background after") << 0 << 2 << "ONE" << QStringList{"ONE", "TWO"};
}

// Closed with the buttons' own close, as the investigator does.
void TestWebBrowser::closingSelects()
{
    QFETCH(int, current);
    QFETCH(int, closed);
    QFETCH(QString, shown);
    QFETCH(QStringList, left);

    closeAllTabs(false);
    for (const char *path : {"/one", "/two", "/three"}) {
        QObject *tab = createTab(false, {{"url", "about:blank"}});
        // Each page is loaded to its end before the next tab is made, because the titles compared
        // below are only there after the load.
        QVERIFY(loadIn(tab, m_session->pages().url(QString::fromLatin1(path))));
    }
    tabBar(false)->setProperty("currentIndex", current);
    QQuickItem *button = nullptr;
    QMetaObject::invokeMethod(tabBar(false), "itemAt", Q_RETURN_ARG(QQuickItem *, button),
                              Q_ARG(int, closed));
    QVERIFY(button);
    auto *close = button->findChild<QQuickItem *>(QStringLiteral("webTabClose"));
    QVERIFY(close);
    click(close);
    QVERIFY(CaptureSession::waitFor([&] { return tabCount(false) == 2; }, 30000));

    QObject *now = currentTab(false);
    QVERIFY(now);
    QCOMPARE(now->property("title").toString(), shown);
    QVERIFY(now->property("visible").toBool());
    QStringList titles;
    for (int i = 0; i < tabCount(false); ++i) {
        QObject *tab = tabAt(false, i);
        // Indexes have to close up after the removal: with tab 0 closed, TWO goes from 1 to 0 and
        // THREE from 2 to 1. The loop also checks that the current tab is visible and the others
        // are not.
        QCOMPARE(tab->property("index").toInt(), i);
        titles << tab->property("title").toString();
        QCOMPARE(tab->property("visible").toBool(), tab == now);
    }
    QCOMPARE(titles, left);
    QCOMPARE(tabBar(false)->property("count").toInt(), 2);
}

void TestWebBrowser::closingTheOnlyTabLeavesAnEmptyBrowser()
{
    closeAllTabs(false);
    QObject *only = createTab(false, {{"url", "about:blank"}});
    QVERIFY(loadIn(only, m_session->pages().url("/one")));
    // The second page gives the tab a history, so the back button is enabled before the closing.
    // Finding it disabled afterwards then shows that the button followed the loss of the tab.
    QVERIFY(loadIn(only, m_session->pages().url("/two")));
    QVERIFY(CaptureSession::waitFor([&] { return part(false, "backButton")->isEnabled(); },
                                    30000));
    QMetaObject::invokeMethod(only->property("closeAction").value<QObject *>(), "trigger");
    QVERIFY(CaptureSession::waitFor([&] { return tabCount(false) == 0; }, 30000));

    QVariant current;
    QMetaObject::invokeMethod(browser(false), "currentTab", Q_RETURN_ARG(QVariant, current));
    // The type is checked as well as the value, because toInt() also gives 0 for a null or
    // undefined result. A number from QML may arrive as int or double, so either is accepted.
    QVERIFY2(current.typeId() == QMetaType::Int || current.typeId() == QMetaType::Double,
             current.typeName());
    QCOMPARE(current.toInt(), 0);
    QCOMPARE(tabBar(false)->property("currentIndex").toInt(), -1);
    for (const char *name : {"backButton", "forwardButton", "reloadButton", "goButton"})
        QVERIFY2(!part(false, name)->isEnabled(), name);
    QVERIFY(part(false, "newTabButton")->isEnabled());
    grab(QStringLiteral("webbrowser-empty"));

    QObject *dialog = openNewTabDialog(false);
    QVERIFY(dialog);
    // Index -1 tells the dialog to use the typed address rather than a configured web application.
    // The call stands in for typing, which newTabAddresses() covers.
    QMetaObject::invokeMethod(dialog, "go", Q_ARG(int, -1),
                              Q_ARG(QString, m_session->pages().url("/three")));
    QMetaObject::invokeMethod(dialog, "close");
    QCOMPARE(tabCount(false), 1);
    QCOMPARE(tabBar(false)->property("currentIndex").toInt(), 0);
    QVERIFY(CaptureSession::waitFor(
        [&] { return currentTab(false)->property("title").toString() == "THREE"; }, 30000));
    QVERIFY(part(false, "goButton")->isEnabled());
}

void TestWebBrowser::newTabAddresses_data()
{
    QTest::addColumn<int>("webApp");  // the dialog's index; -1: the typed address
    QTest::addColumn<QString>("typed"); // "%1": the page server's host and port
    QTest::addColumn<QString>("opened"); // empty: no tab

    QTest::newRow("host without a scheme") << -1 << "%1/one" << "http://%1/one";
    QTest::newRow("scheme with a slash") << -1 << "http://%1/two" << "http://%1/two";
    QTest::newRow("windows path") << -1 << "C:\\evidence\\page.html" << "C:\\evidence\\page.html";
    QTest::newRow("about:blank") << -1 << "about:blank" << "http://about:blank";
    QTest::newRow("empty") << -1 << "" << "";
    // The index wins over the typed text here: /three is typed but /webapp opens. In the next row
    // index 1 lies beyond the single configured application, so the typed address is used.
    QTest::newRow("configured web application") << 0 << "%1/three" << "http://%1/webapp";
    QTest::newRow("web application not configured") << 1 << "%1/three" << "http://%1/three";
}

// The address the new tab opens comes from what the dialog reports.
void TestWebBrowser::newTabAddresses()
{
    QFETCH(int, webApp);
    QFETCH(QString, typed);
    QFETCH(QString, opened);

    const QString hostPort = QStringLiteral("127.0.0.1:%1").arg(m_session->pages().port());
    // Rows without a placeholder, such as the Windows path or the empty text, come out of arg()
    // unchanged.
    typed = typed.arg(hostPort);
    opened = opened.arg(hostPort);
    if (tabCount(false) == 0)
        createTab(false, {{"url", "about:blank"}});
    const int before = tabCount(false);
    QObject *dialog = openNewTabDialog(false);
    QVERIFY(dialog);
    if (webApp == -1) {
        auto *field = dialog->findChild<QQuickItem *>(QStringLiteral("textUrl"));
        QVERIFY(field);
        click(field);
        // Typed key by key into the field, so these rows pass through the dialog's real input.
        // Each character is sent as Latin-1, which suits the plain ASCII addresses in the table;
        // an empty text sends nothing and just presses OK.
        for (const QChar character : typed)
            QTest::keyClick(m_window, character.toLatin1());
        QCOMPARE(field->property("text").toString(), typed);
        click(dialog->findChild<QQuickItem *>(QStringLiteral("okButton")));
    } else {
        QMetaObject::invokeMethod(dialog, "go", Q_ARG(int, webApp), Q_ARG(QString, typed));
        QMetaObject::invokeMethod(dialog, "close");
    }
    // Waits until the dialog can no longer be found, not just until it is hidden. Otherwise the
    // next openNewTabDialog() could pick up the old one by its name.
    QVERIFY(CaptureSession::waitFor([&] {
        return !m_host->findChild<QObject *>(QStringLiteral("newTabDialog"));
    }, 30000));
    if (opened.isEmpty()) {
        QCOMPARE(tabCount(false), before);
        return;
    }
    // The new tab is added at the end and made current, so with one tab before it has to be found
    // at index 1.
    QCOMPARE(tabCount(false), before + 1);
    QObject *tab = currentTab(false);
    QCOMPARE(tab, tabAt(false, before));
    if (opened.startsWith(QLatin1String("http://127.0.0.1"))) {
        QVERIFY(CaptureSession::waitFor(
            [&] { return tab->property("url").toUrl() == QUrl(opened)
                         && !tab->property("loading").toBool(); }, 30000));
    } else {
        // Not a page of the server: the tab keeps the address it was given ("http://about:blank"
        // is no address at all and loads nothing), never the blank page.
        const QUrl url = tab->property("url").toUrl();
        if (QUrl(opened).isValid())
            QCOMPARE(url, QUrl(opened));
        QVERIFY(url != QUrl(QStringLiteral("about:blank")));
        QVERIFY(tab->property("title").toString() != QLatin1String("New tab"));
    }
}

void TestWebBrowser::reloadOrStopByLoadState()
{
    closeAllTabs(false);
    QObject *tab = createTab(false, {{"url", "about:blank"}});
    QQuickItem *reload = part(false, "reloadButton");
    QVERIFY(loadIn(tab, m_session->pages().url("/one")));
    QCOMPARE(reload->property("toolTipText").toString(), QStringLiteral("Reload"));
    // Forgets the request of the first load, so that a /one seen after the click can only come
    // from the reload.
    m_session->pages().clearRequests();
    click(reload);
    QVERIFY(CaptureSession::waitFor([&] {
        for (const LocalHttpServer::Request &request : m_session->pages().requests()) {
            if (request.target == "/one")
                return true;
        }
        return false;
    }, 30000));

    // A page that never answers: the button stops it.
    tab->setProperty("url", QUrl(m_session->pages().url("/held")));
    QVERIFY(CaptureSession::waitFor(
        [&] { return reload->property("toolTipText").toString() == QLatin1String("Stop"); },
        30000));
    QVERIFY(tab->property("loading").toBool());
    click(reload);
    // The server never answers /held, so the loading can end here only because the button stopped
    // it.
    QVERIFY(CaptureSession::waitFor([&] { return !tab->property("loading").toBool(); }, 30000));
}

void TestWebBrowser::scrollButtonsOnOverflow()
{
    closeAllTabs(false);
    createTab(false, {{"url", "about:blank"}});
    QQuickItem *left = part(false, "scrollLeftButton");
    QQuickItem *right = part(false, "scrollRightButton");
    QVERIFY(!left->isVisible() && !right->isVisible());
    QObject *strip = part(false, "webTabBar");
    // The limit of 20 ends the loop if the strip never reports an overflow; the wait after it then
    // fails instead of the test adding tabs for ever.
    while (!strip->property("tabsOverflow").toBool() && tabCount(false) < 20)
        createTab(false, {{"url", "about:blank"}});
    QVERIFY(CaptureSession::waitFor([&] { return left->isVisible() && right->isVisible(); },
                                    30000));
    grab(QStringLiteral("webbrowser-overflow"));

    auto *list = part(false, "listview");
    QObject *scroll = browser(false)->findChild<QObject *>(QStringLiteral("tabScroll"));
    QVERIFY(list && scroll);
    const double content = list->property("contentWidth").toReal();
    // The scroll position is a fraction of the content's width, so its largest value is the hidden
    // part over the whole. With content 1000 wide in a list of 750 this is 0.25, and the clicks go
    // to 0.1, 0.2 and 0.25.
    const double end = (content - list->width()) / content;
    const auto position = [&] { return scroll->property("position").toReal(); };
    // Towards the end a tenth at a time, then no further.
    double expected = position();
    while (expected < end) {
        expected = std::min(end, expected + 0.1);
        click(right);
        // qFuzzyCompare() works relative to the size of its values and is of no use near zero, so
        // 1 is added to both sides.
        QVERIFY(qFuzzyCompare(1 + position(), 1 + expected));
    }
    click(right);
    QVERIFY(qFuzzyCompare(1 + position(), 1 + end));
    // The position alone does not show that the list moved. The offset is taken from originX
    // because a list's content need not begin at 0, and a difference below one pixel is accepted.
    QVERIFY(qAbs(list->property("contentX").toReal() - list->property("originX").toReal()
                 - (content - list->width())) < 1);
    while (expected > 0) {
        // The way back starts from the end, not from a multiple of a tenth: from 0.25 it goes to
        // 0.15, 0.05 and then 0, where the extra click below changes nothing.
        expected = std::max(0.0, expected - 0.1);
        click(left);
        QVERIFY(qFuzzyCompare(1 + position(), 1 + expected));
    }
    click(left);
    QCOMPARE(position(), 0.0);
    grab(QStringLiteral("webbrowser-overflow-start"));
    closeAllTabs(false);
    QVERIFY(CaptureSession::waitFor([&] { return !left->isVisible() && !right->isVisible(); },
                                    30000));
}

void TestWebBrowser::baselineGapUnderTheSelectedButton_data()
{
    QTest::addColumn<int>("tabs");
    QTest::addColumn<int>("selected");

    QTest::newRow("no tab") << 0 << -1;
    QTest::newRow("first of three") << 3 << 0;
    QTest::newRow("middle of three") << 3 << 1;
    QTest::newRow("last of three") << 3 << 2;
}

void TestWebBrowser::baselineGapUnderTheSelectedButton()
{
    QFETCH(int, tabs);
    QFETCH(int, selected);

    closeAllTabs(false);
    for (int i = 0; i < tabs; ++i)
        createTab(false, {{"url", "about:blank"}});
    if (selected >= 0)
        tabBar(false)->setProperty("currentIndex", selected);
    QQuickItem *bar = part(false, "webTabBar");
    QQuickItem *left = part(false, "baselineLeft");
    QQuickItem *right = part(false, "baselineRight");
    // Without a selected tab there is no gap: the left line takes the bar's full width and the
    // right one has none.
    if (selected < 0) {
        QCOMPARE(left->width(), bar->width());
        QCOMPARE(right->width(), 0.0);
        return;
    }
    QQuickItem *button = nullptr;
    QMetaObject::invokeMethod(tabBar(false), "itemAt", Q_RETURN_ARG(QQuickItem *, button),
                              Q_ARG(int, selected));
    QVERIFY(button);
    // The button gives its offsets in its own coordinates, so they are mapped into the bar.
    // Clamping covers a button that is scrolled partly out: its line ends at the bar's edge
    // instead of beyond it.
    const auto at = [&](const char *offset) {
        const qreal x = button->mapToItem(bar, QPointF(button->property(offset).toReal(), 0)).x();
        return std::clamp(x, 0.0, bar->width());
    };
    QCOMPARE(left->x(), 0.0);
    QCOMPARE(left->width(), at("activeBaselineLeftOffset"));
    QCOMPARE(right->x(), at("activeBaselineRightOffset"));
    QCOMPARE(right->x() + right->width(), bar->width());
    // The left line ends where the gap begins and the right one starts where it ends. Strictly
    // greater means that the gap has a width, which the equalities above would not show.
    QVERIFY(right->x() > left->width());
    grab(QStringLiteral("webbrowser-baseline-") + QString::number(selected));
}

void TestWebBrowser::nothingReactsDuringAPageShot()
{
    Quillon *quillon = m_session->quillon();
    closeAllTabs(false);
    // More tabs than the strip shows, so that a wheel turn over it would move it.
    QObject *strip = part(false, "webTabBar");
    while (!strip->property("tabsOverflow").toBool())
        QVERIFY(loadIn(createTab(false, {{"url", "about:blank"}}), m_session->pages().url("/one")));
    // Created last, so it is current at index count - 1 and its neighbour sits at count - 2. Both
    // numbers are used again below.
    QObject *tab = createTab(false, {{"url", "about:blank"}});
    QVERIFY(loadIn(tab, m_session->pages().url("/link")));
    const int count = tabCount(false);
    auto *view = tab->property("webEngineView").value<QQuickItem *>();
    QObject *grid = m_host->findChild<QObject *>(QStringLiteral("grid"));
    // The current tab's neighbour, in view beside it.
    QQuickItem *neighbour = nullptr;
    QMetaObject::invokeMethod(tabBar(false), "itemAt", Q_RETURN_ARG(QQuickItem *, neighbour),
                              Q_ARG(int, count - 2));
    QObject *scroll = browser(false)->findChild<QObject *>(QStringLiteral("tabScroll"));
    auto *bubble = tab->findChild<QQuickItem *>(QStringLiteral("statusBubble"));
    QQuickItem *reload = part(false, "reloadButton");
    // Key sequences reach their shortcuts only in an active window. Without this they would do
    // nothing anyway, and the check would pass without showing that the browser blocks them.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window));

    // Everything a person could do over the strip and the page.
    const auto tryEverything = [&] {
        QTest::mouseMove(m_window, centreOf(neighbour));
        // The second move, two pixels on, makes sure that the button sees the pointer moving over
        // it, so hover state and tool tip would react if they could.
        QTest::mouseMove(m_window, centreOf(neighbour) + QPoint(2, 0));
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(neighbour));
        QTest::mouseMove(m_window, centreOf(reload));
        QTest::mouseMove(m_window, view->mapToScene(QPointF(50, 50)).toPoint());
        QTest::mouseMove(m_window, view->mapToScene(QPointF(52, 52)).toPoint());
        QTest::mouseClick(m_window, Qt::LeftButton, {},
                          view->mapToScene(QPointF(50, 50)).toPoint());
        const QPointF onStrip(centreOf(neighbour));
        // One notch up, one sideways and one down, so that a strip already at one end of its range
        // would still be moved by a turn the other way.
        for (const QPoint turn : {QPoint(0, 120), QPoint(120, 0), QPoint(0, -120)}) {
            QWheelEvent wheel(onStrip, m_window->mapToGlobal(onStrip), QPoint(), turn,
                              Qt::NoButton, Qt::NoModifier, Qt::NoScrollPhase, false);
            QCoreApplication::sendEvent(m_window, &wheel);
        }
        // Goes through all the platform's bindings for opening and closing a tab, so a changed tab
        // count or an opened address dialog would give away a shortcut that still works.
        for (QKeySequence::StandardKey key : {QKeySequence::AddTab, QKeySequence::Close}) {
            for (const QKeySequence &sequence : QKeySequence::keyBindings(key))
                QTest::keySequence(m_window, sequence);
        }
    };
    const auto nothingHappened = [&] {
        return tabCount(false) == count
               && tabBar(false)->property("currentIndex").toInt() == count - 1
               && tab->property("url").toUrl() == QUrl(m_session->pages().url("/link"))
               && !neighbour->property("hovered").toBool()
               && !neighbour->findChild<QObject *>(QStringLiteral("webTabToolTip"))
                       ->property("visible").toBool()
               && !reload->property("visualHovered").toBool() && !bubble->isVisible()
               && !m_host->findChild<QObject *>(QStringLiteral("newTabDialog"));
    };

    // A page shot settles 3 s before capturing; should one end before the round is through,
    // another is taken.
    bool checked = false;
    for (int attempt = 0; attempt < 5 && !checked; ++attempt) {
        const double scrolled = scroll->property("position").toReal();
        quillon->pageshot(QVariant::fromValue<QObject *>(view), QVariant(0),
                          QVariant::fromValue(grid), 2, true);
        QVERIFY(quillon->isBusy());
        QVERIFY(quillon->isScreenshot());
        tryEverything();
        // Lets effects that were queued by the input take place before the state is read.
        QCoreApplication::processEvents();
        // Only stored here and asserted further down, since the result counts only if the capture
        // was still running at the end of the round.
        const bool quiet = nothingHappened() && scroll->property("position").toReal() == scrolled;
        const QImage image = grab(QStringLiteral("webbrowser-busy-white"));
        auto *stack = browser(false)->property("tabStack").value<QQuickItem *>();
        QQuickItem *baseline = part(false, "baselineLeft");
        const QColor stripColour = image.pixelColor(
            part(false, "tabStrip")->mapToScene(QPointF(2, 2)).toPoint());
        const QColor baselineColour = image.pixelColor(
            baseline->mapToScene(QPointF(baseline->width() / 2, 0)).toPoint());
        const QColor stackColour = image.pixelColor(
            stack->mapToScene(QPointF(stack->width() - 3, stack->height() - 3)).toPoint());
        // Asked after the last sample was taken: if the capture is still busy now, the input, the
        // state and the picture all fell within it. If it has ended, the round is thrown away and
        // another page shot is taken, up to five in all.
        if (!quillon->isBusy()) {
            QVERIFY(m_session->waitUntilIdle());
            continue;
        }
        checked = true;
        QVERIFY(quiet);
        QCOMPARE(stripColour, QColor(Qt::white));
        QCOMPARE(baselineColour, QColor(Qt::black));
        QCOMPARE(stackColour, QColor(Qt::white));
    }
    QVERIFY2(checked, "every page shot ended before the round was through");
    QVERIFY(m_session->waitUntilIdle());

    // The same click selects the tab once the capture is over.
    QVERIFY(CaptureSession::waitFor([&] {
        // This also proves the round above: the same point does select the neighbour now, so the
        // earlier click was held back and did not just miss. It is repeated because the first
        // clicks may come before the browser takes input again.
        QTest::mouseClick(m_window, Qt::LeftButton, {}, centreOf(neighbour));
        return tabBar(false)->property("currentIndex").toInt() == count - 2;
    }, 30000));
    closeAllTabs(false);
}

// The page's own window.close() during a capture closes its tab; the capture ends, reported,
// and the window and the other tab go on.
void TestWebBrowser::pageClosingItsWindowDuringAPageShot()
{
    Quillon *quillon = m_session->quillon();
    closeAllTabs(false);
    QObject *other = createTab(false, {{"url", "about:blank"}});
    QVERIFY(loadIn(other, m_session->pages().url("/one")));
    QObject *tab = createTab(false, {{"url", "about:blank"}});
    QVERIFY(loadIn(tab, m_session->pages().url("/link")));
    auto *view = tab->property("webEngineView").value<QQuickItem *>();
    QObject *grid = m_host->findChild<QObject *>(QStringLiteral("grid"));
    const QStringList evidence = AutomaticTestRun::evidenceTypes(*m_session);
    // Has to exist before the page shot starts, so that the line reporting its failure is among
    // the captured messages.
    LogCapture log;

    quillon->pageshot(QVariant::fromValue<QObject *>(view), QVariant(0), QVariant::fromValue(grid),
                      2, true);
    QVERIFY(quillon->isBusy());
    QMetaObject::invokeMethod(view, "runJavaScript", Q_ARG(QString, "window.close()"));
    QVERIFY(CaptureSession::waitFor([&] { return tabCount(false) == 1; }, 30000));
    QCOMPARE(currentTab(false), other);
    QVERIFY(m_session->waitUntilIdle());
    // Ended with its reason (the page went while the capture settled), and no evidence of it.
    const QStringList baseline = log.messagesContaining(QStringLiteral("Evidence baseline"));
    QVERIFY2(std::any_of(baseline.cbegin(), baseline.cend(),
                         [](const QString &line) { return line.contains(QLatin1String(" failed ")); }),
             qPrintable(baseline.join('\n')));
    // The list of evidence rows is compared as a whole with the one taken before the capture, so
    // neither a page shot nor a file belonging to it may have been recorded.
    QCOMPARE(AutomaticTestRun::evidenceTypes(*m_session), evidence);
    QVERIFY(!quillon->isScreenshot());
    QVERIFY(m_window->isVisible());
    // A load in the remaining tab shows that the engine and the browser still work after the
    // interrupted capture.
    QVERIFY(loadIn(other, m_session->pages().url("/two")));
    closeAllTabs(false);
}

void TestWebBrowser::automaticTestWalksTheAddresses()
{
    Configuration *config = m_session->fixture().configuration().data();
    LocalHttpServer &pages = m_session->pages();
    config->isAutoTestEnabled = true;
    config->autoTestUrls = {pages.url("/one"), Unreachable, pages.url("/two")};
    closeAllTabs(false);
    // Earlier cases have left evidence in the same session, so the rows of this run are taken from
    // this position on.
    const int evidenceBefore = AutomaticTestRun::evidenceTypes(*m_session).size();
    QMetaObject::invokeMethod(m_host, "startAcquisition");
    // Read straight after the call without waiting, as the host creates the tab within
    // startAcquisition(). With the automatic test enabled it gets the first address and test_index
    // 0.
    QObject *tab = currentTab(false);
    QVERIFY(tab);
    QCOMPARE(tab->property("test_index").toInt(), 0);
    // The walk is over when the tab is back on the initial page, recognised by its title. Idle
    // state and evidence are looked at only after that.
    QVERIFY(AutomaticTestRun::waitUntilWalked(tab, QStringLiteral("START")));
    QCOMPARE(tab->property("url").toUrl(), QUrl(config->InitialPage));
    QVERIFY(!m_session->quillon()->isBusy());
    QVERIFY(!m_session->quillon()->isScreenshot());
    // Each capture comes with rows of its files (summaries, sources and the like).
    const QStringList added = AutomaticTestRun::evidenceTypes(*m_session).mid(evidenceBefore);
    // Three addresses and three screenshots: the one that cannot be loaded must not lower the
    // number. Outside a batch no page shot is taken.
    QCOMPARE(added.count(QStringLiteral("Screenshot")), 3);
    QCOMPARE(added.count(QStringLiteral("Pageshot")), 0);
    // The configuration is shared with the other cases, so the automatic test is switched off
    // again once the walk is checked.
    config->isAutoTestEnabled = false;
    config->autoTestUrls.clear();
}

void TestWebBrowser::batchTestEndsTheSession()
{
    Configuration *config = m_session->fixture().configuration().data();
    // The only switch that differs from the automatic test above. There the run returned to the
    // initial page with screenshots; here it takes one page shot for its single address and ends
    // the session. Nothing is switched back, as no case follows.
    config->isBatch = true;
    config->isAutoTestEnabled = true;
    config->autoTestUrls = {m_session->pages().url("/three")};
    closeAllTabs(false);
    const int evidenceBefore = AutomaticTestRun::evidenceTypes(*m_session).size();
    // The batch's tab as the content opens it, on its address.
    createTab(false, {{"url", config->autoTestUrls.constFirst()}, {"test_index", 0}});
    // The batch ends the session of its own, whose end exits the event loops running then:
    // the session's loop runs from the start, as the program's does, and returns with it. A
    // wait in a loop of the test's own took that exit, and a session loop begun afterwards
    // had nothing left to end it.
    const QString fault = AutomaticTestRun::endOfBatch(*m_session);
    // The helper returns a text saying what went wrong, and an empty one when the session ended as
    // expected. The evidence is read after that end, so it includes what was recorded up to it.
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QStringList added = AutomaticTestRun::evidenceTypes(*m_session).mid(evidenceBefore);
    QCOMPARE(added.count(QStringLiteral("Pageshot")), 1);
}

// A main function of its own instead of Qt Test's macro, because the runner has to put the test on
// its own Xvfb display. The registration is passed as a function for the runner to call; a QML
// type has to be registered before content using it is loaded.
int main(int argc, char **argv)
{
    return runEngineTestOnOwnXvfb<TestWebBrowser>(argc, argv, &Video::registerQmlType);
}

#include "tst_webbrowser.moc"
