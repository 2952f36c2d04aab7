/*
 * Drives one web acquisition session through its real window and checks the screen, the chain of
 * custody and the requests that reach a local server. initTestCase builds the session, the pointer
 * driver and the served pages, and the test functions then run in declaration order on that same
 * session. Because pages, tabs, column widths, settings and custody entries carry over, a case
 * counts entries before and after its action and puts back what it changed. Input comes from the
 * real pointer through the driver, from synthesized window events, or from QML functions and
 * signals invoked by name. Results often arrive later, so many checks poll with a timeout and wait
 * for the capture to be idle. The batch case ends the session and has to stay last.
 */
#include "automatictestrun.h"
#include "capturesession.h"
#include "desktopdriver.h"
#include "enginexvfbtestmain.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "platformhosts.h"
#include "quickitemsearch.h"
#include "socialcapturefixture.h"
#include "sqlite3program.h"
#include "webcontentsession.h"

#include "capture/crawler.h"
#include "controller/quillon.h"
#include "controller/profiles/rendererpidresolver.h"
#include "foundation/filesystemutil.h"
#include "session/sessioninfo.h"
#include "process/startup/configuration.h"
#include "qmlmodels/sortfilterproxymodel.h"
#include "video/video.h"

#include <QClipboard>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQmlComponent>
#include <QQmlContext>
#include <QQmlExpression>
#include <QQuickItem>
#include <QQuickWindow>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QTest>

#include <algorithm>
#include <memory>

#include <signal.h>

// The program's web acquisition content in its window on a 1920 x 1080 screen,
// with the real controller, engine and evidence recorder: what the
// investigator sees, and what the controller calls by name.
class TestContainer : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls initTestCase once before the first case, init before each test function and
    // each data row, and cleanupTestCase once at the end. A failed check in init skips the case it
    // was preparing.
    void initTestCase();
    void init();
    void cleanupTestCase();

    // The order below matters. This case expects the start page that initTestCase loaded, and
    // dualViewFillsABlankSplitTab expects the main view to show "ONE", which
    // progressPopupSwallowsThePointerAndStops leaves behind. Moving a case, or adding one that
    // navigates, can break its neighbours.
    void attachesFullScreenOnTheStartPage();
    void keepsAnA4Page_data();
    void keepsAnA4Page();
    void controllerCallsEveryFunctionByName();
    void progressPopupsBlockTheForm();
    void progressPopupSwallowsThePointerAndStops();
    void hoverOpensItsMenu_data();
    void hoverOpensItsMenu();
    void captureMenuRowTakesAScreenshot();
    void dualViewFillsABlankSplitTab();
    void browserRowKeepsOneCompanion_data();
    void browserRowKeepsOneCompanion();
    void socialInfoOnlyOnAnIdleLoadedPage_data();
    void socialInfoOnlyOnAnIdleLoadedPage();
    void socialInfoClosesWhenThePageGoes_data();
    void socialInfoClosesWhenThePageGoes();
    void socialInfoShowsThePostToCopy();
    void navigationAddress_data();
    void navigationAddress();
    void goToUrlNavigatesTheView();
    void headerCountsTheRecording();
    void notificationsShowWelcomeThenBusy();
    void chainOfCustodyWidths();
    void chainOfCustodyColumnsFollowTheHandles();
    void chainOfCustodyFitsOnDoubleClick();
    void rendererCrashNoticeDoesNotBlock();
    void killedRendererShowsTheCrashNotice();
    void screenshotsThroughShortcutAndMenu();
    void regionThroughTheSelector();
    void cancelledCommentMakesNothing();
    void commentKeptAndNotAskedAgain();
    void guardAndFailureMessage();
    void changedUserAgentReachesTheServer_data();
    void changedUserAgentReachesTheServer();
    void diagnosticsReportEachChange();
    void screenshotPaletteIsWhite();
    void automaticTestWalksThreePages();
    // Ends the session: last.
    void batchRunEndsWithReasonOne();

private:
    // These helpers return plain values or null instead of checking themselves, because Qt Test's
    // QVERIFY and QCOMPARE return from the enclosing function without a value. The calling case
    // does the checking.
    int custodyCount(const QString &description) const;
    QObject *currentWebTab() const;
    qreal columnWidth(int column) const;
    QQuickItem *settledSocialInfoButton() const;

    std::unique_ptr<WebContentSession> m_content;
    std::unique_ptr<DesktopDriver> m_driver;
    // Taken from the session in initTestCase and not owned here, so it has no use once
    // cleanupTestCase has reset m_content.
    Quillon *m_quillon = nullptr;
    // The social platform's pages, under its own name.
    LocalHttpServer m_platform;
};

namespace {

// Builds a page whose title is what the cases wait for to know which page is showing. The zero
// margin puts the body's content at the view's corner, so a point in the view is the same point on
// an unscrolled page. Title and body are inserted unescaped, which lets callers pass markup and
// scripts.
QByteArray page(const QByteArray &title, const QByteArray &body = "ok")
{
    return "<html><head><title>" + title + "</title></head><body style='margin:0'>" + body
           + "</body></html>";
}

const QString PostHost = QStringLiteral("www.tiktok.com");
// The last path segment doubles as the post's identifier: initTestCase cuts it out with
// section('/', -1), giving "7234567890123456789", and puts it in the served page. Address and page
// content therefore agree as long as the path ends with the identifier.
const QString PostPath = QStringLiteral("/@someone/video/7234567890123456789");

// Gives the item's middle in scene coordinates. The driver receives them unchanged as pointer
// positions, which fits because the window covers the screen from (0, 0), as
// attachesFullScreenOnTheStartPage checks. The point is right for that moment only, so an item
// that still moves has to settle first.
QPoint centreOf(QQuickItem *item)
{
    return item->mapToScene(QPointF(item->width() / 2, item->height() / 2)).toPoint();
}

// The objects that presses and wheel turns reach, as the window delivers them. They are only
// compared by address: the engine's own items carry no run-time type information, so a call
// on one of them through a Qt type fails the sanitizer's check.
class PointerDeliveries : public QObject
{
public:
    // A filter on the application object sees an event before its receiver does, whichever object
    // that is, so one filter covers the window and the items alike. Watching lasts as long as this
    // object lives, which is why the callers put it in a block of its own. The window is not owned
    // and has to outlive it.
    explicit PointerDeliveries(const QQuickWindow *window)
        : m_window(window)
    {
        QCoreApplication::instance()->installEventFilter(this);
    }
    ~PointerDeliveries() override { QCoreApplication::instance()->removeEventFilter(this); }

    // Whether the window has taken a press and a wheel turn since.
    bool windowTookBoth() const { return m_windowPresses > 0 && m_windowWheels > 0; }
    // Whether a press or a wheel turn reached the view or one of its items, the engine's
    // among them.
    bool reached(QQuickItem *view) const
    {
        // childItems() gives direct children only, so a delivery to a deeper descendant does not
        // count as reaching the view. The list is read at the time of the call, not when the event
        // came in.
        const QList<QQuickItem *> items = view->childItems();
        return std::any_of(m_receivers.cbegin(), m_receivers.cend(), [&](const QObject *receiver) {
            return receiver == view || items.contains(receiver);
        });
    }

protected:
    bool eventFilter(QObject *receiver, QEvent *event) override
    {
        // Moves, releases and double-click events are ignored, so moving the pointer to its target
        // does not disturb the counts.
        const bool press = event->type() == QEvent::MouseButtonPress;
        const bool wheel = event->type() == QEvent::Wheel;
        if (!press && !wheel)
            return false;
        // The window receives the event first and then passes it on to items, and each step goes
        // through this filter. Keeping the two apart lets a case tell "arrived at the window and
        // stopped there" from "nothing has arrived yet".
        if (receiver == m_window) {
            m_windowPresses += press ? 1 : 0;
            m_windowWheels += wheel ? 1 : 0;
        } else {
            m_receivers.append(receiver);
        }
        // False lets the event go on to its receiver; returning true would swallow the very input
        // being observed.
        return false;
    }

private:
    const QQuickWindow *m_window;
    int m_windowPresses = 0;
    int m_windowWheels = 0;
    // Addresses of receivers other than the window, with repeats when one gets several events. An
    // entry may outlive its object, one more reason not to call through it.
    QList<const QObject *> m_receivers;
};

} // namespace

// Prepares what the cases share: the session with the rule package, the platform's post, the local
// pages and the pointer driver. It ends with the start page loaded, which the first case expects.
void TestContainer::initTestCase()
{
    // The rules of social posts as a package in the program's data, where it finds them.
    const auto socialRules = [](QuillonFixture &) {
        // The package is written by a callback given to the session's constructor, because it
        // needs the program's data directory and the running session has to find the rules there.
        // The returned true reports success, as spoilTheStore does with its own result.
        SocialCaptureFixture::writeRulePackage(
            FileSystemUtil::AppDataDir + QStringLiteral("/social-metadata"),
            QStringLiteral("1.0.0.1"));
        return true;
    };
    m_content = std::make_unique<WebContentSession>(QStringLiteral(TEST_ARTIFACTS), socialRules);
    QVERIFY(m_content->isValid());
    // Serves the post with the identifier from the path and the author "someone".
    // socialInfoShowsThePostToCopy later looks for exactly that author among the dialog's values,
    // so the two have to change together.
    m_platform.setResponse(PostPath.toUtf8(), 200,
                           page("POST", SocialCaptureFixture::tiktokIsland(
                                            PostPath.section(QLatin1Char('/'), -1),
                                            QStringLiteral("someone"))),
                           {{"Content-Type", "text/html; charset=utf-8"}});
    QVERIFY(PlatformHosts::listen(m_platform));
    // Shortcut to the session's controller, used by the cases to set its state and emit its
    // signals directly.
    m_quillon = m_content->capture().quillon();
    QCOMPARE(m_content->root()->objectName(), QStringLiteral("webContainer"));

    LocalHttpServer &pages = m_content->capture().pages();
    const QList<QPair<QByteArray, QByteArray>> html{{"Content-Type", "text/html"}};
    // The title is the path's name in capitals, so "/one" shows "ONE" and "/three" shows "THREE".
    // Cases wait for these titles instead of reading page content.
    for (const QByteArray name : {"start", "one", "two", "three"})
        pages.setResponse("/" + name, 200, page(name.toUpper()), html);
    // Taller than the view, with a link over its top left corner; its title tells whether
    // it is scrolled.
    pages.setResponse("/tall", 200,
                      page("TALL", "<a href='/two' style='position:absolute;left:0;top:0;"
                                   "width:400px;height:300px;display:block'>two</a>"
                                   "<div style='height:6000px'></div><script>"
                                   "addEventListener('scroll', () => document.title ="
                                   " scrollY > 0 ? 'TALL scrolled' : 'TALL');</script>"),
                      html);
    // Serves the "page still loading" row of socialInfoOnlyOnAnIdleLoadedPage, which needs a load
    // that stays unfinished while it looks at the button. That row has to stop the load itself.
    LocalHttpServer::Response held;
    held.delayMs = -1;
    pages.setResponse("/held", held);
    // Takes the display from the environment of this process, so the pointer acts on the same
    // screen as the window under test.
    m_driver = std::make_unique<DesktopDriver>(qgetenv("DISPLAY"));
    // Waiting for the title rather than the address shows that the page itself arrived, not merely
    // that navigation began.
    m_content->mainView()->setProperty("url", pages.url("/start"));
    QTRY_COMPARE_WITH_TIMEOUT(m_content->mainView()->property("title").toString(),
                              QStringLiteral("START"), 30000);
}

void TestContainer::init()
{
    // Work left over from the previous case, such as a capture or the handling of a load, would
    // otherwise add custody entries in the middle of the next case's counts.
    QVERIFY(m_content->capture().waitUntilIdle());
    // With the question on, a capture stops at the comment dialog until someone answers.
    // cancelledCommentMakesNothing turns it on and leaves it on, relying on this line to turn it
    // off before the next case.
    m_content->capture().fixture().configuration()->setAsk4Comment(false);
}

void TestContainer::cleanupTestCase()
{
    // Ends the session here, while the application object still exists, instead of leaving it to
    // the destruction of the test object.
    m_content.reset();
}

// Counts entries whose whole description equals the text; a partial match counts as nothing and an
// unknown text gives 0. The chain grows through the session, so callers compare the number before
// and after an action instead of expecting a fixed total.
int TestContainer::custodyCount(const QString &description) const
{
    return static_cast<int>(m_content->capture().custodyDescriptions().count(description));
}

// The main browser's current tab, which carries the test index.
QObject *TestContainer::currentWebTab() const
{
    // Goes from the browser to its tab stack and from there to the current tab through QML
    // properties. When there is no current tab the result is null, which the caller checks before
    // reading the test index.
    return m_content->part("browser")
        ->property("tabStack")
        .value<QObject *>()
        ->property("currentTab")
        .value<QObject *>();
}

// Asks the table view for the width it has laid out. Qt answers -1 for a column that is not
// loaded, for instance one scrolled out of view, so chainOfCustodyFitsOnDoubleClick asks the width
// provider for the last column instead. The result is 0 if the call cannot be made.
qreal TestContainer::columnWidth(int column) const
{
    qreal value = 0;
    QMetaObject::invokeMethod(m_content->part("tableView"), "columnWidth",
                              Q_RETURN_ARG(qreal, value), Q_ARG(int, column));
    return value;
}

// The information panel's social info button once the panel has read its model: the rows
// that come with the reading move the button down.
QQuickItem *TestContainer::settledSocialInfoButton() const
{
    // Polls until the panel is visible, its refresh timer has run out, its model has loaded and
    // the button is enabled. A position taken earlier could send the real click to where the
    // button no longer is. After 20 seconds without all four it returns null, so callers check the
    // pointer before using it.
    QObject *panel = m_content->part("acquisitionInformationPanel");
    QObject *debounce = panel->findChild<QObject *>(QStringLiteral("refreshDebounce"));
    auto *button = m_content->part<QQuickItem>("socialInfoButton");
    const auto settled = [&] {
        return panel->property("visible").toBool() && !debounce->property("running").toBool()
               && !panel->property("modelLoading").toBool() && button->isEnabled();
    };
    return QTest::qWaitFor(settled, 20000) ? button : nullptr;
}

void TestContainer::attachesFullScreenOnTheStartPage()
{
    // Other cases use fixed screen points such as (960, 1000) and treat scene coordinates as
    // screen coordinates. Both hold only with this geometry, so a failure here explains many
    // failures further down.
    QCOMPARE(m_content->window()->geometry(), QRect(0, 0, 1920, 1080));
    QCOMPARE(m_content->window()->visibility(), QWindow::FullScreen);
    QObject *container = m_content->part("container");
    QCOMPARE(container->property("widthMargin").toInt(), 199);
    QCOMPARE(container->property("heightMargin").toInt(), 0);
    // Recording started once: the session header is in the chain of custody.
    const QString header = QStringLiteral("Acquisition ID: ")
                           + m_content->capture().fixture().session()->acquisitionId();
    // Exactly one header: 0 would mean that recording did not start, 2 that it started twice.
    QCOMPARE(custodyCount(header), 1);
    QCOMPARE(m_content->mainView()->property("title").toString(), QStringLiteral("START"));
    m_content->grabScreen(QStringLiteral("container-start"));
}

void TestContainer::keepsAnA4Page_data()
{
    // The margins are those expected once the window content has the given size. In each row just
    // one of them is nonzero: 199 in width for 1920 x 1080, and 143 in height for 1000 x 1000. The
    // first row is also the normal state of the session.
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("widthMargin");
    QTest::addColumn<int>("heightMargin");
    QTest::newRow("wide") << QSize(1920, 1080) << 199 << 0;
    QTest::newRow("square") << QSize(1000, 1000) << 0 << 143;
}

void TestContainer::keepsAnA4Page()
{
    QFETCH(QSize, size);
    QFETCH(int, widthMargin);
    QFETCH(int, heightMargin);
    // Anchors override an explicit width and height, so the root has to be released from its
    // parent before a size can be set. The expression runs in the root's own QML context, where
    // "anchors", "width" and "height" mean the root's.
    QQmlExpression unanchor(qmlContext(m_content->root()), m_content->root(),
                            QStringLiteral("anchors.fill = undefined; width = %1; height = %2")
                                .arg(size.width())
                                .arg(size.height()));
    unanchor.evaluate();
    QVERIFY(!unanchor.hasError());
    QObject *container = m_content->part("container");
    QCOMPARE(container->property("widthMargin").toInt(), widthMargin);
    QCOMPARE(container->property("heightMargin").toInt(), heightMargin);
    // Puts the root back under its parent's size. Later cases need the full 1920 x 1080 for their
    // pointer positions, so the size and the margin of 199 are checked again before leaving.
    QQmlExpression(qmlContext(m_content->root()), m_content->root(),
                   QStringLiteral("anchors.fill = parent"))
        .evaluate();
    QTRY_COMPARE(m_content->root()->size(), QSizeF(1920, 1080));
    QCOMPARE(container->property("widthMargin").toInt(), 199);
}

// Calls the functions by their names as strings, as the controller does. A renamed or removed QML
// function would still compile, and this case is where it would show.
void TestContainer::controllerCallsEveryFunctionByName()
{
    const char *withoutArguments[] = {"closeVideoProgress",   "closeVideoProgressWithError",
                                      "openPageShotProgress", "closePageShotProgress",
                                      "openCrawlerProgress",  "closeCrawlerProgress"};
    // The text "<not invoked>" is the result that stands for a call that found no function, and
    // the name is printed on failure. The page-shot and crawler progresses are opened and then
    // closed, so none stays over the form.
    for (const char *name : withoutArguments)
        QVERIFY2(m_content->call(name).toString() != QLatin1String("<not invoked>"), name);
    // The recorder's first frame starts the duration clock.
    QVERIFY(m_content->part("videoTimer")->property("running").toBool());

    QObject *view = m_content->mainView();
    QVERIFY(view);
    const QUrl one = m_content->capture().pages().url("/one");
    // The address is passed as text, and the url property is compared as a QUrl, so a difference
    // in type does not count as a difference in address.
    m_content->call("go2Url", {one.toString()});
    QTRY_COMPARE_WITH_TIMEOUT(view->property("url").toUrl(), one, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(view->property("loading").toBool(), false, 30000);

    // The crawler's next step presses the control on the page, records nothing and waits
    // for the page to change.
    QVERIFY(m_content->loadInMainView(m_content->capture().servePage(
        QStringLiteral("/more"), page("MORE", "<button class='more' onclick=\"document.title"
                                              " = 'PRESSED'\">Load more</button>"))));
    // As a clicker that collects no addresses, the crawler has just the button to press in this
    // step. The crawler belongs to the shared session, so its waiting and clicker flags are
    // cleared again below.
    Crawler *crawler = m_quillon->crawler();
    crawler->setIsClicker(true);
    crawler->setCollectUrls(false);
    // Read after the page has loaded, so that the entries of the load itself stay out. mid(before)
    // then gives only the rows added since: with 12 rows before and 14 after, it gives the last
    // two.
    const qsizetype before = m_content->capture().custodyRows().size();
    m_content->call("crawlClicker", {QStringLiteral("more"), QStringLiteral("Load more")});
    QTRY_COMPARE(view->property("title").toString(), QStringLiteral("PRESSED"));
    QVERIFY(crawler->isWaiting());
    crawler->setIsWaiting(false);
    crawler->setIsClicker(false);
    // The page's own records may come in meanwhile; no action of the investigator's.
    const QStringList added = m_content->capture().custodyRows().mid(before);
    // A custody row is type and description joined by "|", so the pattern matches rows whose type
    // is exactly "User". The bar is escaped because a bare one would mean "or" in the expression
    // and match every row.
    QVERIFY2(added.filter(QRegularExpression(QStringLiteral("^User\\|"))).isEmpty(),
             qPrintable(added.join(QLatin1Char('\n'))));
}

// Follows the counter behind the blocked form with two popups open at once. The form may come back
// only when the last of them has closed, not when the first one does.
void TestContainer::progressPopupsBlockTheForm()
{
    QQmlComponent component(m_content->capture().fixture().engine());
    component.setData("import QtQuick.Controls\nPopup { modal: true; dim: false }",
                      QUrl(QStringLiteral("qrc:/TestPopup.qml")));
    QObject *first = component.create();
    QObject *second = component.create();
    QVERIFY(first && second);
    for (QObject *popup : {first, second}) {
        // The QObject parent settles ownership, while the "parent" property tells the popup which
        // item it is shown in. A popup created from a component has neither, and without the
        // second it has no window to open in.
        popup->setParent(m_content->root());
        popup->setProperty("parent", QVariant::fromValue<QObject *>(m_content->root()));
    }
    // Begins before the first popup is tracked, since the check at the end counts every change of
    // the counter from 0 onwards.
    LogCapture log;
    QObject *blocker = m_content->part("modalInputBlocker");
    auto *container = m_content->part<QQuickItem>("container");
    QMetaObject::invokeMethod(first, "open");
    QMetaObject::invokeMethod(second, "open");
    m_content->call("trackModalProgressPopup", {QVariant::fromValue(first)});
    QVERIFY(m_content->root()->property("mainFormBlocked").toBool());
    QVERIFY(!container->isEnabled());
    QVERIFY(blocker->property("visible").toBool());
    // The second popup raises the count to 2 while the form is already blocked, which shows that
    // the root counts the popups rather than keeping a plain yes or no.
    m_content->call("trackModalProgressPopup", {QVariant::fromValue(second)});
    QCOMPARE(m_content->root()->property("modalProgressPopupCount").toInt(), 2);

    // Hovering the Capture button opens nothing.
    auto *capture = m_content->part<QQuickItem>("captureButton");
    // A point inside the button, given in the button's own coordinates. With the form disabled the
    // button gets no hover, so its menu has to stay closed.
    const QPoint centre = capture->mapToScene(QPointF(50, 17)).toPoint();
    QTest::mouseMove(m_content->window(), centre);
    QVERIFY(!m_content->part("captureOptions")->property("visible").toBool());

    QMetaObject::invokeMethod(first, "close");
    // The first popup's closing takes the count from 2 to 1, so the form stays blocked. The
    // closing of the second brings it to 0 and releases it.
    QVERIFY(m_content->root()->property("mainFormBlocked").toBool());
    QMetaObject::invokeMethod(second, "close");
    QTRY_VERIFY(!m_content->root()->property("mainFormBlocked").toBool());
    QVERIFY(container->isEnabled());
    const QStringList counts = log.messagesContaining(QStringLiteral("modal-count-changed"));
    // Four changes, one message each: 0 to 1, 1 to 2, 2 to 1 and 1 to 0. A popup counted twice or
    // left uncounted would change this number.
    QCOMPARE(counts.size(), 4);
    // Both popups are children of the root by now and would live as long as the session. Deleting
    // them here keeps them away from later cases.
    delete first;
    delete second;
    // The resting place of the pointer, used at the end of many cases. It lies away from the
    // toolbar buttons, so no hover menu opens in the next case.
    QTest::mouseMove(m_content->window(), QPoint(960, 1000));
}

// A page-shot progress as the controller opens it: the real pointer's presses and wheel turns
// stop at the window, the popup's own Stop takes its press; once it closes both reach the page.
void TestContainer::progressPopupSwallowsThePointerAndStops()
{
    QVERIFY(m_content->loadInMainView(m_content->capture().pages().url("/tall")));
    auto *view = qobject_cast<QQuickItem *>(m_content->mainView());
    QTRY_COMPARE(view->property("title").toString(), QStringLiteral("TALL"));
    // The point (100, 100) lies inside the page's 400 x 300 link at the top left corner. One
    // position therefore tests both inputs: a wheel turn that got through would scroll the page,
    // and a click would open "/two".
    const QPoint onLink = view->mapToScene(QPointF(100, 100)).toPoint();
    // The guard made right after this also runs when a check fails and returns early; otherwise an
    // open progress would block the form for the remaining cases. On the normal path the progress
    // is closed explicitly further down and the guard calls the function once more.
    m_content->call("openPageShotProgress");
    // Closed on every way out, as the controller closes it at every end.
    const auto closeProgress = qScopeGuard([this] { m_content->call("closePageShotProgress"); });
    QObject *popup = m_content->root()->property("pageShotProgress").value<QObject *>();
    QVERIFY(popup);
    QTRY_VERIFY(popup->property("opened").toBool());
    QVERIFY(m_content->root()->property("mainFormBlocked").toBool());
    {
        // The block ends the observation before the Stop button is pressed.
        PointerDeliveries deliveries(m_content->window());
        QVERIFY2(m_driver->wheel(onLink, -3), qPrintable(m_driver->error()));
        QVERIFY2(m_driver->click(onLink), qPrintable(m_driver->error()));
        // Waiting for the window to have both events gives the next check its meaning. Without it,
        // "the view was not reached" would also be true while the input was still on its way.
        QTRY_VERIFY(deliveries.windowTookBoth());
        QVERIFY(!deliveries.reached(view));
    }
    // "TALL scrolled" would mean that the wheel turn got through, and "TWO" that the click did.
    QCOMPARE(view->property("title").toString(), QStringLiteral("TALL"));
    m_content->grabScreen(QStringLiteral("container-pageshot-progress"));

    auto *stop = popup->findChild<QQuickItem *>(QStringLiteral("acquisitionProgressStopButton"));
    QVERIFY(stop);
    // Taken before the press, because an earlier interruption in the same session would have left
    // the same text in the chain.
    const int interrupted = custodyCount(QStringLiteral("Autoscroll interrupted by the user"));
    QVERIFY2(m_driver->click(centreOf(stop)), qPrintable(m_driver->error()));
    // Stop takes effect in two places: pageShotCancelled on the object held by this property, and
    // "stopping" on the popup. The popup stays open until closePageShotProgress is called.
    QObject *engine = m_quillon->property("vevovovir").value<QObject *>();
    QTRY_VERIFY(engine->property("pageShotCancelled").toBool());
    QVERIFY(popup->property("stopping").toBool());
    QTRY_COMPARE(custodyCount(QStringLiteral("Autoscroll interrupted by the user")),
                 interrupted + 1);
    // The controller closes it once the engine has stopped.
    m_content->call("closePageShotProgress");
    // The form is released first, and the root's reference to the popup is then seen to be null.
    // With the reference gone, the next page shot does not start from a popup that has been
    // stopped.
    QTRY_VERIFY(!m_content->root()->property("mainFormBlocked").toBool());
    QTRY_VERIFY(m_content->root()->property("pageShotProgress").value<QObject *>() == nullptr);
    // No page shot was running to use up the cancellation, so the case clears it by hand. Left
    // set, it would still be there when a later case takes a page shot.
    engine->setProperty("pageShotCancelled", false);

    // Unblocked, the same hand scrolls the page and follows the link; the deliveries seen
    // now reach the view.
    {
        // The counterpart of the blocked run: the same filter and the same input now do find the
        // view. Without this the earlier "not reached" could simply mean that the filter cannot
        // recognise the view's items.
        PointerDeliveries deliveries(m_content->window());
        QVERIFY(m_driver->wheel(onLink, -3));
        QTRY_COMPARE_WITH_TIMEOUT(view->property("title").toString(),
                                  QStringLiteral("TALL scrolled"), 10000);
        QVERIFY(deliveries.reached(view));
    }
    // Turns back by twice the steps, which surely reaches the top. The link scrolls with the page,
    // so the click below hits it only when the title has gone back from "TALL scrolled" to "TALL".
    QVERIFY(m_driver->wheel(onLink, 6));
    QTRY_COMPARE_WITH_TIMEOUT(view->property("title").toString(), QStringLiteral("TALL"), 10000);
    QVERIFY(m_driver->click(onLink));
    QTRY_COMPARE_WITH_TIMEOUT(view->property("url").toUrl(),
                              QUrl(m_content->capture().pages().url("/two")), 30000);
    QTRY_VERIFY_WITH_TIMEOUT(!view->property("loading").toBool(), 30000);
    QVERIFY(m_driver->moveTo(QPoint(960, 1000)));
    // The page the later cases start from.
    QVERIFY(m_content->loadInMainView(m_content->capture().pages().url("/one")));
}

void TestContainer::hoverOpensItsMenu_data()
{
    // Each row names a toolbar button and the object name of the menu that it opens.
    QTest::addColumn<QString>("button");
    QTest::addColumn<QString>("menu");
    QTest::newRow("capture") << "captureButton"
                             << "captureOptions";
    QTest::newRow("options") << "optionsButton"
                             << "appOptions";
}

// The real pointer entering a toolbar button opens its menu beside it; leaving the menu's
// zone closes it again.
void TestContainer::hoverOpensItsMenu()
{
    // The menu has to be closed at the start, since an open one would make the hover look
    // successful. This relies on the previous case having left the pointer at its resting place.
    QFETCH(QString, button);
    QFETCH(QString, menu);
    auto *opener = m_content->part<QQuickItem>(button.toLatin1().constData());
    QObject *options = m_content->root()->findChild<QObject *>(menu);
    QVERIFY(opener && options);
    QVERIFY(!options->property("visible").toBool());
    QVERIFY2(m_driver->moveTo(centreOf(opener)), qPrintable(m_driver->error()));
    QTRY_VERIFY(options->property("visible").toBool());
    const qreal inToolbar =
        opener->mapToItem(m_content->part<QQuickItem>("containerToolbar"), QPointF()).y();
    // The expected height is the button's top edge within the toolbar, cut to a whole number, plus
    // 35 and the container's height margin. At this window size the margin is 0, so a button at
    // 100 would give 135.
    QCOMPARE(options->property("centerY").toInt(),
             int(inToolbar) + 35 + m_content->part("container")->property("heightMargin").toInt());
    // The 199 is the container's width margin at 1920 x 1080, so the menu's centre is expected at
    // 304. A different screen size would change this number.
    QCOMPARE(options->property("centerX").toInt(), 199 + 105);
    m_content->grabScreen(QStringLiteral("container-menu-") + menu);
    // This point is outside both the button and its menu, which is what closes the menu. The move
    // after it goes to the common resting place.
    QVERIFY(m_driver->moveTo(QPoint(1200, 500)));
    QTRY_VERIFY(!options->property("visible").toBool());
    QVERIFY(m_driver->moveTo(QPoint(960, 1000)));
}

// Hover Capture, then click its "Screenshot" row: the screenshot is taken.
void TestContainer::captureMenuRowTakesAScreenshot()
{
    const int screenshots = custodyCount(QStringLiteral("User pressed Screenshot"));
    QObject *menu = m_content->part("captureOptions");
    QVERIFY(m_driver->moveTo(centreOf(m_content->part<QQuickItem>("captureButton"))));
    // The rows can be clicked only while the menu is open, so its visibility comes before the
    // row's position is worked out.
    QTRY_VERIFY(menu->property("visible").toBool());
    auto *row = menu->findChild<QQuickItem *>(QStringLiteral("captureLabel0"));
    QVERIFY(row);
    // The row is found by its index, so its text is checked before the click. If the menu's order
    // changes, this fails instead of another kind of capture being started.
    QCOMPARE(row->property("text").toString(), QStringLiteral("Screenshot"));
    QVERIFY2(m_driver->click(centreOf(row)), qPrintable(m_driver->error()));
    QTRY_VERIFY(!menu->property("visible").toBool());
    QTRY_COMPARE_WITH_TIMEOUT(custodyCount(QStringLiteral("User pressed Screenshot")),
                              screenshots + 1, 30000);
    // The custody entry for the press can come before the capture is finished. Waiting for idle
    // lets the evidence be written before the next case begins.
    QVERIFY(m_content->capture().waitUntilIdle());
    QVERIFY(m_driver->moveTo(QPoint(960, 1000)));
}

void TestContainer::browserRowKeepsOneCompanion_data()
{
    // The operations are called in the given order; "open" lists the flags that must be set
    // afterwards and those not listed must be clear. "focus" names the part with the keyboard
    // focus, where "view" stands for the main page, and "recorded" is the number of new entries
    // for opening the information panel.
    QTest::addColumn<QStringList>("operations");
    QTest::addColumn<QStringList>("open");
    QTest::addColumn<QString>("focus");
    QTest::addColumn<int>("recorded");
    QTest::newRow("information") << QStringList{"toggleAcquisitionInformation"}
                                 << QStringList{"acquisitionInformationShown"}
                                 << "acquisitionInformationPanel" << 1;
    // Closing the panel adds no entry of its own, so two toggles still give 1.
    QTest::newRow("information, then closed")
        << QStringList{"toggleAcquisitionInformation", "toggleAcquisitionInformation"}
        << QStringList{} << "view" << 1;
    // The two rows that pair dual view with the panel check both directions: whichever is opened
    // second replaces the first.
    QTest::newRow("dual, then information")
        << QStringList{"toggleDual", "toggleAcquisitionInformation"}
        << QStringList{"acquisitionInformationShown"} << "acquisitionInformationPanel" << 1;
    QTest::newRow("information, then dual")
        << QStringList{"toggleAcquisitionInformation", "toggleDual"} << QStringList{"isDualShown"}
        << "view" << 1;
    // Without the matching collection these toggles do nothing. No entry appears here, and in the
    // next row the open information panel stays open and keeps the focus.
    QTest::newRow("cookies without deep collection")
        << QStringList{"toggleCookieTimeline"} << QStringList{} << "view" << 0;
    QTest::newRow("certificates without collection")
        << QStringList{"toggleAcquisitionInformation", "toggleTlsCertificateTimeline"}
        << QStringList{"acquisitionInformationShown"} << "acquisitionInformationPanel" << 1;
}

void TestContainer::browserRowKeepsOneCompanion()
{
    QFETCH(QStringList, operations);
    QFETCH(QStringList, open);
    QFETCH(QString, focus);
    QFETCH(int, recorded);
    const int before = custodyCount(QStringLiteral("User opened Acquisition Information"));
    for (const QString &operation : operations)
        m_content->call(operation.toLatin1().constData());
    // These four are properties of the root item, while dual view is a state of the controller and
    // is checked separately. Each flag is compared with its presence in the list, so an unexpected
    // open companion fails as well as a missing one.
    const QStringList flags{"cookieTimelineShown", "tlsCertificateTimelineShown",
                            "webArchiveShown", "acquisitionInformationShown"};
    for (const QString &flag : flags)
        QCOMPARE(m_content->root()->property(flag.toLatin1().constData()).toBool(),
                 open.contains(flag));
    QCOMPARE(m_quillon->isDualShown(), open.contains(QStringLiteral("isDualShown")));
    QCOMPARE(custodyCount(QStringLiteral("User opened Acquisition Information")) - before,
             recorded);
    QQuickItem *expected = focus == QLatin1String("view")
                               ? qobject_cast<QQuickItem *>(m_content->mainView())
                               : m_content->part<QQuickItem>(focus.toLatin1().constData());
    // The chain is walked inside Qt: the focus item may be the engine's own item, whose class
    // carries no run-time type information for the sanitizer's check of a call on it.
    const auto focused = [&] {
        // isAncestorOf is false for the item itself, hence the separate comparison, and false for
        // null, so a moment without any focus item just means another try.
        QQuickItem *item = m_content->window()->activeFocusItem();
        return item == expected || expected->isAncestorOf(item);
    };
    QTRY_VERIFY(focused());
    // Back to the main browser alone.
    if (m_quillon->isDualShown())
        m_content->call("toggleDual");
    m_content->call("closeAcquisitionInformation");
}

// One row differs from the others in each condition: the button is enabled for a loaded web page
// with an idle controller, and a blank page, an unfinished load or a busy controller is enough to
// disable it.
void TestContainer::socialInfoOnlyOnAnIdleLoadedPage_data()
{
    QTest::addColumn<QString>("address"); // a path of the page server, or an address
    QTest::addColumn<bool>("loaded");
    QTest::addColumn<bool>("busy");
    QTest::addColumn<bool>("enabled");
    QTest::newRow("loaded web page") << "/one" << true << false << true;
    QTest::newRow("blank page") << "about:blank" << true << false << false;
    QTest::newRow("page still loading") << "/held" << false << false << false;
    QTest::newRow("controller busy") << "/one" << true << true << false;
}

void TestContainer::socialInfoOnlyOnAnIdleLoadedPage()
{
    QFETCH(QString, address);
    QFETCH(bool, loaded);
    QFETCH(bool, busy);
    QFETCH(bool, enabled);
    // Paths are resolved against the local server, while "about:blank" is used as it is because it
    // does not begin with a slash.
    const QUrl url =
        QUrl(address.startsWith('/') ? m_content->capture().pages().url(address) : address);
    QObject *view = m_content->mainView();
    m_content->call("toggleAcquisitionInformation");
    if (loaded) {
        QVERIFY(m_content->loadInMainView(url));
    } else {
        // The held page does not finish, so its address is set directly and the case waits just
        // for the load to start.
        view->setProperty("url", url);
        QTRY_VERIFY_WITH_TIMEOUT(view->property("loading").toBool(), 30000);
    }
    m_quillon->setIsBusy(busy);
    auto *button = m_content->part<QQuickItem>("socialInfoButton");
    QVERIFY(button);
    QCOMPARE(m_content->root()->property("socialInfoEnabled").toBool(), enabled);
    QCOMPARE(button->isEnabled(), enabled);
    // The state is undone in order: the controller becomes idle, the held load is stopped, and
    // then an ordinary page is loaded. Loading "/one" also gives the next row a finished page to
    // begin with.
    m_quillon->setIsBusy(false);
    if (!loaded)
        QMetaObject::invokeMethod(view, "stop");
    QVERIFY(m_content->loadInMainView(m_content->capture().pages().url("/one")));
    m_content->call("closeAcquisitionInformation");
}

void TestContainer::socialInfoClosesWhenThePageGoes_data()
{
    QTest::addColumn<bool>("capture"); // else a new tab
    QTest::newRow("tab change") << false;
    QTest::newRow("capture") << true;
}

// Opened with the real pointer from the information panel; a new current tab or a capture
// closes it and drops the reading.
void TestContainer::socialInfoClosesWhenThePageGoes()
{
    QFETCH(bool, capture);
    // The button is enabled only on a loaded web page, so the page comes first, then the panel
    // that holds the button.
    QVERIFY(m_content->loadInMainView(m_content->capture().pages().url("/one")));
    QObject *view = m_content->mainView();
    m_content->call("toggleAcquisitionInformation");
    QTRY_VERIFY(m_content->root()->property("socialInfoEnabled").toBool());
    QQuickItem *button = settledSocialInfoButton();
    QVERIFY(button);
    QVERIFY2(m_driver->click(centreOf(button)), qPrintable(m_driver->error()));
    QObject *dialog = m_content->part("socialInfoDialog");
    QTRY_VERIFY(dialog->property("visible").toBool());
    QVERIFY(m_content->root()->property("mainFormBlocked").toBool());
    m_content->grabScreen(QStringLiteral("container-social-info"));

    QObject *browser = m_content->part("browser");
    if (capture) {
        // Calls the controller directly, as the open dialog blocks the form and with it the
        // toolbar.
        m_quillon->screenshot(QVariant::fromValue(m_content->part("grid")),
                              QVariant::fromValue(view), QVariant(0), -1);
    } else {
        // The new tab becomes the current one, so the page that the dialog was describing is no
        // longer in front.
        QVariant tab;
        const QVariant blank = QVariantMap{{"url", "about:blank"}};
        QMetaObject::invokeMethod(browser, "createNewTab", Q_RETURN_ARG(QVariant, tab),
                                  Q_ARG(QVariant, blank));
    }
    QTRY_VERIFY(!dialog->property("visible").toBool());
    QObject *model = m_quillon->socialInfoModel();
    // The reading is waited for before the rows are checked. A reading still under way could
    // otherwise deliver its rows after the list had been found empty.
    QTRY_VERIFY_WITH_TIMEOUT(!model->property("busy").toBool(), 10000);
    QVERIFY(model->property("rows").toList().isEmpty());
    QVERIFY(m_content->capture().waitUntilIdle());
    if (!capture) {
        // The tab created above is the last in the stack, so its index is the count less one: with
        // two tabs it is 1. Closing it has to bring the original view back, which later cases use.
        const int last =
            browser->property("tabStack").value<QObject *>()->property("count").toInt() - 1;
        QMetaObject::invokeMethod(browser, "closeTab", Q_ARG(QVariant, last));
        QTRY_VERIFY(m_content->mainView() == view);
    }
    QVERIFY(!m_content->root()->property("mainFormBlocked").toBool());
    m_content->call("closeAcquisitionInformation");
    QVERIFY(m_driver->moveTo(QPoint(960, 1000)));
}

// The person's path on a post: the view options' "Acquisition Info", the panel's social
// information button, then the author's name copied by the value's own menu.
void TestContainer::socialInfoShowsThePostToCopy()
{
    QVERIFY(m_content->loadInMainView(PlatformHosts::url(PostHost, PostPath)));
    QVERIFY2(m_driver->moveTo(centreOf(m_content->part<QQuickItem>("optionsButton"))),
             qPrintable(m_driver->error()));
    QObject *options = m_content->root()->findChild<QObject *>(QStringLiteral("appOptions"));
    QTRY_VERIFY(options->property("visible").toBool());
    QVERIFY(m_driver->click(centreOf(m_content->part<QQuickItem>("appOptionLabel4"))));
    QQuickItem *button = settledSocialInfoButton();
    QVERIFY(button);
    QVERIFY(m_driver->click(centreOf(button)));
    QObject *dialog = m_content->part("socialInfoDialog");
    QTRY_VERIFY(dialog->property("visible").toBool());
    QObject *model = m_quillon->socialInfoModel();
    // Both conditions are needed: the model is also idle before a reading starts, and then it has
    // no rows.
    QTRY_VERIFY_WITH_TIMEOUT(
        !model->property("busy").toBool() && !model->property("rows").toList().isEmpty(), 20000);

    // Looked up again on every try, because the dialog may replace its items while the rows come
    // in. A zero width means that the item exists but has not been laid out yet.
    QQuickItem *author = nullptr;
    const auto authorShown = [&] {
        const QList<QQuickItem *> values =
            findQuickItems(m_content->window()->contentItem(), QStringLiteral("socialInfoValue"));
        const auto found = std::find_if(values.cbegin(), values.cend(), [](QQuickItem *value) {
            return value->property("text").toString() == QLatin1String("someone");
        });
        author = found == values.cend() ? nullptr : *found;
        return author && author->isVisible() && author->width() > 0;
    };
    // On failure the message shows the model's rows as JSON, which tells a reading without the
    // author from a dialog that does not show it.
    QTRY_VERIFY2(authorShown(), qPrintable(QJsonDocument::fromVariant(model->property("rows"))
                                               .toJson(QJsonDocument::Compact)));
    // The dialog may still be laying its rows out under load: a right press
    // on a row that moves meanwhile copies its neighbour.
    QRectF lastPlace;
    // Settled means that two successive looks find the item in the same place. lastPlace begins as
    // an empty rectangle and a shown author has a width, so the first look cannot succeed.
    const auto authorSettled = [&] {
        const QRectF place = author->mapRectToScene(author->boundingRect());
        const bool settled = place == lastPlace;
        lastPlace = place;
        return settled;
    };
    // The order of the two matters: authorShown sets the pointer that authorSettled follows, and
    // it stops the expression when there is no author to measure.
    QTRY_VERIFY(authorShown() && authorSettled());
    // Emptied first, so that finding "someone" afterwards proves this copy and not an earlier one.
    QGuiApplication::clipboard()->clear();
    QVERIFY(m_driver->click(centreOf(author), Qt::RightButton));
    QQuickItem *copy = nullptr;
    // The menu appears some time after the right press, so the lookup is repeated inside the wait.
    // Existing is not enough: the action also has to be visible and enabled before it is clicked.
    QTRY_VERIFY((copy = findQuickItem(m_content->window()->contentItem(),
                                      QStringLiteral("readOnlyCopyAction")))
                && copy->isVisible() && copy->isEnabled());
    m_content->grabScreen(QStringLiteral("container-social-info-post"));
    QVERIFY(m_driver->click(centreOf(copy)));
    QTRY_COMPARE(QGuiApplication::clipboard()->text(), QStringLiteral("someone"));

    QVERIFY(m_driver->click(centreOf(m_content->part<QQuickItem>("socialInfoClose"))));
    QTRY_VERIFY(!dialog->property("visible").toBool());
    m_content->call("closeAcquisitionInformation");
    QVERIFY(m_driver->moveTo(QPoint(960, 1000)));
}

void TestContainer::dualViewFillsABlankSplitTab()
{
    QObject *split = nullptr;
    // The split view comes into being on its own schedule, so the pointer is fetched again until
    // it is there. It has to show "about:blank", since a split tab with a page would keep that
    // page.
    QTRY_VERIFY_WITH_TIMEOUT((split = m_content->splitView()) != nullptr, 10000);
    QTRY_COMPARE_WITH_TIMEOUT(split->property("url").toString(), QStringLiteral("about:blank"),
                              10000);
    // The two settings start out different, so that the checks below see a change: dual view turns
    // both on, and leaving it turns both off, including the one that was on before.
    m_quillon->setIsURLShown(true);
    m_quillon->setIsUAShown(false);
    m_content->call("toggleDual");
    QVERIFY(m_quillon->isDualShown());
    QVERIFY(m_quillon->isURLShown() && m_quillon->isUAShown());
    QTRY_COMPARE_WITH_TIMEOUT(split->property("url").toUrl(),
                              m_content->mainView()->property("url").toUrl(), 30000);
    // "ONE" is the page an earlier case left in the main view, which the blank split tab now takes
    // over.
    QTRY_VERIFY_WITH_TIMEOUT(split->property("title").toString() == QLatin1String("ONE")
                                 && !split->property("loading").toBool(),
                             30000);
    m_content->grabScreen(QStringLiteral("container-dual"));
    // Rows longer than their field show their start.
    for (const char *name : {"textUrl", "textUa"}) {
        const QList<QObject *> fields =
            m_content->part("splitBrowser")->findChildren<QObject *>(QLatin1String(name));
        QVERIFY(!fields.isEmpty());
        for (QObject *field : fields) {
            // Rectangle of the first character within its field. A negative x would mean that the
            // text is scrolled to its end and its beginning is cut off.
            QRectF first;
            QVERIFY(QMetaObject::invokeMethod(field, "positionToRectangle",
                                              Q_RETURN_ARG(QRectF, first), Q_ARG(int, 0)));
            QVERIFY2(first.x() >= 0, qPrintable(field->property("text").toString()));
        }
    }
    m_content->call("toggleDual");
    QVERIFY(!m_quillon->isDualShown());
    QVERIFY(!m_quillon->isURLShown() && !m_quillon->isUAShown());

    // A split tab that shows a page keeps it.
    const QUrl shown = split->property("url").toUrl();
    // The main view moves on to another page, so a split tab that followed it again would show
    // "/two" instead of the address remembered above.
    m_content->call("go2Url", {m_content->capture().pages().url("/two")});
    QTRY_COMPARE_WITH_TIMEOUT(m_content->mainView()->property("title").toString(),
                              QStringLiteral("TWO"), 30000);
    m_content->call("toggleDual");
    QCOMPARE(split->property("url").toUrl(), shown);
    m_content->call("toggleDual");
}

void TestContainer::navigationAddress_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("address");
    QTest::newRow("empty") << ""
                           << "";
    QTest::newRow("bare host") << "example.test"
                               << "http://example.test";
    QTest::newRow("host, port and path") << "example.test:8080/a"
                                         << "http://example.test:8080/a";
    QTest::newRow("about:blank") << "about:blank"
                                 << "http://about:blank";
    QTest::newRow("scheme") << "https://example.test/"
                            << "https://example.test/";
    QTest::newRow("file") << "file:///tmp/page.html"
                          << "file:///tmp/page.html";
    QTest::newRow("drive letter") << "C:\\pages\\a.html"
                                  << "C:\\pages\\a.html";
}

void TestContainer::navigationAddress()
{
    QFETCH(QString, typed);
    QFETCH(QString, address);
    QCOMPARE(m_content->call("navigationAddress", {-1, typed}).toString(), address);
}

void TestContainer::goToUrlNavigatesTheView()
{
    QObject *view = m_content->mainView();
    const int pressed = custodyCount(QStringLiteral("User pressed Go To URL"));
    // The custody entry is written when the dialog is asked for, before any address is entered, so
    // it is compared without waiting.
    m_content->call("changeURL", {QVariant::fromValue(view), false});
    QCOMPARE(custodyCount(QStringLiteral("User pressed Go To URL")), pressed + 1);
    // The dialog's own field: every tab's address row carries one of that name too.
    const auto openDialog = [this]() -> QObject * {
        // The dialog is recognised among the root's direct children by its "currentUrl" property,
        // since the name of its field is not unique. The lookup is repeated because the dialog may
        // not exist yet when changeURL returns.
        for (QObject *child : m_content->root()->children()) {
            if (child->metaObject()->indexOfProperty("currentUrl") >= 0)
                return child;
        }
        return nullptr;
    };
    QObject *dialog = nullptr;
    QTRY_VERIFY((dialog = openDialog()) != nullptr);
    QObject *field = dialog->findChild<QObject *>(QStringLiteral("textUrl"));
    QVERIFY(field);
    const QUrl two = m_content->capture().pages().url("/two");
    field->setProperty("text", two.toString().mid(QStringLiteral("http://").size()));
    QMetaObject::invokeMethod(dialog->findChild<QObject *>(QStringLiteral("okButton")), "clicked");
    QTRY_COMPARE_WITH_TIMEOUT(view->property("url").toUrl(), two, 30000);
    QTRY_VERIFY_WITH_TIMEOUT(custodyCount(QStringLiteral("User navigated to page")) >= 1, 30000);
    QTRY_COMPARE_WITH_TIMEOUT(view->property("loading").toBool(), false, 30000);
}

void TestContainer::headerCountsTheRecording()
{
    QObject *clock = m_content->part("systemTimeText");
    QTRY_VERIFY_WITH_TIMEOUT(!clock->property("text").toString().isEmpty(), 5000);
    QObject *duration = m_content->part("videoDurationText");
    QObject *timer = m_content->part("videoTimer");
    // One tick of the timer adds a second: 3724000 ms becomes 3725000 ms, which is 1 h + 2 min + 5
    // s and reads "01:02:05". With video off the header shows "-". The property's spelling has to
    // be kept, because setProperty with an unknown name adds a new dynamic property instead of
    // failing.
    duration->setProperty("miliseconds", 3724000);
    QMetaObject::invokeMethod(timer, "triggered");
    QCOMPARE(duration->property("text").toString(),
             m_content->capture().fixture().configuration()->isVideoEnabled
                 ? QStringLiteral("01:02:05")
                 : QStringLiteral("-"));
    // The second pair is 100 hours: the hours are not wrapped into days and may take three digits.
    for (const auto &[milliseconds, text] :
         {std::pair{3725000, "01:02:05"}, std::pair{360000000, "100:00:00"}}) {
        QVariant formatted;
        QMetaObject::invokeMethod(m_content->part("containerHeader"), "durationText",
                                  Q_RETURN_ARG(QVariant, formatted),
                                  Q_ARG(QVariant, milliseconds));
        QCOMPARE(formatted.toString(), QLatin1String(text));
    }
    QCOMPARE(m_content->part("identifierLabel")->property("text").toString(),
             QStringLiteral("ACQ ID: "));
    // The eight texts share the row; the identifier fits whole.
    const qreal share = (m_content->part<QQuickItem>("grid")->width() - 100) / 8;
    QCOMPARE(m_content->part<QQuickItem>("identifierValue")->width(), share);
    QVERIFY(!m_content->part("identifierValue")->property("truncated").toBool());
}

void TestContainer::notificationsShowWelcomeThenBusy()
{
    // The duration is set by hand here: the clock the recorder's start set going stops.
    m_content->part("videoTimer")->setProperty("running", false);
    QObject *duration = m_content->part("videoDurationText");
    QObject *welcome = m_content->part("welcometext");
    // The welcome text is shown at 10 seconds and gone at 11. A running clock could pass that
    // limit between two checks.
    duration->setProperty("miliseconds", 10000);
    QTRY_VERIFY(welcome->property("visible").toBool());
    // The text is set before the busy state, so that it is already right when the busy notice
    // appears. Busy takes precedence over the welcome at once, hence the checks without waiting.
    m_quillon->setBusyText(QStringLiteral("Closing Session"));
    m_quillon->setIsBusy(true);
    QVERIFY(!welcome->property("visible").toBool());
    QVERIFY(m_content->part("acquisitionNotificationBusyIndicator")->property("visible").toBool());
    QCOMPARE(m_content->part("busyText")->property("text").toString(),
             QStringLiteral("Closing Session"));
    for (const char *button : {"captureButton", "optionsButton", "stopButton"})
        QVERIFY2(!m_content->part<QQuickItem>(button)->isEnabled(), button);
    m_content->grabScreen(QStringLiteral("container-busy"));
    m_quillon->setIsBusy(false);
    // Once the controller's own work after the last load is done too.
    QVERIFY(m_content->capture().waitUntilIdle());
    // The duration is still 10 seconds, so the welcome comes back once nothing is busy. Setting 11
    // seconds then hides it by time alone.
    QTRY_VERIFY(welcome->property("visible").toBool());
    duration->setProperty("miliseconds", 11000);
    QVERIFY(!welcome->property("visible").toBool());
    duration->setProperty("miliseconds", 0);
}

void TestContainer::chainOfCustodyWidths()
{
    // The fixed columns take 150 + 70 + 70 + 350 = 640 and the fourth takes a sixth of the table.
    // The last gets what is left, but at least 50: a table of 1200 gives 200 and 360, while one of
    // 780 gives 130 and leaves 10, so the last column is 50 wide. These are the starting widths,
    // so this runs before the cases that resize.
    const qreal w = m_content->part<QQuickItem>("tableView")->width();
    QCOMPARE(columnWidth(0), 150.0);
    QCOMPARE(columnWidth(1), 70.0);
    QCOMPARE(columnWidth(2), 70.0);
    QCOMPARE(columnWidth(3), w / 6);
    QCOMPARE(columnWidth(4), 350.0);
    QCOMPARE(columnWidth(5), std::max(50.0, w - (640 + w / 6)));
}

// The handles of the header's columns, left to right.
static QList<QQuickItem *> resizeHandles(QQuickItem *root)
{
    // The search gives no promise about column order, so the handles are sorted by their place on
    // the screen. After that the index of a handle is the index of its column, which drag and the
    // double clicks rely on.
    QList<QQuickItem *> handles = findQuickItems(root, QStringLiteral("headerResizeHandle"));
    std::sort(handles.begin(), handles.end(), [](QQuickItem *a, QQuickItem *b) {
        return a->mapToScene(QPointF()).x() < b->mapToScene(QPointF()).x();
    });
    return handles;
}

void TestContainer::chainOfCustodyColumnsFollowTheHandles()
{
    const QList<QQuickItem *> handles = resizeHandles(m_content->root());
    QCOMPARE(handles.size(), 6);
    // The last column has no handle: no presses, the arrow cursor.
    QVERIFY(!handles.last()->property("enabled").toBool());
    // Only five of the six columns can be resized, and the cursor tells the investigator which.
    QCOMPARE(handles.last()->cursor().shape(), Qt::ArrowCursor);
    QCOMPARE(handles.first()->cursor().shape(), Qt::SplitHCursor);

    // Reads the handle's position anew for every drag, since the handle moves with the width it
    // changes. The events are synthesized in the window, so the real pointer stays where it is.
    const auto drag = [&](int column, int dx) {
        const QPoint from = handles.at(column)->mapToScene(QPointF(2, 10)).toPoint();
        QTest::mousePress(m_content->window(), Qt::LeftButton, {}, from);
        QTest::mouseMove(m_content->window(), from + QPoint(dx, 0));
        QTest::mouseRelease(m_content->window(), Qt::LeftButton, {}, from + QPoint(dx, 0));
    };
    // The first drag gives 150 + 40 = 190. The next would give 190 - 300 = -110 and stops at the
    // minimum of 50. The final drag of 100 brings the column back to 150, the width that the next
    // cases start from.
    drag(0, 40);
    QTRY_COMPARE(columnWidth(0), 190.0);
    drag(0, -300);
    QTRY_COMPARE(columnWidth(0), 50.0);
    // The automatic column keeps its share, whatever its handle does.
    const qreal share = columnWidth(3);
    // The fourth column's width is a sixth of the table rather than a stored number, so a drag on
    // its edge has nothing to change.
    drag(3, 60);
    QCOMPARE(columnWidth(3), share);
    drag(0, 100);
    QTRY_COMPARE(columnWidth(0), 150.0);
}

// A double click on the edge of "TimeStamp" fits it to 1000 pixels. The last column's stored
// width stays automatic, so it lends nothing: it takes what is left, at least 50.
void TestContainer::chainOfCustodyFitsOnDoubleClick()
{
    const QList<QQuickItem *> handles = resizeHandles(m_content->root());
    QCOMPARE(handles.size(), 6);
    QVERIFY2(m_driver->doubleClick(handles.first()->mapToScene(QPointF(2, 10)).toPoint()),
             qPrintable(m_driver->error()));
    const qreal fitted = 1000;
    QTRY_COMPARE(columnWidth(0), fitted);
    // The widths the table lays out with; the last column lies beyond the view now.
    const auto provided = [this](int column) {
        QVariant width;
        QMetaObject::invokeMethod(m_content->part("controlChain"), "columnWidth",
                                  Q_RETURN_ARG(QVariant, width), Q_ARG(QVariant, column));
        return width.toReal();
    };
    qreal others = 0;
    // Adds up the five columns before the last, with the first now at 1000. For a table of 1500
    // that is 1000 + 70 + 70 + 250 + 350 = 1740, more than the table, so the last column gets its
    // minimum of 50.
    for (int column = 0; column < 5; ++column)
        others += provided(column);
    QCOMPARE(provided(5),
             std::max(50.0, m_content->part<QQuickItem>("tableView")->width() - others));
    m_content->grabScreen(QStringLiteral("container-custody-fitted"));
    // The edge of the automatic column fits nothing.
    const qreal share = columnWidth(3);
    QVERIFY(m_driver->doubleClick(handles.at(3)->mapToScene(QPointF(2, 10)).toPoint()));
    QCOMPARE(columnWidth(3), share);
    QCOMPARE(columnWidth(0), fitted);
    // Back as the session started.
    QMetaObject::invokeMethod(m_content->part("controlChain"), "storeWidth", Q_ARG(QVariant, 0),
                              Q_ARG(QVariant, 150));
    // The stored width reaches the screen when the table asks its provider again, which
    // forceLayout brings about.
    QMetaObject::invokeMethod(m_content->part("tableView"), "forceLayout");
    QTRY_COMPARE(columnWidth(0), 150.0);
    QVERIFY(m_driver->moveTo(QPoint(960, 1000)));
}

void TestContainer::rendererCrashNoticeDoesNotBlock()
{
    const QString notice = QStringLiteral("The page renderer stopped; no capture was running.");
    // Emitted by hand in the controller's place, which tests the notice without a crash.
    // killedRendererShowsTheCrashNotice covers the path from a real one.
    emit m_quillon->rendererCrashMessageRequested(notice);
    QObject *message = m_content->openMessage(notice);
    QVERIFY(message);
    QCOMPARE(message->objectName(), QStringLiteral("rendererCrashMessage"));
    QVERIFY(!m_content->root()->property("mainFormBlocked").toBool());
    QMetaObject::invokeMethod(message, "close");
}

// The main view's renderer killed for real: the notice names the crash, blocks nothing, and
// the page comes back with a reload.
void TestContainer::killedRendererShowsTheCrashNotice()
{
    QVERIFY(m_content->loadInMainView(m_content->capture().pages().url("/one")));
    QObject *view = m_content->mainView();
    const qint64 reported = view->property("renderProcessPid").toLongLong();
    // Only a renderer below this process is ever killed.
    RendererPidResolver resolver;
    const qint64 pid = resolver.resolve(reported);
    // The check has to come before the kill: for kill(), 0 means the caller's whole process group
    // and -1 every process it may signal, so an unresolved number could end the test run itself.
    QVERIFY2(pid > 0, qPrintable(QString::number(reported)));
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    QObject *notice = m_content->openMessage(
        QStringLiteral("The page renderer crashed. Reload the affected page to continue."));
    QVERIFY(notice);
    QCOMPARE(notice->objectName(), QStringLiteral("rendererCrashMessage"));
    QVERIFY(!m_content->root()->property("mainFormBlocked").toBool());
    m_content->grabScreen(QStringLiteral("container-renderer-crash"));
    QMetaObject::invokeMethod(notice, "close");
    QTRY_VERIFY(!notice->property("visible").toBool());
    QMetaObject::invokeMethod(view, "reload");
    // All three are needed: a positive process number shows that a new renderer has started, and
    // the finished load and the title show that it has brought the page back.
    QTRY_VERIFY_WITH_TIMEOUT(view->property("renderProcessPid").toLongLong() > 0
                                 && !view->property("loading").toBool()
                                 && view->property("title").toString() == QLatin1String("ONE"),
                             30000);
    QVERIFY(m_content->capture().waitUntilIdle());
}

void TestContainer::screenshotsThroughShortcutAndMenu()
{
    const int screenshots = custodyCount(QStringLiteral("User pressed Screenshot"));
    m_content->window()->requestActivate();
    // A shortcut reaches the window only while it is active, so the key press has to wait for the
    // activation to take effect.
    QVERIFY(QTest::qWaitForWindowActive(m_content->window()));
    QTest::keyClick(m_content->window(), Qt::Key_S, Qt::ControlModifier | Qt::AltModifier);
    QTRY_COMPARE_WITH_TIMEOUT(custodyCount(QStringLiteral("User pressed Screenshot")),
                              screenshots + 1, 30000);
    // A capture requested while another is under way may be ignored, as guardAndFailureMessage
    // shows with inAction. The second request therefore waits for the first to finish.
    QVERIFY(m_content->capture().waitUntilIdle());
    // The same from the menu's signal.
    QMetaObject::invokeMethod(m_content->part("captureOptions"), "doScreenshot");
    QTRY_COMPARE_WITH_TIMEOUT(custodyCount(QStringLiteral("User pressed Screenshot")),
                              screenshots + 2, 30000);
    QVERIFY(m_content->capture().waitUntilIdle());
}

// Ctrl+Alt+R shows the selector; a region drawn over the page with the real pointer and its
// "Take Evidence" button make one region screenshot of that size.
void TestContainer::regionThroughTheSelector()
{
    const int pressed = custodyCount(QStringLiteral("User pressed Manual Screenshot"));
    // Remembered so that mid() later leaves just the evidence made in this case; earlier cases
    // have already added theirs.
    const QStringList evidence = AutomaticTestRun::evidenceTypes(m_content->capture());
    QObject *selector = m_content->part("rectangleSelector");
    m_content->window()->requestActivate();
    QVERIFY(QTest::qWaitForWindowActive(m_content->window()));
    QTest::keyClick(m_content->window(), Qt::Key_R, Qt::ControlModifier | Qt::AltModifier);
    QTRY_VERIFY(selector->property("visible").toBool());
    // inAction is set from the moment the selector opens until the evidence is taken, so no other
    // capture can begin while the investigator is drawing.
    QVERIFY(m_content->part("captureOptions")->property("inAction").toBool());
    QCOMPARE(custodyCount(QStringLiteral("User pressed Manual Screenshot")), pressed + 1);

    auto *view = qobject_cast<QQuickItem *>(m_content->mainView());
    // Starts away from the view's corner and spans 240 x 120 pixels, and the highlight has to have
    // exactly that size.
    const QPoint from = view->mapToScene(QPointF(60, 80)).toPoint();
    const QPoint to = from + QPoint(240, 120);
    QVERIFY2(m_driver->drag(from, to), qPrintable(m_driver->error()));
    QQuickItem *highlight = nullptr;
    // The highlight is created by the drag, so it is looked up until it exists. "finishing" shows
    // that the drag has ended and the button can be used.
    QTRY_VERIFY((highlight = m_content->root()->findChild<QQuickItem *>(
                     QStringLiteral("selectionHighlight")))
                    != nullptr
                && selector->property("finishing").toBool());
    QCOMPARE(highlight->size(), QSizeF(240, 120));
    m_content->grabScreen(QStringLiteral("container-region-selected"));
    auto *take = highlight->findChild<QQuickItem *>(QStringLiteral("takeEvidenceButton"));
    QVERIFY(take);
    QVERIFY2(m_driver->click(centreOf(take)), qPrintable(m_driver->error()));
    QTRY_VERIFY(!selector->property("visible").toBool());
    QVERIFY(!m_content->part("captureOptions")->property("inAction").toBool());
    QVERIFY(m_content->capture().waitUntilIdle());
    const QStringList added =
        AutomaticTestRun::evidenceTypes(m_content->capture()).mid(evidence.size());
    QVERIFY2(added.contains(QStringLiteral("Regionshot")), qPrintable(added.join('|')));
    QVERIFY(m_driver->moveTo(QPoint(960, 1000)));
}

void TestContainer::cancelledCommentMakesNothing()
{
    m_content->capture().fixture().configuration()->setAsk4Comment(true);
    // The whole list is kept rather than a count of one text, so that an entry of whatever kind
    // made before the cancel would be noticed.
    const QStringList before = m_content->capture().custodyDescriptions();
    QMetaObject::invokeMethod(m_content->part("captureOptions"), "pageshot");
    QObject *field = nullptr;
    QTRY_VERIFY(
        (field = m_content->root()->findChild<QObject *>(QStringLiteral("evidenceCommentField")))
        != nullptr);
    m_content->grabScreen(QStringLiteral("container-comment"));
    QObject *cancel =
        m_content->root()->findChild<QObject *>(QStringLiteral("evidenceCommentCancelButton"));
    QVERIFY(cancel);
    QMetaObject::invokeMethod(cancel, "clicked");
    // The field disappearing from the object tree shows that the dialog is gone and not merely
    // hidden; a later lookup by the same name would otherwise find the old one.
    QTRY_VERIFY(m_content->root()->findChild<QObject *>(QStringLiteral("evidenceCommentField"))
                == nullptr);
    QCOMPARE(m_content->capture().custodyDescriptions(), before);
    // Both have to be clean for the next capture: a set inAction would block it, and a remembered
    // comment would be attached to it.
    QVERIFY(!m_content->part("captureOptions")->property("inAction").toBool());
    QVERIFY(m_quillon->evidenceComment().isEmpty());
}

void TestContainer::commentKeptAndNotAskedAgain()
{
    Configuration *config = m_content->capture().fixture().configuration().data();
    config->setAsk4Comment(true);
    const int screenshots = custodyCount(QStringLiteral("User pressed Screenshot"));
    QMetaObject::invokeMethod(m_content->part("captureOptions"), "screenshot");
    QObject *field = m_content->openItem("evidenceCommentField");
    QVERIFY(field);
    // Nothing is recorded while the investigator writes.
    QCOMPARE(custodyCount(QStringLiteral("User pressed Screenshot")), screenshots);
    // Contains a carriage return and two line feeds on purpose. The stored comment is expected as
    // "first line second line", so a run of line breaks becomes a single space.
    field->setProperty("text", QStringLiteral("first line\r\n\nsecond line"));
    m_content->root()
        ->findChild<QObject *>(QStringLiteral("evidenceCommentDontAskAgain"))
        ->setProperty("checked", true);
    // What the next run reads: the program's configuration file.
    const auto saved = [config] {
        QFile file(config->configFile);
        const QJsonObject root = file.open(QIODevice::ReadOnly)
                                     ? QJsonDocument::fromJson(file.readAll()).object()
                                     : QJsonObject();
        return root.value("configuration")
            .toObject()
            .value("general")
            .toObject()
            .value("ask4comment");
    };
    // Ticking the box alone saves nothing. The file still says true here and changes to false once
    // the dialog is accepted.
    QCOMPARE(saved(), QJsonValue(true));
    QMetaObject::invokeMethod(
        m_content->root()->findChild<QObject *>(QStringLiteral("evidenceCommentOkButton")),
        "clicked");
    QTRY_COMPARE_WITH_TIMEOUT(custodyCount(QStringLiteral("User pressed Screenshot")),
                              screenshots + 1, 30000);
    QVERIFY(m_content->capture().waitUntilIdle());
    QVERIFY(!config->ask4Comment());
    QCOMPARE(saved(), QJsonValue(false));
    // Reads the database with the separate sqlite3 helper, so the check covers what was stored and
    // not what the program holds in memory.
    const QStringList comments = runSqlite3(m_content->capture().fixture().databasePath(),
                                            QStringLiteral("SELECT Comment FROM EvidenceMeta"));
    QVERIFY2(comments.contains(QStringLiteral("first line second line")),
             qPrintable(comments.join('|')));
    // The next capture asks nothing.
    QMetaObject::invokeMethod(m_content->part("captureOptions"), "screenshot");
    QTRY_COMPARE_WITH_TIMEOUT(custodyCount(QStringLiteral("User pressed Screenshot")),
                              screenshots + 2, 30000);
    QVERIFY(m_content->capture().waitUntilIdle());
}

void TestContainer::guardAndFailureMessage()
{
    QObject *menu = m_content->part("captureOptions");
    const QStringList before = m_content->capture().custodyDescriptions();
    // Set by hand to stand for a capture under way. All three kinds of capture have to return
    // without a custody entry, which is why the complete list is compared.
    menu->setProperty("inAction", true);
    for (const char *capture : {"screenshot", "manualScreenshot", "pageshot"})
        QMetaObject::invokeMethod(menu, capture);
    QCOMPARE(m_content->capture().custodyDescriptions(), before);

    const QString reason = QStringLiteral("The page could not be prepared for the capture.");
    // A failed preparation has to release the guard as well as tell the investigator; otherwise
    // one failure would block captures for the rest of the session.
    emit m_quillon->pageCapturePreparationFailed(reason);
    QVERIFY(!menu->property("inAction").toBool());
    QObject *message = m_content->openMessage(reason);
    QVERIFY(message);
    m_content->grabScreen(QStringLiteral("container-failure-message"));
    QMetaObject::invokeMethod(message, "close");
}

void TestContainer::changedUserAgentReachesTheServer_data()
{
    // The empty row comes last, which leaves the engine's own agent in place for the cases that
    // follow.
    QTest::addColumn<QString>("agent");
    QTest::newRow("changed") << "CaseAgent/7.1 (investigation)";
    QTest::newRow("empty") << "";
}

void TestContainer::changedUserAgentReachesTheServer()
{
    QFETCH(QString, agent);
    Configuration *config = m_content->capture().fixture().configuration().data();
    const int pressed = custodyCount(QStringLiteral("User pressed Change UA"));
    m_content->call("changeUserAgent", {false});
    QCOMPARE(custodyCount(QStringLiteral("User pressed Change UA")), pressed + 1);
    QObject *field = m_content->openItem("userAgentField");
    QVERIFY(field);
    field->setProperty("text", agent);
    QMetaObject::invokeMethod(m_content->root()->findChild<QObject *>(QStringLiteral("okButton")),
                              "clicked");
    // The accepted text becomes the current agent and is also remembered as the last one used, for
    // the empty text too.
    QTRY_COMPARE(config->defaultAgent(), agent);
    QCOMPARE(config->lastDefaultAgent(), agent);

    LocalHttpServer &pages = m_content->capture().pages();
    // The number of requests so far serves twice: it shows when a new request has come in, and as
    // part of the address it makes each one different. Setting the same address again would not
    // cause a new load.
    const qsizetype seen = pages.requests().size();
    m_content->mainView()->setProperty("url",
                                       pages.url(QStringLiteral("/one?agent=%1").arg(seen)));
    QTRY_VERIFY_WITH_TIMEOUT(pages.requests().size() > seen, 30000);
    const QByteArray sent = pages.requests().constLast().header("User-Agent");
    if (agent.isEmpty()) {
        // The engine's own agent, without the engine's name in it.
        QVERIFY(!sent.isEmpty());
        QVERIFY2(!sent.contains("QtWebEngine"), sent.constData());
    } else {
        QCOMPARE(sent, agent.toUtf8());
    }
    QTRY_COMPARE_WITH_TIMEOUT(m_content->mainView()->property("loading").toBool(), false, 30000);
}

void TestContainer::diagnosticsReportEachChange()
{
    LogCapture log;
    // Three calls but two changes: false to true and true to false. The repeated true changes
    // nothing and must not be reported.
    m_quillon->setIsBusy(true);
    m_quillon->setIsBusy(true);
    m_quillon->setIsBusy(false);
    QCOMPARE(log.messagesContaining(QStringLiteral("busy-changed")).size(), 2);
}

void TestContainer::screenshotPaletteIsWhite()
{
    m_content->grabScreen(QStringLiteral("container-normal"));
    // The screenshot state changes the header's label from "ACQ ID: " and turns the background
    // white. It is switched back at the end, since the later cases use the same window.
    m_quillon->setIsScreenshot(true);
    QCOMPARE(m_content->part("identifierLabel")->property("text").toString(),
             QStringLiteral("EVIDENCE ID: "));
    QCOMPARE(m_content->part("grid")->property("color").value<QColor>(), QColor(Qt::white));
    // The chain of custody's box is white once drawn.
    auto *chain = m_content->part<QQuickItem>("controlChain");
    // Near the box's lower right corner, 20 pixels in from the side and 3 up from the bottom. The
    // item's colour property says nothing about drawing, so the pixel is read from a new picture
    // of the screen on every try.
    const QPoint inBox =
        chain->mapToScene(QPointF(chain->width() - 20, chain->height() - 3)).toPoint();
    QTRY_COMPARE(
        m_content->grabScreen(QStringLiteral("container-screenshot-palette")).pixelColor(inBox),
        QColor(Qt::white));
    m_quillon->setIsScreenshot(false);
}

// The content opens the first test page; each loaded page is captured and the controller's
// nextTest moves on, then back to the start page.
void TestContainer::automaticTestWalksThreePages()
{
    Configuration *config = m_content->capture().fixture().configuration().data();
    LocalHttpServer &pages = m_content->capture().pages();
    // The walk starts at "/one" when startAcquisition is called and ends on this page. Its title
    // "START" is therefore the sign that all three test pages are done.
    config->InitialPage = pages.url("/start");
    config->isAutoTestEnabled = true;
    config->autoTestUrls = {pages.url("/one"), pages.url("/two"), pages.url("/three")};
    const int evidenceBefore = AutomaticTestRun::evidenceTypes(m_content->capture()).size();
    m_content->call("startAcquisition");
    QObject *tab = currentWebTab();
    QVERIFY(tab);
    // Index 0 is the first address, "/one", and it is checked at once, before the walk moves on.
    QCOMPARE(tab->property("test_index").toInt(), 0);
    QVERIFY(AutomaticTestRun::waitUntilWalked(tab, QStringLiteral("START")));
    QCOMPARE(tab->property("url").toUrl(), QUrl(pages.url("/start")));
    QVERIFY(m_content->capture().waitUntilIdle());
    const QStringList added =
        AutomaticTestRun::evidenceTypes(m_content->capture()).mid(evidenceBefore);
    // One screenshot for each of the three pages and no page shot, since this is not a batch. The
    // batch case below expects a page shot instead.
    QCOMPARE(added.count(QStringLiteral("Screenshot")), 3);
    QCOMPARE(added.count(QStringLiteral("Pageshot")), 0);
    m_content->grabScreen(QStringLiteral("container-automatic-test-end"));
    // Without this a later startAcquisition would begin the same walk again.
    config->isAutoTestEnabled = false;
    config->autoTestUrls.clear();
}

// A batch's automatic test ends the acquisition on its own, with reason 1.
void TestContainer::batchRunEndsWithReasonOne()
{
    Configuration *config = m_content->capture().fixture().configuration().data();
    // Together with the automatic test this makes the program close the acquisition by itself.
    // Nothing is put back afterwards, since no case follows.
    config->isBatch = true;
    config->isAutoTestEnabled = true;
    config->autoTestUrls = {m_content->capture().pages().url("/three")};
    const int evidenceBefore = AutomaticTestRun::evidenceTypes(m_content->capture()).size();
    m_content->call("startAcquisition");
    // Returns a description of what went wrong, and an empty text when the batch ended as
    // expected, so the description doubles as the failure message.
    const QString fault = AutomaticTestRun::endOfBatch(m_content->capture());
    QVERIFY2(fault.isEmpty(), qPrintable(fault));
    const QStringList added =
        AutomaticTestRun::evidenceTypes(m_content->capture()).mid(evidenceBefore);
    QCOMPARE(added.count(QStringLiteral("Pageshot")), 1);
}

int main(int argc, char **argv)
{
    // As the program's start-up registers them.
    const auto types = [] {
        Video::registerQmlType();
        SortFilterProxyModel::registerQmlTypes();
    };
    // The social platform's name reaches the test's own server.
    const auto platformHosts = [] {
        PlatformHosts::prepareEnvironment();
        return true;
    };
    // The size is part of the expectations above: the margin of 199, the full-screen check and the
    // fixed pointer positions all assume 1920 x 1080. The two functions are handed to the runner
    // instead of being called here, so it decides when they run.
    return runEngineTestOnOwnXvfb<TestContainer>(argc, argv, types, QSize(1920, 1080),
                                                 platformHosts);
}

#include "tst_container.moc"
