/*
 * Makes request, response and body records that fit together when they are given the same capture
 * id, redirect index and request id. All times come from the request id through two small
 * functions, so separate calls agree without sharing state. The caller hands the records to the
 * recorder, apart from the response body, for which a helper passes the matching times, and can
 * then read the written document back.
 */
#include "harevents.h"

#include <QCryptographicHash>
#include <QFile>
#include <QJsonDocument>

namespace HarEvents {

HarRecorder::RequestInfo request(const QString &captureId, qint64 redirectIndex,
                                 quint64 requestId, const QString &url, const QString &method,
                                 const QString &rawHeaders)
{
    HarRecorder::RequestInfo info;
    info.captureId = captureId;
    info.redirectIndex = redirectIndex;
    info.requestId = requestId;
    // Wall-clock milliseconds, unlike the engine times below, which are microseconds. Request 7
    // starts 7 ms after the base.
    info.startedMs = kStartedMs + qint64(requestId);
    info.method = method;
    info.url = QUrl(url);
    info.rawHeaders = rawHeaders;
    return info;
}

// Request 7 gives 1000007 here and 1002507 as its response time. response() and
// recordResponseBody() must both use these functions, or the body's times would differ from those
// of its response.
qint64 requestTime(quint64 requestId)
{
    return 1000000 + qint64(requestId);
}

qint64 responseTime(quint64 requestId)
{
    return requestTime(requestId) + 2500;
}

HarRecorder::ResponseInfo response(const QString &captureId, qint64 redirectIndex,
                                   quint64 requestId, const QString &rawHeaders)
{
    HarRecorder::ResponseInfo info;
    info.captureId = captureId;
    info.redirectIndex = redirectIndex;
    info.requestId = requestId;
    info.mimeType = QStringLiteral("text/plain");
    info.rawHeaders = rawHeaders;
    info.remoteAddress = QStringLiteral("192.0.2.10:443");
    info.requestTime = requestTime(requestId);
    info.responseTime = responseTime(requestId);
    return info;
}

// Captured and total size are equal, which describes a body that was not cut short. To describe a
// truncated one, change the fields of the returned copy.
HarRecorder::BodyReference body(const QString &captureId, quint32 direction,
                                qint64 redirectIndex, const QByteArray &bytes, qint64 attempt)
{
    HarRecorder::BodyReference reference;
    reference.captureId = captureId;
    reference.direction = direction;
    reference.redirectIndex = redirectIndex;
    reference.attempt = attempt;
    reference.capturedSize = bytes.size();
    reference.totalSize = bytes.size();
    // As the engine reports a response that came without content coding.
    if (direction == HarRecorder::ResponseBody)
        reference.receivedSize = bytes.size();
    // Lower-case hex, 64 characters, taken from the real bytes, so the digest of an empty body is
    // valid too.
    reference.sha256 = QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
    return reference;
}

bool recordResponseBody(HarRecorder &recorder, quint64 requestId,
                        const HarRecorder::BodyReference &reference)
{
    return recorder.recordResponseBody(requestId, requestTime(requestId),
                                       responseTime(requestId), reference);
}

QJsonObject readDocument(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Broken JSON or an array at the root also ends as an empty object, so a caller cannot tell
    // these cases from a file that did not open.
    return QJsonDocument::fromJson(file.readAll()).object();
}

} // namespace HarEvents
