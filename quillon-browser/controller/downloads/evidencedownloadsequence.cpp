/*
 * Takes in downloads that start during a running evidence, stores them under timestamp names and
 * records each file with a JSON summary. admit ties a download to the current baseline and adds an
 * entry to m_pending; onStateChanged waits for its end, and record runs a little after completion.
 * complete lets the engine go on once no entry of that evidence is open, while fail empties
 * m_pending and cancels the capture. onStateChanged, record and fail ask isCurrent again, so a
 * late download of an older evidence changes nothing.
 */
#include "controller/downloads/evidencedownloadsequence.h"
#include "controller/downloads/evidencedownloadsequencecontext.h"

#include "controller/base/controllerlog.h"
#include "evidence/recorder/evidencecontroller.h"

#include "evidence/downloadsummaries/downloadsummary.h"
#include "evidence/downloadsummaries/timestampstem.h"
#include "capture/preparation/evidencebaseline.h"

#include "capture/vevovovir.h"
#include "database/evidencefile.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>

#include <QFileInfo>
#include <QMetaEnum>
#include <QTimer>
#include <QUuid>

// Shared by the state connection and the delayed recording of one download, which keep it alive
// between them.
struct EvidenceDownloadSequence::Job
{
    // The stored baseline of the evidence: its id and generation tell whether
    // the download still belongs to the running capture.
    QSharedPointer<const EvidenceBaseline> baseline;
    // The full path; the request is given its folder and file name separately.
    QString target;
    // The download's entry in m_pending.
    QString key;
    QString url;
    bool split = false;
    QString originalName;
    QString stem;
};

namespace {

// The pause between the completed state and the recording of the file.
constexpr int RecordDelayMs = 1000;

// The suggested name, else the URL's; only data of the summary: the stored
// name takes no more of it than a checked extension.
QString originalDownloadName(const QQuickWebEngineDownloadRequest &request)
{
    if (!request.suggestedFileName().isEmpty())
        return request.suggestedFileName();
    // A URL ending in /report%201.pdf gives "report 1.pdf"; one ending in a slash has no file name
    // and falls back to "download".
    const QString fromUrl = request.url().fileName(QUrl::FullyDecoded);
    return fromUrl.isEmpty() ? QStringLiteral("download") : fromUrl;
}

// A value outside the enum has no key, and the name is then empty.
QString stateName(int state)
{
    return QString::fromLatin1(
        QMetaEnum::fromType<QQuickWebEngineDownloadRequest::DownloadState>().valueToKey(state));
}

} // namespace

EvidenceDownloadSequence::EvidenceDownloadSequence(EvidenceController &controller,
                                                   EvidenceDownloadSequenceContext &context)
    : m_controller(controller)
    , m_context(context)
{
}

void EvidenceDownloadSequence::admit(QQuickWebEngineDownloadRequest *request, bool split)
{
    const QSharedPointer<const EvidenceBaseline> baseline = m_context.currentEvidenceBaseline();
    // Without a current baseline there is no evidence to join, so the request ends before the UI
    // state or m_pending changes.
    if (!baseline || !m_context.isBaselineCurrent(*baseline)) {
        request->cancel();
        return;
    }
    m_context.setIsScreenshot(true);
    m_context.setIsBusy(true);
    m_controller.setBusyText(tr("Downloading"));

    auto job = std::make_shared<Job>();
    job->baseline = baseline;
    job->url = request->url().toString();
    job->split = split;
    job->originalName = originalDownloadName(*request);
    // A fresh key for each download, so two downloads of the same URL count as two entries.
    job->key = QUuid::createUuid().toString();
    // The path is built only to learn its folder; its file name is dropped.
    const QString folder = QFileInfo(m_controller.storage()->EvidencePath(
                                         0, Enums::EvidenceType::FileDownloadAsPartOfEvidence,
                                         QString(), Enums::SideTypes::NoSide, false))
                               .absolutePath();
    // Kept in the job because recordFiles passes the same stem on to the summary.
    job->stem = nextUniqueTimestampStem(folder);
    job->target = folder + QLatin1Char('/') + timestampedFileName(job->stem, job->originalName);
    request->setDownloadFileName(QFileInfo(job->target).fileName());
    request->setDownloadDirectory(folder);

    // Entries of an evidence no longer running would never be done and hold
    // this sequence's end back.
    const QString evidenceId = baseline->evidenceId;
    const qint64 generation = qint64(baseline->generation);
    // The id and the generation must both match: when generation 4 runs, an entry of the same
    // evidence from generation 3 is removed.
    m_pending.removeIf([&evidenceId, generation](QMap<QString, Pending>::iterator entry) {
        return entry->evidenceId != evidenceId || entry->generation != generation;
    });
    m_pending.insert(job->key, Pending{job->url, 0, evidenceId, generation});
    QObject::connect(request, &QQuickWebEngineDownloadRequest::stateChanged, &m_connections,
                     [this, job](QQuickWebEngineDownloadRequest::DownloadState state) {
                         onStateChanged(job, state);
                     });
    // Comes last, because Qt takes the folder and the file name only before the download is
    // accepted, and the connection and the entry must be in place for the first state change.
    request->accept();
}

// Acts on the states that end a download: completion starts the delayed recording, while a
// cancelled or interrupted download fails the whole sequence.
void EvidenceDownloadSequence::onStateChanged(const std::shared_ptr<Job> &job, int state)
{
    using Request = QQuickWebEngineDownloadRequest;
    if (!isCurrent(*job))
        return;
    switch (state) {
    case Request::DownloadCompleted:
    case Request::DownloadCancelled:
    case Request::DownloadInterrupted:
        qCDebug(lcController).noquote() << job->target << " " << stateName(state);
        if (state == Request::DownloadCompleted) {
            // With m_connections as its context, the timer is dropped when the sequence is
            // destroyed first.
            QTimer::singleShot(RecordDelayMs, &m_connections, [this, job] { record(job); });
            return;
        }
        fail(*job, QStringLiteral("Evidence download stopped with terminal state %1: %2")
                       .arg(state)
                       .arg(job->target));
        return;
    case Request::DownloadRequested:
        qCCritical(lcController).noquote() << "download error " << stateName(state);
        return;
    default:
        return;
    }
}

void EvidenceDownloadSequence::record(const std::shared_ptr<Job> &job)
{
    // Checked again after the delay, during which another evidence may have begun or another
    // download may have failed and emptied m_pending.
    if (!isCurrent(*job) || !m_pending.contains(job->key))
        return;
    const QString failure = recordFiles(*job);
    if (failure.isEmpty())
        complete(*job);
    else
        fail(*job, failure);
}

// The file and its summary with their events; the failure's message, or empty.
QString EvidenceDownloadSequence::recordFiles(const Job &job)
{
    // Each step builds on the one before: the file is checked before its event is added, the event
    // yields the object that writes the summary and the domain for it, and the summary is checked
    // before its own event. The first failure ends the chain; events already added are not taken
    // back here.
    if (!m_context.verifyWrittenFile(job.target, QStringLiteral("downloaded evidence artifact")))
        return QStringLiteral("Downloaded evidence artifact is missing or empty: %1")
            .arg(job.target);
    QString domain;
    EvidenceFile *file =
        m_context.recordSideFile(job.target, Enums::EvidenceType::FileDownloadAsPartOfEvidence,
                                 tr("Download as part of evidence"), job.url, job.split, &domain);
    if (!file)
        return QStringLiteral("Downloaded evidence event was not persisted: %1").arg(job.target);
    const QString summary =
        file->fileInfo()->saveSummaryJson(job.target, QString(), m_controller.session().data(),
                                          true, job.url, domain, QString(), QString(), false);
    if (!m_context.verifyWrittenFile(summary, QStringLiteral("downloaded evidence summary")))
        return QStringLiteral("Downloaded evidence summary was not created: %1").arg(job.target);
    QString error;
    // The one step that may fail without failing the download: the summary already exists, and
    // only its display name was not saved.
    if (!updateDownloadSummary(summary, job.originalName, job.stem, &error, false))
        qCWarning(lcController).noquote()
            << "Downloaded evidence display name was not saved; preserving the "
               "existing summary and continuing"
            << summary << error;
    if (!m_context.recordSideFile(summary, Enums::EvidenceType::Summary,
                                  tr("Evidence summary saved (JSON)"), job.url, job.split,
                                  nullptr))
        return QStringLiteral("Downloaded evidence summary event was not persisted: %1")
            .arg(summary);
    return QString();
}

void EvidenceDownloadSequence::complete(const Job &job)
{
    // record looks for the entry before it records the files; operator[] would create one for a
    // missing key.
    m_pending[job.key].done = 1;
    const QString &evidenceId = job.baseline->evidenceId;
    const qint64 generation = qint64(job.baseline->generation);
    // With three entries of this evidence and two of them done, the third keeps the engine
    // waiting; whichever is recorded last gets past this loop.
    for (const Pending &entry : std::as_const(m_pending)) {
        const bool ofThisEvidence = entry.evidenceId == evidenceId
                                    && entry.generation == generation;
        if (ofThisEvidence && !entry.done) {
            qCDebug(lcController) << "download sequesnce continueing " << m_pending.size();
            return;
        }
    }
    qCDebug(lcController) << "download sequesnce finished";
    // Emptied before the engine is told, so whatever downloadEnded sets off finds no old entries.
    m_pending.clear();
    m_controller.vevovovir()->downloadEnded();
}

void EvidenceDownloadSequence::fail(const Job &job, const QString &message)
{
    // A sequence fails once: a download that ends after its sequence failed
    // does not release the window again.
    if (!isCurrent(job) || !m_pending.contains(job.key))
        return;
    qCCritical(lcController).noquote() << message;
    // Downloads of this sequence that end later find no entry, so they are neither recorded nor
    // reported as a second failure.
    m_pending.clear();
    Vevovovir *engine = m_controller.vevovovir();
    // The cancelled flag and the end status are set before downloadEnded ends the engine's wait,
    // so it goes on with the failure already known.
    engine->setPageShotCancelled(true);
    engine->setEndStatus(Vevovovir::UserCancellation);
    engine->downloadEnded();
    m_context.releaseCapture();
    m_context.closePageShotProgress();
}

bool EvidenceDownloadSequence::isCurrent(const Job &job) const
{
    return job.baseline && m_context.isBaselineCurrent(*job.baseline);
}
