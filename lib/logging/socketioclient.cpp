#include "logging/socketioclient.h"

#include "logging/socketioconnection.h"
#include "logging/socketiosocket.h"

#include <QDebug>
#include <QHostAddress>
#include <QMutexLocker>

namespace {

bool isLoopbackHost(const QString &host)
{
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}

QString normalizedNsp(const QString &nsp)
{
    if (nsp.isEmpty())
        return QStringLiteral("/");
    return nsp.startsWith(QLatin1Char('/')) ? nsp : QLatin1Char('/') + nsp;
}

QString encodedQuery(const QMap<QString, QString> &query)
{
    // Encoded here, fully, so that "+" or "&" in a value cannot change the query.
    QString text = QStringLiteral("EIO=4&transport=websocket");
    for (auto it = query.cbegin(); it != query.cend(); ++it) {
        text += QLatin1Char('&') + QString::fromLatin1(QUrl::toPercentEncoding(it.key()))
                + QLatin1Char('=') + QString::fromLatin1(QUrl::toPercentEncoding(it.value()));
    }
    return text;
}

} // namespace

SocketIoClient::SocketIoClient()
{
    m_thread.setObjectName(QStringLiteral("SocketIoClient"));
    m_connection = new SocketIoConnection();
    m_connection->moveToThread(&m_thread);
    QObject::connect(&m_thread, &QThread::finished, m_connection, &QObject::deleteLater);
    m_thread.start();
    // The default namespace is always joined, as soon as the session opens.
    socket();
}

SocketIoClient::~SocketIoClient()
{
    close();
    m_thread.quit();
    m_thread.wait();
}

SocketIoSocket *SocketIoClient::socket(const QString &nsp)
{
    const QString name = normalizedNsp(nsp);
    QMutexLocker locker(&m_socketsMutex);
    std::unique_ptr<SocketIoSocket> &entry = m_sockets[name];
    if (!entry) {
        entry = std::make_unique<SocketIoSocket>(name, m_connection);
        SocketIoConnection *connection = m_connection;
        QMetaObject::invokeMethod(
            connection, [connection, name] { connection->addNamespace(name); },
            Qt::QueuedConnection);
    }
    return entry.get();
}

QUrl SocketIoClient::endpointUrl(const QString &uri, const QMap<QString, QString> &query,
                                 QString *error)
{
    QUrl url(uri, QUrl::StrictMode);
    const QString scheme = url.scheme().toLower();
    const bool secure = scheme == QLatin1String("https") || scheme == QLatin1String("wss");
    const bool plain = scheme == QLatin1String("http") || scheme == QLatin1String("ws");
    if (!url.isValid() || url.host().isEmpty() || !(secure || plain)) {
        *error = QStringLiteral("not an http(s) or ws(s) address");
        return QUrl();
    }
    if (plain && !isLoopbackHost(url.host())) {
        *error = QStringLiteral("plain connection to a host that is not loopback");
        return QUrl();
    }
    url.setScheme(secure ? QStringLiteral("wss") : QStringLiteral("ws"));
    if (url.path().isEmpty() || url.path() == QLatin1String("/"))
        url.setPath(QStringLiteral("/socket.io/"));
    url.setQuery(encodedQuery(query), QUrl::TolerantMode);
    url.setFragment(QString());
    return url;
}

bool SocketIoClient::connect(const QString &uri, const QMap<QString, QString> &query)
{
    QString error;
    const QUrl url = endpointUrl(uri, query, &error);
    if (!url.isValid()) {
        // Only the host is logged: the query may hold a user's identity.
        qWarning() << "SocketIoClient refused the address:" << error
                   << QUrl(uri).host();
        return false;
    }
    SocketIoConnection *connection = m_connection;
    QMetaObject::invokeMethod(
        connection, [connection, url] { connection->open(url); }, Qt::QueuedConnection);
    return true;
}

void SocketIoClient::setReconnectDelay(int delayMs, int maxDelayMs)
{
    SocketIoConnection *connection = m_connection;
    QMetaObject::invokeMethod(
        connection, [connection, delayMs, maxDelayMs] {
            connection->setReconnectDelay(delayMs, maxDelayMs);
        },
        Qt::QueuedConnection);
}

void SocketIoClient::close()
{
    if (!m_thread.isRunning())
        return;
    SocketIoConnection *connection = m_connection;
    if (QThread::currentThread() == &m_thread) {
        connection->close();
        return;
    }
    QMetaObject::invokeMethod(
        connection, [connection] { connection->close(); }, Qt::BlockingQueuedConnection);
}
