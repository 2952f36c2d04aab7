#pragma once

#include "norvalib_global.h"

#include <QJsonArray>
#include <QJsonValue>
#include <QString>

#include <functional>

class SocketIoConnection;

// The handle of one namespace of a `SocketIoClient`; owned by the client.
// Thread-safe: calls are handed to the client's network thread in order.
class NORVALIB_EXPORT SocketIoSocket
{
public:
    // Runs on the client's network thread. `message` is the single argument of the
    // event, or the array of its arguments when there are several. When the server
    // wants an acknowledgement and the handler fills `ackMessage`, it is sent back.
    using EventHandler = std::function<void(const QString &name, const QJsonValue &message,
                                            bool needAck, QJsonArray &ackMessage)>;

    SocketIoSocket(const QString &nsp, SocketIoConnection *connection);

    // "/" for the default namespace.
    QString nsp() const;
    // Replaces an earlier handler of the same event.
    void on(const QString &event, const EventHandler &handler);
    // Sends the event with its arguments, without acknowledgement; while the
    // namespace is not connected the packet waits and goes out on connection.
    void emitEvent(const QString &event, const QJsonArray &args);

private:
    Q_DISABLE_COPY_MOVE(SocketIoSocket)

    const QString m_nsp;
    SocketIoConnection *const m_connection;
};
