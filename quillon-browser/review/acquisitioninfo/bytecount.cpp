/*
 * Adds sizes without overflow and writes a size as short text in binary units.
 */
#include "bytecount.h"

#include <QLocale>

#include <array>
#include <limits>

qint64 ByteCount::saturatingAdd(qint64 sum, qint64 bytes)
{
    if (bytes <= 0)
        return sum;
    const qint64 largest = std::numeric_limits<qint64>::max();
    // The room left is compared first, since the sum itself could overflow.
    return sum > largest - bytes ? largest : sum + bytes;
}

QString ByteCount::text(qint64 bytes)
{
    if (bytes < 1024)
        return QStringLiteral("%1 B").arg(qMax<qint64>(bytes, 0));
    static const std::array<const char *, 5> units{"KiB", "MiB", "GiB", "TiB", "PiB"};
    double value = double(bytes) / 1024.0;
    std::size_t unit = 0;
    // 1048576 becomes 1024.0, then 1.0 after one step, giving MiB; PiB has no step above it.
    while (value >= 1024.0 && unit + 1 < units.size()) {
        value /= 1024.0;
        ++unit;
    }
    return QStringLiteral("%1 %2").arg(QLocale().toString(value, 'f', value < 10.0 ? 1 : 0),
                                       QLatin1String(units[unit]));
}
