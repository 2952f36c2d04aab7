#include "osint/hiddenscraperrequest.h"
#include "osint/scrapper.h"

#include "enginebridge/htmlsnapshotservice.h"
#include "enginebridge/webviewadapter.h"
#include "foundation/util.h"
#include "socialmetadata/socialpostmetadata.h"

#include <QtWebEngineQuick/QQuickWebEngineProfile>

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFileInfo>
#include <QMetaEnum>
#include <QTimer>
#include <QWebEngineLoadingInfo>

#include <memory>

namespace {

const QString FacebookDomain = QStringLiteral("facebook.com");
const QString FacebookRoot = QStringLiteral("https://www.facebook.com/");

using Result = HiddenScraperRequest::Result;
using Fields = QList<QPair<const char *, QVariant>>;

// What one load works with, shared by its handlers.
struct HiddenLoad
{
    QPointer<Scrapper> scrapper;
    QString evidence;
    QString stage = QStringLiteral("queued");
    QPointer<QQuickWebEngineView> visibleView;
    QPointer<QQuickWebEngineProfile> profile;
    QPointer<QQuickWebEngineView> hiddenView;
    QString targetId;
    QString sourceUrl;
    bool started = false;
    bool htmlRequested = false;
};
using LoadPointer = std::shared_ptr<HiddenLoad>;

// Strings quoted, booleans as words, enumeration names (QByteArray) bare.
QString logValue(const QVariant &value)
{
    switch (value.typeId()) {
    case QMetaType::QString: {
        QString quoted;
        QDebug(&quoted).nospace() << value.toString();
        return quoted;
    }
    case QMetaType::Bool:
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    case QMetaType::QByteArray:
        return QString::fromLatin1(value.toByteArray());
    default:
        return value.toString();
    }
}

// A fixed message followed by its keys and values in a fixed order.
QString logLine(const char *message, const Fields &fields)
{
    QStringList parts{QString::fromLatin1(message)};
    for (const auto &[key, value] : fields) {
        // A value without a key belongs to the message.
        if (key)
            parts << QString::fromLatin1(key);
        parts << logValue(value);
    }
    return parts.join(QLatin1Char(' '));
}

void logInfo(const char *message, const Fields &fields)
{
    qInfo().noquote() << logLine(message, fields);
}

void logWarning(const char *message, const Fields &fields)
{
    qWarning().noquote() << logLine(message, fields);
}

template <typename Enum>
QByteArray enumName(Enum value)
{
    return QMetaEnum::fromType<Enum>().valueToKey(int(value));
}

// Addresses go to the log without credentials, query or fragment.
QString loggedUrl(const QUrl &url)
{
    return url.adjusted(QUrl::RemoveUserInfo | QUrl::RemoveQuery | QUrl::RemoveFragment)
        .toString();
}

// Only Facebook pages that are not a post, a share or a profile already.
bool needsHiddenLoad(const QString &sourceUrl)
{
    static const QStringList Known = {QStringLiteral("direct"), QStringLiteral("share"),
                                      QStringLiteral("profile")};
    const QString status =
        SocialPostMetadata::classifyUrl(sourceUrl).value(QStringLiteral("status")).toString();
    return !Known.contains(status) && Util::getDomain(sourceUrl).contains(FacebookDomain);
}

void finishUnlessParsing(HiddenScraperRequest *request, Result result, const QString &reason)
{
    if (!request->parsing)
        request->finish(result, reason);
}

// A parse under way finishes first and then ends the request as cancelled.
void cancel(HiddenScraperRequest *request)
{
    request->cancelled = true;
    finishUnlessParsing(request, HiddenScraperRequest::Cancelled, QStringLiteral("cancelled"));
}

void parseHtml(HiddenScraperRequest *request, const LoadPointer &load, const QString &html)
{
    request->parsing = true;
    request->timeoutTimer.stop();
    load->stage = QStringLiteral("parsing");
    if (load->scrapper)
        load->scrapper->scrapFacebookProfile(html, load->sourceUrl);
    load->stage = QStringLiteral("parsed");
    request->parsing = false;
    if (request->cancelled)
        request->finish(HiddenScraperRequest::Cancelled, QStringLiteral("cancelled"));
    else
        request->finish(HiddenScraperRequest::Ready, QStringLiteral("ready"));
}

void handleHtml(HiddenScraperRequest *request, const LoadPointer &load, const QString &html,
                const QString &error)
{
    if (request->finished)
        return;
    if (!error.isEmpty()) {
        logWarning("Hidden scraper native HTML failed",
                   {{"evidence", load->evidence}, {"error", error}});
        finishUnlessParsing(request, HiddenScraperRequest::Unavailable,
                            QStringLiteral("html_unavailable:") + error);
        return;
    }
    load->stage = QStringLiteral("html_received");
    logInfo("Hidden scraper HTML received",
            {{"evidence", load->evidence}, {"characters", qint64(html.size())}});
    if (request->parsing)
        return;
    // The event loop may have been too busy for the timer to fire.
    if (request->elapsed.elapsed() >= request->timeoutMs)
        request->finish(HiddenScraperRequest::Unavailable, QStringLiteral("timeout"));
    else if (html.isEmpty())
        request->finish(HiddenScraperRequest::Unavailable, QStringLiteral("empty_html"));
    else
        parseHtml(request, load, html);
}

void requestHtml(HiddenScraperRequest *request, const LoadPointer &load)
{
    QQuickWebEngineView *hidden = load->hiddenView;
    if (!WebViewAdapter::forView(hidden)->mainFrame().isValid()) {
        finishUnlessParsing(request, HiddenScraperRequest::Unavailable,
                            QStringLiteral("frame_unavailable"));
        return;
    }
    load->stage = QStringLiteral("html_requested");
    logInfo("Hidden scraper HTML requested", {{"evidence", load->evidence}});
    const QPointer<HiddenScraperRequest> guard(request);
    const quint64 ticket = HtmlSnapshotService::forView(hidden)->fetchHtmlSnapshot(
        [guard, load](const QString &html, const QString &error) {
            if (!guard || guard->finished)
                return;
            QTimer::singleShot(0, guard.data(), [guard, load, html, error] {
                handleHtml(guard.data(), load, html, error);
            });
        });
    // An answer still pending when the request goes is not wanted any more.
    QObject::connect(request, &QObject::destroyed, hidden, [hidden, ticket] {
        HtmlSnapshotService::forView(hidden)->cancelHtmlSnapshot(ticket);
    });
}

void handleLoadEvent(HiddenScraperRequest *request, const LoadPointer &load,
                     const QWebEngineLoadingInfo &info)
{
    if (request->finished)
        return;
    logInfo("Hidden scraper load event",
            {{"evidence", load->evidence},
             {"url", loggedUrl(info.url())},
             {"status", enumName(info.status())},
             {"errorDomain", enumName(info.errorDomain())},
             {"errorCode", info.errorCode()},
             {"error", info.errorString()},
             {"errorPage", info.isErrorPage()}});
    switch (info.status()) {
    case QWebEngineLoadingInfo::LoadStartedStatus:
        load->started = true;
        load->stage = QStringLiteral("loading");
        return;
    case QWebEngineLoadingInfo::LoadStoppedStatus:
        if (load->started)
            finishUnlessParsing(request, HiddenScraperRequest::Unavailable,
                                QStringLiteral("load_stopped"));
        return;
    case QWebEngineLoadingInfo::LoadFailedStatus:
        if (load->started)
            finishUnlessParsing(request, HiddenScraperRequest::Unavailable,
                                QStringLiteral("load_failed"));
        return;
    case QWebEngineLoadingInfo::LoadSucceededStatus:
        // A redirect or an in-page load succeeds again: one snapshot is enough.
        if (load->started && !load->htmlRequested) {
            load->htmlRequested = true;
            requestHtml(request, load);
        }
        return;
    }
}

void watchHiddenView(HiddenScraperRequest *request, const LoadPointer &load)
{
    QQuickWebEngineView *hidden = load->hiddenView;
    QObject::connect(
        hidden, &QQuickWebEngineView::renderProcessTerminated, request,
        [request, load](QQuickWebEngineView::RenderProcessTerminationStatus status, int exitCode) {
            if (request->finished)
                return;
            logWarning("Hidden scraper renderer terminated",
                       {{"evidence", load->evidence},
                        {"status", enumName(status)},
                        {"exitCode", exitCode}});
            finishUnlessParsing(request, HiddenScraperRequest::Unavailable,
                                QStringLiteral("renderer_terminated"));
        });
    QObject::connect(hidden, &QQuickWebEngineView::loadingChanged, request,
                     [request, load](const QWebEngineLoadingInfo &info) {
                         handleLoadEvent(request, load, info);
                     });
}

// Runs on the next event-loop turn. When a view or the profile is gone already
// the request is left to the time-out or the views' destroyed connections.
void startHiddenLoad(HiddenScraperRequest *request, const LoadPointer &load)
{
    if (request->finished || !load->visibleView || !load->profile || !load->hiddenView)
        return;
    QQuickWebEngineView *hidden = load->hiddenView;
    hidden->stop();
    // The investigator's login and cookies are those of the visible view's profile.
    hidden->setProfile(load->profile);
    watchHiddenView(request, load);
    load->stage = QStringLiteral("load_requested");
    const QUrl target(FacebookRoot + load->targetId, QUrl::TolerantMode);
    logInfo("Hidden scraper started; load/HTML timeoutMs",
            {{nullptr, request->timeoutMs},
             {"evidence", load->evidence},
             {"sourceUrl", loggedUrl(QUrl(load->sourceUrl))},
             {"requestedUrl", loggedUrl(target)}});
    hidden->setUrl(target);
}

void logCompletion(const HiddenLoad &load, const QString &reason, qint64 elapsedMs)
{
    QQuickWebEngineView *hidden = load.hiddenView;
    logInfo("Hidden scraper completed",
            {{"evidence", load.evidence},
             {"reason", reason},
             {"stage", load.stage},
             {"elapsedMs", elapsedMs},
             {"url", hidden ? loggedUrl(hidden->url()) : QString()},
             {"loading", hidden && hidden->isLoading()},
             {"loadProgress", hidden ? hidden->loadProgress() : -1},
             {"rendererPid", hidden ? WebViewAdapter::forView(hidden)->renderProcessPid() : 0}});
}

} // namespace

void Scrapper::initScrap(const QString &outputBase, QQuickWebEngineView *view)
{
    QEventLoop loop;
    connect(this, &QObject::destroyed, &loop, &QEventLoop::quit);
    bool called = false;
    initScrapAsync(outputBase, view, [&called, &loop](bool) {
        called = true;
        loop.quit();
    });
    if (!called)
        loop.exec(QEventLoop::AllEvents);
}

void Scrapper::initScrapAsync(const QString &outputBase, QQuickWebEngineView *view,
                              std::function<void(bool)> done)
{
    cancelInitScrap();
    clear();
    this->outputBase = outputBase;
    // The profile files go there; a failure shows when they are written.
    if (!outputBase.isEmpty())
        QDir().mkpath(QFileInfo(outputBase).absolutePath());
    if (!view || !needsHiddenLoad(view->url().toString())) {
        done(true);
        return;
    }
    const auto load = std::make_shared<HiddenLoad>();
    load->scrapper = this;
    load->evidence = QFileInfo(outputBase).fileName();
    load->visibleView = view;
    load->profile = view->profile();
    load->hiddenView = qobject_cast<QQuickWebEngineView *>(hiddenView.data());
    load->sourceUrl = view->url().toString();
    load->targetId = idFromUrl(load->sourceUrl, QStringLiteral("groups/"));

    auto *created = new HiddenScraperRequest(
        [this, load, done = std::move(done)](Result result, const QString &reason,
                                             qint64 elapsedMs) {
            const QPointer<HiddenScraperRequest> ended = request;
            request = nullptr;
            logCompletion(*load, reason, elapsedMs);
            if (result == HiddenScraperRequest::Unavailable) {
                logWarning("Hidden scraper metadata unavailable; continuing evidence with "
                           "empty unavailable social fields",
                           {});
                emit metadataUnavailable(load->evidence, reason + QLatin1Char(':') + load->stage);
            }
            if (result != HiddenScraperRequest::Ready && load->hiddenView)
                load->hiddenView->stop();
            if (ended)
                ended->deleteLater();
            const bool goOn = result != HiddenScraperRequest::Cancelled;
            QTimer::singleShot(0, this, [done, goOn] { done(goOn); });
        },
        this);
    request = created;
    if (!load->hiddenView) {
        finishUnlessParsing(created, HiddenScraperRequest::Unavailable,
                            QStringLiteral("view_unavailable"));
        return;
    }
    connect(view, &QObject::destroyed, created, [created] { cancel(created); });
    connect(load->hiddenView.data(), &QObject::destroyed, created, [created] {
        finishUnlessParsing(created, HiddenScraperRequest::Unavailable,
                            QStringLiteral("view_destroyed"));
    });
    QTimer::singleShot(0, created, [created, load] { startHiddenLoad(created, load); });
}

void Scrapper::cancelInitScrap()
{
    if (request)
        cancel(request);
}
