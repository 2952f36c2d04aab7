#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QObject>
#include <QString>

#include <functional>

class QLocalSocket;

// The start-up channel of one acquisition launch: a local server, reachable by
// this account only, under a fresh plain name that the browser resolves into
// the owner-only channel folder as this side does. Each message comes on a
// connection of its own; the server judges the bytes, drops what cannot be a
// valid message, and hands a complete READY or RECORDING to its owner (from
// the event loop, once the socket's own signal has returned), which
// answers or drops it. A connection that has not finished within 10000 ms is
// aborted. Main thread only.
class AcquisitionStartupServer : public QObject
{
    Q_OBJECT

public:
    static constexpr char NamePrefix[] = "zkq-acq-";
    static constexpr int ConnectionTimeoutMs = 10000;

    // The gate is asked at every connection and every arrival of bytes;
    // false aborts a new connection and leaves arriving bytes unread (the
    // launch has moved on, or no RECORDING is awaited any more).
    using Gate = std::function<bool(const AcquisitionStartupServer &)>;

    explicit AcquisitionStartupServer(Gate takesMessages, QObject *parent = nullptr);

    // Listens under a fresh name; false, with a critical line naming the
    // channel folder, when it cannot.
    bool listen();
    // The plain name: "zkq-acq-" and 32 lower-case hexadecimal digits.
    QString name() const { return m_name; }
    // Further bytes are judged as RECORDING only.
    void setReadyAccepted() { m_readyAccepted = true; }
    // No further connection is taken; open ones go on.
    void close();

    // Writes "CONTINUE\n" and disconnects the socket from the server; false,
    // with the socket aborted, when not all of it could be written (error
    // holds the socket's error text).
    static bool acknowledge(QLocalSocket *socket, QString *error = nullptr);
    // Aborts the socket and schedules its deletion; no reply.
    static void drop(QLocalSocket *socket);

signals:
    void readyReceived(QLocalSocket *socket, const QString &country, const QString &address);
    void recordingReceived(QLocalSocket *socket);

private:
    struct Connection;

    void acceptConnections();
    void watch(QLocalSocket *socket);
    void readMessage(QLocalSocket *socket, Connection &connection);
    void deliver(QLocalSocket *socket, const std::function<void(QLocalSocket *)> &message);

    Gate m_takesMessages;
    QLocalServer m_server;
    QString m_name;
    bool m_readyAccepted = false;
};
