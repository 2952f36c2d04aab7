#include "enginetestsupport.h"
#include "generatedbody.h"
#include "localhttpserver.h"
#include "mixedpage.h"
#include "recordedprofile.h"
#include "recordinginterceptor.h"
#include "signalwait.h"
#include "testbodies.h"

#include "enginebridge/bodyfetcher.h"

#include <QTest>

// A real page from a server of the test's own, observed through the bridge: every
// exchange once, with ids, raw headers, remote address and times, and every body
// byte for byte as the server sent it (decoded for gzip, and marked so).
namespace {

const MixedPage::Options kPage;

} // namespace

Q_DECLARE_METATYPE(LocalHttpServer::Response)

class tst_ExtendedUrlRequestInterceptor : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageExchangesAreObservedOnceWithExactBodies();
    void bodyAboveTheLimitEndsIncomplete();
    void firstDocumentOfANewViewComesByteExact();
    void pausedTextBodiesStayExact_data();
    void pausedTextBodiesStayExact();

private:
    void serve();
    bool loadAndSettle(const QString &path, int expectedBodies);

    LocalHttpServer m_server;
    std::unique_ptr<RecordedProfile> m_recorded;
    RecordingInterceptor *m_interceptor = nullptr;
    std::unique_ptr<EngineTestSupport::View> m_view;
};

void tst_ExtendedUrlRequestInterceptor::initTestCase()
{
    QVERIFY(m_server.listen());
    serve();
    m_recorded = std::make_unique<RecordedProfile>(QStringLiteral("norva-test"));
    m_interceptor = m_recorded->interceptor();
    QVERIFY(m_recorded->install());
    m_view = std::make_unique<EngineTestSupport::View>(m_recorded->profile());
    // The first navigation moves the page into a renderer of the site; the
    // observed loads come after it.
    m_server.setResponse("/warm", 200, "<html><body>warm</body></html>",
                         {{"Content-Type", "text/html"}});
    QVERIFY(m_view->load(QUrl(m_server.url("/warm"))));
    QTest::qWait(500);
    m_server.clearSentResponses();
}

void tst_ExtendedUrlRequestInterceptor::serve()
{
    MixedPage::serve(m_server, kPage);
    m_server.setResponse("/big.bin", LocalHttpServer::Response::generated(3 * 1024 * 1024, 9));
}

bool tst_ExtendedUrlRequestInterceptor::loadAndSettle(const QString &path, int expectedBodies)
{
    if (!m_view->load(QUrl(m_server.url(path)), 60000)) {
        qWarning() << "load failed, status" << m_view->item()->property("loadStatus");
        return false;
    }
    const bool settled = SignalWait::until(
        m_interceptor, &RecordingInterceptor::bodyEnded,
        [&] { return m_interceptor->endedBodies() >= expectedBodies; }, 60000);
    if (!settled) {
        for (const auto &answer : m_server.sentResponses()) {
            const QUrl url(m_server.url(QString::fromLatin1(answer.target)));
            if (m_interceptor->bodiesFor(url, true).isEmpty())
                qWarning() << "no response body ended for" << answer.target;
        }
    }
    return settled;
}

void tst_ExtendedUrlRequestInterceptor::pageExchangesAreObservedOnceWithExactBodies()
{
    // Bodies: one per resource, and the upload's besides its answer.
    const int expected = MixedPage::resources(kPage) + 1;
    QVERIFY(loadAndSettle("/", expected));
    const QString done = QString::fromLatin1(MixedPage::doneTitle(kPage));
    QVERIFY(SignalWait::until(m_view->item(), &QQuickWebEngineView::titleChanged,
                              [&] { return m_view->item()->title() == done; }, 30000));
    // The count above may include bodies beyond the page's (the favicon's): every answer's
    // body must have ended, the large one read through DevTools last of all.
    const auto everyBodyEnded = [&] {
        for (const auto &answer : m_server.sentResponses()) {
            const QUrl url(m_server.url(QString::fromLatin1(answer.target)));
            if (answer.status == 200 && answer.complete
                && m_interceptor->bodiesFor(url, true).isEmpty())
                return false;
        }
        return true;
    };
    SignalWait::until(m_interceptor, &RecordingInterceptor::bodyEnded, everyBodyEnded,
                      60000);
    QTest::qWait(1500); // late events would show up as duplicates

    // Every request the server answered was recorded once (favicon included).
    const QList<LocalHttpServer::SentResponse> sent = m_server.sentResponses();
    QVERIFY(sent.size() >= expected - 1); // the upload is a body but no answer
    for (const auto &answer : sent) {
        const QUrl url(m_server.url(QString::fromLatin1(answer.target)));
        const auto hops = m_interceptor->recordedFor(url);
        QVERIFY2(hops.size() == 1, answer.target.constData());
        const ExtendedRequestInfo::Data &hop = hops.first();
        QCOMPARE(hop.requestMethod, answer.method);
        QCOMPARE(hop.profileStorageName, QString("norva-test"));
        QVERIFY(hop.captureId != 0);
        QVERIFY2(hop.headersRaw.contains("Host: 127.0.0.1:"),
                 qPrintable(engineFidelityTexts(hop.fidelity).join("; ") + "\n" + hop.headersRaw));
        QVERIFY(!hop.fidelity.contains(EngineFidelity::RawHeadersUnavailable));
        QVERIFY(hop.startTimeMs > 0);
        const auto responses = m_interceptor->responsesFor(url);
        QCOMPARE(responses.size(), 1);
        QCOMPARE(responses.first().status, answer.status);
        QCOMPARE(responses.first().remoteAddress,
                 QStringLiteral("127.0.0.1:%1").arg(m_server.port()));
        QVERIFY(responses.first().requestSendTime > 0);
        QVERIFY(responses.first().responseHeadersTime >= responses.first().requestSendTime);
        QVERIFY(responses.first().headersRaw.startsWith("HTTP/1.1 "));

        if (answer.status != 200 || !answer.complete)
            continue;
        const auto bodies = m_interceptor->bodiesFor(url, true);
        QVERIFY2(bodies.size() == 1, answer.target.constData());
        const auto &body = bodies.first();
        QVERIFY2(body->reason == BodyCaptureEndReason::Complete && body->finished,
                 qPrintable(answer.target + ": " + body->errorText));
        QVERIFY(body->chunksInOrder);
        QVERIFY2(TestBodies::sha256(body->bytes) == answer.plainSha256,
                 qPrintable(answer.target + " " + QByteArray::number(body->bytes.size()) + " of "
                            + QByteArray::number(answer.plainSize)));
        QCOMPARE(body->totalBytes, quint64(answer.plainSize));
        const bool gzip = LocalHttpServer::containsHeader(answer.headers, "Content-Encoding");
        QCOMPARE(body->startInfo.fidelity.contains(EngineFidelity::BodyDecoded), gzip);
        // As it came: content-coded, without chunk framing; unknown (-1) when the
        // body's capture began before the engine said the load had finished.
        QVERIFY2(body->startInfo.receivedSize == answer.bodySize
                     || body->startInfo.receivedSize == -1,
                 qPrintable(answer.target + ": " + QByteArray::number(body->startInfo.receivedSize)
                            + " received, " + QByteArray::number(answer.bodySize) + " sent"));
    }

    // The main document was matched with Qt's own call.
    const auto main = m_interceptor->recordedFor(QUrl(m_server.url("/")));
    QCOMPARE(main.first().resourceType, QWebEngineUrlRequestInfo::ResourceTypeMainFrame);
    QVERIFY(!main.first().fidelity.contains(EngineFidelity::InterceptorCallUnmatched));
    QVERIFY(m_interceptor->intercepted.size() >= sent.size());

    // 302 -> 302 -> 200 under one capture id, hop bodies incomplete as redirects.
    const auto r1 = m_interceptor->recordedFor(QUrl(m_server.url("/r1")));
    const auto r3 = m_interceptor->recordedFor(QUrl(m_server.url("/r3")));
    QCOMPARE(r1.first().captureId, r3.first().captureId);
    QCOMPARE(r1.first().redirectIndex, quint64(0));
    QCOMPARE(r3.first().redirectIndex, quint64(2));
    const auto hopBody = m_interceptor->bodiesFor(QUrl(m_server.url("/r1")), true);
    QCOMPARE(hopBody.size(), 1);
    QCOMPARE(hopBody.first()->reason, BodyCaptureEndReason::Redirect);
    QVERIFY(!hopBody.first()->finished);
    QVERIFY(hopBody.first()->startInfo.fidelity.contains(EngineFidelity::RedirectBodyUnavailable));

    // The 1 MiB binary upload, byte for byte.
    const auto uploads = m_interceptor->bodiesFor(QUrl(m_server.url("/post")), false);
    QCOMPARE(uploads.size(), 1);
    QCOMPARE(uploads.first()->reason, BodyCaptureEndReason::Complete);
    QCOMPARE(uploads.first()->bytes.size(), kPage.uploadSize);
    QCOMPARE(TestBodies::sha256(uploads.first()->bytes),
             TestBodies::sha256(TestBodies::pattern(kPage.uploadSize)));
    QCOMPARE(uploads.first()->startInfo.delivery, BodyCaptureDelivery::Upload);
}

void tst_ExtendedUrlRequestInterceptor::bodyAboveTheLimitEndsIncomplete()
{
    m_interceptor->setBodyCaptureLimit(1024 * 1024);
    m_server.setResponse("/limit", 200,
                         "<html><body><script>fetch('/big.bin').then(r => r.arrayBuffer())"
                         ".then(() => { document.title = 'big'; });</script></body></html>",
                         {{"Content-Type", "text/html"}});
    const int before = m_interceptor->endedBodies();
    QVERIFY(loadAndSettle("/limit", before + 2));
    QVERIFY(SignalWait::until(
        m_interceptor, &RecordingInterceptor::bodyEnded,
        [&] { return m_interceptor->bodiesFor(QUrl(m_server.url("/big.bin")), true).size() == 1; },
        20000));
    const auto body = m_interceptor->bodiesFor(QUrl(m_server.url("/big.bin")), true).first();
    QCOMPARE(body->reason, BodyCaptureEndReason::SourceError);
    QVERIFY(!body->finished);
    QVERIFY(body->bytes.isEmpty());
    QCOMPARE(body->totalBytes, quint64(3 * 1024 * 1024));
    QVERIFY(body->startInfo.fidelity.contains(EngineFidelity::BodyOverCaptureLimit));
    QVERIFY(body->errorText.contains("capture limit"));
    m_interceptor->setBodyCaptureLimit(BodyFetcher::kMaximumLimit);
}

// Text bodies come byte for byte only from responses the engine paused; the pause is set up
// before a new page runs. So the very first document of a new view, in a charset the engine
// would otherwise hand over re-encoded as UTF-8, comes whole and exact.
void tst_ExtendedUrlRequestInterceptor::firstDocumentOfANewViewComesByteExact()
{
    const QByteArray latin = "<html><body>caf\xe9 na\xefve \xa9 \xff\x80\x9f</body></html>";
    m_server.setResponse("/first.html", 200, latin,
                         {{"Content-Type", "text/html; charset=iso-8859-1"}});
    const QUrl url(m_server.url("/first.html"));
    EngineTestSupport::View view(m_recorded->profile());
    QVERIFY(view.load(url));
    QVERIFY(SignalWait::until(
        m_interceptor, &RecordingInterceptor::bodyEnded,
        [&] { return !m_interceptor->bodiesFor(url, true).isEmpty(); }, 20000));
    const auto bodies = m_interceptor->bodiesFor(url, true);
    QCOMPARE(bodies.size(), 1);
    const auto &body = bodies.first();
    QVERIFY2(body->reason == BodyCaptureEndReason::Complete && body->finished,
             qPrintable(body->errorText));
    QCOMPARE(body->bytes, latin);
    QCOMPARE(body->totalBytes, quint64(latin.size()));
    QVERIFY(!body->endInfo.fidelity.contains(EngineFidelity::BodyUnavailable));
}

void tst_ExtendedUrlRequestInterceptor::pausedTextBodiesStayExact_data()
{
    // A text body is read while its response is paused, and the request goes on
    // before the read has answered: the page and the record must both get every
    // byte, however large or slow the body.
    QTest::addColumn<LocalHttpServer::Response>("response");
    const LocalHttpServer::Headers text{{"Content-Type", "text/plain; charset=iso-8859-1"}};
    LocalHttpServer::Response large = LocalHttpServer::Response::generated(8 * 1024 * 1024, 11);
    large.headers = text;
    QTest::newRow("large") << large;
    LocalHttpServer::Response slow;
    slow.body = TestBodies::pattern(96 * 1024);
    slow.headers = text;
    slow.chunkBytes = 4096;
    slow.chunkDelayMs = 40;
    QTest::newRow("slow") << slow;
    LocalHttpServer::Response chunked = slow;
    chunked.chunkedEncoding = true;
    QTest::newRow("slow, chunked") << chunked;
    LocalHttpServer::Response empty;
    empty.headers = text;
    QTest::newRow("empty") << empty;
}

void tst_ExtendedUrlRequestInterceptor::pausedTextBodiesStayExact()
{
    QFETCH(LocalHttpServer::Response, response);
    const QByteArray name =
        "/exact-" + QByteArray(QTest::currentDataTag()).replace(", ", "-").replace(' ', '-');
    m_server.setResponse(name + ".txt", response);
    m_server.setResponse(name, 200,
                         "<html><body><script>fetch('" + name + ".txt')"
                         ".then(r => r.arrayBuffer())"
                         ".then(b => crypto.subtle.digest('SHA-256', b))"
                         ".then(h => { document.title = 'sha ' + Array.from(new Uint8Array(h))"
                         ".map(x => x.toString(16).padStart(2, '0')).join(''); })"
                         ".catch(e => { document.title = 'error ' + e; });</script></body></html>",
                         {{"Content-Type", "text/html"}});
    m_server.clearSentResponses();
    const int before = m_interceptor->endedBodies();
    QVERIFY(loadAndSettle(QString::fromLatin1(name), before + 2));
    QVERIFY(QTest::qWaitFor(
        [&] { return m_view->item()->property("title").toString().startsWith("sha "); }, 30000));
    const QUrl url(m_server.url(QString::fromLatin1(name + ".txt")));
    QVERIFY(SignalWait::until(
        m_interceptor, &RecordingInterceptor::bodyEnded,
        [&] { return !m_interceptor->bodiesFor(url, true).isEmpty(); }, 30000));
    QTest::qWait(500); // late events would show up as duplicates

    const auto sent = m_server.sentResponses();
    const auto answer = std::find_if(sent.cbegin(), sent.cend(), [&](const auto &one) {
        return one.target == name + ".txt";
    });
    QVERIFY(answer != sent.cend());
    QVERIFY(answer->complete);
    // The page got the body whole...
    QCOMPARE(m_view->item()->property("title").toString(),
             QStringLiteral("sha ") + QString::fromLatin1(answer->plainSha256.toHex()));
    // ...and so did the record, once, read from the paused response.
    QCOMPARE(m_interceptor->recordedFor(url).size(), 1);
    QCOMPARE(m_interceptor->responsesFor(url).size(), 1);
    const auto bodies = m_interceptor->bodiesFor(url, true);
    QCOMPARE(bodies.size(), 1);
    const auto &body = bodies.first();
    QVERIFY2(body->reason == BodyCaptureEndReason::Complete && body->finished,
             qPrintable(body->errorText));
    QVERIFY(body->chunksInOrder);
    QCOMPARE(body->totalBytes, quint64(answer->plainSize));
    QCOMPARE(TestBodies::sha256(body->bytes), answer->plainSha256);
    QVERIFY(!body->endInfo.fidelity.contains(EngineFidelity::BodyUnavailable));
}

ENGINE_TEST_MAIN(tst_ExtendedUrlRequestInterceptor)
#include "tst_extendedurlrequestinterceptor.moc"
