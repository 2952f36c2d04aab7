#pragma once

#include <QByteArray>
#include <QString>

// Where a core of this process would go. The kernel names the core after
// kernel.core_pattern: a plain name lands in the crashing process's working
// folder (the crash handler moves into the run's core folder first), a path
// lands elsewhere and a "|" pattern hands the core to a program.
class CoreDumpPolicy
{
public:
    enum class Destination { Disabled, CoreFolder, Elsewhere, Piped };

    static constexpr char corePatternFile[] = "/proc/sys/kernel/core_pattern";

    // Raises the soft core size limit to the hard one; false when cores are
    // off for this process (hard limit 0 or not dumpable).
    static bool enableCoreDumps();
    static QString readCorePattern(const QString &file);

    static Destination destination(const QString &corePattern, bool dumpsEnabled);
    // The crash note's line about the core, UTF-8, ending in a line feed.
    static QByteArray statement(Destination destination, const QString &corePattern,
                                const QString &coreFolder, const QString &dumpPath);
};
