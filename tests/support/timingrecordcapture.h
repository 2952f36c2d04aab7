#pragma once

#include "logcapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// The JSON objects of every "EvidenceTiming" log line captured, in the order
// they were written.
inline QList<QJsonObject> capturedTimingRecords(const LogCapture &capture)
{
    const QString prefix = QStringLiteral("EvidenceTiming ");
    QList<QJsonObject> records;
    for (const QString &message : capture.messages()) {
        if (message.startsWith(prefix))
            records.append(QJsonDocument::fromJson(message.mid(prefix.size()).toUtf8()).object());
    }
    return records;
}

// The "feature" member of each record, in order.
inline QStringList timingFeatures(const QList<QJsonObject> &records)
{
    QStringList features;
    for (const QJsonObject &record : records)
        features.append(record.value(QStringLiteral("feature")).toString());
    return features;
}

// The first record of that feature; empty when there is none.
inline QJsonObject timingRecord(const QList<QJsonObject> &records, const QString &feature)
{
    for (const QJsonObject &record : records) {
        if (record.value(QStringLiteral("feature")).toString() == feature)
            return record;
    }
    return {};
}
