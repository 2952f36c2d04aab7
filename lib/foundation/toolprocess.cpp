#include "foundation/toolprocess.h"

#include <QFile>
#include <QStandardPaths>

#include <cerrno>
#include <cstring>
#include <vector>

#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// What a detached child needs, made before the fork: after it, only
// async-signal-safe calls.
class DetachedLaunch
{
public:
    DetachedLaunch(const QString &path, const QStringList &arguments, const QString &folder,
                   const QProcessEnvironment &environment)
        : m_program(QFile::encodeName(path)), m_folder(QFile::encodeName(folder))
    {
        m_arguments << m_program;
        for (const QString &argument : arguments)
            m_arguments << argument.toLocal8Bit();
        for (const QString &entry : environment.toStringList())
            m_environment << entry.toLocal8Bit();
        m_argv = pointers(m_arguments);
        m_envp = pointers(m_environment);
    }

    const char *program() const { return m_program.constData(); }
    const char *folder() const { return m_folder.isEmpty() ? nullptr : m_folder.constData(); }
    char *const *argv() const { return m_argv.data(); }
    char *const *envp() const { return m_envp.data(); }

private:
    static std::vector<char *> pointers(QList<QByteArray> &strings)
    {
        std::vector<char *> result;
        for (QByteArray &string : strings)
            result.push_back(string.data());
        result.push_back(nullptr);
        return result;
    }

    QByteArray m_program;
    QByteArray m_folder;
    QList<QByteArray> m_arguments;
    QList<QByteArray> m_environment;
    std::vector<char *> m_argv;
    std::vector<char *> m_envp;
};

[[noreturn]] void reportAndExit(int pipe)
{
    const int error = errno;
    [[maybe_unused]] const ssize_t written = ::write(pipe, &error, sizeof(error));
    ::_exit(127);
}

// In the forked child: a session of its own, and a grandchild that runs the
// program, reparented once this child ends. A failure reaches the parent as
// errno through the pipe, which a successful exec closes.
[[noreturn]] void runDetached(const DetachedLaunch &launch, int pipe)
{
    ::setsid();
    const pid_t grandchild = ::fork();
    if (grandchild < 0)
        reportAndExit(pipe);
    if (grandchild > 0)
        ::_exit(0);
    if (launch.folder() && ::chdir(launch.folder()) != 0)
        reportAndExit(pipe);
    ToolProcess::sealInheritedDescriptors();
    ::execve(launch.program(), launch.argv(), launch.envp());
    reportAndExit(pipe);
}

// Reaps the forked child; the errno of a failed start, 0 once the program runs.
int execError(pid_t child, int pipe)
{
    int error = 0;
    ssize_t got = -1;
    while ((got = ::read(pipe, &error, sizeof(error))) < 0 && errno == EINTR) {
    }
    const int readError = errno;
    while (::waitpid(child, nullptr, 0) < 0 && errno == EINTR) {
    }
    if (got < 0)
        return readError;
    return got == 0 ? 0 : error;
}

} // namespace

ToolProcess::ToolProcess(QObject *parent)
    : QProcess(parent)
{
    setChildSetup({});
}

void ToolProcess::setChildSetup(const std::function<void()> &setup)
{
    setChildProcessModifier([setup] {
        if (setup)
            setup();
        sealInheritedDescriptors();
    });
}

bool ToolProcess::startDetached()
{
    const QString path = program().contains(QLatin1Char('/'))
                             ? program()
                             : QStandardPaths::findExecutable(program());
    // Unset, the child has the program's own, as with start().
    const QProcessEnvironment environment = processEnvironment().isEmpty()
                                                ? QProcessEnvironment::systemEnvironment()
                                                : processEnvironment();
    const DetachedLaunch launch(path, arguments(), workingDirectory(), environment);
    int failure[2];
    if (path.isEmpty() || ::pipe2(failure, O_CLOEXEC) != 0) {
        setErrorString(QStringLiteral("Cannot start %1").arg(program()));
        return false;
    }
    const pid_t child = ::fork();
    if (child == 0)
        runDetached(launch, failure[1]);
    const int forkError = errno;
    ::close(failure[1]);
    const int error = child > 0 ? execError(child, failure[0]) : forkError;
    ::close(failure[0]);
    if (error == 0)
        return true;
    setErrorString(QStringLiteral("Cannot start %1: %2")
                       .arg(program(), QString::fromLocal8Bit(std::strerror(error))));
    return false;
}

void ToolProcess::sealInheritedDescriptors()
{
    if (::close_range(STDERR_FILENO + 1, ~0U, CLOSE_RANGE_CLOEXEC) == 0)
        return;
    // Kernels before 5.11: every descriptor number the limit allows.
    rlimit limit{};
    const bool bounded = ::getrlimit(RLIMIT_NOFILE, &limit) == 0 && limit.rlim_max != RLIM_INFINITY;
    const rlim_t highest = bounded ? limit.rlim_max : 65536;
    for (rlim_t fd = STDERR_FILENO + 1; fd < highest; ++fd) {
        const int flags = ::fcntl(static_cast<int>(fd), F_GETFD);
        if (flags >= 0 && !(flags & FD_CLOEXEC))
            ::fcntl(static_cast<int>(fd), F_SETFD, flags | FD_CLOEXEC);
    }
}
