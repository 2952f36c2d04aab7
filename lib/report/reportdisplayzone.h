#pragma once

#include "norvalib_global.h"

#include <QDateTime>
#include <QString>
#include <QTimeZone>

// The display time zone of a report with its label, and the time texts that
// show a time in UTC and in that zone with its offset spelled out.
class NORVALIB_EXPORT ReportDisplayZone
{
public:
    // Reads the configured display zone; an invalid one becomes UTC.
    ReportDisplayZone();

    QTimeZone zone;
    QString label;

    // "yyyy-MM-dd HH:mm:ss.zzz <label> UTC+hh:mm[:ss]", the offset left out where the
    // label already says it; empty for an invalid time.
    QString displayTimeText(const QDateTime &time) const;

    // UTC time encoded in an evidence identifier; invalid when it does not match.
    static QDateTime identifierTime(const QString &evidenceId);
    // "yyyy-MM-dd HH:mm:ss.zzz" in UTC, " UTC" appended with the flag.
    static QString utcTimeText(const QDateTime &time, const bool &withSuffix);

private:
    static QString offsetText(const int &offsetSeconds);
};
