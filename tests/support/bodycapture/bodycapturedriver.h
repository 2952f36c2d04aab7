#pragma once

#include "traffic/interception/weburlrequestinterceptor.h"

#include "enginebridge/bodycaptureinfo.h"

#include <QByteArray>
#include <QString>
#include <QUrl>

#include <memory>

class AcquisitionDatabase;
class AcquisitionBodyCaptureSink;

// Drives body sinks over a capture state as the engine bridge does: a start,
// chunks of at most 65536 bytes in order, one end.
class BodyCaptureDriver
{
public:
    using State = std::shared_ptr<WebUrlRequestInterceptor::CaptureState>;

    // A capture state bound to the database, accepting, without HAR recorder.
    static State stateOver(const QSharedPointer<AcquisitionDatabase> &database);

    // The descriptor of chunk 0 of a body (redirect index and attempt 0).
    static BodyCaptureInfo info(quint64 captureId, qint64 requestId, bool response,
                                const QUrl &url);
    // The same body's descriptor of the chunk at offset.
    static BodyCaptureInfo chunkInfo(BodyCaptureInfo info, qint64 sequence, qint64 offset);

    // Starts the body and delivers every chunk; false as soon as a call is refused.
    static bool deliver(AcquisitionBodyCaptureSink &sink, const BodyCaptureInfo &info,
                        const QByteArray &bytes);
    // A whole body that ends complete with its size.
    static bool captureComplete(const State &state, const BodyCaptureInfo &info,
                                const QByteArray &bytes);
};
