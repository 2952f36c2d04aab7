#pragma once

#include "logging/socketiopacket.h"
#include "logging/socketiosocket.h"

#include <QAbstractSocket>
#include <QByteArrayList>
#include <QHash>
#include <QObject>
#include <QTimer>
#include <QUrl>

class QWebSocket;

// The network side of a `SocketIoClient`: one Engine.IO (protocol 4) session over
// a web socket, the Socket.IO (protocol 5) namespaces on it, heartbeat and
// reconnection with a growing delay. Lives on the client's network thread; every
// member is touched only there.
class SocketIoConnection : public QObject
{
    Q_OBJECT

public:
    explicit SocketIoConnection(QObject *parent = nullptr);

    void setReconnectDelay(int delayMs, int maxDelayMs);
    void addNamespace(const QString &nsp);
    void addHandler(const QString &nsp, const QString &event,
                    const SocketIoSocket::EventHandler &handler);
    // Opens the session and keeps it open until `close`.
    void open(const QUrl &url);
    // Leaves every namespace and closes the session; no reconnection follows. Packets
    // still waiting for a session being set up get a few seconds to go out first.
    void close();
    // `args` starts with the event name.
    void sendEvent(const QString &nsp, const QJsonArray &args);

private:
    struct Namespace
    {
        bool connected = false;
        QByteArrayList pending;
        QHash<QString, SocketIoSocket::EventHandler> handlers;
    };

    void awaitPendingPackets();
    bool hasPendingPackets() const;
    void startTransport();
    void onTextMessage(const QString &message);
    void onEngineOpen(const QByteArray &payload);
    void onSocketPacket(const QByteArray &payload);
    void onNamespaceConnected(const QString &nsp);
    void onEvent(const SocketIoPacket &packet);
    void onTransportLost(QWebSocket *socket, const QString &reason);
    void dropTransport();
    void scheduleReconnect();
    void sendPacket(const SocketIoPacket &packet);
    void sendEngine(char type, const QByteArray &payload = QByteArray());
    void connectNamespace(const QString &nsp);

    QWebSocket *m_socket = nullptr;
    QUrl m_url;
    bool m_wanted = false;
    bool m_engineOpen = false;
    int m_reconnectDelay = 5000;
    int m_reconnectDelayMax = 25000;
    int m_attempts = 0;
    int m_heartbeatLimit = 0;
    QTimer m_reconnectTimer;
    QTimer m_heartbeatTimer;
    QHash<QString, Namespace> m_namespaces;
};
