/*
 * Checks four-part package versions and orders them by number. Both functions split the text
 * through partsOf; comparing does not validate, so text that is no version still gets an order.
 */
#include "packageversion.h"

#include <QList>
#include <QRegularExpression>
#include <QStringList>

namespace {

constexpr int MaximumPart = 65535;

QList<int> partsOf(const QString &version)
{
    QList<int> parts;
    for (const QString &part : version.split(QLatin1Char('.')))
        parts.append(part.toInt());
    return parts;
}

} // namespace

bool isValidPackageVersion(const QString &version)
{
    // \A and \z also refuse a trailing newline, which $ would let through. Five digits still admit
    // 99999, so the range is checked below.
    static const QRegularExpression pattern(
        QStringLiteral("\\A(?:0|[1-9][0-9]{0,4})(?:\\.(?:0|[1-9][0-9]{0,4})){3}\\z"));
    if (!pattern.match(version).hasMatch())
        return false;
    for (const int part : partsOf(version)) {
        if (part > MaximumPart)
            return false;
    }
    return true;
}

int compareVersions(const QString &left, const QString &right)
{
    const QList<int> leftParts = partsOf(left);
    const QList<int> rightParts = partsOf(right);
    for (qsizetype i = 0; i < qMax(leftParts.size(), rightParts.size()); ++i) {
        const int a = leftParts.value(i);
        const int b = rightParts.value(i);
        if (a != b)
            return a < b ? -1 : 1;
    }
    return 0;
}
