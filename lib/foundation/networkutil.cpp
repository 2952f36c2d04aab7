#include "foundation/networkutil.h"

#include "foundation/proxy.h"
#include "foundation/util.h"

#include <QDebug>
#include <QEventLoop>
#include <QFile>
#include <QHostAddress>
#include <QHostInfo>
#include <QMetaEnum>
#include <QMutex>
#include <QMutexLocker>
#include <QNetworkAccessManager>
#include <QNetworkProxy>
#include <QNetworkRequest>
#include <QTimer>

#include <exception>
#include <memory>

namespace {

QMutex &settingsMutex()
{
    static QMutex mutex;
    return mutex;
}

QString &connectivityCheckUrlSetting()
{
    static QString url = NetworkUtil::DefaultConnectivityCheckUrl;
    return url;
}

// The address of a "nameserver" line; empty for any other line. Comments
// start with '#' or ';' as the resolver reads them.
QString nameServerOf(QString line)
{
    if (line.endsWith(QLatin1Char('\r')))
        line.chop(1);
    const QStringList fields = line.simplified().split(QLatin1Char(' '), Qt::SkipEmptyParts);
    if (fields.size() < 2 || fields.first() != QLatin1String("nameserver"))
        return {};
    // Reject what the resolver itself would not use.
    return QHostAddress(fields.at(1)).isNull() ? QString() : fields.at(1);
}

} // namespace

const QString NetworkUtil::DefaultConnectivityCheckUrl =
    QStringLiteral("https://www.sablonet.com/");
const char *const NetworkUtil::ServiceDeadlineErrorProperty = "norvaServiceDeadlineError";

QString NetworkUtil::connectivityCheckUrl()
{
    const QMutexLocker locker(&settingsMutex());
    return connectivityCheckUrlSetting();
}

void NetworkUtil::setConnectivityCheckUrl(const QString &url)
{
    const QMutexLocker locker(&settingsMutex());
    connectivityCheckUrlSetting() = url;
}

bool NetworkUtil::CheckInternetConnection()
{
    QNetworkAccessManager manager;
    const std::unique_ptr<QNetworkReply> reply(
        manager.get(QNetworkRequest(QUrl(connectivityCheckUrl()))));
    waitForFinished(reply.get());
    const QNetworkReply::NetworkError error = reply->error();
    qDebug().noquote() << QStringLiteral("Check connection ") + errorName(error);
    // A refusal (403) still proves that the service was reached.
    return error == QNetworkReply::NoError || error == QNetworkReply::ContentAccessDenied;
}

QByteArray NetworkUtil::GetResponse(const QString &url, QNetworkReply::NetworkError &error,
                                    int timeoutMs)
{
    error = QNetworkReply::NoError;
    try {
        QNetworkAccessManager manager;
        const std::unique_ptr<QNetworkReply> reply(
            manager.get(QNetworkRequest(QUrl(url, QUrl::TolerantMode))));
        if (timeoutMs >= 0)
            new ReplyTimeout(reply.get(), timeoutMs, ReplyTimeout::Abort);
        waitForFinished(reply.get());
        error = reply->error();
        if (error != QNetworkReply::NoError) {
            qWarning().nospace().noquote()
                << "Network request failed; host=" << reply->url().host(QUrl::FullyDecoded)
                << " networkError=" << errorName(error);
        }
        // An aborted reply is closed already; reading it would only log.
        return reply->isReadable() ? reply->readAll() : QByteArray();
    } catch (const std::exception &exception) {
        qWarning() << "NetworkUtil::GetResponse failed:" << exception.what();
        return {};
    }
}

QString NetworkUtil::GetIPFromUrl(const QUrl &url)
{
    const QString host = Util::getDomain(url.toString());
    // An address needs no lookup; QHostInfo would make a reverse one.
    const QHostAddress literal(host);
    if (!literal.isNull())
        return literal.toString();
    const QList<QHostAddress> addresses = QHostInfo::fromName(host).addresses();
    return addresses.isEmpty() ? QString() : addresses.first().toString();
}

void NetworkUtil::SetProxy(const Proxy *proxy, bool force)
{
    if (!proxy) {
        qWarning() << "NetworkUtil::SetProxy without a proxy";
        return;
    }
    if (!proxy->enabled() && !force)
        return;
    // Host and port only: user and password stay out of the log.
    qDebug().noquote() << "setting proxy" << proxy->ip() + QLatin1Char(':') + proxy->port();
    QNetworkProxy applicationProxy = QNetworkProxy::applicationProxy();
    applicationProxy.setHostName(proxy->ip());
    applicationProxy.setPort(proxy->port().toUShort()); // 0 when not a port number
    applicationProxy.setUser(proxy->userName());
    applicationProxy.setPassword(proxy->password()->plainPassword());
    applicationProxy.setType(proxy->typeAsProxyTypeEnum());
    QNetworkProxy::setApplicationProxy(applicationProxy);
}

void NetworkUtil::RemoveProxy()
{
    QNetworkProxy applicationProxy = QNetworkProxy::applicationProxy();
    applicationProxy.setType(QNetworkProxy::DefaultProxy);
    QNetworkProxy::setApplicationProxy(applicationProxy);
}

QStringList NetworkUtil::getNetworkParams(const QString &resolverConfPath)
{
    QFile file(resolverConfPath);
    QByteArray content;
    if (file.open(QIODevice::ReadOnly))
        content = file.readAll();
    if (file.error() != QFileDevice::NoError) {
        return {QStringLiteral("GetNetworkParams failed with error: %1")
                    .arg(static_cast<uint>(file.error()))};
    }
    QStringList servers;
    for (const QString &line : QString::fromUtf8(content).split(QLatin1Char('\n'))) {
        const QString server = nameServerOf(line);
        if (!server.isEmpty())
            servers.append(server);
    }
    return servers;
}

void NetworkUtil::armServiceDeadline(QNetworkReply *reply, const QString &serviceName,
                                     int deadlineMs)
{
    if (!reply || reply->isFinished())
        return;
    auto *timer = new QTimer(reply);
    timer->setSingleShot(true);
    timer->setTimerType(Qt::PreciseTimer);
    QObject::connect(reply, &QNetworkReply::finished, timer, &QTimer::stop);
    QObject::connect(timer, &QTimer::timeout, reply, [reply, serviceName, deadlineMs]() {
        if (reply->isFinished())
            return;
        const QString message = QStringLiteral("%1 request timed out after %2 ms")
                                    .arg(serviceName)
                                    .arg(deadlineMs);
        reply->setProperty(ServiceDeadlineErrorProperty, message);
        qWarning().noquote() << message;
        reply->abort();
    });
    timer->start(deadlineMs);
}

namespace {

const char *const SizeLimitExceededProperty = "norvaSizeLimitExceeded";

} // namespace

void NetworkUtil::armSizeLimit(QNetworkReply *reply, qint64 maxBytes)
{
    if (!reply || reply->isFinished())
        return;
    reply->setReadBufferSize(maxBytes + 1);
    const auto check = [reply, maxBytes](qint64 size) {
        if (size > maxBytes && !reply->isFinished()) {
            reply->setProperty(SizeLimitExceededProperty, true);
            reply->abort();
        }
    };
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, check] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid())
            check(length.toLongLong());
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply,
                     [reply, check] { check(reply->bytesAvailable()); });
}

bool NetworkUtil::sizeLimitExceeded(const QNetworkReply *reply)
{
    return reply->property(SizeLimitExceededProperty).toBool();
}

void NetworkUtil::waitForFinished(QNetworkReply *reply)
{
    if (!reply || reply->isFinished())
        return;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    loop.exec();
}

QString NetworkUtil::errorName(QNetworkReply::NetworkError error)
{
    const char *key = QMetaEnum::fromType<QNetworkReply::NetworkError>().valueToKey(error);
    return key ? QString::fromLatin1(key) : QString::number(error);
}

bool NetworkUtil::isCredentialSafeUrl(const QUrl &url)
{
    if (!url.isValid() || url.host().isEmpty())
        return false;
    if (url.scheme() == QLatin1String("https"))
        return true;
    if (url.scheme() != QLatin1String("http"))
        return false;
    const QString host = url.host();
    if (host.compare(QLatin1String("localhost"), Qt::CaseInsensitive) == 0)
        return true;
    const QHostAddress address(host);
    return !address.isNull() && address.isLoopback();
}
