#include "harbodyreferences.h"

#include <QRegularExpression>

QString HarBodyReferences::directionName(quint32 direction)
{
    return direction == HarRecorder::RequestBody ? QStringLiteral("request")
                                                 : QStringLiteral("response");
}

QString HarBodyReferences::stateName(quint32 state)
{
    switch (state) {
    case HarRecorder::Complete:
        return QStringLiteral("complete");
    case HarRecorder::Incomplete:
        return QStringLiteral("incomplete");
    default:
        return QStringLiteral("storage-error");
    }
}

bool HarBodyReferences::isComplete(const std::optional<HarRecorder::BodyReference> &reference)
{
    return reference && reference->captureState == HarRecorder::Complete;
}

bool HarBodyReferences::isStorageError(quint32 state)
{
    return state != HarRecorder::Complete && state != HarRecorder::Incomplete;
}

bool HarBodyReferences::isIncomplete(
    const std::optional<HarRecorder::BodyReference> &reference)
{
    return reference && reference->captureState != HarRecorder::Complete;
}

QString HarBodyReferences::validate(const HarRecorder::BodyReference &reference,
                                    quint32 expected)
{
    static const QRegularExpression hexDigest(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    const QString name = directionName(expected);
    if (reference.direction != expected)
        return QStringLiteral("The %1 body reference has the wrong direction.").arg(name);
    if (reference.redirectIndex < 0 || reference.attempt < 0 || reference.capturedSize < 0
        || reference.totalSize < -1)
        return QStringLiteral("The %1 body reference contains a negative identity or size.")
            .arg(name);
    if (expected == HarRecorder::ResponseBody && reference.attempt != 0)
        return QStringLiteral("A response body reference has a non-zero attempt. Chromium "
                              "provides exactly one response segment per redirect index.");
    if (reference.capturedSize >= 1 && reference.captureId.trimmed().isEmpty())
        return QStringLiteral("A non-empty %1 body reference has no capture ID.").arg(name);
    if (reference.totalSize >= 0 && reference.totalSize < reference.capturedSize)
        return QStringLiteral("The %1 body total size is smaller than its captured size.")
            .arg(name);
    if (reference.captureState == HarRecorder::Complete && reference.totalSize >= 0
        && reference.totalSize != reference.capturedSize)
        return QStringLiteral("A complete %1 body has inconsistent total and captured sizes.")
            .arg(name);
    if (!reference.sha256.isEmpty() && !hexDigest.match(reference.sha256).hasMatch())
        return QStringLiteral("The %1 body reference contains an invalid SHA-256 value.")
            .arg(name);
    return {};
}

void HarBodyReferences::attach(std::optional<HarRecorder::BodyReference> &slot,
                               const HarRecorder::BodyReference &reference)
{
    if (!slot || reference.attempt >= slot->attempt)
        slot = reference;
}
