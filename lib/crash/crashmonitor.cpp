/*
 * Runs as a process of its own beside the watched one and takes every path from its command line,
 * so validate() has to succeed before anything else is touched. run() then attaches through a
 * pidfd, reports readiness, makes a first collection pass, waits for the process to end and makes
 * the final pass. The note read after the wait supplies the exit code, which in turn decides
 * whether a notice is due.
 */
#include "crash/crashmonitor.h"

#include "crash/crashcollector.h"
#include "crash/crashfiles.h"
#include "crash/crashmonitorlauncher.h"
#include "crash/crashsignalhandler.h"
#include "crash/crashtree.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QThread>

#include <cerrno>
#include <poll.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

constexpr int crashLockTimeoutMs = 30000;
constexpr unsigned long goneParentGraceMs = 1500;

// Signal 11 arrives as 139 and maps back to 11. The unknown code 259 passes the first comparison
// but maps to 131, beyond Linux's signal numbers, which end at 64.
bool isCrashExitCode(quint32 exitCode)
{
    return exitCode > 128 && CrashSignalHandler::isFatalSignal(static_cast<int>(exitCode - 128));
}

} // namespace

CrashMonitor::CrashMonitor(const QStringList &arguments)
    : m_arguments(arguments)
{
}

QString CrashMonitor::value(const QStringList &arguments, const QString &name)
{
    const QString joined = name + QLatin1Char('=');
    for (int i = 0; i < arguments.size(); ++i) {
        // A name that is the last argument has no value and falls through to the empty result,
        // which validate() rejects for the switches it requires.
        if (arguments.at(i) == name && i + 1 < arguments.size())
            return arguments.at(i + 1);
        if (arguments.at(i).startsWith(joined))
            return arguments.at(i).mid(joined.size());
    }
    return QString();
}

quint32 CrashMonitor::exitCodeFromNote(const QString &notePath)
{
    QFile note(notePath);
    if (!note.open(QIODevice::ReadOnly))
        return unknownExitCode;
    // Only the first line of the note counts, and the number must be followed by a space: "fatal
    // signal 11 " gives 128 + 11 = 139.
    static const QRegularExpression signalLine(QStringLiteral("fatal signal (\\d+) "));
    const QRegularExpressionMatch match = signalLine.match(QString::fromUtf8(note.readLine()));
    const int signalNumber = match.hasMatch() ? match.captured(1).toInt() : 0;
    return CrashSignalHandler::isFatalSignal(signalNumber) ? 128u + quint32(signalNumber)
                                                           : unknownExitCode;
}

bool CrashMonitor::validate()
{
    bool parsed = false;
    m_parentPid = value(m_arguments, QStringLiteral("--parent-pid")).toULongLong(&parsed);
    const QString root = value(m_arguments, QStringLiteral("--domain-root"));
    const QString dump = value(m_arguments, QStringLiteral("--dump-path"));
    const QString session = value(m_arguments, QStringLiteral("--session-path"));
    if (!parsed || m_parentPid == 0 || m_parentPid > 0xFFFFFFFFull || root.isEmpty()
        || dump.isEmpty() || session.isEmpty())
        return false;
    m_root = QDir::cleanPath(root);
    m_dumpPath = QDir::cleanPath(dump);
    m_sessionPath = QDir::cleanPath(session);
    const QFileInfo rootInfo(m_root);
    if (!rootInfo.isAbsolute() || QDir(m_root).isRoot() || !rootInfo.isDir()
        || !QFileInfo(m_dumpPath).isAbsolute() || !QFileInfo(m_sessionPath).isAbsolute())
        return false;
    m_rawFolder = CrashFiles::rawFolder(m_root);
    // Being below the raw folder is not enough: dump and session file must lie directly in it, so
    // a path in a subfolder is refused.
    if (!CrashFiles::isSafePathUnder(m_root, m_rawFolder)
        || !CrashFiles::isSafePathUnder(m_rawFolder, m_dumpPath)
        || !CrashFiles::isSafePathUnder(m_rawFolder, m_sessionPath)
        || QFileInfo(m_dumpPath).path() != m_rawFolder
        || QFileInfo(m_sessionPath).path() != m_rawFolder
        || !m_dumpPath.endsWith(QLatin1String(".dmp")))
        return false;
    // The dump path fixes all other names. From "x.dmp" come "x.dump-failed.txt", "x.core" and
    // "x.json", matching what the crash reporter builds from its own base name.
    const QString base = m_dumpPath.chopped(4);
    m_notePath = base + QStringLiteral(".dump-failed.txt");
    m_coreFolder = base + QStringLiteral(".core");
    if (m_sessionPath != base + QStringLiteral(".json") || !QFileInfo(m_sessionPath).isFile())
        return false;
    // Ties the session file to the watched process. The id must be stored as a JSON string; a JSON
    // number would read as empty here and fail.
    return CrashFiles::readJsonObjectFile(m_sessionPath).value(QStringLiteral("processId"))
               .toString()
           == QString::number(m_parentPid);
}

// A pidfd watches exactly the parent, even should its id be reused later.
bool CrashMonitor::attach(int *pidFd)
{
    *pidFd = static_cast<int>(::syscall(SYS_pidfd_open, static_cast<pid_t>(m_parentPid), 0));
    // errno from the failed call is still needed by run(), so nothing may come between. If the
    // write below fails instead, the descriptor stays open and run() closes it.
    if (*pidFd < 0)
        return false;
    QJsonObject record = CrashFiles::readJsonObjectFile(m_sessionPath);
    record.insert(QStringLiteral("monitorProcessId"),
                  QString::number(QCoreApplication::applicationPid()));
    return CrashFiles::writeJsonFileAtomically(m_sessionPath, record);
}

// Only an inherited pipe is written to, never an arbitrary descriptor.
void CrashMonitor::signalReady() const
{
    const QString name = value(m_arguments, QStringLiteral("--ready-event"));
    if (!name.startsWith(QLatin1String(CrashMonitorLauncher::readyPrefix)))
        return;
    bool parsed = false;
    // "pipe:7" yields descriptor 7. Standard input, output and error are refused, and so is
    // anything that is not a FIFO.
    const int fd = name.mid(int(qstrlen(CrashMonitorLauncher::readyPrefix))).toInt(&parsed);
    struct stat info{};
    if (!parsed || fd <= STDERR_FILENO || ::fstat(fd, &info) != 0 || !S_ISFIFO(info.st_mode))
        return;
    const char ready = 'R';
    if (::write(fd, &ready, 1) != 1)
        qWarning("Crash monitor could not signal readiness");
    ::close(fd);
}

quint32 CrashMonitor::waitForParent(int pidFd) const
{
    // A pidfd becomes readable when its process ends. The note is read only after that, when the
    // process can no longer be writing it.
    pollfd entry{pidFd, POLLIN, 0};
    while (::poll(&entry, 1, -1) < 0 && errno == EINTR) {
    }
    ::close(pidFd);
    return exitCodeFromNote(m_notePath);
}

int CrashMonitor::run()
{
    if (!validate())
        return BadArguments;
    int pidFd = -1;
    const bool attached = attach(&pidFd);
    // Saved at once, because later calls may overwrite errno.
    const int attachError = errno;
    if (!attached && pidFd >= 0) {
        ::close(pidFd);
        return NotAttached;
    }
    // Readiness follows the session file update in attach(): the launching process writes the same
    // file once it has this byte or its time-out has passed.
    if (attached)
        signalReady();
    CrashCollector::collectCrashReports(m_root, m_parentPid, unknownExitCode, m_sessionPath,
                                        false, 0);
    quint32 exitCode = unknownExitCode;
    if (attached) {
        // The note is read only on this path. For a process that was already gone (ESRCH) the code
        // stays unknown and a fixed pause replaces the wait.
        exitCode = waitForParent(pidFd);
    } else if (attachError == ESRCH) {
        QThread::msleep(goneParentGraceMs);
    } else {
        return NotAttached;
    }
    // Comes before the dump checks, so that they see the dump path as this call leaves it.
    CrashCollector::adoptCore(m_rawFolder, m_coreFolder, m_dumpPath);
    const QFileInfo dump(m_dumpPath);
    // Both values are taken before the collection pass and so describe what the process left. An
    // empty dump file counts as a sign of a crash but not as a usable dump.
    m_hasDump = dump.isFile() && dump.size() > 0;
    const bool crashed = dump.exists() || QFileInfo::exists(m_notePath);
    m_archivePath = CrashCollector::collectCrashReports(
        m_root, m_parentPid, exitCode, m_sessionPath, true, crashed ? crashLockTimeoutMs : 0);
    // Asks the file system again, since the collection pass may have changed it. While a dump or
    // note remains, the session file that describes it must stay.
    if (!QFileInfo::exists(m_dumpPath) && !QFileInfo::exists(m_notePath)) {
        QFile::remove(m_sessionPath);
        CrashTree::removeDirectoryIfEmpty(m_rawFolder);
    }
    m_noticeDue = isCrashExitCode(exitCode) && !m_archivePath.isEmpty()
                  && !m_arguments.contains(QStringLiteral("--no-dialog"));
    return Finished;
}
