#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A TCP relay on 127.0.0.1 in front of a server of the test's own that hangs
// up as a failing network would: once the server has sent dropAfter bytes on a
// connection, the client gets those and the connection ends on both sides.
// It drops the first connection that gets that far, or every one. What passes
// is relayed unchanged (TLS runs end to end). Lives on the thread that
// creates it, whose event loop must run.
class DroppingRelay : public QObject
{
    Q_OBJECT

public:
    enum class Drops { Once, Every };

    DroppingRelay(quint16 serverPort, qint64 dropAfter, Drops drops, QObject *parent = nullptr);
    ~DroppingRelay() override;

    bool listen();
    quint16 port() const { return m_listener.serverPort(); }
    // Where the connections made from now on go.
    void setServerPort(quint16 port) { m_serverPort = port; }
    int connectionCount() const { return m_connections; }
    int dropCount() const { return m_drops; }

signals:
    // A connection was hung up; dropCount() counts it already.
    void dropped();

private:
    struct Link
    {
        QTcpSocket *client = nullptr;
        QTcpSocket *server = nullptr;
        QByteArray toServer;
        qint64 toClient = 0;
    };

    void accept();
    void fromClient(Link *link);
    void fromServer(Link *link);
    void hangUp(Link *link);

    QTcpServer m_listener;
    quint16 m_serverPort;
    qint64 m_dropAfter;
    Drops m_mode;
    int m_connections = 0;
    int m_drops = 0;
    QList<Link *> m_links;
};
