/*
 * Drives a CookieConsentController against live web engine views and judges it by four kinds of
 * evidence: finish reports, reported clicks, captured log lines and the requests that reach a
 * local server. The server and the temporary folder holding the rule package are set up once and
 * shared, while the request list is emptied before each test. A typical test creates the log
 * capture, then the controller, then a page fixture bound to it, loads a page, waits for the
 * finish or click report, and checks the settle state. Settle queries are the second thread: a
 * query may be answered at once, held until the search ends, or answered with a failure.
 */
#include "capture/cookieconsent/cookieconsentcontroller.h"

#include "enginebridge/frametree.h"
#include "rulepackage/zipextraction.h"

#include "consenttestsite.h"
#include "consentviewfixture.h"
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
// Name under which the controller's user script is looked up in a view; an enabled controller
// installs it once, a disabled one leaves it out.
const QString ReadyScript = QStringLiteral("sablonet-cookie-consent-ready");
const QString StartupCategory = QStringLiteral("sablonet.startup");
constexpr int AttemptWaitMs = 30000;

// The values of the log lines that end attempts.
QStringList finishedLines(const LogCapture &log)
{
    // Works on the messages captured so far, so callers wait for the finish report before they
    // read the result.
    return log.messagesContaining(QStringLiteral("Cookie consent: finished"));
}

// The consent reactors a frame holds in world 103, as their status objects.
QVariantList reactorsOf(const EngineFrame &frame)
{
    // Script evaluation in a frame is asynchronous, so the call is wrapped in a wait that returns
    // once the callback has run. Each status object arrives as a map inside the list, and a frame
    // without reactors gives an empty list.
    QVariantList reactors;
    SignalWait::forCallback(
        [&frame, &reactors](const std::function<void()> &done) {
            // The script must run in the controller's own script world: globals of one world are
            // not visible in another, so the same query in the page's world would not find the
            // reactors.
            frame.runJavaScript(
                QStringLiteral("Object.keys(globalThis).filter(k => k.startsWith('__zkqConsent_'))"
                               ".map(k => globalThis[k].status())"),
                CookieConsentController::ScriptWorld, [&reactors, done](const QVariant &value) {
                    // The result is stored before done() ends the wait; in the opposite order the
                    // caller could return a list that is still empty.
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
    // Qt Test calls initTestCase once before the tests and init before every test function and
    // every data row. A slot ending in _data fills the table for the slot of the same name.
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
    void hostAttemptLimitsServeAHostOnce();

private:
    // A limit of 0 leaves the per-host attempt limits off, as all tests but the last one need it.
    std::unique_ptr<CookieConsentController> makeController(int action, const QString &cache,
                                                            int hostAttemptLimits = 0) const;
    std::unique_ptr<CookieConsentController> makeController(int action) const;

    LocalHttpServer m_server;
    // Holds the folder "cache" with the written rule package. The names "no-seed" and
    // "empty-cache" are used as paths but are not created by this class, which is how a missing
    // package is simulated.
    QTemporaryDir m_folders;
};

// A failed check here makes Qt Test skip the test functions, so they can rely on a listening
// server, a written package and a working engine bridge.
void TestCookieConsentController::initTestCase()
{
    QVERIFY(m_folders.isValid());
    QVERIFY(PlatformHosts::listen(m_server));
    ConsentTestSite::serve(m_server);
    QVERIFY(ConsentTestSite::writePackage(m_folders.filePath(QStringLiteral("cache"))));
    // Frame tracking starts before the first test view exists, so that the frames of later views
    // can be listed.
    FrameTree::startTracking();
    QVERIFY(EngineTestSupport::waitForBridge());
}

void TestCookieConsentController::init()
{
    // Hit counts are taken from the recorded requests. Without this reset the accept row's click
    // on /hit/main/accept would still be counted in the reject row, which expects 0 there.
    m_server.clearRequests();
}

std::unique_ptr<CookieConsentController>
TestCookieConsentController::makeController(int action, const QString &cache,
                                            int hostAttemptLimits) const
{
    // The seed location points to a folder that is not created here, so the outcome depends on the
    // cache folder passed in. The archive library is looked up relative to the test's own
    // executable.
    const ConsentRulePackage::Locations locations{
        cache, m_folders.filePath(QStringLiteral("no-seed")),
        sevenZipLibraryPath(QCoreApplication::applicationDirPath())};
    return std::make_unique<CookieConsentController>(action, nullptr, locations,
                                                     hostAttemptLimits);
}

std::unique_ptr<CookieConsentController>
TestCookieConsentController::makeController(int action) const
{
    return makeController(action, m_folders.filePath(QStringLiteral("cache")));
}

void TestCookieConsentController::clicksTheNamedControlOnce_data()
{
    // Each row names the endpoint that must be hit once and the opposite one that must stay at
    // zero, so clicking the wrong button fails twice.
    QTest::addColumn<int>("action");
    QTest::addColumn<QString>("actionText");
    QTest::addColumn<QString>("selector");
    QTest::addColumn<QByteArray>("clicked");
    QTest::addColumn<QByteArray>("untouched");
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
    // The order of these three objects matters. The log comes first to catch what the controller
    // writes while it is constructed, and the page comes last because it holds a plain pointer to
    // the controller and so has to be destroyed before it.
    LogCapture log;
    const auto controller = makeController(action);
    ConsentViewFixture page(controller.get());
    QVERIFY(page.load(SiteA, QStringLiteral("/consent/main")));
    QVERIFY(page.waitForFinished());
    // A finish report carries the host and a success flag.
    QCOMPARE(page.finished.constFirst(), (QVariantList{SiteA, true}));
    QCOMPARE(page.clicks.size(), 1);
    // The whole argument list is compared, so the order is part of the check: page address, rule,
    // action text, selector, user agent.
    QCOMPARE(page.clicks.constFirst(),
             (QVariantList{PlatformHosts::url(SiteA, QStringLiteral("/consent/main")),
                           QString::fromLatin1(ConsentTestSite::DialogRule), actionText, selector,
                           page.view()->profile()->httpUserAgent()}));
    // The comparison above would also hold if both user agents were empty, so the value is checked
    // on its own.
    QVERIFY(!page.clicks.constFirst().constLast().toString().isEmpty());
    QCOMPARE(ConsentTestSite::hits(m_server, clicked), 1);
    QCOMPARE(ConsentTestSite::hits(m_server, untouched), 0);
    QCOMPARE(finishedLines(log).size(), 1);
    // The reason is matched with its quotation marks, so a longer reason that merely contains
    // these words does not pass.
    QVERIFY(finishedLines(log).constFirst().contains(QStringLiteral("\"dialog-closed\"")));
    QCOMPARE(log.messagesContaining(QStringLiteral("Cookie consent click")).size(), 1);
    // Settled: nothing to wait for, and the dialog is not answered again.
    QVERIFY(!controller->needsSettleWait(page.views()));
    QVERIFY(!controller->isBusy(page.views()));
    // A count taken at once would only show that no second click has happened yet; the extra
    // second gives a repeated answer time to appear.
    EngineTestSupport::runEventLoop(1000);
    QCOMPARE(page.clicks.size(), 1);
    QCOMPARE(ConsentTestSite::hits(m_server, clicked), 1);
}

// The dialog of a cross-site frame is answered in that frame; the reactors of
// the page and of the other frame are stopped while it is handled.
void TestCookieConsentController::dialogInAFrameIsHandledThere()
{
    // The order of steps is tied to the page's timing: the test waits for the click, not for the
    // finish, and must read all reactors before the dialog closes and the attempt cleans up.
    LogCapture log;
    const auto controller = makeController(CookieConsentController::AcceptAll);
    ConsentViewFixture page(controller.get());
    QVERIFY(page.load(SiteA, QStringLiteral("/consent/frames")));
    QVERIFY(page.waitForClicks());
    // The framed dialog shows 0.8 s after its frame loaded, when every frame
    // holds a reactor, and stays 2.5 s after the click: the attempt is still
    // handling.
    const QList<EngineFrame> frames = FrameTree::forView(page.view())->frames();
    QCOMPARE(frames.size(), 3);
    for (const EngineFrame &frame : frames) {
        const QVariantList reactors = reactorsOf(frame);
        // Exactly one reactor per frame: none would mean the frame was not searched, two that a
        // reactor was injected twice.
        QCOMPARE(reactors.size(), 1);
        const QVariantMap status = reactors.constFirst().toMap();
        // The frame's host tells the cases apart. The site-b.test frame holds the dialog and is
        // still handling; the other two frames must have stopped, with a reason and without a
        // click.
        if (frame.url().host() == SiteB) {
            QCOMPARE(status.value(QStringLiteral("phase")).toString(), QStringLiteral("handling"));
        } else {
            QCOMPARE(status.value(QStringLiteral("phase")).toString(), QStringLiteral("stopped"));
            QCOMPARE(status.value(QStringLiteral("reason")).toString(),
                     QStringLiteral("another-frame-selected"));
            QCOMPARE(status.value(QStringLiteral("clicks")).toInt(), 0);
        }
    }
    QVERIFY(page.waitForFinished());
    // The report names the host of the page, site-a.test, although the click took place in a frame
    // of site-b.test.
    QCOMPARE(page.finished.constFirst(), (QVariantList{SiteA, true}));
    QCOMPARE(page.clicks.size(), 1);
    QCOMPARE(ConsentTestSite::hits(m_server, "/hit/frame/accept"), 1);
    const QStringList detected = log.messagesContaining(QStringLiteral("Cookie consent: detected"));
    QCOMPARE(detected.size(), 1);
    QVERIFY(detected.constFirst().contains(QStringLiteral("site-b.test/consent/frame-dialog")));
    QVERIFY(finishedLines(log).constFirst().contains(QStringLiteral("\"dialog-closed\"")));
    // The finished attempt removes its reactors from every frame.
    for (const EngineFrame &frame : frames)
        QTRY_VERIFY_WITH_TIMEOUT(reactorsOf(frame).isEmpty(), 10000);
}

void TestCookieConsentController::refusedDialogsEndWithoutClicking_data()
{
    // The endpoints column is a prefix with a closing slash, so it covers every control of that
    // dialog and not just the accept button.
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
    ConsentViewFixture page(controller.get());
    QVERIFY(page.load(SiteA, path));
    QVERIFY(page.waitForFinished());
    QCOMPARE(page.finished.constFirst(), (QVariantList{SiteA, false}));
    QCOMPARE(finishedLines(log).size(), 1);
    QVERIFY2(finishedLines(log).constFirst().contains(QLatin1Char('"') + reason + QLatin1Char('"')),
             qPrintable(finishedLines(log).constFirst()));
    // Absence can only be checked after some time has passed, so the loop runs on before clicks,
    // log lines and requests are examined.
    EngineTestSupport::runEventLoop(1000);
    QCOMPARE(page.clicks.size(), 0);
    QVERIFY(log.messagesContaining(QStringLiteral("Cookie consent click")).isEmpty());
    const QList<LocalHttpServer::Request> requests = m_server.requests();
    // For the new-tab row, a request for any target beginning with /hit/new-tab/ fails the test,
    // whichever control caused it.
    for (const LocalHttpServer::Request &request : requests)
        QVERIFY2(!request.target.startsWith(endpoints), request.target.constData());
    // The failure is reported to the next settle query, once.
    QVERIFY(controller->needsSettleWait(page.views()));
    page.askSettled();
    QCOMPARE(page.settleAnswers(), 1);
    QVERIFY(!page.lastSettleAnswer());
    QVERIFY(!controller->needsSettleWait(page.views()));
}

void TestCookieConsentController::pageWithoutDialogSettlesAfterTheSearch()
{
    LogCapture log;
    const auto controller = makeController(CookieConsentController::AcceptAll);
    ConsentViewFixture page(controller.get());
    // The clock starts before loading, so the measured time covers the load plus the search. It
    // can therefore exceed the budget, but a value below it proves that the search gave up early.
    QElapsedTimer clock;
    clock.start();
    QVERIFY(page.load(SiteA, QStringLiteral("/consent/plain")));
    QVERIFY(controller->isBusy(page.views()));
    QVERIFY(controller->needsSettleWait(page.views()));
    page.askSettled();
    // The query is held while the search runs; an answer at this point would let the caller go on
    // before a late dialog had its chance.
    QCOMPARE(page.settleAnswers(), 0);
    QVERIFY(page.waitForSettleAnswers());
    QVERIFY(clock.elapsed() >= CookieConsentController::SearchBudgetMs);
    // Finding no dialog counts as success, unlike a dialog that was found and refused.
    QVERIFY(page.lastSettleAnswer());
    QCOMPARE(page.finished.size(), 1);
    QCOMPARE(page.finished.constFirst(), (QVariantList{SiteA, true}));
    QVERIFY(finishedLines(log).constFirst().contains(
        QStringLiteral("\"no-recognized-dialog-within-search-deadline\"")));
    QVERIFY(log.messagesContaining(QStringLiteral("CookieConsentLateDiagnostic")).isEmpty());
    QVERIFY(!controller->isBusy(page.views()));
    QVERIFY(!controller->needsSettleWait(page.views()));
    // Guards against the held query being answered a second time after the search has ended.
    EngineTestSupport::runEventLoop(500);
    QCOMPARE(page.settleAnswers(), 1);
}

// A navigation while the dialog is handled fails the attempt and the wait
// once; the new document is searched again and settles.
void TestCookieConsentController::navigationDuringHandlingFailsOnce()
{
    LogCapture log;
    const auto controller = makeController(CookieConsentController::AcceptAll);
    ConsentViewFixture page(controller.get());
    // This dialog must still be open when the navigation starts, so the test goes on as soon as
    // the click is reported.
    QVERIFY(page.load(SiteA, QStringLiteral("/consent/slow")));
    QVERIFY(page.waitForClicks());
    QVERIFY(controller->needsSettleWait(page.views()));
    page.askSettled();
    QCOMPARE(page.settleAnswers(), 0);
    // The next page answers 3 s late: the view stays loading meanwhile.
    page.view()->setUrl(PlatformHosts::url(SiteA, QStringLiteral("/consent/delayed")));
    QVERIFY(page.waitForFinished());
    QCOMPARE(page.finished.constFirst(), (QVariantList{SiteA, false}));
    // The query held since before the navigation gets the negative answer. The failure is still
    // kept for the next query, so the one below also receives false, bringing the count to 2, and
    // after that no wait is needed.
    QCOMPARE(page.settleAnswers(), 1);
    QVERIFY(!page.lastSettleAnswer());
    QVERIFY(finishedLines(log).constFirst().contains(QStringLiteral("\"navigation\"")));
    QVERIFY(controller->isBusy(page.views()));
    QVERIFY(controller->needsSettleWait(page.views()));
    page.askSettled();
    QCOMPARE(page.settleAnswers(), 2);
    QVERIFY(!page.lastSettleAnswer());
    QVERIFY(!controller->needsSettleWait(page.views()));
    // The new document is searched once it has loaded.
    QVERIFY(page.waitForFinished(2));
    QCOMPARE(page.finished.constLast(), (QVariantList{SiteA, true}));
    // The successful search adds no answer because no query was open, and the single click is the
    // one made on the first page.
    QCOMPARE(page.settleAnswers(), 2);
    QCOMPARE(page.clicks.size(), 1);
}

void TestCookieConsentController::otherActionsDisableTheController_data()
{
    // The accepted actions are 1 and 2, so the rows take both neighbours, 0 and 3, and a negative
    // number.
    QTest::addColumn<int>("action");
    QTest::newRow("none") << 0;
    QTest::newRow("unknown") << 3;
    QTest::newRow("negative") << -1;
}

void TestCookieConsentController::otherActionsDisableTheController()
{
    QFETCH(int, action);
    LogCapture log;
    const auto controller = makeController(action);
    ConsentViewFixture page(controller.get());
    // Checked before any page is loaded: a disabled controller must not even place its script in
    // the view.
    QVERIFY(page.view()->userScripts()->find(ReadyScript).isEmpty());
    QVERIFY(page.load(SiteA, QStringLiteral("/consent/main")));
    QVERIFY(!controller->isBusy(page.views()));
    QVERIFY(!controller->needsSettleWait(page.views()));
    page.askSettled();
    // With nothing to wait for, the query is answered positively within the call itself.
    QCOMPARE(page.settleAnswers(), 1);
    QVERIFY(page.lastSettleAnswer());
    EngineTestSupport::runEventLoop(1000);
    QCOMPARE(page.finished.size(), 0);
    QCOMPARE(ConsentTestSite::hits(m_server, "/hit/main/accept"), 0);
    // The short prefix is deliberate, as it covers the searching, detected, finished, click and
    // cannot-run lines at once.
    QVERIFY(log.messagesContaining(QStringLiteral("Cookie consent")).isEmpty());
}

void TestCookieConsentController::pagesOutsideTheWebAreNotSearched()
{
    const auto controller = makeController(CookieConsentController::AcceptAll);
    ConsentViewFixture page(controller.get());
    // The controller is enabled and its script is installed, so the lack of a search below is due
    // to the page's address and not to a disabled controller.
    QCOMPARE(page.view()->userScripts()->find(ReadyScript).size(), 1);
    QVERIFY(page.load(QUrl(QStringLiteral("data:text/html,<p>local</p>"))));
    QVERIFY(!controller->needsSettleWait(page.views()));
    QVERIFY(!controller->isBusy(page.views()));
    page.askSettled();
    QCOMPARE(page.settleAnswers(), 1);
    QVERIFY(page.lastSettleAnswer());
    QCOMPARE(page.finished.size(), 0);
    QCOMPARE(CookieConsentController::consentHostOf(QUrl(QStringLiteral("file:///tmp/a.html"))),
             QString());
    QCOMPARE(CookieConsentController::consentHostOf(QUrl(QStringLiteral("HTTP://Site-A.Test/x"))),
             SiteA);
}

void TestCookieConsentController::shutdownEndsEverythingOnce()
{
    LogCapture log;
    const auto controller = makeController(CookieConsentController::AcceptAll);
    ConsentViewFixture page(controller.get());
    QVERIFY(page.load(SiteA, QStringLiteral("/consent/plain")));
    QVERIFY(controller->needsSettleWait(page.views()));
    // The report must be made inside this call: its count is read on the next line without running
    // the event loop.
    controller->shutdown();
    QCOMPARE(page.finished.size(), 1);
    QCOMPARE(page.finished.constFirst(), (QVariantList{SiteA, false}));
    QVERIFY(finishedLines(log).constFirst().contains(QStringLiteral("\"acquisition-ended\"")));
    // A second shutdown must be harmless and must not report the host again.
    controller->shutdown();
    QCOMPARE(page.finished.size(), 1);
    QVERIFY(!controller->isBusy(page.views()));
    QVERIFY(!controller->needsSettleWait(page.views()));
    // After a shutdown nothing is waited for, but the answer is negative. This differs from a
    // disabled controller, which answers positively.
    page.askSettled();
    QCOMPARE(page.settleAnswers(), 1);
    QVERIFY(!page.lastSettleAnswer());
    // Detached: a new page is not searched.
    QVERIFY(page.load(SiteA, QStringLiteral("/consent/main")));
    EngineTestSupport::runEventLoop(2000);
    QCOMPARE(page.finished.size(), 1);
    QCOMPARE(ConsentTestSite::hits(m_server, "/hit/main/accept"), 0);
}

void TestCookieConsentController::destructionReportsNothing()
{
    // The page fixture is not used here because the controller has to be destroyed while the view
    // lives on. The view is therefore created separately and attached by hand.
    auto controller = makeController(CookieConsentController::AcceptAll);
    QSignalSpy finished(controller.get(), &CookieConsentController::hostFinished);
    EngineTestSupport::View view;
    controller->attachView(view.item());
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/plain"))));
    // Makes sure an attempt is open at this moment; without one, the missing report after
    // destruction would prove nothing.
    QVERIFY(controller->needsSettleWait({view.item()}));
    controller.reset();
    // The spy keeps its records after its sender is gone, so a signal emitted during destruction
    // would still show up here.
    QCOMPARE(finished.size(), 0);
    // The view outlives the controller and loads on without it.
    QVERIFY(view.load(PlatformHosts::url(SiteA, QStringLiteral("/consent/main"))));
    EngineTestSupport::runEventLoop(1000);
    QCOMPARE(ConsentTestSite::hits(m_server, "/hit/main/accept"), 0);
}

void TestCookieConsentController::withoutPackageEveryHostFailsOnce()
{
    LogCapture log;
    const auto controller = makeController(CookieConsentController::AcceptAll,
                                           m_folders.filePath(QStringLiteral("empty-cache")));
    // The missing package is already reported during construction, which is why the log capture
    // has to exist before the controller.
    QCOMPARE(log.messagesInCategory(StartupCategory),
             QStringList{QStringLiteral("No valid external cookie-consent package; restore the "
                                        "consent seed or update online")});
    ConsentViewFixture page(controller.get());
    // Two documents of one host and one of another are loaded without asking in between, so
    // several failures are pending when the query comes. A single negative answer clears them all.
    QVERIFY(page.load(SiteA, QStringLiteral("/consent/main")));
    QVERIFY(page.load(SiteA, QStringLiteral("/consent/plain")));
    QVERIFY(page.load(SiteB, QStringLiteral("/consent/main")));
    QVERIFY(controller->needsSettleWait(page.views()));
    page.askSettled();
    QCOMPARE(page.settleAnswers(), 1);
    QVERIFY(!page.lastSettleAnswer());
    QVERIFY(!controller->needsSettleWait(page.views()));
    // A further document of a host that has already failed must add neither a report nor a
    // warning: four loads, two hosts, two reports.
    QVERIFY(page.load(SiteB, QStringLiteral("/consent/plain")));
    QCOMPARE(page.finished.size(), 2);
    QCOMPARE(page.finished.at(0), (QVariantList{SiteA, false}));
    QCOMPARE(page.finished.at(1), (QVariantList{SiteB, false}));
    const QStringList warnings =
        log.messagesContaining(QStringLiteral("Cookie consent cannot run for"));
    QCOMPARE(warnings.size(), 2);
    QCOMPARE(warnings.at(0),
             QStringLiteral("Cookie consent cannot run for site-a.test: no valid external rule "
                            "package. Restore cookie-consent/latest.json and its ZIP; review "
                            "consent manually."));
    // One message from construction plus one warning for each of the two hosts makes three.
    QCOMPARE(log.messagesInCategory(StartupCategory).size(), 3);
    QCOMPARE(ConsentTestSite::hits(m_server, "/hit/main/accept"), 0);
}

// The limits mode, which the browser leaves off: a search cut short by a
// navigation hands its remaining budget on, a host is served by one counted
// attempt per session, and an empty Facebook search is not counted.
void TestCookieConsentController::hostAttemptLimitsServeAHostOnce()
{
    LogCapture log;
    const auto controller = makeController(CookieConsentController::AcceptAll,
                                           m_folders.filePath(QStringLiteral("cache")), 1);
    ConsentViewFixture page(controller.get());
    QVERIFY(page.load(SiteB, QStringLiteral("/consent/plain")));
    // Uses up at least 1500 ms of the first search before the next page interrupts it, which gives
    // the upper bound checked below.
    EngineTestSupport::runEventLoop(1500);
    QVERIFY(page.load(SiteB, QStringLiteral("/consent/main")));
    QVERIFY(page.waitForFinished(2));
    // The interrupted search reports a failure but leaves the host open, so the second document is
    // still searched and its dialog answered.
    QCOMPARE(page.finished.at(0), (QVariantList{SiteB, false}));
    QCOMPARE(page.finished.at(1), (QVariantList{SiteB, true}));
    const QStringList searches = log.messagesContaining(QStringLiteral("Cookie consent: searching"));
    QCOMPARE(searches.size(), 2);
    // The remaining budget in milliseconds is the last field of the log line, separated by a
    // space. Text that is not a number converts to 0 and fails the check for a positive value.
    const int carried = searches.at(1).section(QLatin1Char(' '), -1).toInt();
    QVERIFY2(carried > 0 && carried <= CookieConsentController::SearchBudgetMs - 1500,
             qPrintable(searches.at(1)));
    QCOMPARE(page.clicks.size(), 1);
    // The host is closed for the session: its dialog stays unanswered.
    QVERIFY(page.load(SiteB, QStringLiteral("/consent/main")));
    // Besides showing that no new search began, this confirms that the failure of the interrupted
    // search is no longer pending.
    QVERIFY(!controller->needsSettleWait(page.views()));
    QCOMPARE(page.finished.size(), 2);
    // Empty Facebook searches do not count: the next document is searched again.
    const QString facebook = QStringLiteral("www.facebook.com");
    QVERIFY(page.load(facebook, QStringLiteral("/consent/plain")));
    QVERIFY(page.waitForFinished(3));
    QCOMPARE(page.finished.at(2), (QVariantList{facebook, true}));
    QVERIFY(finishedLines(log).constLast().contains(
        QStringLiteral("emptySearchDidNotConsumeAttempt true")));
    QVERIFY(page.load(facebook, QStringLiteral("/consent/plain")));
    // A wait is needed straight after loading, so a new attempt is open although this host has
    // already finished one.
    QVERIFY(controller->needsSettleWait(page.views()));
    // The total for the whole test stays at the one click from the second site-b.test document;
    // the third load did not add to it.
    QCOMPARE(ConsentTestSite::hits(m_server, "/hit/main/accept"), 1);
}

// Supplies the program's main function. The generated include after it is needed because the class
// with Q_OBJECT is declared in a source file and not in a header.
PLATFORM_ENGINE_TEST_MAIN(TestCookieConsentController)

#include "tst_cookieconsentcontroller.moc"
