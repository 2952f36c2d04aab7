/*
 * Carries one web download through to a finished evidence record. start claims the capture state,
 * fills a job shared by the callbacks, and sets the baseline preparation and the transfer going
 * side by side. Both report to tryComplete, which goes on once the two are done: through the
 * encrypted archive in secure mode, straight to record otherwise. record stores the payload, its
 * summary and their events, then finish saves the page sources and finalises. A step that goes
 * wrong normally ends in fail, and the job's finished flag makes callbacks that arrive later
 * harmless.
 */
#include "controller/standalonedownload.h"

#include "controller/evidenceartifactremoval.h"
#include "controller/securedownloadarchive.h"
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
#include "foundation/uniquestamp.h"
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

const QString SecureArchiveName = QStringLiteral("archive.7z");

// The suggested name, else the URL's file name, else "download".
QString originalNameOf(const QQuickWebEngineDownloadRequest *request)
{
    QString name = request->suggestedFileName();
    // With no suggested name, a URL path ending in "report%20a.pdf" gives "report a.pdf", while a
    // path ending in a slash has no file name and gives "download".
    if (name.isEmpty())
        name = request->url().fileName(QUrl::FullyDecoded);
    return name.isEmpty() ? QStringLiteral("download") : name;
}

template <typename Enum>
const char *enumeratorName(Enum value)
{
    // fromType accepts only enums registered with Qt's meta-object system, and valueToKey returns
    // null for a value without a key.
    return QMetaEnum::fromType<Enum>().valueToKey(int(value));
}

} // namespace

Quillon::StandaloneDownload::StandaloneDownload(Quillon &controller)
    : m_controller(controller)
{
}

// The order matters: the evidence id is set before the job copies it, the file name and the signal
// connections are in place before the transfer may run, and accept comes last.
void Quillon::StandaloneDownload::start(QQuickWebEngineDownloadRequest *request,
                                        QQuickWebEngineProfile *profile, QQuickItem *item,
                                        bool split)
{
    QQuickWebEngineView *view = request->view();
    // A request without a view has no page to take a baseline from, so it is cancelled before any
    // capture state is touched.
    if (!view) {
        request->cancel();
        return;
    }
    m_controller.vevovovir()->resetCaptureContext();
    // In split mode the view goes into the second slot and the first stays empty; otherwise it is
    // the other way round.
    m_controller.vevovovir()->setWebViews(split ? QVariant() : variantOf(view),
                                          split ? variantOf(view) : QVariant());
    m_controller.vevovovir()->_currentSide =
        split ? Enums::SideTypes::Right : Enums::SideTypes::NoSide;
    m_controller.session()->setEvidenceId(UniqueStamp::ForFileName(Evidence::Prefix));
    m_controller.session()->setEvidenceType(Enums::EvidenceType::FileDownload);

    auto job = std::make_shared<StandaloneDownloadJob>();
    job->evidenceId = m_controller.session()->evidenceId();
    // The job carries the next generation number, not the present one: with m_captureGeneration at
    // 4 it holds 5, and the later ownership checks ask about 5 together with the evidence id.
    job->generation = m_controller.m_captureGeneration + 1;
    job->evidenceRoot = m_controller.storage()->EvidenceRootDirectory();
    job->request = request;
    job->view = view;
    job->pageUrl = view->url();
    job->downloadUrl = request->url().toString();
    job->originalName = originalNameOf(request);
    job->split = split;
    job->secure = m_controller.configuration()->secureDownload;
    if (job->secure)
        job->password = m_controller.configuration()->secureDownloadPassword;
    // A refusal comes before the busy flags and the job's connections are set, so it cancels the
    // request and clears the id directly instead of going through fail. It must also come before
    // the naming below, which uses the job's tempDir.
    if (job->secure
        && !SecureDownloadArchive::prepare(*job, request,
                                           m_controller.storage()->TempDirectory())) {
        qWarning() << "Secure download refused: missing password, archive storage or memory"
                      " transport";
        request->cancel();
        m_controller.session()->setEvidenceId(QString());
        return;
    }

    // Only the checked extension of the suggested name reaches the file name.
    const QString folder =
        QFileInfo(m_controller.storage()->EvidencePath(0, Enums::EvidenceType::FileDownload,
                                                       QString(), Enums::SideTypes::NoSide, false))
            .absolutePath();
    // The stem is kept in the job because the summary is updated with the same one in record.
    job->stem = nextUniqueTimestampStem(folder);
    job->targetPath = QDir(folder).filePath(
        timestampedFileName(job->stem, job->secure ? SecureArchiveName : job->originalName));
    // In secure mode the engine is given a name in the job's temporary directory, never the
    // evidence path. targetPath is then expected to hold a file only after publishSecureArchive
    // has run.
    const QFileInfo transfer(job->secure ? job->tempDir->filePath(QStringLiteral("secure.7z"))
                                         : job->targetPath);
    // The engine takes a name and directory only until the request is accepted.
    request->setDownloadFileName(transfer.fileName());
    request->setDownloadDirectory(transfer.absolutePath());

    // From here the controller is held for this download. finish and discardFailed hand it back
    // through releaseCapture.
    m_controller.setIsBusy(true);
    m_controller.setIsScreenshot(true);
    m_controller.setCanNavigate(false);
    m_controller.setBusyText(Quillon::tr("Downloading"));

    // The context is the receiver of the job's connections, so deleting it drops them all together
    // with the job pointers their lambdas hold. Being a child of m_contexts, it goes with that
    // object at the latest.
    job->context = new QObject(&m_contexts);
    QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, job->context.data(),
                     [this, job](DownloadState state) { onStateChanged(job, state); });
    // m_running is only a weak reference: the callbacks keep the job alive, and it empties by
    // itself once they are gone.
    m_running = job;
    // Watching starts before the baseline is prepared, so a page that changes during the
    // preparation already fails the job.
    watch(job, profile);

    m_controller.prepareEvidenceBaseline(
        item, view, nullptr,
        [this, job](bool ready) {
            if (!ready) {
                fail(job, QStringLiteral("baseline_unavailable"));
                return;
            }
            // The preparation may answer after the job has failed. The flag then stays unset, and
            // tryComplete returns on finished.
            if (!job->failed)
                job->baselineReady = true;
            tryComplete(job);
        },
        QRect(), QSize(), split, false, true, 0);
    // The job may already have failed by now, for instance if the baseline callback ran within the
    // call above. fail has then cancelled the request, and it must not be accepted.
    if (!job->finished)
        request->accept();
}

// Every way the request, its profile or its page can go fails the download.
void Quillon::StandaloneDownload::watch(const Job &job, QQuickWebEngineProfile *profile)
{
    QObject *context = job->context;
    // The returned lambda keeps the bare pointer and reads it when the signal fires, so reasons
    // must be string literals or otherwise outlive the connection.
    const auto failWith = [this, job](const char *reason) {
        return [this, job, reason] { fail(job, QString::fromLatin1(reason)); };
    };
    QObject::connect(job->request.data(), &QObject::destroyed, context,
                     failWith("download_request_destroyed"));
    // The profile is optional: without one, its destruction is simply not watched.
    if (profile)
        QObject::connect(profile, &QObject::destroyed, context,
                         failWith("download_profile_destroyed"));
    QQuickWebEngineView *view = job->view;
    QObject::connect(view, &QObject::destroyed, context, failWith("document_destroyed"));
    QObject::connect(view, &QQuickWebEngineView::urlChanged, context, failWith("document_changed"));
    // A reload can keep the same URL, which urlChanged would miss, so the start of any load fails
    // the job as well.
    QObject::connect(view, &QQuickWebEngineView::loadingChanged, context,
                     [this, job](const QWebEngineLoadingInfo &loading) {
                         if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                             fail(job, QStringLiteral("document_reload"));
                     });
    QObject::connect(view, &QQuickWebEngineView::renderProcessTerminated, context,
                     failWith("renderer_unavailable"));
}

// The engine resumes an interrupted transfer under a new request of the same
// id, and tells the old one nothing more: the interruption ends the download,
// whose payload could no longer be vouched for.
bool Quillon::StandaloneDownload::endResumed(QQuickWebEngineDownloadRequest *request)
{
    // True means the new request was cancelled here and the running job failed; false leaves the
    // request alone. If the job's request has id 7, another request object with id 7 is a
    // resumption, while id 8 or the job's own object is not.
    const std::shared_ptr<StandaloneDownloadJob> job = m_running.lock();
    if (!job || !job->request || job->request == request || job->request->id() != request->id())
        return false;
    qWarning() << "File download transport ended"
               << "state"
               << "resumed after an interruption" << request->url();
    request->cancel();
    fail(job, QStringLiteral("download_terminal_failure"));
    return true;
}

void Quillon::StandaloneDownload::onStateChanged(const Job &job, int state)
{
    // fail itself cancels the request, which can bring a cancelled state back here. finished is
    // already set by then, so the failure is handled once.
    if (job->finished)
        return;
    switch (DownloadState(state)) {
    case QWebEngineDownloadRequest::DownloadCompleted:
        if (!job->failed)
            job->downloadCompleted = true;
        // Out of the engine's notification: the steps after it run nested
        // event loops (page save, page source), which the engine serves only
        // once its notification has returned.
        QTimer::singleShot(0, job->context, [this, job] { tryComplete(job); });
        break;
    case QWebEngineDownloadRequest::DownloadCancelled:
    case QWebEngineDownloadRequest::DownloadInterrupted:
        // The request may be gone already. Only the log line needs it; the job fails either way.
        if (QQuickWebEngineDownloadRequest *request = job->request) {
            qWarning() << "File download transport ended"
                       << "state" << enumeratorName(DownloadState(state)) << "reason"
                       << enumeratorName(request->interruptReason())
                       << request->interruptReasonString() << "memoryReason"
                       << MemoryDownloads::memoryDownloadError(request);
        }
        fail(job, QStringLiteral("download_terminal_failure"));
        break;
    case QWebEngineDownloadRequest::DownloadRequested:
    case QWebEngineDownloadRequest::DownloadInProgress:
        break;
    }
}

// Runs once after the baseline and once after the transfer, in whichever order they end. If the
// baseline comes first, downloadCompleted is still false and the call returns; the completed
// transfer then calls again and goes through.
void Quillon::StandaloneDownload::tryComplete(const Job &job)
{
    if (job->finished || !current(job))
        return;
    if (job->failed || job->finishing || !job->baselineReady || !job->downloadCompleted)
        return;
    // Set before the next step so that another call, made while that step runs events, cannot
    // archive or record the download twice.
    job->finishing = true;
    if (job->secure)
        startSecureArchive(job);
    else
        record(job);
}

// False, after failing the job, once another capture or the session end owns
// the capture state.
bool Quillon::StandaloneDownload::current(const Job &job)
{
    if (m_controller.isCaptureCurrent(job->evidenceId, job->generation))
        return true;
    // The caller only has to return. As the capture is no longer current, discardFailed removes
    // this download's rows and files but leaves the controller's state to its new owner.
    fail(job, QStringLiteral("evidence_replaced"));
    return false;
}

void Quillon::StandaloneDownload::startSecureArchive(const Job &job)
{
    // Checked before the body is taken and again in record, because the archive is written in
    // between and the page can change meanwhile.
    if (!job->pageUnchanged()) {
        fail(job, QStringLiteral("document_changed"));
        return;
    }
    QByteArray body;
    // The payload comes from the engine's memory through the request object, so a request that has
    // gone means the body is lost and the job fails.
    if (!job->request || !MemoryDownloads::takeMemoryDownloadData(job->request, body)) {
        fail(job, QStringLiteral("secure_download_body_unavailable"));
        return;
    }
    qInfo() << "Secure download memory transfer completed" << job->evidenceId << "bytes"
            << body.size();
    SecureDownloadArchive::write(job, body, &m_contexts,
                                 [this, job](bool written) { publishSecureArchive(job, written); });
}

// The job can fail or lose the capture while the archive is being written, so both are tested
// before the result is looked at. publish has to come before record, which verifies the file at
// targetPath.
void Quillon::StandaloneDownload::publishSecureArchive(const Job &job, bool written)
{
    if (job->finished || !current(job))
        return;
    if (!written) {
        fail(job, QStringLiteral("secure_download_archive_failed"));
        return;
    }
    if (!SecureDownloadArchive::publish(*job)) {
        fail(job, QStringLiteral("secure_download_publish_failed"));
        return;
    }
    record(job);
}

// Ownership is tested again between the steps. Where current returns false it has already failed
// the job, so a plain return is enough and nothing more is written for it.
void Quillon::StandaloneDownload::record(const Job &job)
{
    if (job->finished || !current(job))
        return;
    if (!job->pageUnchanged()) {
        fail(job, QStringLiteral("document_changed"));
        return;
    }
    // The baseline must still exist here because recordEvent takes the user agent and the page
    // title from it.
    if (!m_controller.m_acquisitionEvidence->GetEvidenceBaseline(job->evidenceId)
        || !m_controller.verifyWrittenFile(job->targetPath,
                                           QStringLiteral("downloaded file artifact"))) {
        fail(job, QStringLiteral("download_artifact_unavailable"));
        return;
    }
    auto *payload =
        new EvidenceFile(job->targetPath, m_controller.storage()->AcquisitionDirecotry(),
                         Enums::EvidenceType::FileDownload, job->evidenceId, &m_controller);
    // Used again after recordEvent has passed the payload on, so it has to stay valid across that
    // call.
    FileInfo *payloadInfo = payload->fileInfo();
    // Filled by recordEvent from the event's own domain, then written to the summary, which is why
    // the event comes first.
    QString domain;
    if (!recordEvent(*job, Enums::EventType::User, Quillon::tr("File Download"), payload,
                     &domain)) {
        fail(job, QStringLiteral("download_event_failed"));
        return;
    }
    if (!current(job))
        return;
    const QString summary =
        payloadInfo->saveSummaryJson(job->targetPath, QString(), m_controller.session().data(),
                                     true, job->downloadUrl, domain, QString(), QString(), false);
    if (!m_controller.verifyWrittenFile(summary, QStringLiteral("file download summary"))) {
        fail(job, QStringLiteral("download_summary_failed"));
        return;
    }
    QString error;
    // A plain download goes on with a warning when its display name can't be saved. For a secure
    // one the update is required, and its failure discards the evidence.
    if (!updateDownloadSummary(summary, job->originalName, job->stem, &error, job->secure)) {
        if (job->secure) {
            fail(job, QStringLiteral("secure_download_summary_failed"));
            return;
        }
        qWarning().noquote() << "Downloaded file display name was not saved" << error;
    }
    if (!current(job))
        return;
    // The summary becomes a second file of the same evidence, recorded as a system event, whereas
    // the payload is a user event.
    auto *summaryFile =
        new EvidenceFile(summary, m_controller.storage()->AcquisitionDirecotry(),
                         Enums::EvidenceType::Summary, job->evidenceId, &m_controller);
    if (!recordEvent(*job, Enums::EventType::System, Quillon::tr("Evidence summary saved (JSON)"),
                     summaryFile, nullptr)) {
        fail(job, QStringLiteral("download_summary_event_failed"));
        return;
    }
    finish(job);
}

bool Quillon::StandaloneDownload::recordEvent(const StandaloneDownloadJob &job,
                                              Enums::EventType type, const QString &description,
                                              EvidenceFile *file, QString *domain)
{
    const QSharedPointer<const EvidenceBaseline> baseline =
        m_controller.m_acquisitionEvidence->GetEvidenceBaseline(job.evidenceId);
    // A download outside split mode reads the "left" entry of the baseline, although its side is
    // NoSide elsewhere. Without a baseline the user agent and title stay empty.
    const QString side = job.split ? QStringLiteral("right") : QStringLiteral("left");
    auto *event = new Event(type, description, job.downloadUrl, QString(),
                            baseline ? baseline->userAgentFor(side) : QString(), QString(),
                            baseline ? baseline->titleFor(side) : QString(), QString(), file,
                            Enums::EvidenceType::FileDownload);
    // Read before the event is handed to the controller; it is not touched afterwards.
    if (domain)
        *domain = event->domain;
    return m_controller.recordEvent(event);
}

// The page's MHTML and source, then finalisation. Each of them runs nested
// event loops, after which another capture may own the state: the job then
// stops without a trace of its own.
void Quillon::StandaloneDownload::finish(const Job &job)
{
    // Asks the same question as current but without failing the job, so it can be polled while
    // nested event loops run.
    const auto abandoned = [this, &job] {
        return job->finished || !m_controller.isCaptureCurrent(job->evidenceId, job->generation);
    };
    if (!current(job))
        return;
    // The predicate is true while the job may go on, hence the negation of abandoned.
    if (!m_controller.takePageSources(job->view, variantOf(job->view), QVariant(),
                                      [&abandoned] { return !abandoned(); })) {
        // A download that failed meanwhile is never sealed: what its baseline
        // and page sources stored goes, whatever its own discard had to keep.
        if (job->failed)
            m_controller.discardAbandonedCapture(job->evidenceId);
        return;
    }
    // Set a second time because events have run since start, so finalisation begins with this
    // job's side.
    m_controller.vevovovir()->_currentSide =
        job->split ? Enums::SideTypes::Right : Enums::SideTypes::NoSide;
    // A cancelled page shot skips finalisation altogether and counts as not finalised.
    const bool finalized =
        !m_controller.vevovovir()->pageShotCancelled() && m_controller.finalizeCurrentEvidence();
    // Tested before the result: a job that ended or lost the capture during finalisation must not
    // be reported as a finalisation failure.
    if (abandoned())
        return;
    if (!finalized) {
        fail(job, QStringLiteral("download_finalization_failed"));
        return;
    }
    // The connections live until the context is really deleted. With finished set, a page change
    // or a destroyed request in that time no longer discards the completed evidence.
    job->finished = true;
    m_controller.storeEvidenceComment();
    forget(*job);
    m_controller.releaseCapture();
    // Deferred because this code can be running in a callback that has the context as its
    // receiver.
    if (job->context)
        job->context->deleteLater();
}

// The way out for a job that goes wrong. The first reason wins, and calls after it, or after a
// successful finish, do nothing.
void Quillon::StandaloneDownload::fail(const Job &job, const QString &reason)
{
    if (job->finished)
        return;
    // Set before anything below, since cancelling the request and the baseline can call back into
    // this object.
    job->finished = true;
    job->cancelled->exchange(true);
    job->failed = true;
    if (job->request && !job->request->isFinished())
        job->request->cancel();
    if (m_controller.m_acquisitionEvidence)
        m_controller.m_acquisitionEvidence->RemoveEvidenceBaseline(job->evidenceId);
    // Done before the clean-up, so that cancelRunning and endResumed no longer find this job while
    // it runs.
    forget(*job);
    // Ownership is sampled once and stays fixed for the whole of discardFailed, which itself
    // changes the session's evidence id.
    discardFailed(*job, reason, m_controller.isCaptureCurrent(job->evidenceId, job->generation));
    // Deferred, as fail may have been called from one of the request's own signals.
    if (job->request)
        job->request->deleteLater();
    if (job->context)
        job->context->deleteLater();
}

// The download's own rows and files go whoever owns the capture state now:
// a capture that took over never discards them. The state itself is released
// only while it still belongs to the download.
void Quillon::StandaloneDownload::discardFailed(const StandaloneDownloadJob &job,
                                                const QString &reason, bool current)
{
    if (current && m_controller.m_baselinePreparation)
        m_controller.m_baselinePreparation->cancel(reason);
    qWarning() << "Evidence baseline" << job.evidenceId << "download_failed" << reason;
    if (current) {
        m_controller.vevovovir()->setPageShotCancelled(true);
        m_controller.vevovovir()->setEndStatus(Vevovovir::UserCancellation);
    }
    const bool discarded =
        m_controller.acquisitionDatabase()
        && m_controller.acquisitionDatabase()->DiscardFailedDownloadEvidence(job.evidenceId);
    // Files are removed only after the database has dropped its rows. If there is no database or
    // the discard fails, the files stay, so no row is left pointing at a missing file by this
    // step.
    if (discarded) {
        m_controller.m_incompleteSocialEvidence.forget(job.evidenceId);
        if (!removeEvidenceArtifacts(job.evidenceRoot, job.evidenceId))
            qCritical() << "Failed download baseline file cleanup incomplete" << job.evidenceId;
    }
    if (!current)
        return;
    // When the rows could not be discarded, the scrap, the comment and the evidence id stay in
    // place too.
    if (discarded) {
        m_controller.scrapper()->discardScrap();
        m_controller.vevovovir()->resetCaptureContext();
        m_controller.setEvidenceComment(QString());
        if (m_controller.session()->evidenceId() == job.evidenceId)
            m_controller.session()->setEvidenceId(QString());
    }
    // Runs whether or not the discard succeeded; otherwise the controller would stay busy after a
    // failed clean-up.
    m_controller.releaseCapture();
}

void Quillon::StandaloneDownload::forget(const StandaloneDownloadJob &job)
{
    // Compared by address, so an older job that ends late does not clear a newer one.
    if (m_running.lock().get() == &job)
        m_running.reset();
}

void Quillon::StandaloneDownload::cancelRunning()
{
    // The local shared pointer keeps the job alive until fail returns, even if its last callback
    // goes meanwhile.
    if (const Job running = m_running.lock())
        fail(running, QStringLiteral("capture_cancelled"));
}
