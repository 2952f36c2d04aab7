/*
 * Feeds exchanges, response bodies and request bodies to a PendingExchangeQueue under a common key
 * and reads the returned outcomes. The part that comes first waits, and its counterpart gets Ready
 * together with both halves, whichever order they arrive in. Request bodies are kept apart from
 * this pairing and are fetched by key or handed out by stop. After cancel or stop, further parts
 * are refused. The queue works with bare pointers, while the tests keep ownership of each exchange
 * in a unique_ptr.
 */
#include "database/capturedtraffic/pendingexchangequeue.h"
#include "database/requestresponse.h"

#include <QCoreApplication>
#include <QPointer>
#include <QTest>

using Outcome = PendingExchangeQueue::Outcome;

namespace {

RequestResponse *newExchange(quint32 id = 7)
{
    return new RequestResponse(id, QString(), 0, 0, QStringLiteral("GET"),
                               QUrl(QStringLiteral("https://example.org/")), QUrl(), QUrl(), 1,
                               2);
}

// Request id, request time and response time, in this order. The queue is told the key explicitly
// with each call.
const PendingKey key{7, 1, 2};

} // namespace

// Pairing of exchanges without capture id with bodies arriving in any order.
class TestPendingExchangeQueue : public QObject
{
    Q_OBJECT

private slots:
    void exchangeThenBody()
    {
        PendingExchangeQueue queue;
        std::unique_ptr<RequestResponse> exchange(newExchange());
        QCOMPARE(queue.addExchange(key, exchange.get()).outcome, Outcome::Waiting);
        QCOMPARE(queue.waitingExchanges(), 1);
        const auto pairing = queue.addResponseBody(key, QByteArray("body"));
        QCOMPARE(pairing.outcome, Outcome::Ready);
        QCOMPARE(pairing.exchange, exchange.get());
        QCOMPARE(pairing.responseBody, QByteArray("body"));
        QCOMPARE(queue.waitingExchanges(), 0);
    }

    void bodyThenExchange()
    {
        PendingExchangeQueue queue;
        std::unique_ptr<RequestResponse> exchange(newExchange());
        QCOMPARE(queue.addResponseBody(key, QByteArray("body")).outcome, Outcome::Waiting);
        const auto pairing = queue.addExchange(key, exchange.get());
        QCOMPARE(pairing.outcome, Outcome::Ready);
        QCOMPARE(pairing.responseBody, QByteArray("body"));
        // A waiting body is no displaced exchange; that field is filled when a second exchange
        // arrives for the same key.
        QVERIFY(!pairing.displaced);
    }

    void keysDifferInEveryPart_data()
    {
        QTest::addColumn<int>("requestId");
        QTest::addColumn<qint64>("requestTime");
        QTest::addColumn<qint64>("responseTime");
        // Each row changes one part of the key 7, 1, 2 and keeps the other two, so a comparison
        // that ignored any part would pair wrongly in one row.
        QTest::newRow("request id") << 8 << qint64(1) << qint64(2);
        QTest::newRow("request time") << 7 << qint64(3) << qint64(2);
        QTest::newRow("response time") << 7 << qint64(1) << qint64(4);
    }

    void keysDifferInEveryPart()
    {
        QFETCH(int, requestId);
        QFETCH(qint64, requestTime);
        QFETCH(qint64, responseTime);
        PendingExchangeQueue queue;
        std::unique_ptr<RequestResponse> exchange(newExchange());
        queue.addExchange(key, exchange.get());
        const PendingKey other{requestId, requestTime, responseTime};
        QCOMPARE(queue.addResponseBody(other, QByteArray("x")).outcome, Outcome::Waiting);
        QCOMPARE(queue.waitingExchanges(), 1);
    }

    // The first exchange of a key must not vanish when a second one arrives.
    void secondExchangeDisplacesTheFirstWithoutLosingIt()
    {
        PendingExchangeQueue queue;
        std::unique_ptr<RequestResponse> first(newExchange());
        std::unique_ptr<RequestResponse> second(newExchange());
        queue.addExchange(key, first.get());
        const auto pairing = queue.addExchange(key, second.get());
        QCOMPARE(pairing.outcome, Outcome::Waiting);
        // The caller gets the first exchange back and is answerable for it again, while the second
        // takes its place and receives the body.
        QCOMPARE(pairing.displaced, first.get());
        const auto later = queue.addResponseBody(key, QByteArray("body"));
        QCOMPARE(later.exchange, second.get());
    }

    void secondBodyDropsTheWaitingOne()
    {
        PendingExchangeQueue queue;
        queue.addResponseBody(key, QByteArray("one"));
        QCOMPARE(queue.addResponseBody(key, QByteArray("two")).outcome, Outcome::Dropped);
        std::unique_ptr<RequestResponse> exchange(newExchange());
        // Waiting shows that neither body was kept: had "one" or "two" still been there, the
        // exchange would have been Ready.
        QCOMPARE(queue.addExchange(key, exchange.get()).outcome, Outcome::Waiting);
    }

    void requestBodyIsTakenOnce()
    {
        PendingExchangeQueue queue;
        QVERIFY(queue.addRequestData(key, QByteArray("old")));
        // A later request body replaces the earlier one and still counts as accepted. Taking it
        // empties the entry, so a second take returns nothing.
        QVERIFY(queue.addRequestData(key, QByteArray("new")));
        QCOMPARE(queue.takeRequestData(key), QByteArray("new"));
        QVERIFY(queue.takeRequestData(key).isEmpty());
    }

    void cancelledKeyRefusesEveryPart()
    {
        PendingExchangeQueue queue;
        std::unique_ptr<RequestResponse> waiting(newExchange());
        queue.addExchange(key, waiting.get());
        queue.addRequestData(key, QByteArray("req"));
        // The waiting exchange comes back to the caller, whereas the request body of the key is
        // discarded.
        QCOMPARE(queue.cancel(key), waiting.get());
        QCOMPARE(queue.waitingRequestBodies(), 0);
        QVERIFY(queue.isCancelled(key));
        QVERIFY(!queue.addRequestData(key, QByteArray("req")));
        QCOMPARE(queue.addResponseBody(key, QByteArray("b")).outcome, Outcome::Refused);
        std::unique_ptr<RequestResponse> later(newExchange());
        QCOMPARE(queue.addExchange(key, later.get()).outcome, Outcome::Refused);
    }

    void cancelledKeysAreForgottenOldestFirst()
    {
        PendingExchangeQueue queue;
        queue.cancel(key);
        // Together with key this makes exactly maxCancelledKeys entries, so key is still
        // remembered. One more, with an id outside the 1000 range, pushes out key as the oldest,
        // and 1000, the second oldest, stays.
        for (int i = 0; i < PendingExchangeQueue::maxCancelledKeys - 1; ++i)
            queue.cancel(PendingKey{1000 + i, 0, 0});
        QVERIFY(queue.isCancelled(key));
        queue.cancel(PendingKey{-1, 0, 0});
        QVERIFY(!queue.isCancelled(key));
        QVERIFY(queue.isCancelled(PendingKey{1000, 0, 0}));
        QVERIFY(queue.addRequestData(key, QByteArray("accepted again")));
    }

    void stopHandsBackWaitingExchangesWithTheirRequestBodies()
    {
        PendingExchangeQueue queue;
        std::unique_ptr<RequestResponse> exchange(newExchange());
        queue.addExchange(key, exchange.get());
        queue.addRequestData(key, QByteArray("request"));
        // A body without an exchange has nothing to be stored with, so stop does not return it;
        // the size of 1 below depends on that.
        queue.addResponseBody(PendingKey{9, 0, 0}, QByteArray("orphan body"));
        queue.cancel(PendingKey{10, 0, 0});
        const auto waiting = queue.stop();
        QCOMPARE(waiting.size(), 1);
        QCOMPARE(waiting.first().first, exchange.get());
        QCOMPARE(waiting.first().second, QByteArray("request"));
        QVERIFY(queue.isStopped());
        QVERIFY(!queue.isCancelled(PendingKey{10, 0, 0}));
        QCOMPARE(queue.waitingExchanges(), 0);
        QVERIFY(!queue.addRequestData(key, QByteArray("late")));
        // This key was never cancelled, so the refusal comes from the stop alone. A second stop
        // returns nothing, which keeps an exchange from being handed out twice.
        QCOMPARE(queue.addResponseBody(key, QByteArray("late")).outcome, Outcome::Refused);
        QVERIFY(queue.stop().isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestPendingExchangeQueue)
#include "tst_pendingexchangequeue.moc"
