/*
 * Holds the recorder's state and the indexes that join events arriving in any order. An entry is
 * created by a request and moves from pendingEntries to the awaiting indexes and then to
 * publishedEntries, although some are published sooner. Bodies that come too early wait in the
 * parked maps. Entries are shared pointers because several indexes can hold the same one, and a
 * published entry can still receive a request body. The methods do not lock, so the caller must
 * hold the mutex.
 */
#pragma once

#include "harrecorder.h"

#include <QHash>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QSet>
#include <QString>

#include <map>
#include <memory>
#include <optional>
#include <tuple>

// The recorder's state and the correlation of its four events into entries.
// Every member is guarded by mutex; the public class holds it for each call.
struct HarRecorder::Private
{
    // One request segment.
    struct Entry
    {
        RequestInfo request;
        bool responseReceived = false;
        ResponseInfo response;
        std::optional<BodyReference> requestBody;
        std::optional<BodyReference> responseBody;
        // Order of creation, starting at 0; the hashes that hold waiting entries keep no order.
        quint64 sequence = 0;
        // The redirect index given with a capture id, otherwise a count kept per correlation key.
        qint64 effectiveRedirectIndex = 0;
        // Once set it stays set, whatever the bodies say. incomplete is worked out from this flag
        // and the bodies.
        bool forcedIncomplete = false;
        bool incomplete = false;
        bool published = false;
        bool correlationAmbiguous = false;

        bool hasFlaggedResponse() const { return responseReceived && response.responseFlag; }
    };
    using EntryPointer = std::shared_ptr<Entry>;
    // (request id, request time, response time) of a response.
    using Timing = std::tuple<quint64, qint64, qint64>;
    using ParkedBodies = QHash<QString, QMap<qint64, BodyReference>>;

    Private(const QString &path, const QString &name, const QString &version,
            bool throughProxy);

    bool recordRequest(const RequestInfo &request);
    bool recordResponse(const ResponseInfo &response);
    bool recordRequestBody(quint64 requestId, const BodyReference &reference);
    bool recordResponseBody(quint64 requestId, qint64 requestTime, qint64 responseTime,
                            const BodyReference &reference);
    // Publishes what is still pending and settles the parked bodies.
    void flush();

    // Refuses (and counts) an event once the recorder is closed.
    bool refuseWhenClosed();
    void protocolError(const QString &message);

    QMutex mutex;
    const QString outputPath;
    const QString creatorName;
    const QString creatorVersion;
    const bool throughProxy;
    std::shared_ptr<BodyChunkReader> reader;
    // While this is not empty, finalize() returns it and writes no file.
    QString error;
    bool closed = false;
    bool finalized = false;
    Result cachedResult;
    QList<EntryPointer> publishedEntries;
    Statistics statistics;

private:
    EntryPointer createEntry(const RequestInfo &request, const QString &key);
    void publish(const EntryPointer &entry, bool countResponseFlag);
    void publishAmbiguous(const RequestInfo &request, const QString &key);
    bool acceptBody(quint64 requestId, qint64 requestTime, qint64 responseTime,
                    const BodyReference &reference, quint32 direction);
    bool addBodyBytes(quint64 &counter, qint64 size);
    void countBodyState(const BodyReference &reference);
    void attachLateRequestBody(const EntryPointer &entry, const BodyReference &reference);
    EntryPointer findAwaitingResponseBody(const Timing &timing,
                                          const BodyReference &reference) const;
    void removeIfStored(QHash<QString, EntryPointer> &index, const QString &key,
                        const EntryPointer &entry);

    quint64 nextSequence = 0;
    QHash<QString, qint64> nextSegmentIndex;
    // Keys that had a second request before the first one's response; they are not removed again.
    QSet<QString> supersededKeys;
    // Kept even after a body is matched, so that a repeated completion is still refused.
    QSet<QString> completedBodies;
    // Requests without a response yet, at most one per correlation key.
    QHash<QString, EntryPointer> pendingEntries;
    // Keeps published entries too, until flush(), for late request bodies.
    QHash<QString, EntryPointer> entriesByRequestBody;
    QHash<QString, EntryPointer> awaitingResponseBody;
    std::map<Timing, EntryPointer> awaitingResponseBodyByTiming;
    // Keyed by slot, then by attempt in ascending order, so last() is the highest attempt.
    ParkedBodies parkedRequestBodies;
    ParkedBodies parkedResponseBodies;
};
