/*
 * Runs CookieConsentController against real views that load consent pages from a local TLS server,
 * and checks its signals, its log lines and the requests the pages send when a control is clicked.
 * Most cases take the same path: make a controller, attach it to a view, set up signal spies, load
 * a page and wait for hostFinished, which carries the host and whether the attempt succeeded. The
 * server and the rule package folder are shared by all cases, while controllers, views and log
 * captures are made per case. Settle queries are tested beside the signals, since a failure is
 * handed to one query and then forgotten.
 */
#include "cookieconsent/cookieconsentcontroller.h"

#include "enginebridge/frametree.h"
#include "rulepackage/zipextraction.h"

#include "consenttestsite.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "platformhosts.h"
#include "signalwait.h"

#include <QtWebEngineQuick/private/qquickwebenginescriptcollection_p.h>
#include <QtWebEngineQuick/qquickwebengineprofile.h>

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString SiteA = QStringLiteral("site-a.test");
const QString SiteB = QStringLiteral("site-b.test");
// Upper bound for one wait. It has to exceed the controller's search budget, because a page
// without a dialog finishes only after that has run out.
constexpr int AttemptWaitMs = 30000;

// The values of the log lines that end attempts.
QStringList finishedLines(const LogCapture &log)
{
    // Reads the log afresh on each call, so a later call also sees lines written in the meantime.
    return log.messagesContaining(QStringLiteral("Cookie consent: finished"));
}

// The consent reactors a frame holds in world 103, as their status objects.
QVariantList reactorsOf(const EngineFrame &frame)
{
    QVariantList reactors;
    // runJavaScript answers through a callback; this turns it into a plain return value by waiting
    // until done() is called.
    SignalWait::forCallback(
        [&frame, &reactors](const std::function<void()> &done) {
            // The reactors are globals of the controller's script world. The page's own world has
            // separate globals, so the query must run in the same world to see them.
            frame.runJavaScript(
                QStringLiteral("Object.keys(globalThis).filter(k => k.startsWith('__zkqConsent_'))"
                               ".map(k => globalThis[k].status())"),
                CookieConsentController::ScriptWorld, [&reactors, done](const QVariant &value) {
                    reactors = value.toList();
                    done();
                });
        },
        AttemptWaitMs);
    return reactors;
}

} // namespace

// The automatic cookie consent in real views: pages of the test's own server
// under the social and test host names, recognised by a real rule package.
class TestCookieConsentController : public QObject
{
    Q_OBJECT

private slots:
    // Runs once before all cases, while init() runs before every test function and every data row.
    void initTestCase();
    void init();

    void clicksTheNamedControlOnce_data();
    void clicksTheNamedControlOnce();
    void dialogInAFrameIsHandledThere();
    void refusedDialogsEndWithoutClicking_data();
    void refusedDialogsEndWithoutClicking();
    void pageWithoutDialogSettlesAfterTheSearch();
    void navigationDuringHandlingFailsOnce();
    void otherActionsDisableTheController_data();
    void otherActionsDisableTheController();
    void pagesOutsideTheWebAreNotSearched();
    void shutdownEndsEverythingOnce();
    void destructionReportsNothing();
    void withoutPackageEveryHostFailsOnce();

private:
    std::unique_ptr<CookieConsentController> makeController(int action,
                                                            const QString &cache) const;
    std::unique_ptr<CookieConsentController> makeController(int action) const;

    // Shared by all cases, so the request list carries over from one to the next unless init()
    // empties it.
    LocalHttpServer m_server;
    QTemporaryDir m_folders;
};

void TestCookieConsentController::initTestCase()
{
    QVERIFY(m_folders.isValid());
    QVERIFY(m_server.listenTls(PlatformHosts::port()));
    ConsentTestSite::serve(m_server);
    // Writes the package to the same "cache" folder that the one-argument makeController() reads,
    // so the controllers made that way find valid rules.
    QVERIFY(ConsentTestSite::writePackage(m_folders.filePath(QStringLiteral("cache"))));
    // Tracking starts before any view exists, as the frame case later asks FrameTree for the
    // frames of its view.
    FrameTree::startTracking();
    QVERIFY(EngineTestSupport::waitForBridge());
}

void TestCookieConsentController::init()
{
    // Hit counts are compared with exact numbers, so requests of an earlier row must not be
    // counted again.
    m_server.clearRequests();
}

std::unique_ptr<CookieConsentController>
TestCookieConsentController::makeController(int action, const QString &cache) const
{
    // Nothing here creates the "no-seed" folder, so the cache folder alone decides whether a
    // package is found.
    const ConsentRulePackage::Locations locations{
        cache, m_folders.filePath(QStringLiteral("no-seed")),
        sevenZipLibraryPath(QCoreApplication::applicationDirPath())};
    return std::make_unique<CookieConsentController>(action, nullptr, locations, 0);
}

std::unique_ptr<CookieConsentController>
TestCookieConsentController::makeController(int action) const
{
    return makeController(action, m_folders.filePath(QStringLiteral("cache")));
}

void TestCookieConsentController::clicksTheNamedControlOnce_data()
{
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("actionText");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QByteArray>("clicked");
    QTest::addColumn<QByteArray>("untouched");
    // Each row names both controls: the one that must be hit once and the other that must stay at
    // zero.
    QTest::newRow("accept") << 1 << "Accept all" << ConsentTestSite::AcceptSelector
                            << QByteArray("/hit/main/accept") << QByteArray("/hit/main/reject");
    QTest::newRow("reject") << 2 << "Reject all" << ConsentTestSite::RejectSelector
                            << QByteArray("/hit/main/reject") << QByteArray("/hit/main/accept");
}

void TestCookieConsentController::clicksTheNamedControlOnce()
{
    QFETCH(int, action);
    QFETCH(QString, actionText);
    QFETCH(QString, selector);
    QFETCH(QByteArray, clicked);
    QFETCH(QByteArray, untouched);
    LogCapture log;
    const auto controller = makeController(action);
    EngineTestSupport::View view;
    // Attached before the load, so the controller sees the page from its start.
    controller->attachView(view.item());
    // The spies also exist before the load, because a signal sent while load() is still waiting
    // would otherwise be lost.
    QSignalSpy clicks(controller.get(), &CookieConsentController::clicked);
    QSignalSpy finished(controller.get(), &CookieConsentController::hostFinished);
    const QUrl url = PlatformHosts::url(SiteA, QStringLiteral("/consent/main"));
    QVERIFY(view.load(url));
    // wait() returns only for a new emission. If the signal already came during the load, waiting
    // would run into the time-out, hence the size check first.
    QVERIFY(finished.size() == 1 || finished.wait(AttemptWaitMs));
    QCOMPARE(finished.constFirst(), (QVariantList{SiteA, true}));
    QCOMPARE(clicks.size(), 1);
    // The click report carries the page address, the rule, the action text, the selector and the
    // user agent of the view's profile, in this order.
    QCOMPARE(clicks.constFirst(),
             (QVariantList{url, QString::fromLatin1(ConsentTestSite::DialogRule), actionText,
                           selector, view.item()->profile()->httpUserAgent()}));
    // Two empty user agents would compare equal above, so the reported one must also have content.
    QVERIFY(!clicks.constFirst().constLast().toString().isEmpty());
    // The server's count is evidence from the page itself: the control was really pressed, not
    // merely reported as pressed.
    QCOMPARE(ConsentTestSite::hits(m_server, clicked), 1);
    QCOMPARE(ConsentTestSite::hits(m_server, untouched), 0);
    QCOMPARE(finishedLines(log).size(), 1);
    QVERIFY(finishedLines(log).constFirst().contains(QStringLiteral("\"dialog-closed\"")));
    QCOMPARE(log.messagesContaining(QStringLiteral("Cookie consent click")).size(), 1);
    // Settled: nothing to wait for, and the dialog is not answered again.
    QVERIFY(!controller->needsSettleWait({view.item()}));
    QVERIFY(!controller->isBusy({view.item()}));
    // One more second gives a second click time to appear before the counts are checked again.
    EngineTestSupport::runEventLoop(1000);
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(ConsentTestSite::hits(m_server, clicked), 1);
}

// The dialog of a cross-site frame is answered in that frame; the reactors of
// the page and of the other frame are stopped while it is handled.
void TestCookieConsentController::dialogInAFrameIsHandledThere()
{
    LogCapture log;
    const auto controller = makeController(CookieConsentController::AcceptAll);
    EngineTestSupport::View view;
    controller->attachView(view.item());
    QSignalSpy clicks(controller.get(), &CookieConsentController::clicked);
    QSignalSpy finished(controller.get(), &CookieConsentController::hostFinished);
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/frames"))));
    // Waits for the click and not for the end of the attempt, because the reactors are gone once
    // it has finished.
    QVERIFY(clicks.size() == 1 || clicks.wait(AttemptWaitMs));
    // The framed dialog stays 2.5 s after the click: the attempt is still handling.
    const QList<EngineFrame> frames = FrameTree::forView(view.item())->frames();
    // The page itself and its two frames.
    QCOMPARE(frames.size(), 3);
    for (const EngineFrame &frame : frames) {
        // Only the frame with the dialog is served from the second site, so the host tells it
        // apart from the other two.
        const bool selected = frame.url().host() == SiteB;
        const QVariantList reactors = reactorsOf(frame);
        // Every frame holds exactly one reactor, including those that were stopped: a stopped
        // reactor stays readable until the attempt ends.
        QCOMPARE(reactors.size(), 1);
        const QVariantMap status = reactors.constFirst().toMap();
        if (selected) {
            QCOMPARE(status.value(QStringLiteral("phase")).toString(), QStringLiteral("handling"));
        } else {
            QCOMPARE(status.value(QStringLiteral("phase")).toString(), QStringLiteral("stopped"));
            QCOMPARE(status.value(QStringLiteral("reason")).toString(),
                     QStringLiteral("another-frame-selected"));
        }
    }
    QVERIFY(finished.size() == 1 || finished.wait(AttemptWaitMs));
    // The result is reported for the host of the page, although the dialog belonged to a frame of
    // another site.
    QCOMPARE(finished.constFirst(), (QVariantList{SiteA, true}));
    QCOMPARE(clicks.size(), 1);
    QCOMPARE(ConsentTestSite::hits(m_server, "/hit/frame/accept"), 1);
    const QStringList detected = log.messagesContaining(QStringLiteral("Cookie consent: detected"));
    QCOMPARE(detected.size(), 1);
    // The log names the address of the frame, which shows where the dialog was found.
    QVERIFY(detected.constFirst().contains(QStringLiteral("site-b.test/consent/frame-dialog")));
    QVERIFY(finishedLines(log).constFirst().contains(QStringLiteral("\"dialog-closed\"")));
    // The finished attempt removes its reactors from every frame.
    for (const EngineFrame &frame : frames)
        QTRY_VERIFY_WITH_TIMEOUT(reactorsOf(frame).isEmpty(), 10000);
}

// Each row gives a page, the reason expected in the log and the path prefix shared by the page's
// hit addresses.
void TestCookieConsentController::refusedDialogsEndWithoutClicking_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("reason");
    QTest::addColumn<QByteArray>("endpoints");
    QTest::newRow("ambiguous") << "/consent/ambiguous" << "ambiguous-direct-accept-all-button"
                               << QByteArray("/hit/ambiguous/");
    QTest::newRow("unsupported") << "/consent/reject-only"
                                 << "unsupported-direct-accept-all-selector"
                                 << QByteArray("/hit/reject-only/");
    QTest::newRow("new tab") << "/consent/new-tab" << "new-tab-action-not-supported"
                             << QByteArray("/hit/new-tab/");
    // The page forges click reports and ready markers all along.
    QTest::newRow("forged reports") << "/consent/forged" << "direct-accept-all-button-not-found"
                                    << QByteArray("/hit/forged/");
}

void TestCookieConsentController::refusedDialogsEndWithoutClicking()
{
    QFETCH(QString, path);
    QFETCH(QString, reason);
    QFETCH(QByteArray, endpoints);
    LogCapture log;
    const auto controller = makeController(CookieConsentController::AcceptAll);
    EngineTestSupport::View view;
    controller->attachView(view.item());
    QSignalSpy clicks(controller.get(), &CookieConsentController::clicked);
    QSignalSpy finished(controller.get(), &CookieConsentController::hostFinished);
    QVERIFY(view.load(PlatformHosts::url(SiteA, path)));
    QVERIFY(finished.size() == 1 || finished.wait(AttemptWaitMs));
    // A dialog that was recognised but cannot be answered counts as a failure, unlike a page
    // without a dialog.
    QCOMPARE(finished.constFirst(), (QVariantList{SiteA, false}));
    QCOMPARE(finishedLines(log).size(), 1);
    // The quotes around the reason make the match cover the whole value, so a longer reason that
    // merely contains it does not pass.
    QVERIFY2(finishedLines(log).constFirst().contains(QLatin1Char('"') + reason + QLatin1Char('"')),
             qPrintable(finishedLines(log).constFirst()));
    // A late click would still arrive in this second, so the checks for no click come after it.
    EngineTestSupport::runEventLoop(1000);
    QCOMPARE(clicks.size(), 0);
    QVERIFY(log.messagesContaining(QStringLiteral("Cookie consent click")).isEmpty());
    // Looks at the raw requests instead of single hit counts: no control under the prefix may have
    // been pressed, whichever it is.
    const QList<LocalHttpServer::Request> requests = m_server.requests();
    for (const LocalHttpServer::Request &request : requests)
        QVERIFY2(!request.target.startsWith(endpoints), request.target.constData());
    // The failure is reported to the next settle query, once.
    QVERIFY(controller->needsSettleWait({view.item()}));
    // Starts as the opposite of the expected result, so the check fails if the callback never sets
    // it.
    bool settled = true;
    int calls = 0;
    controller->waitUntilSettled({view.item()}, [&](bool ok) {
        settled = ok;
        ++calls;
    });
    // No event loop runs between the call and this check, so the callback was made inside
    // waitUntilSettled().
    QCOMPARE(calls, 1);
    QVERIFY(!settled);
    QVERIFY(!controller->needsSettleWait({view.item()}));
}

void TestCookieConsentController::pageWithoutDialogSettlesAfterTheSearch()
{
    LogCapture log;
    const auto controller = makeController(CookieConsentController::AcceptAll);
    EngineTestSupport::View view;
    controller->attachView(view.item());
    QSignalSpy finished(controller.get(), &CookieConsentController::hostFinished);
    // Started before the load, so the measured time includes the whole search.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/plain"))));
    // The search goes on after the page has loaded, so the view counts as busy and a settle query
    // has to wait.
    QVERIFY(controller->isBusy({view.item()}));
    QVERIFY(controller->needsSettleWait({view.item()}));
    int calls = 0;
    bool settled = false;
    controller->waitUntilSettled({view.item()}, [&](bool ok) {
        settled = ok;
        ++calls;
    });
    // Unlike a query after a failure, this one is kept open and answered when the attempt ends.
    QCOMPARE(calls, 0);
    // The condition is the callback count and not the signal, so it does not matter which of the
    // two comes first.
    QVERIFY(SignalWait::until(controller.get(), &CookieConsentController::hostFinished,
                              [&calls] { return calls > 0; }, AttemptWaitMs));
    // Shows that the controller used its full search time and did not give up on the page early.
    QVERIFY(clock.elapsed() >= CookieConsentController::SearchBudgetMs);
    QCOMPARE(calls, 1);
    QVERIFY(settled);
    QCOMPARE(finished.size(), 1);
    // Finding no dialog is a success: there is nothing to consent to.
    QCOMPARE(finished.constFirst(), (QVariantList{SiteA, true}));
    QVERIFY(finishedLines(log).constFirst().contains(
        QStringLiteral("\"no-recognized-dialog-within-search-deadline\"")));
    QVERIFY(log.messagesContaining(QStringLiteral("CookieConsentLateDiagnostic")).isEmpty());
    QVERIFY(!controller->isBusy({view.item()}));
    QVERIFY(!controller->needsSettleWait({view.item()}));
    EngineTestSupport::runEventLoop(500);
    // The settle callback must not be repeated after the attempt is over.
    QCOMPARE(calls, 1);
}

// A navigation while the dialog is handled fails the attempt and the wait
// once; the new document is searched again and settles.
void TestCookieConsentController::navigationDuringHandlingFailsOnce()
{
    LogCapture log;
    const auto controller = makeController(CookieConsentController::AcceptAll);
    EngineTestSupport::View view;
    controller->attachView(view.item());
    QSignalSpy clicks(controller.get(), &CookieConsentController::clicked);
    QSignalSpy finished(controller.get(), &CookieConsentController::hostFinished);
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/slow"))));
    QVERIFY(clicks.size() == 1 || clicks.wait(AttemptWaitMs));
    // The click alone does not end the attempt: the dialog is still being handled, which is the
    // state the navigation has to interrupt.
    QVERIFY(controller->needsSettleWait({view.item()}));
    int calls = 0;
    bool settled = true;
    controller->waitUntilSettled({view.item()}, [&](bool ok) {
        settled = ok;
        ++calls;
    });
    QCOMPARE(calls, 0);
    // The next page answers 3 s late: the view stays loading meanwhile.
    view.item()->setUrl(PlatformHosts::url(SiteA, QStringLiteral("/consent/delayed")));
    QVERIFY(finished.size() == 1 || finished.wait(AttemptWaitMs));
    QCOMPARE(finished.constFirst(), (QVariantList{SiteA, false}));
    // The open query is answered with false when the attempt fails, and line by line below it must
    // stay at this one call.
    QCOMPARE(calls, 1);
    QVERIFY(!settled);
    QVERIFY(finishedLines(log).constFirst().contains(QStringLiteral("\"navigation\"")));
    // Still busy although the attempt has ended, because the view is loading the next page.
    QVERIFY(controller->isBusy({view.item()}));
    QVERIFY(controller->needsSettleWait({view.item()}));
    // The failure also waits for the next query. That query gets false at once and uses it up, so
    // nothing is left to wait for afterwards.
    bool reported = true;
    controller->waitUntilSettled({view.item()}, [&](bool ok) { reported = ok; });
    QVERIFY(!reported);
    QVERIFY(!controller->needsSettleWait({view.item()}));
    // The new document is searched once it has loaded.
    QVERIFY(finished.wait(AttemptWaitMs));
    // The second attempt is judged on its own: the earlier failure of the same host does not carry
    // over into its result.
    QCOMPARE(finished.constLast(), (QVariantList{SiteA, true}));
    QCOMPARE(calls, 1);
    // Still the one click from the first page; the new document was searched but nothing was
    // clicked in it.
    QCOMPARE(clicks.size(), 1);
}

void TestCookieConsentController::otherActionsDisableTheController_data()
{
    QTest::addColumn<int>("action");
    // The working actions in this test are 1 and 2; the rows take values below, between and above
    // them that must switch the controller off.
    QTest::newRow("none") << 0;
    QTest::newRow("unknown") << 3;
    QTest::newRow("negative") << -1;
}

void TestCookieConsentController::otherActionsDisableTheController()
{
    QFETCH(int, action);
    LogCapture log;
    const auto controller = makeController(action);
    EngineTestSupport::View view;
    controller->attachView(view.item());
    // A disabled controller leaves the view alone: attaching it does not even install the ready
    // script, which an enabled one adds exactly once.
    QVERIFY(view.item()->userScripts()->find(QStringLiteral("sablonet-cookie-consent-ready")).isEmpty());
    QSignalSpy finished(controller.get(), &CookieConsentController::hostFinished);
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/main"))));
    QVERIFY(!controller->isBusy({view.item()}));
    QVERIFY(!controller->needsSettleWait({view.item()}));
    int calls = 0;
    bool settled = false;
    controller->waitUntilSettled({view.item()}, [&](bool ok) {
        settled = ok;
        ++calls;
    });
    // With nothing to do, a query is answered at once and with true, so callers need no special
    // case for a disabled controller.
    QCOMPARE(calls, 1);
    QVERIFY(settled);
    EngineTestSupport::runEventLoop(1000);
    QCOMPARE(finished.size(), 0);
    QCOMPARE(ConsentTestSite::hits(m_server, "/hit/main/accept"), 0);
    // Not a single consent line may be logged, on a page where an enabled controller would click.
    QVERIFY(log.messagesContaining(QStringLiteral("Cookie consent")).isEmpty());
}

void TestCookieConsentController::pagesOutsideTheWebAreNotSearched()
{
    const auto controller = makeController(CookieConsentController::AcceptAll);
    EngineTestSupport::View view;
    controller->attachView(view.item());
    // The script is installed when the view is attached, before it is known which pages will be
    // loaded.
    QCOMPARE(view.item()->userScripts()->find(QStringLiteral("sablonet-cookie-consent-ready")).size(),
             1);
    QSignalSpy finished(controller.get(), &CookieConsentController::hostFinished);
    QVERIFY(view.load(QUrl(QStringLiteral("data:text/html,<p>local</p>"))));
    QVERIFY(!controller->needsSettleWait({view.item()}));
    QVERIFY(!controller->isBusy({view.item()}));
    int calls = 0;
    // One number holds both count and result: a single true gives 1, two give 2, and any false
    // adds 100. Only exactly one successful call passes.
    controller->waitUntilSettled({view.item()}, [&calls](bool ok) { calls += ok ? 1 : 100; });
    QCOMPARE(calls, 1);
    QCOMPARE(finished.size(), 0);
    // An address outside the web has no consent host, and the empty string says so.
    QCOMPARE(CookieConsentController::consentHostOf(QUrl(QStringLiteral("file:///tmp/a.html"))),
             QString());
    QCOMPARE(CookieConsentController::consentHostOf(QUrl(QStringLiteral("HTTP://Site-A.Test/x"))),
             SiteA);
}

void TestCookieConsentController::shutdownEndsEverythingOnce()
{
    LogCapture log;
    const auto controller = makeController(CookieConsentController::AcceptAll);
    EngineTestSupport::View view;
    controller->attachView(view.item());
    QSignalSpy finished(controller.get(), &CookieConsentController::hostFinished);
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/plain"))));
    // Makes sure that an attempt is really running, since otherwise shutdown would have nothing to
    // end.
    QVERIFY(controller->needsSettleWait({view.item()}));
    controller->shutdown();
    // The signal is already there without an event loop, so shutdown() ends the running attempt
    // before it returns.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.constFirst(), (QVariantList{SiteA, false}));
    QVERIFY(finishedLines(log).constFirst().contains(QStringLiteral("\"acquisition-ended\"")));
    // A second call must change nothing; the host is not reported again.
    controller->shutdown();
    QCOMPARE(finished.size(), 1);
    QVERIFY(!controller->isBusy({view.item()}));
    QVERIFY(!controller->needsSettleWait({view.item()}));
    // After shutdown a query is still answered at once, but with false, whereas a controller
    // disabled by its action answers true.
    int calls = 0;
    bool settled = true;
    controller->waitUntilSettled({view.item()}, [&](bool ok) {
        settled = ok;
        ++calls;
    });
    QCOMPARE(calls, 1);
    QVERIFY(!settled);
    // Detached: a new page is not searched.
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/main"))));
    // The page has a dialog that would be clicked if the view were still attached, so the missing
    // hit proves something.
    EngineTestSupport::runEventLoop(2000);
    QCOMPARE(finished.size(), 1);
    QCOMPARE(ConsentTestSite::hits(m_server, "/hit/main/accept"), 0);
}

void TestCookieConsentController::destructionReportsNothing()
{
    auto controller = makeController(CookieConsentController::AcceptAll);
    EngineTestSupport::View view;
    controller->attachView(view.item());
    QSignalSpy finished(controller.get(), &CookieConsentController::hostFinished);
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/plain"))));
    QVERIFY(controller->needsSettleWait({view.item()}));
    // Destroys the controller in the middle of a search. Unlike shutdown(), this sends no
    // hostFinished, so receivers are not called by an object that is going away.
    controller.reset();
    QCOMPARE(finished.size(), 0);
    // The view outlives the controller and loads on without it.
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/main"))));
    EngineTestSupport::runEventLoop(1000);
    QCOMPARE(ConsentTestSite::hits(m_server, "/hit/main/accept"), 0);
}

void TestCookieConsentController::withoutPackageEveryHostFailsOnce()
{
    LogCapture log;
    // Nothing creates "empty-cache", and the seed folder is missing too, so the controller starts
    // without any rules.
    const auto controller = makeController(CookieConsentController::AcceptAll,
                                           m_folders.filePath(QStringLiteral("empty-cache")));
    // The missing package is reported when the controller is made, before any page is loaded.
    QCOMPARE(log.messagesInCategory(QStringLiteral("sablonet.startup")),
             QStringList{QStringLiteral("No valid external cookie-consent package; restore the "
                                        "consent seed or update online")});
    EngineTestSupport::View view;
    controller->attachView(view.item());
    QSignalSpy finished(controller.get(), &CookieConsentController::hostFinished);
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/main"))));
    // A second page of the same host must not fail again, as failures are counted per host here.
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/plain"))));
    QVERIFY(view.load(PlatformHosts::url(SiteB, QStringLiteral("/consent/main"))));
    // The failures are kept for a settle query even though no search ever ran.
    QVERIFY(controller->needsSettleWait({view.item()}));
    bool settled = true;
    controller->waitUntilSettled({view.item()}, [&settled](bool ok) { settled = ok; });
    QVERIFY(!settled);
    // One query clears what had gathered from both hosts.
    QVERIFY(!controller->needsSettleWait({view.item()}));
    QVERIFY(view.load(PlatformHosts::url(SiteB, QStringLiteral("/consent/plain"))));
    // Four loads but two hosts, so two signals, in the order in which the hosts were first
    // visited.
    QCOMPARE(finished.size(), 2);
    QCOMPARE(finished.at(0), (QVariantList{SiteA, false}));
    QCOMPARE(finished.at(1), (QVariantList{SiteB, false}));
    const QStringList warnings = log.messagesContaining(QStringLiteral("Cookie consent cannot run for"));
    QCOMPARE(warnings.size(), 2);
    QCOMPARE(warnings.at(0),
             QStringLiteral("Cookie consent cannot run for site-a.test: no valid external rule "
                            "package. Restore cookie-consent/latest.json and its ZIP; review "
                            "consent manually."));
    // Three lines in this category: the one from the start and one for each of the two hosts.
    QCOMPARE(log.messagesInCategory(QStringLiteral("sablonet.startup")).size(), 3);
    QCOMPARE(ConsentTestSite::hits(m_server, "/hit/main/accept"), 0);
}

PLATFORM_ENGINE_TEST_MAIN(TestCookieConsentController)

#include "tst_cookieconsentcontroller.moc"
