#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QJsonValue>
#include <QString>

// SHA-256 of the bytes as 64 lower-case hexadecimal digits.
NORVALIB_EXPORT QString sha256Hex(const QByteArray &bytes);

// Exactly length characters, each of 0-9 and a-f.
NORVALIB_EXPORT bool isLowerHex(const QString &text, int length);

// A JSON number (not a string) that is finite, whole and from 0 to maximum.
NORVALIB_EXPORT bool isJsonIntegerInRange(const QJsonValue &value, qint64 maximum);
