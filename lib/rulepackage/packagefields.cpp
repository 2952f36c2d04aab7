/*
 * Checks values read from package JSON and computes the digests they are compared with;
 * isLowerHex() insists on lower case because sha256Hex() output is compared as plain text.
 */
#include "packagefields.h"

#include <QCryptographicHash>

#include <cmath>

QString sha256Hex(const QByteArray &bytes)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

bool isLowerHex(const QString &text, int length)
{
    if (text.size() != length)
        return false;
    for (const QChar c : text) {
        const bool digit = c >= QLatin1Char('0') && c <= QLatin1Char('9');
        const bool letter = c >= QLatin1Char('a') && c <= QLatin1Char('f');
        if (!digit && !letter)
            return false;
    }
    return true;
}

bool isJsonIntegerInRange(const QJsonValue &value, qint64 maximum)
{
    // A missing key gives an undefined value, which also stops here instead of reading as 0.
    if (!value.isDouble())
        return false;
    const double number = value.toDouble();
    // With maximum 10, the number 10 passes while 10.5 and 11 do not.
    return std::isfinite(number) && std::floor(number) == number && number >= 0
           && number <= double(maximum);
}
