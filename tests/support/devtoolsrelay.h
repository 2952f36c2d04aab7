#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>

class QNetworkAccessManager;
class QTcpServer;
class QTcpSocket;
class QWebSocket;
class QWebSocketServer;

// A relay of the test's own between the engine bridge and the engine's DevTools
// endpoint: the bridge's endpoint port is the relay's, the engine listens on another.
// It passes /json/version (naming itself) and every WebSocket message both ways, and
// can hold the engine's replies to one command of the pages' sessions: until
// released, or for good. Runs on the thread that makes it (the engine's too).
class DevToolsRelay : public QObject
{
    Q_OBJECT

public:
    // Before the application object, after the endpoint is prepared: the engine is
    // told to listen on a port of its own. Returns that port, 0 on failure.
    static quint16 divertEngine();

    // Listens on the bridge's endpoint port and relays to the engine's.
    explicit DevToolsRelay(QObject *parent = nullptr);
    ~DevToolsRelay() override;
    bool isListening() const;

    // Replies to this method sent on a session (not the browser's) are held from now on.
    void holdReplies(const QString &method);
    // Hands the held replies over, and lets later ones pass.
    void release();
    // The sessions whose reply is held now.
    QSet<QString> heldSessions() const;

signals:
    void replyHeld(const QString &sessionId);

private:
    struct Link
    {
        QPointer<QWebSocket> bridge;
        QPointer<QWebSocket> engine;
        QList<QString> waiting; // the bridge's messages before the engine's side opened
    };

    void accepted();
    void route(QTcpSocket *socket);
    void answerVersion(QTcpSocket *socket);
    void bridgeConnected();
    void fromBridge(Link *link, const QString &message);
    void fromEngine(Link *link, const QString &message);

    QTcpServer *m_server;
    QWebSocketServer *m_sockets;
    QNetworkAccessManager *m_network;
    QList<Link *> m_links;
    QString m_heldMethod;
    struct Held
    {
        Link *link = nullptr;
        QString message;
        QString sessionId;
    };
    QHash<qint64, QString> m_heldIds; // command id -> session
    QList<Held> m_held;
};
