#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QObject>
#include <QString>

#include <memory>

// The WebSocket under the DevTools connection, handing every incoming message
// over in pieces as they arrive, so that a reply of many megabytes (a body,
// base64-encoded) never has to be held whole. QWebSocket cannot do that: it
// always assembles a whole message first. Boost.Beast (packaged, header-only)
// can read part of a message, and does the protocol itself: the handshake and its
// accept check, masking, continuation frames, ping/pong and close.
// Beast runs on an io_context thread of each connection; what it reads crosses to
// the thread owning this object through a queue of bounded size (reading pauses
// while the queue is full, so a stalled GUI thread never piles up a reply), and
// every signal is emitted on that thread. Loopback only.
class VEVOVOVIRLIB_EXPORT DevToolsTransport : public QObject
{
    Q_OBJECT

public:
    // Bytes read ahead of the owning thread before reading pauses.
    static constexpr qsizetype kBacklogBytes = 4 * 1024 * 1024;
    // The longest a pass over what arrived holds the owning thread; the rest
    // waits for the next pass, after the thread's other events.
    static constexpr int kPassMs = 10;

    explicit DevToolsTransport(QObject *parent = nullptr);
    ~DevToolsTransport() override;

    // ws://127.0.0.1:port + path, replacing any earlier connection; opened() or
    // closed() follows.
    void open(quint16 port, const QByteArray &path);
    bool isOpen() const;
    // Sent as one text message, in order.
    void sendText(const QByteArray &message);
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
    // A piece of the current message; messageEnd on its last piece.
    void pieceReceived(const QByteArray &piece, bool messageEnd);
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

    std::shared_ptr<Connection> m_connection;
    bool m_open = false;
    bool m_passQueued = false;
};
