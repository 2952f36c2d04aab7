/*
 * Forwards each recorder call to Private under one mutex, so events from different threads are
 * handled one at a time. The public methods take the lock, and Private's own methods rely on it
 * being held. Events build up entries until close() or finalize(). finalize() then flushes what is
 * still waiting, has HarDocumentWriter write the published entries, and caches the result.
 */
#include "harrecorder.h"

#include "hardocumentwriter.h"
#include "harrecorderprivate.h"

#include <QMutexLocker>

HarRecorder::HarRecorder(const QString &outputPath, const QString &creatorName,
                         const QString &creatorVersion, Route route)
    : d(std::make_unique<Private>(outputPath, creatorName, creatorVersion,
                                  route == Route::ThroughProxy))
{
}

// Defined here because destroying the unique_ptr needs the complete Private, which the public
// header only declares.
HarRecorder::~HarRecorder() = default;

bool HarRecorder::setBodyChunkReader(std::shared_ptr<BodyChunkReader> reader)
{
    const QMutexLocker locker(&d->mutex);
    if (d->closed || d->finalized || !reader)
        return false;
    d->reader = std::move(reader);
    return true;
}

bool HarRecorder::recordRequest(const RequestInfo &request)
{
    const QMutexLocker locker(&d->mutex);
    return d->recordRequest(request);
}

bool HarRecorder::recordResponse(const ResponseInfo &response)
{
    const QMutexLocker locker(&d->mutex);
    return d->recordResponse(response);
}

bool HarRecorder::recordRequestBody(quint64 requestId, const BodyReference &reference)
{
    const QMutexLocker locker(&d->mutex);
    return d->recordRequestBody(requestId, reference);
}

bool HarRecorder::recordResponseBody(quint64 requestId, qint64 requestTime, qint64 responseTime,
                                     const BodyReference &reference)
{
    const QMutexLocker locker(&d->mutex);
    return d->recordResponseBody(requestId, requestTime, responseTime, reference);
}

void HarRecorder::close()
{
    const QMutexLocker locker(&d->mutex);
    d->closed = true;
}

HarRecorder::Result HarRecorder::finalize()
{
    // Held for the whole write: events arriving meanwhile wait, then are refused.
    const QMutexLocker locker(&d->mutex);
    if (d->finalized) {
        Result cached = d->cachedResult;
        cached.alreadyFinalized = true;
        return cached;
    }
    d->closed = true;
    // Must come before the copy of the statistics and the error check: it publishes waiting
    // entries, changes counters and can set the error.
    d->flush();
    Result result;
    result.path = d->outputPath;
    result.statistics = d->statistics;
    if (!d->error.isEmpty()) {
        result.error = d->error;
    } else {
        const HarDocumentWriter writer(d->creatorName, d->creatorVersion, d->reader.get(),
                                       d->throughProxy);
        writer.write(d->outputPath, d->publishedEntries, result);
    }
    // Set after a failed write too, so a failure is cached and returned again, not retried.
    d->finalized = true;
    d->cachedResult = result;
    return result;
}
