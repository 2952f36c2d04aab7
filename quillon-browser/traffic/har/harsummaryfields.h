#pragma once

#include "traffic/har/harentrysummary.h"
#include "traffic/har/harstreamstate.h"

#include <QByteArray>

// Which HAR values an entry summary keeps, with their caps, and how each is
// stored. Unknown frames and keys keep nothing.
namespace HarSummaryFields {

// One JSON number as the summary sees it.
struct Number
{
    double asDouble = 0;
    bool integer = false; // a signed 64-bit integer, also when written as a double
    qint64 value = 0;
};

Number fromInt64(qint64 value);
Number fromUint64(quint64 value);
Number fromDouble(double value);

HarStringField classifyString(HarFrame frame, const QByteArray &key);
// Bytes collected of a kept string; more set the entry's valueCut.
qsizetype byteCap(HarStringField field);
// Stores a kept string of a summary field (not the text, not a header part).
void storeString(HarEntrySummary *summary, HarStringField field, const QByteArray &bytes,
                 bool cut);

void storeNumber(HarEntrySummary *summary, HarFrame frame, const QByteArray &key,
                 const Number &number);
void storeBool(HarEntrySummary *summary, HarFrame frame, const QByteArray &key, bool value);

} // namespace HarSummaryFields
