/*
 * Detaches the calling thread into a new network namespace, then raises the loopback interface
 * there through a throwaway datagram socket, reporting a failed step with its errno text.
 */
#include "loopbacknetwork.h"

#include <cerrno>
#include <cstring>

#include <net/if.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

QString systemError(const char *step)
{
    return QStringLiteral("%1: %2").arg(QLatin1String(step),
                                        QString::fromLocal8Bit(std::strerror(errno)));
}

} // namespace

bool enterLoopbackOnlyNetwork(QString *error)
{
    if (::unshare(CLONE_NEWNET) != 0) {
        *error = systemError("unshare(CLONE_NEWNET)");
        return false;
    }
    // A new namespace starts with loopback down.
    const int socket = ::socket(AF_INET, SOCK_DGRAM | SOCK_CLOEXEC, 0);
    if (socket < 0) {
        *error = systemError("socket");
        return false;
    }
    struct ifreq request {};
    std::strncpy(request.ifr_name, "lo", IFNAMSIZ - 1);
    // The current flags are read first, so that writing them back adds IFF_UP and keeps the rest.
    bool up = ::ioctl(socket, SIOCGIFFLAGS, &request) == 0;
    request.ifr_flags |= IFF_UP;
    up = up && ::ioctl(socket, SIOCSIFFLAGS, &request) == 0;
    // The text is taken before close(), which could overwrite errno.
    if (!up)
        *error = systemError("bringing loopback up");
    ::close(socket);
    return up;
}
