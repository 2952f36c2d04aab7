/*
 * Reads the first request head of each connection and either tunnels or refuses it. Bytes gather
 * in m_heads per client until the head is complete; the entry is then dropped and the connection
 * handed to tunnel() or refuse(), which note it in their lists. A tunnel relays bytes both ways
 * without looking at them. All of it is driven by socket signals, so the owning thread must run an
 * event loop.
 */
#include "sealedproxy.h"

#include "platformhosts.h"

#include <QHostAddress>
#include <QTcpSocket>

namespace {

// A request head larger than this is not a proxy request of ours.
constexpr qsizetype MaximumHead = 64 * 1024;

// Each side's bytes go to the other; either side's end closes both.
void pipe(QTcpSocket *from, QTcpSocket *to)
{
    QObject::connect(from, &QTcpSocket::readyRead, to, [from, to] { to->write(from->readAll()); });
    QObject::connect(from, &QTcpSocket::disconnected, to, &QTcpSocket::disconnectFromHost);
}

} // namespace

SealedProxy::SealedProxy(QObject *parent)
    : QObject(parent)
{
    connect(&m_server, &QTcpServer::newConnection, this, &SealedProxy::acceptConnection);
}

SealedProxy::~SealedProxy() = default;

bool SealedProxy::listen()
{
    return m_server.listen(QHostAddress::LocalHost);
}

quint16 SealedProxy::port() const
{
    return m_server.serverPort();
}

QList<QByteArray> SealedProxy::refused() const
{
    return m_refused;
}

QList<QByteArray> SealedProxy::tunnelled() const
{
    return m_tunnelled;
}

void SealedProxy::acceptConnection()
{
    while (QTcpSocket *client = m_server.nextPendingConnection()) {
        // Reparented to the proxy, so clients still open are destroyed with it.
        client->setParent(this);
        connect(client, &QTcpSocket::readyRead, this, [this, client] { readHead(client); });
        connect(client, &QTcpSocket::disconnected, this, [this, client] {
            // The key is the socket's address, which a later socket could reuse, so the entry must
            // not outlast the client.
            m_heads.remove(client);
            client->deleteLater();
        });
    }
}

void SealedProxy::readHead(QTcpSocket *client)
{
    QByteArray &head = m_heads[client];
    head += client->readAll();
    const qsizetype end = head.indexOf("\r\n\r\n");
    // Waits for the blank line that ends a head. At 65536 bytes without one it goes on, and the
    // missing end leads to a refusal.
    if (end < 0 && head.size() < MaximumHead)
        return;
    const QByteArray requestLine = head.left(head.indexOf("\r\n"));
    // Skips the four bytes of the blank line; what follows was sent by the client ahead of the
    // answer and belongs to the tunnel.
    const QByteArray early = end < 0 ? QByteArray() : head.mid(end + 4);
    // Removing the entry invalidates the head reference, so the request line and early bytes are
    // copied out first.
    m_heads.remove(client);
    const QList<QByteArray> words = requestLine.split(' ');
    // A line such as "CONNECT site.test:443 HTTP/1.1" splits into three words, the second being
    // the target.
    if (end >= 0 && words.size() == 3 && words.at(0) == "CONNECT" && isPlatformTarget(words.at(1)))
        tunnel(client, words.at(1), early);
    else
        refuse(client, requestLine);
}

void SealedProxy::refuse(QTcpSocket *client, const QByteArray &requestLine)
{
    m_refused.append(requestLine);
    client->write("HTTP/1.1 403 Forbidden\r\nContent-Length: 0\r\nConnection: close\r\n\r\n");
    client->disconnectFromHost();
}

void SealedProxy::tunnel(QTcpSocket *client, const QByteArray &target, const QByteArray &early)
{
    m_tunnelled.append(target);
    // Later bytes must not be parsed as another head; they wait in the client's buffer until the
    // server side connects.
    disconnect(client, &QTcpSocket::readyRead, this, nullptr);
    // A child of the client, so it goes when the client is deleted.
    auto *server = new QTcpSocket(client);
    connect(server, &QTcpSocket::connected, client, [client, server, early] {
        client->write("HTTP/1.1 200 Connection established\r\n\r\n");
        if (!early.isEmpty())
            server->write(early);
        pipe(client, server);
        pipe(server, client);
        // Sends what arrived while connecting, for which no new signal need come. It follows the
        // early bytes, which keeps the client's order.
        server->write(client->readAll());
    });
    // If the connection fails, the client is closed without having received the 200 line.
    connect(server, &QTcpSocket::errorOccurred, client, &QTcpSocket::disconnectFromHost);
    server->connectToHost(QHostAddress(QHostAddress::LocalHost), PlatformHosts::port());
}

bool SealedProxy::isPlatformTarget(const QByteArray &target)
{
    // Splits at the last colon: "site.test:443" gives host "site.test" and port "443". A colon at
    // position 0 means an empty host and is rejected.
    const qsizetype colon = target.lastIndexOf(':');
    return PlatformHosts::port() != 0 && colon > 0 && target.mid(colon + 1) == "443"
           && PlatformHosts::hosts().contains(QString::fromLatin1(target.left(colon)),
                                              Qt::CaseInsensitive);
}
