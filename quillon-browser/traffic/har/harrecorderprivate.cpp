/*
 * Turns request and response metadata into entries and decides when each is published. A request
 * waits in pendingEntries until its response comes; the entry then waits in the two response body
 * indexes, unless its body was already parked. publish() takes an entry out of the indexes it was
 * waiting in and adds it to the published list and the statistics. When requests can no longer be
 * told apart, they are published at once as ambiguous and incomplete. Contradictory metadata sets
 * an error that stops the whole file.
 */
#include "harrecorderprivate.h"

#include "harbodyreferences.h"
#include "harcorrelationkeys.h"

#include <QDateTime>


namespace {

using Entry = HarRecorder::Private::Entry;
using Keys = HarCorrelationKeys;

bool isHttp(const QUrl &url)
{
    const QString scheme = url.scheme().toLower();
    return scheme == QLatin1String("http") || scheme == QLatin1String("https");
}

// Built without the redirect index, so the requests of one redirect chain that carry the same ids
// share this key. slotKey() adds the index and the direction.
QString correlationKey(const Entry &entry)
{
    return Keys::correlation(entry.request.captureId, entry.request.requestId);
}

QString slotKey(const Entry &entry, quint32 direction)
{
    return Keys::slot(entry.request.captureId, direction, entry.effectiveRedirectIndex,
                      entry.request.requestId);
}

HarRecorder::Private::Timing timingOf(const HarRecorder::ResponseInfo &response)
{
    return {response.requestId, response.requestTime, response.responseTime};
}

} // namespace

HarRecorder::Private::Private(const QString &path, const QString &name, const QString &version,
                              bool throughProxy)
    : outputPath(path), creatorName(name), creatorVersion(version), throughProxy(throughProxy)
{
}

bool HarRecorder::Private::refuseWhenClosed()
{
    if (!closed && !finalized)
        return false;
    ++statistics.eventsIgnored;
    return true;
}

// The latest message replaces the one before it. Nothing clears the error, so a single such event
// is enough to make finalize() return it instead of writing the file.
void HarRecorder::Private::protocolError(const QString &message)
{
    error = message;
}

// Numbers and counts the entry but puts it in no index; the caller must either store it or publish
// it.
HarRecorder::Private::EntryPointer HarRecorder::Private::createEntry(const RequestInfo &request,
                                                                     const QString &key)
{
    auto entry = std::make_shared<Entry>();
    entry->request = request;
    entry->sequence = nextSequence++;
    // A request without a usable start time gets the time at which it was recorded.
    if (entry->request.startedMs <= 0)
        entry->request.startedMs = QDateTime::currentMSecsSinceEpoch();
    const bool capture = !request.captureId.isEmpty() && request.redirectIndex >= 0;
    const qint64 next = nextSegmentIndex.value(key, 0);
    // Requests without a capture id are numbered per key: the first gets 0 and stores 1, the
    // second gets 1 and stores 2. A captured request keeps its own index; index 3 on a new key
    // stores 4, and a later index 1 leaves that at 4.
    entry->effectiveRedirectIndex = capture ? request.redirectIndex : next;
    nextSegmentIndex.insert(key, qMax(next, entry->effectiveRedirectIndex + 1));
    ++statistics.requestsRecorded;
    return entry;
}

// The key may by now lead to another entry, so the stored pointer is compared before anything is
// erased.
void HarRecorder::Private::removeIfStored(QHash<QString, EntryPointer> &index,
                                          const QString &key, const EntryPointer &entry)
{
    const auto found = index.constFind(key);
    if (found != index.constEnd() && found.value() == entry)
        index.erase(found);
}

// Call once per entry: it appends and counts without testing entry->published. The entry stays in
// entriesByRequestBody so that a late request body can still find it. The response flag is passed
// in because recordResponse() can publish an entry whose mismatched response was not stored.
void HarRecorder::Private::publish(const EntryPointer &entry, bool countResponseFlag)
{
    entry->incomplete = entry->forcedIncomplete
                        || HarBodyReferences::isIncomplete(entry->requestBody)
                        || HarBodyReferences::isIncomplete(entry->responseBody);
    entry->published = true;
    removeIfStored(pendingEntries, correlationKey(*entry), entry);
    removeIfStored(awaitingResponseBody, slotKey(*entry, ResponseBody), entry);
    if (entry->responseReceived) {
        const auto found = awaitingResponseBodyByTiming.find(timingOf(entry->response));
        if (found != awaitingResponseBodyByTiming.end() && found->second == entry)
            awaitingResponseBodyByTiming.erase(found);
    }
    publishedEntries.append(entry);
    ++statistics.entriesWritten;
    if (countResponseFlag)
        ++statistics.entriesWithResponseFlag;
    if (entry->incomplete)
        ++statistics.entriesIncomplete;
}

// The entry enters no index, so no later response or body can be attached to it.
void HarRecorder::Private::publishAmbiguous(const RequestInfo &request, const QString &key)
{
    const EntryPointer entry = createEntry(request, key);
    entry->correlationAmbiguous = true;
    entry->forcedIncomplete = true;
    publish(entry, false);
}

bool HarRecorder::Private::recordRequest(const RequestInfo &request)
{
    if (refuseWhenClosed())
        return false;
    // A captured request must name its segment, because its bodies and response are matched by
    // that index.
    if (!request.captureId.isEmpty() && request.redirectIndex < 0) {
        protocolError(QStringLiteral("Canonical request metadata has no redirect index."));
        return false;
    }
    if (!isHttp(request.url)) {
        // Other schemes, such as data, are left out of the HAR without an error and are not
        // counted as ignored events.
        ++statistics.nonHttpRequestsSkipped;
        return false;
    }
    const QString key = Keys::correlation(request.captureId, request.requestId);
    if (supersededKeys.contains(key)) {
        publishAmbiguous(request, key);
        return false;
    }
    if (const EntryPointer previous = pendingEntries.value(key)) {
        // Two requests of one chain before the first one's response: which
        // later event belongs to which can no longer be told.
        previous->correlationAmbiguous = true;
        ++statistics.ambiguousCorrelations;
        ++statistics.supersededRequests;
        if (!previous->published) {
            previous->forcedIncomplete = true;
            publish(previous, false);
        }
        // Later requests with this key are published at once as ambiguous. As none is pending,
        // responses with the key are ignored. Three requests in a row with one key and no response
        // give entriesWritten 3, but ambiguousCorrelations and supersededRequests 1.
        supersededKeys.insert(key);
        publishAmbiguous(request, key);
        return false;
    }
    const EntryPointer entry = createEntry(request, key);
    pendingEntries.insert(key, entry);
    const QString bodySlot = slotKey(*entry, RequestBody);
    entriesByRequestBody.insert(bodySlot, entry);
    // The body may have come before its request. The highest attempt is attached and lower ones
    // are dropped with the slot; left parked, they would make flush() set an error.
    const auto parked = parkedRequestBodies.find(bodySlot);
    if (parked != parkedRequestBodies.end()) {
        HarBodyReferences::attach(entry->requestBody, parked->last());
        parkedRequestBodies.erase(parked);
    }
    return true;
}

bool HarRecorder::Private::recordResponse(const ResponseInfo &response)
{
    if (refuseWhenClosed())
        return false;
    const QString key = Keys::correlation(response.captureId, response.requestId);
    const EntryPointer entry = pendingEntries.value(key);
    if (!entry) {
        ++statistics.eventsIgnored;
        return false;
    }
    // Enforced only for a response with a capture id. On a mismatch the pending entry is published
    // without this response's data, though its response flag still counts.
    const bool segmentMatches = response.redirectIndex >= 0
                                && response.redirectIndex == entry->effectiveRedirectIndex;
    if (!response.captureId.isEmpty() && !segmentMatches) {
        protocolError(QStringLiteral(
            "Response metadata redirect index does not match its request segment."));
        if (!entry->published) {
            entry->forcedIncomplete = true;
            publish(entry, response.responseFlag);
        }
        return false;
    }
    // Frees the key for the next request of a redirect chain, which would otherwise look like a
    // second request without a response.
    pendingEntries.remove(key);
    if (entry->responseReceived) {
        ++statistics.eventsIgnored;
        return false;
    }
    entry->response = response;
    // Through a proxy the address reported is the proxy's: no server address is claimed.
    if (throughProxy)
        entry->response.remoteAddress.clear();
    entry->responseReceived = true;
    ++statistics.responsesRecorded;
    const QString bodySlot = slotKey(*entry, ResponseBody);
    // When the body came first, nothing more is waited for and the entry is published here instead
    // of in recordResponseBody().
    const auto parked = parkedResponseBodies.find(bodySlot);
    if (parked != parkedResponseBodies.end()) {
        HarBodyReferences::attach(entry->responseBody, parked->last());
        parkedResponseBodies.erase(parked);
        if (!entry->published) {
            entry->forcedIncomplete = entry->forcedIncomplete
                                      || HarBodyReferences::isIncomplete(entry->responseBody);
            publish(entry, response.responseFlag);
        }
        return true;
    }
    // Both indexes lead to the same entry, because the body may match by slot or only by request
    // id and times. publish() takes the entry out of both.
    awaitingResponseBody.insert(bodySlot, entry);
    awaitingResponseBodyByTiming[timingOf(response)] = entry;
    return true;
}
