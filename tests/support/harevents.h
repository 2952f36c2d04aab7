#pragma once

#include "traffic/har/harrecorder.h"

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// Events of the HAR recorder as the request interceptor would build them, with
// fixed times so that the documents they give are the same on every run.
namespace HarEvents {

constexpr qint64 kStartedMs = 1741064767089; // 2025-03-04T05:06:07.089Z

HarRecorder::RequestInfo request(const QString &captureId, qint64 redirectIndex,
                                 quint64 requestId, const QString &url,
                                 const QString &method = QStringLiteral("GET"),
                                 const QString &rawHeaders = QString());
// The engine's request time is 1,000,000 µs plus the request id, the response
// headers arrive 2,500 µs later.
HarRecorder::ResponseInfo response(const QString &captureId, qint64 redirectIndex,
                                   quint64 requestId,
                                   const QString &rawHeaders = QStringLiteral(
                                       "HTTP/1.1 200 OK\r\nContent-Type: text/plain\r\n"));
qint64 requestTime(quint64 requestId);
qint64 responseTime(quint64 requestId);
// A complete reference of these bytes, with their SHA-256.
HarRecorder::BodyReference body(const QString &captureId, quint32 direction,
                                qint64 redirectIndex, const QByteArray &bytes,
                                qint64 attempt = 0);
bool recordResponseBody(HarRecorder &recorder, quint64 requestId,
                        const HarRecorder::BodyReference &reference);
// The parsed document, empty when the file is missing or no JSON object.
QJsonObject readDocument(const QString &path);

} // namespace HarEvents
