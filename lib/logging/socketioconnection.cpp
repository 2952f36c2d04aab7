#include "logging/socketioconnection.h"

#include <QCoreApplication>
#include <QDeadlineTimer>
#include <QDebug>
#include <QJsonDocument>
#include <QJsonObject>
#include <QThread>
#include <QWebSocket>

namespace {

const char EngineOpen = '0';
const char EngineClose = '1';
const char EnginePing = '2';
const char EnginePong = '3';
const char EngineMessage = '4';
const int CloseGraceMs = 3000;

} // namespace

SocketIoConnection::SocketIoConnection(QObject *parent)
    : QObject(parent), m_reconnectTimer(this), m_heartbeatTimer(this)
{
    m_reconnectTimer.setSingleShot(true);
    m_heartbeatTimer.setSingleShot(true);
    connect(&m_reconnectTimer, &QTimer::timeout, this, &SocketIoConnection::startTransport);
    connect(&m_heartbeatTimer, &QTimer::timeout, this,
            [this] { onTransportLost(m_socket, QStringLiteral("ping timeout")); });
}

void SocketIoConnection::setReconnectDelay(int delayMs, int maxDelayMs)
{
    m_reconnectDelay = qMax(0, delayMs);
    m_reconnectDelayMax = qMax(m_reconnectDelay, maxDelayMs);
}

void SocketIoConnection::addNamespace(const QString &nsp)
{
    if (m_namespaces.contains(nsp))
        return;
    m_namespaces.insert(nsp, Namespace());
    if (m_engineOpen)
        connectNamespace(nsp);
}

void SocketIoConnection::addHandler(const QString &nsp, const QString &event,
                                    const SocketIoSocket::EventHandler &handler)
{
    m_namespaces[nsp].handlers.insert(event, handler);
}

void SocketIoConnection::open(const QUrl &url)
{
    m_url = url;
    m_wanted = true;
    m_attempts = 0;
    dropTransport();
    startTransport();
}

void SocketIoConnection::close()
{
    m_wanted = false;
    m_reconnectTimer.stop();
    awaitPendingPackets();
    int unsent = 0;
    for (auto it = m_namespaces.begin(); it != m_namespaces.end(); ++it) {
        if (it->connected)
            sendPacket(SocketIoPacket(SocketIoPacket::Type::Disconnect, it.key()));
        unsent += it->pending.size();
        it->pending.clear();
    }
    if (unsent > 0)
        qWarning() << "SocketIoClient closed with unsent packets:" << unsent;
    if (m_socket) {
        m_socket->disconnect(this);
        m_socket->flush();
        m_socket->close();
    }
    dropTransport();
}

void SocketIoConnection::awaitPendingPackets()
{
    // Events emitted just before closing wait for their namespace: give a session
    // that is still being set up a short grace so that they are not lost.
    const QDeadlineTimer deadline(CloseGraceMs);
    while (m_socket && hasPendingPackets() && !deadline.hasExpired()) {
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
        QThread::msleep(5);
    }
}

bool SocketIoConnection::hasPendingPackets() const
{
    for (const Namespace &space : m_namespaces) {
        if (!space.pending.isEmpty())
            return true;
    }
    return false;
}

void SocketIoConnection::sendEvent(const QString &nsp, const QJsonArray &args)
{
    const SocketIoPacket packet(SocketIoPacket::Type::Event, nsp, -1, args);
    Namespace &space = m_namespaces[nsp];
    if (space.connected && m_socket)
        sendPacket(packet);
    else
        space.pending.append(packet.encode());
}

void SocketIoConnection::startTransport()
{
    if (!m_wanted)
        return;
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    QWebSocket *socket = m_socket;
    connect(socket, &QWebSocket::textMessageReceived, this, &SocketIoConnection::onTextMessage);
    connect(socket, &QWebSocket::disconnected, this,
            [this, socket] { onTransportLost(socket, QStringLiteral("transport closed")); });
    connect(socket, qOverload<QAbstractSocket::SocketError>(&QWebSocket::error), this,
            [this, socket](QAbstractSocket::SocketError) {
                onTransportLost(socket, socket->errorString());
            });
    socket->open(m_url);
}

void SocketIoConnection::onTextMessage(const QString &message)
{
    const QByteArray text = message.toUtf8();
    const char type = text.isEmpty() ? '\0' : text.at(0);
    if (m_engineOpen && m_heartbeatLimit > 0)
        m_heartbeatTimer.start(m_heartbeatLimit);
    if (type == EngineOpen)
        onEngineOpen(text.mid(1));
    else if (type == EnginePing)
        sendEngine(EnginePong, text.mid(1));
    else if (type == EngineMessage)
        onSocketPacket(text.mid(1));
    else if (type == EngineClose)
        onTransportLost(m_socket, QStringLiteral("closed by the server"));
}

void SocketIoConnection::onEngineOpen(const QByteArray &payload)
{
    const QJsonObject handshake = QJsonDocument::fromJson(payload).object();
    const int interval = handshake.value(QStringLiteral("pingInterval")).toInt();
    const int timeout = handshake.value(QStringLiteral("pingTimeout")).toInt();
    m_engineOpen = true;
    m_attempts = 0;
    m_heartbeatLimit = interval > 0 && timeout > 0 ? interval + timeout : 0;
    if (m_heartbeatLimit > 0)
        m_heartbeatTimer.start(m_heartbeatLimit);
    for (auto it = m_namespaces.cbegin(); it != m_namespaces.cend(); ++it)
        connectNamespace(it.key());
}

void SocketIoConnection::onSocketPacket(const QByteArray &payload)
{
    SocketIoPacket packet;
    QString error;
    if (!SocketIoPacket::decode(payload, &packet, &error)) {
        qWarning() << "SocketIoClient ignored a packet:" << error;
        return;
    }
    switch (packet.type) {
    case SocketIoPacket::Type::Connect:
        onNamespaceConnected(packet.nsp);
        break;
    case SocketIoPacket::Type::Event:
        onEvent(packet);
        break;
    case SocketIoPacket::Type::ConnectError:
        qWarning() << "SocketIoClient namespace refused:" << packet.nsp
                   << QJsonDocument(packet.data.toObject()).toJson(QJsonDocument::Compact);
        break;
    case SocketIoPacket::Type::Disconnect:
        // The server dropped the namespace: start over with a fresh session.
        onTransportLost(m_socket, QStringLiteral("namespace closed by the server"));
        break;
    default:
        break;
    }
}

void SocketIoConnection::onNamespaceConnected(const QString &nsp)
{
    auto it = m_namespaces.find(nsp);
    if (it == m_namespaces.end() || !m_socket)
        return;
    it->connected = true;
    const QByteArrayList pending = it->pending;
    it->pending.clear();
    for (const QByteArray &packet : pending)
        sendEngine(EngineMessage, packet);
}

void SocketIoConnection::onEvent(const SocketIoPacket &packet)
{
    QJsonArray args = packet.data.toArray();
    const QString name = args.takeAt(0).toString();
    const auto space = m_namespaces.constFind(packet.nsp);
    if (space == m_namespaces.cend() || !space->handlers.contains(name))
        return;
    const QJsonValue message = args.size() == 1 ? args.at(0) : QJsonValue(args);
    QJsonArray ackMessage;
    space->handlers.value(name)(name, message, packet.id >= 0, ackMessage);
    if (packet.id >= 0 && !ackMessage.isEmpty())
        sendPacket(SocketIoPacket(SocketIoPacket::Type::Ack, packet.nsp, packet.id, ackMessage));
}

void SocketIoConnection::onTransportLost(QWebSocket *socket, const QString &reason)
{
    if (!socket || socket != m_socket)
        return;
    qInfo() << "SocketIoClient connection lost:" << reason;
    dropTransport();
    scheduleReconnect();
}

void SocketIoConnection::dropTransport()
{
    m_heartbeatTimer.stop();
    m_engineOpen = false;
    for (Namespace &space : m_namespaces)
        space.connected = false;
    if (!m_socket)
        return;
    QWebSocket *socket = m_socket;
    m_socket = nullptr;
    socket->disconnect(this);
    socket->abort();
    socket->deleteLater();
}

void SocketIoConnection::scheduleReconnect()
{
    if (!m_wanted || m_reconnectTimer.isActive())
        return;
    qint64 delay = m_reconnectDelay;
    for (int i = 0; i < m_attempts && delay < m_reconnectDelayMax; ++i)
        delay *= 2;
    delay = qMin<qint64>(delay, m_reconnectDelayMax);
    ++m_attempts;
    qInfo() << "SocketIoClient reconnecting in ms:" << delay;
    m_reconnectTimer.start(static_cast<int>(delay));
}

void SocketIoConnection::sendPacket(const SocketIoPacket &packet)
{
    sendEngine(EngineMessage, packet.encode());
}

void SocketIoConnection::sendEngine(char type, const QByteArray &payload)
{
    if (m_socket)
        m_socket->sendTextMessage(QString::fromUtf8(QByteArray(1, type) + payload));
}

void SocketIoConnection::connectNamespace(const QString &nsp)
{
    sendPacket(SocketIoPacket(SocketIoPacket::Type::Connect, nsp));
}
