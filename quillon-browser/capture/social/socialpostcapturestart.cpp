#include "capture/social/socialpostcapture.h"

#include "enginebridge/webviewadapter.h"
#include "socialmetadata/socialpostmetadata.h"

#include <QJsonArray>
#include <QPointer>
#include <QThread>
#include <QTimer>
#include <QWebEngineLoadingInfo>

namespace {

// World of the capture engine: the page's own scripts cannot see or change it.
constexpr quint32 SnapshotWorld = 42;

// What the watchers of one capture share: each failure completes the ticket
// first and then ends the guard, and with it every other watcher.
struct CaptureWatch
{
    QSharedPointer<SocialPostCapture::Ticket> ticket;
    QPointer<QObject> guard;
    QPointer<QTimer> timer;

    void fail(const QString &status) const
    {
        ticket->finish(status, SocialPostCapture::statusSnapshot(ticket->url(), status));
        end();
    }

    void end() const
    {
        if (timer)
            timer->stop();
        if (guard)
            guard->deleteLater();
    }
};

bool sameThread(const QObject *object)
{
    return object->thread() == QThread::currentThread();
}

void watchView(QQuickWebEngineView *view, const CaptureWatch &watch)
{
    QObject *guard = watch.guard;
    const auto failing = [watch](const char *status) {
        return [watch, status] { watch.fail(QLatin1String(status)); };
    };
    QObject::connect(watch.timer, &QTimer::timeout, guard, failing("capture_timeout"));
    QObject::connect(view, &QQuickWebEngineView::urlChanged, guard, failing("document_changed"));
    // Only a new load replaces the document; a load that stops or ends leaves it.
    QObject::connect(view, &QQuickWebEngineView::loadingChanged, guard,
                     [watch](const QWebEngineLoadingInfo &info) {
                         if (info.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                             watch.fail(QStringLiteral("document_changed"));
                     });
    QObject::connect(view, &QQuickWebEngineView::renderProcessTerminated, guard,
                     failing("renderer_terminated"));
    QObject::connect(view, &QObject::destroyed, guard, failing("view_destroyed"));
    const QSharedPointer<SocialPostCapture::Ticket> ticket = watch.ticket;
    // Without a context object: a direct call while the guard is being destroyed.
    QObject::connect(guard, &QObject::destroyed, [ticket] {
        const QString status = QStringLiteral("capture_cancelled");
        ticket->finish(status, SocialPostCapture::statusSnapshot(ticket->url(), status));
    });
}

void takeAnswer(const CaptureWatch &watch, const QPointer<QQuickWebEngineView> &view,
                const QVariant &result)
{
    if (!watch.guard || watch.ticket->isFinished())
        return;
    if (!view || view->url() != watch.ticket->url() || view->isLoading()) {
        watch.fail(QStringLiteral("document_changed"));
        return;
    }
    const QByteArray json = result.toString().toUtf8();
    if (json.size() > SocialPostCapture::MaximumSnapshotBytes) {
        watch.fail(QStringLiteral("snapshot_size_limit"));
        return;
    }
    watch.ticket->finishCaptured(json);
    watch.end();
}

} // namespace

bool SocialPostCapture::isSupported(const QUrl &url)
{
    const QString status = SocialPostMetadata::classifyUrl(url.toString(QUrl::FullyEncoded))
                               .value(QLatin1String("status"))
                               .toString();
    return status == QLatin1String("direct") || status == QLatin1String("share")
           || status == QLatin1String("profile");
}

QSharedPointer<SocialPostCapture::Ticket> SocialPostCapture::start(QQuickWebEngineView *view,
                                                                   const QUrl &url,
                                                                   QObject *context,
                                                                   int timeoutMs)
{
    const auto ticket = QSharedPointer<Ticket>::create(url, timeoutMs);
    const auto refuse = [&ticket, &url](const QString &status) {
        ticket->finish(status, statusSnapshot(url, status));
        return ticket;
    };
    if (!isSupported(url))
        return refuse(QStringLiteral("unsupported"));
    if (!view || !context || !sameThread(view) || !sameThread(context))
        return refuse(QStringLiteral("view_unavailable"));
    WebViewAdapter *adapter = WebViewAdapter::forView(view);
    if (view->url() != url || view->isLoading() || !adapter->mainFrame().isValid())
        return refuse(QStringLiteral("document_unavailable"));

    CaptureWatch watch{ticket, new QObject(context), nullptr};
    watch.timer = new QTimer(watch.guard);
    watch.timer->setSingleShot(true);
    watch.timer->setTimerType(Qt::PreciseTimer);
    watchView(view, watch);
    watch.timer->start(clampedBudget(timeoutMs));
    const QPointer<QQuickWebEngineView> watchedView(view);
    adapter->runJavaScript(snapshotScript(), SnapshotWorld,
                           [watch, watchedView](const QVariant &result) {
                               takeAnswer(watch, watchedView, result);
                           });
    return ticket;
}

QJsonObject SocialPostCapture::statusSnapshot(const QUrl &url, const QString &status)
{
    QJsonObject snapshot{{"observedAtUtc", QString()},
                         {"scripts", QJsonArray()},
                         {"dom", QJsonArray()},
                         {"captureStatus", status},
                         {"captureDiagnostics", QJsonArray{QJsonObject{{"code", status}}}}};
    const QString text = url.toString(QUrl::FullyEncoded);
    if (!text.isEmpty())
        snapshot.insert(QStringLiteral("url"), SocialPostMetadata::classifyUrl(text)
                                                   .value(QLatin1String("url"))
                                                   .toString());
    return snapshot;
}
