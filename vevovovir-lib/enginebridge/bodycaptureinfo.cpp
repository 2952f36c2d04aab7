/*
 * Maps the delivery and end reason of a body capture to fixed lower-case English texts, with no
 * state and no failure path.
 */
#include "bodycaptureinfo.h"

QString bodyCaptureDeliveryText(BodyCaptureDelivery delivery)
{
    switch (delivery) {
    case BodyCaptureDelivery::Upload:
        return QStringLiteral("upload");
    case BodyCaptureDelivery::Client:
        return QStringLiteral("client");
    case BodyCaptureDelivery::ReadAndDiscard:
        return QStringLiteral("read-and-discard");
    }
    // Reached only by a value that matches no enumerator. Without a default label in the switch,
    // compilers can warn when a new enumerator has no case here.
    return QStringLiteral("unknown");
}

QString bodyCaptureEndReasonText(BodyCaptureEndReason reason)
{
    switch (reason) {
    case BodyCaptureEndReason::Complete:
        return QStringLiteral("complete");
    case BodyCaptureEndReason::Redirect:
        return QStringLiteral("redirect");
    case BodyCaptureEndReason::NetworkError:
        return QStringLiteral("network error");
    case BodyCaptureEndReason::SourceError:
        return QStringLiteral("source error");
    case BodyCaptureEndReason::ConsumerClosed:
        return QStringLiteral("consumer closed");
    case BodyCaptureEndReason::Aborted:
        return QStringLiteral("aborted");
    case BodyCaptureEndReason::CaptureStopped:
        return QStringLiteral("capture stopped");
    }
    // As above, an unmatched value still gives a text, never an empty string.
    return QStringLiteral("unknown");
}
