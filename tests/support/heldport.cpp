/*
 * Binds a loopback TCP port without listening on it, then opens listening sockets on that same
 * port on request. Both kinds of socket come from the same helpers, since each one that shares the
 * port needs SO_REUSEPORT.
 */
#include "heldport.h"

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

// A socket that shares its port with the holder's: the option must be set before bind.
int sharingSocket()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const int on = 1;
    if (fd >= 0 && ::setsockopt(fd, SOL_SOCKET, SO_REUSEPORT, &on, sizeof(on)) != 0) {
        ::close(fd);
        return -1;
    }
    return fd;
}

bool bindLoopback(int fd, quint16 port)
{
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    return ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof(address)) == 0;
}

} // namespace

HeldPort::HeldPort()
    : m_holder(sharingSocket())
{
    sockaddr_in address{};
    socklen_t length = sizeof(address);
    // Port 0 lets the kernel choose a free port, which getsockname() then reports; m_port stays 0
    // if a step fails.
    if (m_holder >= 0 && bindLoopback(m_holder, 0)
        && ::getsockname(m_holder, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        m_port = ntohs(address.sin_port);
}

HeldPort::~HeldPort()
{
    if (m_holder >= 0)
        ::close(m_holder);
}

int HeldPort::listeningSocket() const
{
    // Without this check, bindLoopback() with port 0 would succeed on some unrelated port.
    if (!m_port)
        return -1;
    const int fd = sharingSocket();
    if (fd < 0)
        return -1;
    if (bindLoopback(fd, m_port) && ::listen(fd, SOMAXCONN) == 0)
        return fd;
    ::close(fd);
    return -1;
}
