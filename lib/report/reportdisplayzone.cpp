/*
 * Turns times into report text in two forms, UTC and the configured display zone, and reads a time
 * back out of an evidence identifier. The constructor settles zone and label once, and
 * displayTimeText uses both for each text it makes. The two text methods answer an invalid time
 * with an empty string.
 */
#include "report/reportdisplayzone.h"

#include "database/evidence.h"
#include "foundation/timestamp.h"

#include <QRegularExpression>

namespace {
const QString TimeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
}

ReportDisplayZone::ReportDisplayZone()
{
    const QString id = TimeStamp::DisplayTimeZoneId();
    const bool system = id == QLatin1String("system");
    zone = system ? QTimeZone::systemTimeZone() : QTimeZone(id.toUtf8());
    // Covers an unknown id as well as a system zone Qt can't resolve, so later conversions have a
    // valid zone.
    if (!zone.isValid()) {
        zone = QTimeZone::utc();
        label = QStringLiteral("UTC");
        return;
    }
    const QString zoneId = QString::fromUtf8(zone.id());
    label = system ? QStringLiteral("System (%1)").arg(zoneId) : zoneId;
}

QString ReportDisplayZone::offsetText(const int &offsetSeconds)
{
    // The sign is taken from the raw offset and the digits from its magnitude: -12600 gives
    // "UTC-03:30". Seconds appear only when needed, so 1172 gives "UTC+00:19:32".
    const int magnitude = qAbs(offsetSeconds);
    QString text = QStringLiteral("UTC%1%2:%3")
                       .arg(offsetSeconds < 0 ? QStringLiteral("-") : QStringLiteral("+"))
                       .arg(magnitude / 3600, 2, 10, QLatin1Char('0'))
                       .arg((magnitude % 3600) / 60, 2, 10, QLatin1Char('0'));
    if (magnitude % 60 != 0)
        text += QStringLiteral(":%1").arg(magnitude % 60, 2, 10, QLatin1Char('0'));
    return text;
}

QString ReportDisplayZone::displayTimeText(const QDateTime &time) const
{
    if (!time.isValid())
        return QString();
    // The offset belongs to this moment, not to the zone as such, so daylight saving changes it
    // between two times of one report.
    const QDateTime local = time.toTimeZone(zone);
    const QString offset = offsetText(local.offsetFromUtc());
    // A label that already says the offset (UTC itself, a fixed-offset zone) is not
    // followed by it again.
    const bool saysOffset = label.endsWith(offset)
                            || (local.offsetFromUtc() == 0
                                && label.contains(QLatin1String("UTC")));
    const QString text = local.toString(TimeFormat) + QLatin1Char(' ') + label;
    return saysOffset ? text : text + QLatin1Char(' ') + offset;
}

QDateTime ReportDisplayZone::identifierTime(const QString &evidenceId)
{
    // Anchored at both ends, so surrounding text or a trailing newline prevents a match.
    static const QRegularExpression pattern(
        QStringLiteral("\\A%1([0-9]{8})-([0-9]{9})UTC\\z")
            .arg(QRegularExpression::escape(Evidence::Prefix)));
    const QRegularExpressionMatch match = pattern.match(evidenceId);
    if (!match.hasMatch())
        return QDateTime();
    const QDate date = QDate::fromString(match.captured(1), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(match.captured(2), QStringLiteral("HHmmsszzz"));
    // Eight digits may still name no real day, such as month 13.
    if (!date.isValid() || !time.isValid())
        return QDateTime();
    return QDateTime(date, time, Qt::UTC);
}

QString ReportDisplayZone::utcTimeText(const QDateTime &time, const bool &withSuffix)
{
    if (!time.isValid())
        return QString();
    const QString text = time.toUTC().toString(TimeFormat);
    return withSuffix ? QStringLiteral("%1 UTC").arg(text) : text;
}
