// Page saves: the MHTML copy of a page that the capture engine asks the view
// for arrives as a save-page download, is stored beside the evidence's page
// source and ends the engine's wait in every case.
#include "controller/quillon.h"

#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>

#include <QDebug>
#include <QFileInfo>
#include <QMetaEnum>

// The situation at the time of the request, kept so that the state handler can compare it with
// what is running later.
struct Quillon::PageSaveJob
{
    // The evidence the save was asked for.
    QString evidenceId;
    // The video evidence running when the save was asked for, and its cancel flag.
    QString videoEvidenceId;
    // May be null; then only a changed video evidence id shows that the video is gone.
    std::shared_ptr<std::atomic<bool>> videoCancelFlag;
    QString target;
    // Turns null if the request is deleted first; the interrupt reason then falls back to
    // NoReason.
    QPointer<QQuickWebEngineDownloadRequest> request;
    QString url;
    bool split = false;
    // Handled once: later state changes must not end another save's wait.
    QMetaObject::Connection connection;
};

namespace {

// Gives an empty string for a value that the enum does not know.
template<typename Enum>
QString enumeratorName(Enum value)
{
    return QString::fromLatin1(QMetaEnum::fromType<Enum>().valueToKey(int(value)));
}

} // namespace

// Expects a page save the engine has asked for, as routeDownloadRequest has checked:
// _mshtmlRequestType is still set and is used up here. The request is given its target and
// accepted, and onPageSaveStateChanged does the rest.
void Quillon::handlePageSave(QQuickWebEngineDownloadRequest *request, bool split)
{
    m_captureParts.captureEngine()->_mhtmlDownloadRequested = true;
    const Enums::SideTypes side = m_captureParts.captureEngine()->_currentSide;
    qDebug() << "evidence downloadRequested _vevovovir->CurrentSide" << enumeratorName(side);
    // Read before the type is reset below. It selects the file name ending, so the save made at
    // the start and the final one do not overwrite each other.
    const bool start = m_captureParts.captureEngine()->_mshtmlRequestType
                       == Enums::MSHTMLRequestTypes::Start;
    const QString target =
        m_services.storage()->EvidencePath(0, Enums::EvidenceType::PageSource, QString(), side,
                                           false)
        + (start ? QStringLiteral("-MHTML.mhtml") : QStringLiteral("-MHTML-Final.mhtml"));
    // Taken: a further page save is not the one the engine waits for.
    m_captureParts.captureEngine()->_mshtmlRequestType = Enums::MSHTMLRequestTypes::None;
    const QFileInfo targetInfo(target);
    request->setDownloadFileName(targetInfo.fileName());
    request->setDownloadDirectory(targetInfo.absolutePath());

    auto job = std::make_shared<PageSaveJob>();
    job->evidenceId = m_services.session()->evidenceId();
    job->videoEvidenceId = m_runningVideo.evidenceId();
    job->videoCancelFlag = m_runningVideo.cancellation();
    job->target = target;
    job->request = request;
    job->url = request->url().toString();
    job->split = split;
    if (!job->videoEvidenceId.isEmpty())
        m_runningVideo.track(request);
    qDebug() << "connect statechanges";
    // The handler needs this connection to disconnect itself, so it is stored before accept() can
    // lead to any state change.
    job->connection = connect(request, &QQuickWebEngineDownloadRequest::stateChanged, this,
                              [this, job](QQuickWebEngineDownloadRequest::DownloadState state) {
                                  onPageSaveStateChanged(job, state);
                              });
    request->accept();
}

// Each path that ends the save disconnects first and emits mhtmlSourceSaved once, because the
// engine waits for that signal whether or not a file was stored.
void Quillon::onPageSaveStateChanged(const std::shared_ptr<PageSaveJob> &job, int state)
{
    using Request = QQuickWebEngineDownloadRequest;
    // A save begun during video V1 is void once the running video is V2 or none, or once V1's
    // cancel flag is set. A save begun without a video skips this test.
    const bool videoGone = !job->videoEvidenceId.isEmpty()
                           && (m_runningVideo.evidenceId() != job->videoEvidenceId
                               || (job->videoCancelFlag && job->videoCancelFlag->load()));
    // Tested before the terminal states, so even a mere progress signal ends the wait of a
    // cancelled video. Nothing is recorded then.
    if (videoGone) {
        disconnect(job->connection);
        emit m_captureParts.captureEngine()->mhtmlSourceSaved();
        return;
    }
    if (state != Request::DownloadCompleted && state != Request::DownloadCancelled
        && state != Request::DownloadInterrupted)
        return;
    // Comes before the recording, so no further state change can enter the handler for this save.
    disconnect(job->connection);
    const auto downloadState = Request::DownloadState(state);
    const QFileInfo file(job->target);
    // A missing file counts as size 0, the same as an empty one.
    const qint64 size = file.isFile() ? file.size() : 0;
    qInfo().noquote() << "MHTML save finished" << "state" << enumeratorName(downloadState)
                      << "path" << job->target << "exists" << file.isFile() << "size" << size;
    // A stop ends the wait at once; the save that lands after the stopped
    // capture was released goes with its page sources.
    const bool stopped = !m_windowState.isBusy()
                         && m_captureParts.captureEngine()->pageShotCancelled()
                         && m_services.session()->evidenceId() == job->evidenceId;
    // Has to be tested before the next branch, which would record the file or cancel a capture
    // that has already been stopped.
    if (size > 0 && stopped) {
        discardStoppedPageSources(job->evidenceId);
    } else if (size > 0) {
        // A file with content must be complete and recorded. With 1200 bytes and a completed state
        // it is recorded; with 1200 bytes and an interrupted state it is a partial file, and the
        // capture is cancelled. With 0 bytes the page source is merely missing, and the capture
        // goes on.
        if (state != Request::DownloadCompleted || !recordPageSave(*job)) {
            qCritical() << "MHTML source or summary was not persisted";
            cancelCapture();
        }
    } else {
        // The reason's name only: the engine's text of it crashes for a page save.
        const Request::DownloadInterruptReason reason =
            job->request ? job->request->interruptReason() : Request::NoReason;
        qWarning().noquote() << "Optional MHTML page source unavailable; continuing evidence capture"
                             << "state" << enumeratorName(downloadState) << "reason"
                             << enumeratorName(reason);
    }
    // Emitted last, so the engine goes on only after the file is recorded, given up or discarded.
    emit m_captureParts.captureEngine()->mhtmlSourceSaved();
}

// False as soon as one step fails, which makes the caller cancel the capture. The file is recorded
// before its summary because the summary needs the domain of the file's event.
bool Quillon::recordPageSave(const PageSaveJob &job)
{
    if (!verifyWrittenFile(job.target, QStringLiteral("MHTML page source")))
        return false;
    QString domain;
    EvidenceFile *file = recordSideFile(job.target, Enums::EvidenceType::PageSource,
                                        tr("Page source saved as MHTML"), job.url, job.split,
                                        &domain);
    if (!file)
        return false;
    const QString summary =
        file->fileInfo()->saveSummaryJson(job.target, QString(), m_services.session().data(), true,
                                          job.url, domain, QString(), QString(), false);
    // The summary's event is recorded only if the summary was really written.
    return verifyWrittenFile(summary, QStringLiteral("MHTML page source summary"))
           && recordSideFile(summary, Enums::EvidenceType::Summary,
                             tr("Evidence summary saved (JSON)"), job.url, job.split);
}

// Records a file that belongs to the current evidence. Returns null when the event could not be
// recorded, which callers treat as a failure.
EvidenceFile *Quillon::recordSideFile(const QString &path, Enums::EvidenceType type,
                                      const QString &description, const QString &url, bool split,
                                      QString *domain)
{
    auto *file = new EvidenceFile(path, m_services.storage()->AcquisitionDirecotry(), type,
                                  m_services.session()->evidenceId(), this);
    const QString userAgent = split ? m_services.configuration()->lastSplitAgent()
                                    : m_services.configuration()->lastDefaultAgent();
    const QString title = split ? m_captureParts.captureEngine()->pageTitleRight()
                                : m_captureParts.captureEngine()->pageTitleLeft();
    // For a split view the values come from the right side but still fill the event's first URL,
    // agent and title; the second ones stay empty.
    auto *event = new Event(Enums::EventType::System, description, url, QString(), userAgent,
                            QString(), title, QString(), file,
                            m_services.session()->evidenceType());
    // Read before recordEvent, which takes the event over and deletes it when there is no chain of
    // custody.
    if (domain)
        *domain = event->domain;
    return recordEvent(event) ? file : nullptr;
}
