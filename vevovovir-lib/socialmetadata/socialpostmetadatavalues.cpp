#include "socialmetadata/socialpostmetadata.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QUrl>
#include <QUrlQuery>

#include <cmath>

namespace {

const int MaximumValueLength = 4096;
const int MaximumIdentifierLength = 256;
const double MaximumExactInteger = 9007199254740991.0; // 2^53 - 1
const qint64 FirstUnixSecond = -62135596800;           // 0001-01-01T00:00:00Z
const qint64 LastUnixSecond = 253402300799;            // 9999-12-31T23:59:59Z

bool isOnlyZeros(const QString &text)
{
    for (const QChar c : text) {
        if (c != QLatin1Char('0'))
            return false;
    }
    return true;
}

bool hasWhiteSpace(const QString &text)
{
    for (const QChar c : text) {
        if (c.isSpace())
            return true;
    }
    return false;
}

QString utcText(const QDateTime &time, const QString &fraction)
{
    const QDateTime utc = time.toUTC();
    // The stated form has four year digits; a shift by the offset can leave them.
    if (utc.date().year() < 1 || utc.date().year() > 9999)
        return QString();
    return utc.toString(QStringLiteral("yyyy-MM-dd'T'HH:mm:ss")) + QLatin1Char('.') + fraction
           + QLatin1Char('Z');
}

} // namespace

QString SocialPostMetadata::scalarText(const QJsonValue &value)
{
    if (value.isString())
        return value.toString();
    if (!value.isDouble())
        return QString();
    const double number = value.toDouble();
    if (!std::isfinite(number) || std::trunc(number) != number)
        return QString();
    if (number > -9223372036854775808.0 && number < 9223372036854775808.0)
        return QString::number(static_cast<qint64>(number));
    return QString::number(number, 'f', 0);
}

QString SocialPostMetadata::normalizeIsoUtc(const QString &text)
{
    static const QRegularExpression pattern = anchoredPattern(
        "([0-9]{4}-[0-9]{2}-[0-9]{2}T[0-9]{2}:[0-9]{2}:[0-9]{2})(?:\\.([0-9]{1,9}))?"
        "(Z|[+-][0-9]{2}:[0-9]{2})");
    const QRegularExpressionMatch match = pattern.match(text);
    if (!match.hasMatch())
        return QString();
    const QDateTime time = QDateTime::fromString(match.captured(1) + match.captured(3),
                                                 Qt::ISODate);
    if (!time.isValid())
        return QString();
    QString fraction = match.captured(2);
    while (fraction.size() > 3 && fraction.endsWith(QLatin1Char('0')))
        fraction.chop(1);
    while (fraction.size() < 3)
        fraction.append(QLatin1Char('0'));
    return utcText(time, fraction);
}

QJsonObject SocialPostMetadata::typedCandidate(const QJsonValue &raw, const QJsonObject &rule,
                                               const QJsonObject &provenance,
                                               const QString &platform)
{
    const QString format = rule.value(QStringLiteral("format")).toString();
    QString text;
    if (!passesFormatGate(raw, format, &text) || text.trimmed().isEmpty()
        || text.size() > MaximumValueLength)
        return QJsonObject();
    if (rule.value(QStringLiteral("name")).toString() == QLatin1String("publishedAt"))
        return publicationCandidate(text, format, provenance);
    if ((format == QLatin1String("text") || format == QLatin1String("profileUrl"))
        && !raw.isString())
        return QJsonObject();
    if (!qualifiesAsIdentifier(text, format))
        return QJsonObject();
    if (format == QLatin1String("profileUrl")) {
        text = profileUrlText(text, platform);
        if (text.isEmpty())
            return QJsonObject();
    }
    return QJsonObject{{"value", text},
                       {"provenance", QJsonArray{provenance}},
                       {"status", "found"}};
}

bool SocialPostMetadata::passesFormatGate(const QJsonValue &raw, const QString &format,
                                          QString *text)
{
    if (format == QLatin1String("boolean")) {
        *text = raw.toBool() ? QStringLiteral("true") : QStringLiteral("false");
        return raw.isBool();
    }
    if (format == QLatin1String("stringId") && !raw.isString())
        return false;
    if (format != QLatin1String("unsignedInteger")) {
        *text = scalarText(raw);
        return true;
    }
    if (raw.isString()) {
        *text = raw.toString();
        return isDigits(*text)
               && (text->size() == 1 || !text->startsWith(QLatin1Char('0')));
    }
    const double number = raw.toDouble(-1.0);
    if (!raw.isDouble() || std::trunc(number) != number || number < 0
        || number > MaximumExactInteger)
        return false;
    *text = QString::number(static_cast<qint64>(number));
    return true;
}

bool SocialPostMetadata::qualifiesAsIdentifier(const QString &text, const QString &format)
{
    const bool numeric = format == QLatin1String("numericId")
                         || format == QLatin1String("instagramMediaId");
    if (!numeric && format != QLatin1String("id") && format != QLatin1String("stringId"))
        return true;
    if (text.size() > MaximumIdentifierLength || text.startsWith(QLatin1Char('-'))
        || isOnlyZeros(text) || hasWhiteSpace(text))
        return false;
    return !numeric || isDigits(text);
}

QJsonObject SocialPostMetadata::publicationCandidate(const QString &text, const QString &format,
                                                     const QJsonObject &provenance)
{
    QJsonObject candidate{{"provenance", QJsonArray{provenance}},
                          {"rawValue", text},
                          {"format", format},
                          {"unit", "unknown"},
                          {"precision", "unknown"}};
    QString utc;
    if (format == QLatin1String("unixSeconds")) {
        utc = unixSecondsUtc(text);
        if (!utc.isEmpty()) {
            candidate.insert(QStringLiteral("precision"), QStringLiteral("second"));
            candidate.insert(QStringLiteral("unit"), QStringLiteral("unixSeconds"));
        }
    } else if (format == QLatin1String("iso8601")) {
        utc = normalizeIsoUtc(text);
        if (!utc.isEmpty())
            addIsoPrecision(text, &candidate);
    }
    candidate.insert(QStringLiteral("value"), utc);
    candidate.insert(QStringLiteral("utc"), utc);
    candidate.insert(QStringLiteral("status"), utc.isEmpty() ? QStringLiteral("unresolved")
                                                             : QStringLiteral("found"));
    if (utc.isEmpty())
        candidate.insert(QStringLiteral("reason"), QStringLiteral("not_explicit_absolute_time"));
    return candidate;
}

void SocialPostMetadata::addIsoPrecision(const QString &text, QJsonObject *candidate)
{
    candidate->insert(QStringLiteral("unit"), QStringLiteral("iso8601"));
    const int dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0) {
        candidate->insert(QStringLiteral("precision"), QStringLiteral("second"));
        return;
    }
    candidate->insert(QStringLiteral("precision"), QStringLiteral("fractional_second"));
    int digits = 0;
    while (dot + 1 + digits < text.size() && text.at(dot + 1 + digits) >= QLatin1Char('0')
           && text.at(dot + 1 + digits) <= QLatin1Char('9'))
        ++digits;
    candidate->insert(QStringLiteral("fractionalDigits"), digits);
}

QString SocialPostMetadata::unixSecondsUtc(const QString &text)
{
    // Digits alone, so that the conversion's own tolerance (blanks, a plus sign)
    // never admits a text the page did not write as plain seconds.
    const QString digits = text.startsWith(QLatin1Char('-')) ? text.mid(1) : text;
    if (!isDigits(digits))
        return QString();
    bool ok = false;
    const qint64 seconds = text.toLongLong(&ok);
    if (!ok || seconds < FirstUnixSecond || seconds > LastUnixSecond)
        return QString();
    const QDateTime time = QDateTime::fromSecsSinceEpoch(seconds, Qt::UTC);
    return time.isValid() ? utcText(time, QStringLiteral("000")) : QString();
}

QString SocialPostMetadata::profileUrlText(const QString &url, const QString &platform)
{
    const QString normalized = normalizeUrl(url, false);
    QUrl result(normalized, QUrl::StrictMode);
    if (normalized.isEmpty() || platformForHost(result.host(QUrl::FullyDecoded)) != platform)
        return QString();
    const QUrl given(url, QUrl::StrictMode);
    if (platform != QLatin1String("facebook")
        || given.path(QUrl::FullyDecoded) != QLatin1String("/profile.php"))
        return normalized;
    const QStringList ids = QUrlQuery(given).allQueryItemValues(QStringLiteral("id"),
                                                                QUrl::FullyDecoded);
    if (ids.isEmpty() || !isDigits(ids.first()) || isOnlyZeros(ids.first()))
        return QString();
    for (const QString &id : ids) {
        if (id != ids.first())
            return QString();
    }
    result.setQuery(QStringLiteral("id=") + ids.first());
    return result.toString(QUrl::FullyEncoded);
}
