#pragma once

#include <QByteArray>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// A TCP relay on 127.0.0.1 in front of a server of the test's own that makes
// the server answer late: what the clients send goes through at once, what
// the server sends back (its TLS answer, then its greeting) is held until
// release(). The test decides when the server "answers", so nothing waits on
// the clock. Lives on the thread that creates it, whose event loop must run.
class LateServerRelay : public QObject
{
    Q_OBJECT

public:
    explicit LateServerRelay(quint16 serverPort, QObject *parent = nullptr);
    ~LateServerRelay() override;

    bool listen();
    quint16 port() const { return m_listener.serverPort(); }
    // Lets what was held through, and everything after it, on every connection.
    void release();
    bool released() const { return m_released; }

signals:
    // The server sent its first bytes on a connection and they are held.
    void answerHeld();

private:
    struct Link
    {
        QTcpSocket *client = nullptr;
        QTcpSocket *server = nullptr;
        QByteArray toServer;
        QByteArray toClient;
        bool heldSignalled = false;
    };

    void accept();
    void fromClient(Link *link);
    void fromServer(Link *link);
    void flush(Link *link);

    QTcpServer m_listener;
    quint16 m_serverPort;
    bool m_released = false;
    QList<Link *> m_links;
};
