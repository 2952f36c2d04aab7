#include "enginetestsupport.h"
#include "signalwait.h"
#include "localhttpserver.h"
#include "recordedprofile.h"
#include "socketbreaker.h"
#include "testbodies.h"

#include "enginebridge/devtoolsclient.h"
#include "enginebridge/devtoolssessionregistry.h"
#include "enginebridge/webviewadapter.h"

#include <QSignalSpy>
#include <QTest>

#include <signal.h>

// What the bridge reports when things go wrong under a real page: the DevTools
// connection dropped or the renderer killed while a body is on its way (the
// exchange ends incomplete with its reason, the page goes on, the bridge comes
// back), and the exchanges the engine itself shapes: responses a service worker
// made and CORS preflights, each with its mark.
namespace {

constexpr int kSlowMs = 30000;
// A body the server sends over about three seconds.
constexpr int kSlowChunk = 32 * 1024;
constexpr int kSlowChunks = 40;
constexpr int kSlowDelayMs = 75;

LocalHttpServer::Response slowResponse(const QByteArray &contentType, const QByteArray &body)
{
    LocalHttpServer::Response response;
    response.body = body;
    response.headers = {{"Content-Type", contentType}};
    response.chunkBytes = kSlowChunk;
    response.chunkDelayMs = kSlowDelayMs;
    response.chunkedEncoding = true;
    return response;
}

// The sessions of the dedicated worker whose script is at the URL and of the page
// that started it, from a spy on DevToolsClient::eventReceived; empty until it
// attached.
QPair<QString, QString> workerSessions(const QSignalSpy &raw, const QUrl &script)
{
    for (const QVariantList &event : raw) {
        const QJsonObject params = event.at(2).toJsonObject();
        const QJsonObject info = params.value("targetInfo").toObject();
        if (event.at(1).toString() == "Target.attachedToTarget" && info.value("type") == "worker"
            && info.value("url") == script.toString())
            return {params.value("sessionId").toString(), event.at(0).toString()};
    }
    return {};
}

// The two ways the bridge reads a body, in flight when things go wrong.
void addSlowBodyRows(const QByteArray &prefix)
{
    QTest::addColumn<QByteArray>("path");
    QTest::addColumn<QByteArray>("contentType");
    // Read from the network once loaded.
    QTest::newRow("binary") << prefix + "/slow.bin" << QByteArray("application/octet-stream");
    // Held at the response stage and read there while the page waits.
    QTest::newRow("text held by the bridge") << prefix + "/slow.txt"
                                             << QByteArray("text/plain; charset=utf-8");
}

// A page whose script fetches the path and names the bytes it got in its title.
QByteArray fetchingPage(const QByteArray &path, const QByteArray &init = "{}")
{
    return "<!DOCTYPE html><html><body><script>\n"
           "fetch('" + path + "', " + init + ").then(r => r.arrayBuffer())\n"
           "  .then(b => { document.title = 'got ' + b.byteLength; })\n"
           "  .catch(e => { document.title = 'failed ' + e; });\n"
           "</script></body></html>";
}

} // namespace

class tst_BridgeFaults : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void serviceWorkerResponsesAreMarked();
    void corsPreflightIsObservedAndMarked();
    void dedicatedWorkerIsCaptured();
    void rendererCrashMidBodyEndsTheExchange_data();
    void rendererCrashMidBodyEndsTheExchange();
    void droppedConnectionMidBodyEndsTheExchange_data();
    void droppedConnectionMidBodyEndsTheExchange();
    void droppedConnectionWithoutRetriesLeavesPagesAlone();

private:
    QUrl url(const QByteArray &path) const;
    bool waitForTitle(const QString &title, int timeoutMs = kSlowMs);
    std::shared_ptr<RecordingInterceptor::Body> endedBody(const QUrl &url, int timeoutMs = kSlowMs);
    QByteArray startSlowBody(const QByteArray &path, const QByteArray &contentType);
    void verifyEndedIncomplete(const QUrl &url, const QByteArray &body);
    void verifyObservedNormally(const QByteArray &path);

    LocalHttpServer m_server;
    std::unique_ptr<RecordedProfile> m_recorded;
    RecordingInterceptor *m_interceptor = nullptr;
    std::unique_ptr<EngineTestSupport::View> m_view;
};

QUrl tst_BridgeFaults::url(const QByteArray &path) const
{
    return QUrl(m_server.url(QString::fromLatin1(path)));
}

bool tst_BridgeFaults::waitForTitle(const QString &title, int timeoutMs)
{
    const bool shown = SignalWait::until(
        m_view->item(), &QQuickWebEngineView::titleChanged,
        [&] { return m_view->item()->title() == title; }, timeoutMs);
    if (!shown)
        qWarning().noquote() << "title:" << m_view->item()->title();
    return shown;
}

std::shared_ptr<RecordingInterceptor::Body> tst_BridgeFaults::endedBody(const QUrl &url,
                                                                        int timeoutMs)
{
    SignalWait::until(m_interceptor, &RecordingInterceptor::bodyEnded,
                                 [&] { return !m_interceptor->bodiesFor(url, true).isEmpty(); },
                                 timeoutMs);
    const auto bodies = m_interceptor->bodiesFor(url, true);
    return bodies.isEmpty() ? nullptr : bodies.first();
}

void tst_BridgeFaults::initTestCase()
{
    QVERIFY(m_server.listen());
    m_server.setResponse("/warm", 200, "<html><body>warm</body></html>",
                         {{"Content-Type", "text/html"}});
    m_recorded = std::make_unique<RecordedProfile>(QStringLiteral("norva-faults"));
    m_interceptor = m_recorded->interceptor();
    QVERIFY(m_recorded->install());
    m_view = std::make_unique<EngineTestSupport::View>(m_recorded->profile());
    QVERIFY(m_view->load(url("/warm")));
}

void tst_BridgeFaults::init()
{
    m_interceptor->clearRecords();
    m_server.clearRequests();
    m_server.clearSentResponses();
}

// The page's own requests that a service worker answers never reach the
// network: their responses carry the service-worker mark and no raw headers.
void tst_BridgeFaults::serviceWorkerResponsesAreMarked()
{
    const QByteArray made = "made by the worker: caf\xc3\xa9";
    m_server.setResponse("/sw/worker.js", 200,
                         "self.addEventListener('install', () => self.skipWaiting());\n"
                         "self.addEventListener('activate', e => e.waitUntil(clients.claim()));\n"
                         "self.addEventListener('fetch', e => {\n"
                         "  if (e.request.url.endsWith('/sw/made.txt'))\n"
                         "    e.respondWith(new Response('" + made + "',\n"
                         "      {headers: {'Content-Type': 'text/plain; charset=utf-8'}}));\n"
                         "  else if (e.request.url.endsWith('/sw/passed.bin'))\n"
                         "    e.respondWith(fetch(e.request));\n"
                         "});\n",
                         {{"Content-Type", "application/javascript"}});
    m_server.setResponse("/sw/page", 200,
                         "<!DOCTYPE html><html><body><script>\n"
                         "async function run() {\n"
                         "  await navigator.serviceWorker.register('worker.js');\n"
                         "  await navigator.serviceWorker.ready;\n"
                         "  if (!navigator.serviceWorker.controller)\n"
                         "    await new Promise(r => navigator.serviceWorker.oncontrollerchange = r);\n"
                         "  const made = await (await fetch('made.txt')).text();\n"
                         "  const passed = await (await fetch('passed.bin')).arrayBuffer();\n"
                         "  document.title = 'worker ' + made.length + ' ' + passed.byteLength;\n"
                         "}\n"
                         "run().catch(e => { document.title = 'failed ' + e; });\n"
                         "</script></body></html>",
                         {{"Content-Type", "text/html"}});
    const QByteArray passed = TestBodies::pattern(70000);
    m_server.setResponse("/sw/passed.bin", 200, passed,
                         {{"Content-Type", "application/octet-stream"}});
    QVERIFY(m_view->load(url("/sw/page")));
    QVERIFY(waitForTitle(QStringLiteral("worker %1 %2")
                             .arg(QString::fromUtf8(made).size())
                             .arg(passed.size())));

    // Made by the worker: the page's exchange only, marked, never a network one.
    const auto madeBody = endedBody(url("/sw/made.txt"));
    QVERIFY(madeBody);
    const auto madeResponses = m_interceptor->responsesFor(url("/sw/made.txt"));
    QCOMPARE(madeResponses.size(), 1);
    QVERIFY2(madeResponses.first().fidelity.contains(EngineFidelity::ServiceWorkerResponse),
             qPrintable(engineFidelityTexts(madeResponses.first().fidelity).join("; ")));
    QVERIFY(madeResponses.first().fidelity.contains(EngineFidelity::RawHeadersUnavailable));
    QVERIFY(madeBody->startInfo.fidelity.contains(EngineFidelity::ServiceWorkerResponse));
    QVERIFY2(madeBody->reason != BodyCaptureEndReason::Complete || madeBody->bytes == made,
             madeBody->bytes.constData());
    for (const auto &sent : m_server.sentResponses())
        QVERIFY(!sent.target.endsWith("made.txt"));

    // Passed through: the page's exchange is marked and has what the page got;
    // the worker's own request went to the server and is observed with raw
    // headers, its body exact or said to be missing.
    const QUrl passedUrl = url("/sw/passed.bin");
    // The worker's own exchange may be recorded after the page's.
    SignalWait::until(
        m_interceptor, &RecordingInterceptor::exchangeRecorded,
        [&] { return m_interceptor->responsesFor(passedUrl).size() >= 2; }, kSlowMs);
    const auto passedResponses = m_interceptor->responsesFor(passedUrl);
    QCOMPARE(passedResponses.size(), 2);
    QVERIFY(SignalWait::until(
        m_interceptor, &RecordingInterceptor::bodyEnded,
        [&] { return m_interceptor->bodiesFor(passedUrl, true).size() == 2; }, kSlowMs));
    int fromWorker = 0;
    for (const auto &response : passedResponses) {
        const auto hop = std::find_if(
            m_interceptor->recorded.cbegin(), m_interceptor->recorded.cend(),
            [&](const auto &h) { return h.captureId == response.captureId; });
        QVERIFY(hop != m_interceptor->recorded.cend());
        const bool marked = response.fidelity.contains(EngineFidelity::ServiceWorkerResponse);
        fromWorker += marked ? 1 : 0;
        // The network one is the worker's: raw on both sides.
        QCOMPARE(response.fidelity.contains(EngineFidelity::RawHeadersUnavailable), marked);
        QCOMPARE(hop->fidelity.contains(EngineFidelity::RawHeadersUnavailable), marked);
    }
    QCOMPARE(fromWorker, 1);
    for (const auto &body : m_interceptor->bodiesFor(passedUrl, true)) {
        qInfo().noquote() << "passed through, capture" << body->captureId << ":"
                          << bodyCaptureEndReasonText(body->reason) << body->errorText;
        if (body->reason == BodyCaptureEndReason::Complete) {
            QCOMPARE(body->bytes, passed);
            continue;
        }
        QVERIFY(!body->finished);
        QVERIFY(!body->errorText.isEmpty());
        QVERIFY(body->endInfo.fidelity.contains(EngineFidelity::BodyUnavailable));
    }
}

// A cross-origin request with a custom header makes the engine send a
// preflight first: it is observed, marked, and the request itself is captured
// as any other.
void tst_BridgeFaults::corsPreflightIsObservedAndMarked()
{
    LocalHttpServer api;
    QVERIFY(api.listen());
    const QByteArray origin = m_server.url(QStringLiteral("")).toUtf8();
    LocalHttpServer::Response preflight;
    preflight.status = 204;
    preflight.headers = {{"Access-Control-Allow-Origin", origin},
                         {"Access-Control-Allow-Methods", "GET"},
                         {"Access-Control-Allow-Headers", "X-Evidence"}};
    const QByteArray json = "{\"answer\": \"caf\xc3\xa9\"}";
    LocalHttpServer::Response actual;
    actual.body = json;
    actual.headers = {{"Content-Type", "application/json"}, {"Access-Control-Allow-Origin", origin}};
    api.setResponses("/api", {preflight, actual});
    const QUrl apiUrl(api.url(QStringLiteral("/api")));
    m_server.setResponse("/cors", 200,
                         fetchingPage(apiUrl.toString().toUtf8(),
                                      "{headers: {'X-Evidence': 'yes'}}"),
                         {{"Content-Type", "text/html"}});
    QVERIFY(m_view->load(url("/cors")));
    QVERIFY(waitForTitle(QStringLiteral("got %1").arg(json.size())));
    QCOMPARE(api.requests().size(), 2);
    QCOMPARE(api.requests().first().method, QByteArray("OPTIONS"));

    QVERIFY(SignalWait::until(
        m_interceptor, &RecordingInterceptor::bodyEnded,
        [&] { return m_interceptor->bodiesFor(apiUrl, true).size() >= 2; }, kSlowMs));
    const auto hops = m_interceptor->recordedFor(apiUrl);
    QList<ExtendedRequestInfo::Data> preflights, gets;
    for (const auto &hop : hops)
        (hop.requestMethod == "OPTIONS" ? preflights : gets).append(hop);
    QCOMPARE(preflights.size(), 1);
    QCOMPARE(gets.size(), 1);
    QVERIFY2(preflights.first().fidelity.contains(EngineFidelity::CorsPreflight),
             qPrintable(engineFidelityTexts(preflights.first().fidelity).join("; ")));
    // Whatever the engine gives of the preflight's headers is said: raw, or marked.
    QVERIFY(preflights.first().headersRaw.startsWith("OPTIONS "));
    if (!preflights.first().headersRaw.contains("Host: 127.0.0.1:"))
        QVERIFY(preflights.first().fidelity.contains(EngineFidelity::RawHeadersUnavailable));
    QVERIFY(preflights.first().captureId != gets.first().captureId);

    const ExtendedRequestInfo::Data &get = gets.first();
    QVERIFY(!get.fidelity.contains(EngineFidelity::CorsPreflight));
    QVERIFY(!get.fidelity.contains(EngineFidelity::RawHeadersUnavailable));
    QVERIFY(get.headersRaw.contains("X-Evidence: yes"));
    QVERIFY(get.headersRaw.contains("Origin: " + origin));
    const auto responses = m_interceptor->responsesFor(apiUrl);
    const auto getResponse = std::find_if(responses.cbegin(), responses.cend(), [&](const auto &r) {
        return r.captureId == get.captureId;
    });
    QVERIFY(getResponse != responses.cend());
    QCOMPARE(getResponse->status, 200);
    QVERIFY(getResponse->headersRaw.contains("Access-Control-Allow-Origin: " + origin));
    for (const auto &body : m_interceptor->bodiesFor(apiUrl, true)) {
        if (body->captureId != get.captureId)
            continue;
        QCOMPARE(body->reason, BodyCaptureEndReason::Complete);
        QCOMPARE(body->bytes, json);
    }
}

// A dedicated worker is a target of its own, without the Fetch domain: its capture
// set-up is what it supports, answered, and its page's is unaffected. Its requests
// are announced on its session, and held and given raw headers on its page's: they
// are recorded whole, the text body read while held, byte for byte.
void tst_BridgeFaults::dedicatedWorkerIsCaptured()
{
    auto *registry = DevToolsSessionRegistry::instance();
    QSignalSpy raw(DevToolsClient::instance(), &DevToolsClient::eventReceived);
    m_server.setResponse("/worker/worker.js", 200,
                         "fetch('data.txt').then(r => r.text())\n"
                         "  .then(t => postMessage('got ' + t.length))\n"
                         "  .catch(e => postMessage('failed ' + e));\n",
                         {{"Content-Type", "application/javascript"}});
    const QByteArray text = "fetched by the worker: caf\xe9";
    m_server.setResponse("/worker/data.txt", 200, text,
                         {{"Content-Type", "text/plain; charset=iso-8859-1"}});
    m_server.setResponse("/worker/page", 200,
                         "<!DOCTYPE html><html><body><script>\n"
                         "new Worker('worker.js').onmessage = e => { document.title = e.data; };\n"
                         "</script></body></html>",
                         {{"Content-Type", "text/html"}});
    QVERIFY(m_view->load(url("/worker/page")));
    QVERIFY(waitForTitle(QStringLiteral("got %1").arg(text.size())));
    const QPair<QString, QString> sessions = workerSessions(raw, url("/worker/worker.js"));
    const QString &worker = sessions.first;
    QVERIFY(!worker.isEmpty());
    QVERIFY(registry->profileForSession(worker));
    QVERIFY(SignalWait::until(registry, &DevToolsSessionRegistry::captureAnswered, [&] {
        return registry->isCaptureAcknowledged(worker)
               || !registry->captureRefusal(worker).isEmpty();
    }, kSlowMs));
    QVERIFY2(registry->captureRefusal(worker).isEmpty(),
             qPrintable(registry->captureRefusal(worker)));
    QVERIFY(registry->isCaptureAcknowledged(worker));
    QVERIFY(registry->isCaptureAcknowledged(sessions.second));

    const QUrl data = url("/worker/data.txt");
    const auto body = endedBody(data);
    QVERIFY(body);
    QVERIFY2(body->reason == BodyCaptureEndReason::Complete, qPrintable(body->errorText));
    QCOMPARE(body->bytes, text);
    const auto responses = m_interceptor->responsesFor(data);
    QCOMPARE(responses.size(), 1);
    QCOMPARE(responses.first().devToolsSessionId, worker);
    // The raw headers the network reported on the page's session.
    QVERIFY2(responses.first().fidelity.isEmpty(),
             qPrintable(engineFidelityTexts(responses.first().fidelity).join("; ")));
    const auto hops = m_interceptor->recordedFor(data);
    QCOMPARE(hops.size(), 1);
    QVERIFY(hops.first().headersRaw.contains("Host: 127.0.0.1:"));
}

// Serves a slow body and a page that fetches it, loads the page and returns
// once the body is on its way (asked for, not yet all sent).
QByteArray tst_BridgeFaults::startSlowBody(const QByteArray &path, const QByteArray &contentType)
{
    const QByteArray body = QByteArray("0123456789abcdef").repeated(kSlowChunk * kSlowChunks / 16);
    m_server.setResponse(path, slowResponse(contentType, body));
    m_server.setResponse(path + "-page", 200, fetchingPage(path), {{"Content-Type", "text/html"}});
    if (!m_view->load(url(path + "-page")))
        return {};
    const bool asked = SignalWait::until(&m_server, &LocalHttpServer::requestReceived, [&] {
        const auto requests = m_server.requests();
        return std::any_of(requests.cbegin(), requests.cend(),
                           [&](const auto &r) { return r.target == path; });
    }, kSlowMs);
    EngineTestSupport::runEventLoop(500);
    const auto sent = m_server.sentResponses();
    const bool onItsWay = std::none_of(sent.cbegin(), sent.cend(),
                                       [&](const auto &r) { return r.target == path; });
    return asked && onItsWay ? body : QByteArray();
}

// The body's capture ended once, incomplete, with a reason and the mark.
void tst_BridgeFaults::verifyEndedIncomplete(const QUrl &url, const QByteArray &body)
{
    const auto ended = endedBody(url);
    QVERIFY2(ended, "the exchange in flight never ended");
    QVERIFY2(ended->reason != BodyCaptureEndReason::Complete,
             qPrintable(bodyCaptureEndReasonText(ended->reason)));
    QVERIFY(!ended->finished);
    QVERIFY(!ended->errorText.isEmpty());
    QVERIFY(ended->endInfo.fidelity.contains(EngineFidelity::BodyUnavailable));
    QVERIFY(ended->bytes.size() < body.size());
    QCOMPARE(m_interceptor->bodiesFor(url, true).size(), 1);
    qInfo().noquote() << QTest::currentTestFunction() << QTest::currentDataTag() << ":"
                      << bodyCaptureEndReasonText(ended->reason) << "-" << ended->errorText;
}

void tst_BridgeFaults::rendererCrashMidBodyEndsTheExchange_data()
{
    addSlowBodyRows("/crash");
}

// The renderer dies while the page's body is on its way: the exchange ends
// incomplete with a reason, and the next renderer's page is observed as before.
void tst_BridgeFaults::rendererCrashMidBodyEndsTheExchange()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, contentType);
    const QByteArray body = startSlowBody(path, contentType);
    QVERIFY(!body.isEmpty());
    WebViewAdapter *adapter = WebViewAdapter::forView(m_view->item());
    const qint64 pid = adapter->renderProcessPid();
    QVERIFY(pid > 0);
    QSignalSpy terminated(adapter, &WebViewAdapter::renderProcessTerminated);
    QCOMPARE(::kill(static_cast<pid_t>(pid), SIGKILL), 0);
    verifyEndedIncomplete(url(path), body);
    QVERIFY(SignalWait::until(adapter, &WebViewAdapter::renderProcessTerminated,
                                         [&] { return !terminated.isEmpty(); }, kSlowMs));
    // A new renderer: its page is observed again.
    verifyObservedNormally(path + "-after");
}

void tst_BridgeFaults::droppedConnectionMidBodyEndsTheExchange_data()
{
    addSlowBodyRows("/drop");
}

// The DevTools connection breaks under the bridge (its socket shut down, as a
// failing peer would): the exchange in flight ends incomplete with the reason,
// the page still gets its body, and the bridge connects again and observes.
void tst_BridgeFaults::droppedConnectionMidBodyEndsTheExchange()
{
    QFETCH(QByteArray, path);
    QFETCH(QByteArray, contentType);
    auto *client = DevToolsClient::instance();
    QVERIFY(client->isAvailable());
    const QByteArray body = startSlowBody(path, contentType);
    QVERIFY(!body.isEmpty());

    QSignalSpy lost(client, &DevToolsClient::connectionLost);
    QVERIFY(SocketBreaker::shutDownLocalPort(client->localPort()));
    QVERIFY(SignalWait::until(client, &DevToolsClient::connectionLost,
                                         [&] { return !lost.isEmpty(); }, kSlowMs));
    // The page is not held: it gets every byte.
    QVERIFY(waitForTitle(QStringLiteral("got %1").arg(body.size())));
    verifyEndedIncomplete(url(path), body);
    if (QTest::currentTestFailed())
        return;
    const auto ended = m_interceptor->bodiesFor(url(path), true).first();
    QVERIFY2(ended->errorText.contains(QLatin1String("devtools connection lost")),
             qPrintable(ended->errorText));

    // Back again, and observing.
    QVERIFY(SignalWait::until(
        DevToolsSessionRegistry::instance(), &DevToolsSessionRegistry::readyChanged,
        [] { return DevToolsSessionRegistry::instance()->isReady(); }, kSlowMs));
    QVERIFY(client->isAvailable());
    verifyObservedNormally(path + "-after");
}

// With no connection attempts left the client says it is unavailable for good:
// the body in flight ends with the reason, and pages load as if unobserved.
// (Last: the bridge stays down for the rest of the process.)
void tst_BridgeFaults::droppedConnectionWithoutRetriesLeavesPagesAlone()
{
    auto *client = DevToolsClient::instance();
    QVERIFY(client->isAvailable());
    const QByteArray path = "/gone/slow.txt";
    const QByteArray body = startSlowBody(path, "text/plain; charset=utf-8");
    QVERIFY(!body.isEmpty());
    client->setReconnectAttempts(0);
    QVERIFY(SocketBreaker::shutDownLocalPort(client->localPort()));
    QVERIFY(SignalWait::until(client, &DevToolsClient::availabilityChanged,
                                         [client] { return client->isGivenUp(); }, kSlowMs));
    QVERIFY(!client->isAvailable());
    QVERIFY(waitForTitle(QStringLiteral("got %1").arg(body.size())));
    verifyEndedIncomplete(url(path), body);

    // Text held for reading would stall the page if anything still paused it.
    const QByteArray later = "/gone/later.txt";
    m_server.setResponse(later, 200, "after the end", {{"Content-Type", "text/plain"}});
    m_server.setResponse(later + "-page", 200, fetchingPage(later), {{"Content-Type", "text/html"}});
    QVERIFY(m_view->load(url(later + "-page")));
    QVERIFY(waitForTitle(QStringLiteral("got 13")));
    QVERIFY(m_interceptor->recordedFor(url(later)).isEmpty());
    QVERIFY(!DevToolsSessionRegistry::instance()->isReady());
}

// A page loaded now is observed with raw headers and its exact body.
void tst_BridgeFaults::verifyObservedNormally(const QByteArray &path)
{
    const QByteArray html = "<html><body>observed " + path + "</body></html>";
    m_server.setResponse(path, 200, html, {{"Content-Type", "text/html"}});
    QVERIFY(m_view->load(url(path)));
    const auto body = endedBody(url(path));
    QVERIFY(body);
    QCOMPARE(body->reason, BodyCaptureEndReason::Complete);
    QCOMPARE(body->bytes, html);
    const auto hops = m_interceptor->recordedFor(url(path));
    QCOMPARE(hops.size(), 1);
    QVERIFY(hops.first().headersRaw.contains("Host: 127.0.0.1:"));
}

ENGINE_TEST_MAIN(tst_BridgeFaults)
#include "tst_bridgefaults.moc"
