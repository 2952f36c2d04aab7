#pragma once

#include "enginebridge/enginefidelity.h"
#include "vevovovirlib_global.h"

#include <QString>
#include <QUrl>
#include <QtGlobal>

// How the engine delivers a body.
enum class BodyCaptureDelivery : quint8 {
    Upload = 0,
    Client = 1,
    ReadAndDiscard = 2,
};

// Why a body capture ended.
enum class BodyCaptureEndReason : quint8 {
    Complete = 0,
    Redirect = 1,
    NetworkError = 2,
    SourceError = 3,
    ConsumerClosed = 4,
    Aborted = 5,
    CaptureStopped = 6,
};

VEVOVOVIRLIB_EXPORT QString bodyCaptureDeliveryText(BodyCaptureDelivery delivery);
VEVOVOVIRLIB_EXPORT QString bodyCaptureEndReasonText(BodyCaptureEndReason reason);

// Identifies one body and one chunk of it in every sink call.
struct BodyCaptureInfo
{
    quint64 captureId = 0; // 0: none
    qint64 requestId = 0;
    bool direction = false; // false: request body, true: response body
    BodyCaptureDelivery delivery = BodyCaptureDelivery::Client;
    qint64 redirectIndex = 0;
    qint64 attempt = 0;
    qint64 sequence = 0; // chunk number within the body, from 0
    qint64 offset = 0;   // byte offset of the chunk within the body
    qint64 reserved = 0;
    qint64 requestSendTime = 0;     // engine clock, microseconds; 0: unknown
    qint64 responseHeadersTime = 0; // same clock
    // A response body's size as received, before content decoding; -1 unknown.
    qint64 receivedSize = -1;
    QUrl url;
    EngineFidelityMarks fidelity;
};
