/*
 * Stands on the port the bridge expects and passes traffic to the engine on another.
 * divertEngine() must run before a relay is made, since the constructor listens only when the
 * engine's port is known. Each connection is sorted by its request: version discovery is answered
 * over HTTP, and the rest become pairs of web sockets kept as a Link. fromBridge() notes the ids
 * of commands to hold, fromEngine() keeps back the replies with those ids, and release() sends
 * them on.
 */
#include "devtoolsrelay.h"

#include "enginebridge/devtoolsendpoint.h"

#include <QHostAddress>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QTcpServer>
#include <QTcpSocket>
#include <QWebSocket>
#include <QWebSocketServer>

namespace {

// Zero until divertEngine() succeeds. It is shared by the whole process, as is the environment
// variable that carries the same port.
quint16 s_enginePort = 0;

QByteArray portText(quint16 port)
{
    return "127.0.0.1:" + QByteArray::number(port);
}

} // namespace

quint16 DevToolsRelay::divertEngine()
{
    const quint16 bridgePort = DevToolsEndpoint::port();
    if (!bridgePort)
        return 0;
    quint16 port = 0;
    // Asks again for a zero or for the bridge's own port, so the two sides never get the same one.
    while (!port || port == bridgePort)
        port = DevToolsEndpoint::freeLoopbackPort();
    if (!qputenv("QTWEBENGINE_REMOTE_DEBUGGING", portText(port)))
        return 0;
    s_enginePort = port;
    return port;
}

DevToolsRelay::DevToolsRelay(QObject *parent)
    : QObject(parent)
    , m_server(new QTcpServer(this))
    , m_sockets(new QWebSocketServer(QStringLiteral("relay"), QWebSocketServer::NonSecureMode,
                                     this))
    , m_network(new QNetworkAccessManager(this))
{
    // Loopback traffic must go direct, whatever proxy the application has set.
    m_network->setProxy(QNetworkProxy::NoProxy);
    connect(m_server, &QTcpServer::newConnection, this, &DevToolsRelay::accepted);
    connect(m_sockets, &QWebSocketServer::newConnection, this, &DevToolsRelay::bridgeConnected);
    if (s_enginePort)
        m_server->listen(QHostAddress::LocalHost, DevToolsEndpoint::port());
}

DevToolsRelay::~DevToolsRelay()
{
    // Links are plain structs outside the Qt object tree, so those still open are freed here.
    qDeleteAll(m_links);
}

bool DevToolsRelay::isListening() const
{
    return m_server->isListening();
}

void DevToolsRelay::holdReplies(const QString &method)
{
    m_heldMethod = method;
}

void DevToolsRelay::release()
{
    m_heldMethod.clear();
    // Commands already noted but not yet answered are forgotten too, so their replies pass
    // straight through.
    m_heldIds.clear();
    const auto held = std::exchange(m_held, {});
    for (const Held &reply : held) {
        // The link may have been deleted while its reply was held. The list is searched by pointer
        // value first, so a deleted link is never dereferenced.
        if (m_links.contains(reply.link) && reply.link->bridge)
            reply.link->bridge->sendTextMessage(reply.message);
    }
}

QSet<QString> DevToolsRelay::heldSessions() const
{
    QSet<QString> sessions;
    for (const Held &reply : m_held)
        sessions.insert(reply.sessionId);
    return sessions;
}

void DevToolsRelay::accepted()
{
    while (QTcpSocket *socket = m_server->nextPendingConnection()) {
        // The request line decides: discovery is answered here, the rest is a WebSocket.
        connect(socket, &QTcpSocket::readyRead, this, [this, socket] {
            // readyRead can come before the whole line has arrived, so this waits for a later one.
            // The slot is removed before routing, or further data would route the socket again.
            if (socket->canReadLine()) {
                socket->disconnect(this);
                route(socket);
            }
        });
    }
}

void DevToolsRelay::route(QTcpSocket *socket)
{
    // Peeking leaves the request in the socket, because the web socket server has to read it from
    // its start for the handshake.
    if (socket->peek(64).startsWith("GET /json/version")) {
        answerVersion(socket);
        return;
    }
    m_server->pauseAccepting();
    // After the handshake the connection comes back through bridgeConnected().
    m_sockets->handleConnection(socket);
    m_server->resumeAccepting();
}

void DevToolsRelay::answerVersion(QTcpSocket *socket)
{
    QNetworkReply *reply = m_network->get(QNetworkRequest(
        QUrl(QStringLiteral("http://%1/json/version")
                 .arg(QString::fromLatin1(portText(s_enginePort))))));
    // The socket is the context object, so nothing is written if the bridge's side is deleted
    // before the engine answers.
    connect(reply, &QNetworkReply::finished, socket, [socket, reply] {
        reply->deleteLater();
        // The bridge takes only its own endpoint: the relay names itself.
        const QByteArray body = reply->readAll().replace(portText(s_enginePort),
                                                         portText(DevToolsEndpoint::port()));
        // The length is taken after the replacement, since the two ports can differ in digits:
        // 9222 to 41000 adds a byte at each place.
        socket->write("HTTP/1.1 200 OK\r\nContent-Type: application/json\r\nContent-Length: "
                      + QByteArray::number(body.size()) + "\r\nConnection: close\r\n\r\n" + body);
        socket->disconnectFromHost();
    });
    connect(socket, &QTcpSocket::disconnected, socket, &QObject::deleteLater);
}

void DevToolsRelay::bridgeConnected()
{
    while (QWebSocket *bridge = m_sockets->nextPendingConnection()) {
        auto *link = new Link;
        link->bridge = bridge;
        // A child of the bridge's socket, so deleting that one deletes this one too.
        link->engine = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, bridge);
        link->engine->setProxy(QNetworkProxy::NoProxy);
        m_links.append(link);
        connect(bridge, &QWebSocket::textMessageReceived, this,
                [this, link](const QString &message) { fromBridge(link, message); });
        connect(link->engine, &QWebSocket::textMessageReceived, this,
                [this, link](const QString &message) { fromEngine(link, message); });
        // Messages that came before the engine's side was open are sent now, in the order they
        // arrived.
        connect(link->engine, &QWebSocket::connected, this, [link] {
            for (const QString &message : std::exchange(link->waiting, {}))
                link->engine->sendTextMessage(message);
        });
        // Either side gone closes the other.
        connect(link->engine, &QWebSocket::disconnected, bridge, [bridge] { bridge->close(); });
        // The link leaves m_links before it is deleted, which is what release() relies on to skip
        // its held replies.
        connect(bridge, &QWebSocket::disconnected, this, [this, link, bridge] {
            m_links.removeAll(link);
            if (link->engine)
                link->engine->abort();
            bridge->deleteLater();
            delete link;
        });
        // Opened after all signals are connected. The path is kept, since it names the DevTools
        // target.
        link->engine->open(QUrl(QStringLiteral("ws://%1%2")
                                    .arg(QString::fromLatin1(portText(s_enginePort)),
                                         bridge->requestUrl().path())));
    }
}

void DevToolsRelay::fromBridge(Link *link, const QString &message)
{
    // The command itself still goes to the engine; only its id is noted. With id 7 on session S,
    // the entry is 7 -> S.
    if (!m_heldMethod.isEmpty()) {
        const QJsonObject command = QJsonDocument::fromJson(message.toUtf8()).object();
        const QString sessionId = command.value(QStringLiteral("sessionId")).toString();
        if (!sessionId.isEmpty() && command.value(QStringLiteral("method")).toString() == m_heldMethod)
            m_heldIds.insert(command.value(QStringLiteral("id")).toInteger(), sessionId);
    }
    if (link->engine && link->engine->state() == QAbstractSocket::ConnectedState)
        link->engine->sendTextMessage(message);
    else
        link->waiting.append(message);
}

void DevToolsRelay::fromEngine(Link *link, const QString &message)
{
    // Events, by far the most messages, are never held.
    if (!m_heldIds.isEmpty() && !message.startsWith(QLatin1String("{\"method\""))) {
        const QJsonObject reply = QJsonDocument::fromJson(message.toUtf8()).object();
        // Taking the entry out holds one reply per noted id. An unknown id gives an empty string,
        // which is never stored as a session, so that reply passes.
        const QString sessionId = m_heldIds.take(reply.value(QStringLiteral("id")).toInteger());
        if (!sessionId.isEmpty()) {
            m_held.append({link, message, sessionId});
            // Emitted once the reply is stored, so a slot already finds it in heldSessions() and
            // can call release().
            emit replyHeld(sessionId);
            return;
        }
    }
    if (link->bridge)
        link->bridge->sendTextMessage(message);
}
