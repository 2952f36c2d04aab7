#include "startupendpointcheck.h"

#include <QCoreApplication>
#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

namespace StartupEndpointCheck {

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("StartupEndpointCheck", text);
}

QNetworkRequest boundedRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setRawHeader("User-Agent", UserAgent);
    request.setAttribute(QNetworkRequest::CacheLoadControlAttribute,
                         QNetworkRequest::AlwaysNetwork);
    request.setAttribute(QNetworkRequest::CacheSaveControlAttribute, false);
    return request;
}

// One bounded GET: collects the body while it stays within the size limit.
class BoundedFetch
{
public:
    BoundedFetch(QNetworkReply *reply, QEventLoop *loop)
        : m_reply(reply), m_loop(loop)
    {
    }

    void takeData()
    {
        if (m_body.size() + m_reply->bytesAvailable() > ResponseSizeLimit) {
            refuseAsTooLarge();
            return;
        }
        if (m_reply->isOpen())
            m_body.append(m_reply->readAll());
    }

    void checkAnnouncedLength()
    {
        const QVariant length = m_reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > ResponseSizeLimit)
            refuseAsTooLarge();
    }

    void timeOut()
    {
        m_timedOut = true;
        m_reply->abort();
        m_loop->quit();
    }

    FetchResult result() const
    {
        if (m_timedOut)
            return {{}, tr("The request timed out.")};
        if (m_tooLarge)
            return {{}, tr("The service response is too large.")};
        const QVariant statusValue = m_reply->attribute(QNetworkRequest::HttpStatusCodeAttribute);
        const int status = statusValue.toInt();
        const bool success = status >= 200 && status <= 299;
        if (statusValue.isValid() && !success)
            return {{}, tr("HTTP error %1.").arg(status)};
        if (m_reply->error() != QNetworkReply::NoError)
            return {{}, tr("Network error %1.").arg(int(m_reply->error()))};
        if (success)
            return {m_body, {}};
        return {{}, tr("HTTP error %1.").arg(status)};
    }

    bool tooLarge() const { return m_tooLarge; }

private:
    void refuseAsTooLarge()
    {
        m_tooLarge = true;
        m_reply->abort();
        m_loop->quit();
    }

    QNetworkReply *m_reply;
    QEventLoop *m_loop;
    QByteArray m_body;
    bool m_tooLarge = false;
    bool m_timedOut = false;
};

} // namespace

FetchResult fetchBounded(const QUrl &url, const QNetworkProxy &proxy, int timeoutMs,
                         Cancellation *cancellation)
{
    if (cancellation && cancellation->isCancelled())
        return {{}, QStringLiteral("Cancelled")};

    QNetworkAccessManager manager;
    manager.setProxy(proxy);
    std::unique_ptr<QNetworkReply> reply(manager.get(boundedRequest(url)));
    reply->setReadBufferSize(ReadBufferSize);

    QEventLoop loop;
    BoundedFetch fetch(reply.get(), &loop);
    QObject::connect(reply.get(), &QNetworkReply::readyRead, &loop, [&fetch] { fetch.takeData(); });
    QObject::connect(reply.get(), &QNetworkReply::metaDataChanged, &loop,
                     [&fetch] { fetch.checkAnnouncedLength(); });
    QObject::connect(reply.get(), &QNetworkReply::finished, &loop, &QEventLoop::quit);
    if (cancellation)
        QObject::connect(cancellation, &Cancellation::cancelled, reply.get(),
                         &QNetworkReply::abort);
    QTimer timer;
    timer.setSingleShot(true);
    timer.setTimerType(Qt::PreciseTimer);
    QObject::connect(&timer, &QTimer::timeout, &loop, [&fetch] { fetch.timeOut(); });

    timer.start(timeoutMs);
    if (!reply->isFinished())
        loop.exec();
    timer.stop();
    if (!fetch.tooLarge())
        fetch.takeData();
    return fetch.result();
}

} // namespace StartupEndpointCheck
