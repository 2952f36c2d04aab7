/*
 * Forks and executes a program, then follows it by its process id alone. A positive id means a
 * child not yet reaped; running() and stop() both reap it and set the id to -1, so that no signal
 * goes to an id the system may have given to another process.
 */
#include "tiedprocess.h"

#include "childtie.h"

#include <QElapsedTimer>
#include <QThread>

#include <algorithm>
#include <csignal>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

extern char **environ;

namespace {

constexpr int stopTimeoutMs = 5000;

} // namespace

TiedProcess::~TiedProcess()
{
    stop();
}

bool TiedProcess::start(const QList<QByteArray> &arguments, int keptFd,
                        const QList<QByteArray> &environment)
{
    // Everything the child needs is made before fork.
    QList<QByteArray> entries = environment;
    const auto given = [&environment](const QByteArray &entry) {
        // The name keeps its equals sign, so a given PATH= replaces the inherited PATH but not
        // PATHEXT.
        const QByteArray name = entry.left(entry.indexOf('=') + 1);
        return std::any_of(environment.cbegin(), environment.cend(),
                           [&name](const QByteArray &other) { return other.startsWith(name); });
    };
    for (char **entry = environ; *entry; ++entry)
        if (!given(QByteArray(*entry)))
            entries << QByteArray(*entry);
    QList<char *> argv;
    for (const QByteArray &argument : arguments)
        argv << const_cast<char *>(argument.constData());
    argv << nullptr;
    QList<char *> envp;
    // These pointers lead into the lists' own buffers, which must stay unchanged until the child
    // has called execvpe.
    for (const QByteArray &entry : entries)
        envp << const_cast<char *>(entry.constData());
    envp << nullptr;
    const pid_t parent = getpid();
    m_pid = fork();
    if (m_pid == 0) {
        tieToParent(parent);
        // Clears close-on-exec, which would close the descriptor in the new program.
        if (keptFd >= 0)
            fcntl(keptFd, F_SETFD, 0);
        const int devNull = open("/dev/null", O_RDWR);
        dup2(devNull, STDIN_FILENO);
        dup2(devNull, STDOUT_FILENO);
        dup2(devNull, STDERR_FILENO);
        execvpe(argv.first(), argv.data(), envp.data());
        // Leaves without running the exit handlers copied from the parent. start() has returned
        // true by then; the failure shows only when running() turns false.
        _exit(127);
    }
    return m_pid > 0;
}

bool TiedProcess::running()
{
    if (m_pid > 0 && waitpid(m_pid, nullptr, WNOHANG) != 0)
        m_pid = -1;
    return m_pid > 0;
}

void TiedProcess::stop()
{
    if (m_pid <= 0)
        return;
    kill(m_pid, SIGTERM);
    QElapsedTimer timer;
    timer.start();
    while (waitpid(m_pid, nullptr, WNOHANG) == 0) {
        if (timer.elapsed() > stopTimeoutMs) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
            break;
        }
        QThread::msleep(20);
    }
    m_pid = -1;
}
