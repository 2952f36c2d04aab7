#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A TCP relay on 127.0.0.1 in front of a server of the test's own: what the
// clients send goes through at once; what the server sends back is the
// subclass's to pass on, hold or cut. Lives on the thread that creates it,
// whose event loop must run.
class TcpRelay : public QObject
{
    Q_OBJECT

public:
    ~TcpRelay() override;

    bool listen();
    quint16 port() const { return m_listener.serverPort(); }
    // Where the connections made from now on go.
    void setServerPort(quint16 port) { m_serverPort = port; }

protected:
    struct Link
    {
        QTcpSocket *client = nullptr;
        QTcpSocket *server = nullptr;
        QByteArray toServer;
        // What the server sent and the client has not been given yet.
        QByteArray toClient;
        // What the client has been given.
        qint64 givenToClient = 0;
        bool heldSignalled = false;
    };

    TcpRelay(quint16 serverPort, QObject *parent);

    // The server sent more: it is in link->toClient.
    virtual void fromServer(Link *link) = 0;
    // The server's side of the link ended.
    virtual void serverEnded(Link *link) = 0;
    const QList<Link *> &links() const { return m_links; }

private:
    void accept();
    void fromClient(Link *link);

    QTcpServer m_listener;
    quint16 m_serverPort;
    QList<Link *> m_links;
};
