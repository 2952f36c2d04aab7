/*
 * Hosts the web tab's QML in a small window and drives it with real mouse and key events against
 * pages from a local HTTP server. The server, relay, fixture, controller and dialog script live
 * for the whole run, while init() builds a new window from TabHost for each data row and cleanup()
 * destroys it together with its tabs. A case usually opens a tab through openTab(), navigates with
 * loadIn(), and then looks at the tab's properties, the log, the chain-of-custody rows or the page
 * source folder. Engine and recorder answer in their own time, so results are polled for. Rows,
 * files and controller flags outlast a case: cases count from a state noted beforehand and put
 * flags back.
 */
#include "controller/quillon.h"

#include "devtoolsrelay.h"
#include "enginexvfbtestmain.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "qmlrendering.h"
#include "quillonfixture.h"
#include "scriptedreviewdialogs.h"
#include "signalwait.h"
#include "sqlite3program.h"

#include "capture/vevovovir.h"
#include "enginebridge/webviewadapter.h"
#include "foundation/filesystemutil.h"
#include "process/startup/configuration.h"
#include "video/video.h"

#include <QDir>
#include <QFile>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQuickItem>
#include <QQuickWindow>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTest>
#include <QWebEngineLoadingInfo>

#include <csignal>
#include <functional>
#include <memory>

namespace {

// Reaches the fixture through configWithAgent(). The text is like no engine's own agent, so
// meeting it in a request header or in the agent row proves that it came from the configuration.
const QString MainAgent = QStringLiteral("MainSide/1.0 (test)");
// The host that initTestCase() gives the js.disabled setting. Names under .localhost lead to the
// loopback address, so one local server can be visited as several domains.
const QString JsOffHost = QStringLiteral("scriptless.localhost");

// The content as far as a tab relies on it: the capture area, the main and the split
// browser declaring their side, the content's dialogs recorded as calls.
const QByteArray TabHost = R"(
import QtQuick
import QtQuick.Window

Window {
    width: 900
    height: 600
    visible: true
    color: "#071426"

    function openTab(split, properties) {
        return (split ? splitTab : mainTab).createObject(split ? splitBrowser : browser,
                                                         properties)
    }

    // The element scroll flow as far as the tab starts it: the attempt, its trace and the
    // real preparation of the page; the scan and the picker are the content's own.
    property int elementAutoscrollAttempt: 0
    property var elementScrollReady: undefined
    function beginElementAutoscroll(entry) {
        window.calls = window.calls.concat([["beginElementAutoscroll", entry]])
        return elementAutoscrollAttempt + 1
    }
    function traceElementStage(stage, attempt, state) {
        quillon.traceElementAutoscroll(stage, attempt, state)
    }
    function doElementScroll(justScroll, attempt) {
        window.calls = window.calls.concat([["doElementScroll", justScroll, attempt]])
        traceElementStage("scroll-entry", attempt, {})
        const view = browser.children[browser.children.length - 1].webEngineView
        quillon.preparePageCapture(view, null, ready => elementScrollReady = ready, attempt)
    }

    Item {
        id: window
        objectName: "content"
        anchors.fill: parent
        property var calls: []
        // The engine's new-window requests live only while they are signalled.
        property var requestedUrls: []
        function changeURL(view, split) { calls = calls.concat([["changeURL", split]]) }
        function changeUserAgent(split) { calls = calls.concat([["changeUserAgent", split]]) }


        RendererCrashMessage {
            backend: quillon
        }

        Item {
            id: grid
            anchors.fill: parent
            Item {
                id: browser
                width: parent.width / 2
                height: parent.height
            }
            Item {
                id: splitBrowser
                x: parent.width / 2
                width: parent.width / 2
                height: parent.height
            }
        }
    }

    Component {
        id: mainTab
        WebTab {
            property bool isSplit: false
            anchors.fill: parent
            onNewTabRequested: request => {
                window.requestedUrls = window.requestedUrls.concat([request.requestedUrl.toString()])
            }
        }
    }
    Component {
        id: splitTab
        WebTab {
            property bool isSplit: true
            anchors.fill: parent
        }
    }
}
)";

// Yields {"configuration": {"browser": {"general": {"defaultagent": MainAgent}}}}, with nothing
// else set.
QByteArray configWithAgent()
{
    const QJsonObject browser{{"general", QJsonObject{{"defaultagent", MainAgent}}}};
    return QJsonDocument(QJsonObject{{"configuration", QJsonObject{{"browser", browser}}}})
        .toJson();
}

// The stages of the browser start-up records in the log, in order.
QStringList startupStages(const LogCapture &log)
{
    QStringList stages;
    for (const QString &line : log.messagesContaining(QStringLiteral("\"event\":\"browser_startup\""))) {
        // The log puts its own text before the record, so parsing begins at the first brace. A
        // record that does not parse gives an empty object and adds an empty stage, which makes a
        // comparison fail instead of hiding the line.
        const QJsonObject record =
            QJsonDocument::fromJson(line.mid(line.indexOf('{')).toUtf8()).object();
        stages << record.value("stage").toString();
    }
    return stages;
}

// Both marks are filled by page(). The title element matters beyond display: cases find a page's
// saved copy by searching for its "<title>...</title>" text.
const char Page[] = "<html><head><title>%1</title></head><body>%2</body></html>";

QByteArray page(const QByteArray &title, const QByteArray &body = "ok")
{
    // The body goes in last, so a percent mark followed by a digit inside it stays as written. A
    // "%2" in a title would be filled with the body.
    return QByteArray(Page).replace("%1", title).replace("%2", body);
}

} // namespace

// The web tab in a content of the test's own, on the test's Xvfb display, with the real
// controller, profiles and engine, and pages served on 127.0.0.1.
class TestWebTab : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs initTestCase() and cleanupTestCase() once, and init() and cleanup() around
    // every data row, even when the row fails. A slot ending in _data supplies the rows of the
    // slot with the same name before it.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void startsOnItsProfileThenLoadsTheStartPage();
    // A start page whose traffic the engine does not take to capture is not loaded,
    // and the tab says why.
    void uncapturableStartPageIsNotLoaded();
    void addressesAndLoadsReachTheChainOfCustody();
    void titles_data();
    void titles();
    void scriptsFollowTheMainFramesDomain();
    void refusedClientIsNeverContacted();
    void contextMenuEntriesFollowTheTarget_data();
    void contextMenuEntriesFollowTheTarget();
    void printShowsTheDisabledNotice();
    void consoleMessageIsOneLogRecord();
    void hoveredLinkShowsInTheBubble();
    void linkOpensInANewTab();
    void closeShortcutActsOnTheShownIdleTab_data();
    void closeShortcutActsOnTheShownIdleTab();
    void pageClosingItsWindowClosesTheTab();
    void rowsAndBubbleTurnWhiteInScreenshotMode();
    void scrollOptions_data();
    void scrollOptions();
    void scrollElementStartsTheContentsFlow();
    void crawlStepOnAnUnchangedAddress_data();
    void crawlStepOnAnUnchangedAddress();
    void pageSourcesOfIdleLoads_data();
    void pageSourcesOfIdleLoads();
    void backgroundTabKeepsItsOwnPageSource();
    void killedRendererShowsTheNotice();
    void addressChangeResetsTheMainSidesVideoCheck_data();
    void addressChangeResetsTheMainSidesVideoCheck();

private:
    // A tab given a start address comes once that address has loaded.
    QObject *openTab(bool split, const QVariantMap &properties);
    // The tab is known here only as a QML object, so the view comes from its webEngineView
    // property. Cases use it for mapping page points to the window and as the sender of the load
    // signals.
    QQuickItem *viewOf(QObject *tab) const;
    bool loadIn(QObject *tab, const QString &url);
    static bool loadEnds(QSignalSpy &loads, const QString &url);
    // The addresses of the chain-of-custody rows with the description, in order.
    QStringList custodyRows(const QString &description) const;
    // Looks below the host's "content" item and gives null while no such object exists. Cases rely
    // on that null to wait for a notice or dialog to be created, or to be gone.
    QObject *contentChild(const QString &objectName) const;
    // Right-clicks the page until the context menu shows the entry, then clicks the entry
    // until the outcome holds; false when either never came.
    bool chooseFromContextMenu(QObject *tab, const QPointF &at, const QString &entryName,
                               const std::function<bool()> &outcome);
    // The page source copies since the given list of earlier ones whose text holds the marker.
    int pageSourcesWith(const QStringList &earlier, const QByteArray &marker) const;
    // Bare file names, not paths. Cases keep such a list and hand it to pageSourcesWith() as the
    // copies to ignore.
    QStringList pageSources() const;
    // Saves the window as a PNG under the name and returns the same image, so that a case can also
    // check its pixels.
    QImage grab(const QString &name);

    LocalHttpServer m_server;
    std::unique_ptr<QuillonFixture> m_fixture;
    // Comes from m_fixture->open() and is never deleted here. It is the same controller for every
    // case, so a flag set on it stays set until someone puts it back.
    Quillon *m_quillon = nullptr;
    // Shared with the ScriptedReviewDialogs object that the controller takes over, which leaves
    // the cases a way to read the recorded calls afterwards.
    std::shared_ptr<ScriptedReviewDialogs::Script> m_script;
    // Owns the host window and, through the QML parents given in openTab(), the tabs. A tab
    // pointer must therefore not be used after cleanup().
    std::unique_ptr<QQuickWindow> m_window;
    // Between the bridge and the engine, from before the bridge connects.
    std::unique_ptr<DevToolsRelay> m_relay;
};

void TestWebTab::initTestCase()
{
    // Relay and server have to be up before the rest: the marker page below has an address of this
    // very server written into its markup.
    m_relay = std::make_unique<DevToolsRelay>();
    QVERIFY(m_relay->isListening());
    QVERIFY(m_server.listen());
    const QList<QPair<QByteArray, QByteArray>> html{{"Content-Type", "text/html"}};
    // Doubles as the marker page of pageSourcesOfIdleLoads(), which tells its copies from others
    // by the title "Start".
    m_server.setResponse("/", 200, page("Start"), html);
    m_server.setResponse("/second", 200, page("Second"), html);
    // Addresses no other case loads: the recorder writes rows in its own time.
    m_server.setResponse("/shown", 200, page("Shown"), html);
    m_server.setResponse("/hidden", 200, page("Hidden"), html);
    m_server.setResponse("/untitled", 200, "<html><body>no title</body></html>", html);
    // The marker script names the page when scripts run.
    // Its frame comes from another domain, itself without settings.
    m_server.setResponse("/marker", 200,
                         page("Unmarked", "<script>document.title = 'Marked'</script>"
                                          "<iframe src='" + m_server.url("/framed", "frames.localhost").toUtf8()
                                          + "'></iframe>"),
                         html);
    // Taller than the view a page run sizes for itself: the run has to scroll it, and the
    // page says when it has been.
    m_server.setResponse("/tall", 200,
                         page("Tall", "<div style='height:6000px;background:linear-gradient("
                                      "white, navy)'>top</div><script>addEventListener("
                                      "'scroll', () => { if (scrollY > 0) document.title = "
                                      "'Scrolled' })</script>"),
                         html);
    // The C++ literal leaves a backslash and an n in the page, which the script turns into a real
    // line break. The page thus logs two lines of text, the second looking like a record of the
    // program's own.
    m_server.setResponse("/console", 200,
                         page("Console", "<script>console.log('said\\nForged program line')"
                                         "</script>"),
                         html);
    // The button fills the area from (0,0) to (100,40), so the point (50,20) clicked by
    // pageClosingItsWindowClosesTheTab() is its centre.
    m_server.setResponse("/closing", 200,
                         page("Closing", "<button onclick='window.close()' "
                                         "style='position:absolute;left:0;top:0;width:100px;"
                                         "height:40px'>close</button>"),
                         html);
    m_server.setResponse("/framed", 200, page("Framed"), html);
    // Each of these pages has a title of its own, because the title is all that tells one saved
    // page source from another.
    m_server.setResponse("/afterscroll", 200, page("After scroll"), html);
    m_server.setResponse("/front", 200, page("Front"), html);
    m_server.setResponse("/behind", 200, page("Behind"), html);
    // Prints while it loads, so the case needs no click.
    m_server.setResponse("/print", 200, page("Print", "<script>window.print()</script>"), html);
    // The absolute positions are a contract with the cases, which click fixed points: (30,20) on
    // the text, (20,68) on the link, (40,140) in the image spanning 10 to 70 by 110 to 170, and
    // (50,230) in the video spanning 10 to 90 by 200 to 260. Move an element and those points must
    // move too.
    m_server.setResponse(
        "/targets", 200,
        page("Targets",
             "<p style='position:absolute;left:10px;top:10px;margin:0'>plain words here</p>"
             "<a href='/second' style='position:absolute;left:10px;top:60px'>a link</a>"
             "<img src='/image.svg' style='position:absolute;left:10px;top:110px;"
             "width:60px;height:60px'>"
             "<video src='/none.webm' style='position:absolute;left:10px;top:200px;"
             "width:80px;height:60px;background:grey'></video>"),
        html);
    // The type has to be named: an img element does not draw SVG that is served as something else.
    m_server.setResponse("/image.svg", 200,
                         "<svg xmlns='http://www.w3.org/2000/svg' width='60' height='60'>"
                         "<rect width='60' height='60' fill='red'/></svg>",
                         {{"Content-Type", "image/svg+xml"}});

    // The agent is part of the configuration from the start, and the domain settings are written
    // before open(), so the controller comes up with both in place.
    m_fixture = std::make_unique<QuillonFixture>(QuillonFixture::Kind::Web,
                                                 QMap<QString, QString>{}, configWithAgent());
    QVERIFY(m_fixture->isValid());
    QVERIFY(m_fixture->writeDomainSettings(
        {QJsonObject{{JsOffHost, QJsonObject{{"js.disabled", true}}}}}));
    m_quillon = m_fixture->open();
    QVERIFY(m_quillon);
    // Installed once for the whole run, so the script gathers the calls of all cases. A case that
    // looks at the first call has to clear the list beforehand.
    m_script = std::make_shared<ScriptedReviewDialogs::Script>();
    m_quillon->setReviewDialogs(std::make_unique<ScriptedReviewDialogs>(m_script));
}

void TestWebTab::init()
{
    QQmlComponent component(m_fixture->engine());
    // The address is made up, yet it matters: QML looks for types that no import brings in beside
    // the document, so WebTab and RendererCrashMessage can be found in qrc:/.
    component.setData(TabHost, QUrl(QStringLiteral("qrc:/TabHost.qml")));
    m_window.reset(qobject_cast<QQuickWindow *>(component.create()));
    // create() gives null when the text does not compile or a type is missing, and errorString()
    // then names the place.
    QVERIFY2(m_window, qPrintable(component.errorString()));
    // Clicks and screenshots need a window that the display really shows.
    QVERIFY(QTest::qWaitForWindowExposed(m_window.get()));
}

void TestWebTab::cleanup()
{
    // Replies may still be held from uncapturableStartPageIsNotLoaded(). Letting them go here
    // rather than in the case covers a case that fails halfway.
    m_relay->release();
    m_window.reset();
    // refusedClientIsNeverContacted() ends with navigation switched off, and the next case would
    // inherit that.
    m_quillon->setCanNavigate(true);
}

void TestWebTab::cleanupTestCase()
{
    // Ends the fixture explicitly while the server and the relay are still alive, instead of
    // leaving it to the order in which the members are destroyed.
    m_fixture.reset();
}

// Only a "url" property is waited for. With "initialUrl" the tab comes back at once, so that a
// case can watch the start itself. Null means that the tab could not be created or that its start
// address failed or did not finish in time.
QObject *TestWebTab::openTab(bool split, const QVariantMap &properties)
{
    // QML functions without declared types take and return QVariant. The arguments are wrapped
    // accordingly, since other types would not match the function and the call would fail.
    QVariant tab;
    QMetaObject::invokeMethod(m_window.get(), "openTab", Q_RETURN_ARG(QVariant, tab),
                              Q_ARG(QVariant, split), Q_ARG(QVariant, properties));
    QObject *opened = tab.value<QObject *>();
    const QString start = properties.value(QStringLiteral("url")).toString();
    if (!opened || start.isEmpty())
        return opened;
    // Navigated on before its start page committed, the view's address would
    // turn back to the start page and then come again.
    QSignalSpy loads(viewOf(opened), SIGNAL(loadingChanged(QWebEngineLoadingInfo)));
    return loadEnds(loads, start) ? opened : nullptr;
}

QQuickItem *TestWebTab::viewOf(QObject *tab) const
{
    return tab->property("webEngineView").value<QQuickItem *>();
}

// Navigates the tab and waits for the load to end; true when it succeeded.
bool TestWebTab::loadIn(QObject *tab, const QString &url)
{
    // The spy must exist before the address is set, otherwise an early report of the new load
    // could be missed.
    QSignalSpy loads(viewOf(tab), SIGNAL(loadingChanged(QWebEngineLoadingInfo)));
    tab->setProperty("url", QUrl(url));
    return loadEnds(loads, url);
}

// The view's state alone also holds while an earlier load's end still shows:
// only the end the view reports for this address counts.
bool TestWebTab::loadEnds(QSignalSpy &loads, const QString &url)
{
    // LoadStartedStatus serves as "no end seen yet". A stopped or failed load ends the wait as
    // well, but the final comparison then returns false at once instead of using up the timeout.
    QWebEngineLoadingInfo::LoadStatus status = QWebEngineLoadingInfo::LoadStartedStatus;
    // Walks through all reports so far at each poll. With several ends for the address the last
    // one decides: started, failed, started, succeeded counts as succeeded.
    const auto ended = [&] {
        for (const QList<QVariant> &arguments : std::as_const(loads)) {
            // No default constructor: read in place.
            const auto &info = *static_cast<const QWebEngineLoadingInfo *>(arguments[0].constData());
            if (info.url() == QUrl(url) && info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                status = info.status();
        }
        return status != QWebEngineLoadingInfo::LoadStartedStatus;
    };
    return SignalWait::polling(ended, 30000, 50)
           && status == QWebEngineLoadingInfo::LoadSucceededStatus;
}

QObject *TestWebTab::contentChild(const QString &objectName) const
{
    QObject *content = m_window->findChild<QObject *>(QStringLiteral("content"));
    return content ? content->findChild<QObject *>(objectName) : nullptr;
}

bool TestWebTab::chooseFromContextMenu(QObject *tab, const QPointF &at,
                                       const QString &entryName,
                                       const std::function<bool()> &outcome)
{
    // The point is given in the view's coordinates. The scene's coordinates are those of the
    // window, which is what the simulated mouse expects.
    const QPoint onPage = viewOf(tab)->mapToScene(at).toPoint();
    // Set by shown() at each check and used by the click that follows. It is looked up anew every
    // time, because a menu that closed and came again may have new entries.
    QQuickItem *entry = nullptr;
    QRectF lastPlace;
    // Open, and in place: the menu lays its entries out after it has come in.
    const auto shown = [&] {
        entry = qobject_cast<QQuickItem *>(tab->findChild<QObject *>(entryName));
        QObject *menu = entry ? entry->property("menu").value<QObject *>() : nullptr;
        if (!entry || !entry->isVisible() || !entry->isEnabled() || !menu
            || !menu->property("opened").toBool())
            return false;
        // Two checks in a row must find the entry at the same place. An entry first seen at y =
        // 180 and then at y = 200 is still moving; only a second look at y = 200 lets the click go
        // ahead.
        const QRectF place = entry->mapRectToScene(entry->boundingRect());
        const bool settled = place == lastPlace;
        lastPlace = place;
        return settled;
    };
    // A click may come before the page or the menu takes input; one that misses the entry
    // closes the menu, which then comes again.
    const bool triggered = SignalWait::polling([&] {
        // A menu that is already open is used as it is, since another right click outside it would
        // only close it.
        if (!shown()) {
            QTest::mouseClick(m_window.get(), Qt::RightButton, {}, onPage);
            if (!SignalWait::polling(shown, 2000, 50))
                return false;
        }
        // The signal may come while mouseClick() is still running. The spy therefore exists before
        // the click and is asked for what it already holds, because wait() reacts only to a
        // further signal. If neither brings one, the next round starts over.
        QSignalSpy triggers(entry, SIGNAL(triggered()));
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                          entry->mapToScene(QPointF(entry->width() / 2, entry->height() / 2))
                              .toPoint());
        return !triggers.isEmpty() || triggers.wait(500);
    }, 30000, 0);
    // Once triggered, the entry is not clicked again: a repeated action would add a second request
    // or call, and the cases count those. From here on the outcome is only waited for.
    return triggered && SignalWait::polling(outcome, 30000, 20);
}

QStringList TestWebTab::pageSources() const
{
    // A folder that does not exist yet gives an empty list, so this also works before the first
    // copy is made.
    return QDir(m_fixture->acquisitionFolder() + QStringLiteral("/Pages-Source-Code"))
        .entryList(QDir::Files);
}

int TestWebTab::pageSourcesWith(const QStringList &earlier, const QByteArray &marker) const
{
    const QDir folder(m_fixture->acquisitionFolder() + QStringLiteral("/Pages-Source-Code"));
    // A copy that is still being written may lack the marker. It is then not counted and turns up
    // in a later poll, which is why callers put this call inside a wait.
    int found = 0;
    for (const QString &name : pageSources()) {
        QFile file(folder.filePath(name));
        if (!earlier.contains(name) && file.open(QIODevice::ReadOnly)
            && file.readAll().contains(marker))
            ++found;
    }
    return found;
}

QStringList TestWebTab::custodyRows(const QString &description) const
{
    // The description is a LIKE pattern: "Browser Navigation Requested" must match as a whole,
    // while a text ending in a percent sign leaves the rest open. The table is read anew at each
    // call, so polling sees rows written in the meantime, and ordering by id keeps them in the
    // order of their writing.
    return runSqlite3(m_fixture->databasePath(),
                      QStringLiteral("SELECT URL FROM ChainOfCustody "
                                     "WHERE Event_Description LIKE '%1' ORDER BY id;")
                          .arg(description));
}

QImage TestWebTab::grab(const QString &name)
{
    const QImage image = m_window->grabWindow();
    // The variable sends the pictures elsewhere, and without it they go below the build directory.
    // Neither creating the folder nor saving is checked, so a picture that cannot be written does
    // not fail a case.
    QString folder = qEnvironmentVariable("NORVA_TEST_ARTIFACTS");
    if (folder.isEmpty())
        folder = QStringLiteral(TEST_BUILD_DIR "/test-artifacts/webwindow");
    QDir().mkpath(folder);
    image.save(folder + QLatin1Char('/') + name + QStringLiteral(".png"));
    return image;
}

void TestWebTab::startsOnItsProfileThenLoadsTheStartPage()
{
    // Has to be in place before the tab is opened, since the start-up records are written while it
    // is being created.
    LogCapture log;
    // Drops what earlier cases asked for, so that the first request below belongs to this tab.
    m_server.clearRequests();
    const QString start = m_server.url("/");
    QObject *tab = openTab(false, {{"initialUrl", start}});
    QVERIFY(tab);
    // openTab() does not wait for an "initialUrl", so the page's title is the sign that it has
    // loaded.
    QVERIFY(SignalWait::polling([&] { return tab->property("title").toString() == "Start"; },
                                60000, 50));
    QVERIFY(tab->property("initialNavigationStarted").toBool());

    QStringList stages = startupStages(log);
    // Left out of the comparison, so its place among the other stages does not matter here.
    stages.removeAll(QStringLiteral("view-attached"));
    // What counts is that "profile-ready" comes before "initial-url-assigned". Stages after the
    // fourth are free, and fewer than four make the comparison fail.
    QCOMPARE(stages.mid(0, 4), (QStringList{"view-component-completed", "profile-before",
                                            "profile-ready", "initial-url-assigned"}));
    const QList<LocalHttpServer::Request> requests = m_server.requests();
    QVERIFY(!requests.isEmpty());
    QCOMPARE(requests.first().target, QByteArray("/"));
    // The very first request already carries the configured agent, so the profile was set up
    // before anything was fetched.
    QCOMPARE(QString::fromUtf8(requests.first().header("User-Agent")), MainAgent);
    grab(QStringLiteral("webtab-start-page"));
}

void TestWebTab::uncapturableStartPageIsNotLoaded()
{
    // Held before the tab exists, so the engine's acknowledgement cannot get through first.
    // cleanup() releases the replies.
    m_relay->holdReplies(QStringLiteral("Network.enable"));
    const QString start = m_server.url("/uncaptured");
    QObject *tab = openTab(false, {{"initialUrl", start}});
    QVERIFY(tab);
    QObject *notice = nullptr;
    // Waits longer than other cases do, because the notice comes only after the tab has given up
    // on the acknowledgement.
    QVERIFY(SignalWait::polling([&] { return (notice = contentChild("refusalNotice")); },
                                90000, 50));
    const QString message = notice->property("message").toString();
    QVERIFY2(message.startsWith(
                 QLatin1String("Page not loaded: its traffic could not be captured (the engine "
                               "has not acknowledged Network.enable")),
             qPrintable(message));
    // A popup counts as visible from the moment it begins to open, but as opened only once its
    // transition is done. Either is enough here.
    QVERIFY(notice->property("opened").toBool() || notice->property("visible").toBool());
    grab(QStringLiteral("webtab-uncapturable-start-page"));
    // The chain of custody says so too, in the recorder's time.
    QVERIFY(SignalWait::polling(
        [&] {
            return custodyRows(QStringLiteral("Page not loaded: its traffic could not be "
                                              "captured%"))
                .contains(start);
        },
        10000, 50));
    // No other case asks for this address, so the whole request list can be searched without
    // clearing it first.
    for (const LocalHttpServer::Request &request : m_server.requests())
        QVERIFY(request.target != "/uncaptured");
    QCOMPARE(tab->property("url").toUrl(), QUrl(QStringLiteral("about:blank")));
    QMetaObject::invokeMethod(notice, "close");
}

void TestWebTab::addressesAndLoadsReachTheChainOfCustody()
{
    QObject *shown = openTab(false, {{"url", "about:blank"}});
    QObject *background = openTab(true, {{"url", "about:blank"}});
    QVERIFY(shown && background);
    // Hidden before either load begins, so that the second load runs in the background from start
    // to end.
    background->setProperty("visible", false);
    const QString first = m_server.url("/shown");
    const QString second = m_server.url("/hidden");
    QVERIFY(loadIn(shown, first));
    QVERIFY(loadIn(background, second));

    // The hidden tab's rows come like the shown one's; the recorder writes them in its time.
    const QStringList wanted{first, second};
    // The table also holds the rows of earlier cases and of the blank start pages, so only the two
    // addresses of this case are kept. A doubled row would stay in the list and break the
    // comparison.
    const auto rowsOf = [&](const QString &description) {
        QStringList urls = custodyRows(description);
        urls.removeIf([&](const QString &url) { return !wanted.contains(url); });
        return urls;
    };
    for (const QString description : {"Browser Navigation Requested", "Page load succeeded"}) {
        // The result of the wait is left unused on purpose: the comparison below fails by itself
        // and prints both lists. The loads ran one after the other, so the order is fixed.
        SignalWait::polling([&] { return rowsOf(description) == wanted; }, 10000, 50);
        QCOMPARE(rowsOf(description), wanted);
    }
}

void TestWebTab::titles_data()
{
    // "none": an acquisition tab without a start address; empty: left on "about:blank"
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("title"); // "address": the page's address

    QTest::newRow("no start address") << "none" << "";
    QTest::newRow("blank page") << QString() << "New tab";
    QTest::newRow("page title") << "/second" << "Second";
    QTest::newRow("page without a title") << "/untitled" << "address";
}

void TestWebTab::titles()
{
    QFETCH(QString, path);
    QFETCH(QString, title);

    const bool started = path != QLatin1String("none");
    QObject *tab = openTab(false, started ? QVariantMap{{"url", "about:blank"}}
                                          : QVariantMap{{"initialUrl", ""}});
    QVERIFY(tab);
    if (started && !path.isEmpty())
        QVERIFY(loadIn(tab, m_server.url(path)));
    // The engine names an untitled page by its address without the scheme.
    if (title == QLatin1String("address"))
        QVERIFY(m_server.url(path).endsWith(tab->property("title").toString()));
    else
        QCOMPARE(tab->property("title").toString(), title);
    // Without a start address the tab has not navigated at all: its address is an empty QUrl, not
    // "about:blank", and it shows its own icon.
    if (!started) {
        QVERIFY(!tab->property("initialNavigationStarted").toBool());
        QCOMPARE(tab->property("url").toUrl(), QUrl());
        QCOMPARE(tab->property("favicon").toString(), QStringLiteral("qrc:/svg/sablonet_logo.svg"));
    }
}

void TestWebTab::scriptsFollowTheMainFramesDomain()
{
    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    QQuickItem *view = viewOf(tab);
    // The same settings object is read after both loads, which makes this a test of one tab being
    // switched off and on again.
    QObject *settings = view->property("settings").value<QObject *>();

    // Off for the scriptless domain, its other-domain frame leaving them off.
    QVERIFY(loadIn(tab, m_server.url("/marker", JsOffHost)));
    // The title tells what really happened in the page, the property what the engine was told.
    // With the script run, the title would be "Marked".
    QCOMPARE(tab->property("title").toString(), QStringLiteral("Unmarked"));
    QCOMPARE(settings->property("javascriptEnabled").toBool(), false);
    // On again for a domain without settings.
    QVERIFY(loadIn(tab, m_server.url("/marker")));
    // The script changes the title on its own, and that change may reach the tab after the end of
    // the load.
    QVERIFY(SignalWait::polling([&] { return tab->property("title").toString() == "Marked"; },
                                10000, 50));
    QCOMPARE(settings->property("javascriptEnabled").toBool(), true);
}

void TestWebTab::refusedClientIsNeverContacted()
{
    // A bare socket in the refused client's place. No connection is ever taken from it, so a
    // single attempt remains visible in hasPendingConnections().
    QTcpServer listener;
    QVERIFY(listener.listen(QHostAddress::LocalHost));
    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    const QString host = QStringLiteral("127.0.0.1:%1").arg(listener.serverPort());
    // Points the tab's check at the local listener, so the case works without reaching a public
    // service.
    tab->setProperty("refusedClientHost", host);
    const QString start = m_server.url("/refusedlink");
    // Set here and not in initTestCase(), because the link contains the listener's port, which is
    // known only now.
    m_server.setResponse("/refusedlink", 200,
                         page("Links", "<a href='https://" + host.toUtf8() + "/k/#chat' "
                                       "style='position:absolute;left:10px;top:10px'>chat</a>"),
                         {{"Content-Type", "text/html"}});
    QVERIFY(loadIn(tab, start));
    const QPoint onLink = viewOf(tab)->mapToScene(QPointF(20, 18)).toPoint();
    // A click may come before the page takes input: clicked until the notice shows.
    QObject *notice = nullptr;
    QVERIFY(SignalWait::polling([&] {
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, onLink);
        return SignalWait::polling([&] { return (notice = contentChild("refusalNotice")); },
                                   1000, 20);
    }, 30000, 0));
    QCOMPARE(notice->property("message").toString(),
             QStringLiteral("Telegram K is not supported by this version of Sablonet, please use "
                            "Telegram A"));
    QVERIFY(notice->property("opened").toBool() || notice->property("visible").toBool());
    grab(QStringLiteral("webtab-refused-client"));
    // The click has not moved the tab off the page that holds the link.
    QCOMPARE(tab->property("url").toUrl(), QUrl(start));
    QMetaObject::invokeMethod(notice, "close");
    // A later page loads; the refused one was never asked for.
    QVERIFY(loadIn(tab, m_server.url("/second")));
    // Looked at only after another page has loaded, which gives a late connection time to show up.
    QVERIFY(!listener.hasPendingConnections());

    // During a capture the check is skipped.
    QVERIFY(loadIn(tab, start));
    // From here the same link must be followed. The arriving connection is proof enough, as the
    // listener never answers and no page can come of it. cleanup() switches navigation on again.
    m_quillon->setCanNavigate(false);
    QVERIFY(SignalWait::polling([&] {
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, onLink);
        return SignalWait::until(&listener, &QTcpServer::newConnection,
                                 [&] { return listener.hasPendingConnections(); }, 1000);
    }, 30000, 0));
}

void TestWebTab::contextMenuEntriesFollowTheTarget_data()
{
    QTest::addColumn<QPoint>("point");
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("separators");

    // The entries found on every target. Rows for special targets insert theirs into a copy of
    // this list.
    const QStringList common{"Back", "Forward", "Reload", "Copy", "Paste", "Scroll",
                             "Scroll Element"};
    QStringList link = common;
    // Inserting twice at the same index puts the later entry first: Reload, "Open Link in New
    // Tab", "Copy Link URL", Copy. In the same way index 5 places "Copy Image" and then "Copy
    // Image URL" between Paste and Scroll.
    link.insert(3, "Copy Link URL");
    link.insert(3, "Open Link in New Tab");
    QStringList image = common;
    image.insert(5, "Copy Image URL");
    image.insert(5, "Copy Image");

    QTest::newRow("text") << QPoint(30, 20) << common << 2;
    QTest::newRow("link") << QPoint(20, 68) << link << 3;
    QTest::newRow("image") << QPoint(40, 140) << image << 3;
    // A video is expected to offer the same entries as an image.
    QTest::newRow("video") << QPoint(50, 230) << image << 3;
}

void TestWebTab::contextMenuEntriesFollowTheTarget()
{
    QFETCH(QPoint, point);
    QFETCH(QStringList, entries);
    QFETCH(int, separators);

    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    QVERIFY(loadIn(tab, m_server.url("/targets")));
    QQuickItem *view = viewOf(tab);
    QObject *menu = nullptr;
    // The menu is recognised by its contextMenuRequest property among the view's direct QObject
    // children. A popup is not a visual child, so childItems() would not list it.
    for (QObject *child : view->children()) {
        if (child->metaObject()->indexOfProperty("contextMenuRequest") >= 0)
            menu = child;
    }
    QVERIFY(menu);
    const QPoint at = view->mapToScene(point).toPoint();
    QVERIFY(SignalWait::polling([&] {
        QTest::mouseClick(m_window.get(), Qt::RightButton, {}, at);
        return SignalWait::polling([&] { return menu->property("opened").toBool(); }, 1000, 20);
    }, 30000, 0));

    QStringList shown;
    int shownSeparators = 0;
    // The count includes entries hidden for this target, which is why the loop skips invisible
    // ones instead of comparing the number directly.
    const int count = menu->property("count").toInt();
    for (int i = 0; i < count; ++i) {
        QQuickItem *item = nullptr;
        QMetaObject::invokeMethod(menu, "itemAt", Q_RETURN_ARG(QQuickItem *, item), Q_ARG(int, i));
        if (!item || !item->property("visible").toBool())
            continue;
        // Separators have no text property, and that is what tells them from entries.
        if (item->metaObject()->indexOfProperty("text") >= 0)
            shown << item->property("text").toString();
        else
            ++shownSeparators;
    }
    QCOMPARE(shown, entries);
    QCOMPARE(shownSeparators, separators);
    grab(QStringLiteral("webtab-context-menu-") + QString::fromLatin1(QTest::currentDataTag()));
    QTest::keyClick(m_window.get(), Qt::Key_Escape);
}

void TestWebTab::printShowsTheDisabledNotice()
{
    // Messages of earlier cases are dropped, so that the first one below comes from this page.
    m_script->calls.clear();
    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    QVERIFY(loadIn(tab, m_server.url("/print")));
    QVERIFY(SignalWait::polling(
        [&] { return !m_script->callsOf(ScriptedReviewDialogs::Call::Message).isEmpty(); },
        10000, 20));
    QCOMPARE(m_script->callsOf(ScriptedReviewDialogs::Call::Message).first().text,
             QStringLiteral("This function is disabled."));
}

void TestWebTab::consoleMessageIsOneLogRecord()
{
    LogCapture log;
    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    QVERIFY(loadIn(tab, m_server.url("/console")));
    // Searches for the second half of the logged text, so a record is found whether the line break
    // was kept or escaped.
    const auto forged = [&log] {
        return log.messagesContaining(QStringLiteral("Forged program line"));
    };
    QVERIFY(SignalWait::polling([&] { return !forged().isEmpty(); }, 10000, 20));
    // Had the break been written as it came, the second half would stand on a line of its own.
    // Expected is one record in which the break appears as a backslash and an n.
    QCOMPARE(forged().size(), 1);
    QVERIFY(!forged().first().contains(QLatin1Char('\n')));
    QVERIFY(forged().first().contains(QStringLiteral("said\\nForged program line")));
}

void TestWebTab::hoveredLinkShowsInTheBubble()
{
    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    QVERIFY(loadIn(tab, m_server.url("/targets")));
    QQuickItem *view = viewOf(tab);
    auto *bubble = qobject_cast<QQuickItem *>(
        static_cast<QObject *>(tab)->findChild<QObject *>(QStringLiteral("statusBubble")));
    QVERIFY(bubble);
    QVERIFY(!bubble->isVisible());
    const QPoint onLink = view->mapToScene(QPointF(20, 68)).toPoint();
    QVERIFY(SignalWait::polling([&] {
        // Each round moves the pointer one pixel aside and back. Repeating the same position could
        // pass without a hover event, and the page may not have been ready for the first one.
        QTest::mouseMove(m_window.get(), onLink + QPoint(1, 0));
        QTest::mouseMove(m_window.get(), onLink);
        return bubble->isVisible();
    }, 30000, 100));
    QObject *text = tab->findChild<QObject *>(QStringLiteral("statusText"));
    QCOMPARE(text->property("text").toString(), m_server.url("/second"));
    // The bubble keeps a width of at least 260 however short the address is.
    QVERIFY(bubble->width() >= 260);
    grab(QStringLiteral("webtab-status-bubble"));
    // An empty spot of the page that still lies within the tab: the host is 900 wide and each side
    // takes half of it, 450.
    const QPoint away = view->mapToScene(QPointF(300, 400)).toPoint();
    QVERIFY(SignalWait::polling([&] {
        QTest::mouseMove(m_window.get(), away);
        return !bubble->isVisible();
    }, 10000, 100));
}

void TestWebTab::linkOpensInANewTab()
{
    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    QVERIFY(loadIn(tab, m_server.url("/targets")));
    QObject *content = m_window->findChild<QObject *>(QStringLiteral("content"));
    const auto requested = [content] { return content->property("requestedUrls").toStringList(); };
    QVERIFY(chooseFromContextMenu(tab, QPointF(20, 68), "contextOpenLinkInNewTab",
                                  [&] { return !requested().isEmpty(); }));
    // Compares the whole list, so a second request for the same link would fail as well.
    QCOMPARE(requested(), QStringList{m_server.url("/second")});
}

void TestWebTab::closeShortcutActsOnTheShownIdleTab_data()
{
    QTest::addColumn<bool>("shown");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("closes");

    // The only row that closes. The other two change one condition each, so a failure points to
    // the condition that was ignored.
    QTest::newRow("shown, idle") << true << false << true;
    QTest::newRow("hidden") << false << false << false;
    QTest::newRow("busy") << true << true << false;
}

void TestWebTab::closeShortcutActsOnTheShownIdleTab()
{
    QFETCH(bool, shown);
    QFETCH(bool, busy);
    QFETCH(bool, closes);

    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    tab->setProperty("visible", shown);
    // Attached before the key is pressed, so that no signal is lost.
    QSignalSpy closing(tab, SIGNAL(closeRequested()));
    m_quillon->setIsBusy(busy);
    // Key shortcuts work only in the active window, and being exposed does not make it active.
    m_window->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_window.get()));
    // The platform is asked for its key sequence, as the standard one for closing is not the same
    // everywhere.
    const QList<QKeySequence> keys = QKeySequence::keyBindings(QKeySequence::Close);
    QVERIFY(!keys.isEmpty());
    QTest::keySequence(m_window.get(), keys.first());
    // Put back before the comparison, because a failing one leaves the function and the shared
    // controller would stay busy for the next case.
    m_quillon->setIsBusy(false);
    QCOMPARE(closing.size(), closes ? 1 : 0);
}

void TestWebTab::pageClosingItsWindowClosesTheTab()
{
    // Opened on the page itself: a script may close only a window whose
    // history holds its page alone.
    const QStringList earlier = pageSources();
    QObject *tab = openTab(false, {{"url", m_server.url("/closing")}});
    QVERIFY(tab);
    // The load's page source is copied first: the page closing itself would end the copy.
    QVERIFY(SignalWait::polling(
        [&] { return pageSourcesWith(earlier, "<title>Closing</title>") == 1; }, 30000, 50));
    // Created after the load, just before the clicks that are to cause the signal.
    QSignalSpy closing(tab, SIGNAL(closeRequested()));
    const QPoint onButton = viewOf(tab)->mapToScene(QPointF(50, 20)).toPoint();
    // The page may not take input yet, so the button is clicked again after every second without a
    // signal.
    QVERIFY(SignalWait::polling([&] {
        QTest::mouseClick(m_window.get(), Qt::LeftButton, {}, onButton);
        return closing.wait(1000);
    }, 30000, 0));
}

void TestWebTab::rowsAndBubbleTurnWhiteInScreenshotMode()
{
    m_quillon->setIsURLShown(true);
    m_quillon->setIsUAShown(true);
    m_fixture->configuration()->setLastDefaultAgent(MainAgent);
    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    QVERIFY(loadIn(tab, m_server.url("/targets")));
    // With both rows shown, the page begins 60 below the tab's top edge.
    QCOMPARE(tab->property("webContentTopInset").toReal(), 60.0);
    auto *urlRow = qobject_cast<QQuickItem *>(tab->findChild<QObject *>("urlRow"));
    auto *uaField = qobject_cast<QQuickItem *>(tab->findChild<QObject *>("textUa"));
    QVERIFY(urlRow && uaField);
    QCOMPARE(uaField->property("text").toString(), MainAgent);
    grab(QStringLiteral("webtab-rows"));

    m_quillon->setIsScreenshot(true);
    // Picture and colours are taken while the mode is on. The flags are cleared next and the
    // checks come last, since a failing check would otherwise leave later cases in screenshot
    // mode.
    const QImage image = grab(QStringLiteral("webtab-rows-screenshot"));
    const bool whiteRow = urlRow->property("color").value<QColor>() == QColor(Qt::white);
    const bool blackText = uaField->property("color").value<QColor>() == QColor(Qt::black);
    m_quillon->setIsScreenshot(false);
    m_quillon->setIsURLShown(false);
    m_quillon->setIsUAShown(false);
    // A point near the right end of the row, three pixels below its top. The picture there shows
    // what was drawn, while the properties show only what was set.
    const QPointF inRow = urlRow->mapToScene(QPointF(urlRow->width() - 60, 3));
    QCOMPARE(image.pixelColor(inRow.toPoint()), QColor(Qt::white));
    QVERIFY(whiteRow);
    QVERIFY(blackText);
}

void TestWebTab::scrollOptions_data()
{
    QTest::addColumn<bool>("accepted");

    QTest::newRow("CANCEL: no record and no run") << false;
    QTest::newRow("OK: a scroll-only run") << true;
}

// The context menu's whole-page scroll: a run without evidence once the options are
// accepted, after which idle loads keep their page sources again.
void TestWebTab::scrollOptions()
{
    QFETCH(bool, accepted);

    LogCapture log;
    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    const QString tall = m_server.url("/tall");
    QVERIFY(loadIn(tab, tall));
    const QString optionsRow = QStringLiteral("Autoscroll options selected: Mode: Page; Scroll "
                                              "only: Yes; Page shots: No; Source code: No%");
    // The table keeps the rows of earlier runs, so the expected number is counted from here.
    const int rowsBefore = custodyRows(optionsRow).size();
    QQuickItem *choice = nullptr;
    QVERIFY(chooseFromContextMenu(tab, QPointF(100, 100), "contextScroll", [&] {
        choice = qobject_cast<QQuickItem *>(
            contentChild(accepted ? "pageShotOptionsOk" : "pageShotOptionsCancel"));
        return choice && choice->isVisible();
    }));
    if (!accepted)
        grab(QStringLiteral("webtab-scroll-options"));
    // The button was found by the outcome function above, and its centre is clicked.
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                      choice->mapToScene(QPointF(choice->width() / 2, choice->height() / 2))
                          .toPoint());
    // Waits until the dialog no longer exists, not merely until it is hidden.
    QVERIFY(SignalWait::polling([&] { return !contentChild("pageShotOptions"); }, 10000, 20));

    // Noted before the run begins, so a page source saved by the run itself would count as new.
    const QStringList earlier = pageSources();
    if (accepted) {
        const auto runs = [&log] {
            return log.messagesContaining(QStringLiteral("Autoscroll capture run="));
        };
        QVERIFY(SignalWait::polling([&] { return !runs().isEmpty(); }, 30000, 20));
        // The blank after "evidence=" is the point: the list of evidence is empty, so the run only
        // scrolls.
        QVERIFY2(runs().first().contains(QStringLiteral(" evidence= mode=page")),
                 qPrintable(runs().first()));
        // The page does not grow: one look at its bottom is enough.
        m_quillon->vevovovir()->setPageShotRetriesMax(0);
        // The title comes from the page's own scroll listener, which makes it proof that the page
        // was really scrolled.
        QVERIFY(SignalWait::polling(
            [&] { return tab->property("title").toString() == "Scrolled"; }, 30000, 20));
        // This record marks the end of the run. Only after it can the controller be expected to be
        // idle, free to navigate and out of screenshot mode.
        QVERIFY(SignalWait::polling([&] {
            return !log.messagesContaining(QStringLiteral("native-just-scroll-cleanup")).isEmpty();
        }, 60000, 50));
        QVERIFY(!m_quillon->isBusy());
        QVERIFY(m_quillon->canNavigate());
        QVERIFY(!m_quillon->isScreenshot());
    }
    // A page of its own loaded after: its idle copy is kept, and nothing of a cancelled
    // run came before it.
    QVERIFY(loadIn(tab, m_server.url("/afterscroll")));
    QVERIFY(SignalWait::polling(
        [&] { return pageSourcesWith(earlier, "<title>After scroll</title>") == 1; }, 20000, 50));
    // Accepted options add one row, cancelled ones none. In the cancelled case the wait below
    // holds at once, and the page load and its copy just before have given the recorder time to
    // write a row that should not be there.
    const int rowsAfter = rowsBefore + (accepted ? 1 : 0);
    QVERIFY(SignalWait::polling([&] { return custodyRows(optionsRow).size() >= rowsAfter; },
                                10000, 50));
    const QStringList rows = custodyRows(optionsRow);
    QCOMPARE(rows.size(), rowsAfter);
    if (accepted)
        QCOMPARE(rows.last(), tall);
    // Checked at the very end, so that a run starting late after a cancel is caught too.
    QCOMPARE(log.messagesContaining(QStringLiteral("Autoscroll capture run=")).size(),
             accepted ? 1 : 0);
}

// The entry hands over to the content's element flow with its own entry code and attempt;
// the page's preparation runs and ends with the controller idle.
void TestWebTab::scrollElementStartsTheContentsFlow()
{
    LogCapture log;
    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    QVERIFY(loadIn(tab, m_server.url("/tall")));
    QObject *content = m_window->findChild<QObject *>(QStringLiteral("content"));
    QQuickWindow *host = m_window.get();
    // The property stays undefined, which arrives here as an invalid QVariant, until the
    // preparation calls back. Validity therefore means "answered", and the value says whether the
    // page was ready.
    const auto ready = [host] { return host->property("elementScrollReady"); };
    QVERIFY(chooseFromContextMenu(tab, QPointF(100, 100), "contextScrollElement",
                                  [&] { return ready().isValid(); }));
    QCOMPARE(ready().toBool(), true);
    // The host's beginElementAutoscroll() only returns 0 + 1 and does not store it, so a 1 here
    // was written by the tab.
    QCOMPARE(host->property("elementAutoscrollAttempt").toInt(), 1);
    const QVariantList calls = content->property("calls").toList();
    // Exactly two calls in this order: the attempt is begun with entry code 3, then the scroll
    // starts with the number that the first call returned.
    QCOMPARE(calls.size(), 2);
    QCOMPARE(calls.at(0).toList(), (QVariantList{"beginElementAutoscroll", 3}));
    QCOMPARE(calls.at(1).toList(), (QVariantList{"doElementScroll", true, 1}));
    // The blank after the 1 keeps attempts such as 10 or 12 from matching.
    const auto stageOf = [&log](const QString &stage) {
        return log.messagesContaining(QStringLiteral("stage %1 attempt 1 ").arg(stage)).size();
    };
    // The host does not trace this stage itself, unlike "scroll-entry" in the next check.
    QCOMPARE(stageOf(QStringLiteral("context-entry")), 1);
    QCOMPARE(stageOf(QStringLiteral("scroll-entry")), 1);
    QVERIFY(stageOf(QStringLiteral("preparation-callback")) == 1);
    QVERIFY(!m_quillon->isBusy());
    QVERIFY(m_quillon->canNavigate());
}

void TestWebTab::crawlStepOnAnUnchangedAddress_data()
{
    QTest::addColumn<bool>("clicker");
    QTest::addColumn<bool>("cancelled");
    QTest::addColumn<bool>("timerRuns");
    QTest::addColumn<bool>("stillCrawling");

    QTest::newRow("cancelled: the crawl ends") << false << true << false << false;
    QTest::newRow("clicker: the timer starts") << true << false << true << true;
}

// The page the crawler waits for loads again at the same address.
void TestWebTab::crawlStepOnAnUnchangedAddress()
{
    QFETCH(bool, clicker);
    QFETCH(bool, cancelled);
    QFETCH(bool, timerRuns);
    QFETCH(bool, stillCrawling);

    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    QVERIFY(loadIn(tab, m_server.url("/second")));
    QObject *crawler = m_quillon->property("crawler").value<QObject *>();
    QVERIFY(crawler);
    // Set by hand only after the first load, which would otherwise already count as the page the
    // crawler waits for.
    crawler->setProperty("isClicker", clicker);
    crawler->setProperty("isCanceled", cancelled);
    crawler->setProperty("isCrawling", true);
    crawler->setProperty("isWaiting", true);
    // Reloading leaves the address as it is, so no change of address can set off the step; the end
    // of the load has to.
    QMetaObject::invokeMethod(viewOf(tab), "reload");
    const bool stepped = SignalWait::polling(
        [crawler] { return !crawler->property("isWaiting").toBool(); }, 30000, 20);
    // Crawl and timer states are read at once, before the flags are cleared and before any check
    // can leave the function.
    const bool crawling = crawler->property("isCrawling").toBool();
    QObject *timer = tab->findChild<QObject *>(QStringLiteral("crawlTimer"));
    const bool running = timer && timer->property("running").toBool();
    // The crawler belongs to the shared controller, and a flag left set would make the next case's
    // loads count as crawl steps.
    for (const char *flag : {"isCrawling", "isWaiting", "isClicker", "isCanceled"})
        crawler->setProperty(flag, false);
    QVERIFY(stepped);
    QVERIFY(timer);
    QCOMPARE(running, timerRuns);
    QCOMPARE(crawling, stillCrawling);
}

void TestWebTab::pageSourcesOfIdleLoads_data()
{
    QTest::addColumn<QString>("address"); // a path of the server, or a whole address
    QTest::addColumn<bool>("busy");
    QTest::addColumn<int>("sources");

    QTest::newRow("page while idle") << "/second" << false << 1;
    QTest::newRow("page during a capture") << "/second" << true << 0;
    // Relies on nothing listening on port 1 of the machine, so that the connection fails.
    QTest::newRow("failed load") << "http://127.0.0.1:1/" << false << 0;
}

void TestWebTab::pageSourcesOfIdleLoads()
{
    QFETCH(QString, address);
    QFETCH(bool, busy);
    QFETCH(int, sources);

    const QDir folder(m_fixture->acquisitionFolder() + QStringLiteral("/Pages-Source-Code"));
    const qsizetype before = folder.entryList(QDir::Files).size();
    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    // The start page's own copy, taken once it loaded, is not one of the case's.
    QVERIFY(SignalWait::polling(
        [&] { return folder.entryList(QDir::Files).size() > before; }, 20000, 50));
    // The copies since then: of the marker page, and of any other.
    const QStringList earlier = folder.entryList(QDir::Files);
    // Sorts the new files by whether they are copies of the marker page, so copies(false) counts
    // everything else that was saved since the list was taken.
    const auto copies = [&](bool ofMarker) {
        int found = 0;
        for (const QString &name : folder.entryList(QDir::Files)) {
            QFile file(folder.filePath(name));
            if (earlier.contains(name) || !file.open(QIODevice::ReadOnly))
                continue;
            if (file.readAll().contains("<title>Start</title>") == ofMarker)
                ++found;
        }
        return found;
    };
    QQuickItem *view = viewOf(tab);
    // Set only after the start page's copy has been made, as a busy controller would have
    // prevented it.
    m_quillon->setIsBusy(busy);
    const QString url = address.startsWith('/') ? m_server.url(address) : address;
    tab->setProperty("url", QUrl(url));
    // loadIn() does not fit here, since it returns false for the row whose load is meant to fail.
    // It is enough that the view has stopped loading at the address.
    const bool ended = SignalWait::polling(
        [&] { return !view->property("loading").toBool() && view->property("url") == QUrl(url); },
        30000, 20);
    m_quillon->setIsBusy(false);
    QVERIFY(ended);
    // A page that should be copied gets the time for it before the tab moves on. With no copy
    // expected there is nothing to wait for, and the marker page below takes over that part.
    if (sources > 0)
        QVERIFY(SignalWait::polling([&] { return copies(false) >= sources; }, 20000, 50));
    // The marker page's copy comes after any copy of the page before it.
    QVERIFY(loadIn(tab, m_server.url("/")));
    QVERIFY(SignalWait::polling([&] { return copies(true) > 0; }, 20000, 50));
    // During a capture, for example, "/second" leaves nothing and "/" leaves its own copy, so the
    // marker count rises above 0 while this one stays at 0.
    QCOMPARE(copies(false), sources);
}

// Two tabs on one side: a background tab's load keeps its own page, not the newest tab's.
void TestWebTab::backgroundTabKeepsItsOwnPageSource()
{
    QObject *behind = openTab(false, {{"url", "about:blank"}});
    QObject *front = openTab(false, {{"url", "about:blank"}});
    QVERIFY(behind && front);
    // Hidden while the newer tab stays visible, so the two differ both in age and in being shown.
    behind->setProperty("visible", false);
    const QStringList earlier = pageSources();
    QVERIFY(loadIn(front, m_server.url("/front")));
    QVERIFY(SignalWait::polling(
        [&] { return pageSourcesWith(earlier, "<title>Front</title>") == 1; }, 20000, 50));
    QVERIFY(loadIn(behind, m_server.url("/behind")));
    QVERIFY(SignalWait::polling(
        [&] { return pageSourcesWith(earlier, "<title>Behind</title>") == 1; }, 20000, 50));
    // Had the background load saved the newest tab's page, there would be a second copy with the
    // title "Front".
    QCOMPARE(pageSourcesWith(earlier, "<title>Front</title>"), 1);
}

void TestWebTab::killedRendererShowsTheNotice()
{
    QObject *tab = openTab(false, {{"url", "about:blank"}});
    QVERIFY(tab);
    QVERIFY(loadIn(tab, m_server.url("/")));
    const qint64 pid = WebViewAdapter::forView(qobject_cast<QQuickWebEngineView *>(viewOf(tab)))->renderProcessPid();
    // Must hold before the kill: a pid of 0 would signal the test's own process group, and -1
    // every process it may signal.
    QVERIFY(pid > 0);
    QVERIFY(::kill(pid_t(pid), SIGKILL) == 0);
    // The host creates this item together with the window, so it is found before the crash and
    // only its opening is waited for.
    QObject *notice = contentChild(QStringLiteral("rendererCrashMessage"));
    QVERIFY(notice);
    QVERIFY(SignalWait::polling([&] { return notice->property("opened").toBool(); }, 60000, 50));
    const QString first = notice->property("message").toString();
    QVERIFY(!first.isEmpty());
    auto *ok = qobject_cast<QQuickItem *>(notice->findChild<QObject *>("messageOkButton"));
    QVERIFY(ok && ok->isVisible());
    // There is nothing to choose, so OK is the only button on show.
    QVERIFY(!notice->findChild<QQuickItem *>("messageCancelButton")->isVisible());
    grab(QStringLiteral("webtab-renderer-crash"));

    // A second notice while it shows replaces the text.
    QMetaObject::invokeMethod(m_quillon, "rendererCrashMessageRequested",
                              Q_ARG(QString, QStringLiteral("Second notice")));
    QCOMPARE(notice->property("message").toString(), QStringLiteral("Second notice"));
    QVERIFY(notice->property("opened").toBool());
    QTest::mouseClick(m_window.get(), Qt::LeftButton, {},
                      ok->mapToScene(QPointF(ok->width() / 2, ok->height() / 2)).toPoint());
    // Waits on visible and not on opened, which already turns false when the closing transition
    // begins.
    QVERIFY(SignalWait::polling([&] { return !notice->property("visible").toBool(); }, 10000, 20));
}

void TestWebTab::addressChangeResetsTheMainSidesVideoCheck_data()
{
    QTest::addColumn<bool>("split");
    QTest::addColumn<bool>("reset");

    QTest::newRow("main browser") << false << true;
    QTest::newRow("split browser") << true << false;
}

void TestWebTab::addressChangeResetsTheMainSidesVideoCheck()
{
    QFETCH(bool, split);
    QFETCH(bool, reset);

    QObject *tab = openTab(split, {{"url", "about:blank"}});
    QVERIFY(tab);
    QObject *video = tab->property("vevovovirVideo").value<QObject *>();
    QVERIFY(video);
    // Both flags are set by hand as if an earlier page had been checked, so the case needs no real
    // video.
    video->setProperty("available", true);
    video->setProperty("checked", true);
    QVERIFY(loadIn(tab, m_server.url("/second")));
    // On the main side the new address clears both flags; on the split side they keep the true set
    // above.
    QCOMPARE(video->property("available").toBool(), !reset);
    QCOMPARE(video->property("checked").toBool(), !reset);
}

int main(int argc, char **argv)
{
    // The display of 1024 by 768 is larger than the host window of 900 by 600, so the points
    // clicked lie on the screen.
    return runEngineTestOnOwnXvfb<TestWebTab>(argc, argv, &Video::registerQmlType,
                                              QSize(1024, 768), &DevToolsRelay::divertEngine);
}

#include "tst_webtab.moc"
