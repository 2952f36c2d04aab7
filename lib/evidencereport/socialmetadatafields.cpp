/*
 * Reduces the raw JSON of captured metadata fields to a form with limited texts, candidates and
 * provenance, and holds the tables that name the fields and their report labels. The method
 * normalize walks a table instead of the input, so keys the table lacks fall away. For each row it
 * filters the candidates, lets isKeptField judge the field together with them, and has
 * normalizeField write the result. The shared state is constant: the marker, and tables built on
 * first use. Normalise raw input once, since a second pass would lose the omitted counts written
 * by the first.
 */
#include "evidencereport/socialmetadatafields.h"

#include <QSet>

#include <cmath>

namespace {

// Longest texts in UTF-16 units, not counting the marker that a cut adds. PathElementLimit is the
// exception: it counts the elements of one jsonPath.
const int StatusLimit = 64;
const int ValueLimit = 1024;
const int DetailLimit = 128;
const int ProvenanceTextLimit = 512;
const int PathTextLimit = 256;
const int PathElementLimit = 64;

// Copied to a normalised field only when the source has them, so a missing unit stays missing
// instead of turning into an empty text.
const char *const DetailKeys[] = {"rawValue", "unit", "precision", "utc"};

QString text(const char *key)
{
    return QString::fromLatin1(key);
}

// Zero and false count as content: 0 becomes "0" and false becomes "false", so a post with no
// likes keeps its count. Null, arrays, objects, fractions such as 1.5 and strings of spaces count
// as blank.
bool hasNonBlankScalar(const QJsonObject &object, const char *key)
{
    return !SocialMetadataFields::scalarText(object.value(text(key))).trimmed().isEmpty();
}

// A value that is not a number gives 0, so callers first test that the member is there or is a
// number. Decimals are dropped: 3.9 becomes 3.
qint64 integerOf(const QJsonValue &value)
{
    return value.isDouble() ? static_cast<qint64>(value.toDouble()) : 0;
}

} // namespace

// Set up with the program's other static objects, so code that runs during the static
// initialisation of another source file must not count on it.
const QString SocialMetadataFields::TruncationMarker =
    QStringLiteral("\u2026 [truncated; see metadata artifact]");

// Built on the first call and kept until the program ends, like the tables below, so references
// and row pointers into it outlast the call.
const QVector<SocialMetadataField> &SocialMetadataFields::profileDetailFields()
{
    static const QVector<SocialMetadataField> table = {
        {"kind", "Kind (raw platform name)", 2}, {"text", "Text", 2}};
    return table;
}

const QVector<SocialMetadataField> &SocialMetadataFields::reactionFields()
{
    static const QVector<SocialMetadataField> table = {
        {"reactionId", "ID", 3}, {"name", "Name", 2}, {"count", "Count", 4}};
    return table;
}

// Keys such as originalWidth also stand in targetFields with a different label, so a row must be
// looked up in the table that belongs to its data.
const QVector<SocialMetadataField> &SocialMetadataFields::mediaItemFields()
{
    static const QVector<SocialMetadataField> table = {
        {"mediaId", "ID", 3},
        {"mediaType", "Type (raw platform name)", 2},
        {"mediaTypeCode", "Type (raw platform code)", 4},
        {"accessibilityCaption", "Accessibility caption", 2},
        {"width", "Image width (pixels)", 4},
        {"height", "Image height (pixels)", 4},
        {"originalWidth", "Source width (pixels)", 4},
        {"originalHeight", "Source height (pixels)", 4},
        {"ownerId", "Owner ID", 3}};
    return table;
}

// This order decides the order of the printed rows, because QJsonObject sorts its keys and cannot
// carry one. Of the 84 rows, 24 are media keys that normalize skips. A post document can show 36
// of the other 60 and a profile document 27; username, displayName and profileUrl are in both
// groups.
const QVector<SocialMetadataField> &SocialMetadataFields::targetFields()
{
    static const QVector<SocialMetadataField> table = {
        {"postId", "Post ID", 0},
        {"postShortcode", "Post shortcode", 0},
        {"authorId", "Author ID", 0},
        {"authorSecondaryId", "Author secondary ID", 0},
        {"username", "Username", 0},
        {"displayName", "Display name", 0},
        {"profileUrl", "Profile URL", 0},
        {"publishedAt", "Publication UTC", 1},
        {"postText", "Post text", 2},
        {"textLanguage", "Text language", 2},
        {"isAd", "Advertisement", 5},
        {"privateItem", "Private post", 5},
        {"duetEnabled", "Duet enabled", 5},
        {"stitchEnabled", "Stitch enabled", 5},
        {"shareEnabled", "Sharing enabled", 5},
        {"authorSignature", "Author signature", 2},
        {"authorVerified", "Author verified", 5},
        {"authorPrivate", "Author private account", 5},
        {"likeCount", "Post likes (count)", 4},
        {"commentCount", "Post comments (count)", 4},
        {"shareCount", "Post shares (count)", 4},
        {"viewCount", "Post views (count)", 4},
        {"saveCount", "Post saves (count)", 4},
        {"repostCount", "Post reposts (count)", 4},
        {"authorFollowerCount", "Author followers (count)", 4},
        {"authorFollowingCount", "Author following (count)", 4},
        {"authorFriendCount", "Author friends (count)", 4},
        {"authorReceivedLikeCount", "Author received likes (count)", 4},
        {"authorVideoCount", "Author videos (count)", 4},
        {"authorLikedPostCount", "Author liked posts (count)", 4},
        {"videoId", "Video ID", 3},
        {"videoDuration", "Video duration (seconds)", 4},
        {"videoWidth", "Video width (pixels)", 4},
        {"videoHeight", "Video height (pixels)", 4},
        {"videoFormat", "Video format", 2},
        {"videoCodec", "Video codec", 2},
        {"videoBitrate", "Video bitrate (bits/second)", 4},
        {"videoRatio", "Video ratio", 2},
        {"videoQuality", "Video quality", 2},
        {"videoSize", "Video size (bytes)", 4},
        {"musicId", "Music ID", 3},
        {"musicTitle", "Music title", 2},
        {"musicAuthor", "Music author", 2},
        {"musicDuration", "Music duration (seconds)", 4},
        {"musicOriginal", "Original music", 5},
        {"musicCopyrighted", "Copyrighted music", 5},
        {"audience", "Audience", 2},
        {"reactionCount", "Post reactions (count)", 4},
        {"attachmentCount", "Attachments reported by platform (count)", 4},
        {"originalWidth", "Post source width (pixels)", 4},
        {"originalHeight", "Post source height (pixels)", 4},
        {"carouselMediaCount", "Carousel media (count)", 4},
        {"mediaTypeCode", "Media type (raw platform code)", 4},
        {"productType", "Product type", 2},
        {"accessibilityCaption", "Accessibility caption", 2},
        {"captionEdited", "Caption edited", 5},
        {"paidPartnership", "Paid partnership", 5},
        {"shareCountDisabled", "Share count disabled", 5},
        {"mediaSharingDisabled", "Media sharing disabled", 5},
        {"likeAndViewCountsDisabled", "Like and view counts disabled", 5},
        {"profileId", "Profile ID", 3},
        {"profileSecondaryId", "Profile secondary ID", 3},
        {"profileBiography", "Biography", 2},
        {"profileVerified", "Profile verified", 5},
        {"profilePrivate", "Private profile", 5},
        {"profileFollowerCount", "Profile followers (count)", 4},
        {"profileFollowingCount", "Profile following (count)", 4},
        {"profileFriendCount", "Profile friends (count)", 4},
        {"profileReceivedLikeCount", "Profile received likes (count)", 4},
        {"profileVideoCount", "Profile videos (count)", 4},
        {"profileLikedPostCount", "Profile liked posts (count)", 4},
        {"profileFavoritesPublic", "Favorites visibility flag", 5},
        {"profilePostCount", "Profile posts (count)", 4},
        {"profileReelCount", "Profile reels (count)", 4},
        {"profileAccountType", "Profile account type (raw platform code)", 4},
        {"profileBusiness", "Business profile", 5},
        {"profileProfessional", "Professional profile", 5},
        {"profileCategory", "Profile category", 2},
        {"profileExternalUrl", "External website (observed text)", 2},
        {"profileStreet", "Profile street", 2},
        {"profileCity", "Profile city", 2},
        {"profilePostalCode", "Profile postal code", 2},
        {"profileAlternateName", "Alternate name", 2},
        {"profileStatusText", "Profile status", 2},
    };
    return table;
}

// A new media row in targetFields needs its key here too, or normalize lets it through among the
// ordinary fields. Whole keys are compared, so authorVideoCount is not a media field.
bool SocialMetadataFields::isMediaField(const QString &key)
{
    static const QSet<QString> keys = {
        "videoId", "videoDuration", "videoWidth", "videoHeight", "videoFormat", "videoCodec",
        "videoBitrate", "videoRatio", "videoQuality", "videoSize", "musicId", "musicTitle",
        "musicAuthor", "musicDuration", "musicOriginal", "musicCopyrighted", "originalWidth",
        "originalHeight", "attachmentCount", "carouselMediaCount", "mediaTypeCode",
        "productType", "accessibilityCaption", "mediaSharingDisabled"};
    return keys.contains(key);
}

// The prefix alone decides, so a new key starting with "profile" lands in profile documents and
// leaves post documents without a change here. The exception for profileUrl lets isDocumentField
// admit it for both.
bool SocialMetadataFields::isProfileField(const QString &key)
{
    return key.startsWith(QLatin1String("profile")) && key != QLatin1String("profileUrl");
}

bool SocialMetadataFields::isDocumentField(const QString &key, const bool profile)
{
    // Media keys are ruled out before the document kind matters. After that likeCount passes only
    // for a post, profileCity only for a profile, and username for both. No table is consulted, so
    // an unknown key passes for a post.
    if (isMediaField(key))
        return false;
    if (!profile)
        return !isProfileField(key);
    return isProfileField(key) || key == QLatin1String("username")
           || key == QLatin1String("displayName") || key == QLatin1String("profileUrl");
}

// The pointer leads to a shared static table, so the caller must not delete it.
const QVector<SocialMetadataField> *
SocialMetadataFields::collectionFields(const QString &collection)
{
    if (collection == QLatin1String("media"))
        return &mediaItemFields();
    if (collection == QLatin1String("reactions"))
        return &reactionFields();
    if (collection == QLatin1String("profileDetails"))
        return &profileDetailFields();
    return nullptr;
}

// The result points into specs and is valid only while that vector lives unchanged, so do not pass
// a temporary. With duplicate keys the first row wins.
const SocialMetadataField *SocialMetadataFields::find(const QVector<SocialMetadataField> &specs,
                                                      const QString &key)
{
    for (const SocialMetadataField &spec : specs) {
        if (key == QLatin1String(spec.key))
            return &spec;
    }
    return nullptr;
}

QString SocialMetadataFields::scalarText(const QJsonValue &value)
{
    if (value.isBool())
        return value.toBool() ? QStringLiteral("true") : QStringLiteral("false");
    if (value.isString())
        return value.toString();
    if (!value.isDouble())
        return QString();
    // The two tests below work together: NaN fails the comparison with its own truncated value,
    // while infinity passes that one and is stopped by the range. A value of 12.0 gives "12" and
    // 1.5 gives an empty text.
    const double number = value.toDouble();
    // 2^63 itself does not fit; every double below it that is whole does.
    if (std::trunc(number) != number || number < -9223372036854775808.0
        || number >= 9223372036854775808.0)
        return QString();
    return QString::number(static_cast<qint64>(number));
}

QString SocialMetadataFields::truncate(const QJsonValue &value, const int maximum)
{
    return truncateText(value.isString() ? value.toString() : QString(), maximum);
}

QString SocialMetadataFields::truncateText(const QString &text, const int maximum)
{
    if (text.size() <= maximum)
        return text;
    // With maximum 4, three letters followed by an emoji make 5 units. The first 4 end in half of
    // the emoji, so that half is dropped and three letters plus the marker remain. The test for an
    // empty cut covers maximum 0, where there is no last character to look at.
    QString cut = text.left(maximum);
    if (!cut.isEmpty() && cut.back().isHighSurrogate())
        cut.chop(1);
    // The marker comes on top of the limit: its 36 units make a text cut at 1024 up to 1060 long.
    // Cutting such a result again at the same limit would damage the first marker and add a
    // second.
    return cut + TruncationMarker;
}

// Entries are taken by position. One that is not an object still uses one of the places and
// becomes an empty object.
QJsonArray SocialMetadataFields::compactProvenance(const QJsonArray &provenance)
{
    QJsonArray compact;
    for (int i = 0; i < provenance.size() && i < MaxEntries; ++i)
        compact.append(compactProvenanceEntry(provenance.at(i).toObject()));
    return compact;
}

QJsonObject SocialMetadataFields::compactProvenanceEntry(const QJsonObject &entry)
{
    static const char *const textKeys[] = {"kind", "snapshotProperty", "snapshotFile",
                                           "scriptId", "adapter", "sourceUrl",
                                           "capturedAtUtc", "sourceKind"};
    static const char *const numberKeys[] = {"scriptIndex", "segmentIndex",
                                             "segmentByteOffset"};
    QJsonObject compact;
    for (const char *key : textKeys) {
        // The type is tested first because truncate turns a non-string into an empty text, which
        // would look like a recorded but empty member.
        if (entry.value(text(key)).isString())
            compact.insert(text(key), truncate(entry.value(text(key)), ProvenanceTextLimit));
    }
    for (const char *key : numberKeys) {
        if (entry.value(text(key)).isDouble())
            compact.insert(text(key), integerOf(entry.value(text(key))));
    }
    // A path mixes object keys and array indexes, and each keeps its JSON type: ["items", null, 3]
    // becomes ["items", 3]. Skipped elements still count towards the limit.
    QJsonArray path;
    const QJsonArray source = entry.value(QStringLiteral("jsonPath")).toArray();
    for (int i = 0; i < source.size() && i < PathElementLimit; ++i) {
        if (source.at(i).isString())
            path.append(truncate(source.at(i), PathTextLimit));
        else if (source.at(i).isDouble())
            path.append(integerOf(source.at(i)));
    }
    if (!path.isEmpty())
        compact.insert(QStringLiteral("jsonPath"), path);
    return compact;
}

QJsonObject SocialMetadataFields::normalize(const QVector<SocialMetadataField> &specs,
                                            const QJsonObject &fields)
{
    QJsonObject result;
    for (const SocialMetadataField &spec : specs) {
        // A key absent from the input yields an empty object below, whose empty status makes
        // isKeptField refuse it.
        const QString key = text(spec.key);
        if (isMediaField(key))
            continue;
        const QJsonObject field = fields.value(key).toObject();
        QJsonArray kept;
        // Candidates are filtered before the field is judged, because a disputed field may be kept
        // on their strength alone.
        for (const QJsonValue &candidate : field.value(QStringLiteral("candidates")).toArray()) {
            if (isKeptCandidate(candidate.toObject()))
                kept.append(candidate);
        }
        if (isKeptField(field, kept))
            result.insert(key, normalizeField(field, kept));
    }
    return result;
}

// Other statuses are dropped even when a value is present, and a candidate with neither a value
// nor a raw value has nothing to print.
bool SocialMetadataFields::isKeptCandidate(const QJsonObject &candidate)
{
    const QString status = candidate.value(QStringLiteral("status")).toString();
    if (status != QLatin1String("found") && status != QLatin1String("unresolved"))
        return false;
    return hasNonBlankScalar(candidate, "value") || hasNonBlankScalar(candidate, "rawValue");
}

bool SocialMetadataFields::isKeptField(const QJsonObject &field, const QJsonArray &kept)
{
    const QString status = field.value(QStringLiteral("status")).toString();
    // A found field stands on its own value; candidates or a raw value do not make up for a blank
    // one.
    if (status == QLatin1String("found"))
        return hasNonBlankScalar(field, "value");
    // A disputed field needs no value of its own, but something must be left to show: one kept
    // candidate or a raw value.
    if (status == QLatin1String("conflict") || status == QLatin1String("unresolved"))
        return !kept.isEmpty() || hasNonBlankScalar(field, "rawValue");
    return false;
}

QJsonObject SocialMetadataFields::normalizeField(const QJsonObject &field,
                                                 const QJsonArray &kept)
{
    QJsonObject out;
    out.insert(QStringLiteral("status"), truncate(field.value(QStringLiteral("status")),
                                                  StatusLimit));
    // Written even when empty, as it may be for a disputed field, so readers find a string here
    // whatever the source type was.
    out.insert(QStringLiteral("value"),
               truncateText(scalarText(field.value(QStringLiteral("value"))), ValueLimit));
    out.insert(QStringLiteral("provenance"),
               compactProvenance(field.value(QStringLiteral("provenance")).toArray()));
    for (const char *key : DetailKeys) {
        if (field.contains(text(key)))
            out.insert(text(key), truncate(field.value(text(key)), DetailLimit));
    }
    // Needs the source field, since the provenance already written to out is shortened and no
    // longer shows how many entries there were.
    addCommonCounts(field, &out);
    QJsonArray candidates;
    for (int i = 0; i < kept.size() && i < MaxEntries; ++i)
        candidates.append(normalizeCandidate(kept.at(i).toObject()));
    if (!candidates.isEmpty())
        out.insert(QStringLiteral("candidates"), candidates);
    // Counts only candidates that passed the filter: of 9 with 6 kept, 4 are written and 2 are
    // reported as omitted.
    if (kept.size() > MaxEntries)
        out.insert(QStringLiteral("omittedCandidateCount"), kept.size() - MaxEntries);
    return out;
}

QJsonObject SocialMetadataFields::normalizeCandidate(const QJsonObject &candidate)
{
    static const char *const keys[] = {"status", "value", "rawValue", "unit", "precision", "utc"};
    QJsonObject out;
    for (const char *key : keys) {
        if (!candidate.contains(text(key)))
            continue;
        // Only the value gets the long limit; qstrcmp returns 0 for equal strings. Numbers become
        // text here, and publicationRawText relies on that because it reads rawValue as a string.
        const int limit = qstrcmp(key, "value") == 0 ? ValueLimit : DetailLimit;
        out.insert(text(key), truncateText(scalarText(candidate.value(text(key))), limit));
    }
    out.insert(QStringLiteral("provenance"),
               compactProvenance(candidate.value(QStringLiteral("provenance")).toArray()));
    addCommonCounts(candidate, &out);
    return out;
}

void SocialMetadataFields::addCommonCounts(const QJsonObject &source, QJsonObject *target)
{
    // Presence decides, not the number, so a recorded 0 is kept.
    if (source.contains(QStringLiteral("fractionalDigits")))
        target->insert(QStringLiteral("fractionalDigits"),
                       integerOf(source.value(QStringLiteral("fractionalDigits"))));
    // With 7 provenance entries, 4 are written by compactProvenance and 3 are counted here; with 4
    // or fewer the member is absent.
    const int sources = source.value(QStringLiteral("provenance")).toArray().size();
    if (sources > MaxEntries)
        target->insert(QStringLiteral("omittedSourceCount"), sources - MaxEntries);
}
