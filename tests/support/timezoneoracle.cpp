/*
 * Asks the system's zdump and date about time zones and parses the text they print. transitions()
 * and dateText() both go through run(), which puts the zone into the child's environment alone,
 * whereas useZone() changes TZ for this whole process. A failed run is an empty string, which
 * becomes an empty list or an empty text further up.
 */
#include "timezoneoracle.h"

#include "foundation/childprocessenvironment.h"

#include <QProcess>
#include <QRegularExpression>

#include <time.h>

namespace TimeZoneOracle {
namespace {

// A zdump line's universal time and the offset in force at it.
struct ZoneInstant
{
    QDateTime utc;
    int offset = 0;
};

bool readZdumpLine(const QString &line, ZoneInstant *read)
{
    // "Europe/Rome  Sun Mar 31 01:00:00 2024 UT = Sun Mar 31 03:00:00 2024 CEST
    // isdst=1 gmtoff=7200"
    static const QRegularExpression pattern(
        QStringLiteral("^\\S+\\s+\\w{3} (\\w{3})\\s+(\\d+) (\\d{2}:\\d{2}:\\d{2}) (-?\\d+) UT = "
                       ".* gmtoff=(-?\\d+)$"));
    static const QStringList months = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                       "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
    const QRegularExpressionMatch m = pattern.match(line);
    if (!m.hasMatch())
        return false;
    // An unknown month makes indexOf -1 and so month 0, an invalid date that the last check turns
    // into false.
    const QDate date(m.captured(4).toInt(), months.indexOf(m.captured(1)) + 1,
                     m.captured(2).toInt());
    read->utc = QDateTime(date, QTime::fromString(m.captured(3), u"HH:mm:ss"), Qt::UTC);
    read->offset = m.captured(5).toInt();
    return read->utc.isValid();
}

// Astronomical years (date's) as Qt counts them, without a year zero.
QString withoutYearZero(const QString &text)
{
    static const QRegularExpression year(QStringLiteral("^(-?\\d+)(-.*)$"));
    const QRegularExpressionMatch m = year.match(text);
    if (!m.hasMatch() || m.captured(1).toLongLong() > 0)
        return text;
    // "0000-03-01" becomes "-1-03-01": the padding of the year is lost. Text that does not start
    // with a year and a hyphen never gets here.
    return QString::number(m.captured(1).toLongLong() - 1) + m.captured(2);
}

} // namespace

void useZone(const QByteArray &zone)
{
    qputenv("TZ", zone);
    // The C library keeps the zone it has read, so a changed TZ counts for certain only after this
    // call.
    tzset();
}

QString run(const QString &program, const QStringList &arguments, const QByteArray &zone)
{
    QProcessEnvironment environment = ChildProcessEnvironment::sanitized();
    environment.insert(QStringLiteral("TZ"), QString::fromUtf8(zone));
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    // Waits without a time limit; a program that could not start also ends up here, as
    // waitForFinished is then false.
    if (!process.waitForFinished(-1) || process.exitStatus() != QProcess::NormalExit
        || process.exitCode() != 0)
        return {};
    return QString::fromUtf8(process.readAllStandardOutput()).trimmed();
}

QList<Transition> transitions(const QByteArray &zone, int firstYear, int endYear)
{
    const QString output =
        run(QStringLiteral("zdump"),
            {QStringLiteral("-v"), QStringLiteral("-c"),
             QStringLiteral("%1,%2").arg(firstYear).arg(endYear), QString::fromUtf8(zone)},
            zone);
    // zdump lists each transition as the last second before it and its first.
    QList<Transition> found;
    ZoneInstant previous;
    for (const QString &line : output.split(u'\n')) {
        ZoneInstant current;
        if (!readZdumpLine(line, &current))
            continue;
        // For Rome in 2024, 00:59:59 UT with 3600 and 01:00:00 UT with 7200 are one second apart
        // and give one transition at 01:00:00. The offsets are not compared, so a change of name
        // or isdst alone counts too.
        if (previous.utc.isValid() && previous.utc.secsTo(current.utc) == 1)
            found.append({current.utc, previous.offset, current.offset});
        previous = current;
    }
    return found;
}

QString dateText(qint64 seconds, const QString &format, const QByteArray &zone)
{
    return withoutYearZero(
        run(QStringLiteral("date"),
            {QStringLiteral("-d"), QStringLiteral("@%1").arg(seconds), u'+' + format}, zone));
}

} // namespace TimeZoneOracle
