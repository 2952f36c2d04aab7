#pragma once

#include <QString>

// Stored download names begin with a 21-character UTC stem,
// "yyyyMMdd-HHmmsszzz" followed by "UTC".

// A stem for a new file in directory: strictly later than every stem issued
// before in this process and the beginning of no entry of the folder. Any thread.
QString nextUniqueTimestampStem(const QString &directory);
// The same, as if the clock read nowMsecsSinceEpoch.
QString nextUniqueTimestampStem(const QString &directory, qint64 nowMsecsSinceEpoch);
// The stem, a dot and the original name's extension when that extension is
// acceptable; the stem alone otherwise; empty when stem is no stem.
QString timestampedFileName(const QString &stem, const QString &originalPath);
// The stem a stored file name begins with, or empty.
QString timestampStemOf(const QString &fileName);
bool isTimestampStem(const QString &text);
bool isSafeExtension(const QString &text);
