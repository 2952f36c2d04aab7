/*
 * Matches each exchange with its response body through one map entry per key: whichever part comes
 * first waits there, and the other completes the pair and removes the entry. Request bodies wait
 * in a separate map until they are taken, and do not affect the pairing. Cancelling a key or
 * stopping the queue makes later parts come back as refused.
 */
#include "pendingexchangequeue.h"

#include <QMutexLocker>

// The caller must already hold m_lock. The mutex is not recursive, so locking here again would
// deadlock.
bool PendingExchangeQueue::refusedLocked(const PendingKey &key) const
{
    return stopped || cancelledKeys.contains(key);
}

PendingExchangeQueue::Pairing PendingExchangeQueue::addExchange(const PendingKey &key,
                                                                RequestResponse *exchange)
{
    Pairing pairing;
    QMutexLocker locker(&m_lock);
    if (refusedLocked(key))
        return pairing;
    auto it = m_exchanges.find(key);
    // An entry without an exchange means that the response body came first, which is the one case
    // that completes the pair here.
    if (it == m_exchanges.end() || it->exchange) {
        // A second exchange of the key takes the waiting place; the first one is
        // still written, only without a response body.
        if (it != m_exchanges.end())
            pairing.displaced = it->exchange;
        m_exchanges.insert(key, Entry{exchange, QByteArray()});
        pairing.outcome = Outcome::Waiting;
        return pairing;
    }
    pairing.outcome = Outcome::Ready;
    pairing.exchange = exchange;
    pairing.responseBody = it->responseBody;
    m_exchanges.erase(it);
    return pairing;
}

PendingExchangeQueue::Pairing PendingExchangeQueue::addResponseBody(const PendingKey &key,
                                                                    const QByteArray &body)
{
    Pairing pairing;
    QMutexLocker locker(&m_lock);
    if (refusedLocked(key))
        return pairing;
    auto it = m_exchanges.find(key);
    if (it == m_exchanges.end()) {
        m_exchanges.insert(key, Entry{nullptr, body});
        pairing.outcome = Outcome::Waiting;
        return pairing;
    }
    pairing.exchange = it->exchange;
    pairing.responseBody = body;
    // If another body was waiting instead of an exchange, both bodies are discarded and the entry
    // goes, so an exchange arriving afterwards starts waiting anew.
    pairing.outcome = pairing.exchange ? Outcome::Ready : Outcome::Dropped;
    m_exchanges.erase(it);
    return pairing;
}

bool PendingExchangeQueue::addRequestData(const PendingKey &key, const QByteArray &body)
{
    QMutexLocker locker(&m_lock);
    if (refusedLocked(key))
        return false;
    m_requestData.insert(key, body);
    return true;
}

QByteArray PendingExchangeQueue::takeRequestData(const PendingKey &key)
{
    QMutexLocker locker(&m_lock);
    return m_requestData.take(key);
}

bool PendingExchangeQueue::isCancelled(const PendingKey &key) const
{
    QMutexLocker locker(&m_lock);
    return cancelledKeys.contains(key);
}

RequestResponse *PendingExchangeQueue::cancel(const PendingKey &key)
{
    QMutexLocker locker(&m_lock);
    // The map answers lookups and the list remembers age; both must hold the same keys. Cancelling
    // a key again does not renew its age.
    if (!cancelledKeys.contains(key)) {
        cancelledKeys.insert(key, true);
        cancelledOrder.append(key);
        // With 8192 keys remembered, one more evicts the oldest, whose parts are then accepted
        // again.
        while (cancelledOrder.size() > maxCancelledKeys)
            cancelledKeys.remove(cancelledOrder.takeFirst());
    }
    m_requestData.remove(key);
    // For an unknown key, take returns a default Entry, so the result is null.
    return m_exchanges.take(key).exchange;
}

bool PendingExchangeQueue::isStopped() const
{
    return stopped;
}

QList<QPair<RequestResponse *, QByteArray>> PendingExchangeQueue::stop()
{
    QList<QPair<RequestResponse *, QByteArray>> waiting;
    QMutexLocker locker(&m_lock);
    // Set under the lock, so an add either finishes before the drain and is included, or sees the
    // flag and is refused.
    stopped = true;
    for (auto it = m_exchanges.cbegin(); it != m_exchanges.cend(); ++it) {
        // A response body waiting without its exchange is discarded; there is no row to write it
        // to.
        if (it->exchange)
            waiting.append({it->exchange, m_requestData.value(it.key())});
    }
    m_exchanges.clear();
    m_requestData.clear();
    // The stopped flag now refuses every key, so the cancelled ones need not be kept; isCancelled
    // answers false from here on.
    cancelledKeys.clear();
    cancelledOrder.clear();
    return waiting;
}

int PendingExchangeQueue::waitingExchanges() const
{
    QMutexLocker locker(&m_lock);
    int count = 0;
    for (const Entry &entry : m_exchanges)
        count += entry.exchange ? 1 : 0;
    return count;
}

int PendingExchangeQueue::waitingRequestBodies() const
{
    QMutexLocker locker(&m_lock);
    return int(m_requestData.size());
}
