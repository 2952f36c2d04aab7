#pragma once

#include <QDateTime>
#include <QJsonValue>
#include <QString>

// A value of an archive answer as text: a string as it stands, a number in
// fixed notation without decimals (200 gives "200"), anything else empty.
QString jsonText(const QJsonValue &value);
// A capture timestamp: exactly 14 digits "yyyyMMddHHmmss" read as UTC; an
// invalid date-time for any other text.
QDateTime parseArchiveTimestamp(const QString &text);
