#include "devtoolsendpoint.h"

#include <QByteArray>
#include <QDebug>
#include <QFile>
#include <QRandomGenerator>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

quint16 s_port = 0;
QString s_failure;

// Ports from here up to the system's own range are those chosen at random.
constexpr int LowestChosenPort = 10000;
constexpr int ChoiceAttempts = 64;

// The first port the system hands out by itself, to outgoing connections and to
// listeners of port 0; Linux's default when the setting cannot be read.
int firstSystemPort()
{
    QFile range(QStringLiteral("/proc/sys/net/ipv4/ip_local_port_range"));
    bool read = false;
    const int first = range.open(QIODevice::ReadOnly)
                          ? range.readAll().simplified().split(' ').value(0).toInt(&read)
                          : 0;
    return read ? first : 32768;
}

// The bound port, 0 when the bind failed; the socket is closed again.
quint16 bindOnLoopback(quint16 port)
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    socklen_t length = sizeof(address);
    quint16 bound = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        bound = ntohs(address.sin_port);
    ::close(fd);
    return bound;
}

} // namespace

// A free port of 127.0.0.1 below the system's own range, so that between this check and
// the engine's bind moments later no outgoing connection of any program is given it
// (loopback connections come and go by the hundred while pages load); only a listener
// choosing the same port could take it, and DevToolsClient checks that the listener is
// this process before use. The system's choice when that range is empty or full.
quint16 DevToolsEndpoint::freeLoopbackPort()
{
    const int firstSystem = firstSystemPort();
    for (int attempt = 0; firstSystem > LowestChosenPort && attempt < ChoiceAttempts; ++attempt) {
        const auto port = quint16(QRandomGenerator::system()->bounded(LowestChosenPort, firstSystem));
        if (bindOnLoopback(port) == port)
            return port;
    }
    return bindOnLoopback(0);
}

quint16 DevToolsEndpoint::prepare()
{
    if (s_port)
        return s_port;
    // A debugging switch of the engine's own would open a second endpoint that the
    // layer does not control, perhaps beyond loopback.
    if (qgetenv("QTWEBENGINE_CHROMIUM_FLAGS").contains("--remote-debugging")) {
        s_failure = QStringLiteral("QTWEBENGINE_CHROMIUM_FLAGS holds a remote-debugging "
                                   "switch; the DevTools endpoint is not prepared");
        qWarning().noquote() << s_failure;
        return 0;
    }
    const quint16 port = freeLoopbackPort();
    if (!port) {
        s_failure = QStringLiteral("no free port on 127.0.0.1 for the DevTools endpoint");
        qWarning().noquote() << s_failure;
        return 0;
    }
    // An inherited value could name another address; it is replaced, never kept.
    if (qEnvironmentVariableIsSet("QTWEBENGINE_REMOTE_DEBUGGING"))
        qWarning().noquote() << "QTWEBENGINE_REMOTE_DEBUGGING from the environment replaced";
    if (!qputenv("QTWEBENGINE_REMOTE_DEBUGGING", "127.0.0.1:" + QByteArray::number(port))) {
        s_failure = QStringLiteral("QTWEBENGINE_REMOTE_DEBUGGING could not be set");
        qWarning().noquote() << s_failure;
        return 0;
    }
    s_failure.clear();
    s_port = port;
    return s_port;
}

quint16 DevToolsEndpoint::port()
{
    return s_port;
}

QString DevToolsEndpoint::failure()
{
    return s_failure;
}
