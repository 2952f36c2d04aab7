#pragma once

#include <QDateTime>
#include <QString>
#include <QVariantList>
#include <QVariantMap>

// The display time zones the settings offer: UTC and the system's own zone
// first, then one entry per Windows time zone (the names investigators know
// from the operating system), sorted by standard offset and name. Each entry
// is a map of `id` (the value stored as the display zone), `name`,
// `offsetSeconds` and, for Windows zones and UTC, `aliases` (the further zone
// ids it stands for) and `windowsId`.
//
// Linux has no Windows zone registry: the Windows ids are those of Qt's
// Windows-to-IANA tables, and a zone's name is composed from its standard
// offset, the city of its default zone and that zone's long standard name.
class DisplayTimeZones
{
public:
    // Built anew on each call for the current display zone id.
    static QVariantList build(const QString &currentId,
                              const QDateTime &now = QDateTime::currentDateTimeUtc());

    // "UTC+05:30" for 19800; seconds that are no whole minute are appended.
    static QString utcOffsetText(int seconds);
    // {id, name "(<offset text>) <label>", offsetSeconds}.
    static QVariantMap entry(const QString &id, const QString &label, int seconds);
    // "Argentina, Buenos Aires" for a zone of a continent or ocean area, else empty.
    static QString ianaCityLabel(const QString &zoneId);
    // The entry's id or one of its aliases is the zone id (exact).
    static bool matches(const QVariantMap &entry, const QString &zoneId);
    // The Windows zones in Windows id order; the one the current id belongs to
    // carries the current id when that is a valid zone.
    static QVariantList windowsEntries(const QString &currentId, const QDateTime &now);

private:
    static QString windowsIdOf(const QString &zoneId);
    static QString windowsZoneName(const QByteArray &defaultId, int seconds);
    static QVariantMap unlistedEntry(const QString &currentId, const QDateTime &now);
};
