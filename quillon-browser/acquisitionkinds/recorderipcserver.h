#pragma once

#include <QByteArray>
#include <QLocalServer>
#include <QSet>

#include <functional>

class QLocalSocket;
class QTimer;

// The browser's end of the recorder's control channel: a local server for the
// user's own account that hands over the one connection that proves it knows
// the secret, and refuses every other.
class RecorderIpcServer : public QLocalServer
{
public:
    static const QByteArray ProtocolTag;
    static const QByteArray AuthenticationReply;
    static constexpr int MaxPendingSockets = 4;
    static constexpr int MaxAuthenticationLine = 128;

    RecorderIpcServer(const QByteArray &secret,
                      std::function<void(QLocalSocket *)> onAuthenticated, QObject *parent,
                      int authTimeoutMs);
    ~RecorderIpcServer() override;

private:
    void acceptPendingConnections();
    void authenticate(QLocalSocket *socket, QTimer *timer);
    void reject(QLocalSocket *socket, const QString &reason);
    void accept(QLocalSocket *socket, QTimer *timer);
    bool isExpectedLine(const QByteArray &line) const;
    void wipeSecret();

    QByteArray authSecret;
    std::function<void(QLocalSocket *)> onAuthenticated;
    QSet<QLocalSocket *> pendingSockets;
    int authTimeoutMs = 5000;
    bool authenticated = false;
};

// 64 characters of 0-9 and a-f.
bool isValidRecorderSecret(const QByteArray &secret);
// 32 characters of 0-9 and a-f.
bool isValidSnapshotId(const QByteArray &id);
