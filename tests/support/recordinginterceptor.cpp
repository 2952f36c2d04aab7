/*
 * Turns the interceptor callbacks into lists that a test reads back afterwards. Each captured body
 * gets one Body record, held both by the bodies list and by the sink that fills it, so the record
 * outlives whichever of the two lets go first. A sink reports the end through the owner's signal
 * only while the owner's token still exists. The lookups compare whole URLs and return their
 * matches in the order of arrival.
 */
#include "recordinginterceptor.h"

namespace {

class Sink : public BodyCaptureSink
{
public:
    Sink(RecordingInterceptor *owner, std::weak_ptr<int> ownerAlive,
         std::shared_ptr<RecordingInterceptor::Body> body, bool keepBytes)
        : m_owner(owner)
        , m_ownerAlive(std::move(ownerAlive))
        , m_body(std::move(body))
        , m_keepBytes(keepBytes)
    {
    }

    bool captureStarted(const BodyCaptureInfo &info) override
    {
        m_body->started = true;
        m_body->startInfo = info;
        return true;
    }

    bool chunkCaptured(const BodyCaptureInfo &info, const QByteArray &bytes) override
    {
        // The sequence must equal the chunks counted so far and the offset the bytes counted so
        // far. Chunks of 65536 and 100 bytes must come as 0 at offset 0 and 1 at offset 65536. One
        // mismatch, or a chunk of 65537 bytes, clears the flag for good.
        if (info.sequence != m_body->chunks || info.offset != m_offset || bytes.size() > 65536)
            m_body->chunksInOrder = false;
        ++m_body->chunks;
        // Counted even when the bytes are not kept, so the order check works in both modes.
        m_offset += bytes.size();
        if (m_keepBytes)
            m_body->bytes += bytes;
        return true;
    }

    void captureFinished(const BodyCaptureInfo &info, BodyCaptureEndReason reason, qint64 netError,
                         quint64 totalBytes, bool finished, const QString &errorText) override
    {
        m_body->endInfo = info;
        m_body->ended = true;
        m_body->reason = reason;
        m_body->netError = netError;
        m_body->totalBytes = totalBytes;
        m_body->finished = finished;
        m_body->errorText = errorText;
        // The record is filled before the signal, so a directly connected slot finds it ended. The
        // raw owner pointer is used only after the token check.
        if (!m_ownerAlive.expired())
            emit m_owner->bodyEnded(m_body->url);
    }

private:
    RecordingInterceptor *m_owner;
    std::weak_ptr<int> m_ownerAlive;
    std::shared_ptr<RecordingInterceptor::Body> m_body;
    bool m_keepBytes;
    qint64 m_offset = 0;
};

} // namespace

RecordingInterceptor::RecordingInterceptor(QObject *parent)
    : ExtendedUrlRequestInterceptor(parent)
{
}

void RecordingInterceptor::setKeepBytes(bool keep) { m_keepBytes = keep; }

void RecordingInterceptor::interceptRequest(ExtendedRequestInfo &info)
{
    intercepted.append(info.data());
}

void RecordingInterceptor::requestRecorded(const ExtendedRequestInfo &info)
{
    recorded.append(info.data());
    emit exchangeRecorded();
}

std::shared_ptr<BodyCaptureSink>
RecordingInterceptor::createBodyCaptureSink(quint64 captureId, qint64 requestId, const QUrl &url)
{
    auto body = std::make_shared<Body>();
    body->captureId = captureId;
    body->requestId = requestId;
    body->url = url;
    bodies.append(body);
    // The sink takes the keep setting as it is now; a later setKeepBytes affects new bodies only.
    return std::make_shared<Sink>(this, m_alive, body, m_keepBytes);
}

void RecordingInterceptor::responseRecorded(const TrackedResponse &response)
{
    responses.append(response);
    ExtendedUrlRequestInterceptor::responseRecorded(response);
    emit exchangeRecorded();
}

QList<ExtendedRequestInfo::Data> RecordingInterceptor::recordedFor(const QUrl &url) const
{
    QList<ExtendedRequestInfo::Data> found;
    for (const auto &request : recorded) {
        if (request.requestUrl == url)
            found.append(request);
    }
    return found;
}

QList<TrackedResponse> RecordingInterceptor::responsesFor(const QUrl &url) const
{
    QList<TrackedResponse> found;
    for (const auto &response : responses) {
        if (response.url == url)
            found.append(response);
    }
    return found;
}

QList<std::shared_ptr<RecordingInterceptor::Body>>
RecordingInterceptor::bodiesFor(const QUrl &url, bool response) const
{
    QList<std::shared_ptr<Body>> found;
    for (const auto &body : bodies) {
        // A body still streaming is left out, as its end fields hold only defaults.
        if (body->url == url && body->ended && body->startInfo.direction == response)
            found.append(body);
    }
    return found;
}

int RecordingInterceptor::endedBodies() const
{
    int count = 0;
    for (const auto &body : bodies)
        count += body->ended ? 1 : 0;
    return count;
}

void RecordingInterceptor::clearRecords()
{
    intercepted.clear();
    recorded.clear();
    responses.clear();
    bodies.clear();
}
