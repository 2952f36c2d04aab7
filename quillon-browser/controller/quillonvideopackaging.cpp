// The files yt-dlp left in the evidence's video folder become evidence: each
// video with its summary, into which its sidecars are embedded.
#include "controller/quillon.h"

#include "evidence/downloadsummaries/downloadsummary.h"
#include "process/startup/configuration.h"
#include "evidence/videoresults/ytdlpembeddedresults.h"
#include "evidence/videoresults/ytdlpoutput.h"
#include "evidence/videoresults/ytdlpsidecars.h"
#include "evidence/videoresults/ytdlpvideosummary.h"

#include "capture/vevovovir.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QJsonArray>

#include <algorithm>

namespace {

// The translation context the texts below are looked up under. With another name, translate()
// would find no entry and return the English source text.
const char *const EvidenceContext = "AcquisitionEvidence";
const char *const NoVideoPersisted = "No non-empty downloaded video artifact was persisted";

// An unreadable file gives an empty string, just as an empty file does, and packaging goes on
// without a source address. Trimming drops a trailing line break.
QString readSourceUrl(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QString();
    return QString::fromUtf8(file.readAll()).trimmed();
}

// The outputs of one video, classified by their own information JSON.
struct Sidecars
{
    YtDlpEmbeddedResults records;
    QJsonObject info;
};

// Narrows the folder's candidates to the files of this one video before loading the information
// JSON. With two videos in the folder, each is therefore described by its own JSON rather than by
// the one found for the whole folder.
Sidecars sidecarsOf(const YtDlpOutputFile &video, const QStringList &candidates)
{
    const QStringList paths = ytDlpSidecarFiles(video.path, candidates);
    Sidecars sidecars;
    sidecars.info = loadYtDlpInfoJson(paths);
    for (const QString &path : paths)
        sidecars.records.append(classifyYtDlpOutput(path, sidecars.info));
    return sidecars;
}

// Failure is not fatal: the false result only makes the caller keep the sidecar files.
bool embedSidecars(const Sidecars &sidecars, QJsonArray *items)
{
    QString error;
    if (embedYtDlpResult(sidecars.records, items, &error))
        return true;
    qWarning().noquote()
        << "Some yt-dlp results could not be embedded; preserving sidecars and video" << error;
    return false;
}

// As with embedding, false means that the sidecars must stay on disk, not that the video is lost.
bool enrichVideoSummary(const QString &summary, const YtDlpOutputFile &video,
                        const QJsonObject &info, const QJsonArray &items, const QString &sourceUrl)
{
    QString error;
    if (writeYtDlpVideoSummary(summary, video, info, items, sourceUrl, &error))
        return true;
    qWarning().noquote() << "Failed to enrich video summary; preserving sidecars and video"
                         << summary << error;
    return false;
}

// Returns nothing because a missing display name changes neither the result nor the fate of the
// sidecars.
void nameVideoSummary(const QString &summary, const QString &videoPath, const QJsonObject &info,
                      const QString &pageTitle)
{
    QString error;
    if (updateDownloadSummary(summary, videoDisplayName(videoPath, info, pageTitle),
                              videoTimestampStem(videoPath), &error, false))
        return;
    qWarning().noquote() << "Downloaded video display name was not saved; preserving the "
                            "existing summary and continuing"
                         << summary << error;
}

} // namespace

// Returns false when a video was expected or seen but could not be used. With required false, an
// empty folder gives true, while a folder whose only video fails verification gives false, because
// videoSeen is set.
bool Quillon::addDownloadedVideos(bool required, bool *noVideo, const DigestedFiles &digested)
{
    // Set on entry so that a false result with noVideo still false tells the caller that a video
    // existed but its packaging failed.
    if (noVideo)
        *noVideo = false;
    const QString folder = m_services.storage()->VideoDirectory();
    const QStringList candidates = ytDlpOutputCandidates(folder);
    // This JSON, loaded from all candidates, serves only to recognise the videos;
    // packageDownloadedVideo loads the matching one for each of them.
    const QJsonObject info = loadYtDlpInfoJson(candidates);
    QList<YtDlpOutputFile> videos;
    bool videoSeen = false;
    for (const QString &path : candidates) {
        const YtDlpOutputFile record = classifyYtDlpOutput(path, info);
        // Noted before verification, so an unusable video is not mistaken for none at all.
        videoSeen = videoSeen || record.isVideo;
        if (record.isVideo && verifyWrittenFile(path, QStringLiteral("downloaded video artifact")))
            videos.append(record);
    }
    if (videos.isEmpty()) {
        if (noVideo)
            *noVideo = true;
        if (required || videoSeen) {
            qCritical() << NoVideoPersisted;
            return false;
        }
        qInfo() << "No optional video was downloaded; continuing evidence finalization";
        return true;
    }
    const QString urlFile = QDir(folder).filePath(QStringLiteral("url.txt"));
    const QString sourceUrl = readSourceUrl(urlFile);
    YtDlpEmbeddedResults embedded;
    for (const YtDlpOutputFile &video : std::as_const(videos)) {
        // The first failure stops the loop. Videos already packaged keep their events, and no
        // sidecar nor url.txt has been removed yet.
        if (!packageDownloadedVideo(video, candidates, sourceUrl, digested, &embedded))
            return false;
    }
    QString error;
    // Sidecars go only after the last video has been packaged. A failed removal is logged and does
    // not undo the evidence.
    if (!embedded.removeEmbeddedFiles(&error))
        qWarning().noquote() << "Could not remove embedded yt-dlp sidecars; video is preserved"
                             << error;
    QFile::remove(urlFile);
    return true;
}

// A finalisation imports what was downloaded during the capture; a capture
// without a video is no failure.
bool Quillon::importDownloadedVideos(const DigestedFiles &digested)
{
    return addDownloadedVideos(false, nullptr, digested);
}

// The video and its summary as evidence; the sidecars join embedded only when
// their content reached the summary whole.
bool Quillon::packageDownloadedVideo(const YtDlpOutputFile &video, const QStringList &candidates,
                                     const QString &sourceUrl, const DigestedFiles &digested,
                                     YtDlpEmbeddedResults *embedded)
{
    const Sidecars sidecars = sidecarsOf(video, candidates);
    QJsonArray items;
    // True as soon as one step could not carry the sidecars' content into the summary; it then
    // stays true to the end.
    bool keepSidecars = !embedSidecars(sidecars, &items);
    // Uses the digests taken on the pool thread after the download.
    EvidenceFile *file = adoptVideoEvidenceFile(
        video.path, Enums::EvidenceType::FileDownloadAsPartOfEvidence, digested);
    Event *event = videoEvidenceEvent(
        QCoreApplication::translate(EvidenceContext, "Video downloaded"), file);
    // Copied out before the event is handed over to recordEvent and not touched again afterwards.
    const QString domain = event->domain;
    if (!recordEvent(event))
        return false;
    const QString summary =
        file->fileInfo()->saveSummaryJson(video.path, QString(), m_services.session().data(), true,
                                          m_captureParts.captureEngine()->url().toString(), domain,
                                          QString(), sourceUrl, false);
    // Unlike the enrichment below, a summary that was not written properly fails the whole
    // packaging.
    if (!verifyWrittenFile(summary, QStringLiteral("downloaded video summary")))
        return false;
    // The call stands on the left of the || so that the summary is enriched even when embedding
    // has already failed. With the operands swapped, a true keepSidecars would skip it.
    keepSidecars = !enrichVideoSummary(summary, video, sidecars.info, items, sourceUrl)
                   || keepSidecars;
    // Only an explicit right side takes the right title; NoSide falls to the left one.
    nameVideoSummary(summary, video.path, sidecars.info,
                     m_captureParts.captureEngine()->_currentSide == Enums::SideTypes::Right
                         ? m_captureParts.captureEngine()->pageTitleRight()
                         : m_captureParts.captureEngine()->pageTitleLeft());
    // Made after the last change to the summary, so the evidence entry is for the finished file.
    // The summary was written just now, so there are no earlier digests to hand over.
    EvidenceFile *summaryFile =
        adoptVideoEvidenceFile(summary, Enums::EvidenceType::Summary, DigestedFiles());
    if (!recordEvent(videoEvidenceEvent(
            QCoreApplication::translate(EvidenceContext, "Evidence summary saved (JSON)"),
            summaryFile)))
        return false;
    // Merely marks the files for removal; addDownloadedVideos deletes them once all videos are
    // done.
    if (!keepSidecars)
        embedded->append(sidecars.records);
    return true;
}

// Evidence files belong to the controller's thread, whichever thread packages.
EvidenceFile *Quillon::adoptVideoEvidenceFile(const QString &path, Enums::EvidenceType type,
                                              const DigestedFiles &digested)
{
    // Created without a parent because Qt neither moves an object that has one to another thread
    // nor accepts a parent living in a different thread. Hence the order: create, move, then set
    // the parent.
    auto *file = new EvidenceFile(path, m_services.storage()->AcquisitionDirecotry(), type,
                                  m_services.session()->evidenceId(), digested.of(path), nullptr);
    file->moveToThread(thread());
    file->setParent(this);
    return file;
}

Event *Quillon::videoEvidenceEvent(const QString &description, EvidenceFile *file) const
{
    // Both sides are read from the live engine, and the type is the session's: a video imported
    // while another kind of capture is finalised is logged under that capture's type.
    return new Event(Enums::EventType::System, description,
                     m_captureParts.captureEngine()->urlLeft().toString(),
                     m_captureParts.captureEngine()->urlRight().toString(),
                     m_services.configuration()->lastDefaultAgent(),
                     m_services.configuration()->lastSplitAgent(),
                     m_captureParts.captureEngine()->pageTitleLeft(),
                     m_captureParts.captureEngine()->pageTitleRight(), file,
                     m_services.session()->evidenceType());
}
