#include "devtoolsclient.h"

#include "devtoolsendpoint.h"
#include "devtoolsportwatcher.h"
#include "devtoolstransport.h"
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

#include <limits>

#include <unistd.h>

namespace {

const QString ConnectionLost = QStringLiteral("devtools connection lost");
const QString Unavailable = QStringLiteral("devtools unavailable");
const QString SessionDetached = QStringLiteral("devtools session detached");
constexpr qint64 NoDeadline = std::numeric_limits<qint64>::max();
constexpr int FirstRetryMs = 200;
constexpr int DiscoveryTimeoutMs = 5000;
constexpr int ExpiryIntervalMs = 250;
// A check this late means the thread was held up: the wait does not count.
constexpr int StallMs = 1000;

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
    m_timeoutTimer->setInterval(ExpiryIntervalMs);
    connect(m_timeoutTimer, &QTimer::timeout, this, &DevToolsClient::expireCommands);
    m_timeoutTimer->start();
    m_lastExpiry = QDateTime::currentMSecsSinceEpoch();
}

DevToolsClient::~DevToolsClient()
{
    if (m_transport)
        m_transport->disconnect(this);
    failPending(ConnectionLost);
}

bool DevToolsClient::isAvailable() const
{
    return m_available;
}

void DevToolsClient::send(const QString &method, const QJsonObject &params,
                          const QString &sessionId, Reply reply, Deadline deadline)
{
    // The deadline is set on enqueue unless there is none.
    const qint64 none = deadline == Deadline::UntilDetached ? NoDeadline : 0;
    enqueue(method, params, Pending{std::move(reply), method, none, {}, {}, sessionId});
}

void DevToolsClient::sendForBody(const QString &method, const QJsonObject &params,
                                 const QString &sessionId, BodyReply reply)
{
    // Chunks are asked for even when the caller ignores them: that is what
    // streams the reply.
    auto chunk = reply.chunk ? std::move(reply.chunk) : [](const QByteArray &) {};
    enqueue(method, params, Pending{std::move(reply.done), method, 0, {}, std::move(chunk), sessionId});
}

void DevToolsClient::enqueue(const QString &method, const QJsonObject &params, Pending pending)
{
    if (m_givenUp) {
        if (pending.reply)
            QTimer::singleShot(0, this, [reply = pending.reply] { reply({}, Unavailable); });
        return;
    }
    const qint64 id = m_nextId++;
    if (pending.deadline != NoDeadline)
        pending.deadline = QDateTime::currentMSecsSinceEpoch() + m_commandTimeout;
    QJsonObject message{{QStringLiteral("id"), id}, {QStringLiteral("method"), method},
                        {QStringLiteral("params"), params}};
    if (!pending.sessionId.isEmpty())
        message.insert(QStringLiteral("sessionId"), pending.sessionId);
    pending.message = QJsonDocument(message).toJson(QJsonDocument::Compact);
    if (m_available) {
        m_transport->sendText(pending.message, pending.chunk ? id : 0);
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
    return m_available ? m_transport->localPort() : 0;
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
    if (!m_transport) {
        m_transport = new DevToolsTransport(kChunkSize, kMaxAssembledMessage, this);
        connect(m_transport, &DevToolsTransport::opened, this, &DevToolsClient::socketConnected);
        connect(m_transport, &DevToolsTransport::closed, this, &DevToolsClient::socketClosed);
        connect(m_transport, &DevToolsTransport::bodyChunk, this, &DevToolsClient::bodyChunk);
        connect(m_transport, &DevToolsTransport::messageReceived, this,
                &DevToolsClient::messageReceived);
        connect(m_transport, &DevToolsTransport::messageUnreadable, this,
                &DevToolsClient::messageUnreadable);
    }
    m_transport->open(quint16(url.port()), url.path(QUrl::FullyEncoded).toLatin1());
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
            m_transport->sendText(it->message, it->chunk ? it.key() : 0);
            it->message.clear();
        }
    }
    setAvailable(true);
}

void DevToolsClient::socketClosed(const QString &reason)
{
    // A message cut off with the connection was dropped with it; its command
    // fails below.
    if (!m_available) {
        // The connection never opened.
        attemptFailed(reason);
        return;
    }
    qWarning().noquote() << "DevTools connection lost:" << reason;
    // Unavailable first: a reply failed here may send again, and that command
    // must wait for the next connection rather than go to the closed one.
    setAvailable(false);
    failPending(ConnectionLost);
    emit connectionLost(reason);
    attemptFailed(reason);
}

void DevToolsClient::messageReceived(const QJsonObject &message)
{
    if (message.contains(QStringLiteral("id"))) {
        dispatchReply(message.value(QStringLiteral("id")).toInteger(), message);
        return;
    }
    const QString method = message.value(QStringLiteral("method")).toString();
    if (method.isEmpty())
        return;
    const QJsonObject params = message.value(QStringLiteral("params")).toObject();
    emit eventReceived(message.value(QStringLiteral("sessionId")).toString(), method, params);
    // The engine answers nothing more on a detached session.
    if (method == QLatin1String("Target.detachedFromTarget"))
        failSession(params.value(QStringLiteral("sessionId")).toString());
}

void DevToolsClient::messageUnreadable(qint64 id, const QString &error)
{
    qWarning().noquote() << "DevTools message not read:" << error;
    const Pending pending = m_pending.take(id);
    if (pending.reply)
        pending.reply({}, error);
}

void DevToolsClient::bodyChunk(qint64 id, const QByteArray &chunk)
{
    // A chunk after its command timed out finds nothing here.
    const auto it = m_pending.constFind(id);
    if (it == m_pending.cend())
        return;
    const auto deliver = it->chunk;
    deliver(chunk);
}

void DevToolsClient::dispatchReply(qint64 id, const QJsonObject &message)
{
    // A reply after its time-out finds nothing here.
    const Pending pending = m_pending.take(id);
    if (!pending.reply && !pending.chunk)
        return;
    const QJsonObject error = message.value(QStringLiteral("error")).toObject();
    if (message.contains(QStringLiteral("error"))) {
        if (pending.reply)
            pending.reply({}, error.value(QStringLiteral("message")).toString(
                                  QStringLiteral("protocol error")));
    } else if (pending.chunk) {
        finishBodyReply(pending, message.value(QStringLiteral("result")).toObject());
    } else {
        pending.reply(message.value(QStringLiteral("result")).toObject(), {});
    }
}

void DevToolsClient::finishBodyReply(const Pending &pending, QJsonObject result)
{
    // A base64 body has come in chunks, decoded on the transport's thread.
    if (result.value(QStringLiteral("base64Encoded")).toBool())
        result.remove(QStringLiteral("body"));
    if (pending.reply)
        pending.reply(result, {});
}

void DevToolsClient::failPending(const QString &error)
{
    const auto pending = std::exchange(m_pending, {});
    for (const Pending &command : pending) {
        if (command.reply)
            command.reply({}, error);
    }
}

void DevToolsClient::failSession(const QString &sessionId)
{
    if (sessionId.isEmpty())
        return;
    const QList<Pending> failed =
        takePending([&sessionId](const Pending &command) { return command.sessionId == sessionId; });
    for (const Pending &command : failed) {
        if (command.reply)
            command.reply({}, SessionDetached);
    }
}

QList<DevToolsClient::Pending>
DevToolsClient::takePending(const std::function<bool(const Pending &)> &taken)
{
    QList<Pending> commands;
    for (auto it = m_pending.begin(); it != m_pending.end();) {
        if (!taken(*it)) {
            ++it;
            continue;
        }
        commands.append(*it);
        it = m_pending.erase(it);
    }
    return commands;
}

void DevToolsClient::expireCommands()
{
    // A reply may have come while this thread was held up: read it first.
    if (m_transport)
        m_transport->deliverArrived();
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 late = now - m_lastExpiry - ExpiryIntervalMs;
    m_lastExpiry = now;
    if (late > StallMs) {
        // Held up that long, this thread could not read what the engine wrote
        // before: more of it may still wait in the connection. The hold-up does
        // not count (the engine itself answers nothing meanwhile: its browser
        // side runs on this thread).
        for (Pending &command : m_pending) {
            if (command.deadline != NoDeadline)
                command.deadline += late;
        }
    }
    const QList<Pending> expired =
        takePending([now](const Pending &command) { return command.deadline <= now; });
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
