#include "acquisitions/packaging/sessionrecorders.h"

#include <QDebug>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>

#include <cerrno>
#include <csignal>
#include <poll.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace {

// The session id of /proc/<pid>/stat: the fields after the name, which ends
// with the last ')', are state, ppid, pgrp and session.
qint64 sessionOf(const QString &pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray line = stat.readAll();
    const int nameEnd = int(line.lastIndexOf(')'));
    if (nameEnd < 0)
        return -1;
    const QList<QByteArray> fields = line.mid(nameEnd + 2).split(' ');
    return fields.size() > 3 ? fields.at(3).toLongLong() : -1;
}

QString programOf(const QString &pid)
{
    return QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).symLinkTarget();
}

bool matches(const QString &pid, qint64 sessionId, const QString &program)
{
    return sessionOf(pid) == sessionId && programOf(pid) == program;
}

// A descriptor that becomes readable when the process ends; -1 when it has
// gone already (or the kernel has no pidfd).
int openProcess(qint64 pid)
{
    return int(::syscall(SYS_pidfd_open, pid_t(pid), 0));
}

bool sendKill(int descriptor)
{
    return ::syscall(SYS_pidfd_send_signal, descriptor, SIGKILL, nullptr, 0) == 0;
}

bool waitForEnd(int descriptor, const QDeadlineTimer &deadline)
{
    pollfd entry{descriptor, POLLIN, 0};
    int ready = 0;
    do {
        ready = ::poll(&entry, 1, int(deadline.remainingTime()));
    } while (ready < 0 && errno == EINTR);
    return ready > 0;
}

} // namespace

QList<qint64> SessionRecorders::find(qint64 sessionId, const QString &program)
{
    QList<qint64> found;
    const QString wanted = QFileInfo(program).canonicalFilePath();
    if (sessionId <= 0 || wanted.isEmpty())
        return found;
    const QStringList entries = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &entry : entries) {
        bool isPid = false;
        const qint64 pid = entry.toLongLong(&isPid);
        if (isPid && matches(entry, sessionId, wanted))
            found << pid;
    }
    return found;
}

int SessionRecorders::kill(qint64 sessionId, const QString &program, int waitMs)
{
    QList<int> descriptors;
    for (const qint64 pid : find(sessionId, program)) {
        const int descriptor = openProcess(pid);
        if (descriptor < 0)
            continue;
        // Looked at again through the descriptor's process: the id may have
        // gone to another process since the list was made.
        if (matches(QString::number(pid), sessionId, QFileInfo(program).canonicalFilePath())
            && sendKill(descriptor)) {
            qInfo() << "Killed the recorder left in the browser's session, pid" << pid;
            descriptors << descriptor;
        } else {
            ::close(descriptor);
        }
    }
    const QDeadlineTimer deadline(waitMs);
    int running = 0;
    for (const int descriptor : std::as_const(descriptors)) {
        if (!waitForEnd(descriptor, deadline))
            ++running;
        ::close(descriptor);
    }
    if (running > 0)
        qWarning() << running << "recorder processes had not ended after" << waitMs << "ms";
    return running;
}
