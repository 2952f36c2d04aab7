/*
 * Builds the map that describes the preview of one evidence row. timelineEvidencePreview starts
 * from defaults, reads the row and either hands a video over to timelineArtifactVideo or lets
 * showPreview fetch the bytes, compare them with the recorded hash and offer them as image or
 * text. The steps share that one result map: a step that fails writes its reason under "error" and
 * returns false, and what earlier steps inserted stays. Sizes are checked against the limit before
 * the bytes are loaded, and content enters the map only after the hash verdict.
 */
#include "review/models/timelinepreview.h"

#include "foundation/filedigests.h"
#include "review/models/evidenceartifactpaths.h"
#include "review/models/reviewpaths.h"
#include "review/models/timelineevidencerow.h"
#include "review/models/timelinevideo.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlDatabase>
#include <QStringList>
#include <QtEndian>

namespace {

// Holds for a stored image and for a file alike; exactly this many bytes still pass, one more does
// not.
constexpr qint64 ArtifactLimit = 33554432;
constexpr qint64 TextLimit = 1048576;
// Both limits apply together: 16384 x 2441 is 39,993,344 pixels and passes, 16384 x 2442 is
// 40,009,728 and fails although both sides are allowed.
constexpr quint32 LargestSide = 16384;
constexpr quint64 LargestArea = 40000000;
constexpr QByteArrayView PngSignature("\x89PNG\r\n\x1a\n", 8);
constexpr QByteArrayView ByteOrderMark("\xEF\xBB\xBF", 3);

// The types are compared after upper-casing, so an entry in these lists must be in upper case to
// match.
const QStringList ImageTypes{QStringLiteral("SCREENSHOT"), QStringLiteral("REGIONSHOT"),
                             QStringLiteral("PAGESHOT"), QStringLiteral("AUTOSCROLLPAGESHOT"),
                             QStringLiteral("DIVAUTOSCROLLPAGESHOT")};
const QStringList TextTypes{QStringLiteral("ROBOTS"),
                            QStringLiteral("SITEMAP"),
                            QStringLiteral("WHOIS"),
                            QStringLiteral("PAGESOURCE"),
                            QStringLiteral("AUTOSCROLLPAGESOURCE"),
                            QStringLiteral("DIVAUTOSCROLLPAGESOURCE")};
// A page source kept with its shot: the file tells which of the two the row holds.
const QStringList SourceShotTypes{QStringLiteral("AUTOSCROLLPAGESOURCEPAGESHOT"),
                                  QStringLiteral("DIVAUTOSCROLLPAGESOURCEPAGESHOT")};

// Records why there is no preview; false, so that a step can end with it.
bool fail(QVariantMap *result, const QString &message)
{
    result->insert(QStringLiteral("error"), message);
    return false;
}

bool failWith(QString *error, const QString &message)
{
    *error = message;
    return false;
}

QString byteLimitText(const char *message)
{
    // The message must contain %1; the limit appears there as plain digits, 33554432.
    return QString::fromLatin1(message).arg(ArtifactLimit);
}

bool readPreviewRow(const QString &stableId, const TimelineEvent &event,
                    const QSqlDatabase &database, EvidenceArtifactRow *row, QVariantMap *result)
{
    QString error;
    // The image length is asked for here because previewBytes chooses between the database and the
    // file by it.
    switch (readEvidenceArtifactRow(database, event.evidenceRowId, true, row, &error)) {
    case EvidenceRowRead::Read:
        return true;
    case EvidenceRowRead::ColumnsFailed:
        return fail(result, error);
    case EvidenceRowRead::PrepareFailed:
        // Both texts go in with a single arg call, so a "%2" inside the ID is not taken for the
        // placeholder of the error.
        return fail(
            result,
            QStringLiteral("Cannot prepare evidence preview '%1': %2").arg(stableId, error));
    case EvidenceRowRead::ExecFailed:
        return fail(result,
                    QStringLiteral("Cannot read evidence preview '%1': %2").arg(stableId, error));
    // There is no SQL error text for this outcome, so it leaves the switch for a message that
    // names the ID alone.
    case EvidenceRowRead::NotUnique:
        break;
    }
    return fail(result, QStringLiteral("Evidence preview '%1' is not unique").arg(stableId));
}

// The stored image, whose length was measured before it is loaded.
bool readStoredImage(const QString &stableId, const QSqlDatabase &database, qint64 rowId,
                     qint64 length, QByteArray *bytes, QVariantMap *result)
{
    QVariantList values;
    QString error;
    // The Image column is named without a check: previewBytes comes here only for a length above
    // 0, which readEvidenceArtifactRow reports only when the column exists.
    switch (readRowById(database, QStringLiteral("SELECT Image FROM Evidence WHERE ID=?"), rowId,
                        &values, &error)) {
    case EvidenceRowRead::Read:
        break;
    case EvidenceRowRead::NotUnique:
        return fail(result,
                    QStringLiteral("Evidence image preview '%1' is not unique").arg(stableId));
    // readRowById does not return ColumnsFailed; it is listed so that the switch covers the whole
    // enum.
    case EvidenceRowRead::ColumnsFailed:
    case EvidenceRowRead::PrepareFailed:
    case EvidenceRowRead::ExecFailed:
        return fail(
            result,
            QStringLiteral("Cannot read evidence image preview '%1': %2").arg(stableId, error));
    }
    *bytes = values.value(0).toByteArray();
    // The length comes from an earlier statement. A value of another size is not the one that was
    // held against the limit, so it is refused and the buffer emptied.
    if (bytes->size() == length)
        return true;
    bytes->clear();
    return fail(result, QStringLiteral("Evidence image preview has an invalid byte count"));
}

bool readArtifactFile(const QString &databasePath, const EvidenceArtifactRow &row,
                      QByteArray *bytes, QVariantMap *result)
{
    QString relative;
    QString error;
    // The recorded path is first turned into one relative to the acquisition, using the evidence
    // ID as well; a path that cannot be turned ends the preview with the error given.
    if (!acquisitionRelativeEvidencePath(row.filePath, row.evidenceId, &relative, &error))
        return fail(result, error);
    switch (readEvidencePreviewArtifact(databasePath, relative, bytes, &error)) {
    case ArtifactReadResult::Read:
        return true;
    // This outcome comes without an error text, so the message is worded here; for Failed the text
    // is passed on.
    case ArtifactReadResult::Missing:
        return fail(result, QStringLiteral("Evidence preview artifact is not present in the "
                                           "extracted acquisition"));
    case ArtifactReadResult::Failed:
        break;
    }
    return fail(result, error);
}

// An image from its stored bytes when the row holds them, otherwise from its file.
bool previewBytes(const QString &stableId, const TimelineEvent &event,
                  const TimelineReadContext &context, PreviewKind kind,
                  const EvidenceArtifactRow &row, QByteArray *bytes, QVariantMap *result)
{
    if (kind == PreviewKind::Image && row.imageLength > ArtifactLimit) {
        // The size is reported although the image is refused, and the image itself is never
        // loaded.
        result->insert(QStringLiteral("byteCount"), row.imageLength);
        return fail(result, byteLimitText("Evidence image preview exceeds the %1 byte limit"));
    }
    // A length of 0 stands for a NULL, an empty image or a missing column, and in those cases the
    // file is used. A text preview takes the file even when the row holds an image.
    if (kind == PreviewKind::Image && row.imageLength > 0)
        return readStoredImage(stableId, context.evidence, event.evidenceRowId, row.imageLength,
                               bytes, result);
    return readArtifactFile(context.evidenceDbPath, row, bytes, result);
}

void offerImage(const QByteArray &bytes, QVariantMap *result)
{
    result->insert(QStringLiteral("available"), true);
    // Built in place: the text of a 32 MiB image is 89 MB, and each copy of it costs.
    const QByteArray encoded = bytes.toBase64();
    // The media type can be fixed because showPreview calls this only after isAcceptablePngImage
    // has accepted the bytes.
    const QLatin1String prefix("data:image/png;base64,");
    QString url;
    // Reserving the final length lets both appends write without growing the string. Base64 makes
    // 4 characters of 3 bytes, so 33,554,432 bytes become 44,739,244 characters of two bytes each.
    url.reserve(prefix.size() + encoded.size());
    url.append(prefix).append(QLatin1String(encoded));
    result->insert(QStringLiteral("dataUrl"), url);
    result->insert(QStringLiteral("returnedByteCount"), qint64(bytes.size()));
}

void offerText(const QByteArray &bytes, QVariantMap *result)
{
    QByteArray taken = bytes.left(TextLimit);
    // Counted before the byte order mark is removed, so that a short file is not reported as cut:
    // 10 bytes with a mark return 10 of 10, although 7 of them become text.
    const qint64 returned = taken.size();
    if (taken.startsWith(ByteOrderMark))
        taken.remove(0, ByteOrderMark.size());
    result->insert(QStringLiteral("available"), true);
    result->insert(QStringLiteral("text"), QString::fromUtf8(taken));
    result->insert(QStringLiteral("returnedByteCount"), returned);
    // For example, a file of 1,048,577 bytes returns 1,048,576 and is marked as truncated.
    result->insert(QStringLiteral("truncated"), returned < bytes.size());
}

void showPreview(const QString &stableId, const TimelineEvent &event,
                 const TimelineReadContext &context, const EvidenceArtifactRow &row,
                 PreviewKind kind, QVariantMap *result)
{
    const bool image = kind == PreviewKind::Image;
    // Set before anything is read, so that a failing preview still tells its kind.
    result->insert(QStringLiteral("kind"),
                   image ? QStringLiteral("image") : QStringLiteral("text"));
    result->insert(QStringLiteral("mimeType"), image
                                                   ? QStringLiteral("image/png")
                                                   : QStringLiteral("text/plain; charset=utf-8"));
    QByteArray bytes;
    // The reason is already in the map, next to the kind and the media type.
    if (!previewBytes(stableId, event, context, kind, row, &bytes, result))
        return;
    // The size of the whole artifact, not of the part shown. Like the verdict below, it stays in
    // the map when the content is withheld.
    result->insert(QStringLiteral("byteCount"), qint64(bytes.size()));
    bool passed = false;
    result->insert(QStringLiteral("integrity"),
                   sha256IntegrityVerdict(row.recordedSha256, bytes, &passed));
    // The hash is judged before the content is looked at, so a changed image is reported as a
    // mismatch and not as a bad PNG. Bytes without a usable recorded hash pass as "unverified".
    if (!passed) {
        fail(result, QStringLiteral("Evidence preview SHA2-256 integrity check failed"));
    } else if (!image) {
        offerText(bytes, result);
    } else if (isAcceptablePngImage(bytes)) {
        offerImage(bytes, result);
    } else {
        fail(result,
             QStringLiteral("Evidence image preview has an invalid PNG header or dimensions"));
    }
}

} // namespace

PreviewKind evidencePreviewKind(const QString &type, const QString &fileName)
{
    // Must be the same normalising the lists are written for: " Screenshot " becomes "SCREENSHOT"
    // and is found.
    const QString key = type.trimmed().toUpper();
    if (ImageTypes.contains(key))
        return PreviewKind::Image;
    if (TextTypes.contains(key))
        return PreviewKind::Text;
    // With one of these types "page.PNG" is an image, while "page.html" or an empty name is text.
    if (SourceShotTypes.contains(key))
        return fileName.endsWith(QLatin1String(".png"), Qt::CaseInsensitive) ? PreviewKind::Image
                                                                             : PreviewKind::Text;
    // Not an error: an unknown type simply has no preview.
    return PreviewKind::None;
}

ArtifactReadResult readEvidencePreviewArtifact(const QString &databasePath,
                                               const QString &relativePath, QByteArray *bytes,
                                               QString *error)
{
    bytes->clear();
    // The recorded path is resolved against the folder that holds the database, wherever that
    // folder lies now.
    const QString root = QFileInfo(databasePath).absolutePath();
    const QString candidate = root + QLatin1Char('/') + relativePath;
    // A dangling link is no artifact either.
    if (!QFileInfo::exists(candidate))
        return ArtifactReadResult::Missing;
    // The root is resolved as well, because the comparison below needs links followed on both
    // sides. Otherwise an acquisition opened through a linked folder would seem not to contain its
    // own files.
    QString canonicalRoot = QFileInfo(root).canonicalFilePath();
    if (canonicalRoot.isEmpty())
        canonicalRoot = root;
    const QString canonical = QFileInfo(candidate).canonicalFilePath();
    // Resolving removes links and ".." parts, so a path that leads out of the folder shows its
    // real place here and is refused.
    if (canonical.isEmpty() || !isPathWithinRoot(canonical, canonicalRoot)) {
        failWith(error,
                 QStringLiteral("Evidence preview artifact resolves outside the acquisition"));
        return ArtifactReadResult::Failed;
    }
    // The resolved path is passed on, so the path that was checked is also the one that is opened.
    return readBoundedRegularFile(canonical, bytes, error) ? ArtifactReadResult::Read
                                                           : ArtifactReadResult::Failed;
}

bool readBoundedRegularFile(const QString &canonicalPath, QByteArray *bytes, QString *error)
{
    bytes->clear();
    // Measured once; what is read must be what was measured.
    const PathFacts facts = pathFacts(canonicalPath);
    if (!facts.regularFile)
        return failWith(error, QStringLiteral("Evidence preview artifact is not a regular file"));
    // Tested before the buffer is allocated, as the size decides how large it gets. A negative
    // size is refused with the same message.
    if (facts.size < 0 || facts.size > ArtifactLimit)
        return failWith(error,
                        byteLimitText("Evidence preview artifact exceeds the %1 byte limit"));
    QFile file(canonicalPath);
    if (!file.open(QIODevice::ReadOnly))
        return failWith(error,
                        QStringLiteral("Cannot open evidence preview artifact read-only: %1")
                            .arg(file.errorString()));
    // One byte more than measured, so that a file that grew since is told from one that did
    // not; never more than the limit and that byte.
    QByteArray read(facts.size + 1, Qt::Uninitialized);
    // With 100 bytes measured the buffer holds 101. A file that has grown to 150 returns 101, one
    // cut to 80 returns 80, and neither equals 100. An empty file returns 0 and is accepted.
    const qint64 count = file.read(read.data(), read.size());
    if (count < 0)
        return failWith(
            error,
            QStringLiteral("Cannot read evidence preview artifact: %1").arg(file.errorString()));
    if (count != facts.size)
        return failWith(
            error, QStringLiteral("Evidence preview artifact changed or exceeded its read limit"));
    // Drops the spare byte, which was never filled.
    read.resize(count);
    *bytes = read;
    return true;
}

bool isAcceptablePngImage(const QByteArray &bytes)
{
    // 33 bytes are the signature (8) and a whole IHDR chunk: length (4), type (4), data (13) and
    // checksum (4). Nothing is decoded, so an image with huge dimensions is turned away before its
    // pixels are unpacked.
    if (!bytes.startsWith(PngSignature) || bytes.size() < 33)
        return false;
    // After the 8 signature bytes come the chunk's length at 8 and its type at 12; its data starts
    // at 16 with the width, followed by the height at 20.
    if (readBigEndian32(bytes, 8) != 13 || bytes.mid(12, 4) != "IHDR")
        return false;
    const quint32 width = readBigEndian32(bytes, 16);
    const quint32 height = readBigEndian32(bytes, 20);
    return width >= 1 && width <= LargestSide && height >= 1 && height <= LargestSide
           && quint64(width) * height <= LargestArea;
}

quint32 readBigEndian32(const QByteArray &bytes, qsizetype offset)
{
    // Subtracting from the size avoids an overflow of offset + 4. With 33 bytes the last valid
    // offset is 29; with fewer than 4 bytes the bound is negative and no offset passes. The 0
    // returned then fails the tests in isAcceptablePngImage, which wants a length of 13 and sides
    // of at least 1.
    if (offset < 0 || offset > bytes.size() - 4)
        return 0;
    return qFromBigEndian<quint32>(bytes.constData() + offset);
}

QString sha256IntegrityVerdict(const QString &recordedHash, const QByteArray &bytes, bool *passed)
{
    // isRecordedSha256 accepts no surrounding blanks, so they are removed first.
    const QString recorded = recordedHash.trimmed();
    if (!isRecordedSha256(recorded)) {
        *passed = true;
        return QStringLiteral("unverified");
    }
    const FileDigests::Result digest = FileDigests::ofBytes(bytes, FileDigests::Sha2_256);
    *passed = digest.ok && digest.sha2_256.compare(recorded, Qt::CaseInsensitive) == 0;
    // A digest that could not be computed is also reported as "mismatch" here; hashVideoArtifact
    // keeps the two apart.
    return *passed ? QStringLiteral("verified") : QStringLiteral("mismatch");
}

QVariantMap timelineEvidencePreview(const QString &stableId, const TimelineEvent *event,
                                    const TimelineReadContext &context)
{
    QVariantMap result = defaultPreviewResult(stableId);
    if (!event) {
        fail(&result, QStringLiteral("Timeline event '%1' is not available").arg(stableId));
        return result;
    }
    // An event of another source is no failure, so no error is recorded.
    if (event->kind != EvidenceSource)
        return result;
    EvidenceArtifactRow row;
    if (!readPreviewRow(stableId, *event, context.evidence, &row, &result))
        return result;
    // Set before the kind is known, so that evidence without a preview still shows its names.
    result.insert(QStringLiteral("fileName"), row.fileName);
    result.insert(QStringLiteral("displayName"),
                  evidenceArtifactDisplayName(context.evidenceDbPath, row.filePath, row.evidenceId,
                                              row.fileName));
    // A video is offered only through its own checks; what was read here is dropped.
    if (isVideoEvidence(row.type, row.fileName, row.filePath))
        return timelineArtifactVideo(stableId, event, context);
    const PreviewKind kind = evidencePreviewKind(row.type, row.fileName);
    // For None the map goes back with the names added and no error.
    if (kind != PreviewKind::None)
        showPreview(stableId, *event, context, row, kind, &result);
    return result;
}
