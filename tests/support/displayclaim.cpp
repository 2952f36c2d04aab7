/*
 * Reserves an X display number by creating the lock file that X servers use for it. claim() goes
 * upward from a number, passes over those with a socket or a live holder, and takes over locks
 * whose process is gone. The object holds at most one number, negative meaning none, and removes
 * its lock on release() or destruction.
 */
#include "displayclaim.h"

#include <QByteArray>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>

namespace {

constexpr int searchedNumbers = 1000;

QByteArray lockPath(int number)
{
    return "/tmp/.X" + QByteArray::number(number) + "-lock";
}

QByteArray socketPath(int number)
{
    return "/tmp/.X11-unix/X" + QByteArray::number(number);
}

// The lock's process is alive (or not ours to signal, so alive too).
bool holderAlive(const QByteArray &path)
{
    // A lock that cannot be opened or holds no valid process id counts as alive, so it is left
    // alone.
    QFile lock(QString::fromLocal8Bit(path));
    if (!lock.open(QIODevice::ReadOnly))
        return true;
    bool read = false;
    const pid_t pid = pid_t(lock.read(32).trimmed().toInt(&read));
    if (!read || pid <= 0)
        return true;
    // Signal 0 delivers nothing and only tests whether the process exists.
    return ::kill(pid, 0) == 0 || errno == EPERM;
}

// The lock made for this process, in the X servers' own form; false when
// another holds it.
bool createLock(const QByteArray &path)
{
    // O_EXCL makes the check and the creation one step, so of two processes only one gets the
    // lock.
    const int fd = ::open(path.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0444);
    if (fd < 0)
        return false;
    // Process 1234 is written as six spaces, 1234 and a line end, 11 bytes in all.
    const QByteArray text = QByteArray::number(qint64(::getpid())).rightJustified(10, ' ') + '\n';
    const bool written = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    if (!written)
        ::unlink(path.constData());
    return written;
}

} // namespace

DisplayClaim::~DisplayClaim()
{
    release();
}

bool DisplayClaim::claim(int from, QString *error)
{
    release();
    for (int number = from; number < from + searchedNumbers; ++number) {
        if (::access(socketPath(number).constData(), F_OK) == 0)
            continue;
        const QByteArray path = lockPath(number);
        if (!createLock(path)) {
            // errno is tested first because holderAlive() makes calls of its own that can change
            // it.
            if (errno != EEXIST || holderAlive(path))
                continue;
            ::unlink(path.constData());
            // Another process may have taken the number since the old lock was removed; the search
            // then moves on.
            if (!createLock(path))
                continue;
        }
        m_number = number;
        return true;
    }
    *error = QStringLiteral("no X display number from %1 to %2 is free")
                 .arg(from)
                 .arg(from + searchedNumbers - 1);
    return false;
}

void DisplayClaim::release()
{
    // Without a claim there is no lock of this object's to remove, so repeated calls do nothing.
    if (m_number < 0)
        return;
    ::unlink(lockPath(m_number).constData());
    m_number = -1;
}
