#include "pendingexchangequeue.h"

#include <QMutexLocker>

bool PendingExchangeQueue::refusedLocked(const PendingKey &key) const
{
    return stopped || cancelledKeys.contains(key);
}

PendingExchangeQueue::Pairing PendingExchangeQueue::addExchange(const PendingKey &key,
                                                                RequestResponse *exchange)
{
    Pairing pairing;
    QMutexLocker locker(&lock);
    if (refusedLocked(key))
        return pairing;
    auto it = exchanges.find(key);
    if (it == exchanges.end() || it->exchange) {
        // A second exchange of the key takes the waiting place; the first one is
        // still written, only without a response body.
        if (it != exchanges.end())
            pairing.displaced = it->exchange;
        exchanges.insert(key, Entry{exchange, QByteArray()});
        pairing.outcome = Outcome::Waiting;
        return pairing;
    }
    pairing.outcome = Outcome::Ready;
    pairing.exchange = exchange;
    pairing.responseBody = it->responseBody;
    exchanges.erase(it);
    return pairing;
}

PendingExchangeQueue::Pairing PendingExchangeQueue::addResponseBody(const PendingKey &key,
                                                                    const QByteArray &body)
{
    Pairing pairing;
    QMutexLocker locker(&lock);
    if (refusedLocked(key))
        return pairing;
    auto it = exchanges.find(key);
    if (it == exchanges.end()) {
        exchanges.insert(key, Entry{nullptr, body});
        pairing.outcome = Outcome::Waiting;
        return pairing;
    }
    pairing.exchange = it->exchange;
    pairing.responseBody = body;
    pairing.outcome = pairing.exchange ? Outcome::Ready : Outcome::Dropped;
    exchanges.erase(it);
    return pairing;
}

bool PendingExchangeQueue::addRequestData(const PendingKey &key, const QByteArray &body)
{
    QMutexLocker locker(&lock);
    if (refusedLocked(key))
        return false;
    requestData.insert(key, body);
    return true;
}

QByteArray PendingExchangeQueue::takeRequestData(const PendingKey &key)
{
    QMutexLocker locker(&lock);
    return requestData.take(key);
}

bool PendingExchangeQueue::isCancelled(const PendingKey &key) const
{
    QMutexLocker locker(&lock);
    return cancelledKeys.contains(key);
}

RequestResponse *PendingExchangeQueue::cancel(const PendingKey &key)
{
    QMutexLocker locker(&lock);
    if (!cancelledKeys.contains(key)) {
        cancelledKeys.insert(key, true);
        cancelledOrder.append(key);
        while (cancelledOrder.size() > maxCancelledKeys)
            cancelledKeys.remove(cancelledOrder.takeFirst());
    }
    requestData.remove(key);
    return exchanges.take(key).exchange;
}

bool PendingExchangeQueue::isStopped() const
{
    return stopped;
}

QList<QPair<RequestResponse *, QByteArray>> PendingExchangeQueue::stop()
{
    QList<QPair<RequestResponse *, QByteArray>> waiting;
    QMutexLocker locker(&lock);
    stopped = true;
    for (auto it = exchanges.cbegin(); it != exchanges.cend(); ++it) {
        if (it->exchange)
            waiting.append({it->exchange, requestData.value(it.key())});
    }
    exchanges.clear();
    requestData.clear();
    cancelledKeys.clear();
    cancelledOrder.clear();
    return waiting;
}

int PendingExchangeQueue::waitingExchanges() const
{
    QMutexLocker locker(&lock);
    int count = 0;
    for (const Entry &entry : exchanges)
        count += entry.exchange ? 1 : 0;
    return count;
}

int PendingExchangeQueue::waitingRequestBodies() const
{
    QMutexLocker locker(&lock);
    return int(requestData.size());
}
