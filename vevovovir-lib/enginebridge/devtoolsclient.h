#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QHash>
#include <QList>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class DevToolsTransport;
class QNetworkAccessManager;
class QTimer;

// The one DevTools connection of the process: a WebSocket to the browser-level
// endpoint named by /json/version, carrying commands with ids and their replies,
// and events of the browser and of every flattened session. Messages are read in
// pieces (DevToolsTransport), so that the body of a body command is decoded as it
// comes and never held whole (DevToolsMessageStream).
// Thread: GUI thread only; every reply and signal runs there. The reading,
// parsing and decoding of messages runs on the transport's own thread.
class VEVOVOVIRLIB_EXPORT DevToolsClient : public QObject
{
    Q_OBJECT

public:
    using Reply = std::function<void(const QJsonObject &result, const QString &error)>;
    // A command whose result carries a "body" string (Network.getResponseBody,
    // Fetch.getResponseBody): the body comes decoded, in chunks, before the reply.
    struct BodyReply
    {
        // The bytes of a base64 body, in order, each chunk at most kChunkSize.
        std::function<void(const QByteArray &chunk)> chunk;
        // Exactly once, last: the result without a base64 "body" (a text body,
        // base64Encoded false, stays in it), or the error; chunks may have come
        // before an error.
        Reply done;
    };

    static constexpr qsizetype kChunkSize = 65536;
    // A message read whole (not a streamed body) may not exceed this.
    static constexpr qsizetype kMaxAssembledMessage = 256LL * 1024 * 1024;

    // One per process, GUI thread, connects on first use (starting the engine if no
    // profile has yet).
    static DevToolsClient *instance();
    ~DevToolsClient() override;

    // How long a command waits for its reply. A page attached before it has a renderer
    // (not yet navigated) answers what its renderer handles (Network.enable,
    // Runtime.enable) only once it navigates, perhaps long after: such a command waits
    // until its session detaches or the connection is lost.
    enum class Deadline { CommandTimeout, UntilDetached };

    // Connected.
    bool isAvailable() const;
    // sessionId empty = browser target. The reply runs on the GUI thread exactly once:
    // result, or error text ("devtools connection lost", protocol error message,
    // "timeout", "devtools session detached", "devtools unavailable"). A command of a
    // session that detaches fails then, without waiting out its time-out.
    void send(const QString &method, const QJsonObject &params, const QString &sessionId = {},
              Reply reply = {}, Deadline deadline = Deadline::CommandTimeout);
    // As send, for a body command.
    void sendForBody(const QString &method, const QJsonObject &params, const QString &sessionId,
                     BodyReply reply);

    // How long a command may wait for its reply (default 30 s). A hold-up of the
    // GUI thread does not count.
    void setCommandTimeout(int milliseconds);
    // Connection attempts after a loss or a failed start before the client reports
    // itself unavailable for good (default 5, spaced 200 ms apart and doubling).
    void setReconnectAttempts(int attempts);
    // True once the attempts are spent: no more connections are tried.
    bool isGivenUp() const;
    // The local port of the open connection (0 when none).
    quint16 localPort() const;

signals:
    void eventReceived(const QString &sessionId, const QString &method, const QJsonObject &params);
    void availabilityChanged(bool available);
    // Then reconnect attempts, or unavailable.
    void connectionLost(const QString &reason);

private:
    struct Pending
    {
        Reply reply;
        QString method;
        qint64 deadline = 0;
        QByteArray message; // not yet sent: waits for the connection
        std::function<void(const QByteArray &chunk)> chunk; // a body command
        QString sessionId;
    };

    DevToolsClient();
    void enqueue(const QString &method, const QJsonObject &params, Pending pending);
    void connectToEngine();
    void discoveryFinished(const QByteArray &body, const QString &error);
    void attemptFailed(const QString &reason);
    void socketConnected();
    void socketClosed(const QString &reason);
    void messageReceived(const QJsonObject &message);
    void messageUnreadable(qint64 id, const QString &error);
    void bodyChunk(qint64 id, const QByteArray &chunk);
    void dispatchReply(qint64 id, const QJsonObject &message);
    void finishBodyReply(const Pending &pending, QJsonObject result);
    void failPending(const QString &error);
    void failSession(const QString &sessionId);
    QList<Pending> takePending(const std::function<bool(const Pending &)> &taken);
    void expireCommands();
    void setAvailable(bool available);

    QNetworkAccessManager *m_network = nullptr;
    DevToolsTransport *m_transport = nullptr;
    QTimer *m_reconnectTimer = nullptr;
    QTimer *m_timeoutTimer = nullptr;
    QHash<qint64, Pending> m_pending;
    qint64 m_nextId = 1;
    qint64 m_lastExpiry = 0;
    int m_commandTimeout = 30000;
    int m_reconnectAttempts = 5;
    int m_failedAttempts = 0;
    bool m_available = false;
    bool m_givenUp = false;
};
