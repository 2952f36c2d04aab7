/*
 * Prepares core dumps on Linux and explains where they end up. The choice of a destination takes a
 * flag for enabled dumps and the kernel's pattern text, and that destination then selects the
 * sentence for the crash note. No state is kept between calls, so the caller passes each result on
 * to the next.
 */
#include "crash/coredumppolicy.h"

#include <QDir>
#include <QFile>

#include <sys/prctl.h>
#include <sys/resource.h>

bool CoreDumpPolicy::enableCoreDumps()
{
    rlimit limit{};
    if (::prctl(PR_GET_DUMPABLE) != 1 || ::getrlimit(RLIMIT_CORE, &limit) != 0
        || limit.rlim_max == 0)
        return false;
    // Raising the soft limit as far as the hard one needs no privilege; going beyond it would.
    limit.rlim_cur = limit.rlim_max;
    return ::setrlimit(RLIMIT_CORE, &limit) == 0;
}

QString CoreDumpPolicy::readCorePattern(const QString &file)
{
    // Files of /proc report size 0: read them whole.
    QFile pattern(file);
    if (!pattern.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromLocal8Bit(pattern.readAll()).trimmed();
}

CoreDumpPolicy::Destination CoreDumpPolicy::destination(const QString &corePattern,
                                                        bool dumpsEnabled)
{
    if (!dumpsEnabled || corePattern.isEmpty())
        return Destination::Disabled;
    // Tested before the slash, because a pipe pattern usually names its program by path:
    // "|/usr/bin/tool %p" is Piped, "/var/cores/core" is Elsewhere and "core.%p" is CoreFolder.
    if (corePattern.startsWith(QLatin1Char('|')))
        return Destination::Piped;
    return corePattern.contains(QLatin1Char('/')) ? Destination::Elsewhere
                                                  : Destination::CoreFolder;
}

QByteArray CoreDumpPolicy::statement(Destination destination, const QString &corePattern,
                                     const QString &coreFolder, const QString &dumpPath)
{
    switch (destination) {
    case Destination::CoreFolder:
        // Both paths go into one arg() call, which fills the places in a single pass, so a "%2"
        // inside the folder name stays as it is.
        return QStringLiteral("A core dump was requested in \"%1\"; the crash monitor keeps it "
                              "as \"%2\".\n")
            .arg(QDir::toNativeSeparators(coreFolder), QDir::toNativeSeparators(dumpPath))
            .toUtf8();
    case Destination::Piped:
        return QStringLiteral("Core dumps are piped to \"%1\" (kernel.core_pattern); no memory "
                              "dump is kept in the crash folder.\n")
            .arg(corePattern)
            .toUtf8();
    case Destination::Elsewhere:
        return QStringLiteral("Core dumps are written to \"%1\" (kernel.core_pattern), outside "
                              "the crash folder; no memory dump is kept there.\n")
            .arg(corePattern)
            .toUtf8();
    case Destination::Disabled:
        break;
    }
    return QByteArrayLiteral("Core dumps are disabled for this process; no memory dump was "
                             "captured.\n");
}
