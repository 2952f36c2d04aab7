#include "crash/crashmonitorlauncher.h"

#include "foundation/toolprocess.h"

#include <QDeadlineTimer>
#include <QFile>

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

// Reads exactly size bytes before the deadline; false on time-out or end.
bool readBefore(int fd, char *data, size_t size, const QDeadlineTimer &deadline)
{
    while (size > 0) {
        pollfd entry{fd, POLLIN, 0};
        const int remaining = static_cast<int>(qMax<qint64>(0, deadline.remainingTime()));
        const int polled = ::poll(&entry, 1, remaining);
        if (polled < 0 && errno == EINTR)
            continue;
        if (polled <= 0)
            return false;
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

// Runs in the forked child: async-signal-safe calls only.
[[noreturn]] void execMonitor(const char *directory, char *const *argv, int readyFd)
{
    sigset_t all;
    sigemptyset(&all);
    ::sigprocmask(SIG_SETMASK, &all, nullptr);
    ::setsid();
    const pid_t monitor = ::fork();
    if (monitor != 0) {
        // The in-between child reports the monitor's id and leaves.
        const pid_t id = monitor;
        if (monitor > 0 && ::write(readyFd, &id, sizeof(id)) != sizeof(id))
            ::_exit(1);
        ::_exit(monitor > 0 ? 0 : 1);
    }
    // The monitor outlives the watched process: it must not hold the pipes
    // that the watched process's own parent reads to their end.
    const int null = ::open("/dev/null", O_RDWR);
    if (null < 0 || ::dup2(null, STDIN_FILENO) < 0 || ::dup2(null, STDOUT_FILENO) < 0
        || ::dup2(null, STDERR_FILENO) < 0)
        ::_exit(127);
    if (null > STDERR_FILENO)
        ::close(null);
    // Of this program's descriptors the monitor keeps only its ready pipe: it
    // must not hold the sockets and files of the program it outlives.
    ToolProcess::sealInheritedDescriptors();
    if (::chdir(directory) != 0 || ::fcntl(readyFd, F_SETFD, 0) != 0)
        ::_exit(127);
    ::execv(argv[0], argv);
    ::_exit(127);
}

} // namespace

CrashMonitorLauncher::Result CrashMonitorLauncher::start(const QString &program,
                                                         const QString &workingDirectory,
                                                         const QStringList &arguments,
                                                         int readyTimeoutMs)
{
    Result result;
    int fds[2];
    if (::pipe2(fds, O_CLOEXEC) != 0)
        return result;
    // Everything the child needs is prepared before fork().
    QList<QByteArray> texts{QFile::encodeName(program)};
    for (const QString &argument : arguments)
        texts.append(argument.toLocal8Bit());
    texts << QByteArrayLiteral("--ready-event") << readyPrefix + QByteArray::number(fds[1]);
    std::vector<char *> argv;
    for (QByteArray &text : texts)
        argv.push_back(text.data());
    argv.push_back(nullptr);
    const QByteArray directory = QFile::encodeName(workingDirectory);

    const QDeadlineTimer deadline(readyTimeoutMs);
    const pid_t child = ::fork();
    if (child == 0)
        execMonitor(directory.constData(), argv.data(), fds[1]);
    ::close(fds[1]);
    if (child > 0) {
        int status = 0;
        while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
        }
        pid_t monitor = 0;
        result.started = WIFEXITED(status) && WEXITSTATUS(status) == 0
                         && readBefore(fds[0], reinterpret_cast<char *>(&monitor),
                                       sizeof(monitor), deadline);
        result.processId = monitor;
        char ready = 0;
        result.ready = result.started && readBefore(fds[0], &ready, 1, deadline) && ready == 'R';
    }
    ::close(fds[0]);
    return result;
}
