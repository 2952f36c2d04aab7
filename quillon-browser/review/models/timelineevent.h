#pragma once

#include <QByteArray>
#include <QString>
#include <QVariant>
#include <QVariantMap>

// Which reader an event came from; also its rank among events of equal time.
enum TimelineSourceKind : qint32 {
    CertificateSource = 0,
    CookieSource = 1,
    EvidenceSource = 2,
    VideoSource = 3
};

// Which end of the desktop recording a video event marks.
enum VideoBoundary : qint32 { NoBoundary = 0, RecordingStarted = 1, RecordingEnded = 2 };

// One event of an acquisition's timeline. Fields a source has no value for stay empty or 0.
struct TimelineEvent
{
    QString stableId;
    QString source;
    qint64 timestampUtcMs = 0;
    QString timestampUtc;
    QString subtype;
    QString title;
    QString secondary;
    QString domainOrHost;
    QString profile;
    QString iconKey;
    QString runId;
    qint64 sequence = 0;
    qint64 evidenceRowId = 0;
    qint64 cocEventId = 0;
    // Internal: never a role or a map key.
    TimelineSourceKind kind = CertificateSource;
    VideoBoundary boundary = NoBoundary;
};

// The fields QML sees, in declaration order; a role is Qt::UserRole + 1 + field.
enum TimelineEventField {
    StableIdField,
    SourceField,
    TimestampUtcMsField,
    TimestampUtcField,
    SubtypeField,
    TitleField,
    SecondaryField,
    DomainOrHostField,
    ProfileField,
    IconKeyField,
    RunIdField,
    SequenceField,
    EvidenceRowIdField,
    CocEventIdField,
    TimelineEventFieldCount
};

// The field's key and role name ("stableId" to "cocEventId"); empty outside the range.
QByteArray timelineEventFieldName(int field);
// The event's value of the field: texts as text, numbers as 64-bit integers.
QVariant timelineEventValue(const TimelineEvent &event, int field);
// The fourteen fields under their names.
QVariantMap eventToMap(const TimelineEvent &event);

// The identity of the event from its kind and its own numbers; the prefixes keep equal
// numbers of different sources apart.
QString timelineStableId(const TimelineEvent &event);

// The instant as the timeline writes it: ISO 8601 in UTC with milliseconds and "Z".
QString utcMillisToIsoText(qint64 utcMs);

// Where the desktop recording lies on the UTC axis. When mapped: a path, a duration > 0, a
// start > 0 whose sum with the duration does not overflow, the quality "legacy-estimated"
// and no error. A new one, like one reset on close, holds nothing.
struct RecordingMapping
{
    QString recordingPath;
    QString recordingError;
    QString mappingQuality;
    qint64 recordingStartUtcMs = 0;
    qint64 recordingDurationMs = 0;
    bool mapped = false;
};
