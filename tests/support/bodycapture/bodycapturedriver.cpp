#include "bodycapturedriver.h"

#include "traffic/interception/acquisitionbodycapturesink.h"
#include "traffic/interception/capturestate.h"

#include "database/acquisitiondatabase.h"

BodyCaptureDriver::State
BodyCaptureDriver::stateOver(const QSharedPointer<AcquisitionDatabase> &database)
{
    auto state = std::make_shared<WebUrlRequestInterceptor::CaptureState>();
    state->database = database;
    return state;
}

BodyCaptureInfo BodyCaptureDriver::info(quint64 captureId, qint64 requestId, bool response,
                                        const QUrl &url)
{
    BodyCaptureInfo info;
    info.captureId = captureId;
    info.requestId = requestId;
    info.direction = response;
    info.delivery = response ? BodyCaptureDelivery::Client : BodyCaptureDelivery::Upload;
    info.requestSendTime = 1000000 + requestId;
    info.responseHeadersTime = info.requestSendTime + 2500;
    info.url = url;
    return info;
}

BodyCaptureInfo BodyCaptureDriver::chunkInfo(BodyCaptureInfo info, qint64 sequence,
                                             qint64 offset)
{
    info.sequence = sequence;
    info.offset = offset;
    return info;
}

bool BodyCaptureDriver::deliver(AcquisitionBodyCaptureSink &sink, const BodyCaptureInfo &info,
                                const QByteArray &bytes)
{
    if (!sink.captureStarted(info))
        return false;
    const qint64 chunk = 65536;
    for (qint64 offset = 0, sequence = 0; offset < bytes.size(); offset += chunk, ++sequence) {
        if (!sink.chunkCaptured(chunkInfo(info, sequence, offset), bytes.mid(offset, chunk)))
            return false;
    }
    return true;
}

bool BodyCaptureDriver::captureComplete(const State &state, const BodyCaptureInfo &info,
                                        const QByteArray &bytes)
{
    AcquisitionBodyCaptureSink sink(state, info.captureId, info.requestId);
    const bool delivered = deliver(sink, info, bytes);
    sink.captureFinished(chunkInfo(info, 0, 0), BodyCaptureEndReason::Complete, 0,
                         quint64(bytes.size()), true, QString());
    return delivered;
}
