/*
 * Feeds made-up bodies, responses and protocol events to the body delivery code, with no engine
 * running, and checks what a sink is told in return. One recording sink notes each call and can be
 * set to refuse, so the same checks serve a direct sink, a queued one and the ones a fetcher gets
 * from its factory. The first tests call deliver() and read the sink straight away. The later ones
 * cross to a worker thread, so they wait for drain() or for a bodyDelivered report before they
 * read. The last two leave a body waiting for a reply and end it through endPending() or
 * endSession().
 */
#include "enginebridge/bodyfetcher.h"
#include "enginebridge/bodyhandoff.h"
#include "enginebridge/devtoolsclient.h"
#include "enginebridge/queuedbodycapturesink.h"

#include <QCryptographicHash>
#include <QJsonArray>
#include <QSet>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

#include <atomic>
#include <memory>

// The delivery contract every sink relies on: one start, chunks of at most
// 65536 bytes in order with running sequence and offset, one end.
namespace {

// Keeps what it was told in plain public fields for the tests to compare. No field is locked, so a
// result written on a worker has to be read after something that waits for that worker, such as
// drain() or a bodyDelivered report.
class RecordingSink : public BodyCaptureSink
{
public:
    // Index of the chunk to refuse, compared with the number accepted so far; -1 never matches, so
    // nothing is refused. A refused chunk is not stored, so the number stands still and a further
    // chunk would be refused as well.
    int refuseChunk = -1;
    bool refuseStart = false;
    QList<BodyCaptureInfo> chunkInfos;
    QByteArray bytes;
    int starts = 0;
    int chunkCalls = 0; // refused ones included
    int finishes = 0;
    BodyCaptureEndReason reason = BodyCaptureEndReason::Complete;
    quint64 total = 0;
    bool finished = false;
    QString error;
    QSet<QThread *> threads; // every thread that called the sink

    // A start whose sequence or offset is not 0 is refused too, so wrong numbering at the start
    // shows up in the tests as a ConsumerClosed end.
    bool captureStarted(const BodyCaptureInfo &info) override
    {
        threads.insert(QThread::currentThread());
        ++starts;
        return info.sequence == 0 && info.offset == 0 && !refuseStart;
    }
    bool chunkCaptured(const BodyCaptureInfo &info, const QByteArray &chunk) override
    {
        threads.insert(QThread::currentThread());
        // Counted before the refusal, so a chunk passed on after a refused one shows here although
        // chunkInfos and bytes stay the same.
        ++chunkCalls;
        if (chunkInfos.size() == refuseChunk)
            return false;
        chunkInfos.append(info);
        bytes += chunk;
        // An oversized chunk is stored and then refused, which ends the body early, so the reason
        // and the chunk count both come out wrong in the test.
        return chunk.size() <= 65536;
    }
    void captureFinished(const BodyCaptureInfo &, BodyCaptureEndReason r, qint64, quint64 t,
                         bool f, const QString &e) override
    {
        threads.insert(QThread::currentThread());
        // The fields below hold the last end only; this count is what reveals a body ended twice.
        ++finishes;
        reason = r;
        total = t;
        finished = f;
        error = e;
    }
};

// Gives values from 0 to 250 that repeat after 251 bytes. As 65536 is not a multiple of 251,
// neighbouring chunks differ: the first starts with 7, the second with (25 * 31 + 7) % 251 = 29,
// so swapped or repeated chunks change the content. The int product i * 31 limits size to about 69
// million.
QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 31 + 7) % 251);
    return bytes;
}

} // namespace

class tst_BodyDelivery : public QObject
{
    Q_OBJECT

private slots:
    void chunksInOrder_data();
    void chunksInOrder();
    void refusalsEndAsConsumerClosed();
    void queuedSinkSeesWhatADirectOneSees_data();
    void queuedSinkSeesWhatADirectOneSees();
    void fetcherSinksRunOffTheGuiThread();
    void settleRunsAtTheEndOfEachBurst();
    void textTypes_data();
    void textTypes();
    void pendingFetchEndsWhenTheCaptureStops();
    void bodiesOfAnEndedSessionAreFreed_data();
    void bodiesOfAnEndedSessionAreFreed();
};

void tst_BodyDelivery::chunksInOrder_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<int>("chunks");
    // The rows sit on the edges of the chunk size. No bytes means a start and an end with no chunk
    // between, 65537 leaves a second chunk of one byte, and 1 MiB is exactly 16 * 65536, so no
    // empty chunk may follow the sixteenth.
    QTest::newRow("empty") << 0 << 0;
    QTest::newRow("one byte") << 1 << 1;
    QTest::newRow("exactly one chunk") << 65536 << 1;
    QTest::newRow("one byte over") << 65537 << 2;
    QTest::newRow("1 MiB") << 1024 * 1024 << 16;
}

void tst_BodyDelivery::chunksInOrder()
{
    QFETCH(int, size);
    QFETCH(int, chunks);
    const QByteArray body = pattern(size);
    RecordingSink sink;
    BodyCaptureInfo info;
    info.captureId = 5;
    // The sink is called on this thread before deliver() returns, so its fields can be read at
    // once. Only captureId is set in info; the running sequence and offset are filled in on the
    // way.
    BodyFetcher::deliver(sink, info, body, BodyCaptureEndReason::Complete, 0, quint64(size), true,
                         {});
    QCOMPARE(sink.starts, 1);
    QCOMPARE(sink.finishes, 1);
    QCOMPARE(sink.chunkInfos.size(), chunks);
    QCOMPARE(QCryptographicHash::hash(sink.bytes, QCryptographicHash::Sha256),
             QCryptographicHash::hash(body, QCryptographicHash::Sha256));
    for (int i = 0; i < sink.chunkInfos.size(); ++i) {
        QCOMPARE(sink.chunkInfos[i].sequence, qint64(i));
        // Each chunk before the last is full, so chunk i starts at i * 65536, such as 131072 for
        // the third.
        QCOMPARE(sink.chunkInfos[i].offset, qint64(i) * 65536);
        QCOMPARE(sink.chunkInfos[i].captureId, quint64(5));
    }
    QCOMPARE(sink.reason, BodyCaptureEndReason::Complete);
    QCOMPARE(sink.total, quint64(size));
    QVERIFY(sink.finished);
}

void tst_BodyDelivery::refusalsEndAsConsumerClosed()
{
    RecordingSink refusesSecond;
    // 200000 bytes make four chunks, three full ones and one of 3392 bytes. The first is accepted
    // and the second refused, so one stays stored, and the Complete and true passed in must reach
    // the sink as ConsumerClosed and false.
    refusesSecond.refuseChunk = 1;
    BodyFetcher::deliver(refusesSecond, {}, pattern(200000), BodyCaptureEndReason::Complete, 0,
                         200000, true, {});
    QCOMPARE(refusesSecond.chunkInfos.size(), 1);
    QCOMPARE(refusesSecond.finishes, 1);
    QCOMPARE(refusesSecond.reason, BodyCaptureEndReason::ConsumerClosed);
    QVERIFY(!refusesSecond.finished);

    RecordingSink refusesStart;
    refusesStart.refuseStart = true;
    BodyFetcher::deliver(refusesStart, {}, pattern(10), BodyCaptureEndReason::Complete, 0, 10,
                         true, {});
    QCOMPARE(refusesStart.chunkInfos.size(), 0);
    // The field starts out as Complete, so this value can only come from a captureFinished() call:
    // a refused start still gets its end.
    QCOMPARE(refusesStart.reason, BodyCaptureEndReason::ConsumerClosed);
}

void tst_BodyDelivery::queuedSinkSeesWhatADirectOneSees_data()
{
    QTest::addColumn<int>("size");
    QTest::addColumn<bool>("refuseStart");
    QTest::addColumn<int>("refuseChunk");
    QTest::newRow("empty") << 0 << false << -1;
    QTest::newRow("1 MiB and a byte") << 1024 * 1024 + 1 << false << -1;
    QTest::newRow("start refused") << 200000 << true << -1;
    QTest::newRow("first chunk refused") << 200000 << false << 0;
    QTest::newRow("third chunk refused") << 1024 * 1024 << false << 2;
    // Index 3 is the fourth and last chunk of 200000 bytes. All bytes have been offered by then,
    // yet the refusal still has to decide the end.
    QTest::newRow("last chunk refused") << 200000 << false << 3;
}

// The hand-off answers before the sink has run: the sink must still see the
// same calls, a refusal ending the body once as "consumer closed" with nothing
// passed on after it.
void tst_BodyDelivery::queuedSinkSeesWhatADirectOneSees()
{
    QFETCH(int, size);
    QFETCH(bool, refuseStart);
    QFETCH(int, refuseChunk);
    const QByteArray body = pattern(size);
    RecordingSink direct;
    auto queued = std::make_shared<RecordingSink>();
    // Both sinks get the same refusals, so the direct one serves as the expected result for the
    // queued one.
    for (RecordingSink *sink : {&direct, queued.get()}) {
        sink->refuseStart = refuseStart;
        sink->refuseChunk = refuseChunk;
    }
    BodyCaptureInfo info;
    info.captureId = 9;
    BodyFetcher::deliver(direct, info, body, BodyCaptureEndReason::Complete, 0, quint64(size),
                         true, {});
    auto handOff = std::make_shared<BodyHandOff>();
    QueuedBodyCaptureSink sink(queued, handOff);
    BodyFetcher::deliver(sink, info, body, BodyCaptureEndReason::Complete, 0, quint64(size), true,
                         {});
    // Waits until the worker has run what was posted. Without it the comparisons below would race
    // with the sink still being called.
    handOff->drain();

    QCOMPARE(queued->starts, direct.starts);
    // Refused calls count here, so chunks that deliver() had already queued when the refusal came
    // must have been dropped before they reached the sink.
    QCOMPARE(queued->chunkCalls, direct.chunkCalls);
    QCOMPARE(queued->chunkInfos.size(), direct.chunkInfos.size());
    for (int i = 0; i < direct.chunkInfos.size(); ++i) {
        QCOMPARE(queued->chunkInfos[i].sequence, direct.chunkInfos[i].sequence);
        QCOMPARE(queued->chunkInfos[i].offset, direct.chunkInfos[i].offset);
    }
    QCOMPARE(queued->bytes, direct.bytes);
    QCOMPARE(queued->finishes, 1);
    QCOMPARE(queued->reason, direct.reason);
    QCOMPARE(queued->finished, direct.finished);
    QCOMPARE(queued->total, direct.total);
    QCOMPARE(queued->error, direct.error);
    QVERIFY(!queued->threads.contains(QThread::currentThread()));
}

// The fetcher's sinks run on its worker, and a body is reported delivered only
// once its sink has taken its end.
void tst_BodyDelivery::fetcherSinksRunOffTheGuiThread()
{
    BodyFetcher fetcher(DevToolsClient::instance());
    auto sink = std::make_shared<RecordingSink>();
    // Hands out the same sink for any body, so one recorder sees all that this fetcher delivers.
    fetcher.setSinkFactory([sink](quint64, qint64, const QUrl &) { return sink; });
    // Takes the number of ends seen at the moment of the report; -1 would mean that no report
    // came, 0 that it came before the sink had its end.
    int finishesWhenReported = -1;
    connect(&fetcher, &BodyFetcher::bodyDelivered, this,
            [&] { finishesWhenReported = sink->finishes; });
    QSignalSpy delivered(&fetcher, &BodyFetcher::bodyDelivered);
    ExtendedRequestInfo::Data request;
    request.captureId = 3;
    request.requestId = 3;
    request.requestUrl = QUrl(QStringLiteral("http://127.0.0.1/upload"));
    const QByteArray upload = pattern(300000);
    fetcher.captureUpload(request, upload, true);
    // wait() counts only signals that arrive while it runs, so the report has to come back through
    // the event loop and not from inside captureUpload().
    QVERIFY(delivered.wait());
    QCOMPARE(finishesWhenReported, 1);
    QCOMPARE(sink->bytes, upload);
    QCOMPARE(sink->reason, BodyCaptureEndReason::Complete);
    // One thread for the start, the five chunks of 300000 bytes and the end; the next check makes
    // sure it is not this one.
    QCOMPARE(sink->threads.size(), 1);
    QVERIFY(!sink->threads.contains(QThread::currentThread()));
}

// The settle runs on the worker at the end of a burst, after every task posted
// before, and the burst's settled tasks only after it; drain ends the burst.
// The fetcher's delivered reports are such tasks, its burst ending once the GUI
// thread is back at its events.
void tst_BodyDelivery::settleRunsAtTheEndOfEachBurst()
{
    // Declared before handOff and therefore destroyed after it, as the posted tasks hold a
    // reference to it.
    QStringList events; // worker only until drained
    BodyHandOff handOff;
    handOff.setSettle([&] { events << QStringLiteral("settle"); });
    handOff.post([&] { events << QStringLiteral("a"); });
    handOff.postSettled([&] { events << QStringLiteral("report a"); });
    handOff.post([&] { events << QStringLiteral("b"); });
    handOff.postSettled([&] { events << QStringLiteral("report b"); });
    handOff.endBurst();
    handOff.post([&] { events << QStringLiteral("c"); });
    handOff.postSettled([&] { events << QStringLiteral("report c"); });
    handOff.drain();
    // The reports of a and b were posted between the plain tasks but are held back until
    // endBurst() has brought the settle. No endBurst() follows c, so its settle and report come
    // from drain().
    QCOMPARE(events, QStringList({QStringLiteral("a"), QStringLiteral("b"),
                                  QStringLiteral("settle"), QStringLiteral("report a"),
                                  QStringLiteral("report b"), QStringLiteral("c"),
                                  QStringLiteral("settle"), QStringLiteral("report c")}));

    BodyFetcher fetcher(DevToolsClient::instance());
    auto sink = std::make_shared<RecordingSink>();
    fetcher.setSinkFactory([sink](quint64, qint64, const QUrl &) { return sink; });
    // Atomic because the worker raises it while the slot below reads it on this thread.
    std::atomic<int> settles{0};
    fetcher.setSinkSettle([&] { ++settles; });
    // One entry for each report, holding the settles run by then. A settle for each body could
    // give 1, 2, 3 in place of 1, 1, 1.
    QList<int> settlesWhenReported;
    connect(&fetcher, &BodyFetcher::bodyDelivered, this,
            [&] { settlesWhenReported << settles; });
    QSignalSpy delivered(&fetcher, &BodyFetcher::bodyDelivered);
    ExtendedRequestInfo::Data request;
    request.requestUrl = QUrl(QStringLiteral("http://127.0.0.1/upload"));
    // The loop does not return to the event loop between the three uploads, which keeps them in
    // one burst.
    for (quint64 id = 4; id < 7; ++id) {
        request.captureId = id;
        request.requestId = qint64(id);
        fetcher.captureUpload(request, pattern(1000), true);
    }
    QTRY_COMPARE(delivered.size(), 3);
    // The three bodies came in one pass of the GUI thread: one settle for them.
    QCOMPARE(settlesWhenReported, QList<int>({1, 1, 1}));
}

void tst_BodyDelivery::textTypes_data()
{
    QTest::addColumn<QString>("mime");
    QTest::addColumn<bool>("text");
    // The parameters after the semicolon must not disturb the match. The svg row shows that the
    // top-level type alone does not decide: it is text, the png is not.
    QTest::newRow("html") << "text/html; charset=iso-8859-1" << true;
    QTest::newRow("json") << "application/json" << true;
    QTest::newRow("script") << "application/javascript" << true;
    QTest::newRow("svg") << "image/svg+xml" << true;
    QTest::newRow("ld+json") << "application/ld+json" << true;
    QTest::newRow("png") << "image/png" << false;
    QTest::newRow("octet") << "application/octet-stream" << false;
    QTest::newRow("none") << "" << false;
}

void tst_BodyDelivery::textTypes()
{
    QFETCH(QString, mime);
    QFETCH(bool, text);
    QCOMPARE(BodyFetcher::isTextType(mime), text);
}

// The capture stops while the engine still owes a finished body's bytes: the
// body ends at once, incomplete with the stop's reason, not left unreported.
void tst_BodyDelivery::pendingFetchEndsWhenTheCaptureStops()
{
    // No engine here: the fetch's reply stays owed.
    BodyFetcher fetcher(DevToolsClient::instance());
    auto sink = std::make_shared<RecordingSink>();
    fetcher.setSinkFactory([sink](quint64, qint64, const QUrl &) { return sink; });
    TrackedResponse response;
    response.devToolsSessionId = QStringLiteral("session");
    response.devToolsRequestId = QStringLiteral("request");
    response.captureId = 7;
    response.requestId = 7;
    response.mimeType = QStringLiteral("image/png");
    response.decodedBodySize = 10;
    fetcher.captureResponse(response);
    // The response has been handed over but its bytes have not come, so no end may have been made
    // up yet.
    QCOMPARE(sink->finishes, 0);

    // The checks follow with no wait between, so the sink must have taken its start and end by the
    // time endPending() returns.
    fetcher.endPending(BodyCaptureEndReason::CaptureStopped, QStringLiteral("stopped"));
    QCOMPARE(sink->starts, 1);
    QCOMPARE(sink->finishes, 1);
    QCOMPARE(sink->reason, BodyCaptureEndReason::CaptureStopped);
    QVERIFY(!sink->finished);
    QCOMPARE(sink->error, QStringLiteral("stopped"));
    // The body left the pending ones with the first call, so a second finds nothing to end and the
    // count stays at 1.
    fetcher.endPending(BodyCaptureEndReason::CaptureStopped, QStringLiteral("again"));
    QCOMPARE(sink->finishes, 1);
}

void tst_BodyDelivery::bodiesOfAnEndedSessionAreFreed_data()
{
    QTest::addColumn<bool>("paused");
    QTest::addColumn<bool>("finished");
    // Here captureResponse() is never called: the body is held only because of the paused event,
    // so there is nothing to report to a sink when the session goes.
    QTest::newRow("paused body being read") << true << false;
    QTest::newRow("paused body finished while read") << true << true;
    QTest::newRow("loaded body being fetched") << false << true;
}

// The session goes while the engine still owes a body: the body ends at once with
// the session's reason, once, and nothing of it stays held, also after the
// engine's late reply.
void tst_BodyDelivery::bodiesOfAnEndedSessionAreFreed()
{
    QFETCH(bool, paused);
    QFETCH(bool, finished);
    auto *client = DevToolsClient::instance();
    BodyFetcher fetcher(client);
    auto sink = std::make_shared<RecordingSink>();
    fetcher.setSinkFactory([sink](quint64, qint64, const QUrl &) { return sink; });
    const QString session = QStringLiteral("session");
    if (paused) {
        const QJsonArray headers{QJsonObject{{"name", "Content-Type"}, {"value", "text/plain"}}};
        // The networkId is the same 13.1 that the response below carries as devToolsRequestId.
        // That joins the two, so a paused body that also finished counts as one pending body and
        // not two.
        fetcher.handleEvent(session, QStringLiteral("Fetch.requestPaused"),
                            QJsonObject{{"requestId", "interception-job-1.0"},
                                        {"networkId", "13.1"},
                                        {"responseStatusCode", 200},
                                        {"responseHeaders", headers}});
    }
    TrackedResponse response;
    response.devToolsSessionId = session;
    response.devToolsRequestId = QStringLiteral("13.1");
    response.captureId = 8;
    response.requestId = 8;
    response.mimeType = paused ? QStringLiteral("text/plain") : QStringLiteral("image/png");
    response.decodedBodySize = 10;
    if (finished)
        fetcher.captureResponse(response);
    QCOMPARE(fetcher.pendingBodyCount(), 1);

    QSignalSpy delivered(&fetcher, &BodyFetcher::bodyDelivered);
    const QString text = QStringLiteral("the page's DevTools session ended: target detached");
    fetcher.endSession(session, BodyCaptureEndReason::SourceError, text);
    // Holds right after endSession(), before the engine's reply and before any event has been
    // handled.
    QCOMPARE(fetcher.pendingBodyCount(), 0);
    if (finished)
        QVERIFY(delivered.wait());
    // No engine here: the client answers the body's command with its failure, and
    // then the one sent after it.
    bool answered = false;
    client->send(QStringLiteral("Browser.getVersion"), {}, {},
                 [&answered](const QJsonObject &, const QString &) { answered = true; });
    QTRY_VERIFY(answered);
    // Any body that the late reply had brought back would be ended here a second time, with
    // CaptureStopped, and show up in the count and reason below.
    fetcher.endPending(BodyCaptureEndReason::CaptureStopped, QStringLiteral("stopped"));
    QCOMPARE(fetcher.pendingBodyCount(), 0);
    QCOMPARE(sink->finishes, finished ? 1 : 0);
    if (!finished)
        return;
    QCOMPARE(sink->reason, BodyCaptureEndReason::SourceError);
    QCOMPARE(sink->error, text);
    QVERIFY(!sink->finished);
}

// Runs on a QCoreApplication: no display is needed, but the event loop that the signal waits
// depend on is there.
QTEST_GUILESS_MAIN(tst_BodyDelivery)
#include "tst_bodydelivery.moc"
