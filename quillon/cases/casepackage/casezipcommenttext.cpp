/*
 * Renders the facts of a closed case as "name: value" lines in UTF-8. Free text passes through
 * escapeReadmeValue(), so that a line break inside a value cannot start a line of its own, and
 * unknown counts or dates become "Unknown". The length is not limited here; CaseZipComment refuses
 * more than 65,535 bytes.
 */
#include "cases/casepackage/casezipcommenttext.h"

namespace {

QString countText(qint64 count)
{
    return count < 0 ? QStringLiteral("Unknown") : QString::number(count);
}

// U+2028 and U+2029 are named because their categories are separators, not control or format.
// Surrogates match neither, so pairs pass through intact.
bool needsUnicodeEscape(QChar unit)
{
    const QChar::Category category = unit.category();
    return category == QChar::Other_Control || category == QChar::Other_Format
           || unit == QChar(0x2028) || unit == QChar(0x2029);
}

} // namespace

// Doubling the backslash keeps the text unambiguous: a line feed becomes \n, while a typed
// backslash and n become \\n. Each continue moves on to the next character, past the code after
// the switch.
QString escapeReadmeValue(const QString &value)
{
    QString escaped;
    escaped.reserve(value.size());
    for (const QChar unit : value) {
        switch (unit.unicode()) {
        case '\\': escaped += QLatin1String("\\\\"); continue;
        case '\n': escaped += QLatin1String("\\n"); continue;
        case '\r': escaped += QLatin1String("\\r"); continue;
        case '\t': escaped += QLatin1String("\\t"); continue;
        default: break;
        }
        if (needsUnicodeEscape(unit))
            escaped += QStringLiteral("\\u%1").arg(unit.unicode(), 4, 16, QLatin1Char('0'));
        else
            escaped += unit;
    }
    return escaped;
}

// A time of 14:30 at offset +02:00 is written as 12:30 with a final Z.
QString utcIsoText(const QDateTime &dateTime)
{
    if (!dateTime.isValid())
        return QStringLiteral("Unknown");
    return dateTime.toUTC().toString(Qt::ISODateWithMs);
}

QByteArray caseZipCommentText(const CaseZipCommentInfo &info)
{
    const QString hash = escapeReadmeValue(info.payloadSha256);
    QStringList lines{
        QStringLiteral("Sablonet Version: ") + escapeReadmeValue(info.version),
        QStringLiteral("Case id: ") + escapeReadmeValue(info.caseId),
        QStringLiteral("Case creation date: ") + utcIsoText(info.creationDate),
        QStringLiteral("Case closure date: ") + utcIsoText(info.closureDate),
        QStringLiteral("Payload name: ") + escapeReadmeValue(info.payloadName),
        QStringLiteral("Payload size: ") + QString::number(info.payloadSize),
        QStringLiteral("Hash algorithm: SHA-256"),
        QStringLiteral("Hash value: ") + hash,
        QStringLiteral("Payload sha256: ") + hash,
        QStringLiteral("Acquisitions count: ") + countText(info.acquisitionCount),
        QStringLiteral("Evidence count: ") + countText(info.evidenceCount),
    };
    for (const QString &note : info.notes)
        lines << QStringLiteral("Note: ") + escapeReadmeValue(note);
    return (lines.join(QLatin1Char('\n')) + QLatin1Char('\n')).toUtf8();
}
