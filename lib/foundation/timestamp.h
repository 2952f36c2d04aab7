#pragma once

#include "norvalib_global.h"

#include <QDateTime>
#include <QString>
#include <QTime>

// The single place where instants become text and back. The raw form
// "yyyyMMdd-HHmmsszzz" is always written in UTC; identifiers and time-stamped
// file names carry it. The display zone chosen by the investigator is shared
// state guarded by a read-write lock; every operation may run on any thread.
//
// FromRawUTC and FromFileName return a date-time in UTC: the raw text holds
// the wall-clock fields of a UTC instant, so converting the result to another
// zone gives the right local time.
class NORVALIB_EXPORT TimeStamp
{
public:
    TimeStamp() = delete;

    static QString RawUTC();
    static QString RawUTC(const QDateTime &time);
    static QDateTime FromRawUTC(const QString &text);

    // "<prefix><raw UTC>UTC"
    static QString ForFileName(const QString &prefix);
    static QString ForFileName(const QString &prefix, const QString &stamp);
    // Removes every prefix and "UTC" from the name and parses the rest.
    static QDateTime FromFileName(const QString &prefix, const QString &name);

    static QString ForGUI(const QDateTime &time);
    static QString ForGUIShort(const QDateTime &time);
    static QString ForGUIUTC(const QDateTime &time, const bool withSuffix);
    static QString ForGUIDisplay(const QDateTime &time, const bool withZoneName);
    static QString ForGUIClock(const QDateTime &time);
    static QString ForGrid(const QDateTime &time);
    static QString DurationForGUI(const QTime &time);
    // "HH:mm:ss" of a duration; hours are not wrapped at 24.
    static QString formatMilliseconds(const qint64 milliseconds);

    static QString DisplayTimeZoneId();
    static QString DisplayTimeZoneName();
    // Stores "system", a zone identifier the time-zone database knows, or "UTC".
    static void SetDisplayTimeZone(const QString &identifier);

private:
    static constexpr char _format[] = "yyyyMMdd-HHmmsszzz";
};
