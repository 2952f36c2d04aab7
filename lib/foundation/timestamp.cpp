#include "foundation/timestamp.h"

#include "foundation/systemvars.h"

#include <QCoreApplication>
#include <QReadLocker>
#include <QReadWriteLock>
#include <QRegularExpression>
#include <QTimeZone>
#include <QWriteLocker>

namespace {

const QString SystemZoneId = QStringLiteral("system");
const QString UtcZoneId = QStringLiteral("UTC");
const QString GuiFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");

struct DisplayZone
{
    QReadWriteLock lock;
    QString id = UtcZoneId;
};

// Built on first use so that static initialisers elsewhere may already call in.
DisplayZone &displayZone()
{
    static DisplayZone zone;
    return zone;
}

QTimeZone resolveZone(const QString &id)
{
    if (id == SystemZoneId) {
        const QTimeZone system = QTimeZone::systemTimeZone();
        return system.isValid() ? system : QTimeZone::utc();
    }
    const QTimeZone zone(id.toUtf8());
    return zone.isValid() ? zone : QTimeZone::utc();
}

QTimeZone resolveDisplayZone()
{
    return resolveZone(TimeStamp::DisplayTimeZoneId());
}

QString formatInLocale(const QDateTime &time, const QString &pattern)
{
    const QDateTime local = time.toTimeZone(resolveDisplayZone());
    return SystemVars::GetInstance()->locale.toString(local, pattern);
}

} // namespace

QString TimeStamp::RawUTC()
{
    return RawUTC(QDateTime::currentDateTimeUtc());
}

QString TimeStamp::RawUTC(const QDateTime &time)
{
    return time.toUTC().toString(QLatin1String(_format));
}

QDateTime TimeStamp::FromRawUTC(const QString &text)
{
    // Only ASCII digits: the date and time parsers alone would let signs and
    // other scripts' digits through.
    static const QRegularExpression rawForm(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9]{8}-[0-9]{9}")));
    if (!rawForm.match(text).hasMatch())
        return {};
    const QDate date = QDate::fromString(text.left(8), QStringLiteral("yyyyMMdd"));
    const QTime time = QTime::fromString(text.mid(9), QStringLiteral("HHmmsszzz"));
    if (!date.isValid() || !time.isValid())
        return {};
    return QDateTime(date, time, Qt::UTC);
}

QString TimeStamp::ForFileName(const QString &prefix)
{
    return ForFileName(prefix, RawUTC());
}

QString TimeStamp::ForFileName(const QString &prefix, const QString &stamp)
{
    return QStringLiteral("%1%2UTC").arg(prefix, stamp);
}

QDateTime TimeStamp::FromFileName(const QString &prefix, const QString &name)
{
    QString raw = name;
    if (!prefix.isEmpty())
        raw.remove(prefix);
    raw.remove(UtcZoneId);
    return FromRawUTC(raw);
}

QString TimeStamp::ForGUI(const QDateTime &time)
{
    return time.toString(GuiFormat);
}

QString TimeStamp::ForGUIShort(const QDateTime &time)
{
    return time.toString(QStringLiteral("dd/MM/yy HH:mm"));
}

QString TimeStamp::ForGUIUTC(const QDateTime &time, const bool withSuffix)
{
    const QString text = time.toUTC().toString(GuiFormat);
    return withSuffix ? text + QStringLiteral(" UTC") : text;
}

QString TimeStamp::ForGUIDisplay(const QDateTime &time, const bool withZoneName)
{
    const QString text = time.toTimeZone(resolveDisplayZone()).toString(GuiFormat);
    return withZoneName ? text + QLatin1Char(' ') + DisplayTimeZoneName() : text;
}

QString TimeStamp::ForGUIClock(const QDateTime &time)
{
    return formatInLocale(time, QStringLiteral("ddd MMM dd yyyy - HH:mm:ss"));
}

QString TimeStamp::ForGrid(const QDateTime &time)
{
    return formatInLocale(time, QStringLiteral("dd MMM yyyy - HH:mm:ss"));
}

QString TimeStamp::DurationForGUI(const QTime &time)
{
    return QCoreApplication::translate("SystemVars", "%1 hours and %2 minutes and %3 seconds")
        .arg(QString::number(time.hour()), QString::number(time.minute()),
             QString::number(time.second()));
}

QString TimeStamp::formatMilliseconds(const qint64 milliseconds)
{
    const auto hours = static_cast<qint32>(milliseconds / 3600000);
    const auto minutes = static_cast<qint32>((milliseconds / 60000) % 60);
    const auto seconds = static_cast<qint32>((milliseconds / 1000) % 60);
    const QLatin1Char zero('0');
    return QStringLiteral("%1:%2:%3")
        .arg(hours, 2, 10, zero)
        .arg(minutes, 2, 10, zero)
        .arg(seconds, 2, 10, zero);
}

QString TimeStamp::DisplayTimeZoneId()
{
    DisplayZone &zone = displayZone();
    QReadLocker locker(&zone.lock);
    return zone.id;
}

QString TimeStamp::DisplayTimeZoneName()
{
    const QString id = DisplayTimeZoneId();
    const QString name = QString::fromUtf8(resolveZone(id).id());
    return id == SystemZoneId ? QStringLiteral("System (%1)").arg(name) : name;
}

void TimeStamp::SetDisplayTimeZone(const QString &identifier)
{
    DisplayZone &zone = displayZone();
    QWriteLocker locker(&zone.lock);
    const QString trimmed = identifier.trimmed();
    if (trimmed.compare(SystemZoneId, Qt::CaseInsensitive) == 0)
        zone.id = SystemZoneId;
    else if (!trimmed.isEmpty() && QTimeZone(trimmed.toUtf8()).isValid())
        zone.id = trimmed;
    else
        zone.id = UtcZoneId;
}
