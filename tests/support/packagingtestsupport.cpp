/*
 * Lets a packaging test run part of its work in a second process of the same program, and gives it
 * helpers to set up and inspect files. The parent starts its own executable with a marker
 * argument, and restrictions are applied between fork and exec. In the new process
 * runPackagingChild() recognises the marker, checks that a file meant to be unreadable is so, and
 * makes an archive or a hash list. The result comes back as an exit code, with details on standard
 * output or in a report file.
 */
#include "packagingtestsupport.h"

#include "acquisitionfixture.h"
#include "testfiles.h"

#include "session/acquisition.h"
#include "archive/archiverecoveryreport.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTextStream>
#include <QThread>

#include <csignal>
#include <linux/capability.h>
#include <sched.h>
#include <sys/prctl.h>
#include <sys/resource.h>

namespace {

const QString childMarker = QStringLiteral("--packaging-child");

// The first processor this process may run on, alone.
cpu_set_t firstProcessor()
{
    cpu_set_t allowed;
    CPU_ZERO(&allowed);
    cpu_set_t first;
    CPU_ZERO(&first);
    // On failure the set returned is still empty. sched_setaffinity() refuses an empty set, so the
    // child then keeps the processors it had.
    if (::sched_getaffinity(0, sizeof allowed, &allowed) != 0)
        return allowed;
    // Allowed processors 2, 3 and 5 give a set holding 2 alone; processor 0 may be outside what
    // this process is allowed.
    for (int cpu = 0; cpu < CPU_SETSIZE; ++cpu) {
        if (CPU_ISSET(cpu, &allowed)) {
            CPU_SET(cpu, &first);
            break;
        }
    }
    return first;
}

// Between fork and exec: only async-signal-safe calls.
void restrictChild(const ChildLimits &limits, const cpu_set_t &processor)
{
    if (limits.oneCore)
        ::sched_setaffinity(0, sizeof processor, &processor);
    // Dropping from the bounding set takes effect at the exec that follows, when root's
    // capabilities are worked out again within that set. For an ordinary user the calls fail,
    // which does no harm as such a user lacks these powers already.
    if (limits.withoutReadOverride) {
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_OVERRIDE, 0, 0, 0);
        ::prctl(PR_CAPBSET_DROP, CAP_DAC_READ_SEARCH, 0, 0, 0);
    }
    // The limit and the ignored signal both survive exec, so they hold for the whole child. Zero
    // leaves the inherited limit as it is.
    if (limits.fileSizeLimit > 0) {
        const rlimit limit{rlim_t(limits.fileSizeLimit), rlim_t(limits.fileSizeLimit)};
        ::setrlimit(RLIMIT_FSIZE, &limit);
        // A write past the limit then fails with EFBIG instead of killing.
        ::signal(SIGXFSZ, SIG_IGN);
    }
}

// True when the named file cannot be opened, as the child needs it.
bool unreadableAsRequired(const QStringList &arguments)
{
    const int at = arguments.indexOf(QStringLiteral("--unreadable"));
    if (at < 0 || at + 1 >= arguments.size())
        return true;
    // This runs in the child, under its restrictions, so it tests what they really achieve. A path
    // that does not exist passes as well.
    QFile file(arguments.at(at + 1));
    return !file.open(QIODevice::ReadOnly);
}

int archiveChild(const QStringList &arguments)
{
    const AcquisitionFixture fixture(arguments.value(0));
    const bool hold = arguments.contains(QStringLiteral("hold"));
    const QString held = arguments.value(0) + QStringLiteral("/held");
    const auto progress = [hold, held](quint64) {
        // The marker file is written before the sleep, so a parent that sees it knows the child is
        // inside the progress call and can be killed there.
        if (hold && putFile(held, "1"))
            QThread::sleep(600);
        return true;
    };
    ArchiveRecoveryReport report;
    const bool recoverable = arguments.value(1) == QLatin1String("recoverable");
    Acquisition::ArchiveValidationToken token;
    const bool created = Acquisition::CreateArchive(fixture.storage.get(), progress, &token,
                                                    QString(), recoverable ? &report : nullptr);
    // Two lines, the warning and then the hash, are printed whether or not the archive was made;
    // the exit code tells which.
    QTextStream(stdout) << token.packagingWarning << '\n' << token.sha2_256 << '\n';
    return created ? 0 : 1;
}

int hashListChild(const QStringList &arguments)
{
    ArchiveRecoveryReport report;
    const bool withReport = arguments.value(1) == QLatin1String("report");
    const bool written = Acquisition::TryCreateHashList(arguments.value(0), true, {},
                                                        withReport ? &report : nullptr);
    // The report is written even when the list failed. Exit code 2, for a report that could not be
    // saved, takes precedence over 1.
    if (withReport && !putFile(arguments.value(2), report.toJson()))
        return 2;
    return written ? 0 : 1;
}

} // namespace

QStringList archiveSiblings(const QString &archive)
{
    const QFileInfo info(archive);
    // The name serves as a wildcard pattern: "case.zip" also finds "case.zip.tmp". The Hidden and
    // System flags bring in dot files and broken links, so leftovers of those kinds show up too.
    return info.dir().entryList({info.fileName() + QLatin1Char('*')},
                                QDir::AllEntries | QDir::Hidden | QDir::System, QDir::Name);
}

QStringList zipEntries(const QString &archive)
{
    QByteArray listing;
    if (sevenZip({QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-p"), archive},
                 &listing)
        != 0)
        return {};
    QStringList entries;
    QString path;
    const QList<QByteArray> lines = listing.split('\n');
    // The archive's own block comes before the "----------" line.
    const int start = lines.indexOf("----------");
    // Without the separator start is -1 and the loop does not run. An entry's "Path = " line comes
    // before its "Folder = " line, so the path is remembered until "-" shows that it is a file;
    // folders have "+" there.
    for (int i = start + 1; start >= 0 && i < lines.size(); ++i) {
        const QString line = QString::fromUtf8(lines.at(i)).trimmed();
        if (line.startsWith(QLatin1String("Path = ")))
            path = line.mid(7);
        else if (line == QLatin1String("Folder = -"))
            entries.append(path);
    }
    entries.sort();
    return entries;
}

QByteArray noise(int size, int seed)
{
    QByteArray bytes(size, '\0');
    // Unsigned arithmetic wraps, which the generator relies on. Seed 0 starts at state 1, the next
    // state is 1015568748 and its top byte, 60, is the first output. The top byte is taken because
    // the low bits of such a generator repeat after short periods.
    quint32 state = quint32(seed) * 2654435761u + 1;
    for (char &byte : bytes) {
        state = state * 1664525u + 1013904223u;
        byte = char(state >> 24);
    }
    return bytes;
}

void placeContent(const QString &path, const QString &content)
{
    // "/" and "-" are reserved words here, so a file holding just one of them cannot be described.
    if (content == QLatin1String("/"))
        QDir().mkpath(path);
    else if (content != QLatin1String("-"))
        putFile(path, content.toUtf8());
}

QString contentOf(const QString &path)
{
    const QFileInfo info(path);
    if (info.isDir())
        return QStringLiteral("/");
    return info.exists() ? QString::fromUtf8(readFile(path)) : QStringLiteral("-");
}

void startChild(QProcess &process, const QStringList &arguments, const ChildLimits &limits)
{
    process.setProgram(QCoreApplication::applicationFilePath());
    process.setArguments(QStringList{childMarker} + arguments);
    // Worked out in the parent, because the modifier runs between fork and exec. It captures
    // copies and has to be set before start().
    const cpu_set_t processor = firstProcessor();
    process.setChildProcessModifier([limits, processor] { restrictChild(limits, processor); });
    process.start();
}

// Carries just the program and its arguments, so a child started from this command gets no
// ChildLimits.
ChildCommand packagingChild(const QStringList &arguments)
{
    ChildCommand command;
    command.program = QCoreApplication::applicationFilePath();
    command.arguments = QStringList{childMarker} + arguments;
    return command;
}

int runChild(const QStringList &arguments, const ChildLimits &limits, QByteArray *errorOutput)
{
    QProcess process;
    startChild(process, arguments, limits);
    // Ends the child's standard input, so a read there sees the end instead of waiting.
    process.closeWriteChannel();
    if (!process.waitForFinished(120000)) {
        // After two minutes the child is killed and waited for, so none outlives the call;
        // errorOutput is left untouched. A crashed child also gives -1, below.
        process.kill();
        process.waitForFinished();
        return -1;
    }
    if (errorOutput)
        *errorOutput = process.readAllStandardError();
    return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -1;
}

int runPackagingChild(const QStringList &arguments)
{
    // The arguments include the program name: in "test --packaging-child hashlist list.txt plain"
    // the kind is at 2 and the rest starts at 3. value() gives an empty string past the end, so
    // short lists need no check of their own.
    if (arguments.value(1) != childMarker)
        return -1;
    const QStringList rest = arguments.mid(3);
    // Checked before any work, so a child that could not be restricted reports 77 and not a
    // misleading success or failure.
    if (!unreadableAsRequired(arguments))
        return ChildCannotRestrict;
    if (arguments.value(2) == QLatin1String("archive"))
        return archiveChild(rest);
    if (arguments.value(2) == QLatin1String("hashlist"))
        return hashListChild(rest);
    // A marked run of unknown kind is an error of its own; -1 would tell the caller that no child
    // run was asked for.
    return 3;
}
