// The one way the tool runtime fetches anything: a bounded HTTPS download.

#include "unixtoolruntime.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {

constexpr int IdleTimeoutMs = 30000;
constexpr int TotalTimeoutMs = 180000;
constexpr qint64 ReadBufferSize = 1048576;

QNetworkRequest runtimeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Quillon-runtime"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(IdleTimeoutMs);
    return request;
}

// The body is cut off while it streams: an announced length above the limit ends
// the transfer as soon as the headers are in, and the bounded read buffer keeps the
// network thread from running ahead of the count of what has arrived.
void collectBounded(QNetworkReply *reply, qint64 limit, QByteArray &body)
{
    QObject::connect(reply, &QNetworkReply::metaDataChanged, reply, [reply, limit] {
        const QVariant length = reply->header(QNetworkRequest::ContentLengthHeader);
        if (length.isValid() && length.toLongLong() > limit)
            reply->abort();
    });
    QObject::connect(reply, &QNetworkReply::readyRead, reply, [reply, limit, &body] {
        body += reply->readAll();
        if (body.size() > limit)
            reply->abort();
    });
    reply->setReadBufferSize(ReadBufferSize);
}

} // namespace

QByteArray UnixToolRuntime::download(const QUrl &url, qint64 limit)
{
    if (url.scheme() != QLatin1String("https"))
        fail(QStringLiteral("Downloads require HTTPS"));

    QNetworkAccessManager manager;
    std::unique_ptr<QNetworkReply> reply(manager.get(runtimeRequest(url)));
    QNetworkReply *const running = reply.get();

    QTimer deadline;
    deadline.setSingleShot(true);
    QObject::connect(&deadline, &QTimer::timeout, running, &QNetworkReply::abort);
    QByteArray body;
    collectBounded(running, limit, body);
    QEventLoop loop;
    QObject::connect(running, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(TotalTimeoutMs);
    if (!running->isFinished())
        loop.exec();

    if (running->error() != QNetworkReply::NoError)
        fail(QStringLiteral("Download failed: ") + running->errorString());
    body += running->readAll();
    if (body.isEmpty() || body.size() > limit)
        fail(QStringLiteral("Invalid download size"));
    return body;
}
