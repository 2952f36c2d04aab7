/*
 * Takes in completed bodies and joins them to the entries made from requests and responses. A
 * completion is refused if the recorder is closed, then validated, checked for duplicates and
 * counted, and only then matched. A matched body is attached to its entry, and a response body
 * also publishes an entry that was not yet published. A body that comes before its metadata can be
 * parked until recordRequest() or recordResponse() claims it. flush() ends the process: it
 * publishes the entries left over and settles the unclaimed bodies.
 */
#include "harrecorderprivate.h"

#include "harbodyreferences.h"
#include "harcorrelationkeys.h"

#include <limits>

// Body completions: their checks, their statistics and the entries they meet.

using Keys = HarCorrelationKeys;

// Keeps the total within the range of a signed 64-bit integer. With 10 bytes of room left, a size
// of 10 is added, while 11 is refused and leaves the counter as it was. A negative size is refused
// too.
bool HarRecorder::Private::addBodyBytes(quint64 &counter, qint64 size)
{
    constexpr quint64 limit = quint64(std::numeric_limits<qint64>::max());
    if (size < 0 || counter > limit - quint64(size))
        return false;
    counter += quint64(size);
    return true;
}

// Each accepted body raises one state counter of its direction; a state other than Complete or
// Incomplete counts as a storage error.
void HarRecorder::Private::countBodyState(const BodyReference &reference)
{
    const bool request = reference.direction == RequestBody;
    ++(request ? statistics.requestBodiesAccepted : statistics.responseBodiesAccepted);
    if (reference.captureState == Complete)
        ++(request ? statistics.requestBodiesComplete : statistics.responseBodiesComplete);
    else if (reference.captureState == Incomplete)
        ++(request ? statistics.requestBodiesIncomplete : statistics.responseBodiesIncomplete);
    else
        ++(request ? statistics.requestBodiesStorageError
                   : statistics.responseBodiesStorageError);
}

// Common gate for both directions. True means that the body was counted and its key remembered,
// not that an entry was found: the callers can still ignore it. Each failure here sets the
// recorder's error, and finalize() then writes no file.
bool HarRecorder::Private::acceptBody(quint64 requestId, qint64 requestTime,
                                      qint64 responseTime, const BodyReference &reference,
                                      quint32 direction)
{
    const QString problem = HarBodyReferences::validate(reference, direction);
    if (!problem.isEmpty()) {
        protocolError(problem);
        return false;
    }
    const QString key = Keys::completion(reference, requestId, requestTime, responseTime);
    if (completedBodies.contains(key)) {
        protocolError(QStringLiteral("A duplicate body completion was received for %1.").arg(key));
        return false;
    }
    completedBodies.insert(key);
    quint64 &bytes = direction == RequestBody ? statistics.requestBodyBytes
                                              : statistics.responseBodyBytes;
    if (!addBodyBytes(bytes, reference.capturedSize)) {
        protocolError(
            QStringLiteral("Captured body statistics exceeded the supported 64-bit range."));
        return false;
    }
    countBodyState(reference);
    return true;
}

// An entry can be published before its request body arrives, because publish() leaves it in
// entriesByRequestBody. publishedEntries shares the same object, so the body still becomes part of
// the published entry; only the incomplete flag and its counter must be brought up to date.
void HarRecorder::Private::attachLateRequestBody(const EntryPointer &entry,
                                                 const BodyReference &reference)
{
    HarBodyReferences::attach(entry->requestBody, reference);
    if (!entry->published)
        return;
    const bool incomplete = entry->forcedIncomplete || !entry->responseReceived
                            || HarBodyReferences::isIncomplete(entry->requestBody)
                            || HarBodyReferences::isIncomplete(entry->responseBody);
    // The counter moves only when the flag changes. If the one entry published as complete gets a
    // late body that is incomplete, entriesIncomplete goes from 0 to 1; another such body leaves
    // it at 1.
    if (incomplete == entry->incomplete)
        return;
    entry->incomplete = incomplete;
    if (incomplete)
        ++statistics.entriesIncomplete;
    else
        --statistics.entriesIncomplete;
}

bool HarRecorder::Private::recordRequestBody(quint64 requestId, const BodyReference &reference)
{
    if (refuseWhenClosed())
        return false;
    // A request body completion carries no engine times, so zeros take their place in the
    // duplicate key.
    if (!acceptBody(requestId, 0, 0, reference, RequestBody))
        return false;
    // Finds a pending request that was recorded without a capture id. publish() takes entries out
    // of pendingEntries, so this one is not yet published and attaching to it needs no correction
    // of the statistics.
    const EntryPointer legacy = pendingEntries.value(Keys::correlation(QString(), requestId));
    // Without a capture id the body can only go to that pending request. Once the response has
    // come the request is no longer pending, and the body is ignored.
    if (reference.captureId.isEmpty()) {
        if (!legacy) {
            ++statistics.eventsIgnored;
            return false;
        }
        HarBodyReferences::attach(legacy->requestBody, reference);
        return true;
    }
    const QString key =
        Keys::body(reference.captureId, RequestBody, reference.redirectIndex);
    if (const EntryPointer entry = entriesByRequestBody.value(key)) {
        attachLateRequestBody(entry, reference);
        return true;
    }
    // The body has a capture id but the request had none, so the request id and the segment index
    // must both agree.
    if (legacy && legacy->effectiveRedirectIndex == reference.redirectIndex) {
        HarBodyReferences::attach(legacy->requestBody, reference);
        return true;
    }
    // QMap sorts by attempt, so recordRequest() can take the highest one. A body still parked at
    // flush() keeps finalize() from writing the file.
    parkedRequestBodies[key][reference.attempt] = reference;
    return true;
}

HarRecorder::Private::EntryPointer
HarRecorder::Private::findAwaitingResponseBody(const Timing &timing,
                                               const BodyReference &reference) const
{
    // The slot is tried first. The triple of request id and times can then find an entry whose
    // metadata came without the body's capture id; it holds no redirect index, so that is compared
    // separately.
    const QString key = Keys::slot(reference.captureId, ResponseBody, reference.redirectIndex,
                                   std::get<0>(timing));
    if (const EntryPointer entry = awaitingResponseBody.value(key))
        return entry;
    const auto found = awaitingResponseBodyByTiming.find(timing);
    if (found != awaitingResponseBodyByTiming.end()
        && found->second->effectiveRedirectIndex == reference.redirectIndex)
        return found->second;
    return {};
}

bool HarRecorder::Private::recordResponseBody(quint64 requestId, qint64 requestTime,
                                              qint64 responseTime,
                                              const BodyReference &reference)
{
    if (refuseWhenClosed())
        return false;
    if (!acceptBody(requestId, requestTime, responseTime, reference, ResponseBody))
        return false;
    if (const EntryPointer entry =
            findAwaitingResponseBody({requestId, requestTime, responseTime}, reference)) {
        HarBodyReferences::attach(entry->responseBody, reference);
        if (!entry->published) {
            // Publishing does not wait for a request body that is still missing;
            // attachLateRequestBody() can add it afterwards.
            entry->forcedIncomplete = entry->forcedIncomplete || !entry->responseReceived
                                      || reference.captureState != Complete;
            publish(entry, entry->hasFlaggedResponse());
        }
        return true;
    }
    // Parking makes sense only while a request with this id is pending, since recordResponse()
    // needs that request before it can claim the body. Otherwise the body is ignored, although
    // acceptBody() has already counted it as accepted.
    const bool requestPending =
        pendingEntries.contains(Keys::correlation(QString(), requestId))
        || (!reference.captureId.isEmpty()
            && pendingEntries.contains(Keys::correlation(reference.captureId, requestId)));
    if (!requestPending) {
        ++statistics.eventsIgnored;
        return false;
    }
    const QString key = Keys::slot(reference.captureId, ResponseBody, reference.redirectIndex,
                                   requestId);
    parkedResponseBodies[key][reference.attempt] = reference;
    ++statistics.responseBodiesParked;
    return true;
}

// finalize() calls this with the mutex held and the recorder closed. The entries are gathered
// before the indexes are cleared, because those indexes are how unpublished entries are reached.
void HarRecorder::Private::flush()
{
    QList<EntryPointer> gathered;
    QSet<const Entry *> seen;
    for (const auto *index : {&pendingEntries, &awaitingResponseBody}) {
        for (const EntryPointer &entry : *index) {
            if (!seen.contains(entry.get())) {
                seen.insert(entry.get());
                gathered.append(entry);
            }
        }
    }
    pendingEntries.clear();
    entriesByRequestBody.clear();
    awaitingResponseBody.clear();
    awaitingResponseBodyByTiming.clear();
    // Unclaimed response bodies are only counted, whereas unclaimed request bodies set the error
    // below. Attempts are counted one by one: a slot holding attempts 0 and 1 adds 2.
    for (const auto &attempts : std::as_const(parkedResponseBodies))
        statistics.responseBodiesUnmatched += quint64(attempts.size());
    parkedResponseBodies.clear();
    qsizetype uncorrelated = 0;
    for (const auto &attempts : std::as_const(parkedRequestBodies))
        uncorrelated += attempts.size();
    // An error set earlier is kept; either one makes finalize() skip the write.
    if (uncorrelated > 0 && error.isEmpty())
        error = QStringLiteral("%1 request body reference(s) could not be correlated with "
                               "request metadata; HAR output was not published.")
                    .arg(uncorrelated);
    parkedRequestBodies.clear();
    for (const EntryPointer &entry : std::as_const(gathered)) {
        if (entry->published)
            continue;
        // These entries still lack a response or its body, so they are published as incomplete.
        entry->forcedIncomplete = true;
        publish(entry, entry->hasFlaggedResponse());
    }
}
