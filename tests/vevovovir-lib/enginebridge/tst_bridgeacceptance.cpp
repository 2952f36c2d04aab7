/*
 * Loads a mixed page from a local server in the real engine and holds the interceptor's records
 * against the server's own log of what it answered. The setup installs the recorded profile, warms
 * the view up and empties both logs, so that their counts can be compared one to one. The page
 * test waits until the bodies have ended, checks each answer for its request, response and body,
 * and then the redirect chain and the upload. The download test uses the same profile and view and
 * compares the file that was downloaded with what the bridge claims to have seen.
 */
#include "enginetestsupport.h"
#include "signalwait.h"
#include "generatedbody.h"
#include "localhttpserver.h"
#include "mixedpage.h"
#include "recordedprofile.h"
#include "testbodies.h"

#include "enginebridge/memorydownloads.h"

#include <QDateTime>
#include <QPointer>
#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>
#include <QQuickWebEngineProfile>
#include <QTest>

// The engine bridge end to end: one page of 200 resources from a server of the
// test's own, every exchange observed once with ids, raw headers, remote address
// and times, every body byte for byte as the server sent (decoded for gzip, and
// marked so) or received, redirect hops incomplete; and a navigation that turns
// into a download is never reported as a complete body it does not have.
namespace {

MixedPage::Options pageOptions()
{
    MixedPage::Options options;
    // The 96 scripts and 96 images make 192 of the 200 resources the page test expects; the other
    // 8 come with the page itself. A change here needs the same change in that check.
    options.scripts = 96;
    options.images = 96;
    options.largeSize = 50LL * 1024 * 1024;
    options.largeSeed = 11;
    options.gzipRepeats = 4000;
    // The literal is split after \xdf because a hex escape takes in every hex digit that follows,
    // and the e of the word would become part of it.
    options.latin = "caf\xe9 na\xefve \xa9 \xff\x80\x9f Stra\xdf" "e \xbd end";
    return options;
}

// The same options serve the page and supply the expected values, so the two cannot drift apart.
const MixedPage::Options kPage = pageOptions();
constexpr qint64 kDownloadSize = 6LL * 1024 * 1024;
// Limit for each single wait, not for a whole test.
constexpr int kSlowMs = 90000;

} // namespace

class tst_BridgeAcceptance : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void pageOfTwoHundredResources();
    void navigationBecomingADownload();

private:
    void serve();
    QUrl url(const QByteArray &path) const;
    // A failed check in these helpers returns from the helper only, so the page test asks
    // currentTestFailed() after those it calls in its loop.
    void verifyObservedOnce(const LocalHttpServer::SentResponse &answer, qint64 loadStartMs);
    void verifyBody(const LocalHttpServer::SentResponse &answer);
    void verifyRedirectChain();
    void verifyUpload();

    LocalHttpServer m_server;
    // Members are destroyed in reverse order, so the view goes before the profile it shows. The
    // raw interceptor pointer belongs to this object and is not deleted here.
    std::unique_ptr<RecordedProfile> m_recorded;
    RecordingInterceptor *m_interceptor = nullptr;
    std::unique_ptr<EngineTestSupport::View> m_view;
};

QUrl tst_BridgeAcceptance::url(const QByteArray &path) const
{
    return QUrl(m_server.url(QString::fromLatin1(path)));
}

void tst_BridgeAcceptance::initTestCase()
{
    QVERIFY(m_server.listen());
    // The answers have to be in place before the first load below asks for one.
    serve();
    m_recorded = std::make_unique<RecordedProfile>(QStringLiteral("norva-accept"));
    m_interceptor = m_recorded->interceptor();
    QVERIFY(m_recorded->install());
    m_view = std::make_unique<EngineTestSupport::View>(m_recorded->profile());
    // The first navigation moves the page into a renderer of the site; the
    // observed load comes after it.
    QVERIFY(m_view->load(url("/warm")));
    // Its favicon request too, if the engine makes one, then a clean record.
    SignalWait::until(
        m_interceptor, &RecordingInterceptor::bodyEnded,
        [this] { return !m_interceptor->bodiesFor(url("/favicon.ico"), true).isEmpty(); }, 3000);
    // The three logs are cleared together. The page test expects as many recorded requests as sent
    // answers, so a warm-up entry left on one side alone would break the count.
    m_server.clearSentResponses();
    m_server.clearRequests();
    m_interceptor->clearRecords();
}

void tst_BridgeAcceptance::serve()
{
    m_server.setResponse("/warm", 200, "<html><body>warm</body></html>",
                         {{"Content-Type", "text/html"}});
    MixedPage::serve(m_server, kPage);
    // Size and seed 13 determine the bytes. The download test builds its expected hash from the
    // same pair, so both places must change together.
    LocalHttpServer::Response download = LocalHttpServer::Response::generated(kDownloadSize, 13);
    download.headers = {{"Content-Type", "application/octet-stream"},
                        {"Content-Disposition", "attachment; filename=\"evidence.bin\""}};
    m_server.setResponse("/download.bin", download);
}

void tst_BridgeAcceptance::pageOfTwoHundredResources()
{
    // Taken before the load, as the lower bound for the start time of each request.
    const qint64 loadStartMs = QDateTime::currentMSecsSinceEpoch();
    QVERIFY(m_view->load(url("/"), kSlowMs));
    const QString done = QString::fromLatin1(MixedPage::doneTitle(kPage));
    // The page shows in its title that its own work is done, which can be later than the end of
    // the load. On a timeout the message gives the title it had reached.
    QVERIFY2(SignalWait::until(
                 m_view->item(), &QQuickWebEngineView::titleChanged,
                 [&] { return m_view->item()->title() == done; }, kSlowMs),
             qPrintable(m_view->item()->title()));
    // Every answer's body ended (a 404 favicon included), and the upload's.
    const auto allEnded = [&] {
        // One received body for each answer plus the one upload. The number of answers is read
        // anew at each call, since the server may still be answering: 201 answers would need 202
        // ended bodies.
        return m_interceptor->endedBodies() >= m_server.sentResponses().size() + 1;
    };
    QVERIFY(SignalWait::until(m_interceptor, &RecordingInterceptor::bodyEnded,
                                         allEnded, kSlowMs));
    EngineTestSupport::runEventLoop(1500); // late events would show up as duplicates

    const QList<LocalHttpServer::SentResponse> sent = m_server.sentResponses();
    QCOMPARE(MixedPage::resources(kPage), 200);
    // At least 200, not exactly, because a favicon request may add to the page's own resources.
    QVERIFY2(sent.size() >= MixedPage::resources(kPage), qPrintable(QString::number(sent.size())));
    // Nothing was recorded that the server did not answer, nor twice.
    const QString origin = m_server.url(QStringLiteral("/"));
    // Counts only requests to this server, as a record for some other address has no answer to
    // stand against.
    int recordedHere = 0;
    for (const auto &hop : std::as_const(m_interceptor->recorded))
        recordedHere += hop.requestUrl.toString().startsWith(origin) ? 1 : 0;
    QCOMPARE(recordedHere, sent.size());
    for (const auto &answer : sent) {
        // Goes first because verifyBody() takes the first record of the address without asking
        // whether there is one; the early return keeps it from running on an empty list.
        verifyObservedOnce(answer, loadStartMs);
        if (QTest::currentTestFailed())
            return;
        verifyBody(answer);
        if (QTest::currentTestFailed())
            return;
    }
    // Both helpers take first() of their lists as well and rely on the loop above having found a
    // record for each answer.
    verifyRedirectChain();
    verifyUpload();
}

void tst_BridgeAcceptance::verifyObservedOnce(const LocalHttpServer::SentResponse &answer,
                                              qint64 loadStartMs)
{
    const QUrl target = url(answer.target);
    const auto hops = m_interceptor->recordedFor(target);
    // Expects one record for each address, so the page must not ask for the same address twice.
    QVERIFY2(hops.size() == 1, answer.target.constData());
    const ExtendedRequestInfo::Data &hop = hops.first();
    QCOMPARE(hop.requestMethod, answer.method);
    QCOMPARE(hop.profileStorageName, QStringLiteral("norva-accept"));
    QVERIFY(hop.captureId != 0);
    QVERIFY(hop.requestId != 0);
    QVERIFY(!hop.devToolsRequestId.isEmpty());
    QVERIFY(!hop.devToolsSessionId.isEmpty());
    QVERIFY(hop.browserTabId != 0);
    // The method and a space must open the block, as in "GET ", and the Host line must follow a
    // line break, so header text that merely contains these words does not pass.
    QVERIFY2(hop.headersRaw.startsWith(answer.method + ' ')
                 && hop.headersRaw.contains("\r\nHost: 127.0.0.1:"),
             qPrintable(engineFidelityTexts(hop.fidelity).join("; ") + "\n" + hop.headersRaw));
    QVERIFY(!hop.fidelity.contains(EngineFidelity::RawHeadersUnavailable));
    // Allows the engine's start time to lie up to one second before the time taken here.
    QVERIFY(hop.startTimeMs >= loadStartMs - 1000);
    QVERIFY(hop.startTimeMs <= QDateTime::currentMSecsSinceEpoch());

    const auto responses = m_interceptor->responsesFor(target);
    QVERIFY2(responses.size() == 1, answer.target.constData());
    const TrackedResponse &response = responses.first();
    // The capture id alone does not tell the hops of a redirect chain apart, as they share it, so
    // the redirect index is compared too.
    QCOMPARE(response.captureId, hop.captureId);
    QCOMPARE(response.redirectIndex, hop.redirectIndex);
    QCOMPARE(response.devToolsRequestId, hop.devToolsRequestId);
    QCOMPARE(response.status, answer.status);
    QCOMPARE(response.remoteAddress, QStringLiteral("127.0.0.1:%1").arg(m_server.port()));
    QVERIFY(response.requestSendTime > 0);
    QVERIFY(response.responseHeadersTime >= response.requestSendTime);
    QVERIFY2(response.headersRaw.startsWith("HTTP/1.1 " + QByteArray::number(answer.status)),
             response.headersRaw.constData());
    // The block must not only look raw but also be free of the mark that says the raw headers were
    // not to be had. The loop below then looks for each header name and value byte for byte, case
    // included.
    QVERIFY(!response.fidelity.contains(EngineFidelity::RawHeadersUnavailable));
    // The raw block carries the headers as the server sent them.
    for (const auto &header : answer.headers)
        QVERIFY2(response.headersRaw.contains(header.first + ": " + header.second),
                 qPrintable(answer.target + ": " + header.first));
}

void tst_BridgeAcceptance::verifyBody(const LocalHttpServer::SentResponse &answer)
{
    const QUrl target = url(answer.target);
    // The second argument picks the direction: true for bodies received, as the check of
    // startInfo.direction below confirms, false for uploads.
    const auto bodies = m_interceptor->bodiesFor(target, true);
    QVERIFY2(bodies.size() == 1, answer.target.constData());
    const auto &body = bodies.first();
    const auto hop = m_interceptor->recordedFor(target).first();
    QCOMPARE(body->captureId, hop.captureId);
    QCOMPARE(body->startInfo.redirectIndex, qint64(hop.redirectIndex));
    if (answer.status >= 300 && answer.status < 400)
        return; // redirect hops: verifyRedirectChain
    // Without an answer that the server sent in full, its hash would be no measure for the body.
    QVERIFY(answer.complete);
    if (answer.status != 200) {
        // The engine's own requests (a favicon) may find nothing: never complete
        // without the bytes.
        QVERIFY(body->reason != BodyCaptureEndReason::Complete
                || TestBodies::sha256(body->bytes) == answer.plainSha256);
        return;
    }
    QVERIFY2(body->reason == BodyCaptureEndReason::Complete && body->finished,
             qPrintable(answer.target + ": " + bodyCaptureEndReasonText(body->reason) + ", "
                        + body->errorText));
    QVERIFY(body->chunksInOrder);
    // The plain hash is that of the content before gzip, so for a gzip answer this proves that the
    // decoded bytes were handed over.
    QVERIFY2(TestBodies::sha256(body->bytes) == answer.plainSha256,
             qPrintable(answer.target + " " + QByteArray::number(body->bytes.size()) + " of "
                        + QByteArray::number(answer.plainSize)));
    // The total counts decoded bytes as well, not the smaller number that a compressed answer
    // takes on the wire.
    QCOMPARE(body->totalBytes, quint64(answer.plainSize));
    QCOMPARE(body->startInfo.direction, true);
    QVERIFY(body->startInfo.requestSendTime > 0);
    const bool gzip = LocalHttpServer::containsHeader(answer.headers, "Content-Encoding");
    // Checked both ways: a gzip answer without the mark fails, and so does a plain one that
    // carries it.
    QCOMPARE(body->startInfo.fidelity.contains(EngineFidelity::BodyDecoded), gzip);
    if (gzip)
        QVERIFY(answer.bodySha256 != answer.plainSha256); // the wire bytes were not these
    QVERIFY(!body->endInfo.fidelity.contains(EngineFidelity::BodyUnavailable));
}

void tst_BridgeAcceptance::verifyRedirectChain()
{
    const QList<QByteArray> chain{"/r1", "/r2", "/r3"};
    // All hops must carry the id of the first one. They differ in their index: 0 for /r1, 1 for
    // /r2 and 2 for /r3.
    const quint64 captureId = m_interceptor->recordedFor(url("/r1")).first().captureId;
    for (int index = 0; index < chain.size(); ++index) {
        const auto hop = m_interceptor->recordedFor(url(chain[index])).first();
        QCOMPARE(hop.captureId, captureId);
        QCOMPARE(hop.redirectIndex, quint64(index));
        const auto body = m_interceptor->bodiesFor(url(chain[index]), true).first();
        QCOMPARE(body->startInfo.redirectIndex, qint64(index));
        // Only the last hop has a body of its own, and its bytes were compared in verifyBody().
        // The hops before it must end as Redirect, unfinished and with a text that says why.
        if (index == chain.size() - 1) {
            QCOMPARE(body->reason, BodyCaptureEndReason::Complete);
            continue;
        }
        QCOMPARE(m_interceptor->responsesFor(url(chain[index])).first().status, 302);
        QCOMPARE(body->reason, BodyCaptureEndReason::Redirect);
        QVERIFY(!body->finished);
        QVERIFY(!body->errorText.isEmpty());
        // The mark is already in the start info, so a sink knows from the start that the bytes of
        // this hop will not come.
        QVERIFY(body->startInfo.fidelity.contains(EngineFidelity::RedirectBodyUnavailable));
    }
}

void tst_BridgeAcceptance::verifyUpload()
{
    QByteArray received;
    // The body is taken from the server's request log, which makes it independent of what the
    // bridge recorded.
    for (const auto &request : m_server.requests()) {
        if (request.method == "POST" && request.target == "/post")
            received = request.body;
    }
    QCOMPARE(received.size(), kPage.uploadSize);
    const auto uploads = m_interceptor->bodiesFor(url("/post"), false);
    QCOMPARE(uploads.size(), 1);
    const auto &upload = uploads.first();
    QCOMPARE(upload->reason, BodyCaptureEndReason::Complete);
    QVERIFY(upload->finished);
    QCOMPARE(upload->startInfo.delivery, BodyCaptureDelivery::Upload);
    QCOMPARE(upload->startInfo.direction, false);
    QCOMPARE(upload->captureId, m_interceptor->recordedFor(url("/post")).first().captureId);
    QCOMPARE(TestBodies::sha256(upload->bytes), TestBodies::sha256(received));
    // The comparison before this one shows that bridge and server agree; this one shows that both
    // have the bytes the page was meant to send.
    QCOMPARE(TestBodies::sha256(upload->bytes), TestBodies::sha256(TestBodies::pattern(kPage.uploadSize)));
    // The ISO-8859-1 text kept its bytes above 0x7F: they are what the page got.
    const auto latin = m_interceptor->bodiesFor(url("/latin.txt"), true).first();
    // Had the text passed through a string and come back as UTF-8, the byte E9 would now be the
    // two bytes C3 A9 and the comparison would fail.
    QCOMPARE(latin->bytes, kPage.latin);
}

// The response of a navigation that becomes a download goes to the download,
// not the page: the bridge must then report the body with the bytes the server
// sent or say it does not have them, never a wrong complete body.
void tst_BridgeAcceptance::navigationBecomingADownload()
{
    // Takes any address and allows twice the expected size, 12 MiB for a body of 6 MiB, so the
    // limit does not cut the download short.
    MemoryDownloads::setMemoryDownloadFilter(
        m_recorded->profile(), [](const QUrl &) { return true; }, quint64(kDownloadSize) * 2);
    // Becomes null if the engine deletes the request, which the later wait and check rely on.
    QPointer<QQuickWebEngineDownloadRequest> download;
    QObject handler; // ends the connection with this function
    connect(m_recorded->profile(), &QQuickWebEngineProfile::downloadRequested, &handler,
            [&download](QQuickWebEngineDownloadRequest *request) {
                download = request;
                request->accept();
            });
    const QUrl target = url("/download.bin");
    // Sets the address without waiting for a page load, since the answer goes to a download; the
    // three waits below follow the body, the request and its end.
    m_view->item()->setUrl(target);
    QVERIFY(SignalWait::until(
        m_interceptor, &RecordingInterceptor::bodyEnded,
        [&] { return !m_interceptor->bodiesFor(target, true).isEmpty(); }, kSlowMs));
    // The request may already have come during the wait above, so the condition looks at the
    // stored pointer and not at the signal alone.
    QVERIFY(SignalWait::until(
        m_recorded->profile(), &QQuickWebEngineProfile::downloadRequested,
        [&download] { return download != nullptr; }, kSlowMs));
    // The condition also holds once the request is gone, which ends the wait at once; the check
    // after it then fails instead of using a null pointer.
    QVERIFY(SignalWait::until(download.data(),
                                         &QWebEngineDownloadRequest::isFinishedChanged,
                                         [&download] { return !download || download->isFinished(); },
                                         kSlowMs));
    QVERIFY(download);
    QByteArray downloaded;
    // Comes after the download has finished, when its data is whole. The data is taken out into
    // downloaded, and the error text explains a refusal.
    QVERIFY2(MemoryDownloads::takeMemoryDownloadData(download, downloaded),
             qPrintable(MemoryDownloads::memoryDownloadError(download)));
    // The profile is shared by the whole class, so the filter is taken off again and later
    // downloads are not caught by it.
    MemoryDownloads::setMemoryDownloadFilter(m_recorded->profile(), {}, 0);
    QCOMPARE(TestBodies::sha256(downloaded), GeneratedBody(kDownloadSize, 13).sha256());

    // The engine cancels the page's load once the download takes the response
    // over: one exchange, its response headers raw, its body reported without
    // bytes the bridge never had.
    QCOMPARE(m_interceptor->recordedFor(target).size(), 1);
    const auto responses = m_interceptor->responsesFor(target);
    QCOMPARE(responses.size(), 1);
    QVERIFY(responses.first().headersRaw.contains("Content-Disposition: attachment"));
    const auto bodies = m_interceptor->bodiesFor(target, true);
    QCOMPARE(bodies.size(), 1);
    const auto &body = bodies.first();
    // Two outcomes are accepted. A body called complete must have the server's exact bytes; any
    // other must be unfinished, give a reason and carry the BodyUnavailable mark.
    if (body->reason == BodyCaptureEndReason::Complete) {
        QVERIFY(body->finished);
        QCOMPARE(TestBodies::sha256(body->bytes), GeneratedBody(kDownloadSize, 13).sha256());
        return;
    }
    QVERIFY(!body->finished);
    QVERIFY(!body->errorText.isEmpty());
    QVERIFY(body->endInfo.fidelity.contains(EngineFidelity::BodyUnavailable));
    // The total may count only bytes that were handed over: with none received it must be 0, not
    // the 6291456 the server sent.
    QCOMPARE(body->totalBytes, quint64(body->bytes.size()));
}

ENGINE_TEST_MAIN(tst_BridgeAcceptance)
#include "tst_bridgeacceptance.moc"
