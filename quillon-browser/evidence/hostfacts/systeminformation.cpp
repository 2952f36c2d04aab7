/*
 * Collects facts about the running machine and writes them as aligned text lines to one file. Each
 * helper returns finished lines built by fact(), so systemInformation() only joins them: system,
 * processor, memory, time, then one block per network interface. The values come from Qt, from
 * uname() and from files under /proc, and a source that cannot be read yields an empty or zero
 * value instead of stopping the report. Only writeSystemInformation() can fail, when the file
 * cannot be replaced.
 */
#include "evidence/hostfacts/systeminformation.h"

#include "evidence/hostfacts/hostfactslog.h"

#include "foundation/checkedsavefile.h"

#include <QDateTime>
#include <QFile>
#include <QLocale>
#include <QNetworkInterface>
#include <QSysInfo>
#include <QThread>
#include <QTimeZone>

#include <sys/utsname.h>

namespace {

// The caption and its colon are padded to 32 characters, so "OS Name:" gets 24 spaces and its
// value starts in column 33. A longer caption is not cut; its value then follows directly.
QString fact(const QString &caption, const QString &value)
{
    return (caption + QLatin1Char(':')).leftJustified(32) + value + QLatin1Char('\n');
}

// An unreadable file and an empty one both give an empty array, which the callers turn into empty
// or zero facts. Files under /proc report a size of 0, so the content has to be read to its end
// and not by size.
QByteArray fileContent(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

// The first value of a "key: value" line of /proc/cpuinfo or /proc/meminfo.
QString keyedValue(const QByteArray &content, const QByteArray &key)
{
    for (const QByteArray &line : content.split('\n')) {
        // Only the first colon separates, so a value may hold further colons.
        const qsizetype colon = line.indexOf(':');
        // The key is trimmed because /proc/cpuinfo pads it with tabs before the colon, and then
        // compared whole, so "model" would not match "model name". Lines without a colon (-1) or
        // with nothing before it (0) are passed over.
        if (colon > 0 && line.left(colon).trimmed() == key)
            return QString::fromUtf8(line.mid(colon + 1).trimmed());
    }
    // A missing key gives a null string: an empty processor name, or 0 MB in memoryFact().
    return {};
}

QString systemFacts()
{
    // Zeroed first, so that the fields read as empty strings should uname() fail.
    struct utsname kernel = {};
    uname(&kernel);
    return fact(QStringLiteral("Host Name"), QSysInfo::machineHostName())
           + fact(QStringLiteral("OS Name"), QSysInfo::prettyProductName())
           + fact(QStringLiteral("OS Version"), QSysInfo::productVersion())
           + fact(QStringLiteral("Kernel Name"), QString::fromUtf8(kernel.sysname))
           + fact(QStringLiteral("Kernel Release"), QString::fromUtf8(kernel.release))
           + fact(QStringLiteral("Kernel Version"), QString::fromUtf8(kernel.version))
           + fact(QStringLiteral("System Type"), QString::fromUtf8(kernel.machine));
}

QString processorFacts()
{
    const QByteArray cpuInfo = fileContent(QStringLiteral("/proc/cpuinfo"));
    return fact(QStringLiteral("Processor"), keyedValue(cpuInfo, "model name"))
           + fact(QStringLiteral("Logical Processors"),
                  QString::number(QThread::idealThreadCount()));
}

// The value reads like "16316412 kB": the part before the first space is the number, and dividing
// by 1024 rounds down, here to "15933 MB". A missing or unreadable value converts to 0.
QString memoryFact(const QByteArray &memInfo, const char *key, const QString &caption)
{
    const qint64 kibibytes = keyedValue(memInfo, key).section(QLatin1Char(' '), 0, 0).toLongLong();
    return fact(caption, QStringLiteral("%1 MB").arg(kibibytes / 1024));
}

QString memoryFacts()
{
    const QByteArray memInfo = fileContent(QStringLiteral("/proc/meminfo"));
    return memoryFact(memInfo, "MemTotal", QStringLiteral("Total Physical Memory"))
           + memoryFact(memInfo, "MemAvailable", QStringLiteral("Available Physical Memory"))
           + memoryFact(memInfo, "SwapTotal", QStringLiteral("Swap Total"))
           + memoryFact(memInfo, "SwapFree", QStringLiteral("Swap Free"));
}

// The C locale has no language name.
QString localeName()
{
    const QLocale locale = QLocale::system();
    const QString language = locale.nativeLanguageName();
    return language.isEmpty() ? locale.name()
                              : QStringLiteral("%1 (%2)").arg(locale.name(), language);
}

QString timeFacts()
{
    // One reading of the clock serves the report time, the boot time and the zone offset, so that
    // the three agree with each other.
    const QDateTime now = QDateTime::currentDateTimeUtc();
    // /proc/uptime holds two numbers of seconds; the first is the time since boot. The cast drops
    // its fraction. If the file cannot be read, the uptime is 0 and the boot time equals the
    // report time.
    const auto uptime = static_cast<qint64>(
        QString::fromLatin1(fileContent(QStringLiteral("/proc/uptime")))
            .section(QLatin1Char(' '), 0, 0)
            .toDouble());
    const QTimeZone zone = QTimeZone::systemTimeZone();
    // The uptime is split into whole days and a rest below 86400 seconds, which always fits a
    // QTime. For 93784 seconds that is 1 day and 7384 seconds, written "1 days 02:03:04".
    return fact(QStringLiteral("Report Time"), now.toString(Qt::ISODate))
           + fact(QStringLiteral("System Boot Time"), now.addSecs(-uptime).toString(Qt::ISODate))
           + fact(QStringLiteral("System Up Time"),
                  QStringLiteral("%1 days %2")
                      .arg(uptime / 86400)
                      .arg(QTime(0, 0).addSecs(static_cast<int>(uptime % 86400)).toString()))
           + fact(QStringLiteral("Time Zone"),
                  QStringLiteral("%1 (%2)").arg(QString::fromUtf8(zone.id()),
                                                zone.displayName(now, QTimeZone::OffsetName)))
           + fact(QStringLiteral("System Locale"), localeName());
}

// The block starts with the interface name; the hardware address and the addresses follow with
// indented captions. An interface that is down is listed too, marked "(down)", and one without
// addresses simply has no address lines.
QString interfaceFacts(const QNetworkInterface &interface)
{
    const bool up = interface.flags().testFlag(QNetworkInterface::IsUp);
    QString text = fact(QStringLiteral("Network Interface"),
                        interface.humanReadableName()
                            + (up ? QString() : QStringLiteral(" (down)")));
    text += fact(QStringLiteral("  Hardware Address"), interface.hardwareAddress());
    for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
        // The interface is named above; a link-local scope would repeat it.
        QHostAddress address = entry.ip();
        // Turns "fe80::1%eth0" into "fe80::1", so the line reads "fe80::1/64".
        address.setScopeId(QString());
        text += fact(QStringLiteral("  Address"),
                     QStringLiteral("%1/%2").arg(address.toString()).arg(entry.prefixLength()));
    }
    return text;
}

QString systemInformation()
{
    QString text = systemFacts() + processorFacts() + memoryFacts() + timeFacts();
    for (const QNetworkInterface &interface : QNetworkInterface::allInterfaces())
        text += interfaceFacts(interface);
    return text;
}

} // namespace

bool writeSystemInformation(const QString &path)
{
    QString error;
    if (CheckedSaveFile::replace(path, systemInformation().toUtf8(), &error))
        return true;
    qCCritical(lcHostFacts).noquote()
        << "Cannot write the system information" << path + ":" << error;
    return false;
}
