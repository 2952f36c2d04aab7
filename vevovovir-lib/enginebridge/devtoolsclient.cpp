#include "devtoolsclient.h"

#include "devtoolsendpoint.h"
#include "devtoolsportwatcher.h"
#include "loopbacksockettable.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDebug>
#include <QJsonDocument>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkReply>
#include <QPointer>
#include <QTimer>
#include <QUrl>
#include <QWebEngineProfile>
#include <QWebSocket>

#include <unistd.h>

namespace {

const QString ConnectionLost = QStringLiteral("devtools connection lost");
const QString Unavailable = QStringLiteral("devtools unavailable");
constexpr int FirstRetryMs = 200;
constexpr int DiscoveryTimeoutMs = 5000;
// The engine refuses messages over 100 MiB; bodies come base64-encoded.
constexpr qint64 MaxIncomingMessage = 256LL * 1024 * 1024;

// The engine's endpoint must be this process's own listener: a port freed by
// prepare() could have been taken by another local program posing as the engine.
bool listenerIsThisProcess(quint16 port)
{
    QSet<quint64> inodes;
    for (const auto &entry : LoopbackSocketTable::read()) {
        if (entry.state == LoopbackSocketTable::Listen && entry.localPort == port)
            inodes.insert(entry.inode);
    }
    if (inodes.isEmpty())
        return false;
    const auto owners = LoopbackSocketTable::owners(inodes);
    for (quint64 inode : inodes) {
        if (owners.value(inode, -1) != qint64(::getpid()))
            return false;
    }
    return true;
}

} // namespace

DevToolsClient *DevToolsClient::instance()
{
    static QPointer<DevToolsClient> client;
    if (!client) {
        client = new DevToolsClient;
        client->setParent(QCoreApplication::instance());
        // Whoever uses the endpoint also watches it for other clients.
        DevToolsPortWatcher::instance();
        QTimer::singleShot(0, client, &DevToolsClient::connectToEngine);
    }
    return client;
}

DevToolsClient::DevToolsClient()
    : m_network(new QNetworkAccessManager(this))
    , m_reconnectTimer(new QTimer(this))
    , m_timeoutTimer(new QTimer(this))
{
    // An application proxy (an acquisition's) must never carry the local endpoint.
    m_network->setProxy(QNetworkProxy::NoProxy);
    m_reconnectTimer->setSingleShot(true);
    connect(m_reconnectTimer, &QTimer::timeout, this, &DevToolsClient::connectToEngine);
    m_timeoutTimer->setInterval(250);
    connect(m_timeoutTimer, &QTimer::timeout, this, &DevToolsClient::expireCommands);
    m_timeoutTimer->start();
}

DevToolsClient::~DevToolsClient()
{
    if (m_socket)
        m_socket->disconnect(this);
    failPending(ConnectionLost);
}

bool DevToolsClient::isAvailable() const
{
    return m_available;
}

void DevToolsClient::send(const QString &method, const QJsonObject &params,
                          const QString &sessionId, Reply reply)
{
    if (m_givenUp) {
        if (reply)
            QTimer::singleShot(0, this, [reply] { reply({}, Unavailable); });
        return;
    }
    const qint64 id = m_nextId++;
    Pending pending{reply, method, QDateTime::currentMSecsSinceEpoch() + m_commandTimeout, {}};
    QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    if (!sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), sessionId);
    pending.message = QJsonDocument(message).toJson(QJsonDocument::Compact);
    // The socket is gone before the client reports itself unavailable: a reply
    // failed by the closing connection may send again, and that command waits.
    if (m_available && m_socket) {
        m_socket->sendTextMessage(QString::fromUtf8(pending.message));
        pending.message.clear();
    }
    // While connecting, the command waits for the connection (or its time-out).
    m_pending.insert(id, pending);
}

void DevToolsClient::setCommandTimeout(int milliseconds)
{
    m_commandTimeout = milliseconds;
}

void DevToolsClient::setReconnectAttempts(int attempts)
{
    m_reconnectAttempts = attempts;
}

bool DevToolsClient::isGivenUp() const
{
    return m_givenUp;
}

quint16 DevToolsClient::localPort() const
{
    return m_available ? m_socket->localPort() : 0;
}

void DevToolsClient::connectToEngine()
{
    const quint16 port = DevToolsEndpoint::port();
    if (!port) {
        m_failedAttempts = m_reconnectAttempts;
        attemptFailed(QStringLiteral("the DevTools endpoint was not prepared"));
        return;
    }
    // The engine opens the endpoint when it starts, with its first profile; the
    // default one (off the record) starts it if nothing else has yet.
    QWebEngineProfile::defaultProfile();
    if (!listenerIsThisProcess(port)) {
        attemptFailed(QStringLiteral("no DevTools listener of this process on 127.0.0.1:%1")
                          .arg(port));
        return;
    }
    QNetworkRequest request(QUrl(QStringLiteral("http://127.0.0.1:%1/json/version").arg(port)));
    request.setTransferTimeout(DiscoveryTimeoutMs);
    QNetworkReply *reply = m_network->get(request);
    connect(reply, &QNetworkReply::finished, this, [this, reply] {
        reply->deleteLater();
        discoveryFinished(reply->readAll(),
                          reply->error() == QNetworkReply::NoError ? QString()
                                                                   : reply->errorString());
    });
}

void DevToolsClient::discoveryFinished(const QByteArray &body, const QString &error)
{
    if (!error.isEmpty()) {
        attemptFailed(QStringLiteral("DevTools discovery failed: %1").arg(error));
        return;
    }
    const QUrl url(QJsonDocument::fromJson(body).object()
                       .value(QStringLiteral("webSocketDebuggerUrl")).toString());
    // Only the endpoint this process prepared, whatever the answer names.
    if (url.scheme() != QLatin1String("ws") || url.host() != QLatin1String("127.0.0.1")
        || url.port() != DevToolsEndpoint::port()) {
        attemptFailed(QStringLiteral("DevTools discovery named no local browser endpoint"));
        return;
    }
    if (m_socket)
        m_socket->deleteLater();
    m_socket = new QWebSocket(QString(), QWebSocketProtocol::VersionLatest, this);
    m_socket->setProxy(QNetworkProxy::NoProxy);
    m_socket->setMaxAllowedIncomingMessageSize(MaxIncomingMessage);
    connect(m_socket, &QWebSocket::connected, this, &DevToolsClient::socketConnected);
    connect(m_socket, &QWebSocket::disconnected, this, &DevToolsClient::socketClosed);
    connect(m_socket, &QWebSocket::textMessageReceived, this, &DevToolsClient::messageReceived);
    m_socket->open(url);
}

void DevToolsClient::attemptFailed(const QString &reason)
{
    ++m_failedAttempts;
    if (m_failedAttempts > m_reconnectAttempts) {
        qWarning().noquote() << "DevTools client unavailable:" << reason;
        m_givenUp = true;
        failPending(Unavailable);
        setAvailable(false);
        return;
    }
    m_reconnectTimer->start(FirstRetryMs << qMin(m_failedAttempts - 1, 6));
}

void DevToolsClient::socketConnected()
{
    m_failedAttempts = 0;
    for (auto it = m_pending.begin(); it != m_pending.end(); ++it) {
        if (!it->message.isEmpty()) {
            m_socket->sendTextMessage(QString::fromUtf8(it->message));
            it->message.clear();
        }
    }
    setAvailable(true);
}

void DevToolsClient::socketClosed()
{
    QWebSocket *socket = m_socket;
    m_socket = nullptr;
    socket->deleteLater();
    if (!m_available) {
        // The connection never opened.
        attemptFailed(socket->errorString());
        return;
    }
    const QString reason = socket->closeReason().isEmpty() ? socket->errorString()
                                                           : socket->closeReason();
    qWarning().noquote() << "DevTools connection lost:" << reason;
    failPending(ConnectionLost);
    setAvailable(false);
    emit connectionLost(reason);
    attemptFailed(reason);
}

void DevToolsClient::messageReceived(const QString &text)
{
    QJsonParseError parseError;
    const QJsonObject message = QJsonDocument::fromJson(text.toUtf8(), &parseError).object();
    if (parseError.error != QJsonParseError::NoError) {
        qWarning().noquote() << "DevTools message not understood:" << parseError.errorString();
        return;
    }
    if (message.contains(QStringLiteral("id"))) {
        dispatchReply(message.value(QStringLiteral("id")).toInteger(), message);
        return;
    }
    const QString method = message.value(QStringLiteral("method")).toString();
    if (!method.isEmpty())
        emit eventReceived(message.value(QStringLiteral("sessionId")).toString(), method,
                           message.value(QStringLiteral("params")).toObject());
}

void DevToolsClient::dispatchReply(qint64 id, const QJsonObject &message)
{
    // A reply after its time-out finds nothing here.
    const Pending pending = m_pending.take(id);
    if (!pending.reply)
        return;
    const QJsonObject error = message.value(QStringLiteral("error")).toObject();
    if (message.contains(QStringLiteral("error")))
        pending.reply({}, error.value(QStringLiteral("message")).toString(
                              QStringLiteral("protocol error")));
    else
        pending.reply(message.value(QStringLiteral("result")).toObject(), {});
}

void DevToolsClient::failPending(const QString &error)
{
    const auto pending = std::exchange(m_pending, {});
    for (const Pending &command : pending) {
        if (command.reply)
            command.reply({}, error);
    }
}

void DevToolsClient::expireCommands()
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    QList<Pending> expired;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (it->deadline > now) {
            ++it;
            continue;
        }
        expired.append(*it);
        it = m_pending.erase(it);
    }
    for (const Pending &command : expired) {
        qWarning().noquote() << "DevTools command timed out:" << command.method;
        if (command.reply)
            command.reply({}, QStringLiteral("timeout"));
    }
}

void DevToolsClient::setAvailable(bool available)
{
    if (m_available == available)
        return;
    m_available = available;
    emit availabilityChanged(available);
}
