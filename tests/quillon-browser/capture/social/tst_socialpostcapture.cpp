/*
 * Runs SocialPostCapture::start() on a real web engine view that shows pages from a local server,
 * and checks the status and snapshot that the ticket delivers. A capture gets the view, the
 * expected address, a context object and a timeout; tests then let the page answer or end the
 * capture early by a reload, a killed renderer, a destroyed view or context, or the watchdog.
 * While a capture is running, its ticket is waited for on another thread, because the GUI thread
 * must go on handling events; a finished ticket is read directly. The server and the page counter
 * last for the whole run, whereas init() makes a new view and context for each test row. Tests of
 * an early end first keep the renderer busy, so that the page's answer cannot win.
 */
#include "capture/social/socialpostcapture.h"

#include "enginebridge/webviewadapter.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "otherthread.h"
#include "platformhosts.h"
#include "signalwait.h"
#include "socialcapturefixture.h"

#include <QElapsedTimer>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>
#include <QThread>
#include <QWebEngineLoadingInfo>

#include <algorithm>
#include <csignal>
#include <sys/types.h>

using namespace SocialCaptureFixture;

namespace {

using Outcome = SocialPostCapture::Outcome;
using TicketPointer = QSharedPointer<SocialPostCapture::Ticket>;

const QString TiktokHost = QStringLiteral("www.tiktok.com");
// Kept as text: 19 digits are beyond 2^53, up to which a double holds every integer, so as a JSON
// number the last digits could change.
const QString PostId = QStringLiteral("7234567890123456789");

// What is passed as head comes before what is passed as body, and this fixes the order in which
// scripts are expected. The page adds no script of its own, so tests can count elements exactly.
QByteArray page(const QByteArray &head, const QByteArray &body = QByteArray())
{
    return "<!DOCTYPE html><html><head><meta charset=\"utf-8\"><title>Post</title>" + head
           + "</head><body><p>A post</p>" + body + "</body></html>";
}

// The id and text go in unescaped. A text that held a closing script tag would end the island
// early.
QByteArray dataIsland(const QByteArray &id, const QByteArray &text)
{
    return "<script type=\"application/json\" id=\"" + id + "\">" + text + "</script>";
}

// Islands of a JSON string of that many characters of the letter (UTF-8 bytes
// per character as the letter has).
QByteArray largeIsland(const QByteArray &id, qint64 characters, const QString &letter = "x")
{
    // Only the first character of letter is used, and the JSON quotes add two bytes. 1100000 times
    // "é" therefore gives 2200002 bytes of text.
    return dataIsland(id, "\"" + QString(characters, letter.at(0)).toUtf8() + "\"");
}

// The form in which an island is expected in the snapshot's scripts list: its id, the normalised
// type and the text as it stood in the page.
QJsonObject entry(const QString &id, const QString &type, const QString &text)
{
    return QJsonObject{{"id", id}, {"type", type}, {"text", text}};
}

// The LL suffix keeps the sum in 64 bits. show() counts up from 1, while tests that need an
// address of their own take 997 to 999, which stay clear of the counter.
QString tiktokPath(int index)
{
    return QStringLiteral("/@someone/video/%1").arg(7234567890123456700LL + index);
}

} // namespace

class TestSocialPostCapture : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void snapshotOfThePost();
    void urlsAreSanitised_data();
    void urlsAreSanitised();
    void pageScriptLimits_data();
    void pageScriptLimits();

    void unsupportedUrlRunsNothing();
    void viewUnavailable_data();
    void viewUnavailable();
    void documentUnavailable();
    void answerEndsTheCapture();
    void loadStartChangesTheDocument();
    void loadEndsLeaveTheCapture();
    void rendererTermination();
    void viewDestruction();
    void contextDestructionCancels();
    void watchdogEndsASilentPage();

    void capturedPostIsEvaluated();

private:
    // Serves the page on the TikTok host at a path of its own and loads it.
    QUrl show(const QByteArray &html);
    Outcome outcomeOf(const TicketPointer &ticket);
    // The default of 2500 ms matters to the tests that hold the renderer: they hold it longer than
    // this where the answer must not arrive in time.
    TicketPointer capture(const QUrl &url, int timeoutMs = 2500);
    // Keeps the renderer busy: a script sent afterwards runs only once this ends.
    void holdRenderer(int milliseconds);
    // Waits for a script sent now: it runs after everything sent before.
    bool scriptRoundTrip();

    QQuickWebEngineView *view() const { return m_view->item(); }

    LocalHttpServer m_server;
    // Not reset between tests, because the server keeps running across them as well.
    int m_pages = 0;
    std::unique_ptr<EngineTestSupport::View> m_view;
    // Passed to the capture as its context. Tests look at its children to see whether a capture
    // still has a guard there, and destroy it to cancel one.
    std::unique_ptr<QObject> m_context;
};

void TestSocialPostCapture::initTestCase()
{
    QVERIFY(PlatformHosts::listen(m_server));
}

void TestSocialPostCapture::init()
{
    m_view = std::make_unique<EngineTestSupport::View>();
    m_context = std::make_unique<QObject>();
}

void TestSocialPostCapture::cleanup()
{
    // The context goes first, so a capture that a failed test left running is cancelled while its
    // view still exists.
    m_context.reset();
    m_view.reset();
}

QUrl TestSocialPostCapture::show(const QByteArray &html)
{
    const QString path = tiktokPath(++m_pages);
    m_server.setResponse(path.toUtf8(), 200, html, {{"Content-Type", "text/html; charset=utf-8"}});
    const QUrl url = PlatformHosts::url(TiktokHost, path);
    // A failed load is only logged. The test goes on with the address and fails at its own checks,
    // with this line in the log as the hint.
    if (!m_view->load(url))
        qWarning() << "The page did not load:" << url;
    return url;
}

Outcome TestSocialPostCapture::outcomeOf(const TicketPointer &ticket)
{
    Outcome outcome;
    // The lambda writes to a local variable by reference. Returning while the waiter was still
    // blocked would leave it with a dangling reference, so the process ends instead.
    if (!runOnOtherThread([&] { outcome = ticket->wait(); }))
        qFatal("The capture's waiter did not return");
    return outcome;
}

TicketPointer TestSocialPostCapture::capture(const QUrl &url, int timeoutMs)
{
    return SocialPostCapture::start(view(), url, m_context.get(), timeoutMs);
}

void TestSocialPostCapture::holdRenderer(int milliseconds)
{
    // Connected before the script is sent, or the message could be missed.
    QSignalSpy console(view(), &QQuickWebEngineView::javaScriptConsoleMessage);
    // The message is logged before the loop starts, so once it arrives the renderer is known to be
    // inside the loop and not merely about to run it.
    WebViewAdapter::forView(view())->runJavaScript(
        QStringLiteral("console.log('holding'); const end = Date.now() + %1;"
                       "while (Date.now() < end) {}")
            .arg(milliseconds),
        0, {});
    // A failure here leaves only this helper; it is recorded, but the calling test goes on.
    QVERIFY(SignalWait::until(
        view(), &QQuickWebEngineView::javaScriptConsoleMessage,
        [&console] { return !console.isEmpty(); }, 20000));
}

// The result of the script is dropped, as only its arrival counts. The 30 seconds leave ample room
// for a renderer that a test still holds for up to 4.
bool TestSocialPostCapture::scriptRoundTrip()
{
    WebViewAdapter *adapter = WebViewAdapter::forView(view());
    return SignalWait::forCallback(
        [adapter](const std::function<void()> &done) {
            adapter->runJavaScript(QStringLiteral("1"), 42, [done](const QVariant &) { done(); });
        },
        30000);
}

void TestSocialPostCapture::snapshotOfThePost()
{
    // Longer than the 256 characters that are expected to remain of an id.
    const QByteArray longId(300, 'i');
    const QUrl url = show(
        page("<link rel=\"canonical\" href=\"https://www.tiktok.com/@someone/video/" + PostId.toUtf8()
                 + "?lang=en#c\">"
                   "<meta property=\"og:url\" content=\"https://u:p@www.tiktok.com/@someone\">"
                   // The page's own globals cannot shape the answer.
                   "<script>JSON.stringify = function () { return '{}'; };</script>"
                   "<script type=\"application/ld+json\">{\"@type\":\"VideoObject\"}</script>"
                   "<script type=\"APPLICATION/JSON\" id=\"upper\">{\"a\":1}</script>"
                   "<script type=\"application/json; charset=utf-8\" id=\"param\">{\"b\":2}</script>"
                   "<script type=\"text/plain\" id=\"SIGI_STATE\">{\"sigi\":1}</script>"
                   // Without a type the page runs it too: valid script as well as JSON.
                   "<script id=\"__NEXT_DATA__\">[{\"next\":1}]</script>"
                   "<script type=\"text/plain\" id=\"__UNIVERSAL_DATA_FOR_REHYDRATION__\">"
                   "{\"universal\":1}</script>",
             "<script>var plain = 1;</script>"
             "<script type=\"text/javascript\" id=\"js\">var typed = 2;</script>"
             "<script type=\"application/json\">{\"é\":\"ü\"}</script>"
             "<script type=\"application/json\" id=\""
                 + longId + "\">[]</script><script type=\"application/ld+json\" id=\"empty\"></script>"));
    const Outcome outcome = outcomeOf(capture(url));
    QCOMPARE(outcome.status, QStringLiteral("captured"));
    const QJsonObject snapshot = outcome.snapshot;
    // keys() returns the names sorted, so this list is alphabetical, and an extra key fails as
    // much as a missing one.
    QCOMPARE(snapshot.keys(), (QStringList{"canonicalUrl", "captureDiagnostics", "captureStatus",
                                           "dom", "observedAtUtc", "ogUrl", "scripts", "url"}));
    QCOMPARE(snapshot.value("url").toString(), url.toString());
    // The query and the fragment of the canonical link are gone.
    QCOMPARE(snapshot.value("canonicalUrl").toString(),
             "https://www.tiktok.com/@someone/video/" + PostId);
    // The address carries a user name and password. It is dropped as a whole rather than stripped
    // of them.
    QCOMPARE(snapshot.value("ogUrl").toString(), QString());
    QCOMPARE(snapshot.value("captureStatus").toString(), QString("captured"));
    QCOMPARE(snapshot.value("dom"), QJsonValue(QJsonArray()));
    QCOMPARE(snapshot.value("captureDiagnostics"), QJsonValue(QJsonArray()));
    const QRegularExpression isoUtc("^\\d{4}-\\d\\d-\\d\\dT\\d\\d:\\d\\d:\\d\\d\\.\\d{3}Z$");
    QVERIFY(isoUtc.match(snapshot.value("observedAtUtc").toString()).hasMatch());
    const QString json = QStringLiteral("application/json");
    // In document order, head before body. Upper-case types are lowered, and the three well-known
    // ids count as JSON even with a plain-text type or none. The empty island stays, the long id
    // is cut to 256 characters, and islands without an id get an empty one. Absent are the
    // ordinary scripts and the one whose type carries a charset parameter.
    const QJsonArray expected{
        entry("", "application/ld+json", "{\"@type\":\"VideoObject\"}"),
        entry("upper", json, "{\"a\":1}"),
        entry("SIGI_STATE", json, "{\"sigi\":1}"),
        entry("__NEXT_DATA__", json, "[{\"next\":1}]"),
        entry("__UNIVERSAL_DATA_FOR_REHYDRATION__", json, "{\"universal\":1}"),
        entry("", json, QString::fromUtf8("{\"é\":\"ü\"}")),
        entry(QString(256, 'i'), json, "[]"),
        entry("empty", "application/ld+json", "")};
    QCOMPARE(snapshot.value("scripts").toArray(), expected);
}

// The first four columns are what the page is given, the last three what the snapshot must hold.
// An empty string there means that the address was refused.
void TestSocialPostCapture::urlsAreSanitised_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("path");
    QTest::addColumn<QByteArray>("canonical");
    QTest::addColumn<QByteArray>("openGraph");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("canonicalUrl");
    QTest::addColumn<QString>("ogUrl");

    // Only story_fbid, v and id are kept here, in that order whatever the input order.
    // "id=9&v=3&story_fbid=1&x=1&story_fbid=2" becomes "story_fbid=1&story_fbid=2&v=3&id=9": the
    // repeated name keeps both values in their own order, and x is dropped.
    QTest::newRow("facebook keeps its identifiers in order")
        << "www.facebook.com" << "/permalink.php?id=5&story_fbid=77&ref=x#frag"
        << QByteArray("https://m.facebook.com/story.php?id=9&v=3&story_fbid=1&x=1&story_fbid=2#y")
        << QByteArray("http://facebook.com/permalink.php?story_fbid=77")
        << "https://www.facebook.com/permalink.php?story_fbid=77&id=5"
        << "https://m.facebook.com/story.php?story_fbid=1&story_fbid=2&v=3&id=9"
        << "http://facebook.com/permalink.php?story_fbid=77";
    // Here even id is dropped, since the identifiers kept for Facebook do not apply. A user name
    // alone or a scheme other than http and https makes the address empty.
    QTest::newRow("instagram loses query and fragment")
        << "www.instagram.com" << "/p/Cx1abc/?igsh=1&id=4#top"
        << QByteArray("https://user@www.instagram.com/p/Cx1abc/")
        << QByteArray("ftp://www.instagram.com/p/Cx1abc/")
        << "https://www.instagram.com/p/Cx1abc/" << "" << "";
    // One host merely begins with the platform's name and the other merely ends with it, so
    // neither a prefix nor a plain suffix comparison would do. The subdomain "m." of the page
    // itself is accepted.
    QTest::newRow("tiktok refuses other hosts")
        << "m.tiktok.com" << "/@someone/video/" + PostId + "?lang=en#x"
        << QByteArray("https://www.tiktok.com.site-a.test/@someone")
        << QByteArray("https://nottiktok.com/@someone")
        << "https://m.tiktok.com/@someone/video/" + PostId << "" << "";
    // The relative link is resolved against the page. The og:url has 36 + 8160 = 8196 characters
    // and is refused although it would be short without its query, so the length is judged before
    // the query is removed.
    QTest::newRow("relative canonical, overlong og:url")
        << "instagram.com" << "/p/Cx1abc/" << QByteArray("/p/Cx1abc/?x=1")
        << "https://WWW.Instagram.COM/p/Cx1abc/?" + QByteArray(8160, 'q')
        << "https://instagram.com/p/Cx1abc/" << "https://instagram.com/p/Cx1abc/" << "";
    // A user name with an empty password is still refused. The host is lowered in the result,
    // while the path keeps its case.
    QTest::newRow("upper case host within the limit")
        << "instagram.com" << "/p/Cx1abc/" << QByteArray("https://user:@www.instagram.com/")
        << QByteArray("https://WWW.Instagram.COM/p/Cx1abc/#x")
        << "https://instagram.com/p/Cx1abc/" << "" << "https://www.instagram.com/p/Cx1abc/";
}

void TestSocialPostCapture::urlsAreSanitised()
{
    QFETCH(QString, host);
    QFETCH(QString, path);
    QFETCH(QByteArray, canonical);
    QFETCH(QByteArray, openGraph);
    // A browser does not send the fragment, so the response is registered without it; the query
    // stays part of the request.
    const QString serverPath = path.section('#', 0, 0);
    m_server.setResponse(serverPath.toUtf8(), 200,
                         page("<link rel=\"canonical\" href=\"" + canonical
                              + "\"><meta property=\"og:url\" content=\"" + openGraph + "\">"),
                         {{"Content-Type", "text/html; charset=utf-8"}});
    const QUrl url = PlatformHosts::url(host, path);
    QVERIFY(m_view->load(url));
    const Outcome outcome = outcomeOf(capture(url));
    QCOMPARE(outcome.status, QStringLiteral("captured"));
    QTEST(outcome.snapshot.value("url").toString(), "url");
    QTEST(outcome.snapshot.value("canonicalUrl").toString(), "canonicalUrl");
    QTEST(outcome.snapshot.value("ogUrl").toString(), "ogUrl");
}

// Each row crosses one limit and lists the ids that remain with the single diagnostic code
// expected. In the size rows the small island at the end shows whether the walk goes on after a
// dropped one. In the scan budget row both large islands have 1900002 bytes, under 2 MiB, so the
// size limit is not what stops them.
void TestSocialPostCapture::pageScriptLimits_data()
{
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QStringList>("kept");
    QTest::addColumn<QStringList>("diagnostics");

    QByteArray manyElements;
    QStringList examinedIslands;
    for (int index = 0; index < 600; ++index) {
        // Islands sit at 50, 150, 250, 350, 450 and 550. With the first 512 elements examined, the
        // first five are kept and island-550 is never reached. Ordinary scripts count towards the
        // 512 although they are not stored.
        if (index % 100 == 50) {
            const QByteArray id = "island-" + QByteArray::number(index);
            manyElements += dataIsland(id, "{}");
            if (index < 512)
                examinedIslands.append(QString::fromLatin1(id));
        } else {
            manyElements += "<script>var n" + QByteArray::number(index) + " = 0;</script>";
        }
    }
    QTest::newRow("600 script elements")
        << manyElements << examinedIslands << QStringList{"script_scan_limit"};

    QByteArray manyIslands;
    QStringList firstIslands;
    // i0 to i127 are kept, i128 and i129 are not. 130 elements stay well below the 512 of the row
    // above, so only the count of islands can be the limit.
    for (int index = 0; index < 130; ++index) {
        manyIslands += dataIsland("i" + QByteArray::number(index), "{}");
        if (index < 128)
            firstIslands.append("i" + QString::number(index));
    }
    QTest::newRow("130 islands") << manyIslands << firstIslands
                                 << QStringList{"script_count_limit"};

    // One island that is too large is left out alone; the walk goes on and keeps the small one
    // after it.
    QTest::newRow("3 MiB island")
        << largeIsland("large", 3 * 1048576) + dataIsland("small", "{}")
        << QStringList{"small"} << QStringList{"script_size_limit"};
    // Within the limit in characters, beyond it in UTF-8 bytes.
    QTest::newRow("two-byte characters over 2 MiB")
        << largeIsland("accented", 1100000, QString::fromUtf8("é")) + dataIsland("small", "{}")
        << QStringList{"small"} << QStringList{"script_size_limit"};

    // Twenty islands fill most of the 7 MiB within the scan budget; the next
    // one is dropped, a small one still fits.
    QByteArray nearlyFull;
    QStringList fullIds;
    // Twenty islands of 360000 characters take about 7.2 million of the 7340032 bytes, which
    // leaves less than 140000. The next one with 200000 does not fit, the small one does.
    for (int index = 0; index < 20; ++index) {
        nearlyFull += largeIsland("f" + QByteArray::number(index), 360000);
        fullIds.append("f" + QString::number(index));
    }
    QTest::newRow("kept entries over 7 MiB")
        << nearlyFull + largeIsland("over", 200000) + dataIsland("small", "{}")
        << fullIds + QStringList{"small"} << QStringList{"snapshot_size_limit"};

    // The second island could grow six-fold when serialised: the walk ends there.
    QTest::newRow("scan budget")
        << largeIsland("h0", 1900000) + largeIsland("h1", 1900000) + dataIsland("small", "{}")
        << QStringList{"h0"} << QStringList{"source_scan_budget"};
}

void TestSocialPostCapture::pageScriptLimits()
{
    QFETCH(QByteArray, body);
    QFETCH(QStringList, kept);
    QFETCH(QStringList, diagnostics);
    const QUrl url = show(page(QByteArray(), body));
    const Outcome outcome = outcomeOf(capture(url));
    // Reaching a limit does not fail the capture: the status stays "captured", the snapshot is
    // shorter, and a code says why.
    QCOMPARE(outcome.status, QStringLiteral("captured"));
    QCOMPARE(scriptIds(outcome.snapshot), kept);
    QCOMPARE(codes(outcome.snapshot.value("captureDiagnostics")), diagnostics);
}

void TestSocialPostCapture::unsupportedUrlRunsNothing()
{
    // The page loads and holds a valid island, so the refusal can come only from its host.
    const QUrl url = PlatformHosts::url("site-a.test", "/p/Cx1abc/");
    m_server.setResponse("/p/Cx1abc/", 200, page(dataIsland("a", "{}")),
                         {{"Content-Type", "text/html"}});
    QVERIFY(m_view->load(url));
    const TicketPointer ticket = capture(url);
    // Settled by the time start() returns, without the event loop. That is why wait() may be
    // called on this thread below.
    QVERIFY(ticket->isFinished());
    // No guard was created under the context, so nothing is left to clean up.
    QVERIFY(m_context->children().isEmpty());
    const Outcome outcome = ticket->wait();
    QCOMPARE(outcome.status, QStringLiteral("unsupported"));
    QCOMPARE(outcome.snapshot, SocialPostCapture::statusSnapshot(url, "unsupported"));
    // Also without a view: the URL is judged first.
    QCOMPARE(SocialPostCapture::start(nullptr, url, nullptr, 2500)->wait().status,
             QStringLiteral("unsupported"));
}

void TestSocialPostCapture::viewUnavailable_data()
{
    QTest::addColumn<bool>("withView");
    QTest::addColumn<bool>("withContext");
    QTest::addColumn<bool>("contextElsewhere");

    QTest::newRow("no view") << false << true << false;
    QTest::newRow("no context") << true << false << false;
    QTest::newRow("context of another thread") << true << true << true;
}

void TestSocialPostCapture::viewUnavailable()
{
    QFETCH(bool, withView);
    QFETCH(bool, withContext);
    QFETCH(bool, contextElsewhere);
    const QUrl url = show(page(dataIsland("a", "{}")));
    // Never started. It serves only to give the context an affinity to a thread other than the
    // view's.
    QThread elsewhere;
    if (contextElsewhere)
        m_context->moveToThread(&elsewhere);
    const TicketPointer ticket = SocialPostCapture::start(
        withView ? view() : nullptr, url, withContext ? m_context.get() : nullptr, 2500);
    QVERIFY(ticket->isFinished());
    QVERIFY(m_context->children().isEmpty());
    QCOMPARE(ticket->wait().status, QStringLiteral("view_unavailable"));
    // A finished ticket can be waited for repeatedly and gives the same outcome.
    QCOMPARE(ticket->wait().snapshot, SocialPostCapture::statusSnapshot(url, "view_unavailable"));
}

void TestSocialPostCapture::documentUnavailable()
{
    const QUrl shown = show(page(dataIsland("a", "{}")));
    // This address is supported but is not the one the view shows. The ticket is finished at once,
    // so waiting here does not block the GUI thread.
    const QUrl other = PlatformHosts::url(TiktokHost, tiktokPath(999));
    QCOMPARE(capture(other)->wait().status, QStringLiteral("document_unavailable"));

    // A page that is still loading.
    const QString slowPath = tiktokPath(998);
    LocalHttpServer::Response never;
    never.delayMs = -1;
    m_server.setResponse(slowPath.toUtf8(), never);
    const QUrl slow = PlatformHosts::url(TiktokHost, slowPath);
    view()->setUrl(slow);
    // The captures below must start while the view reports that it is loading, so the test waits
    // for that state first.
    QVERIFY(SignalWait::until(view(), &QQuickWebEngineView::loadingChanged,
                              [this] { return view()->isLoading(); }, 20000));
    QCOMPARE(capture(slow)->wait().status, QStringLiteral("document_unavailable"));
    // During a load the address shown before is refused as well as the new one.
    QCOMPARE(capture(shown)->wait().status, QStringLiteral("document_unavailable"));
    // Ends the load that is still pending before the view is torn down.
    view()->stop();
}

void TestSocialPostCapture::answerEndsTheCapture()
{
    const QUrl url = show(page(dataIsland("a", "{}")));
    const TicketPointer ticket = capture(url);
    // The page's answer needs the event loop, which has not run since start() returned, so the
    // ticket is still open and its guard is the context's one child.
    QVERIFY(!ticket->isFinished());
    QCOMPARE(m_context->children().size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(ticket->isFinished(), 20000);
    QCOMPARE(outcomeOf(ticket).status, QStringLiteral("captured"));
    // The guard, its timer and its watchers are gone with the answer.
    QTRY_VERIFY_WITH_TIMEOUT(m_context->children().isEmpty(), 10000);
}

void TestSocialPostCapture::loadStartChangesTheDocument()
{
    const QUrl url = show(page(dataIsland("a", "{}")));
    // Longer than the capture's 2500 ms. The page cannot answer in time, and if the reload were
    // overlooked the status would be "capture_timeout" instead.
    holdRenderer(3000);
    const TicketPointer ticket = capture(url);
    view()->reload();
    const Outcome outcome = outcomeOf(ticket);
    QCOMPARE(outcome.status, QStringLiteral("document_changed"));
    // An early end yields the plain status snapshot for the address, with nothing taken from the
    // page.
    QCOMPARE(outcome.snapshot, SocialPostCapture::statusSnapshot(url, "document_changed"));
}

void TestSocialPostCapture::loadEndsLeaveTheCapture()
{
    // The load reports of two earlier loads: one that failed, one that succeeded.
    QList<QWebEngineLoadingInfo> ends;
    // Keeps the real end reports of both loads so that they can be emitted again later; start
    // reports are left out, because those do end a capture.
    const QMetaObject::Connection recording = connect(
        view(), &QQuickWebEngineView::loadingChanged, this, [&ends](const QWebEngineLoadingInfo &info) {
            if (info.status() != QWebEngineLoadingInfo::LoadStartedStatus)
                ends.append(info);
        });
    const QString droppedPath = tiktokPath(997);
    LocalHttpServer::Response dropped;
    dropped.closeWithoutAnswer = true;
    m_server.setResponse(droppedPath.toUtf8(), dropped);
    m_view->load(PlatformHosts::url(TiktokHost, droppedPath));
    const QUrl url = show(page(dataIsland("a", "{}")));
    // Must come before the reports are emitted again, or the lambda would append to the list while
    // the loop below walks it.
    disconnect(recording);
    const auto reported = [&ends](QWebEngineLoadingInfo::LoadStatus status) {
        return std::any_of(ends.cbegin(), ends.cend(), [status](const QWebEngineLoadingInfo &info) {
            return info.status() == status;
        });
    };
    // Without one report of each kind the loop below would prove less than it claims.
    QVERIFY(reported(QWebEngineLoadingInfo::LoadFailedStatus));
    QVERIFY(reported(QWebEngineLoadingInfo::LoadSucceededStatus));

    const TicketPointer ticket = capture(url);
    // Emitted by hand in the middle of the capture, as if the reports had arrived late. The slots
    // run directly on this thread, so the ticket can be checked straight afterwards.
    for (const QWebEngineLoadingInfo &info : qAsConst(ends))
        emit view()->loadingChanged(info);
    QVERIFY(!ticket->isFinished());
    QCOMPARE(outcomeOf(ticket).status, QStringLiteral("captured"));
}

void TestSocialPostCapture::rendererTermination()
{
    const QUrl url = show(page(dataIsland("a", "{}")));
    // Far longer than the capture's timeout, so the page has no chance to answer before it is
    // killed.
    holdRenderer(20000);
    const TicketPointer ticket = capture(url);
    const qint64 pid = WebViewAdapter::forView(view())->renderProcessPid();
    // Must hold before the call below: kill() with 0 would signal this test's own process group,
    // and with -1 every process it may signal.
    QVERIFY(pid > 0);
    // SIGKILL cannot be caught or delayed, so the renderer dies in the middle of its loop.
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    const Outcome outcome = outcomeOf(ticket);
    QCOMPARE(outcome.status, QStringLiteral("renderer_terminated"));
    QCOMPARE(outcome.snapshot, SocialPostCapture::statusSnapshot(url, "renderer_terminated"));
}

void TestSocialPostCapture::viewDestruction()
{
    const QUrl url = show(page(dataIsland("a", "{}")));
    holdRenderer(3000);
    const TicketPointer ticket = capture(url);
    m_view->destroyView();
    // Checked without running the event loop: destroying the view must settle the ticket at once,
    // or a waiter would stay blocked until the timeout.
    QVERIFY(ticket->isFinished());
    QCOMPARE(ticket->wait().status, QStringLiteral("view_destroyed"));
}

void TestSocialPostCapture::contextDestructionCancels()
{
    const QUrl url = show(page(dataIsland("a", "{}")));
    // Short, because this test waits for the page to come free again in scriptRoundTrip().
    holdRenderer(1500);
    const TicketPointer ticket = capture(url);
    m_context.reset();
    // Destroying the context settles the ticket immediately, before the page is free to answer.
    QVERIFY(ticket->isFinished());
    // The page's late answer changes nothing.
    QVERIFY(scriptRoundTrip());
    // Read only after the round trip, so an answer that overwrote the cancelled outcome would show
    // here.
    const Outcome outcome = ticket->wait();
    QCOMPARE(outcome.status, QStringLiteral("capture_cancelled"));
    QCOMPARE(outcome.snapshot, SocialPostCapture::statusSnapshot(url, "capture_cancelled"));
}

void TestSocialPostCapture::watchdogEndsASilentPage()
{
    const QUrl url = show(page(dataIsland("a", "{}")));
    // The page is busy for 4000 ms, the capture may take 300, and the test waits at most 3500 for
    // the ticket. An end within that time cannot come from the page's answer.
    holdRenderer(4000);
    QElapsedTimer clock;
    clock.start();
    const TicketPointer ticket = capture(url, 300);
    // The GUI thread's watchdog decides while the page is still busy.
    QTRY_VERIFY_WITH_TIMEOUT(ticket->isFinished(), 3500);
    // The clock starts before the capture, so a shorter time would mean that the watchdog fired
    // early. One millisecond is allowed for rounding to whole milliseconds.
    QVERIFY2(clock.elapsed() >= 299, qPrintable(QString::number(clock.elapsed())));
    // The guard must go away after a timeout too, not just after an answer.
    QTRY_VERIFY_WITH_TIMEOUT(m_context->children().isEmpty(), 10000);
    // The answer that comes after the deadline changes nothing.
    QVERIFY(scriptRoundTrip());
    const Outcome outcome = ticket->wait();
    QCOMPARE(outcome.status, QStringLiteral("capture_timeout"));
    QCOMPARE(outcome.snapshot, SocialPostCapture::statusSnapshot(url, "capture_timeout"));
}

void TestSocialPostCapture::capturedPostIsEvaluated()
{
    const QUrl postUrl = PlatformHosts::url(TiktokHost, "/@someone/video/" + PostId);
    m_server.setResponse(postUrl.path().toUtf8(), 200,
                         page(dataIsland("__UNIVERSAL_DATA_FOR_REHYDRATION__",
                                         tiktokItemList(PostId, "someone").toUtf8())
                              + dataIsland("unrelated", "{\"other\":1}")),
                         {{"Content-Type", "text/html; charset=utf-8"}});
    QVERIFY(m_view->load(postUrl));
    // Answers only for the exact address of the post. If the evaluation asked for another one, the
    // response entry would be missing from the ids compared below.
    const SocialMetadataReader reader = [postUrl](const QUrl &pageUrl) {
        return pageUrl == postUrl
                   ? QJsonArray{response("responses/0001.json", "{\"views\":[\"" + PostId + "\"]}")}
                   : QJsonArray();
    };
    // The capture starts here, on the GUI thread that owns the view; the ticket is then handed
    // over together with its side.
    const SocialPostCapture::SideTicket side{QStringLiteral("left"), capture(postUrl)};
    SocialPostCapture::Evaluation evaluation;
    // The evaluation needs the ticket's outcome, which arrives through the GUI thread, so it must
    // not run on that thread.
    QVERIFY(runOnOtherThread([&] {
        evaluation = SocialPostCapture::evaluate(validRules(), side, reader,
                                                 "social-metadata/left-snapshot.json");
    }));
    // Entries from the reader come before the page's own islands. The island without post data
    // stays in the snapshot and does not prevent a match.
    QCOMPARE(scriptIds(evaluation.snapshot),
             (QStringList{"responses/0001.json", "__UNIVERSAL_DATA_FOR_REHYDRATION__",
                          "unrelated"}));
    QCOMPARE(evaluation.metadata.value("status").toString(), QString("matched"));
    QCOMPARE(evaluation.metadata.value("side").toString(), QString("left"));
    QCOMPARE(evaluation.metadata.value("documentUrl").toString(), postUrl.toString());
    const QJsonObject fields = evaluation.metadata.value("fields").toObject();
    QCOMPARE(fields.value("postId").toObject().value("value").toString(), PostId);
    QCOMPARE(fields.value("username").toObject().value("value").toString(), QString("someone"));
}

PLATFORM_ENGINE_TEST_MAIN(TestSocialPostCapture)
#include "tst_socialpostcapture.moc"
