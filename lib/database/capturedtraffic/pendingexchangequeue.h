#pragma once

#include "norvalib_global.h"
#include "database/capturedtraffic/pendingkey.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QMutex>

#include <atomic>

class RequestResponse;

// Pairs exchanges without capture id with their bodies, which arrive separately
// and in any order. Holds waiting parts, cancelled keys and the stopped state.
// Thread: every member may be called from any thread; all state is under one lock.
class NORVALIB_EXPORT PendingExchangeQueue
{
public:
    enum class Outcome { Refused, Waiting, Ready, Dropped };

    // A ready exchange with its response body; a displaced one that never got its
    // body is handed back in `displaced` so that it is still written.
    struct Pairing
    {
        Outcome outcome = Outcome::Refused;
        RequestResponse *exchange = nullptr;
        QByteArray responseBody;
        RequestResponse *displaced = nullptr;
    };

    static constexpr int maxCancelledKeys = 8192;

    Pairing addExchange(const PendingKey &key, RequestResponse *exchange);
    Pairing addResponseBody(const PendingKey &key, const QByteArray &body);
    // False when refused (stopped table or cancelled key).
    bool addRequestData(const PendingKey &key, const QByteArray &body);
    // Removes and returns the waiting request body; empty when none waited.
    QByteArray takeRequestData(const PendingKey &key);
    bool isCancelled(const PendingKey &key) const;
    // The exchange that was waiting under the key, for the caller to release.
    RequestResponse *cancel(const PendingKey &key);

    bool isStopped() const;
    // Refuses all later parts and empties the queue; returns the exchanges that were
    // still waiting, each with the request body that waited for it.
    QList<QPair<RequestResponse *, QByteArray>> stop();

    int waitingExchanges() const;
    int waitingRequestBodies() const;

private:
    struct Entry
    {
        RequestResponse *exchange = nullptr;
        QByteArray responseBody;
    };

    bool refusedLocked(const PendingKey &key) const;

    mutable QMutex m_lock;
    QMap<PendingKey, Entry> m_exchanges;
    QMap<PendingKey, QByteArray> m_requestData;
    QMap<PendingKey, bool> cancelledKeys;
    QList<PendingKey> cancelledOrder;
    std::atomic_bool stopped{false};
};
