#include "displaytimezones.h"

#include <QCoreApplication>
#include <QSet>
#include <QStringList>
#include <QTimeZone>

#include <algorithm>
#include <cstdlib>

namespace {

const QStringList cityRegions = {
    QStringLiteral("Africa"),   QStringLiteral("America"),   QStringLiteral("Antarctica"),
    QStringLiteral("Arctic"),   QStringLiteral("Asia"),      QStringLiteral("Atlantic"),
    QStringLiteral("Australia"), QStringLiteral("Europe"),   QStringLiteral("Indian"),
    QStringLiteral("Pacific")};

QString translated(const char *text)
{
    return QCoreApplication::translate("AppSettings", text);
}

// The zones of the system's zone tables and the fixed-offset "Etc/" zones,
// which those tables leave out although Windows zones (UTC, UTC-11, ...) map
// to them alone.
QList<QByteArray> candidateZones()
{
    QList<QByteArray> zones = QTimeZone::availableTimeZoneIds();
    zones << "Etc/UTC" << "Etc/GMT";
    for (int hours = 1; hours <= 14; ++hours) {
        zones << "Etc/GMT-" + QByteArray::number(hours);
        if (hours <= 12)
            zones << "Etc/GMT+" + QByteArray::number(hours);
    }
    return zones;
}

// Qt's tables name no Windows ids directly: those of the candidate zones,
// sorted as the registry lists its keys.
QList<QByteArray> windowsIds()
{
    QSet<QByteArray> ids;
    for (const QByteArray &zone : candidateZones()) {
        const QByteArray windowsId = QTimeZone::ianaIdToWindowsId(zone);
        if (!windowsId.isEmpty())
            ids.insert(windowsId);
    }
    QList<QByteArray> sorted(ids.cbegin(), ids.cend());
    std::sort(sorted.begin(), sorted.end());
    return sorted;
}

bool byOffsetThenName(const QVariant &left, const QVariant &right)
{
    const QVariantMap a = left.toMap();
    const QVariantMap b = right.toMap();
    const int offsetA = a.value(QStringLiteral("offsetSeconds")).toInt();
    const int offsetB = b.value(QStringLiteral("offsetSeconds")).toInt();
    if (offsetA != offsetB)
        return offsetA < offsetB;
    return QString::localeAwareCompare(a.value(QStringLiteral("name")).toString(),
                                       b.value(QStringLiteral("name")).toString())
        < 0;
}

} // namespace

QString DisplayTimeZones::utcOffsetText(int seconds)
{
    const int absolute = std::abs(seconds);
    QString text = QStringLiteral("UTC%1%2:%3")
                       .arg(seconds < 0 ? QLatin1Char('-') : QLatin1Char('+'))
                       .arg(absolute / 3600, 2, 10, QLatin1Char('0'))
                       .arg(absolute % 3600 / 60, 2, 10, QLatin1Char('0'));
    if (absolute % 60 != 0)
        text += QStringLiteral(":%1").arg(absolute % 60, 2, 10, QLatin1Char('0'));
    return text;
}

QVariantMap DisplayTimeZones::entry(const QString &id, const QString &label, int seconds)
{
    return {{QStringLiteral("id"), id},
            {QStringLiteral("name"), QStringLiteral("(%1) %2").arg(utcOffsetText(seconds), label)},
            {QStringLiteral("offsetSeconds"), seconds}};
}

QString DisplayTimeZones::ianaCityLabel(const QString &zoneId)
{
    const int slash = zoneId.indexOf(QLatin1Char('/'));
    if (slash < 0 || !cityRegions.contains(zoneId.left(slash)))
        return {};
    return zoneId.mid(slash + 1)
        .replace(QLatin1Char('_'), QLatin1Char(' '))
        .replace(QLatin1Char('/'), QStringLiteral(", "));
}

bool DisplayTimeZones::matches(const QVariantMap &entry, const QString &zoneId)
{
    return entry.value(QStringLiteral("id")).toString() == zoneId
        || entry.value(QStringLiteral("aliases")).toStringList().contains(zoneId);
}

QString DisplayTimeZones::windowsIdOf(const QString &zoneId)
{
    const QByteArray id = QTimeZone::ianaIdToWindowsId(zoneId.toUtf8());
    if (!id.isEmpty())
        return QString::fromLatin1(id);
    return QString::fromLatin1(QTimeZone::ianaIdToWindowsId(QTimeZone(zoneId.toUtf8()).id()));
}

QString DisplayTimeZones::windowsZoneName(const QByteArray &defaultId, int seconds)
{
    const QTimeZone zone(defaultId);
    const QString standardName = zone.displayName(QTimeZone::StandardTime, QTimeZone::LongName,
                                                  QLocale());
    const QString city = ianaCityLabel(QString::fromLatin1(defaultId));
    const QString label = city.isEmpty() ? standardName
                                         : QStringLiteral("%1 - %2").arg(city, standardName);
    return QStringLiteral("(%1) %2").arg(utcOffsetText(seconds), label);
}

QVariantList DisplayTimeZones::windowsEntries(const QString &currentId, const QDateTime &now)
{
    const QString selected = windowsIdOf(currentId);
    const bool currentValid = QTimeZone(currentId.toUtf8()).isValid();
    QVariantList entries;
    for (const QByteArray &windowsId : windowsIds()) {
        const QByteArray defaultId = QTimeZone::windowsIdToDefaultIanaId(windowsId);
        const QTimeZone zone(defaultId);
        if (defaultId.isEmpty() || !zone.isValid())
            continue;
        QStringList aliases;
        for (const QByteArray &alias : QTimeZone::windowsIdToIanaIds(windowsId))
            aliases.append(QString::fromLatin1(alias));
        const bool isSelected = QString::fromLatin1(windowsId) == selected && currentValid;
        const int seconds = zone.standardTimeOffset(now);
        entries.append(QVariantMap{
            {QStringLiteral("id"), isSelected ? currentId : QString::fromLatin1(defaultId)},
            {QStringLiteral("name"), windowsZoneName(defaultId, seconds)},
            {QStringLiteral("offsetSeconds"), seconds},
            {QStringLiteral("aliases"), aliases},
            {QStringLiteral("windowsId"), QString::fromLatin1(windowsId)}});
    }
    return entries;
}

QVariantMap DisplayTimeZones::unlistedEntry(const QString &currentId, const QDateTime &now)
{
    const QTimeZone zone(currentId.toUtf8());
    QString label = ianaCityLabel(QString::fromLatin1(zone.id()));
    if (label.isEmpty() && zone.hasTransitions())
        label = zone.displayName(QTimeZone::GenericTime, QTimeZone::LongName, QLocale());
    const int seconds = zone.standardTimeOffset(now);
    if (label.isEmpty())
        label = translated("Coordinated Universal Time") + QLatin1Char(' ')
            + utcOffsetText(seconds).mid(3);
    return entry(currentId, label, seconds);
}

QVariantList DisplayTimeZones::build(const QString &currentId, const QDateTime &now)
{
    QVariantMap utc = entry(QStringLiteral("UTC"), QStringLiteral("UTC"), 0);
    QTimeZone system = QTimeZone::systemTimeZone();
    if (!system.isValid())
        system = QTimeZone::utc();
    const QVariantMap systemEntry =
        entry(QStringLiteral("system"),
              QStringLiteral("%1 (%2)").arg(translated("System time"),
                                            QString::fromLatin1(system.id())),
              system.offsetFromUtc(now));

    bool found = currentId == QLatin1String("UTC") || currentId == QLatin1String("system");
    QVariantList retained;
    for (const QVariant &value : windowsEntries(currentId, now)) {
        const QVariantMap windows = value.toMap();
        if (windows.value(QStringLiteral("windowsId")).toString() == QLatin1String("UTC")) {
            utc.insert(QStringLiteral("aliases"),
                       windows.value(QStringLiteral("aliases")).toStringList()
                           << windows.value(QStringLiteral("id")).toString());
            found = found || matches(utc, currentId);
            continue;
        }
        retained.append(windows);
        found = found || matches(windows, currentId);
    }
    if (!found && QTimeZone(currentId.toUtf8()).isValid())
        retained.append(unlistedEntry(currentId, now));
    std::stable_sort(retained.begin(), retained.end(), byOffsetThenName);
    return QVariantList{utc, systemEntry} + retained;
}
