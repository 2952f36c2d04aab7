/*
 * Real WebAuthn requests, started by pages from a local server, check the guard's count of pending
 * operations and the way each request ends. A page reports through its title: `settle()` posts the
 * outcome to the top window, whose listener rewrites `document.title`, and the C++ side waits for
 * that text. Views come from `guardedHost()`, which attaches them to the guard before anything is
 * loaded. The guard is one instance for the process, so its count carries over between cases:
 * those before the shutdown bring it back to 0, and the last one relies on the shutdown already
 * begun.
 */
#include "enginebridge/webauthnguard.h"

#include "enginebridge/webviewadapter.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "signalwait.h"

#include <QElapsedTimer>
#include <QTest>

#include <csignal>
#include <sys/types.h>

namespace {

// Shared by the pages. Requests wait for an authenticator this machine does
// not have. Every frame posts the outcome of its request to the top page,
// whose title lists them all, sorted. `own` is the frame's own abort signal.
const QByteArray RequestScript = R"JS(var own = new AbortController();
var outcomes = [];
if (window === top) {
    window.addEventListener('message', function (event) {
        outcomes.push(event.data);
        document.title = outcomes.sort().join(', ');
    });
}
function createCredential() {
    return navigator.credentials.create({ signal: own.signal, publicKey: {
        challenge: new Uint8Array(16), rp: { name: 'Test' },
        user: { id: new Uint8Array(8), name: 'user', displayName: 'User' },
        pubKeyCredParams: [{ type: 'public-key', alg: -7 }], timeout: 600000 } });
}
function getCredential() {
    return navigator.credentials.get({ signal: own.signal, publicKey: {
        challenge: new Uint8Array(16), timeout: 600000,
        allowCredentials: [{ type: 'public-key', id: new Uint8Array(16) }] } });
}
function settle(request) {
    var where = window === top ? 'top ' : 'frame ';
    request.then(function () { top.postMessage(where + 'resolved', '*'); },
                 function (error) { top.postMessage(where + 'rejected:' + error.name, '*'); });
})JS";

// The title stays "pending" until an outcome is posted, which lets a case tell a waiting request
// from a settled one. The script in the head loads synchronously, so its functions exist when the
// body's inline script runs.
const QByteArray CreatePage = "<!DOCTYPE html><html><head><title>pending</title>"
                              "<script src=\"/request.js\"></script></head><body>"
                              "<script>settle(createCredential());</script></body></html>";

// Loaded here only as the other-site frame of FramesPage, so its outcome begins with "frame ".
const QByteArray GetPage = "<!DOCTYPE html><html><head><title>pending</title>"
                           "<script src=\"/request.js\"></script></head><body>"
                           "<script>settle(getCredential());</script></body></html>";

// A frame of the same site and one of another site (allowed to ask) below a
// top page, each with a request.
const QByteArray FramesPage = "<!DOCTYPE html><html><head><title>pending</title>"
                              "<script src=\"/request.js\"></script></head><body>"
                              "<iframe src=\"/create\"></iframe>"
                              "<iframe src=\"%OTHER_SITE%/get\""
                              " allow=\"publickey-credentials-get\"></iframe>"
                              "<script>settle(getCredential());</script></body></html>";

// Until the view's title is the text, woken by its changes; the caller asserts it.
void titleBecomes(QQuickWebEngineView *view, const QString &text, int timeoutMs)
{
    SignalWait::until(view, &QQuickWebEngineView::titleChanged,
                      [view, text] { return view->title() == text; }, timeoutMs);
}

} // namespace

// Shutdown is for good in a process, so the cases run in this order.
class TestWebAuthnGuard : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageAbortSettlesTheCount();
    void requestsEndWithTheirDocument_data();
    void requestsEndWithTheirDocument();
    // Qt Test runs the slots in declaration order. This case and the next must stay last: once the
    // shutdown has begun a new request is refused, and the count of 1 that the earlier cases wait
    // for would not be reached.
    void shutdownAbortsPendingRequestsOfEveryFrameAndView();
    void documentsAfterShutdownRefuseAtOnce();

private:
    std::unique_ptr<EngineTestSupport::View> guardedHost();
    // The engine accepts web authentication on a named host, not on an address.
    QUrl siteUrl(const QString &path) const;
    // The same server under another site name (moc misreads "//" in raw strings).
    QByteArray otherSite() const;

    // Serves every case; its port is part of the addresses built by `siteUrl()` and `otherSite()`,
    // so it must be listening before either is called.
    std::unique_ptr<LocalHttpServer> m_server;
};

void TestWebAuthnGuard::initTestCase()
{
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listen());
    const LocalHttpServer::Headers html{{"Content-Type", "text/html; charset=utf-8"}};
    m_server->setResponse("/create", 200, CreatePage, html);
    // `replace()` changes the array in place, so it works on a copy of the constant. The port it
    // puts in is known only after `listen()`.
    m_server->setResponse("/frames", 200,
                          QByteArray(FramesPage).replace("%OTHER_SITE%", otherSite()),
                          html);
    m_server->setResponse("/get", 200, GetPage, html);
    m_server->setResponse("/request.js", 200, RequestScript,
                          {{"Content-Type", "text/javascript; charset=utf-8"}});
}

std::unique_ptr<EngineTestSupport::View> TestWebAuthnGuard::guardedHost()
{
    auto host = std::make_unique<EngineTestSupport::View>();
    // Attached before the caller's first load, so that the first document's request is already
    // counted.
    WebAuthnGuard::instance()->attachView(host->item());
    return host;
}

QUrl TestWebAuthnGuard::siteUrl(const QString &path) const
{
    return QUrl(QStringLiteral("http://localhost:%1%2").arg(m_server->port()).arg(path));
}

QByteArray TestWebAuthnGuard::otherSite() const
{
    // Chromium resolves names below localhost to the loopback address, so the same server answers,
    // yet the frame is cross-origin and needs the `allow` attribute to ask.
    return "http://site.localhost:" + QByteArray::number(m_server->port());
}

void TestWebAuthnGuard::pageAbortSettlesTheCount()
{
    const auto host = guardedHost();
    QVERIFY(host->load(siteUrl(QStringLiteral("/create"))));
    // The request starts from the page's script and its count can arrive after the load is
    // reported, hence the polling.
    QTRY_COMPARE_WITH_TIMEOUT(WebAuthnGuard::instance()->pendingOperations(), 1, 10000);
    // A request the engine turned down at once would have changed the title within this pause;
    // "pending" shows that it is really waiting.
    QTest::qWait(300);
    QCOMPARE(host->item()->title(), QStringLiteral("pending"));

    // The page's own signal still reaches the engine through the guard.
    WebViewAdapter::forView(host->item())->runJavaScript(QStringLiteral("own.abort()"), 0, {});
    // The script ran in world 0, the page's own, where `own` is defined. The abort rejects the
    // promise with AbortError, and `settle()` puts "top " in front.
    titleBecomes(host->item(), QStringLiteral("top rejected:AbortError"), 5000);
    QCOMPARE(host->item()->title(), QStringLiteral("top rejected:AbortError"));
    // The title and the count are updated separately, so the count is awaited on its own.
    QTRY_COMPARE_WITH_TIMEOUT(WebAuthnGuard::instance()->pendingOperations(), 0, 5000);
}

void TestWebAuthnGuard::requestsEndWithTheirDocument_data()
{
    QTest::addColumn<QString>("end");

    QTest::newRow("view destroyed") << "destroy";
    QTest::newRow("navigation") << "navigate";
    QTest::newRow("renderer killed") << "kill";
}

void TestWebAuthnGuard::requestsEndWithTheirDocument()
{
    QFETCH(QString, end);
    const auto host = guardedHost();
    QVERIFY(host->load(siteUrl(QStringLiteral("/create"))));
    QTRY_COMPARE_WITH_TIMEOUT(WebAuthnGuard::instance()->pendingOperations(), 1, 10000);

    if (end == QLatin1String("destroy")) {
        host->destroyView();
    } else if (end == QLatin1String("navigate")) {
        // Opened as a document, the script is only shown as text: it starts no new request, and
        // the count can fall to 0.
        QVERIFY(host->load(QUrl(m_server->url(QStringLiteral("/request.js")))));
    } else {
        const qint64 pid = WebViewAdapter::forView(host->item())->renderProcessPid();
        // A pid of 0 would make `kill()` signal the test's whole process group.
        QVERIFY(pid > 0);
        // SIGKILL leaves the renderer no chance to run page code, so the count has to drop without
        // any word from the page.
        QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    }
    QTRY_COMPARE_WITH_TIMEOUT(WebAuthnGuard::instance()->pendingOperations(), 0, 5000);
}

void TestWebAuthnGuard::shutdownAbortsPendingRequestsOfEveryFrameAndView()
{
    const auto framed = guardedHost();
    const auto plain = guardedHost();
    QVERIFY(framed->load(siteUrl(QStringLiteral("/frames"))));
    QVERIFY(plain->load(siteUrl(QStringLiteral("/create"))));
    // Three requests come from /frames (the top page, the same-site frame and the other-site
    // frame) and one from /create.
    QTRY_COMPARE_WITH_TIMEOUT(WebAuthnGuard::instance()->pendingOperations(), 4, 10000);

    QElapsedTimer elapsed;
    elapsed.start();
    // Returns the number of requests pending when the shutdown begins; their rejections reach the
    // pages afterwards.
    QCOMPARE(WebAuthnGuard::beginWebAuthnShutdown(), 4);
    titleBecomes(plain->item(), QStringLiteral("top rejected:AbortError"), 1000);
    QCOMPARE(plain->item()->title(), QStringLiteral("top rejected:AbortError"));
    // The page sorts its outcomes, so "frame" comes before "top" whatever order the rejections
    // arrive in.
    const QString framedTitle = QStringLiteral("frame rejected:AbortError, "
                                               "frame rejected:AbortError, "
                                               "top rejected:AbortError");
    // All the waits share one second: if 200 ms have gone, 800 ms are left for this one.
    titleBecomes(framed->item(), framedTitle, int(1000 - elapsed.elapsed()));
    QCOMPARE(framed->item()->title(), framedTitle);
    // The polling macro calls this again and again until it returns 0.
    QTRY_COMPARE_WITH_TIMEOUT(WebAuthnGuard::cancelPendingWebAuthnOperationsForShutdown(), 0,
                              int(1000 - elapsed.elapsed()));
    QVERIFY2(elapsed.elapsed() < 1000, QByteArray::number(elapsed.elapsed()));
}

void TestWebAuthnGuard::documentsAfterShutdownRefuseAtOnce()
{
    // A view made after the shutdown still loads its page, but the request is rejected with the
    // same AbortError and leaves nothing in the count. Beginning the shutdown a second time finds
    // nothing to abort and returns 0.
    const auto host = guardedHost();
    QVERIFY(host->load(siteUrl(QStringLiteral("/create"))));
    titleBecomes(host->item(), QStringLiteral("top rejected:AbortError"), 2000);
    QCOMPARE(host->item()->title(), QStringLiteral("top rejected:AbortError"));
    QCOMPARE(WebAuthnGuard::instance()->pendingOperations(), 0);
    QCOMPARE(WebAuthnGuard::beginWebAuthnShutdown(), 0);
    QCOMPARE(WebAuthnGuard::cancelPendingWebAuthnOperationsForShutdown(), 0);
}

ENGINE_TEST_MAIN(TestWebAuthnGuard)

#include "tst_webauthnguard.moc"
