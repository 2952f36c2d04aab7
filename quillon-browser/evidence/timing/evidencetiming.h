#pragma once

#include <QJsonObject>
#include <QString>
#include <QtGlobal>

// Adds the envelope ("event", "schema", "scope"; they replace members of the
// same key) and writes the record as one information line
// "EvidenceTiming <compact JSON>" on lcEvidenceTiming; nothing when the
// category is off for information messages.
void logEvidenceTiming(QJsonObject record);

// Sets "<stem>Ns" to the nanoseconds and "<stem>Ms" to the same in
// milliseconds, as a real number.
void insertTimingDuration(QJsonObject &record, const QString &stem, qint64 nanoseconds);
