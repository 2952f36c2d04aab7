/*
 * Turns a URL into a small JSON classification that tells the platform and whether the address
 * names a single post, a profile or a share link. classifyUrl has the address normalized, splits
 * its path and offers the parts to classifyDirect, then to classifyShareOrProfile if the first
 * declines. Both write into the same object, whose status starts as "unsupported" and stays so
 * unless a branch recognizes the shape. sameTarget compares such objects later, so the keys stored
 * here have to stay in step with the ones it reads.
 */
#include "socialmetadata/socialpostmetadata.h"

#include <QHash>
#include <QSet>
#include <QUrl>
#include <QUrlQuery>

namespace {

// A missing key gives an empty string, which the id checks of the callers refuse.
QString queryItem(const QUrlQuery &query, const char *key)
{
    return query.queryItemValue(QLatin1String(key), QUrl::FullyDecoded);
}

} // namespace

QJsonObject SocialPostMetadata::classifyUrl(const QString &url)
{
    // Set first, so that each early exit still returns an object with a status. A refused URL
    // carries the status alone; a known platform with an unknown path also carries platform and
    // url.
    QJsonObject classification{{"status", "unsupported"}};
    // Identifiers are kept because some Facebook pages name their post or profile only in the
    // query.
    const QString normalized = normalizeUrl(url, true);
    if (normalized.isEmpty())
        return classification;
    // Parsed again from the normalized text, so that the code below sees the reduced query and not
    // the one passed in. The platform can't be empty here, since normalizeUrl refuses other hosts.
    const QUrl parsed(normalized, QUrl::StrictMode);
    const QString platform = platformForHost(parsed.host(QUrl::FullyDecoded));
    classification.insert(QStringLiteral("platform"), platform);
    classification.insert(QStringLiteral("url"), normalized);
    const QString path = parsed.path(QUrl::FullyDecoded);
    // Empty parts are skipped, so a trailing slash doesn't change the segment count.
    const QStringList segments = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    const QUrlQuery query(parsed);
    if (!classifyDirect(platform, segments, query, &classification))
        classifyShareOrProfile(platform, path, segments, query, &classification);
    return classification;
}

// Recognizes addresses of a single post. Nothing is written to the classification until the checks
// of the platform have passed, so a false result leaves it untouched for the next attempt.
bool SocialPostMetadata::classifyDirect(const QString &platform, const QStringList &segments,
                                        const QUrlQuery &query, QJsonObject *classification)
{
    QString type;
    QString id;
    QString username;
    const int count = segments.size();
    if (platform == QLatin1String("facebook")) {
        // The type may be filled in even if the id is then refused; it is local and is dropped
        // with the return.
        id = facebookDirectId(segments, query, &type);
        if (!isFacebookPostId(id))
            return false;
    } else if (platform == QLatin1String("instagram")) {
        // Maps the first segment to the stored type, so "/tv/AbC_1" gives the type "video" and the
        // shortcode "AbC_1". Instagram posts get no id.
        static const QHash<QString, QString> types = {
            {"p", "post"}, {"reel", "reel"}, {"tv", "video"}};
        if (count != 2 || !types.contains(segments.at(0)) || !isSafeToken(segments.at(1)))
            return false;
        classification->insert(QStringLiteral("shortcode"), segments.at(1));
        type = types.value(segments.at(0));
    } else {
        // The count is tested first because at() needs a valid index. "/@some.name/video/123"
        // gives the username "some.name", the type "video" and the id "123".
        if (count != 3 || !segments.at(0).startsWith(QLatin1Char('@'))
            || !isSafeToken(segments.at(0).mid(1))
            || (segments.at(1) != QLatin1String("video")
                && segments.at(1) != QLatin1String("photo"))
            || !isDigits(segments.at(2)))
            return false;
        type = segments.at(1);
        id = segments.at(2);
        username = segments.at(0).mid(1);
    }
    // Absent values are left out instead of being stored as empty strings.
    if (!id.isEmpty())
        classification->insert(QStringLiteral("id"), id);
    if (!username.isEmpty())
        classification->insert(QStringLiteral("username"), username);
    classification->insert(QStringLiteral("status"), QStringLiteral("direct"));
    classification->insert(QStringLiteral("type"), type);
    return true;
}

// Matches the path shapes and returns the candidate id unchecked; the caller must pass it to
// isFacebookPostId. With no matching shape the result is empty and the type is not touched.
QString SocialPostMetadata::facebookDirectId(const QStringList &segments,
                                             const QUrlQuery &query, QString *type)
{
    const int count = segments.size();
    const auto at = [&segments](int i) { return segments.at(i); };
    if (count == 3 && at(1) == QLatin1String("posts") && isSafeToken(at(0))) {
        *type = QStringLiteral("post");
        return at(2);
    }
    // "/groups/g1/permalink/55" gives the type "group_post" and the id "55".
    if (count == 4 && at(0) == QLatin1String("groups")
        && (at(2) == QLatin1String("posts") || at(2) == QLatin1String("permalink"))
        && isSafeToken(at(1))) {
        *type = QStringLiteral("group_post");
        return at(3);
    }
    // These pages carry the post in the query. Without a story_fbid the result is empty, which the
    // caller refuses.
    if (count == 1 && (at(0) == QLatin1String("permalink.php")
                       || at(0) == QLatin1String("story.php"))) {
        *type = QStringLiteral("post");
        return queryItem(query, "story_fbid");
    }
    if ((count == 1 && (at(0) == QLatin1String("watch") || at(0) == QLatin1String("video.php")))
        || (count == 2 && at(0) == QLatin1String("video")
            && at(1) == QLatin1String("video.php"))) {
        *type = QStringLiteral("video");
        return queryItem(query, "v");
    }
    if (count == 2 && at(0) == QLatin1String("reel")) {
        *type = QStringLiteral("reel");
        return at(1);
    }
    if (count == 3 && at(1) == QLatin1String("videos") && isSafeToken(at(0))) {
        *type = QStringLiteral("video");
        return at(2);
    }
    return QString();
}

// Accepts plain digits or a token starting with "pfbid", so a "/name/posts/some-title" path isn't
// taken for a post.
bool SocialPostMetadata::isFacebookPostId(const QString &id)
{
    return isDigits(id) || (id.startsWith(QLatin1String("pfbid")) && isSafeToken(id));
}

// Runs only after classifyDirect has declined. Each plain return leaves the status at
// "unsupported".
void SocialPostMetadata::classifyShareOrProfile(const QString &platform, const QString &path,
                                                const QStringList &segments,
                                                const QUrlQuery &query,
                                                QJsonObject *classification)
{
    if (segments.isEmpty())
        return;
    const QString segment = segments.first();
    // "share" counts on each platform and with any number of segments, while "t" needs exactly one
    // segment after it. No id is stored, because the address doesn't reveal the post it leads to.
    if (segment == QLatin1String("share")
        || (platform == QLatin1String("tiktok") && segments.size() == 2
            && segment == QLatin1String("t"))) {
        classification->insert(QStringLiteral("status"), QStringLiteral("share"));
        return;
    }
    // Splitting hid empty segments, so the raw path is compared too: "/name" and "/name/" pass,
    // "//name" doesn't.
    const QString alone = QLatin1Char('/') + segment;
    if (segments.size() != 1 || (path != alone && path != alone + QLatin1Char('/')))
        return;
    const QString first = segment.toLower();
    if (platform == QLatin1String("tiktok")) {
        if (!segment.startsWith(QLatin1Char('@')) || !isValidUsername(segment.mid(1), platform))
            return;
        // Stored without the "@" and in lower case, so that differently written links to one
        // profile give the same username.
        classification->insert(QStringLiteral("username"), segment.mid(1).toLower());
    } else if (first == QLatin1String("profile.php") && platform == QLatin1String("facebook")
               && isPositiveDecimal(queryItem(query, "id"))) {
        // Such a profile has an id and no username. An id like "0100" fails the test above, and
        // the ".php" ending then keeps the page from being read as a name.
        classification->insert(QStringLiteral("id"), queryItem(query, "id"));
    } else if (isNamedProfile(segment, platform, query)) {
        classification->insert(QStringLiteral("username"), first);
    } else {
        return;
    }
    classification->insert(QStringLiteral("status"), QStringLiteral("profile"));
    classification->insert(QStringLiteral("type"), QStringLiteral("profile"));
}

bool SocialPostMetadata::isNamedProfile(const QString &segment, const QString &platform,
                                        const QUrlQuery &query)
{
    const QString first = segment.toLower();
    // The name is checked as written, the reserved words in lower case, so "Login" is refused like
    // "login".
    if (!isValidUsername(segment, platform) || isReservedFirstSegment(first, platform))
        return false;
    // On Facebook a story_fbid or v in the query points to a post or video, so the segment isn't
    // taken for a profile. This relies on normalization having kept those items.
    return platform != QLatin1String("facebook")
           || (!first.endsWith(QLatin1String(".php"))
               && !query.hasQueryItem(QStringLiteral("story_fbid"))
               && !query.hasQueryItem(QStringLiteral("v")));
}

// Expects lower case, since the lookup is exact. Platforms other than Facebook get the Instagram
// list; TikTok names don't come this way because their "@" already sets them apart.
bool SocialPostMetadata::isReservedFirstSegment(const QString &first, const QString &platform)
{
    // A site page missing from these sets would be classified as a profile if its name is a valid
    // username. Entries have to be in lower case.
    static const QSet<QString> facebook = {
        "login",   "logout",    "watch",     "reel",        "reels",      "share",
        "groups",  "marketplace", "settings", "notifications", "messages", "search",
        "home",    "friends",   "pages",     "people",      "events",     "gaming",
        "business", "help",     "privacy",   "policies",    "recover",    "checkpoint",
        "dialog",  "plugins",   "ajax",      "api",         "graphql",    "photo",
        "photos",  "video",     "videos",    "stories",     "about",      "ads",
        "ad_center", "saved",   "memories",  "bookmarks",   "connect",    "reg",
        "robots.txt", "favicon.ico"};
    static const QSet<QString> instagram = {
        "accounts", "explore", "direct",    "p",       "reel",   "reels",      "tv",
        "stories",  "about",   "developer", "developers", "api", "graphql",    "oauth",
        "web",      "challenge", "privacy", "terms",   "legal",  "directory",  "static",
        "robots.txt", "favicon.ico"};
    return (platform == QLatin1String("facebook") ? facebook : instagram).contains(first);
}
