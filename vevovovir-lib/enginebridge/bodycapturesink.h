#pragma once

#include "enginebridge/bodycaptureinfo.h"
#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QString>

// Receives one body, chunk by chunk. The bridge calls a sink on its body
// hand-off worker, never on the GUI thread, one call at a time and in order:
// captureStarted once (sequence and offset 0), chunkCaptured with at most 65536
// bytes per call in order, then captureFinished once. A false answer from
// captureStarted or chunkCaptured stops the delivery; the end is still reported
// (reason "consumer closed" after a refused chunk). A sink must therefore not
// need the GUI thread.
class VEVOVOVIRLIB_EXPORT BodyCaptureSink
{
public:
    virtual ~BodyCaptureSink();

    virtual bool captureStarted(const BodyCaptureInfo &info) = 0;
    virtual bool chunkCaptured(const BodyCaptureInfo &info, const QByteArray &bytes) = 0;
    virtual void captureFinished(const BodyCaptureInfo &info, BodyCaptureEndReason reason,
                                 qint64 netError, quint64 totalBytes, bool finished,
                                 const QString &errorText) = 0;
};
