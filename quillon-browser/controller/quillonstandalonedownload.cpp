// The standalone download evidence: a download the investigator starts while
// the controller is idle, stored in a new evidence under a time-stamp name
// with its summary, the page's MHTML and source, and handed to finalisation.
// The baseline and the transfer run side by side; whichever ends last goes on.
#include "controller/quillon.h"
#include "controller/evidenceartifactremoval.h"
#include "controller/standalonedownloadjob.h"
#include "controller/webviewvariant.h"

#include "evidence/downloadsummaries/downloadsummary.h"
#include "evidence/downloadsummaries/timestampstem.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"
#include "capture/preparation/evidencebaselinepreparation.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/evidence.h"
#include "database/evidencefile.h"
#include "enginebridge/memorydownloads.h"
#include "foundation/timestamp.h"
#include "osint/scrapper.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QMetaEnum>
#include <QQuickWebEngineProfile>
#include <QTimer>
#include <QWebEngineLoadingInfo>

namespace {

using DownloadState = QWebEngineDownloadRequest::DownloadState;

// Stands in for the original name when the target is named, so a secure download's file name shows
// the archive's extension and nothing of the content.
const QString SecureArchiveName = QStringLiteral("archive.7z");

// The suggested name, else the URL's file name, else "download".
QString originalNameOf(const QQuickWebEngineDownloadRequest *request)
{
    QString name = request->suggestedFileName();
    if (name.isEmpty())
        name = request->url().fileName(QUrl::FullyDecoded);
    return name.isEmpty() ? QStringLiteral("download") : name;
}

template <typename Enum>
const char *enumeratorName(Enum value)
{
    // Works only for enums registered with Qt's meta-object system, as the engine's download enums
    // are; used for readable log lines.
    return QMetaEnum::fromType<Enum>().valueToKey(int(value));
}

} // namespace

// Claims the capture state, builds the job, then starts the baseline and the transfer. The shared
// job carries everything later steps need, because the session may point to other evidence by
// then. Both halves end in tryCompleteStandaloneDownload, and failures after the job is set up end
// in failStandaloneDownload.
void Quillon::doStandaloneDownload(QQuickWebEngineDownloadRequest *request,
                                   QQuickWebEngineProfile *profile, QQuickItem *item, bool split)
{
    QQuickWebEngineView *view = request->view();
    // Without a view there is no page to document, so the request is cancelled before any capture
    // state is touched.
    if (!view) {
        request->cancel();
        return;
    }
    m_forensics->resetCaptureContext();
    // In split mode the view goes into the second slot and the side is Right; otherwise it takes
    // the first slot with NoSide. Slot and side have to agree.
    m_forensics->setWebViews(split ? QVariant() : variantOf(view),
                             split ? variantOf(view) : QVariant());
    m_forensics->_currentSide = split ? Enums::SideTypes::Right : Enums::SideTypes::NoSide;
    m_session->setEvidenceId(TimeStamp::ForFileName(Evidence::Prefix));
    m_session->setEvidenceType(Enums::EvidenceType::FileDownload);

    auto job = std::make_shared<StandaloneDownloadJob>();
    job->evidenceId = m_session->evidenceId();
    // One ahead of the counter, which this method does not raise itself: with the counter at 7 the
    // job holds 8 and is current only once the counter gets there. It has to be fixed before
    // prepareEvidenceBaseline, whose callback already leads to a comparison with it.
    job->generation = m_captureGeneration + 1;
    // Remembered in the job so that a late cleanup works on the folder in which this download
    // began.
    job->evidenceRoot = m_storage->EvidenceRootDirectory();
    job->request = request;
    job->view = view;
    job->pageUrl = view->url();
    job->downloadUrl = request->url().toString();
    job->originalName = originalNameOf(request);
    job->split = split;
    job->secure = m_configuration->secureDownload;
    if (job->secure)
        job->password = m_configuration->secureDownloadPassword;
    // Refused before the busy flags and connections exist, so clearing the evidence id and
    // cancelling the request are enough to back out.
    if (job->secure && !prepareSecureDownload(*job, request)) {
        qWarning() << "Secure download refused: missing password, archive storage or memory"
                      " transport";
        request->cancel();
        m_session->setEvidenceId(QString());
        return;
    }

    // Only the checked extension of the suggested name reaches the file name.
    const QString folder =
        QFileInfo(m_storage->EvidencePath(0, Enums::EvidenceType::FileDownload, QString(),
                                          Enums::SideTypes::NoSide, false))
            .absolutePath();
    // The stem is unique within the evidence folder and is used again for the summary, which ties
    // the two files together.
    job->stem = nextUniqueTimestampStem(folder);
    job->targetPath = QDir(folder).filePath(
        timestampedFileName(job->stem, job->secure ? SecureArchiveName : job->originalName));
    // A secure request is pointed into the job's temporary folder, a plain one straight at its
    // final place.
    const QFileInfo transfer(job->secure ? job->tempDir->filePath(QStringLiteral("secure.7z"))
                                         : job->targetPath);
    // Name and folder must be set before accept(), after which the engine ignores changes to them.
    request->setDownloadFileName(transfer.fileName());
    request->setDownloadDirectory(transfer.absolutePath());

    setIsBusy(true);
    setIsScreenshot(true);
    setCanNavigate(false);
    setBusyText(tr("Downloading"));

    // The receiver of the job's connections and timer. Deleting it disconnects them all at once
    // and frees the job references their lambdas hold.
    job->context = new QObject(&m_downloadJobContexts);
    connect(request, &QWebEngineDownloadRequest::stateChanged, job->context.data(),
            [this, job](DownloadState state) { onStandaloneDownloadStateChanged(job, state); });
    // Weak, so that the stored cancel function does not keep a finished job and its temporary
    // folder alive.
    const std::weak_ptr<StandaloneDownloadJob> weakJob = job;
    // Whoever runs it may clear it meanwhile: the job is held on the stack.
    m_activeDownloadCancel = [this, weakJob] {
        if (const std::shared_ptr<StandaloneDownloadJob> running = weakJob.lock())
            failStandaloneDownload(running, QStringLiteral("capture_cancelled"));
    };
    m_activeDownloadEvidenceId = job->evidenceId;
    m_activeDownloadGeneration = job->generation;
    m_activeDownloadJob = job;
    watchStandaloneDownload(job, profile);

    prepareEvidenceBaseline(
        item, view, nullptr,
        [this, job](bool ready) {
            if (!ready) {
                failStandaloneDownload(job, QStringLiteral("baseline_unavailable"));
                return;
            }
            // A baseline that arrives after a failure must not revive the job.
            if (!job->failed)
                job->baselineReady = true;
            tryCompleteStandaloneDownload(job);
        },
        QRect(), QSize(), split, false, true, 0);
    // The baseline callback may already have failed the job before the call above returned; its
    // request is then cancelled and must not be accepted.
    if (!job->finished)
        request->accept();
}

// Every way the request, its profile or its page can go fails the download.
void Quillon::watchStandaloneDownload(const std::shared_ptr<StandaloneDownloadJob> &job,
                                      QQuickWebEngineProfile *profile)
{
    QObject *context = job->context;
    // The lambda keeps only the pointer to the reason, so callers must pass string literals.
    const auto failWith = [this, job](const char *reason) {
        return [this, job, reason] { failStandaloneDownload(job, QString::fromLatin1(reason)); };
    };
    connect(job->request.data(), &QObject::destroyed, context,
            failWith("download_request_destroyed"));
    if (profile)
        connect(profile, &QObject::destroyed, context, failWith("download_profile_destroyed"));
    QQuickWebEngineView *view = job->view;
    connect(view, &QObject::destroyed, context, failWith("document_destroyed"));
    // The evidence ties the file to the page it came from, so any change of address during the
    // download ends it.
    connect(view, &QQuickWebEngineView::urlChanged, context, failWith("document_changed"));
    connect(view, &QQuickWebEngineView::loadingChanged, context,
            [this, job](const QWebEngineLoadingInfo &loading) {
                // A reload can keep the address and would go unnoticed by urlChanged; the start of
                // a load is therefore a failure in its own right.
                if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                    failStandaloneDownload(job, QStringLiteral("document_reload"));
            });
    connect(view, &QQuickWebEngineView::renderProcessTerminated, context,
            failWith("renderer_unavailable"));
}

// The engine resumes an interrupted transfer under a new request of the same
// id, and tells the old one nothing more: the interruption ends the download,
// whose payload could no longer be vouched for.
bool Quillon::endResumedStandaloneDownload(QQuickWebEngineDownloadRequest *request)
{
    const std::shared_ptr<StandaloneDownloadJob> job = m_activeDownloadJob.lock();
    // Only a different request object with the active job's id is a resumption. False leaves the
    // request to the caller; true means it has been cancelled here.
    if (!job || !job->request || job->request == request || job->request->id() != request->id())
        return false;
    qWarning() << "File download transport ended" << "state" << "resumed after an interruption"
               << request->url();
    // This cancels the new request; failing the job deals with the old one.
    request->cancel();
    failStandaloneDownload(job, QStringLiteral("download_terminal_failure"));
    return true;
}

void Quillon::onStandaloneDownloadStateChanged(const std::shared_ptr<StandaloneDownloadJob> &job,
                                               int state)
{
    if (job->finished)
        return;
    switch (DownloadState(state)) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        // Completion only sets a mark. If the baseline is still missing, the attempt queued below
        // returns and the baseline callback makes the next one.
        if (!job->failed)
            job->downloadCompleted = true;
        // Out of the engine's notification: the steps after it run nested
        // event loops (page save, page source), which the engine serves only
        // once its notification has returned.
        QTimer::singleShot(0, job->context, [this, job] { tryCompleteStandaloneDownload(job); });
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
    case QWebEngineDownloadRequest::DownloadInterrupted:
        // The request may already be gone; only the log line needs it, the failure is reported
        // either way.
        if (QQuickWebEngineDownloadRequest *request = job->request) {
            qWarning() << "File download transport ended" << "state"
                       << enumeratorName(DownloadState(state)) << "reason"
                       << enumeratorName(request->interruptReason())
                       << request->interruptReasonString() << "memoryReason"
                       << MemoryDownloads::memoryDownloadError(request);
        }
        failStandaloneDownload(job, QStringLiteral("download_terminal_failure"));
        break;
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        break;
    }
}

// Called from both halves, in either order. If the transfer ends first, baselineReady is still
// false and the call returns; the baseline callback then calls again and passes.
void Quillon::tryCompleteStandaloneDownload(const std::shared_ptr<StandaloneDownloadJob> &job)
{
    if (job->finished || !standaloneDownloadCurrent(job))
        return;
    if (job->failed || job->finishing || !job->baselineReady || !job->downloadCompleted)
        return;
    // Set before the next step starts, because that step can run event loops or a worker, and a
    // second call must not record the download twice.
    job->finishing = true;
    if (job->secure)
        startSecureArchive(job);
    else
        recordStandaloneDownload(job);
}

// False, after failing the job, once another capture or the session end owns
// the capture state.
bool Quillon::standaloneDownloadCurrent(const std::shared_ptr<StandaloneDownloadJob> &job)
{
    if (isCaptureCurrent(job->evidenceId, job->generation))
        return true;
    failStandaloneDownload(job, QStringLiteral("evidence_replaced"));
    return false;
}

// Plain downloads come here directly, secure ones after their archive has been moved into place.
// The order is payload event, summary file, summary event, then finalisation; ownership is tested
// again between steps because control may have passed to another capture.
void Quillon::recordStandaloneDownload(const std::shared_ptr<StandaloneDownloadJob> &job)
{
    if (job->finished || !standaloneDownloadCurrent(job))
        return;
    if (!job->pageUnchanged()) {
        failStandaloneDownload(job, QStringLiteral("document_changed"));
        return;
    }
    // Events take their page title and user agent from the baseline, so without it, or without the
    // file on disk, nothing is recorded.
    if (!m_acquisitionEvidence->GetEvidenceBaseline(job->evidenceId)
        || !verifyWrittenFile(job->targetPath, QStringLiteral("downloaded file artifact"))) {
        failStandaloneDownload(job, QStringLiteral("download_artifact_unavailable"));
        return;
    }
    auto *payload = new EvidenceFile(job->targetPath, m_storage->AcquisitionDirecotry(),
                                     Enums::EvidenceType::FileDownload, job->evidenceId, this);
    FileInfo *payloadInfo = payload->fileInfo();
    QString domain;
    // The domain comes back from the event and goes into the summary, so both state the same one.
    if (!recordDownloadEvent(*job, Enums::EventType::User, tr("File Download"), payload, &domain)) {
        failStandaloneDownload(job, QStringLiteral("download_event_failed"));
        return;
    }
    if (!standaloneDownloadCurrent(job))
        return;
    const QString summary =
        payloadInfo->saveSummaryJson(job->targetPath, QString(), m_session.data(), true,
                                     job->downloadUrl, domain, QString(), QString(), false);
    if (!verifyWrittenFile(summary, QStringLiteral("file download summary"))) {
        failStandaloneDownload(job, QStringLiteral("download_summary_failed"));
        return;
    }
    QString error;
    // A plain download survives a missing display name with a log line. A secure one fails, since
    // its file name reveals only the archive's extension.
    if (!updateDownloadSummary(summary, job->originalName, job->stem, &error, job->secure)) {
        if (job->secure) {
            failStandaloneDownload(job, QStringLiteral("secure_download_summary_failed"));
            return;
        }
        qWarning().noquote() << "Downloaded file display name was not saved" << error;
    }
    if (!standaloneDownloadCurrent(job))
        return;
    auto *summaryFile = new EvidenceFile(summary, m_storage->AcquisitionDirecotry(),
                                         Enums::EvidenceType::Summary, job->evidenceId, this);
    if (!recordDownloadEvent(*job, Enums::EventType::System, tr("Evidence summary saved (JSON)"),
                             summaryFile, nullptr)) {
        failStandaloneDownload(job, QStringLiteral("download_summary_event_failed"));
        return;
    }
    finishStandaloneDownload(job);
}

bool Quillon::recordDownloadEvent(const StandaloneDownloadJob &job, Enums::EventType type,
                                  const QString &description, EvidenceFile *file, QString *domain)
{
    const QSharedPointer<const EvidenceBaseline> baseline =
        m_acquisitionEvidence->GetEvidenceBaseline(job.evidenceId);
    // An unsplit view is stored as the left side of the baseline, so "left" covers both cases.
    const QString side = job.split ? QStringLiteral("right") : QStringLiteral("left");
    auto *event = new Event(type, description, job.downloadUrl, QString(),
                            baseline ? baseline->userAgentFor(side) : QString(), QString(),
                            baseline ? baseline->titleFor(side) : QString(), QString(), file,
                            Enums::EvidenceType::FileDownload);
    // Read before recordEvent receives the pointer; the event is not touched here after that.
    if (domain)
        *domain = event->domain;
    return recordEvent(event);
}

// The page's MHTML and source, then finalisation. Each of them runs nested
// event loops, after which another capture may own the state: the job then
// stops without a trace of its own.
void Quillon::finishStandaloneDownload(const std::shared_ptr<StandaloneDownloadJob> &job)
{
    // Unlike standaloneDownloadCurrent, this only looks: it does not fail the job.
    const auto abandoned = [this, &job] {
        return job->finished || !isCaptureCurrent(job->evidenceId, job->generation);
    };
    if (!standaloneDownloadCurrent(job))
        return;
    m_forensics->takeMSHTML(job->view, Enums::MSHTMLRequestTypes::Start);
    if (abandoned())
        return;
    m_forensics->takeSource(variantOf(job->view), QVariant(), false, true);
    if (abandoned())
        return;
    // Set again because the page steps ran in between; finalisation needs the side the download
    // started with.
    m_forensics->_currentSide = job->split ? Enums::SideTypes::Right : Enums::SideTypes::NoSide;
    // A cancelled page shot skips finalisation and counts as a failure, so the download's partial
    // evidence is discarded.
    const bool finalized = !m_forensics->pageShotCancelled() && finalizeCurrentEvidence();
    if (abandoned())
        return;
    if (!finalized) {
        failStandaloneDownload(job, QStringLiteral("download_finalization_failed"));
        return;
    }
    // Marked first, so that a late signal from the request or the page finds the job finished and
    // cannot discard stored evidence. The comment is stored before the capture is released, while
    // the state still belongs to this download.
    job->finished = true;
    storeEvidenceComment();
    forgetActiveDownload(*job);
    releaseCapture();
    if (job->context)
        job->context->deleteLater();
}

// The common end of a failing job, reachable from signals, timers and the cancel function. Only
// the first call has an effect, so the first reason is the one logged.
void Quillon::failStandaloneDownload(const std::shared_ptr<StandaloneDownloadJob> &job,
                                     const QString &reason)
{
    if (job->finished)
        return;
    // Set before the request is cancelled: cancelling can report a state change at once, and that
    // nested call has to return early.
    job->finished = true;
    // Tells a running archive worker to stop; it shares this flag with the job.
    job->cancelled->exchange(true);
    job->failed = true;
    if (job->request && !job->request->isFinished())
        job->request->cancel();
    if (m_acquisitionEvidence)
        m_acquisitionEvidence->RemoveEvidenceBaseline(job->evidenceId);
    forgetActiveDownload(*job);
    discardFailedDownload(*job, reason, isCaptureCurrent(job->evidenceId, job->generation));
    // Deleted later, not at once, because this method may be running inside a signal of the
    // request or a lambda of the context.
    if (job->request)
        job->request->deleteLater();
    if (job->context)
        job->context->deleteLater();
}

// The download's own rows and files go whoever owns the capture state now:
// a capture that took over never discards them. The state itself is released
// only while it still belongs to the download.
void Quillon::discardFailedDownload(const StandaloneDownloadJob &job, const QString &reason,
                                    bool current)
{
    // The preparation may by now serve another capture, so it is cancelled only while this
    // download owns the state.
    if (current && m_baselinePreparation)
        m_baselinePreparation->cancel(reason);
    qWarning() << "Evidence baseline" << job.evidenceId << "download_failed" << reason;
    if (current) {
        m_forensics->setPageShotCancelled(true);
        m_forensics->setEndStatus(Vevovovir::UserCancellation);
    }
    const bool discarded = m_database && m_database->DiscardFailedDownloadEvidence(job.evidenceId);
    // Files go only after the database has dropped the evidence. If that fails they stay, so that
    // remaining rows do not point at files removed here.
    if (discarded) {
        m_incompleteSocialEvidenceIds.removeAll(job.evidenceId);
        if (!removeEvidenceArtifacts(job.evidenceRoot, job.evidenceId))
            qCritical() << "Failed download baseline file cleanup incomplete" << job.evidenceId;
    }
    if (!current)
        return;
    if (discarded) {
        m_scrapper->discardScrap();
        m_forensics->resetCaptureContext();
        setEvidenceComment(QString());
        // The id is cleared only if it is still this download's own.
        if (m_session->evidenceId() == job.evidenceId)
            m_session->setEvidenceId(QString());
    }
    // Runs even when the rows could not be discarded, so that a failed cleanup does not keep the
    // capture state occupied.
    releaseCapture();
}

void Quillon::forgetActiveDownload(const StandaloneDownloadJob &job)
{
    // Both values must match, so a late end of an old job leaves the entries of a newer download
    // in place.
    if (m_activeDownloadEvidenceId != job.evidenceId
        || m_activeDownloadGeneration != job.generation)
        return;
    m_activeDownloadCancel = nullptr;
    m_activeDownloadEvidenceId.clear();
    m_activeDownloadJob.reset();
}
