#pragma once

#include "norvalib_global.h"

#include <QMap>
#include <QMutex>
#include <QString>
#include <QThread>
#include <QUrl>

#include <map>
#include <memory>

class SocketIoConnection;
class SocketIoSocket;

// A small Socket.IO (protocol 5) client over the Engine.IO (protocol 4) web-socket
// transport. It runs on a network thread of its own, connects once asked, and
// reconnects after losses until it is closed or destroyed. Plain ws/http
// addresses are accepted only for loopback hosts, so that the query (which may
// carry a user's identity) travels encrypted everywhere else.
// Thread-safe; handlers registered on its sockets run on the network thread.
class NORVALIB_EXPORT SocketIoClient
{
public:
    SocketIoClient();
    // Closes the connection and stops the network thread.
    ~SocketIoClient();

    // The socket of a namespace ("" or "/" is the default one, joined always); owned
    // by the client. Other namespaces are joined from their first request on.
    SocketIoSocket *socket(const QString &nsp = QString());
    // Starts connecting to an http(s) or ws(s) address; returns at once. False,
    // with a warning, for an address that is refused.
    bool connect(const QString &uri, const QMap<QString, QString> &query);
    // First reconnection delay, doubled on each failed attempt up to the maximum.
    void setReconnectDelay(int delayMs, int maxDelayMs);
    void close();

    // The web-socket address of the Engine.IO endpoint; invalid when refused.
    static QUrl endpointUrl(const QString &uri, const QMap<QString, QString> &query,
                            QString *error);

private:
    Q_DISABLE_COPY_MOVE(SocketIoClient)

    QThread m_thread;
    SocketIoConnection *m_connection = nullptr;
    QMutex m_socketsMutex;
    std::map<QString, std::unique_ptr<SocketIoSocket>> m_sockets;
};
