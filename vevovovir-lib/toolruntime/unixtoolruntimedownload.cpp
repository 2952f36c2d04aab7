// The one way the tool runtime fetches anything: a bounded HTTPS download.

#include "unixtoolruntime.h"

#include "foundation/networkutil.h"

#include <QEventLoop>
#include <QNetworkAccessManager>
#include <QNetworkReply>
#include <QNetworkRequest>
#include <QTimer>

#include <memory>

namespace {

constexpr int IdleTimeoutMs = 30000;
constexpr int TotalTimeoutMs = 180000;

QNetworkRequest runtimeRequest(const QUrl &url)
{
    QNetworkRequest request(url);
    request.setHeader(QNetworkRequest::UserAgentHeader, QByteArrayLiteral("Quillon-runtime"));
    request.setAttribute(QNetworkRequest::RedirectPolicyAttribute,
                         QNetworkRequest::NoLessSafeRedirectPolicy);
    request.setTransferTimeout(IdleTimeoutMs);
    return request;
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
    // An oversize body is cut off while it streams and fails as a cancelled
    // transfer below.
    NetworkUtil::armSizeLimit(running, limit);
    QEventLoop loop;
    QObject::connect(running, &QNetworkReply::finished, &loop, &QEventLoop::quit);
    deadline.start(TotalTimeoutMs);
    if (!running->isFinished())
        loop.exec();

    if (running->error() != QNetworkReply::NoError)
        fail(QStringLiteral("Download failed: ") + running->errorString());
    const QByteArray body = running->readAll();
    if (body.isEmpty() || body.size() > limit)
        fail(QStringLiteral("Invalid download size"));
    return body;
}
