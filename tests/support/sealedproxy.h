#pragma once

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QObject>
#include <QTcpServer>

class QTcpSocket;

// An HTTP proxy on 127.0.0.1 through which nothing reaches the Internet: a
// CONNECT to port 443 of one of PlatformHosts' names is tunnelled to the
// platform server of the test (once PlatformHosts is prepared), so that the
// engine's pages of those names still load through it; every other request
// gets 403 and the connection closes. Loopback hosts never come here (Qt and
// the engine send them directly). Runs in the thread that owns it.
class SealedProxy : public QObject
{
    Q_OBJECT

public:
    explicit SealedProxy(QObject *parent = nullptr);
    ~SealedProxy() override;

    bool listen();
    quint16 port() const;

    // The request lines of the requests refused, oldest first.
    QList<QByteArray> refused() const;
    // The targets ("host:port") of the tunnels opened, oldest first.
    QList<QByteArray> tunnelled() const;

private:
    void acceptConnection();
    void readHead(QTcpSocket *client);
    void refuse(QTcpSocket *client, const QByteArray &requestLine);
    void tunnel(QTcpSocket *client, const QByteArray &target, const QByteArray &early);
    static bool isPlatformTarget(const QByteArray &target);

    QTcpServer m_server;
    QHash<QTcpSocket *, QByteArray> m_heads;
    QList<QByteArray> m_refused;
    QList<QByteArray> m_tunnelled;
};
