#pragma once

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

// The application HAR of a web acquisition. The request interceptor feeds it
// four kinds of events from the engine's threads, in any order; bodies stay in
// the acquisition database and are only referenced. finalize() writes the
// whole document once, reading every body back through the body chunk reader,
// and refuses to publish a file it cannot vouch for. Every operation takes one
// mutex, so any thread may call any of them.
class HarRecorder
{
public:
    struct Statistics
    {
        quint64 requestsRecorded = 0;
        quint64 nonHttpRequestsSkipped = 0;
        quint64 responsesRecorded = 0;
        quint64 requestBodiesAccepted = 0;
        quint64 responseBodiesAccepted = 0;
        quint64 requestBodyBytes = 0;
        quint64 responseBodyBytes = 0;
        quint64 requestBodiesComplete = 0;
        quint64 responseBodiesComplete = 0;
        quint64 requestBodiesIncomplete = 0;
        quint64 responseBodiesIncomplete = 0;
        quint64 requestBodiesStorageError = 0;
        quint64 responseBodiesStorageError = 0;
        // The number of entries in the file: what the controller reports.
        quint64 entriesWritten = 0;
        quint64 entriesWithResponseFlag = 0;
        quint64 entriesIncomplete = 0;
        quint64 ambiguousCorrelations = 0;
        quint64 supersededRequests = 0;
        quint64 responseBodiesParked = 0;
        quint64 responseBodiesUnmatched = 0;
        quint64 eventsIgnored = 0;
    };

    // A default result (no recorder running) is all false, empty and zero.
    struct Result
    {
        bool ok = false;
        bool alreadyFinalized = false;
        QString path;
        QString error;
        qint64 bytesWritten = 0;
        QString sha256; // lower-case hex, empty unless ok
        Statistics statistics;
    };

    // Request metadata of one request segment (one request of a redirect chain).
    struct RequestInfo
    {
        QString captureId; // decimal; empty for a legacy request
        qint64 redirectIndex = -1;
        quint64 requestId = 0;
        qint64 startedMs = 0; // UTC ms since the epoch
        QString method;
        QUrl url;
        QString rawHeaders; // request line and header lines
    };

    struct ResponseInfo
    {
        QString captureId;
        qint64 redirectIndex = -1;
        quint64 requestId = 0;
        QString mimeType;
        QString rawHeaders; // status line and header lines
        QString remoteAddress;
        qint64 requestTime = 0;  // engine microseconds
        qint64 responseTime = 0; // engine microseconds, same clock
        bool responseFlag = false;
    };

    enum BodyDirection : quint32 { RequestBody = 0, ResponseBody = 1 };
    enum BodyCaptureState : quint32 { Complete = 0, Incomplete = 1, StorageError = 2 };

    // A body as the body capture stored it in the acquisition database.
    struct BodyReference
    {
        QString captureId;
        quint32 direction = RequestBody;
        qint64 redirectIndex = 0;
        qint64 attempt = 0; // upload attempt; always 0 for a response
        qint64 capturedSize = 0;
        qint64 totalSize = -1; // -1 when not known
        quint32 captureState = Complete;
        QString sha256; // hex of the stored bytes, empty when not known
        QString error;
        // A response body's size as received, before content decoding; -1
        // when the engine did not report it.
        qint64 receivedSize = -1;
        // The engine removed the response's content coding: the stored bytes
        // are not those that came.
        bool decoded = false;
    };

    struct BodyChunk
    {
        qint64 offset = 0;
        QByteArray data;
        bool atEnd = false;
        QString error; // non-empty on failure
    };

    // Reads stored bodies back in order. Called with the recorder's mutex held:
    // it must not call back into the recorder.
    class BodyChunkReader
    {
    public:
        virtual ~BodyChunkReader() = default;
        virtual BodyChunk read(const BodyReference &reference, qint64 offset,
                               qint64 maxBytes) = 0;
    };

    struct Private;

    // The acquisition's route. Through a proxy the engine reports the proxy's
    // address for every response, which is not the server's.
    enum class Route { Direct, ThroughProxy };

    // Nothing is opened or created on disk until finalize().
    HarRecorder(const QString &outputPath, const QString &creatorName,
                const QString &creatorVersion, Route route = Route::Direct);
    ~HarRecorder();
    HarRecorder(const HarRecorder &) = delete;
    HarRecorder &operator=(const HarRecorder &) = delete;

    // False (nothing changed) when closed, finalized or given null.
    bool setBodyChunkReader(std::shared_ptr<BodyChunkReader> reader);

    // True when the event was taken into an entry or kept for later
    // correlation; false when refused, ignored or inconsistent.
    bool recordRequest(const RequestInfo &request);
    bool recordResponse(const ResponseInfo &response);
    bool recordRequestBody(quint64 requestId, const BodyReference &reference);
    bool recordResponseBody(quint64 requestId, qint64 requestTime, qint64 responseTime,
                            const BodyReference &reference);

    // From now on every event is refused and counted.
    void close();
    // Writes the file once; later calls return the cached result with
    // alreadyFinalized set and touch nothing.
    Result finalize();

private:
    std::unique_ptr<Private> d;
};
