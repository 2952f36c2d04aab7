#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QString>
#include <QTcpServer>

class QTcpSocket;

// An HTTP or SOCKS 5 proxy on 127.0.0.1 that carries every request to one
// server of the test on 127.0.0.1, whatever host the client names. Loopback
// hosts never take Qt's application proxy, so a test names a host that only
// this proxy resolves (such as "lookup.test"): an answer then proves the
// route. With credentials required, a client without them is refused (407,
// or the SOCKS 5 failure). Runs in the thread that owns it.
class TestProxy : public QObject
{
    Q_OBJECT

public:
    enum class Kind { Http, Socks5 };

    explicit TestProxy(Kind kind, QObject *parent = nullptr);
    ~TestProxy() override;

    bool listen();
    quint16 port() const;
    // Where every route ends: a port of 127.0.0.1.
    void setDestination(quint16 port) { m_destination = port; }
    // Empty user: none asked.
    void requireCredentials(const QString &user, const QString &password);

    // The hosts ("host:port", as the client named them) of the routes carried,
    // oldest first.
    QList<QByteArray> routed() const { return m_routed; }
    // How many clients gave no or wrong credentials.
    int refused() const { return m_refused; }

private:
    struct Client
    {
        QByteArray buffer;
        int stage = 0; // SOCKS 5: greeting, credentials, request
        QTcpSocket *upstream = nullptr;
    };

    void acceptConnection();
    void read(QTcpSocket *client);
    void readHttp(QTcpSocket *client, Client &state);
    void readSocks(QTcpSocket *client, Client &state);
    bool socksGreeting(QTcpSocket *client, Client &state);
    bool socksCredentials(QTcpSocket *client, Client &state);
    bool socksRequest(QTcpSocket *client, Client &state);
    bool acceptsHttpCredentials(const QByteArray &head) const;
    // Opens the route and sends it the bytes given first; from then on both
    // sides are piped until the server closes.
    void route(QTcpSocket *client, const QByteArray &host, const QByteArray &first);

    Kind m_kind;
    QTcpServer m_server;
    quint16 m_destination = 0;
    QByteArray m_user;
    QByteArray m_password;
    QHash<QTcpSocket *, Client> m_clients;
    QList<QByteArray> m_routed;
    int m_refused = 0;
};
