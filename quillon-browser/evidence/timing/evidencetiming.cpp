/*
 * Turns timing records into single log lines and writes durations in two units, so callers only
 * assemble a QJsonObject.
 */
#include "evidence/timing/evidencetiming.h"
#include "evidence/timing/evidencetiminglog.h"

#include <QJsonDocument>

void logEvidenceTiming(QJsonObject record)
{
    record.insert(QStringLiteral("event"), QStringLiteral("evidence_timing"));
    record.insert(QStringLiteral("schema"), 3);
    record.insert(QStringLiteral("scope"), QStringLiteral("evidence"));
    if (!lcEvidenceTiming().isInfoEnabled())
        return;
    // QJsonObject keeps its keys sorted, so the compact text is in key order.
    const QString json = QString::fromUtf8(QJsonDocument(record).toJson(QJsonDocument::Compact));
    // Without noquote, QDebug would put the text in quotes and escape those inside the JSON.
    qCInfo(lcEvidenceTiming).noquote() << QStringLiteral("EvidenceTiming ") + json;
}

void insertTimingDuration(QJsonObject &record, const QString &stem, qint64 nanoseconds)
{
    record.insert(stem + QStringLiteral("Ns"), nanoseconds);
    // 1500000 ns becomes 1.5 ms; dividing as a double keeps the fraction.
    record.insert(stem + QStringLiteral("Ms"), static_cast<double>(nanoseconds) / 1e6);
}
