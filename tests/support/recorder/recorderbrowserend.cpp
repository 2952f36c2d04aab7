/*
 * Plays the accepting side of a control channel: takeConnection() holds on to one socket, and
 * readSocket() gathers its bytes until the handshake can be judged. A match is answered and turns
 * later bytes into received data, while a mismatch drops the socket. Connections and bytes are
 * handled from signals, so the test has to let the event loop run.
 */
#include "recorderbrowserend.h"

#include <QLocalSocket>
#include <QRandomGenerator>
#include <QTest>

const QByteArray RecorderBrowserEnd::acceptedAnswer = QByteArrayLiteral("ZKQRECORDER/1 OK\n");

namespace {

// 14 characters up to and including the space, 64 of secret and the newline.
constexpr int handshakeLength = 79;

QByteArray newSecret()
{
    QByteArray bytes(32, '\0');
    for (char &byte : bytes)
        byte = char(QRandomGenerator::system()->bounded(256));
    return bytes.toHex();
}

} // namespace

RecorderBrowserEnd::RecorderBrowserEnd(const QString &path, QObject *parent)
    : QObject(parent), m_path(path), m_secret(newSecret()), m_answer(acceptedAnswer)
{
    connect(&m_server, &QLocalServer::newConnection, this, &RecorderBrowserEnd::takeConnection);
}

bool RecorderBrowserEnd::listen()
{
    m_server.setSocketOptions(QLocalServer::UserAccessOption);
    return m_server.listen(m_path);
}

void RecorderBrowserEnd::takeConnection()
{
    QLocalSocket *socket = m_server.nextPendingConnection();
    if (m_socket) {
        socket->abort();
        return;
    }
    m_socket = socket;
    connect(socket, &QLocalSocket::readyRead, this, &RecorderBrowserEnd::readSocket);
    // Bytes may have arrived before readyRead was connected, and no signal would announce them
    // again.
    readSocket();
}

void RecorderBrowserEnd::readSocket()
{
    const QByteArray bytes = m_socket->readAll();
    if (m_authenticated) {
        m_received += bytes;
        return;
    }
    m_handshake += bytes;
    if (m_handshake.size() < handshakeLength && !m_handshake.contains('\n'))
        return;
    // The comparison is exact, so anything sent along behind the newline fails it too: the
    // recorder has to wait for the answer.
    if (m_answer.isEmpty() || m_handshake != "ZKQRECORDER/1 " + m_secret + "\n") {
        m_socket->abort();
        return;
    }
    m_socket->write(m_answer);
    m_socket->flush();
    // After any other answer the end stays unauthenticated: further bytes join the handshake,
    // which then no longer matches, and the connection is dropped.
    m_authenticated = m_answer == acceptedAnswer;
}

bool RecorderBrowserEnd::send(const QByteArray &bytes)
{
    if (!m_socket || m_socket->state() != QLocalSocket::ConnectedState)
        return false;
    m_socket->write(bytes);
    return m_socket->flush() || m_socket->bytesToWrite() == 0;
}

bool RecorderBrowserEnd::waitForReceived(const QByteArray &bytes, int timeoutMs)
{
    return QTest::qWaitFor([&] { return m_received.contains(bytes); }, timeoutMs);
}
