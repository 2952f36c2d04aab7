#pragma once

#include "harrecorder.h"

#include <QString>

// The keys under which the recorder finds the entry an event belongs to.
class HarCorrelationKeys
{
public:
    // "capture:<id>", or "legacy-request:<request id>" without a capture id.
    static QString correlation(const QString &captureId, quint64 requestId);
    // "<capture id>|request|<index>" or "<capture id>|response|<index>".
    static QString body(const QString &captureId, quint32 direction, qint64 redirectIndex);
    // Where an entry waits for a body and a body waits for its entry: the body
    // key, and for a legacy request also its request id, as every legacy
    // request shares the empty capture id.
    static QString slot(const QString &captureId, quint32 direction, qint64 redirectIndex,
                        quint64 requestId);
    // The identity of one body completion, to refuse duplicates.
    static QString completion(const HarRecorder::BodyReference &reference, quint64 requestId,
                              qint64 requestTime, qint64 responseTime);
};
