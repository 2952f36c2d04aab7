// The routing of every download a web profile starts: page saves and the
// downloads the engine awaits join the running evidence, a download met by
// the crawler is skipped, one started while idle becomes an evidence of its
// own, and every other one is refused.
#include "controller/quillon.h"
#include "controller/end/sessionend.h"
#include "controller/downloads/evidencedownloadsequence.h"
#include "controller/downloads/standalonedownload.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "database/event.h"
#include "session/sessioninfo.h"

#include <QDebug>
#include <QTimer>
#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>

namespace {

// The routes are tested in this order and the first match wins; Idle is what remains when no other
// route applies.
enum class DownloadRoute { PageSave, EngineDownload, Crawl, Busy, Idle };

} // namespace

// Classifies the request first and acts on it afterwards. A route that takes the request returns
// from the switch; whatever falls out of it is cancelled at the end.
void Quillon::routeDownloadRequest(QQuickWebEngineDownloadRequest *request, bool split,
                                   QQuickWebEngineProfile *profile, QQuickItem *item)
{
    qDebug() << "downloadRequested";
    // endResumed is asked last, so it sees only non-null requests that still wait for a decision.
    // If it answers true, the routing ends here.
    if (!request || request->state() != QWebEngineDownloadRequest::DownloadRequested
        || m_standaloneDownload->endResumed(request))
        return;
    const bool pageSave = request->isSavePageDownload();
    const bool engineWaits = m_captureParts.captureEngine()
                             && m_captureParts.captureEngine()->IsWaitingForDownload();
    // The order decides overlaps. While the engine waits during a crawl, an ordinary download
    // joins the evidence rather than being skipped. A page save that arrives when
    // _mshtmlRequestType is None does not count as an engine download either: it ends as Crawl,
    // Busy or Idle.
    DownloadRoute route = DownloadRoute::Idle;
    if (pageSave && m_captureParts.captureEngine()
        && m_captureParts.captureEngine()->_mshtmlRequestType != Enums::MSHTMLRequestTypes::None)
        route = DownloadRoute::PageSave;
    else if (!pageSave && engineWaits)
        route = DownloadRoute::EngineDownload;
    else if (m_captureParts.crawler() && m_captureParts.crawler()->isCrawling())
        route = DownloadRoute::Crawl;
    else if (m_windowState.isBusy())
        route = DownloadRoute::Busy;
    qDebug() << "download suggestedFileName" << request->suggestedFileName();
    qDebug() << "download url" << request->url();

    switch (route) {
    case DownloadRoute::PageSave:
        handlePageSave(request, split);
        return;
    case DownloadRoute::EngineDownload:
        qDebug() << "download as part of evidence called";
        handleDownloadRequest(request, profile, item, true, split);
        return;
    case DownloadRoute::Crawl:
        skipCrawledDownload(request);
        return;
    // An idle page save has no evidence to belong to, and an ending session starts no new one;
    // both are refused below.
    case DownloadRoute::Idle:
        if (!pageSave && !m_sessionEnd->ending()) {
            handleDownloadRequest(request, profile, item, false, split);
            return;
        }
        break;
    case DownloadRoute::Busy:
        break;
    }
    qWarning() << "Unexpected download rejected: evidence is not waiting for a file"
               << "evidence" << m_services.session()->evidenceId() << request->url();
    request->cancel();
}

// The crawl goes on without the file; a crawler that waited for this page
// moves on once, unless something else has moved it meanwhile.
void Quillon::skipCrawledDownload(QQuickWebEngineDownloadRequest *request)
{
    // Both values are read before anything changes: the waiting flag is cleared below, and the URL
    // is what the deferred step compares with.
    const bool waiting = m_captureParts.crawler()->isWaiting();
    const QString crawledUrl = m_captureParts.crawler()->currentUrl();
    const QString url = request->url().toString();
    qWarning() << "Crawler skipped file download" << url;
    recordEvent(new Event(Enums::EventType::System,
                          tr("Crawler skipped file download: %1").arg(url),
                          Enums::EvidenceType::Unknown, nullptr));
    // Cleared so that the deferred step can tell: if the crawler waits again by then, something
    // else has moved it.
    if (waiting)
        m_captureParts.crawler()->setIsWaiting(false);
    request->cancel();
    if (!waiting)
        return;
    // The zero timer runs next() from the event loop, not from inside the handling of the
    // download. If the crawler has gone from page A to page B meanwhile, currentUrl() no longer
    // equals crawledUrl and page B is not skipped.
    QTimer::singleShot(0, this, [this, crawledUrl] {
        if (!m_sessionEnd->ending() && m_captureParts.crawler()->isCrawling()
            && !m_captureParts.crawler()->isCanceled() && !m_captureParts.crawler()->isWaiting()
            && m_captureParts.crawler()->currentUrl() == crawledUrl)
            m_captureParts.crawler()->next();
    });
}

// Tests the state again by itself before passing the request on, so a wrong asPartOfEvidence ends
// in a cancelled request and not in a file attached to the wrong evidence.
void Quillon::handleDownloadRequest(QQuickWebEngineDownloadRequest *request,
                                    QQuickWebEngineProfile *profile, QQuickItem *item,
                                    const bool &asPartOfEvidence, const bool &split)
{
    const bool crawling = m_captureParts.crawler() && m_captureParts.crawler()->isCrawling();
    const bool engineWaits = m_captureParts.captureEngine()
                             && m_captureParts.captureEngine()->IsWaitingForDownload();
    // The two kinds need opposite states. With the window busy and the engine waiting, a download
    // that is part of the evidence passes, while a standalone one is refused. Both need a capture
    // engine and a session that is not ending.
    const bool refused =
        m_sessionEnd->ending() || !m_captureParts.captureEngine()
        || (asPartOfEvidence ? !engineWaits : (m_windowState.isBusy() || crawling));
    if (refused) {
        qWarning() << "Download rejected outside its permitted evidence state" << request->url();
        request->cancel();
        return;
    }
    if (asPartOfEvidence)
        m_evidenceDownloads->admit(request, split);
    else
        m_standaloneDownload->start(request, profile, item, split);
}
