#include "acquisitionbodycapturesink.h"

#include "interception/capturestate.h"

#include <utility>

AcquisitionBodyCaptureSink::AcquisitionBodyCaptureSink(
    std::shared_ptr<WebUrlRequestInterceptor::CaptureState> state, quint64 captureId,
    qint64 requestId)
    : m_state(std::move(state))
    , m_captureId(captureId)
    , m_requestId(requestId)
{
}

AcquisitionBodyCaptureSink::~AcquisitionBodyCaptureSink() = default;

bool AcquisitionBodyCaptureSink::captureStarted(const BodyCaptureInfo &) { return false; }

bool AcquisitionBodyCaptureSink::chunkCaptured(const BodyCaptureInfo &, const QByteArray &)
{
    return false;
}

void AcquisitionBodyCaptureSink::captureFinished(const BodyCaptureInfo &, BodyCaptureEndReason,
                                                 qint64, quint64, bool, const QString &)
{
}

bool AcquisitionBodyCaptureSink::admits(const BodyCaptureInfo &) const { return false; }
