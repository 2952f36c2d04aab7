#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <memory>

// The WebSocket under the DevTools connection, reading every incoming message
// in pieces as they arrive (DevToolsMessageStream), so that a reply of many
// megabytes (a body, base64-encoded) never has to be held whole. QWebSocket
// cannot do that: it always assembles a whole message first. Boost.Beast (packaged, header-only)
// can read part of a message, and does the protocol itself: the handshake and its
// accept check, masking, continuation frames, ping/pong and close.
// Threads: Beast, the message stream and its base64 decoding run on an
// io_context thread of each connection, which alone touches them (decoding a
// body of many megabytes would hold the owner's thread for a while). What they
// give (messages parsed, body chunks decoded, in the order of the connection)
// crosses to the thread owning this object through a queue of bounded size
// (reading pauses while it is full, so a stalled GUI thread never piles up a
// reply); every call and signal of this object belongs to that thread.
// Loopback only.
class VEVOVOVIRLIB_EXPORT DevToolsTransport : public QObject
{
    Q_OBJECT

public:
    // Bytes read ahead of the owning thread before reading pauses.
    static constexpr qsizetype kBacklogBytes = 4 * 1024 * 1024;
    // The longest a pass over what arrived holds the owning thread; the rest
    // waits for the next pass, after the thread's other events.
    static constexpr int kPassMs = 10;

    // Body chunks of at most chunkSize; a message read whole of at most
    // maxAssembled bytes (DevToolsMessageStream).
    DevToolsTransport(qsizetype chunkSize, qsizetype maxAssembled, QObject *parent = nullptr);
    ~DevToolsTransport() override;

    // ws://127.0.0.1:port + path, replacing any earlier connection; opened() or
    // closed() follows.
    void open(quint16 port, const QByteArray &path);
    bool isOpen() const;
    // Sent as one text message, in order. The reply with id bodyId (0: none)
    // has its body streamed: bodyChunk() before its messageReceived().
    void sendText(const QByteArray &message, qint64 bodyId = 0);
    // Drops the connection at once; closed() follows.
    void abort();
    // The local port of the open connection (0 when none).
    quint16 localPort() const;
    // Emits at once, in order, whatever has arrived and is not yet handed over
    // (before commands time out: a stalled thread has not seen it yet); what
    // arrives meanwhile waits for the next pass.
    void deliverArrived();

signals:
    void opened();
    // As DevToolsMessageStream::Handler, in the order of the connection.
    void bodyChunk(qint64 id, const QByteArray &chunk);
    void messageReceived(const QJsonObject &message);
    void messageUnreadable(qint64 id, const QString &error);
    void closed(const QString &reason);

private:
    class Connection;

    // Hands over what arrived, for at most kPassMs, then comes back later.
    void deliverPass();
    // A pass later, unless one is already queued.
    void queuePass();
    // False when the connection closed.
    bool deliverOne(const std::shared_ptr<Connection> &connection, bool *taken);
    void finishConnection();

    const qsizetype m_chunkSize;
    const qsizetype m_maxAssembled;
    std::shared_ptr<Connection> m_connection;
    bool m_open = false;
    bool m_passQueued = false;
};
