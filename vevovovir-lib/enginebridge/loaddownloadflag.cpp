/*
 * Tells whether a load of a view ended because it turned into a download, by matching two signals
 * that may come in either order. A download request seen while a load is open is held in
 * m_openDownloads until loadingChanged records the end in m_ended. If the end comes first, its
 * entry waits for the request, and downloadRequested then marks it and emits loadBecameDownload.
 * Matching is by URL.
 */
#include "loaddownloadflag.h"

#include <QQuickWebEngineProfile>
#include <QWebEngineDownloadRequest>
#include <QWebEnginePage>
#include <QWebEngineProfile>
#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>

namespace {

constexpr int kNetErrorAborted = -3;
// Ended loads kept for late questions about them.
constexpr int kEndedKept = 16;

// How a navigation that became a download ends; so does a 204 or 205 answer.
bool endsLikeADownload(const QWebEngineLoadingInfo &load)
{
    // An abort alone does not prove a download, so the callers also look for a matching request.
    const auto status = load.status();
    return (status == QWebEngineLoadingInfo::LoadStoppedStatus
            || status == QWebEngineLoadingInfo::LoadFailedStatus)
           && load.errorCode() == kNetErrorAborted && !load.isErrorPage();
}

} // namespace

// Without a parent the flag belongs to the view and is deleted with it.
LoadDownloadFlag::LoadDownloadFlag(QObject *view, QObject *parent)
    : QObject(parent ? parent : view)
    , m_view(view)
{
    if (auto *page = qobject_cast<QWebEnginePage *>(view)) {
        connect(page, &QWebEnginePage::loadingChanged, this, &LoadDownloadFlag::loadingChanged);
        connect(page->profile(), &QWebEngineProfile::downloadRequested, this,
                [this](QWebEngineDownloadRequest *download) {
                    downloadRequested(download->page(), download);
                });
        return;
    }
    if (auto *item = qobject_cast<QQuickWebEngineView *>(view)) {
        connect(item, &QQuickWebEngineView::loadingChanged, this, &LoadDownloadFlag::loadingChanged);
        // A Quick view can change its profile, and the download signal comes from the profile, so
        // the connection has to follow it.
        connect(item, &QQuickWebEngineView::profileChanged, this, &LoadDownloadFlag::watchProfile);
        watchProfile();
    }
}

void LoadDownloadFlag::watchProfile()
{
    auto *item = qobject_cast<QQuickWebEngineView *>(m_view.data());
    if (!item || item->profile() == m_profile)
        return;
    // Drops the old profile's connections to this object, so its downloads are no longer heard
    // here.
    if (m_profile)
        disconnect(m_profile, nullptr, this, nullptr);
    m_profile = item->profile();
    connect(item->profile(), &QQuickWebEngineProfile::downloadRequested, this,
            [this](QQuickWebEngineDownloadRequest *download) {
                downloadRequested(download->view(), download);
            });
}

bool LoadDownloadFlag::isDownload(const QWebEngineLoadingInfo &load) const
{
    if (!endsLikeADownload(load))
        return false;
    // Still open here: a connection made before this one asks about the end
    // this object has yet to see.
    if (m_open)
        return m_openDownloads.contains(load.url());
    // Newest first, so for a URL loaded several times the latest end kept answers.
    for (auto it = m_ended.crbegin(); it != m_ended.crend(); ++it) {
        if (it->info.url() == load.url())
            return it->download;
    }
    return false;
}

void LoadDownloadFlag::loadingChanged(const QWebEngineLoadingInfo &load)
{
    if (load.status() == QWebEngineLoadingInfo::LoadStartedStatus) {
        // Ended loads keep awaiting here: a request for the previous load may still come after the
        // next has started.
        m_open = true;
        m_openDownloads.clear();
        return;
    }
    m_open = false;
    // The window of earlier loads closes with the end of the next one.
    for (EndedLoad &ended : m_ended)
        ended.awaiting = false;
    if (endsLikeADownload(load)) {
        const bool download = m_openDownloads.removeOne(load.url());
        // If the request came first, the entry is stored as a download and awaits nothing; if not,
        // it is stored as none and awaits the request. The 17th entry pushes out the oldest.
        m_ended.append(EndedLoad{load, download, !download});
        if (m_ended.size() > kEndedKept)
            m_ended.removeFirst();
    }
    m_openDownloads.clear();
}

void LoadDownloadFlag::downloadRequested(QObject *requestView, QWebEngineDownloadRequest *download)
{
    // The profile reports downloads of all its views, so others are filtered out, as are saved
    // pages, which are no navigation.
    if (!m_view || requestView != m_view || download->isSavePageDownload())
        return;
    const QUrl url = download->url();
    // Ended loads are tried before the open one, so a late request goes to the load that awaits it
    // even when a new load is running.
    for (auto it = m_ended.rbegin(); it != m_ended.rend(); ++it) {
        if (it->awaiting && it->info.url() == url) {
            it->awaiting = false;
            it->download = true;
            emit loadBecameDownload(it->info);
            return;
        }
    }
    // With no load open and none awaiting this URL, the request belongs to no navigation and is
    // not kept.
    if (m_open)
        m_openDownloads.append(url);
}
