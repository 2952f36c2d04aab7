#include "queuedbodycapturesink.h"

#include "enginebridge/bodyhandoff.h"

#include <utility>

QueuedBodyCaptureSink::QueuedBodyCaptureSink(std::shared_ptr<BodyCaptureSink> sink,
                                             std::shared_ptr<BodyHandOff> handOff)
    : m_delivery(std::make_shared<Delivery>())
    , m_handOff(std::move(handOff))
{
    m_delivery->sink = std::move(sink);
}

QueuedBodyCaptureSink::~QueuedBodyCaptureSink() = default;

void QueuedBodyCaptureSink::refuse(Delivery &delivery, const QString &text)
{
    delivery.refusal = text;
    delivery.refused = true;
}

bool QueuedBodyCaptureSink::captureStarted(const BodyCaptureInfo &info)
{
    if (m_delivery->refused)
        return false;
    m_handOff->post([delivery = m_delivery, info] {
        if (!delivery->ended && !delivery->refused && !delivery->sink->captureStarted(info))
            refuse(*delivery, QStringLiteral("the sink refused the body"));
    });
    return true;
}

bool QueuedBodyCaptureSink::chunkCaptured(const BodyCaptureInfo &info, const QByteArray &bytes)
{
    if (m_delivery->refused)
        return false;
    m_handOff->post(
        [delivery = m_delivery, info, bytes] {
            if (!delivery->ended && !delivery->refused
                && !delivery->sink->chunkCaptured(info, bytes))
                refuse(*delivery, QStringLiteral("the sink refused a chunk"));
        },
        bytes.size());
    return true;
}

void QueuedBodyCaptureSink::captureFinished(const BodyCaptureInfo &info,
                                            BodyCaptureEndReason reason, qint64 netError,
                                            quint64 totalBytes, bool finished,
                                            const QString &errorText)
{
    m_handOff->post([delivery = m_delivery, info, reason, netError, totalBytes, finished,
                    errorText] {
        if (delivery->ended)
            return;
        delivery->ended = true;
        if (delivery->refused) {
            delivery->sink->captureFinished(info, BodyCaptureEndReason::ConsumerClosed, netError,
                                            totalBytes, false, delivery->refusal);
        } else {
            delivery->sink->captureFinished(info, reason, netError, totalBytes, finished,
                                            errorText);
        }
    });
}
