#pragma once

#include "traffic/interception/weburlrequestinterceptor.h"

#include "enginebridge/bodycapturesink.h"

#include <memory>

// Stores one request or response body, chunk by chunk as the engine delivers
// it, in the acquisition database's body store, and at its end reports it to
// the HAR recorder. One sink per body; the engine bridge holds it and calls it
// on its body hand-off worker, one call at a time. The capture state it shares
// with the interceptor is touched under the state's lock only; the store's
// append runs outside it, so that the GUI thread never waits for a commit there.
// Where the state groups whole bodies, a body's start and first chunk are held
// in the state: a body that ends after them is stored with its group on the
// same worker, one that goes on is begun in the store at its second chunk.
class AcquisitionBodyCaptureSink : public BodyCaptureSink
{
public:
    AcquisitionBodyCaptureSink(std::shared_ptr<WebUrlRequestInterceptor::CaptureState> state,
                               quint64 captureId, qint64 requestId);
    ~AcquisitionBodyCaptureSink() override;

    bool captureStarted(const BodyCaptureInfo &info) override;
    bool chunkCaptured(const BodyCaptureInfo &info, const QByteArray &bytes) override;
    void captureFinished(const BodyCaptureInfo &info, BodyCaptureEndReason reason,
                         qint64 netError, quint64 totalBytes, bool finished,
                         const QString &errorText) override;

private:
    bool admits(const BodyCaptureInfo &info) const;

    std::shared_ptr<WebUrlRequestInterceptor::CaptureState> m_state;
    quint64 m_captureId;
    qint64 m_requestId;
};
