#include "devtoolsendpoint.h"

#include <QByteArray>
#include <QDebug>
#include <QtGlobal>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

namespace {

quint16 s_port = 0;
QString s_failure;

} // namespace

// A port of 127.0.0.1 the system considers free. The engine binds it moments
// later; DevToolsClient checks that the listener is this process before use.
quint16 DevToolsEndpoint::freeLoopbackPort()
{
    const int fd = ::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return 0;
    sockaddr_in address{};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = 0;
    socklen_t length = sizeof(address);
    quint16 port = 0;
    if (::bind(fd, reinterpret_cast<sockaddr *>(&address), sizeof(address)) == 0
        && ::getsockname(fd, reinterpret_cast<sockaddr *>(&address), &length) == 0)
        port = ntohs(address.sin_port);
    ::close(fd);
    return port;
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
