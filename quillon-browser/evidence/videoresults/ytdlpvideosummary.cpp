/*
 * Adds what is known about a yt-dlp download to an existing JSON evidence summary and derives a
 * readable name for the media file. Writing goes through memory: the summary is read and parsed,
 * one top-level section is built from the media record, the information JSON and the embedded
 * items, and the whole document is then saved over the old one. Sections without content are left
 * out instead of being stored empty. The naming function is independent of this and touches no
 * file content.
 */
#include "evidence/videoresults/ytdlpvideosummary.h"

#include "evidence/videoresults/ytdlpembeddedresults.h"

#include "foundation/checkedsavefile.h"

#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>

#include <algorithm>
#include <utility>

namespace {

// The information JSON's fields worth showing, with their labels, in order.
const std::pair<const char *, const char *> MetadataFields[] = {
    {"id", "ID"},
    {"title", "Title"},
    {"fulltitle", "Full title"},
    {"description", "Description"},
    {"uploader", "Uploader"},
    {"uploader_id", "Uploader ID"},
    {"channel", "Channel"},
    {"channel_id", "Channel ID"},
    {"channel_url", "Channel URL"},
    {"webpage_url", "Webpage URL"},
    {"original_url", "Original URL"},
    {"extractor", "Extractor"},
    {"extractor_key", "Extractor key"},
    {"duration", "Duration"},
    {"duration_string", "Duration text"},
    {"timestamp", "Timestamp"},
    {"upload_date", "Upload date"},
    {"release_date", "Release date"},
    {"live_status", "Live status"},
    {"availability", "Availability"},
    {"view_count", "View count"},
    {"like_count", "Like count"},
    {"comment_count", "Comment count"},
    {"age_limit", "Age limit"},
    {"language", "Language"},
    {"categories", "Categories"},
    {"tags", "Tags"},
    {"format_id", "Format ID"},
    {"format", "Format"},
    {"ext", "Extension"},
    {"resolution", "Resolution"},
    {"width", "Width"},
    {"height", "Height"},
    {"fps", "FPS"},
    {"vcodec", "Video codec"},
    {"acodec", "Audio codec"},
    {"filesize", "File size"},
    {"filesize_approx", "Approximate file size"},
    {"protocol", "Protocol"},
};

// Each of these fields is an object keyed by language; only its keys reach the summary, not the
// track details.
const std::pair<const char *, const char *> LanguageLists[] = {
    {"subtitles", "Available manual subtitle languages"},
    {"automatic_captions", "Available automatic subtitle languages"},
    {"requested_subtitles", "Requested subtitle languages"},
};

QJsonArray sortedKeys(const QJsonObject &object)
{
    QStringList keys = object.keys();
    // Case is ignored for the order; keys that differ only in case keep the order in which keys()
    // gave them.
    std::stable_sort(keys.begin(), keys.end(), [](const QString &a, const QString &b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
    return QJsonArray::fromStringList(keys);
}

QJsonObject metadataSummary(const QJsonObject &info)
{
    QJsonObject metadata;
    for (const auto &[field, label] : MetadataFields) {
        const QJsonValue value = info.value(QLatin1String(field));
        // Only absent and null fields are dropped. A view count of 0, a false or an empty string
        // is a recorded value and stays.
        if (!value.isUndefined() && !value.isNull())
            metadata.insert(QLatin1String(label), value);
    }
    for (const auto &[field, label] : LanguageLists) {
        // toObject() turns a missing or null field into an empty object, which yields no languages
        // and therefore no entry.
        const QJsonArray languages = sortedKeys(info.value(QLatin1String(field)).toObject());
        if (!languages.isEmpty())
            metadata.insert(QLatin1String(label), languages);
    }
    return metadata;
}

// The attempts of the last collection status item that has any.
QJsonArray collectionAttempts(const QJsonArray &embedded)
{
    QJsonArray attempts;
    for (const QJsonValue &value : embedded) {
        const QJsonObject item = value.toObject();
        if (item.value(QStringLiteral("Artifact type")).toString() != YtDlpCollectionStatusType)
            continue;
        const QJsonArray found = item.value(QStringLiteral("Content"))
                                     .toObject()
                                     .value(QStringLiteral("Attempts"))
                                     .toArray();
        // An item with an empty list does not wipe an earlier result: with two attempts in the
        // first status item and none in the second, the two are returned.
        if (!found.isEmpty())
            attempts = found;
    }
    return attempts;
}

QJsonObject ytDlpInformation(const YtDlpOutputFile &video, const QJsonObject &info,
                             const QJsonArray &embedded, const QString &sourceUrl)
{
    QJsonObject result{{QStringLiteral("Artifact type"), video.artifactType}};
    insertYtDlpCreatedBy(&result, video.createdByFlags);
    result.insert(QStringLiteral("Generator"), QStringLiteral("yt-dlp"));
    // A given address made of nothing but spaces counts as missing, so the page address from the
    // information JSON takes its place.
    const QString source = sourceUrl.trimmed().isEmpty()
                               ? info.value(QStringLiteral("webpage_url")).toString()
                               : sourceUrl.trimmed();
    if (!source.isEmpty())
        result.insert(QStringLiteral("Source URL"), source);
    // This list is fixed and the same for every video; the options behind this particular file are
    // passed on separately through createdByFlags.
    result.insert(QStringLiteral("Requested output flags"),
                  QJsonArray{QStringLiteral("--dump-json"), QStringLiteral("--write-info-json"),
                             QStringLiteral("--write-subs"), QStringLiteral("--write-auto-subs"),
                             QStringLiteral("--write-description")});
    const QJsonObject metadata = metadataSummary(info);
    if (!metadata.isEmpty())
        result.insert(QStringLiteral("Metadata"), metadata);
    if (!embedded.isEmpty())
        result.insert(QStringLiteral("Embedded flag results"), embedded);
    // The attempts are repeated here for direct access; they also remain inside the embedded items
    // they were taken from.
    const QJsonArray attempts = collectionAttempts(embedded);
    if (!attempts.isEmpty())
        result.insert(QStringLiteral("Collection attempts"), attempts);
    return result;
}

// Returns false in every case, so a caller can record the reason and leave in one statement; a
// null error is allowed.
bool fail(QString *error, const QString &reason)
{
    if (error)
        *error = reason;
    return false;
}

} // namespace

bool writeYtDlpVideoSummary(const QString &summaryPath, const YtDlpOutputFile &video,
                            const QJsonObject &info, const QJsonArray &embedded,
                            const QString &sourceUrl, QString *error)
{
    QFile input(summaryPath);
    if (!input.open(QIODevice::ReadOnly))
        return fail(error, input.errorString());
    QJsonParseError parsing{};
    const QJsonDocument document = QJsonDocument::fromJson(input.readAll(), &parsing);
    // Closed before the replacement below, since an open handle on the same path can block it on
    // Windows.
    input.close();
    // Covers two cases: text that does not parse, reported with the parser's message, and valid
    // JSON such as an array, which has no parser message and gets its own text.
    if (!document.isObject())
        return fail(error, parsing.error != QJsonParseError::NoError
                               ? parsing.errorString()
                               : QStringLiteral("the summary is not a JSON object"));
    QJsonObject summary = document.object();
    // insert() overwrites the value under an existing key, so a repeated run does not pile up
    // sections, and the other members of the summary are carried over.
    summary.insert(QStringLiteral("YT-DLP Information"),
                   ytDlpInformation(video, info, embedded, sourceUrl));
    const QByteArray bytes = QJsonDocument(summary).toJson(QJsonDocument::Indented);
    QString reason;
    if (!CheckedSaveFile::replace(summaryPath, bytes, &reason))
        return fail(error, reason);
    if (error)
        error->clear();
    return true;
}

QString videoDisplayName(const QString &mediaPath, const QJsonObject &info,
                         const QString &fallbackTitle)
{
    const QFileInfo media(mediaPath);
    // A candidate title of only white space is passed over, but the chosen one is used untrimmed.
    QString title = info.value(QStringLiteral("title")).toString();
    if (title.trimmed().isEmpty())
        title = info.value(QStringLiteral("fulltitle")).toString();
    if (title.trimmed().isEmpty())
        title = fallbackTitle;
    if (title.trimmed().isEmpty())
        return media.fileName();
    // suffix() is the part after the last dot. For "x.mp4" the title "Talk" becomes "Talk.mp4",
    // "Talk.MP4" stays as it is, and "Part 2.0" becomes "Part 2.0.mp4".
    const QString extension = media.suffix();
    if (!extension.isEmpty()
        && !title.endsWith(QLatin1Char('.') + extension, Qt::CaseInsensitive))
        title += QLatin1Char('.') + extension;
    return title;
}
