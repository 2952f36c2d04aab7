// Video evidence: the page's video downloaded with yt-dlp, packaged with its
// metadata and finalised like every other capture.
#include "controller/quillon.h"
#include "controller/capture/evidencebaselinecapture.h"
#include "controller/profiles/webprofiles.h"
#include "controller/video/videoevidencescope.h"
#include "controller/capture/webviewvariant.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"
#include "evidence/videoresults/ytdlpoutput.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "osint/scrapper.h"
#include "session/actionaudit.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "video/video.h"

#include <QDir>
#include <QFile>
#include <QFutureWatcher>
#include <QJsonObject>
#include <QQuickItem>
#include <QtConcurrent/QtConcurrentRun>

namespace {

// The download address and the failure event both take this side of the baseline, even when a
// second view was handed over.
const QString LeftSide = QStringLiteral("left");

// Gives null when the variant holds no object or one that is not a QQuickItem; the caller passes
// the result on unchecked.
QQuickItem *captureItemOf(const QVariant &value)
{
    return qobject_cast<QQuickItem *>(value.value<QObject *>());
}

// The cookie files a download may leave hold every session cookie: none
// stays with the evidence, whoever wrote it.
void removeCookieFiles(const QString &folder)
{
    const QDir dir(folder);
    // QDir::Files alone would leave out hidden entries and, on Unix, broken links.
    for (const QString &name : dir.entryList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString lower = name.toLower();
        // The lower-cased name must match whole: "CKS.TXT" is removed, "cks.txt.part" stays.
        if (lower != QLatin1String("cks") && lower != QLatin1String("cks.txt"))
            continue;
        if (!QFile::remove(dir.filePath(name)))
            qCritical().noquote() << "Quillon could not remove the video cookie file"
                                  << dir.filePath(name);
    }
}

} // namespace

void Quillon::downloadVideo(QVariant control, QVariant web, QVariant web2)
{
    // Refusal comes before the engine or the session is touched, so a refused call leaves a
    // running capture as it was.
    if (videoEvidenceRefused())
        return;
    m_captureParts.captureEngine()->resetCaptureContext();
    m_captureParts.captureEngine()->setWebViews(web, web2);
    beginWebCapture(Enums::SideTypes::NoSide, Enums::EvidenceType::Video, tr("Downloading\nVideo"),
                    true);
    // beginWebCapture has just given the session a new evidence id. Read any earlier, this would
    // be the id of the previous capture.
    const QString evidenceId = m_services.session()->evidenceId();
    auto scope = std::make_shared<VideoEvidenceScope>(
        this, static_cast<VideoEvidenceContext *>(this), evidenceId,
        m_services.storage()->EvidenceRootDirectory(), m_runningVideo.begin(evidenceId));
    BaselineCaptureRequest request;
    request.item = captureItemOf(control);
    request.left = webViewOf(web);
    request.right = webViewOf(web2);
    // The callback holds a copy of the scope and passes it on to the later steps, so the scope
    // lives until the download has ended or been given up.
    m_baselineCapture->prepare(
        request, [this, web, web2, scope](bool ok) { runVideoDownloadStep(ok, web, web2, scope); });
}

// The check for a running video is needed beside webCaptureRefused, which lets a capture through
// while a crawl keeps the controller busy.
bool Quillon::videoEvidenceRefused() const
{
    return m_services.configuration()->i2pEnabled || m_runningVideo.running()
           || webCaptureRefused();
}

void Quillon::cancelVideoDownload()
{
    // Has an effect only between the two setDownloading calls: while the baseline and the page
    // data are being taken there is no download to stop.
    if (m_runningVideo.downloading())
        requestVideoCancellation();
}

void Quillon::requestVideoCancellation()
{
    // A request that is not accepted leaves neither an audit entry nor a signal.
    if (!m_runningVideo.requestCancellation())
        return;
    writeActionAudit(QStringLiteral("video_evidence_cancel_requested"),
                     QJsonObject{{QStringLiteral("evidenceId"), m_runningVideo.evidenceId()},
                                 {QStringLiteral("acquisitionId"),
                                  m_services.session()->acquisitionId()}});
    emit videoDownloadStateChanged();
}

void Quillon::runVideoDownloadStep(bool ok, const QVariant &web, const QVariant &web2,
                                   const std::shared_ptr<VideoEvidenceScope> &scope)
{
    // A failed preparation and a missing baseline both end as null here, and the test below then
    // skips the page data and finishes the scope. Once a download starts, finishing the scope
    // falls to videoDownloadEnded.
    const QSharedPointer<const EvidenceBaseline> baseline =
        ok ? currentEvidenceBaseline() : nullptr;
    if (baseline && collectVideoPageData(*baseline, web, web2))
        startVideoDownload(baseline, scope);
    else
        scope->finish();
}

// The page's MHTML, source and social data. Each step runs a nested event
// loop, after which the capture may belong to someone else.
bool Quillon::collectVideoPageData(const EvidenceBaseline &baseline, const QVariant &web,
                                   const QVariant &web2)
{
    if (!takePageSources(webViewOf(web), web, web2,
                         [this, &baseline] { return isBaselineCurrent(baseline); })) {
        // The capture state belongs to a newer owner by now, so it is not released here.
        discardSupersededCapture(baseline.evidenceId);
        return false;
    }
    if (m_captureParts.captureEngine()->pageShotCancelled()) {
        discardAbandonedCapture(baseline.evidenceId);
        // A cancelled page shot ends this capture, but its state may be released only while it is
        // still this capture's own.
        if (isBaselineCurrent(baseline))
            releaseCapture();
        return false;
    }
    m_captureParts.scrapper()->initScrap(m_services.storage()->EvidenceDirectory()
                                             + QLatin1Char('/') + baseline.evidenceId,
                                         m_captureParts.captureEngine()->getWebView());
    if (isBaselineCurrent(baseline))
        return true;
    discardSupersededCapture(baseline.evidenceId);
    return false;
}

// yt-dlp runs on the global thread pool; the watcher brings its end back to
// this thread, which stays free meanwhile for the progress, the stop button
// and a session end.
void Quillon::startVideoDownload(const QSharedPointer<const EvidenceBaseline> &baseline,
                                 const std::shared_ptr<VideoEvidenceScope> &scope)
{
    // Without a parent, the object is deleted by the finished handler below, after the pool
    // function that uses it has returned.
    auto *video = new Video(m_webProfiles->cookieExporter());
    const std::shared_ptr<std::atomic<bool>> flag = scope->cancellation();
    video->setDownloadCancellation(flag);
    connect(video, &Video::progressChanged, this, [this, video, baseline, flag] {
        // Late progress must not overwrite the busy text of a newer capture or of a cancelled
        // download. A progress of 42 shows as "Video 42%".
        if (isBaselineCurrent(*baseline) && !flag->load())
            setBusyText(tr("Downloading\nVideo %1%").arg(video->progress()));
    });
    // Address and folder are fetched on this thread and copied into the pool function, which
    // therefore never asks the session or the storage. The address is the one the baseline
    // recorded, whatever the view shows by now.
    const QString url = baseline->urlFor(LeftSide);
    const QString folder = m_services.storage()->VideoDirectory();
    m_runningVideo.setDownloading(true);
    emit videoDownloadStateChanged();
    auto *watcher = new QFutureWatcher<DigestedFiles>(this);
    // Connected before setFuture, since a run that ends quickly could otherwise finish unnoticed.
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, video, baseline, scope] {
        // Deletion is deferred because the watcher is still emitting this signal and its result is
        // read below.
        watcher->deleteLater();
        delete video;
        videoDownloadEnded(baseline, scope, watcher->result());
    });
    CookieExporter *exporter = m_webProfiles->cookieExporter();
    // The finished outputs are digested here too, so that their packaging on
    // this thread does not read them.
    watcher->setFuture(QtConcurrent::run([video, exporter, url, folder, flag] {
        video->ytdDownload(exporter, url, folder);
        video->ytdFinish();
        // A cancelled run returns no digests, which saves reading large files that will not be
        // packaged.
        return flag->load() ? DigestedFiles()
                            : DigestedFiles::ofFiles(ytDlpOutputCandidates(folder));
    }));
}

void Quillon::videoDownloadEnded(const QSharedPointer<const EvidenceBaseline> &baseline,
                                 const std::shared_ptr<VideoEvidenceScope> &scope,
                                 const DigestedFiles &digested)
{
    // Done before the cancellation test, so a stopped download loses its cookie files too. The
    // path is built from the baseline's id and does not depend on which evidence the session holds
    // now.
    removeCookieFiles(QDir(m_services.storage()->EvidenceRootDirectory())
                          .filePath(baseline->evidenceId + QStringLiteral("/video")));
    if (!scope->cancelled()) {
        m_runningVideo.setDownloading(false);
        emit videoDownloadStateChanged();
        packageVideoEvidence(*baseline, digested);
    }
    // Reached with and without cancellation, and only after packaging has returned.
    scope->finish();
}

// A video that was downloaded but could not be packaged or finalised is
// reported like a missing one, with its own text: the investigator must not
// take it for evidence. Its files stay.
void Quillon::packageVideoEvidence(const EvidenceBaseline &baseline,
                                   const DigestedFiles &digested)
{
    // Together the two flags tell three outcomes apart: finalised, nothing downloaded (noVideo
    // set), and downloaded but not completed (both false).
    bool noVideo = false;
    bool finalized = false;
    if (isBaselineCurrent(baseline)) {
        // Finalisation runs only when every video was packaged; the first argument makes a missing
        // video a failure.
        finalized = addDownloadedVideos(true, &noVideo, digested) && finalizeCurrentEvidence();
        if (finalized)
            storeEvidenceComment();
    }
    // Packaging and finalising may have let another capture take over, whose state must not be
    // changed by the steps below.
    if (!isBaselineCurrent(baseline))
        return;
    QString failure;
    if (noVideo) {
        m_services.database()->DiscardFailedVideoEvidence(baseline.evidenceId);
        failure = tr("Video evidence failed: no video was downloaded.");
    } else if (!finalized) {
        failure = tr("Video evidence failed: the downloaded video could not be packaged or "
                     "finalized; its files were kept.");
    }
    if (!failure.isEmpty())
        recordVideoEvidenceFailure(baseline, failure);
    // Removed after success as well as failure. The object itself lives on through the shared
    // pointer in the finished handler, so the check below may still use it.
    m_services.acquisitionEvidence()->RemoveEvidenceBaseline(baseline.evidenceId);
    if (!isBaselineCurrent(baseline))
        return;
    // Released before the signal, so that its receivers find the capture already ended.
    releaseCapture();
    if (!failure.isEmpty())
        emit videoEvidenceFailed(failure);
}

void Quillon::recordVideoEvidenceFailure(const EvidenceBaseline &baseline, const QString &text)
{
    // Address, agent and title come from the baseline, not from the live view, which may show
    // another page by now. The right-hand values stay empty.
    recordEvent(new Event(Enums::EventType::System, text, baseline.urlFor(LeftSide), QString(),
                          baseline.userAgentFor(LeftSide), QString(), baseline.titleFor(LeftSide),
                          QString(), Enums::EvidenceType::Video));
    // A failed video never reaches storeEvidenceComment; the comment is cleared here instead.
    setEvidenceComment(QString());
}
