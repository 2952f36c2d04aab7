/*
 * Carries one download from the engine's request to a finalised evidence, as a chain of steps that
 * pass a shared job along. start fills the job, connects its handlers and sets off the baseline
 * and the transfer; tryComplete is the gate where the two meet, leading to record either directly
 * or through the archive steps. record stores the payload and its summary, then finish takes the
 * page sources and finalises. A step that goes wrong calls fail, which marks the job as finished
 * before cleaning up, so handlers that fire later return at once. The lambdas keep the job alive;
 * m_running merely observes it.
 */
#include "controller/downloads/standalonedownload.h"

#include "controller/end/evidenceartifactremoval.h"
#include "controller/downloads/securedownloadarchive.h"
#include "controller/downloads/standalonedownloadcontext.h"
#include "controller/downloads/standalonedownloadjob.h"
#include "controller/capture/webviewvariant.h"

#include "evidence/downloadsummaries/downloadsummary.h"
#include "evidence/downloadsummaries/timestampstem.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/evidencecontroller.h"
#include "capture/preparation/evidencebaseline.h"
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

#include <QCoreApplication>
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
    // FullyDecoded turns "my%20file.pdf" into "my file.pdf". A URL whose path ends in a slash has
    // no file name and falls through to "download".
    if (name.isEmpty())
        name = request->url().fileName(QUrl::FullyDecoded);
    return name.isEmpty() ? QStringLiteral("download") : name;
}

// Looks the name up in Qt's meta-object data, so the enum has to be registered there. A value
// without an enumerator gives a null pointer.
template <typename Enum>
const char *enumeratorName(Enum value)
{
    return QMetaEnum::fromType<Enum>().valueToKey(int(value));
}

} // namespace

// Both references are kept, so the session and the context must outlive this object.
StandaloneDownload::StandaloneDownload(EvidenceController &session,
                                       StandaloneDownloadContext &context)
    : m_session(session)
    , m_context(context)
{
}

void StandaloneDownload::start(QQuickWebEngineDownloadRequest *request,
                                        QQuickWebEngineProfile *profile, QQuickItem *item,
                                        bool split)
{
    QQuickWebEngineView *view = request->view();
    // Without a view there is no page to take a baseline or sources from, so the request is
    // cancelled before any capture state is touched.
    if (!view) {
        request->cancel();
        return;
    }
    m_session.vevovovir()->resetCaptureContext();
    // A split download fills the second slot and leaves the first empty, a plain one the reverse.
    // recordEvent follows the same rule when it picks the side.
    m_session.vevovovir()->setWebViews(split ? QVariant() : variantOf(view),
                                          split ? variantOf(view) : QVariant());
    m_session.vevovovir()->_currentSide =
        split ? Enums::SideTypes::Right : Enums::SideTypes::NoSide;
    // The id must be in the session before the job reads it back below; the job's copy then stays
    // the same when the session moves on to another evidence.
    m_session.session()->setEvidenceId(UniqueStamp::ForFileName(Evidence::Prefix));
    m_session.session()->setEvidenceType(Enums::EvidenceType::FileDownload);

    auto job = std::make_shared<StandaloneDownloadJob>();
    job->evidenceId = m_session.session()->evidenceId();
    // Stored ahead of time: the baseline requested below raises the generation by one, so with 7
    // now the job expects 8. Ownership checks compare against this value, so no other capture may
    // start in between.
    job->generation = m_context.captureGeneration() + 1;
    job->evidenceRoot = m_session.storage()->EvidenceRootDirectory();
    job->request = request;
    job->view = view;
    job->pageUrl = view->url();
    job->downloadUrl = request->url().toString();
    job->originalName = originalNameOf(request);
    job->split = split;
    job->secure = m_session.configuration()->secureDownload;
    if (job->secure)
        job->password = m_session.configuration()->secureDownloadPassword;
    // This comes before the busy flags and the connections, so a refusal has no handlers to take
    // down: it cancels the request, clears the evidence id and lets the job go with its last
    // pointer.
    if (job->secure
        && !SecureDownloadArchive::prepare(*job, request,
                                           m_session.storage()->TempDirectory())) {
        qWarning() << "Secure download refused: missing password, archive storage or memory"
                      " transport";
        request->cancel();
        m_session.session()->setEvidenceId(QString());
        return;
    }

    // Only the checked extension of the suggested name reaches the file name.
    const QString folder =
        QFileInfo(m_session.storage()->EvidencePath(0, Enums::EvidenceType::FileDownload,
                                                       QString(), Enums::SideTypes::NoSide, false))
            .absolutePath();
    // The stem is kept in the job because record passes it on when it updates the summary.
    job->stem = nextUniqueTimestampStem(folder);
    // A secure job takes its extension from "archive.7z", so the stored name does not show the
    // type of the downloaded file.
    job->targetPath = QDir(folder).filePath(
        timestampedFileName(job->stem, job->secure ? SecureArchiveName : job->originalName));
    // A plain download is written straight to its target. A secure one is pointed at the temporary
    // folder, leaving the target free until publish moves the archive there; tempDir can be used
    // here because prepare succeeded.
    const QFileInfo transfer(job->secure ? job->tempDir->filePath(QStringLiteral("secure.7z"))
                                         : job->targetPath);
    request->setDownloadFileName(transfer.fileName());
    request->setDownloadDirectory(transfer.absolutePath());

    // The capture is held from here on and given back through releaseCapture, by finish on success
    // and by discardFailed on failure.
    m_context.setIsBusy(true);
    m_context.setIsScreenshot(true);
    m_context.setCanNavigate(false);
    m_session.setBusyText(QCoreApplication::translate("Quillon", "Downloading"));

    // The connected lambdas hold the job strongly, while the job sees the context through a
    // QPointer. That avoids an ownership cycle: once the context is deleted, its connections drop
    // their references to the job.
    job->context = new QObject(&m_contexts);
    QObject::connect(request, &QWebEngineDownloadRequest::stateChanged, job->context.data(),
                     [this, job](DownloadState state) { onStateChanged(job, state); });
    // Set before the watches and the baseline can fail the job, since fail clears it again through
    // forget.
    m_running = job;
    watch(job, profile);

    m_context.prepareDownloadBaseline(item, view, split, [this, job](bool ready) {
        if (!ready) {
            fail(job, QStringLiteral("baseline_unavailable"));
            return;
        }
        // A baseline that arrives after a failure must not mark the job as ready; tryComplete then
        // returns at its first check.
        if (!job->failed)
            job->baselineReady = true;
        tryComplete(job);
    });
    // The baseline callback may already have failed the job, and fail has then cancelled the
    // request, which must not be accepted any more.
    if (!job->finished)
        request->accept();
}

// Every way the request, its profile or its page can go fails the download.
void StandaloneDownload::watch(const Job &job, QQuickWebEngineProfile *profile)
{
    QObject *context = job->context;
    // Builds a slot without parameters, which Qt also accepts for signals that carry arguments,
    // such as destroyed. The reason is kept as a bare pointer, so pass string literals.
    const auto failWith = [this, job](const char *reason) {
        return [this, job, reason] { fail(job, QString::fromLatin1(reason)); };
    };
    QObject::connect(job->request.data(), &QObject::destroyed, context,
                     failWith("download_request_destroyed"));
    if (profile)
        QObject::connect(profile, &QObject::destroyed, context,
                         failWith("download_profile_destroyed"));
    // These watches last as long as the context, not just the transfer: a navigation after the
    // last byte but before the end of finalisation still fails the download.
    QQuickWebEngineView *view = job->view;
    QObject::connect(view, &QObject::destroyed, context, failWith("document_destroyed"));
    QObject::connect(view, &QQuickWebEngineView::urlChanged, context, failWith("document_changed"));
    QObject::connect(view, &QQuickWebEngineView::loadingChanged, context,
                     [this, job](const QWebEngineLoadingInfo &loading) {
                         // A reload keeps the URL, so urlChanged alone would miss it. The other
                         // load states, such as the end of a load, are ignored.
                         if (loading.status() == QWebEngineLoadingInfo::LoadStartedStatus)
                             fail(job, QStringLiteral("document_reload"));
                     });
    QObject::connect(view, &QQuickWebEngineView::renderProcessTerminated, context,
                     failWith("renderer_unavailable"));
}

// The engine resumes an interrupted transfer under a new request of the same
// id, and tells the old one nothing more: the interruption ends the download,
// whose payload could no longer be vouched for.
bool StandaloneDownload::endResumed(QQuickWebEngineDownloadRequest *request)
{
    // A different object with the same id marks a resumed transfer. If the job's request has id
    // 12, another object with id 12 ends the download, while id 13 or the job's own object returns
    // false.
    const std::shared_ptr<StandaloneDownloadJob> job = m_running.lock();
    if (!job || !job->request || job->request == request || job->request->id() != request->id())
        return false;
    qWarning() << "File download transport ended"
               << "state"
               << "resumed after an interruption" << request->url();
    // Cancelled here because fail cancels just the request stored in the job, which is the old
    // one.
    request->cancel();
    fail(job, QStringLiteral("download_terminal_failure"));
    return true;
}

void StandaloneDownload::onStateChanged(const Job &job, int state)
{
    // Cancelling the request inside fail can bring a further state change; fail has set finished
    // by then, so that nested call stops here.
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
        // The pointer is null once the request is destroyed. The details are then missing from the
        // log, but the job fails all the same.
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

// Reached from the baseline callback and from the completed transfer. If the baseline comes first,
// downloadCompleted is still false and the call returns; the later call finds both flags set and
// goes on. The reverse order works the same way.
void StandaloneDownload::tryComplete(const Job &job)
{
    if (job->finished || !current(job))
        return;
    if (job->failed || job->finishing || !job->baselineReady || !job->downloadCompleted)
        return;
    // Lets a single call through, so a repeated one cannot store the payload twice.
    job->finishing = true;
    if (job->secure)
        startSecureArchive(job);
    else
        record(job);
}

// False, after failing the job, once another capture or the session end owns
// the capture state.
bool StandaloneDownload::current(const Job &job)
{
    if (m_context.isCaptureCurrent(job->evidenceId, job->generation))
        return true;
    // On a job that has already finished this does nothing, so callers may ask without checking
    // first. After false they just return, as the failure has been dealt with.
    fail(job, QStringLiteral("evidence_replaced"));
    return false;
}

void StandaloneDownload::startSecureArchive(const Job &job)
{
    // A page that is still loading counts as changed too, because pageUnchanged wants it settled
    // on the stored URL.
    if (!job->pageUnchanged()) {
        fail(job, QStringLiteral("document_changed"));
        return;
    }
    QByteArray body;
    if (!job->request || !MemoryDownloads::takeMemoryDownloadData(job->request, body)) {
        fail(job, QStringLiteral("secure_download_body_unavailable"));
        return;
    }
    qInfo() << "Secure download memory transfer completed" << job->evidenceId << "bytes"
            << body.size();
    // The receiver is m_contexts, not the job's own context, so the result is still delivered
    // after the job failed; publishSecureArchive then returns on finished. As a member it also
    // goes with this object, which the lambda points to.
    SecureDownloadArchive::write(job, body, &m_contexts,
                                 [this, job](bool written) { publishSecureArchive(job, written); });
}

void StandaloneDownload::publishSecureArchive(const Job &job, bool written)
{
    // The job may have failed or lost the capture while the archive was written. finished is
    // tested before written, because a cancelled writer reports no archive and that needs no
    // second failure.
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
    // The archive now lies at targetPath, so record treats plain and secure downloads alike.
    record(job);
}

void StandaloneDownload::record(const Job &job)
{
    if (job->finished || !current(job))
        return;
    if (!job->pageUnchanged()) {
        fail(job, QStringLiteral("document_changed"));
        return;
    }
    // The baseline must still exist, because recordEvent takes the user agent and title from it
    // and would leave both empty without it.
    if (!m_context.acquisitionEvidence()->GetEvidenceBaseline(job->evidenceId)
        || !m_context.verifyWrittenFile(job->targetPath,
                                           QStringLiteral("downloaded file artifact"))) {
        fail(job, QStringLiteral("download_artifact_unavailable"));
        return;
    }
    auto *payload =
        new EvidenceFile(job->targetPath, m_session.storage()->AcquisitionDirecotry(),
                         Enums::EvidenceType::FileDownload, job->evidenceId,
                         m_session.controllerObject());
    // Fetched before the payload goes off with its event; the summary below still needs it.
    FileInfo *payloadInfo = payload->fileInfo();
    // Filled from the event that recordEvent builds, so the summary names the same domain as the
    // custody record.
    QString domain;
    if (!recordEvent(*job, Enums::EventType::User,
                     QCoreApplication::translate("Quillon", "File Download"), payload, &domain)) {
        fail(job, QStringLiteral("download_event_failed"));
        return;
    }
    if (!current(job))
        return;
    const QString summary =
        payloadInfo->saveSummaryJson(job->targetPath, QString(), m_session.session().data(),
                                     true, job->downloadUrl, domain, QString(), QString(), false);
    if (!m_context.verifyWrittenFile(summary, QStringLiteral("file download summary"))) {
        fail(job, QStringLiteral("download_summary_failed"));
        return;
    }
    QString error;
    // For a plain download a failure here is logged and the evidence goes on. For a secure one it
    // ends the job.
    if (!updateDownloadSummary(summary, job->originalName, job->stem, &error, job->secure)) {
        if (job->secure) {
            fail(job, QStringLiteral("secure_download_summary_failed"));
            return;
        }
        qWarning().noquote() << "Downloaded file display name was not saved" << error;
    }
    if (!current(job))
        return;
    auto *summaryFile =
        new EvidenceFile(summary, m_session.storage()->AcquisitionDirecotry(),
                         Enums::EvidenceType::Summary, job->evidenceId,
                         m_session.controllerObject());
    if (!recordEvent(*job, Enums::EventType::System,
                     QCoreApplication::translate("Quillon", "Evidence summary saved (JSON)"),
                     summaryFile, nullptr)) {
        fail(job, QStringLiteral("download_summary_event_failed"));
        return;
    }
    finish(job);
}

bool StandaloneDownload::recordEvent(const StandaloneDownloadJob &job,
                                              Enums::EventType type, const QString &description,
                                              EvidenceFile *file, QString *domain)
{
    // The shared pointer keeps the baseline alive while the event is built, even if it is removed
    // from the recorder.
    const QSharedPointer<const EvidenceBaseline> baseline =
        m_context.acquisitionEvidence()->GetEvidenceBaseline(job.evidenceId);
    const QString side = job.split ? QStringLiteral("right") : QStringLiteral("left");
    auto *event = new Event(type, description, job.downloadUrl, QString(),
                            baseline ? baseline->userAgentFor(side) : QString(), QString(),
                            baseline ? baseline->titleFor(side) : QString(), QString(), file,
                            Enums::EvidenceType::FileDownload);
    // Read before the next call, which takes the event; the pointer must not be used after that.
    if (domain)
        *domain = event->domain;
    return m_context.recordCustodyEvent(event);
}

// The page's MHTML and source, then finalisation. Each of them runs nested
// event loops, after which another capture may own the state: the job then
// stops without a trace of its own.
void StandaloneDownload::finish(const Job &job)
{
    // Unlike current, this asks without failing the job. It captures job by reference and must not
    // outlive this call.
    const auto abandoned = [this, &job] {
        return job->finished || !m_context.isCaptureCurrent(job->evidenceId, job->generation);
    };
    if (!current(job))
        return;
    if (!m_context.takePageSources(job->view, variantOf(job->view), QVariant(),
                                      [&abandoned] { return !abandoned(); })) {
        // A download that failed meanwhile is never sealed: what its baseline
        // and page sources stored goes, whatever its own discard had to keep.
        if (job->failed)
            m_context.discardAbandonedCapture(job->evidenceId);
        return;
    }
    // Set again after the nested event loops, so that finalisation runs with the download's own
    // side whatever happened in them.
    m_session.vevovovir()->_currentSide =
        job->split ? Enums::SideTypes::Right : Enums::SideTypes::NoSide;
    // A cancelled page shot skips finalisation altogether, and the job then fails below.
    const bool finalized =
        !m_session.vevovovir()->pageShotCancelled() && m_context.finalizeCurrentEvidence();
    // Comes before the result is looked at: a job that failed meanwhile has been cleaned up
    // already, and a capture that took over must not be disturbed.
    if (abandoned())
        return;
    if (!finalized) {
        fail(job, QStringLiteral("download_finalization_failed"));
        return;
    }
    // Set before the capture is released, so that a signal arriving from now on cannot fail a
    // finalised evidence.
    job->finished = true;
    m_context.storeEvidenceComment();
    forget(*job);
    m_context.releaseCapture();
    // Deferred, because this may be running inside a lambda connected to that very context.
    if (job->context)
        job->context->deleteLater();
}

// The first failure wins. finished is set before anything else because the calls below can lead
// back here, and the atomic flag then tells the archive writer on its own thread to stop.
void StandaloneDownload::fail(const Job &job, const QString &reason)
{
    if (job->finished)
        return;
    job->finished = true;
    job->cancelled->exchange(true);
    job->failed = true;
    if (job->request && !job->request->isFinished())
        job->request->cancel();
    if (m_context.acquisitionEvidence())
        m_context.acquisitionEvidence()->RemoveEvidenceBaseline(job->evidenceId);
    forget(*job);
    // Ownership is asked now and passed on as a value, because discardFailed itself changes the
    // capture state.
    discardFailed(*job, reason, m_context.isCaptureCurrent(job->evidenceId, job->generation));
    // The request can be the sender of the signal being handled, so its deletion waits for the
    // event loop.
    if (job->request)
        job->request->deleteLater();
    if (job->context)
        job->context->deleteLater();
}

// The download's own rows and files go whoever owns the capture state now:
// a capture that took over never discards them. The state itself is released
// only while it still belongs to the download.
void StandaloneDownload::discardFailed(const StandaloneDownloadJob &job,
                                                const QString &reason, bool current)
{
    if (current)
        m_context.cancelBaselinePreparation(reason);
    qWarning() << "Evidence baseline" << job.evidenceId << "download_failed" << reason;
    if (current) {
        m_session.vevovovir()->setPageShotCancelled(true);
        m_session.vevovovir()->setEndStatus(Vevovovir::UserCancellation);
    }
    // The rows go first, and the files follow if that worked. When the database is absent or
    // refuses, rows and files both stay.
    const bool discarded =
        m_session.acquisitionDatabase()
        && m_session.acquisitionDatabase()->DiscardFailedDownloadEvidence(job.evidenceId);
    if (discarded) {
        m_context.forgetIncompleteSocialEvidence(job.evidenceId);
        if (!removeEvidenceArtifacts(job.evidenceRoot, job.evidenceId))
            qCritical() << "Failed download baseline file cleanup incomplete" << job.evidenceId;
    }
    if (!current)
        return;
    if (discarded) {
        m_context.scrapper()->discardScrap();
        m_session.vevovovir()->resetCaptureContext();
        m_context.setEvidenceComment(QString());
        // Cleared if the session still carries this download's id; a newer id is left alone.
        if (m_session.session()->evidenceId() == job.evidenceId)
            m_session.session()->setEvidenceId(QString());
    }
    m_context.releaseCapture();
}

void StandaloneDownload::forget(const StandaloneDownloadJob &job)
{
    // Compares addresses, so an older job that ends late does not clear a newer one.
    if (m_running.lock().get() == &job)
        m_running.reset();
}

void StandaloneDownload::cancelRunning()
{
    // The lock holds the job through fail, which drops other references to it on the way.
    if (const Job running = m_running.lock())
        fail(running, QStringLiteral("capture_cancelled"));
}
