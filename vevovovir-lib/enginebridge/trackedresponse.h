#pragma once

#include "enginebridge/enginefidelity.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

// One response (a redirect hop's or the final one) as the exchange tracker
// reports it.
struct TrackedResponse
{
    QString devToolsSessionId;
    QString devToolsRequestId;
    quint64 captureId = 0;
    qint64 requestId = 0;
    quint64 redirectIndex = 0;
    QUrl url;
    int status = 0;
    QString mimeType;
    QByteArray headersRaw; // status line (or ":status") and header lines
    QString remoteAddress;
    qint64 requestSendTime = 0;     // engine clock, microseconds; 0: unknown
    qint64 responseHeadersTime = 0; // same clock
    bool fromCache = false;
    bool isRedirect = false;
    QString contentEncoding; // empty or "identity": the body arrives as sent
    qint64 decodedBodySize = -1; // bytes the page received, once the body finished
    // Bytes of the body as they came, before content decoding, once the body
    // finished; -1 when the engine did not report them.
    qint64 receivedBodySize = -1;
    EngineFidelityMarks fidelity;
};
