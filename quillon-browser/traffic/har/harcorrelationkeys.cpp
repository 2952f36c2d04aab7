#include "harcorrelationkeys.h"

#include "harbodyreferences.h"

QString HarCorrelationKeys::correlation(const QString &captureId, quint64 requestId)
{
    return captureId.isEmpty() ? QStringLiteral("legacy-request:%1").arg(requestId)
                               : QStringLiteral("capture:%1").arg(captureId);
}

QString HarCorrelationKeys::body(const QString &captureId, quint32 direction,
                                 qint64 redirectIndex)
{
    return QStringLiteral("%1|%2|%3")
        .arg(captureId, HarBodyReferences::directionName(direction))
        .arg(redirectIndex);
}

QString HarCorrelationKeys::slot(const QString &captureId, quint32 direction,
                                 qint64 redirectIndex, quint64 requestId)
{
    const QString key = body(captureId, direction, redirectIndex);
    return captureId.isEmpty() ? key + QStringLiteral("|legacy-request:%1").arg(requestId) : key;
}

QString HarCorrelationKeys::completion(const HarRecorder::BodyReference &reference,
                                       quint64 requestId, qint64 requestTime,
                                       qint64 responseTime)
{
    QString key = body(reference.captureId, reference.direction, reference.redirectIndex)
                  + QStringLiteral("|%1").arg(reference.attempt);
    if (!reference.captureId.isEmpty())
        return key;
    if (reference.direction == HarRecorder::RequestBody)
        return key + QStringLiteral("|legacy:request:%1").arg(requestId);
    return key
           + QStringLiteral("|legacy:response:%1:%2:%3")
                 .arg(requestId)
                 .arg(requestTime)
                 .arg(responseTime);
}
