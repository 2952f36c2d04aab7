#pragma once

#include "enginebridge/bodycapturesink.h"
#include "enginebridge/bodyhandoff.h"
#include "enginebridge/bodysinkwriter.h"
#include "enginebridge/extendedrequestinfo.h"
#include "enginebridge/trackedresponse.h"
#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>

#include <functional>
#include <memory>

class DevToolsClient;

// Takes bodies out of the engine byte for byte and hands them to sinks.
// Text responses are read with Fetch.getResponseBody while paused at the
// response stage: the Network path would re-encode them as UTF-8. Other
// responses come from Network.getResponseBody once loaded, streamed to the sink
// as the reply arrives. A paused body is held (decoded, in chunks) until its
// response is known. Bodies above the capture limit are not fetched: they end
// incomplete with the reason, never cut short silently. Uploads come from the
// request's postDataEntries. GUI thread; the sinks are called on a hand-off
// worker of the fetcher's own, in the order the bytes came, so that no store
// work holds the GUI thread.
class VEVOVOVIRLIB_EXPORT BodyFetcher : public QObject
{
    Q_OBJECT

public:
    using SinkFactory =
        std::function<std::shared_ptr<BodyCaptureSink>(quint64 captureId, qint64 requestId,
                                                       const QUrl &url)>;

    static constexpr int kChunkSize = 65536;
    // The engine keeps a loaded body for Network.getResponseBody only up to
    // somewhere between 75 and 80 MB (above, it answers "evicted"); a paused body
    // costs the engine about 8x its size in memory while it builds the reply.
    static constexpr qint64 kMaximumLimit = 75 * 1000 * 1000;

    explicit BodyFetcher(DevToolsClient *client, QObject *parent = nullptr);
    // Waits until the sinks have taken every body handed over.
    ~BodyFetcher() override;

    void setSinkFactory(SinkFactory factory);
    // Run on the sinks' worker at the end of each burst of bodies, before any of
    // them is reported delivered: sinks that hold ended bodies back for one
    // commit finish them there. It must not need the GUI thread.
    void setSinkSettle(std::function<void()> settle);
    // Clamped to 1 .. kMaximumLimit.
    void setCaptureLimit(qint64 bytes);
    qint64 captureLimit() const;

    // Fetch.enable parameters that pause responses of text-bearing types at the
    // response stage.
    static QJsonObject textInterceptionParams();
    void handleEvent(const QString &sessionId, const QString &method, const QJsonObject &params);
    // A paused response of a session nobody here captures goes on unread.
    void releasePaused(const QString &sessionId, const QJsonObject &params);
    // The session is gone (detached, crashed, connection lost): its bodies the engine
    // still owes end incomplete with the reason, its held ones are dropped, and the
    // engine's later replies for them are ignored.
    void endSession(const QString &sessionId, BodyCaptureEndReason reason,
                    const QString &errorText);

    void captureUpload(const ExtendedRequestInfo::Data &request, const QByteArray &bytes,
                       bool complete);
    void captureResponse(const TrackedResponse &response);
    void endResponse(const TrackedResponse &response, BodyCaptureEndReason reason,
                     qint64 netError, const QString &errorText);
    // Ends every finished body whose bytes the engine has not yet handed over
    // (fetch or paused read pending) incomplete with the reason; replies that
    // come later are dropped. Returns once every body handed over so far has
    // reached its sink, its end included.
    void endPending(BodyCaptureEndReason reason, const QString &errorText);

    // Bodies held, being read or awaited from the engine: none once their
    // sessions have ended.
    int pendingBodyCount() const;

    // Whether the MIME type is text the engine would re-encode.
    static bool isTextType(const QString &mimeType);
    // Starts, chunks and finishes one body on the sink; the end reason holds when
    // every chunk was taken, else "consumer closed".
    static void deliver(BodyCaptureSink &sink, BodyCaptureInfo info, const QByteArray &bytes,
                        BodyCaptureEndReason reason, qint64 netError, quint64 totalBytes,
                        bool finished, const QString &errorText);

signals:
    // A body finished on its sink, after the sink's end and the settle after it
    // ran (tests and the benchmark wait for it).
    void bodyDelivered(quint64 captureId, quint64 redirectIndex, bool response);

private:
    struct Held
    {
        QString sessionId; // where it was paused
        bool read = false;
        QList<QByteArray> chunks;
        QString error; // non-empty: the paused body could not be read
    };

    void onRequestPaused(const QString &sessionId, const QJsonObject &params);
    void readPausedBody(const QString &sessionId, const QString &fetchId,
                        const QString &networkId);
    void continuePaused(const QString &sessionId, const QString &fetchId);
    struct Fetching
    {
        TrackedResponse response;
        std::shared_ptr<BodySinkWriter> writer;
    };

    void fetchFromNetwork(const TrackedResponse &response, BodyCaptureInfo info,
                          std::shared_ptr<BodyCaptureSink> sink);
    void endFetch(const Fetching &pending, BodyCaptureEndReason reason, const QString &errorText);
    // Ends a body whose bytes went to the writer; text (not base64) is written here.
    void finishResponse(const TrackedResponse &response, BodySinkWriter &writer,
                        const QJsonObject &result);
    BodyCaptureInfo responseInfo(const TrackedResponse &response) const;
    std::shared_ptr<BodyCaptureSink> sinkFor(quint64 captureId, qint64 requestId,
                                             const QUrl &url) const;
    static QString fetchKey(const QString &sessionId, const QString &requestId);
    // Returns once the sinks have run everything handed over so far.
    void drain();
    // bodyDelivered, once the sinks have run what was handed over before and
    // the burst it came in is settled; the burst ends when the GUI thread is
    // back at its events.
    void reportDelivered(quint64 captureId, quint64 redirectIndex, bool response);

    DevToolsClient *m_client;
    // Shared with the sinks handed out: a reply's chunks may still come after
    // the fetcher has gone.
    std::shared_ptr<BodyHandOff> m_handOff;
    bool m_burstEndQueued = false;
    SinkFactory m_factory;
    qint64 m_limit = 64 * 1024 * 1024;
    // Paused bodies by the engine's request id, which is one across its sessions: a
    // dedicated worker's requests are paused on its page's session and announced,
    // and so reported, on its own.
    QHash<QString, Held> m_held;          // text bodies read while paused
    QHash<QString, QString> m_reading;    // paused bodies being read -> their session
    QHash<QString, TrackedResponse> m_waiting; // finished while still being read
    QHash<QString, Fetching> m_fetching; // Network.getResponseBody replies awaited
};
