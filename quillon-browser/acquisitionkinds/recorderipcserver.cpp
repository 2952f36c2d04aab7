/*
 * Lets several local connections wait for authentication and hands over the first one that sends
 * the expected line. A new socket enters pendingSockets with its own timer; from there it leaves
 * through accept, through reject or by disconnecting. accept ends the server's work: it wipes the
 * secret, stops listening, refuses the other waiting sockets, replies and then calls
 * onAuthenticated. Handlers that run late find their socket gone from pendingSockets and do
 * nothing in authenticate.
 */
#include "acquisitionkinds/recorderipcserver.h"

#include <QDebug>
#include <QLocalSocket>
#include <QTimer>

#include <openssl/crypto.h>

#include <algorithm>

const QByteArray RecorderIpcServer::ProtocolTag = QByteArrayLiteral("ZKQRECORDER/1 ");
const QByteArray RecorderIpcServer::AuthenticationReply = QByteArrayLiteral("ZKQRECORDER/1 OK\n");

namespace {

bool isLowerHex(const QByteArray &text, int length)
{
    return text.size() == length && std::all_of(text.begin(), text.end(), [](char c) {
               return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
           });
}

} // namespace

bool isValidRecorderSecret(const QByteArray &secret)
{
    return isLowerHex(secret, 64);
}

bool isValidSnapshotId(const QByteArray &id)
{
    return isLowerHex(id, 32);
}

RecorderIpcServer::RecorderIpcServer(const QByteArray &secret,
                                     std::function<void(QLocalSocket *)> onAuthenticated,
                                     QObject *parent, int authTimeoutMs)
    : QLocalServer(parent)
    , authSecret(secret)
    , onAuthenticated(std::move(onAuthenticated))
    , authTimeoutMs(authTimeoutMs)
{
    setSocketOptions(QLocalServer::UserAccessOption);
    setMaxPendingConnections(MaxPendingSockets);
    connect(this, &QLocalServer::newConnection, this,
            &RecorderIpcServer::acceptPendingConnections);
}

RecorderIpcServer::~RecorderIpcServer()
{
    wipeSecret();
}

void RecorderIpcServer::acceptPendingConnections()
{
    while (hasPendingConnections()) {
        QLocalSocket *socket = nextPendingConnection();
        if (authenticated || !isValidRecorderSecret(authSecret)
            || pendingSockets.size() >= MaxPendingSockets) {
            reject(socket, QStringLiteral("extra connection"));
            continue;
        }
        pendingSockets.insert(socket);
        // One byte more than the limit, so that authenticate can see an overlong line: with a
        // buffer of 128, bytesAvailable could not exceed 128 and the size check would not fire.
        // The expected line has 14 + 64 + 1 = 79 bytes and fits.
        socket->setReadBufferSize(MaxAuthenticationLine + 1);
        auto *timer = new QTimer(socket);
        timer->setSingleShot(true);
        connect(timer, &QTimer::timeout, this,
                [this, socket] { reject(socket, QStringLiteral("authentication timeout")); });
        // A waiting connection that goes away is forgotten without a word.
        connect(socket, &QLocalSocket::disconnected, this, [this, socket, timer] {
            timer->stop();
            pendingSockets.remove(socket);
            socket->deleteLater();
        });
        connect(socket, &QLocalSocket::readyRead, this,
                [this, socket, timer] { authenticate(socket, timer); });
        timer->start(authTimeoutMs);
        // Bytes that came before readyRead was connected may raise no further signal, so they are
        // looked at here.
        if (socket->bytesAvailable() > 0)
            authenticate(socket, timer);
    }
}

void RecorderIpcServer::authenticate(QLocalSocket *socket, QTimer *timer)
{
    if (!pendingSockets.contains(socket))
        return;
    // An incomplete line is left in the buffer until more bytes arrive or the timer runs out.
    if (!socket->canReadLine()) {
        if (socket->bytesAvailable() > MaxAuthenticationLine)
            reject(socket, QStringLiteral("authentication message too large"));
        return;
    }
    const QByteArray line = socket->readLine(MaxAuthenticationLine + 1);
    if (!isExpectedLine(line)) {
        reject(socket, QStringLiteral("invalid authentication"));
        return;
    }
    accept(socket, timer);
}

bool RecorderIpcServer::isExpectedLine(const QByteArray &line) const
{
    if (authenticated || !isValidRecorderSecret(authSecret))
        return false;
    QByteArray expected = ProtocolTag + authSecret + '\n';
    // Equal lengths first; CRYPTO_memcmp visits every byte whatever differs.
    const bool same =
        line.size() == expected.size()
        && CRYPTO_memcmp(line.constData(), expected.constData(), size_t(expected.size())) == 0;
    OPENSSL_cleanse(expected.data(), size_t(expected.size()));
    return same;
}

void RecorderIpcServer::accept(QLocalSocket *socket, QTimer *timer)
{
    timer->stop();
    pendingSockets.remove(socket);
    // Only readyRead is cut. The disconnected handler stays, so the socket handed over is still
    // deleted later once its peer goes away, and its receiver must not keep a bare pointer beyond
    // that.
    disconnect(socket, &QLocalSocket::readyRead, this, nullptr);
    authenticated = true;
    wipeSecret();
    close();
    // A copy, because reject removes from pendingSockets while this loop runs.
    const QList<QLocalSocket *> others(pendingSockets.cbegin(), pendingSockets.cend());
    for (QLocalSocket *other : others)
        reject(other, QStringLiteral("recorder already authenticated"));
    // Zero lifts the size limit that was meant for the authentication line.
    socket->setReadBufferSize(0);
    socket->write(AuthenticationReply);
    socket->flush();
    qInfo().noquote() << "Recorder IPC authenticated";
    // Called last, when the server's state is settled and the reply is written. Bytes the peer
    // sent behind its line are still in the socket and may raise no new readyRead.
    onAuthenticated(socket);
}

void RecorderIpcServer::reject(QLocalSocket *socket, const QString &reason)
{
    qWarning().noquote() << "Recorder IPC connection rejected:" << reason;
    pendingSockets.remove(socket);
    // Must come before abort, which can emit disconnected and would otherwise run the handler for
    // connections that leave by themselves.
    disconnect(socket, nullptr, this, nullptr);
    // Its time-out must not refuse it a second time before it is deleted.
    for (QTimer *timer : socket->findChildren<QTimer *>())
        timer->stop();
    socket->abort();
    socket->deleteLater();
}

void RecorderIpcServer::wipeSecret()
{
    if (!authSecret.isEmpty())
        OPENSSL_cleanse(authSecret.data(), size_t(authSecret.size()));
    authSecret.clear();
}
