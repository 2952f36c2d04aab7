#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QHash>
#include <QJsonObject>
#include <QObject>
#include <QString>

#include <functional>

class QNetworkAccessManager;
class QTimer;
class QWebSocket;

// The one DevTools connection of the process: a WebSocket to the browser-level
// endpoint named by /json/version, carrying commands with ids and their replies,
// and events of the browser and of every flattened session.
// Thread: GUI thread only; every reply and signal runs there.
class VEVOVOVIRLIB_EXPORT DevToolsClient : public QObject
{
    Q_OBJECT

public:
    using Reply = std::function<void(const QJsonObject &result, const QString &error)>;

    // One per process, GUI thread, connects on first use (starting the engine if no
    // profile has yet).
    static DevToolsClient *instance();
    ~DevToolsClient() override;

    // Connected.
    bool isAvailable() const;
    // sessionId empty = browser target. The reply runs on the GUI thread exactly once:
    // result, or error text ("devtools connection lost", protocol error message,
    // "timeout", "devtools unavailable").
    void send(const QString &method, const QJsonObject &params, const QString &sessionId = {},
              Reply reply = {});

    // How long a command may wait for its reply (default 30 s).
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
    };

    DevToolsClient();
    void connectToEngine();
    void discoveryFinished(const QByteArray &body, const QString &error);
    void attemptFailed(const QString &reason);
    void socketConnected();
    void socketClosed();
    void messageReceived(const QString &message);
    void dispatchReply(qint64 id, const QJsonObject &message);
    void failPending(const QString &error);
    void expireCommands();
    void setAvailable(bool available);

    QNetworkAccessManager *m_network = nullptr;
    QWebSocket *m_socket = nullptr;
    QTimer *m_reconnectTimer = nullptr;
    QTimer *m_timeoutTimer = nullptr;
    QHash<qint64, Pending> m_pending;
    qint64 m_nextId = 1;
    int m_commandTimeout = 30000;
    int m_reconnectAttempts = 5;
    int m_failedAttempts = 0;
    bool m_available = false;
    bool m_givenUp = false;
};
