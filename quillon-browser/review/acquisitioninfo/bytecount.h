#pragma once

#include <QString>
#include <QtGlobal>

// Byte counts as the acquisition windows add and show them.
class ByteCount
{
public:
    // sum + bytes, held at the largest qint64 instead of overflowing; a
    // negative size adds nothing.
    static qint64 saturatingAdd(qint64 sum, qint64 bytes);
    // "1023 B", "1.5 KiB" ... "8192 PiB" in the default locale: one decimal
    // below 10, none above, the unit chosen before rounding.
    static QString text(qint64 bytes);
};
