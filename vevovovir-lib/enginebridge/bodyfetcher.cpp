/*
 * Gets captured bodies out of the engine over DevTools and writes each to a sink with the reason
 * it ended. A paused text response is noted in m_reading, then its bytes wait in m_held until
 * captureResponse takes them; a response that finishes before the read does is parked in
 * m_waiting. Other responses within the limit are asked for over Network and stay in m_fetching
 * until the reply. Sink calls go through m_handOff, and reportDelivered queues the bodyDelivered
 * signal behind them.
 */
#include "bodyfetcher.h"

#include "enginebridge/devtoolsclient.h"
#include "enginebridge/queuedbodycapturesink.h"

#include <QJsonArray>
#include <QPointer>

#include <algorithm>
#include <utility>

namespace {

// Resource types whose responses may carry text; streams (EventSource, media)
// are left alone: reading them whole would hold the page.
const char *const kPausedTypes[] = {"Document", "Stylesheet", "Script", "XHR", "Fetch", "Other"};

// Header names are compared without regard to case, as HTTP requires. The first match wins when a
// header is repeated, and a missing header gives an empty string.
QString headerOf(const QJsonArray &headers, const QString &name)
{
    for (const QJsonValue &header : headers) {
        const QJsonObject pair = header.toObject();
        if (pair.value(QStringLiteral("name")).toString().compare(name, Qt::CaseInsensitive) == 0)
            return pair.value(QStringLiteral("value")).toString();
    }
    return {};
}

} // namespace

// Chunks from the client go straight into a BodySinkWriter, so the build stops if the three sizes
// drift apart.
static_assert(BodyFetcher::kChunkSize == DevToolsClient::kChunkSize
              && BodyFetcher::kChunkSize == BodySinkWriter::kChunkSize);

BodyFetcher::BodyFetcher(DevToolsClient *client, QObject *parent)
    : QObject(parent)
    , m_client(client)
    , m_handOff(std::make_shared<BodyHandOff>())
{
}

// The settled tasks capture a raw this, so they must have run before the object is destroyed. The
// queued emits they leave behind are dropped by Qt along with the object.
BodyFetcher::~BodyFetcher()
{
    // Every report queued on the worker reaches this object before it goes.
    drain();
}

void BodyFetcher::drain()
{
    m_handOff->drain();
}

// The signal takes two hops: the settled task runs on the worker after the sink calls queued
// before it and after the settle, then posts the emit back to this object's thread.
void BodyFetcher::reportDelivered(quint64 captureId, quint64 redirectIndex, bool response)
{
    m_handOff->postSettled([this, captureId, redirectIndex, response] {
        QMetaObject::invokeMethod(
            this, [this, captureId, redirectIndex, response] {
                emit bodyDelivered(captureId, redirectIndex, response);
            },
            Qt::QueuedConnection);
    });
    // The bodies handed over before the GUI thread goes back to its events make
    // one burst.
    if (m_burstEndQueued)
        return;
    // With three bodies reported in one event handler, only the first gets this far, so one queued
    // call ends the burst for all three and the settle is not run per body.
    m_burstEndQueued = true;
    QMetaObject::invokeMethod(
        this, [this] {
            // Without this reset the next reported body would queue no burst end, and its report
            // would wait on the worker until a drain.
            m_burstEndQueued = false;
            m_handOff->endBurst();
        },
        Qt::QueuedConnection);
}

void BodyFetcher::setSinkFactory(SinkFactory factory) { m_factory = std::move(factory); }

void BodyFetcher::setSinkSettle(std::function<void()> settle)
{
    m_handOff->setSettle(std::move(settle));
}

void BodyFetcher::setCaptureLimit(qint64 bytes)
{
    // For example, 0 becomes 1 and 100000000 becomes 75000000.
    m_limit = std::clamp<qint64>(bytes, 1, kMaximumLimit);
}

qint64 BodyFetcher::captureLimit() const { return m_limit; }

QString BodyFetcher::fetchKey(const QString &sessionId, const QString &requestId)
{
    // The control character keeps the two parts apart: session "a" with request "bc" and session
    // "ab" with request "c" get different keys. It also lets endSession find the fetches of one
    // session by prefix.
    return sessionId + QChar(0x1f) + requestId;
}

bool BodyFetcher::isTextType(const QString &mimeType)
{
    // Parameters are cut off first, so "Text/HTML; charset=utf-8" is tested as "text/html". An
    // empty type matches none of the tests below and counts as not text.
    const QString type = mimeType.section(QLatin1Char(';'), 0, 0).trimmed().toLower();
    // The suffix tests catch structured types such as application/atom+xml and
    // application/problem+json, and the contains tests catch variants such as
    // application/x-javascript.
    return type.startsWith(QLatin1String("text/")) || type.endsWith(QLatin1String("+xml"))
           || type.endsWith(QLatin1String("+json")) || type.contains(QLatin1String("javascript"))
           || type.contains(QLatin1String("ecmascript"))
           || type == QLatin1String("application/json")
           || type == QLatin1String("application/xml")
           || type == QLatin1String("application/x-www-form-urlencoded")
           || type == QLatin1String("image/svg+xml");
}

QJsonObject BodyFetcher::textInterceptionParams()
{
    // A Fetch pattern names a single resource type, so each type needs an entry of its own. The
    // Response stage pauses once the headers are in but before the body is delivered, which is
    // when it can still be read as raw bytes.
    QJsonArray patterns;
    for (const char *type : kPausedTypes) {
        patterns.append(QJsonObject{{QStringLiteral("urlPattern"), QStringLiteral("*")},
                                    {QStringLiteral("resourceType"), QString::fromLatin1(type)},
                                    {QStringLiteral("requestStage"), QStringLiteral("Response")}});
    }
    return QJsonObject{{QStringLiteral("patterns"), patterns}};
}

void BodyFetcher::releasePaused(const QString &sessionId, const QJsonObject &params)
{
    continuePaused(sessionId, params.value(QStringLiteral("requestId")).toString());
}

void BodyFetcher::handleEvent(const QString &sessionId, const QString &method,
                              const QJsonObject &params)
{
    if (method == QLatin1String("Fetch.requestPaused"))
        onRequestPaused(sessionId, params);
}

void BodyFetcher::onRequestPaused(const QString &sessionId, const QJsonObject &params)
{
    // The two ids are not interchangeable. The Fetch id names this pause and is needed to read and
    // continue it; the network id becomes the key in m_reading and m_held, where captureResponse
    // looks it up as devToolsRequestId.
    const QString fetchId = params.value(QStringLiteral("requestId")).toString();
    const QString networkId = params.value(QStringLiteral("networkId")).toString();
    const int status = params.value(QStringLiteral("responseStatusCode")).toInt();
    const QJsonArray headers = params.value(QStringLiteral("responseHeaders")).toArray();
    const QString length = headerOf(headers, QStringLiteral("content-length"));
    // Statuses 300 to 399 go on unread, while error pages are read: a 404 with text/html passes, a
    // 304 does not. An event without a status gives 0 and fails too. A missing content-length does
    // not rule a body out.
    const bool readable = !networkId.isEmpty() && status >= 200 && (status < 300 || status >= 400)
                          && !params.contains(QStringLiteral("responseErrorReason"))
                          && isTextType(headerOf(headers, QStringLiteral("content-type")))
                          && (length.isEmpty() || length.toLongLong() <= m_limit);
    // A paused response that is not read must still be continued, or the page would keep waiting
    // for it.
    if (!readable) {
        continuePaused(sessionId, fetchId);
        return;
    }
    readPausedBody(sessionId, fetchId, networkId);
}

void BodyFetcher::readPausedBody(const QString &sessionId, const QString &fetchId,
                                 const QString &key)
{
    // Entered before the command is sent, so that captureResponse finds the read under way if the
    // response finishes before the reply.
    m_reading.insert(key, sessionId);
    const QPointer<BodyFetcher> self(this);
    // Held in the decoded chunks as they come: the sink is known only later.
    auto chunks = std::make_shared<QList<QByteArray>>();
    // The first callback collects the chunks and the second closes the read, so both share one
    // list.
    m_client->sendForBody(
        QStringLiteral("Fetch.getResponseBody"), QJsonObject{{QStringLiteral("requestId"), fetchId}},
        sessionId,
        {[chunks](const QByteArray &chunk) { chunks->append(chunk); },
         [this, self, key, sessionId, chunks](const QJsonObject &result, const QString &error) {
             // Its body may have ended meanwhile (session gone, capture stopped).
             if (!self || !m_reading.remove(key))
                 return;
             Held held;
             held.sessionId = sessionId;
             // Tells a body that was read and is empty from the default Held that captureResponse
             // gets when nothing was stored under the key.
             held.read = true;
             held.error = error;
             held.chunks = std::move(*chunks);
             // A reply as text has already been through the engine's decoding, so it is kept as an
             // error and not as the body.
             if (error.isEmpty() && !result.value(QStringLiteral("base64Encoded")).toBool())
                 held.error = QStringLiteral("the engine returned the paused body as text");
             // The order matters: the key has left m_reading and the body is in m_held, so
             // captureResponse below goes past its wait and finds the bytes.
             m_held.insert(key, held);
             if (m_waiting.contains(key))
                 captureResponse(m_waiting.take(key));
         }});
    // The engine runs a session's commands in order: the body read has begun when
    // the request goes on, and the engine holds the bytes until the read has them.
    // Waiting for the reply first would keep the connection held a round trip longer.
    continuePaused(sessionId, fetchId);
}

void BodyFetcher::continuePaused(const QString &sessionId, const QString &fetchId)
{
    // With nothing but the id, the response goes on to the page unchanged.
    m_client->send(QStringLiteral("Fetch.continueRequest"),
                   QJsonObject{{QStringLiteral("requestId"), fetchId}}, sessionId);
}

void BodyFetcher::endSession(const QString &sessionId, BodyCaptureEndReason reason,
                             const QString &errorText)
{
    // No response is waiting for these bodies, since a waiting one takes its body as soon as the
    // read ends. They can go without a report.
    m_held.removeIf([&sessionId](const auto &held) { return held->sessionId == sessionId; });
    // keys() gives a copy, which the loop needs because it removes entries from m_reading. A reply
    // that comes after the removal finds no key and is ignored.
    const QStringList reading = m_reading.keys(sessionId);
    for (const QString &key : reading) {
        m_reading.remove(key);
        if (m_waiting.contains(key))
            endResponse(m_waiting.take(key), reason, 0, errorText);
    }
    // The separator belongs to the prefix: without it, ending session "12" would also end the
    // fetches of session "123".
    const QString prefix = sessionId + QChar(0x1f);
    const QStringList fetching = m_fetching.keys();
    for (const QString &key : fetching) {
        if (key.startsWith(prefix))
            endFetch(m_fetching.take(key), reason, errorText);
    }
}

int BodyFetcher::pendingBodyCount() const
{
    // A body waiting for its read is counted with the read.
    return int(m_held.size() + m_reading.size() + m_fetching.size());
}

std::shared_ptr<BodyCaptureSink> BodyFetcher::sinkFor(quint64 captureId, qint64 requestId,
                                                      const QUrl &url) const
{
    // A null sink means nobody wants this body. The callers then drop it without a bodyDelivered
    // signal.
    auto sink = m_factory ? m_factory(captureId, requestId, url) : nullptr;
    if (!sink)
        return nullptr;
    return std::make_shared<QueuedBodyCaptureSink>(std::move(sink), m_handOff);
}

BodyCaptureInfo BodyFetcher::responseInfo(const TrackedResponse &response) const
{
    // Holds what is the same however a response body ends. The callers add the fidelity mark for
    // their own case to the copy they get.
    BodyCaptureInfo info;
    info.captureId = response.captureId;
    info.requestId = response.requestId;
    info.direction = true;
    info.delivery = BodyCaptureDelivery::Client;
    info.redirectIndex = qint64(response.redirectIndex);
    info.requestSendTime = response.requestSendTime;
    info.responseHeadersTime = response.responseHeadersTime;
    info.receivedSize = response.receivedBodySize;
    info.url = response.url;
    info.fidelity = response.fidelity;
    return info;
}

void BodyFetcher::captureUpload(const ExtendedRequestInfo::Data &request,
                                const QByteArray &bytes, bool complete)
{
    const auto sink = sinkFor(request.captureId, request.requestId, request.requestUrl);
    if (!sink)
        return;
    BodyCaptureInfo info;
    info.captureId = request.captureId;
    info.requestId = request.requestId;
    info.direction = false;
    info.delivery = BodyCaptureDelivery::Upload;
    info.redirectIndex = qint64(request.redirectIndex);
    info.url = request.requestUrl;
    info.fidelity = request.fidelity;
    if (complete) {
        deliver(*sink, info, bytes, BodyCaptureEndReason::Complete, 0, quint64(bytes.size()), true,
                {});
    } else {
        // The parts that were reported still reach the sink, but with finished false and a total
        // of 0 instead of their partial size.
        deliver(*sink, info, bytes, BodyCaptureEndReason::SourceError, 0, 0, false,
                QStringLiteral("the engine did not report every part of the upload"));
    }
    reportDelivered(request.captureId, request.redirectIndex, false);
}

void BodyFetcher::captureResponse(const TrackedResponse &response)
{
    const QString &key = response.devToolsRequestId;
    // The read's reply calls this method again with the parked response, and by then the key is no
    // longer in m_reading.
    if (m_reading.contains(key)) {
        m_waiting.insert(key, response);
        return;
    }
    // Taken before the sink is asked for, so that the held bytes are freed even when there is no
    // sink. If nothing was held, the default Held has no error and read false, which leads on to
    // the limit check and the network fetch.
    const Held held = m_held.take(key);
    const auto sink = sinkFor(response.captureId, response.requestId, response.url);
    if (!sink)
        return;
    BodyCaptureInfo info = responseInfo(response);
    // A failed paused read is final: the body is not asked for again over Network, which would
    // give the text re-encoded.
    if (!held.error.isEmpty()) {
        addEngineFidelity(info.fidelity, EngineFidelity::BodyUnavailable);
        deliver(*sink, info, {}, BodyCaptureEndReason::SourceError, 0, 0, false, held.error);
    } else if (held.read) {
        BodySinkWriter writer(*sink, info);
        for (const QByteArray &chunk : held.chunks)
            writer.write(chunk);
        // The held chunks are already decoded bytes. The made-up base64 flag steers finishResponse
        // past its text branch to the check of the byte count.
        finishResponse(response, writer, {{QStringLiteral("base64Encoded"), true}});
        return;
    } else if (response.decodedBodySize > m_limit) {
        // A body of exactly the limit is still fetched. With the default limit of 67108864, one of
        // 70000000 bytes ends here without bytes, but its real size is passed on as the total.
        addEngineFidelity(info.fidelity, EngineFidelity::BodyOverCaptureLimit);
        deliver(*sink, info, {}, BodyCaptureEndReason::SourceError, 0,
                quint64(response.decodedBodySize), false,
                QStringLiteral("body of %1 bytes exceeds the capture limit of %2 bytes")
                    .arg(response.decodedBodySize)
                    .arg(m_limit));
    } else {
        fetchFromNetwork(response, info, sink);
        return;
    }
    // Reached only by the two branches that delivered here. The others return early because
    // finishResponse or the network reply reports the body, and a second report would emit the
    // signal twice.
    reportDelivered(response.captureId, response.redirectIndex, true);
}

void BodyFetcher::fetchFromNetwork(const TrackedResponse &response, BodyCaptureInfo info,
                                   std::shared_ptr<BodyCaptureSink> sink)
{
    // The sink takes the body as the reply arrives.
    auto writer = std::make_shared<BodySinkWriter>(*sink, info);
    const QString key = fetchKey(response.devToolsSessionId, response.devToolsRequestId);
    // Must be in place before the command is sent, since the reply only counts while its entry is
    // here.
    m_fetching.insert(key, {response, writer});
    // Both callbacks capture the sink as well as the writer, because the writer was built from a
    // plain reference to it.
    m_client->sendForBody(
        QStringLiteral("Network.getResponseBody"),
        QJsonObject{{QStringLiteral("requestId"), response.devToolsRequestId}},
        response.devToolsSessionId,
        {[sink, writer](const QByteArray &chunk) { writer->write(chunk); },
         [this, self = QPointer<BodyFetcher>(this), key, response, sink,
          writer](const QJsonObject &result, const QString &error) {
             if (!self)
                 return;
             // The key alone is not enough: if this fetch was ended and the same request fetched
             // again, the entry belongs to the newer writer and must be left to its own reply.
             const auto fetching = m_fetching.constFind(key);
             if (fetching == m_fetching.cend() || fetching->writer != writer)
                 return; // ended before the reply came
             // Once erased, the body is no longer pending, so endSession and endPending cannot
             // finish it a second time.
             m_fetching.erase(fetching);
             if (!error.isEmpty()) {
                 writer->addFidelity(EngineFidelity::BodyUnavailable);
                 writer->finish(BodyCaptureEndReason::SourceError, 0, 0, false,
                                QStringLiteral("the engine did not give the body: %1").arg(error));
                 reportDelivered(response.captureId, response.redirectIndex, true);
                 return;
             }
             finishResponse(response, *writer, result);
         }});
}

void BodyFetcher::finishResponse(const TrackedResponse &response, BodySinkWriter &writer,
                                 const QJsonObject &result)
{
    // A received size of 0 or less gives nothing to compare with. Received 5000 and given 1200
    // ends as a source error with a total of 5000; received 0 and given 1200 ends complete with
    // 1200.
    const qint64 received = response.decodedBodySize;
    const qint64 given = writer.written();
    if (!result.value(QStringLiteral("base64Encoded")).toBool()) {
        // Text the engine decoded and wrote as UTF-8: not the bytes the server sent.
        // Empty text is what the engine answers when it kept nothing, even for a
        // body the page did receive (seen for a service worker's own fetch).
        const QByteArray text = result.value(QStringLiteral("body")).toString().toUtf8();
        // The text still goes to the sink, but the end says SourceError and not finished, so it
        // does not pass for the server's bytes.
        writer.write(text);
        writer.addFidelity(EngineFidelity::BodyUnavailable);
        writer.finish(BodyCaptureEndReason::SourceError, 0, 0, false,
                      text.isEmpty() ? QStringLiteral("the engine kept no body for this response")
                                     : QStringLiteral("the engine gave the body as re-encoded text"));
    } else if (received > 0 && received != given) {
        // The engine no longer holds what the page received (Blink drops the data
        // of an image it cannot decode): never pass a shorter body as complete.
        writer.addFidelity(EngineFidelity::BodyUnavailable);
        writer.finish(BodyCaptureEndReason::SourceError, 0, quint64(received), false,
                      QStringLiteral("the engine gave %1 of the %2 bytes received")
                          .arg(given)
                          .arg(received));
    } else {
        writer.finish(BodyCaptureEndReason::Complete, 0, quint64(given), true, {});
    }
    reportDelivered(response.captureId, response.redirectIndex, true);
}

void BodyFetcher::endResponse(const TrackedResponse &response, BodyCaptureEndReason reason,
                              qint64 netError, const QString &errorText)
{
    // A redirect hop's request id goes on with the next hop, whose body may be held.
    if (!response.isRedirect) {
        // Drops a body that no response will claim now. If its read is still running, the missing
        // m_reading key makes the reply be ignored.
        m_held.remove(response.devToolsRequestId);
        m_reading.remove(response.devToolsRequestId);
    }
    const auto sink = sinkFor(response.captureId, response.requestId, response.url);
    if (!sink)
        return;
    BodyCaptureInfo info = responseInfo(response);
    addEngineFidelity(info.fidelity, reason == BodyCaptureEndReason::Redirect
                                         ? EngineFidelity::RedirectBodyUnavailable
                                         : EngineFidelity::BodyUnavailable);
    deliver(*sink, info, {}, reason, netError, 0, false, errorText);
    reportDelivered(response.captureId, response.redirectIndex, true);
}

void BodyFetcher::endPending(BodyCaptureEndReason reason, const QString &errorText)
{
    // The map is emptied before the bodies are ended, so a reply that comes later finds no entry
    // and returns.
    const QHash<QString, Fetching> fetching = std::exchange(m_fetching, {});
    for (const Fetching &pending : fetching)
        endFetch(pending, reason, errorText);
    const QHash<QString, TrackedResponse> waiting = std::exchange(m_waiting, {});
    for (const TrackedResponse &response : waiting)
        endResponse(response, reason, 0, errorText);
    // Held and paused reads belong to responses the tracker has ended by now.
    m_reading.clear();
    m_held.clear();
    // The capture's stop must find every body already in its sink.
    drain();
}

void BodyFetcher::endFetch(const Fetching &pending, BodyCaptureEndReason reason,
                           const QString &errorText)
{
    // Chunks the writer has already taken are not called back; the mark and the unfinished end
    // tell that the body is not whole.
    pending.writer->addFidelity(EngineFidelity::BodyUnavailable);
    // A negative size counts as 0, because the cast below would turn -1 into 18446744073709551615.
    const qint64 size = std::max<qint64>(pending.response.decodedBodySize, 0);
    pending.writer->finish(reason, 0, quint64(size), false, errorText);
    reportDelivered(pending.response.captureId, pending.response.redirectIndex, true);
}

void BodyFetcher::deliver(BodyCaptureSink &sink, BodyCaptureInfo info, const QByteArray &bytes,
                          BodyCaptureEndReason reason, qint64 netError, quint64 totalBytes,
                          bool finished, const QString &errorText)
{
    BodySinkWriter writer(sink, std::move(info));
    // Unlike in a streamed fetch, the net error and the total are known here before the first
    // byte, so the writer gets them up front.
    writer.expect(netError, totalBytes);
    writer.write(bytes);
    writer.finish(reason, netError, totalBytes, finished, errorText);
}
