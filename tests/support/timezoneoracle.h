#pragma once

#include <QByteArray>
#include <QDateTime>
#include <QList>
#include <QString>
#include <QStringList>

// The system's own tools as the witness of time-zone arithmetic: coreutils'
// date and zdump run under a chosen TZ, and the switch of this process's
// local time zone (Qt 6.4's local time and QTimeZone::systemTimeZone follow
// TZ after tzset, which both read again at each use).
namespace TimeZoneOracle {

// One change of a zone's offset: the first instant of the new offset.
struct Transition
{
    QDateTime instant;
    int offsetBefore = 0;
    int offsetAfter = 0;
};

// Sets TZ for this process and the tools it starts.
void useZone(const QByteArray &zone);
// Standard output of the program run under TZ=zone in the C locale, trimmed;
// empty when it cannot start or fails.
QString run(const QString &program, const QStringList &arguments, const QByteArray &zone);
// The zone's transitions from the start of firstYear to the start of endYear,
// as "zdump -v" lists them.
QList<Transition> transitions(const QByteArray &zone, int firstYear, int endYear);
// The instant "date -d @seconds" writes in the format under TZ=zone; years up
// to 0 are moved one back, as Qt has no year zero.
QString dateText(qint64 seconds, const QString &format, const QByteArray &zone);

} // namespace TimeZoneOracle
