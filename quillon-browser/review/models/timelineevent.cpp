/*
 * Turns a TimelineEvent into what QML reads: a name and a value for each field number, a map
 * joining the two, and the derived identity and time texts. The name table depends on the order of
 * the enum, while the value switch works by enumerator, so a new field has to be added to all
 * three together.
 */
#include "review/models/timelineevent.h"

#include <QDateTime>

#include <array>

QByteArray timelineEventFieldName(int field)
{
    // Indexed by the enum's value: 4, SubtypeField, gives "subtype". An extra name does not
    // compile, but a forgotten one leaves a null pointer at the end.
    static const std::array<const char *, TimelineEventFieldCount> names = {
        "stableId", "source",    "timestampUtcMs", "timestampUtc", "subtype",
        "title",    "secondary", "domainOrHost",   "profile",      "iconKey",
        "runId",    "sequence",  "evidenceRowId",  "cocEventId"};
    if (field < 0 || field >= TimelineEventFieldCount)
        return {};
    return QByteArray(names[std::size_t(field)]);
}

QVariant timelineEventValue(const TimelineEvent &event, int field)
{
    switch (field) {
    case StableIdField:
        return event.stableId;
    case SourceField:
        return event.source;
    case TimestampUtcMsField:
        return event.timestampUtcMs;
    case TimestampUtcField:
        return event.timestampUtc;
    case SubtypeField:
        return event.subtype;
    case TitleField:
        return event.title;
    case SecondaryField:
        return event.secondary;
    case DomainOrHostField:
        return event.domainOrHost;
    case ProfileField:
        return event.profile;
    case IconKeyField:
        return event.iconKey;
    case RunIdField:
        return event.runId;
    case SequenceField:
        return event.sequence;
    case EvidenceRowIdField:
        return event.evidenceRowId;
    case CocEventIdField:
        return event.cocEventId;
    default:
        return {};
    }
}

QVariantMap eventToMap(const TimelineEvent &event)
{
    QVariantMap map;
    for (int field = 0; field < TimelineEventFieldCount; ++field)
        map.insert(QString::fromLatin1(timelineEventFieldName(field)),
                   timelineEventValue(event, field));
    return map;
}

// Kind and the matching numbers must be set before the call. Run "r7" with sequence 12 gives
// "cookie:r7:12" for a cookie.
QString timelineStableId(const TimelineEvent &event)
{
    // One pass of arg: a run id holding "%1" stays as it is.
    const QString sequence = QString::number(event.sequence);
    switch (event.kind) {
    case CertificateSource:
        return QStringLiteral("certificate:%1:%2").arg(event.runId, sequence);
    case CookieSource:
        return QStringLiteral("cookie:%1:%2").arg(event.runId, sequence);
    case EvidenceSource:
        return QStringLiteral("evidence:%1").arg(event.evidenceRowId);
    case VideoSource:
        return QStringLiteral("video:coc:%1").arg(event.cocEventId);
    }
    return {};
}

// The pattern pads milliseconds to three digits: 1500 becomes "1970-01-01T00:00:01.500Z".
QString utcMillisToIsoText(qint64 utcMs)
{
    return QDateTime::fromMSecsSinceEpoch(utcMs, Qt::UTC)
        .toString(QStringLiteral("yyyy-MM-ddTHH:mm:ss.zzzZ"));
}
