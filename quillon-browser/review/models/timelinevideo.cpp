/*
 * Answers two requests about a timeline event, each with a map. timelineArtifactVideo has
 * inspectVideo read the evidence row, locate the file and verify it, in that order, and offerVideo
 * adds the path and URL once all of that has passed. timelineVideoClip touches no file: it
 * computes from the event's time and the recording mapping which stretch of the desktop recording
 * to show. In both, the first failed check stores a code and a message through fail and ends the
 * work, while the values already inserted stay in the map.
 */
#include "review/models/timelinevideo.h"

#include "database/bodystore/bodydigest.h"
#include "evidence/downloadsummaries/downloadedfiledisplayname.h"
#include "review/models/evidenceartifactpaths.h"
#include "review/models/reviewpaths.h"
#include "review/models/timelineevidencerow.h"

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QIODevice>
#include <QSqlDatabase>
#include <QUrl>

namespace {

// The file is hashed in pieces of this size, so memory use does not grow with the length of the
// video.
constexpr qint64 HashBufferSize = 1048576;
constexpr qint64 LongestClipMs = 60000;

// Records the first failed check; false, so that a step can end with it.
bool fail(QVariantMap *result, const char *code, const QString &message)
{
    result->insert(QStringLiteral("errorCode"), QString::fromLatin1(code));
    result->insert(QStringLiteral("error"), message);
    return false;
}

bool failHash(QString *error, const QString &message)
{
    *error = message;
    return false;
}

bool readVideoRow(const QString &stableId, const TimelineEvent &event,
                  const QSqlDatabase &database, EvidenceArtifactRow *row, QVariantMap *result)
{
    QString error;
    // The image length is not asked for, since a video is taken from its file only.
    switch (readEvidenceArtifactRow(database, event.evidenceRowId, false, row, &error)) {
    case EvidenceRowRead::Read:
        // Trimmed once here, because isRecordedSha256 accepts no blanks and inspectVideo puts the
        // same value out as "expectedSha256".
        row->recordedSha256 = row->recordedSha256.trimmed();
        return true;
    case EvidenceRowRead::ColumnsFailed:
        return fail(result, "metadata-unavailable", error);
    case EvidenceRowRead::PrepareFailed:
        return fail(result, "metadata-unavailable",
                    QStringLiteral("Cannot prepare evidence video artifact '%1': %2")
                        .arg(stableId, error));
    // A row that no longer exists also arrives here, as readRowById reports it like a failed
    // statement.
    case EvidenceRowRead::ExecFailed:
        return fail(
            result, "metadata-unavailable",
            QStringLiteral("Cannot read evidence video artifact '%1': %2").arg(stableId, error));
    case EvidenceRowRead::NotUnique:
        break;
    }
    return fail(result, "metadata-not-unique",
                QStringLiteral("Evidence video artifact '%1' is not unique").arg(stableId));
}

// The canonical path of the row's file, proven a regular video file inside the acquisition.
bool locateVideoFile(const QString &databasePath, const EvidenceArtifactRow &row,
                     QString *canonical, QVariantMap *result)
{
    QString relative;
    QString error;
    if (!acquisitionRelativeEvidencePath(row.filePath, row.evidenceId, &relative, &error))
        return fail(result, "invalid-path", error);
    const QString folder = QFileInfo(databasePath).absolutePath();
    const QString canonicalFolder = QFileInfo(folder).canonicalFilePath();
    // An unresolvable folder ends the check here, whereas readEvidencePreviewArtifact falls back
    // to the unresolved folder.
    if (canonicalFolder.isEmpty())
        return fail(result, "acquisition-unavailable",
                    QStringLiteral("The extracted acquisition directory is not available"));
    const QString candidate = folder + QLatin1Char('/') + relative;
    // Looked at before anything resolves it, so that a link in its place is never followed.
    const PathFacts facts = pathFacts(candidate);
    // Asked before the other facts, so that a link gets its own code whatever they say.
    if (facts.link)
        return fail(result, "symlink-rejected",
                    QStringLiteral("Evidence video artifact must not be a symbolic link"));
    if (!facts.exists)
        return fail(
            result, "not-present",
            QStringLiteral("Evidence video artifact is not present in the extracted acquisition"));
    if (!facts.regularFile)
        return fail(result, "not-regular-file",
                    QStringLiteral("Evidence video artifact is not a regular file"));
    *canonical = QFileInfo(candidate).canonicalFilePath();
    // The file itself is no link by now, but a folder on the way to it may be. Only the resolved
    // path shows whether the file really lies inside the acquisition.
    if (canonical->isEmpty() || !isPathWithinRoot(*canonical, canonicalFolder))
        return fail(result, "outside-acquisition",
                    QStringLiteral("Evidence video artifact resolves outside the acquisition"));
    // The file's own suffix decides here, not the name in the row. A row named "clip.mp4" whose
    // path leads to "clip.bin" passes isVideoEvidence and is refused at this point.
    if (videoMimeType(*canonical).isEmpty())
        return fail(result, "unsupported-format",
                    QStringLiteral("Evidence video artifact has an unsupported file format"));
    return true;
}

// Opens the file, measures it and, when a hash is recorded, checks it.
bool verifyVideoFile(const QString &canonical, const QString &recordedSha256, QVariantMap *result)
{
    QFile file(canonical);
    if (!file.open(QIODevice::ReadOnly))
        return fail(result, "unreadable-file",
                    QStringLiteral("Cannot open evidence video artifact read-only: %1")
                        .arg(file.errorString()));
    // Taken from the open file and handed to hashVideoArtifact, which fails when the content turns
    // out longer or shorter.
    const qint64 size = file.size();
    if (size <= 0)
        return fail(result, "empty-file", QStringLiteral("Evidence video artifact is empty"));
    // Inserted before the hash check, so that a mismatch still reports the size.
    result->insert(QStringLiteral("byteCount"), size);
    // Without a usable hash the video is still offered, as unverified.
    if (!isRecordedSha256(recordedSha256))
        return true;
    QString digest;
    QString error;
    if (!hashVideoArtifact(&file, size, &digest, &error))
        return fail(result, "integrity-read-failed", error);
    // The computed and the recorded digits may differ in case.
    const bool verified = digest.compare(recordedSha256, Qt::CaseInsensitive) == 0;
    // Written only after a comparison; without a recorded hash, or when hashing fails, the default
    // value stays.
    result->insert(QStringLiteral("integrity"),
                   verified ? QStringLiteral("verified") : QStringLiteral("mismatch"));
    // fail runs only on a mismatch and returns false, so this is true just for a verified file.
    return verified
           || fail(result, "integrity-mismatch",
                   QStringLiteral("Evidence video artifact SHA2-256 integrity check failed"));
}

void offerVideo(const QString &canonical, QVariantMap *result)
{
    // inspectVideo has already put the row's file name in the map. It is kept unless blank; then
    // the name of the file on disk takes its place.
    const QString stored = result->value(QStringLiteral("fileName")).toString();
    const QString fileName = stored.trimmed().isEmpty() ? QFileInfo(canonical).fileName() : stored;
    result->insert(QStringLiteral("available"), true);
    result->insert(QStringLiteral("filePath"), canonical);
    // Percent-encoded, so that blanks and signs such as "#" survive in the URL: "my clip.mp4" ends
    // as "my%20clip.mp4".
    result->insert(QStringLiteral("fileUrl"),
                   QUrl::fromLocalFile(canonical).toString(QUrl::FullyEncoded));
    result->insert(QStringLiteral("fileName"), fileName);
    result->insert(QStringLiteral("displayName"), downloadedFileDisplayName(canonical, fileName));
    // Replaces the type that inspectVideo derived from the recorded names with that of the file
    // found.
    result->insert(QStringLiteral("mimeType"), videoMimeType(canonical));
}

bool inspectVideo(const QString &stableId, const TimelineEvent *event,
                  const TimelineReadContext &context, QVariantMap *result)
{
    if (!event)
        return fail(result, "event-not-found",
                    QStringLiteral("Timeline event '%1' is not available").arg(stableId));
    // Checked here too, because timelineArtifactVideo can be called without going through
    // timelineEvidencePreview.
    if (event->kind != EvidenceSource)
        return fail(
            result, "unsupported-source",
            QStringLiteral("The selected timeline event is not a video evidence artifact"));
    EvidenceArtifactRow row;
    if (!readVideoRow(stableId, *event, context.evidence, &row, result))
        return false;
    // The names and the expected hash go in before the type is tested, so that a refusal still
    // tells which evidence it concerns.
    result->insert(QStringLiteral("fileName"), row.fileName);
    result->insert(QStringLiteral("expectedSha256"), row.recordedSha256);
    result->insert(QStringLiteral("displayName"),
                   evidenceArtifactDisplayName(context.evidenceDbPath, row.filePath,
                                               row.evidenceId, row.fileName));
    if (!isVideoEvidence(row.type, row.fileName, row.filePath))
        return fail(result, "not-video-artifact",
                    QStringLiteral("The selected evidence is not a supported video artifact"));
    // The recorded file name has priority and the path is asked only when the name has no video
    // suffix. isVideoEvidence has just proved that one of the two yields a type.
    const QString storedMimeType = videoMimeType(row.fileName);
    result->insert(QStringLiteral("kind"), QStringLiteral("video"));
    result->insert(QStringLiteral("mimeType"),
                   storedMimeType.isEmpty() ? videoMimeType(row.filePath) : storedMimeType);
    QString canonical;
    // The order matters: canonical is proven only once locateVideoFile has returned true, and
    // otherwise nothing is opened.
    if (!locateVideoFile(context.evidenceDbPath, row, &canonical, result)
        || !verifyVideoFile(canonical, row.recordedSha256, result))
        return false;
    offerVideo(canonical, result);
    return true;
}

QVariantMap clipDefaults(const QString &stableId, const RecordingMapping &mapping)
{
    // The recording's facts are given even when no clip can be placed. The zeros are written as
    // qint64 so that the variants hold the same type as the values placeClip puts in later.
    return {{QStringLiteral("stableId"), stableId},
            {QStringLiteral("available"), false},
            {QStringLiteral("filePath"), mapping.recordingPath},
            {QStringLiteral("mappingQuality"), mapping.mappingQuality},
            {QStringLiteral("recordingStartUtcMs"), mapping.recordingStartUtcMs},
            {QStringLiteral("durationMs"), mapping.recordingDurationMs},
            {QStringLiteral("eventUtcMs"), qint64(0)},
            {QStringLiteral("eventPositionMs"), qint64(0)},
            {QStringLiteral("clipStartMs"), qint64(0)},
            {QStringLiteral("clipEndMs"), qint64(0)},
            {QStringLiteral("errorCode"), QString()},
            {QStringLiteral("error"), QString()}};
}

// The event's place in the recording: the ends for its start and end events, otherwise its
// time after the start; false when it lies outside.
bool positionInRecording(const TimelineEvent &event, const RecordingMapping &mapping,
                         qint64 *position)
{
    // The two ends follow from the boundary and not from the timestamp, so a time that differs
    // slightly from the mapping cannot push them outside the recording.
    if (event.kind == VideoSource && event.boundary == RecordingStarted) {
        *position = 0;
        return true;
    }
    if (event.kind == VideoSource && event.boundary == RecordingEnded) {
        *position = mapping.recordingDurationMs;
        return true;
    }
    // Both ends count as inside: with a start of 1000 and a duration of 5000, the times 1000 to
    // 6000 give positions 0 to 5000, while 999 and 6001 are outside.
    const qint64 time = event.timestampUtcMs;
    // The time's distance from the start, never the sum of start and duration, is compared.
    if (time < mapping.recordingStartUtcMs
        || time - mapping.recordingStartUtcMs > mapping.recordingDurationMs)
        return false;
    *position = time - mapping.recordingStartUtcMs;
    return true;
}

bool placeClip(const TimelineEvent *event, const RecordingMapping &mapping, qint64 clipDurationMs,
               QVariantMap *result)
{
    if (!event)
        return fail(result, "event-not-found",
                    QStringLiteral("The selected timeline event no longer exists"));
    // Set before the mapping is tested, so the event's time is known even without a recording.
    result->insert(QStringLiteral("eventUtcMs"), event->timestampUtcMs);
    // The reason why there is no usable recording was stored in the mapping and is passed on
    // unchanged.
    if (!mapping.mapped)
        return fail(result, "video-unavailable", mapping.recordingError);
    qint64 position = 0;
    if (!positionInRecording(*event, mapping, &position))
        return fail(result, "event-outside-video",
                    QStringLiteral("The selected event is outside the desktop recording"));
    const qint64 duration = mapping.recordingDurationMs;
    // The requested length is first brought into 1 to 60000 ms and then cut to the recording:
    // 90000 becomes 60000, and 20000 if the recording lasts no longer. A request of 0 or less
    // becomes 1.
    const qint64 window = qMin(qBound(qint64(1), clipDurationMs, LongestClipMs), duration);
    // Centres the window on the event and shifts it at the edges instead of shortening it. With a
    // duration of 100000 and a window of 30000, position 50000 starts at 35000, position 5000
    // would start at -10000 and starts at 0, and position 95000 would start at 80000 and starts at
    // 70000.
    const qint64 start = qMax(qint64(0), qMin(duration - window, position - window / 2));
    result->insert(QStringLiteral("available"), true);
    result->insert(QStringLiteral("eventPositionMs"), position);
    result->insert(QStringLiteral("clipStartMs"), start);
    result->insert(QStringLiteral("clipEndMs"), qMin(duration, start + window));
    return true;
}

} // namespace

QString videoMimeType(const QString &path)
{
    const qsizetype dot = path.lastIndexOf(QLatin1Char('.'));
    // Both kinds of slash count as separators. A dot in front of the last one belongs to a folder,
    // so "clips.mp4/raw" has no suffix.
    const qsizetype separator =
        qMax(path.lastIndexOf(QLatin1Char('/')), path.lastIndexOf(QLatin1Char('\\')));
    if (dot < 0 || dot < separator)
        return {};
    // "clip.MP4 " is thus recognised as mp4; a name that ends with the dot has an empty suffix and
    // matches nothing.
    const QString suffix = path.mid(dot + 1).trimmed().toLower();
    if (suffix == QLatin1String("mp4"))
        return QStringLiteral("video/mp4");
    if (suffix == QLatin1String("webm"))
        return QStringLiteral("video/webm");
    if (suffix == QLatin1String("mkv"))
        return QStringLiteral("video/x-matroska");
    // Empty means not a supported video, which is what the callers test for.
    return {};
}

bool isVideoEvidence(const QString &type, const QString &fileName, const QString &filePath)
{
    const QString key = type.trimmed().toUpper();
    if (key != QLatin1String("VIDEO") && key != QLatin1String("FILEDOWNLOAD")
        && key != QLatin1String("FILEDOWNLOADASPARTOFEVIDENCE"))
        return false;
    // One matching name is enough, as either may lack the suffix. A download called "report.pdf"
    // in both places is no video.
    return !videoMimeType(fileName).isEmpty() || !videoMimeType(filePath).isEmpty();
}

QVariantMap defaultVideoArtifactResult(const QString &stableId)
{
    // Built on the preview defaults, so that timelineEvidencePreview can return this map in place
    // of its own.
    QVariantMap result = defaultPreviewResult(stableId);
    result.insert(QStringLiteral("filePath"), QString());
    result.insert(QStringLiteral("fileUrl"), QString());
    result.insert(QStringLiteral("expectedSha256"), QString());
    result.insert(QStringLiteral("errorCode"), QString());
    return result;
}

bool hashVideoArtifact(QIODevice *file, qint64 expectedSize, QString *digest, QString *error)
{
    digest->clear();
    error->clear();
    // The digest must cover the file from its first byte, wherever the device stood before.
    if (!file->seek(0))
        return failHash(
            error,
            QStringLiteral("Cannot seek evidence video artifact: %1").arg(file->errorString()));
    const QString changed =
        QStringLiteral("Evidence video artifact changed during integrity verification");
    BodyDigest sha256;
    QByteArray buffer(HashBufferSize, Qt::Uninitialized);
    qint64 total = 0;
    for (;;) {
        const qint64 count = file->read(buffer.data(), buffer.size());
        if (count < 0)
            return failHash(
                error, QStringLiteral(
                           "Cannot read evidence video artifact for integrity verification: %1")
                           .arg(file->errorString()));
        if (count == 0)
            break;
        total += count;
        // Stops at the first surplus, so a file that keeps growing is not read on and on.
        if (total > expectedSize)
            return failHash(error, changed);
        sha256.addData(QByteArrayView(buffer.constData(), count));
    }
    // Catches a file that ended early, and one whose size changed after the last read.
    if (total != expectedSize || file->size() != expectedSize)
        return failHash(error, changed);
    const QByteArray hex = sha256.hexResult();
    // A digest that failed must not read as a mismatch of the evidence.
    if (hex.isEmpty())
        return failHash(error, QStringLiteral("Cannot compute the SHA-256 of evidence video "
                                              "artifact for integrity verification"));
    *digest = QString::fromLatin1(hex);
    return true;
}

QVariantMap timelineArtifactVideo(const QString &stableId, const TimelineEvent *event,
                                  const TimelineReadContext &context)
{
    // The returned flag is not needed: the map already tells the outcome through "available" and
    // the error entries.
    QVariantMap result = defaultVideoArtifactResult(stableId);
    inspectVideo(stableId, event, context, &result);
    return result;
}

QVariantMap timelineVideoClip(const QString &stableId, const TimelineEvent *event,
                              const RecordingMapping &mapping, qint64 clipDurationMs)
{
    // The defaults need no event, so a null one still yields a complete map, with the error that
    // placeClip records.
    QVariantMap result = clipDefaults(stableId, mapping);
    placeClip(event, mapping, clipDurationMs, &result);
    return result;
}
