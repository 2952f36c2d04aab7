// The downloads of a running autoscroll evidence: each file lands in the
// evidence's "Downloads" folder under a timestamp name, is recorded a second
// after it completed, and the engine's download wait ends once every download
// of the sequence is recorded, or at the first failure.
#include "controller/quillon.h"

#include "evidence/downloadsummaries/downloadsummary.h"
#include "evidence/downloadsummaries/timestampstem.h"
#include "capture/preparation/evidencebaseline.h"

#include "capture/vevovovir.h"
#include "database/evidencefile.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>

#include <QDebug>
#include <QFileInfo>
#include <QMetaEnum>
#include <QTimer>
#include <QUuid>

// What one download needs after its admission. The state handler and the delayed recording share
// it, so it lives until the last of them has let go.
struct Quillon::EvidenceDownloadJob
{
    // The stored baseline of the evidence: its id and generation tell whether
    // the download still belongs to the running capture.
    QSharedPointer<const EvidenceBaseline> baseline;
    QString target;
    // The download's entry in m_pendingEvidenceDownloads.
    QString key;
    // The address at admission, recorded with both the file and its summary.
    QString url;
    bool split = false;
    QString originalName;
    // The timestamp part of the stored name, also handed to the summary together with the original
    // name.
    QString stem;
};

namespace {

constexpr int RecordDelayMs = 1000;

// The suggested name, else the URL's; only data of the summary: the stored
// name takes no more of it than a checked extension.
QString originalDownloadName(const QQuickWebEngineDownloadRequest &request)
{
    if (!request.suggestedFileName().isEmpty())
        return request.suggestedFileName();
    const QString fromUrl = request.url().fileName(QUrl::FullyDecoded);
    // A URL whose path ends in a slash has no file name, so the name becomes "download". With full
    // decoding, "my%20file.pdf" becomes "my file.pdf".
    return fromUrl.isEmpty() ? QStringLiteral("download") : fromUrl;
}

// A value outside the enum has no key and gives an empty string.
QString stateName(int state)
{
    return QString::fromLatin1(
        QMetaEnum::fromType<QQuickWebEngineDownloadRequest::DownloadState>().valueToKey(state));
}

} // namespace

// Admits one file into the running sequence: it picks the target, enters the file as pending and
// accepts the request. From there a completed state leads through the delay to
// recordEvidenceDownload, and then to completeEvidenceDownload or failEvidenceDownloads.
void Quillon::admitEvidenceDownload(QQuickWebEngineDownloadRequest *request, bool split)
{
    // Tested before anything is set, so a refused request leaves the busy state and the pending
    // list as they were.
    const QSharedPointer<const EvidenceBaseline> baseline = currentEvidenceBaseline();
    if (!baseline || !isBaselineCurrent(*baseline)) {
        request->cancel();
        return;
    }
    setIsScreenshot(true);
    setIsBusy(true);
    setBusyText(tr("Downloading"));

    auto job = std::make_shared<EvidenceDownloadJob>();
    job->baseline = baseline;
    job->url = request->url().toString();
    job->split = split;
    job->originalName = originalDownloadName(*request);
    job->key = QUuid::createUuid().toString();
    // Only the folder of this path is used; its file name is dropped in favour of the timestamp
    // name.
    const QString folder =
        QFileInfo(m_storage->EvidencePath(0, Enums::EvidenceType::FileDownloadAsPartOfEvidence,
                                          QString(), Enums::SideTypes::NoSide, false))
            .absolutePath();
    // The stem has to be unique within the folder, or a second download of the sequence could take
    // the name of the first.
    job->stem = nextUniqueTimestampStem(folder);
    job->target = folder + QLatin1Char('/') + timestampedFileName(job->stem, job->originalName);
    // Name and directory have to be set before accept(); the engine takes no new target for a
    // download already accepted.
    request->setDownloadFileName(QFileInfo(job->target).fileName());
    request->setDownloadDirectory(folder);

    // Entries of an evidence no longer running would never be done and hold
    // this sequence's end back.
    const QString evidenceId = baseline->evidenceId;
    // The id alone does not identify the run: an entry of the same evidence with generation 3 is
    // dropped once generation 4 is running.
    const qint64 generation = qint64(baseline->generation);
    m_pendingEvidenceDownloads.removeIf(
        [&evidenceId, generation](QMap<QString, PendingEvidenceDownload>::iterator entry) {
            return entry->evidenceId != evidenceId || entry->generation != generation;
        });
    // Entered before accept(), so another download completing in the meantime finds this one open
    // and does not end the sequence.
    m_pendingEvidenceDownloads.insert(job->key,
                                      PendingEvidenceDownload{job->url, 0, evidenceId, generation});
    // Connected before accept(), so no state change is missed.
    connect(request, &QQuickWebEngineDownloadRequest::stateChanged, this,
            [this, job](QQuickWebEngineDownloadRequest::DownloadState state) {
                onEvidenceDownloadStateChanged(job, state);
            });
    request->accept();
}

// Completion starts the delayed recording, while a cancelled or interrupted download fails the
// whole sequence. Progress states need no action.
void Quillon::onEvidenceDownloadStateChanged(const std::shared_ptr<EvidenceDownloadJob> &job,
                                             int state)
{
    using Request = QQuickWebEngineDownloadRequest;
    // A late signal from a replaced capture must not record into, or fail, the capture that runs
    // now.
    if (!isEvidenceDownloadCurrent(*job))
        return;
    switch (state) {
    case Request::DownloadCompleted:
    case Request::DownloadCancelled:
    case Request::DownloadInterrupted:
        qDebug().noquote() << job->target << " " << stateName(state);
        // The entry stays open during the delay, so the sequence cannot end before this file is
        // recorded.
        if (state == Request::DownloadCompleted) {
            QTimer::singleShot(RecordDelayMs, this, [this, job] { recordEvidenceDownload(job); });
            return;
        }
        failEvidenceDownloads(*job,
                              QStringLiteral("Evidence download stopped with terminal state %1: %2")
                                  .arg(state)
                                  .arg(job->target));
        return;
    case Request::DownloadRequested:
        qCritical().noquote() << "download error " << stateName(state);
        return;
    default:
        return;
    }
}

void Quillon::recordEvidenceDownload(const std::shared_ptr<EvidenceDownloadJob> &job)
{
    // Much can happen during the delay: the capture may have been replaced, or another download
    // may have failed and emptied the list. The missing key then stops this one.
    if (!isEvidenceDownloadCurrent(*job) || !m_pendingEvidenceDownloads.contains(job->key))
        return;
    const QString failure = recordEvidenceDownloadFiles(*job);
    if (failure.isEmpty())
        completeEvidenceDownload(*job);
    else
        failEvidenceDownloads(*job, failure);
}

// The file and its summary with their events; the failure's message, or empty.
QString Quillon::recordEvidenceDownloadFiles(const EvidenceDownloadJob &job)
{
    // The steps depend on each other: file checked, file recorded, summary written, summary
    // recorded. The first failure skips the rest, and what was recorded before it is not taken
    // back here.
    if (!verifyWrittenFile(job.target, QStringLiteral("downloaded evidence artifact")))
        return QStringLiteral("Downloaded evidence artifact is missing or empty: %1").arg(job.target);
    QString domain;
    // Has to come before the summary, which needs both the returned file and the domain taken from
    // its event.
    EvidenceFile *file = recordSideFile(job.target, Enums::EvidenceType::FileDownloadAsPartOfEvidence,
                                        tr("Download as part of evidence"), job.url, job.split,
                                        &domain);
    if (!file)
        return QStringLiteral("Downloaded evidence event was not persisted: %1").arg(job.target);
    const QString summary = file->fileInfo()->saveSummaryJson(
        job.target, QString(), m_session.data(), true, job.url, domain, QString(), QString(), false);
    if (!verifyWrittenFile(summary, QStringLiteral("downloaded evidence summary")))
        return QStringLiteral("Downloaded evidence summary was not created: %1").arg(job.target);
    QString error;
    // Failing here loses only the display name; the summary itself is already written and checked,
    // so the sequence goes on.
    if (!updateDownloadSummary(summary, job.originalName, job.stem, &error, false))
        qWarning().noquote() << "Downloaded evidence display name was not saved; preserving the "
                                "existing summary and continuing"
                             << summary << error;
    if (!recordSideFile(summary, Enums::EvidenceType::Summary, tr("Evidence summary saved (JSON)"),
                        job.url, job.split))
        return QStringLiteral("Downloaded evidence summary event was not persisted: %1").arg(summary);
    return QString();
}

// Ends the sequence only when no entry of this evidence is open. With A, B and C pending, the
// calls for A and B return from the loop; the call for C finds all three done, empties the list
// and ends the engine's wait.
void Quillon::completeEvidenceDownload(const EvidenceDownloadJob &job)
{
    m_pendingEvidenceDownloads[job.key].done = 1;
    const QString &evidenceId = job.baseline->evidenceId;
    const qint64 generation = qint64(job.baseline->generation);
    for (const PendingEvidenceDownload &entry : std::as_const(m_pendingEvidenceDownloads)) {
        const bool ofThisEvidence = entry.evidenceId == evidenceId && entry.generation == generation;
        if (ofThisEvidence && !entry.done) {
            qDebug() << "download sequesnce continueing " << m_pendingEvidenceDownloads.size();
            return;
        }
    }
    qDebug() << "download sequesnce finished";
    m_pendingEvidenceDownloads.clear();
    // The false reports success; failEvidenceDownloads passes true in the same place.
    m_forensics->downlaoded(m_forensics->LeftDownloads(), false);
}

// One failed file ends the sequence for all. Downloads that finish later find their key gone and
// are not recorded.
void Quillon::failEvidenceDownloads(const EvidenceDownloadJob &job, const QString &message)
{
    // A sequence fails once: a download that ends after its sequence failed
    // does not release the window again.
    if (!isEvidenceDownloadCurrent(job) || !m_pendingEvidenceDownloads.contains(job.key))
        return;
    qCritical().noquote() << message;
    m_pendingEvidenceDownloads.clear();
    // The cancel flag and the end status are set before downlaoded ends the wait, so code that
    // resumes then already finds the shot cancelled. A failed download shares its end status with
    // a user's stop; the critical message above tells them apart.
    m_forensics->setPageShotCancelled(true);
    m_forensics->setEndStatus(Vevovovir::UserCancellation);
    m_forensics->downlaoded(m_forensics->LeftDownloads(), true);
    releaseCapture();
    closePageShotProgress();
}

// Asked at each state change, after the delay and before a failure is carried out, because signals
// and timers can outlast the capture.
bool Quillon::isEvidenceDownloadCurrent(const EvidenceDownloadJob &job) const
{
    return job.baseline && isBaselineCurrent(*job.baseline);
}
