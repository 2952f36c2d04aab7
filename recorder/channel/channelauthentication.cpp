/*
 * Opens the control channel and proves knowledge of the secret, under one deadline shared by
 * connecting, writing and reading, so slow steps cannot add up past the time-out. The helpers only
 * report failure; authenticateControlChannel then aborts the socket through fail. Arguments
 * refused at the start never touch the socket.
 */
#include "channel/channelauthentication.h"

#include <QDeadlineTimer>
#include <QLocalSocket>

#include <algorithm>

namespace {

const QByteArray handshakeTag = QByteArrayLiteral("ZKQRECORDER/1 ");
const QByteArray acceptedAnswer = QByteArrayLiteral("ZKQRECORDER/1 OK\n");
constexpr int secretLength = 64;
constexpr int maxAnswerLength = 128;

int remaining(const QDeadlineTimer &deadline)
{
    // Qt's wait calls take -1 as no limit, so a negative value must not reach them.
    return int(qMax<qint64>(0, deadline.remainingTime()));
}

bool fail(QLocalSocket &socket)
{
    socket.abort();
    return false;
}

bool writeHandshake(QLocalSocket &socket, const QByteArray &secret,
                    const QDeadlineTimer &deadline)
{
    const QByteArray line = handshakeTag + secret + '\n';
    if (socket.write(line) < line.size())
        return false;
    // One wait may send only part of the line, so it repeats until nothing is queued.
    while (socket.bytesToWrite() > 0) {
        if (deadline.hasExpired() || !socket.waitForBytesWritten(remaining(deadline)))
            return false;
    }
    return true;
}

bool readAcceptedAnswer(QLocalSocket &socket, const QDeadlineTimer &deadline)
{
    while (!socket.canReadLine()) {
        // With 129 bytes buffered and no line feed among them, the answer is refused at once
        // instead of waiting for the deadline.
        if (socket.bytesAvailable() > maxAnswerLength || deadline.hasExpired()
            || !socket.waitForReadyRead(remaining(deadline)))
            return false;
    }
    return socket.readLine(maxAnswerLength + 1) == acceptedAnswer;
}

} // namespace

bool isLowerHex(const QByteArray &text, int length)
{
    if (text.size() != length)
        return false;
    return std::all_of(text.cbegin(), text.cend(), [](char c) {
        return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
    });
}

bool isChannelSecret(const QByteArray &secret)
{
    return isLowerHex(secret, secretLength);
}

bool authenticateControlChannel(QLocalSocket &socket, const QString &serverName,
                                const QByteArray &secret, int timeoutMs)
{
    if (serverName.isEmpty() || !isChannelSecret(secret) || timeoutMs <= 0)
        return false;
    const QDeadlineTimer deadline(timeoutMs);
    // One byte past the longest answer: enough to tell an overlong one.
    socket.setReadBufferSize(maxAnswerLength + 1);
    socket.connectToServer(serverName, QIODevice::ReadWrite);
    if (!socket.waitForConnected(remaining(deadline)))
        return fail(socket);
    if (!writeHandshake(socket, secret, deadline) || !readAcceptedAnswer(socket, deadline))
        return fail(socket);
    // Zero lifts the limit, so later traffic is not held to the size of a handshake answer.
    socket.setReadBufferSize(0);
    return true;
}
