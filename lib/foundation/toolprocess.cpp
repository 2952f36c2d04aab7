#include "foundation/toolprocess.h"

#include <fcntl.h>
#include <sys/resource.h>
#include <unistd.h>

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
