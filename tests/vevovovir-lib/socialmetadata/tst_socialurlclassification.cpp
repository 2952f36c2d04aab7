/*
 * Qt tests check how URLs of three social sites are normalised and sorted into posts, shares,
 * profiles and unsupported ones. Tables feed SocialPostMetadata::classifyUrl and compare the whole
 * resulting object. Further tables call the probe's helpers for tokens, usernames, hosts and
 * target comparison directly, so that a broken rule shows up apart from the classification. Two
 * tests work without a table: one classifies from several threads at once, the other sends
 * generated URLs through classifyUrl and checks rules that must hold whatever the URL looks like.
 */
#include "socialpostmetadataprobe.h"

#include <QtTest>

using Probe = SocialPostMetadataProbe;

namespace {

// These end without a slash, so each row writes its own path, including the doubled slash and the
// bare root.
const QString Fb = QStringLiteral("https://www.facebook.com");
const QString Ig = QStringLiteral("https://www.instagram.com");
const QString Tt = QStringLiteral("https://www.tiktok.com");

// A refused URL gives the status alone. A URL on a known site that merely fits no pattern has the
// same status but keeps url and platform; those rows use classified instead.
QJsonObject unsupported()
{
    return QJsonObject{{"status", "unsupported"}};
}

// A classification that normalised: status, platform and url plus the rest.
QJsonObject classified(const QString &status, const QString &url, const QJsonObject &rest = {})
{
    // The expected platform comes from the probe's own platformForHost, so these rows rely on that
    // function. hostsBelongToPlatforms checks it against literal names.
    QJsonObject object = rest;
    object.insert("status", status);
    object.insert("url", url);
    object.insert("platform", Probe::platformForHost(QUrl(url).host()));
    return object;
}

// A URL assembled from parts that the patterns look at, with odd ones mixed in.
QString randomUrl(QRandomGenerator &random)
{
    // Includes default ports, a port that is refused and a foreign site, so that some of the
    // generated URLs are turned away before any path is looked at.
    static const QStringList hosts = {"https://www.facebook.com", "http://m.facebook.com:80",
                                      "https://www.instagram.com", "https://www.tiktok.com:443",
                                      "https://example.com", "https://www.facebook.com:8080"};
    // Route words, ids and names sit beside awkward pieces: an encoded slash and ampersand, a dot
    // segment, an empty segment that produces a double slash, and a raw blank.
    static const QStringList segments = {
        "p",     "reel",   "tv",   "posts",   "groups", "permalink",  "permalink.php",
        "video", "videos", "watch", "video.php", "share", "t",        "profile.php",
        "@Some.User", "@",  "Some.Page", "12345", "pfbid0aB", "pfbid~x", "photo",
        "%2F",   "%26",    "..",   "caf%C3%A9", "",      "a b",        "MarketPlace"};
    static const QStringList keys = {"story_fbid", "v", "id", "x"};
    // The value 10 is listed twice on purpose of chance: two draws are both 10 one time in nine,
    // which makes repeated keys with equal values more frequent.
    static const QStringList values = {"10", "042", "1%262", "", "abc", "10"};
    QString url = hosts.at(random.bounded(hosts.size()));
    // bounded excludes its upper end, and the count is drawn once, so a URL gets zero to four
    // segments.
    for (int n = random.bounded(5); n > 0; --n)
        url += "/" + segments.at(random.bounded(segments.size()));
    if (random.bounded(3) == 0)
        url += "/";
    // The first item is joined with a question mark and later ones with an ampersand. Looking for
    // a question mark works because no host or segment in the lists contains one.
    for (int n = random.bounded(4); n > 0; --n)
        url += (url.contains('?') ? "&" : "?") + keys.at(random.bounded(keys.size())) + "="
               + values.at(random.bounded(values.size()));
    if (random.bounded(4) == 0)
        url += "#frag";
    return url;
}

} // namespace

// Slots with a _data partner run once per row. The normalisation, thread and random tests have
// none and run once.
class TestSocialUrlClassification : public QObject
{
    Q_OBJECT

private slots:
    void classifiesPosts_data();
    void classifiesPosts();
    void classifiesSharesAndProfiles_data();
    void classifiesSharesAndProfiles();
    void refusesUrlsOutsideTheSites_data();
    void refusesUrlsOutsideTheSites();
    void normalizationWithoutIdentifiersDropsTheQuery();
    void tokensAndDigits_data();
    void tokensAndDigits();
    void usernames_data();
    void usernames();
    void hostsBelongToPlatforms_data();
    void hostsBelongToPlatforms();
    void sameTarget_data();
    void sameTarget();
    void classifiesOnSeveralThreadsAtOnce();
    void randomUrlsKeepTheClassificationRules();
};

void TestSocialUrlClassification::classifiesPosts_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QJsonObject>("expected");
    // The id is that of the post, 456; the group number 123 stays in the url only.
    QTest::newRow("facebook group post")
        << Fb + "/groups/123/posts/456"
        << classified("direct", Fb + "/groups/123/posts/456",
                      {{"type", "group_post"}, {"id", "456"}});
    // A trailing slash is not normalised away, so one post can have two url strings. Compare
    // targets by id, not by url.
    QTest::newRow("facebook group permalink, trailing slash kept")
        << Fb + "/groups/some.group/permalink/456/"
        << classified("direct", Fb + "/groups/some.group/permalink/456/",
                      {{"type", "group_post"}, {"id", "456"}});
    QTest::newRow("facebook page post")
        << Fb + "/SomePage/posts/789?__cft__=x#top"
        << classified("direct", Fb + "/SomePage/posts/789", {{"type", "post"}, {"id", "789"}});
    QTest::newRow("facebook pfbid post id")
        << Fb + "/SomePage/posts/pfbid02AbC9xyz"
        << classified("direct", Fb + "/SomePage/posts/pfbid02AbC9xyz",
                      {{"type", "post"}, {"id", "pfbid02AbC9xyz"}});
    // Of the query only identifier items survive; tracking items such as utm_source go.
    QTest::newRow("permalink keeps only story_fbid")
        << Fb + "/permalink.php?story_fbid=10&utm_source=feed"
        << classified("direct", Fb + "/permalink.php?story_fbid=10",
                      {{"type", "post"}, {"id", "10"}});
    QTest::newRow("story_fbid repeated with one value")
        << Fb + "/permalink.php?story_fbid=10&story_fbid=10"
        << classified("direct", Fb + "/permalink.php?story_fbid=10",
                      {{"type", "post"}, {"id", "10"}});
    // Kept items come out in a fixed order, not in that of the input: id=7 came first but is
    // written after story_fbid=42. The result's id is the story, 42, and 7 remains only in the
    // url.
    QTest::newRow("story.php keeps the identifier items in order")
        << Fb + "/story.php?id=7&x=1&story_fbid=42"
        << classified("direct", Fb + "/story.php?story_fbid=42&id=7",
                      {{"type", "post"}, {"id", "42"}});
    // The id sits in the item v, so the query cannot be dropped as a whole: v=77 stays and t=3
    // goes.
    QTest::newRow("watch") << Fb + "/watch/?v=77&t=3"
                           << classified("direct", Fb + "/watch/?v=77",
                                         {{"type", "video"}, {"id", "77"}});
    QTest::newRow("video.php") << Fb + "/video.php?v=5"
                               << classified("direct", Fb + "/video.php?v=5",
                                             {{"type", "video"}, {"id", "5"}});
    QTest::newRow("video/video.php") << Fb + "/video/video.php?v=5"
                                     << classified("direct", Fb + "/video/video.php?v=5",
                                                   {{"type", "video"}, {"id", "5"}});
    QTest::newRow("facebook reel") << Fb + "/reel/123456"
                                   << classified("direct", Fb + "/reel/123456",
                                                 {{"type", "reel"}, {"id", "123456"}});
    const QString mobile = QStringLiteral("https://m.facebook.com/Some.Page/videos/99");
    QTest::newRow("page video on the mobile host")
        << mobile << classified("direct", mobile, {{"type", "video"}, {"id", "99"}});
    // Instagram posts are named by a shortcode under its own key, with no id. Its characters
    // include the underscore and the hyphen, and its case is kept.
    QTest::newRow("instagram reel") << Ig + "/reel/Cx1_a-b"
                                    << classified("direct", Ig + "/reel/Cx1_a-b",
                                                  {{"type", "reel"}, {"shortcode", "Cx1_a-b"}});
    QTest::newRow("instagram tv is a video")
        << Ig + "/tv/abc" << classified("direct", Ig + "/tv/abc",
                                        {{"type", "video"}, {"shortcode", "abc"}});
    QTest::newRow("instagram post drops query and fragment")
        << Ig + "/p/AbC/?igsh=xyz#comments"
        << classified("direct", Ig + "/p/AbC/", {{"type", "post"}, {"shortcode", "AbC"}});
    // In a post the username keeps its case, while a profile URL gives it in lower case, so
    // compare names without regard to case.
    QTest::newRow("tiktok video keeps the name as written")
        << Tt + "/@Some.User/video/7123?lang=en"
        << classified("direct", Tt + "/@Some.User/video/7123",
                      {{"type", "video"}, {"id", "7123"}, {"username", "Some.User"}});
    QTest::newRow("tiktok photo") << Tt + "/@a_b/photo/1"
                                  << classified("direct", Tt + "/@a_b/photo/1",
                                                {{"type", "photo"},
                                                 {"id", "1"},
                                                 {"username", "a_b"}});
    // Scheme and host are matched in any case and written in lower case.
    QTest::newRow("upper-case host and scheme")
        << "HTTPS://WWW.FACEBOOK.COM/reel/1"
        << classified("direct", Fb + "/reel/1", {{"type", "reel"}, {"id", "1"}});
    // Port 443 is accepted with http too and stays in the url, since it is not the default port of
    // that scheme.
    QTest::newRow("http on port 443")
        << "http://www.facebook.com:443/reel/1"
        << classified("direct", "http://www.facebook.com:443/reel/1",
                      {{"type", "reel"}, {"id", "1"}});
}

void TestSocialUrlClassification::classifiesPosts()
{
    QFETCH(QString, url);
    QFETCH(QJsonObject, expected);
    QCOMPARE(SocialPostMetadata::classifyUrl(url), expected);
}

void TestSocialUrlClassification::classifiesSharesAndProfiles_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QJsonObject>("expected");
    // The route fits but the word abc is no post id. The URL is still on a known site, so url and
    // platform are reported.
    QTest::newRow("group post with a word for an id")
        << Fb + "/groups/123/posts/abc" << classified("unsupported", Fb + "/groups/123/posts/abc");
    // An id with a character outside the token set is left out entirely, not shortened to the part
    // before the tilde.
    QTest::newRow("pfbid id with a tilde is cleared")
        << Fb + "/SomePage/posts/pfbid02~x"
        << classified("unsupported", Fb + "/SomePage/posts/pfbid02~x");
    // %26 is an encoded ampersand. Decoding before the split into items would leave story_fbid=1
    // and point at another post. Kept together, the value is no valid id, and the url preserves
    // the escape.
    QTest::newRow("encoded delimiter stays inside the identifier")
        << Fb + "/permalink.php?story_fbid=1%262"
        << classified("unsupported", Fb + "/permalink.php?story_fbid=1%262");
    // The word watch must not fall through to the page-name rule when the item v is absent.
    QTest::newRow("watch without a video") << Fb + "/watch"
                                           << classified("unsupported", Fb + "/watch");
    // A share result has neither type nor id, because the segment after the route is not taken for
    // the id of a post.
    QTest::newRow("facebook share") << Fb + "/share/p/xyz"
                                    << classified("share", Fb + "/share/p/xyz");
    QTest::newRow("instagram share") << Ig + "/share/abc" << classified("share", Ig + "/share/abc");
    // Exactly one segment may follow /t/; the next row has two and is unsupported.
    QTest::newRow("tiktok short link") << Tt + "/t/ZT8abc" << classified("share", Tt + "/t/ZT8abc");
    QTest::newRow("tiktok t with two more segments")
        << Tt + "/t/a/b" << classified("unsupported", Tt + "/t/a/b");
    // Only the username is put in lower case; the url keeps the spelling it came with.
    QTest::newRow("tiktok profile is lower-cased")
        << Tt + "/@Some.User" << classified("profile", Tt + "/@Some.User",
                                            {{"type", "profile"}, {"username", "some.user"}});
    QTest::newRow("tiktok name without @") << Tt + "/someuser"
                                           << classified("unsupported", Tt + "/someuser");
    QTest::newRow("facebook page") << Fb + "/Some.Page"
                                   << classified("profile", Fb + "/Some.Page",
                                                 {{"type", "profile"}, {"username", "some.page"}});
    QTest::newRow("facebook page with a trailing slash")
        << Fb + "/Some.Page/" << classified("profile", Fb + "/Some.Page/",
                                            {{"type", "profile"}, {"username", "some.page"}});
    // The empty segment is not collapsed, and the url shows both slashes as they were.
    QTest::newRow("double slash before the name")
        << Fb + "//Some.Page" << classified("unsupported", Fb + "//Some.Page");
    // MarketPlace fits the rules for page names, so the reserved words have to be checked as well,
    // without regard to case.
    QTest::newRow("reserved facebook segment, any case")
        << Fb + "/MarketPlace" << classified("unsupported", Fb + "/MarketPlace");
    QTest::newRow("facebook .php page") << Fb + "/help.php"
                                        << classified("unsupported", Fb + "/help.php");
    // A number alone is no page name; numeric profiles are recognised through profile.php and its
    // id item.
    QTest::newRow("facebook digits only") << Fb + "/12345"
                                          << classified("unsupported", Fb + "/12345");
    // The item v counts as an identifier and survives normalisation, so the URL is more than a
    // page name and no profile is reported.
    QTest::newRow("facebook name with a video item")
        << Fb + "/Some.Page?v=1" << classified("unsupported", Fb + "/Some.Page?v=1");
    QTest::newRow("facebook name with two dots")
        << Fb + "/some..page" << classified("unsupported", Fb + "/some..page");
    // This profile is named by id and has no username, in contrast to the page-name rows.
    QTest::newRow("numeric profile") << Fb + "/profile.php?id=42&sk=about"
                                     << classified("profile", Fb + "/profile.php?id=42",
                                                   {{"type", "profile"}, {"id", "42"}});
    QTest::newRow("numeric profile with a leading zero")
        << Fb + "/profile.php?id=042" << classified("unsupported", Fb + "/profile.php?id=042");
    // explore and p would both pass as usernames, so Instagram needs reserved words too.
    QTest::newRow("instagram explore") << Ig + "/explore"
                                       << classified("unsupported", Ig + "/explore");
    QTest::newRow("instagram p alone") << Ig + "/p" << classified("unsupported", Ig + "/p");
    QTest::newRow("instagram user") << Ig + "/Some_User/"
                                    << classified("profile", Ig + "/Some_User/",
                                                  {{"type", "profile"}, {"username", "some_user"}});
    // Thirty characters is the longest Instagram name; the next row is one longer and loses its
    // type and username.
    QTest::newRow("instagram name of 30") << Ig + "/" + QString(30, 'a')
                                          << classified("profile", Ig + "/" + QString(30, 'a'),
                                                        {{"type", "profile"},
                                                         {"username", QString(30, 'a')}});
    QTest::newRow("instagram name of 31") << Ig + "/" + QString(31, 'a')
                                          << classified("unsupported", Ig + "/" + QString(31, 'a'));
    QTest::newRow("root path") << Fb + "/" << classified("unsupported", Fb + "/");
}

void TestSocialUrlClassification::classifiesSharesAndProfiles()
{
    QFETCH(QString, url);
    QFETCH(QJsonObject, expected);
    QCOMPARE(SocialPostMetadata::classifyUrl(url), expected);
}

void TestSocialUrlClassification::refusesUrlsOutsideTheSites_data()
{
    QTest::addColumn<QString>("url");
    QTest::newRow("another site") << "https://example.com/p/abc";
    // The platform domain has to end the host. A search for the text anywhere in it would accept
    // this one.
    QTest::newRow("platform domain with a further suffix") << "https://facebook.com.example.net/x";
    // This host does end in the text facebook.com, so the match also has to start at a dot or at
    // the beginning of the host.
    QTest::newRow("platform name inside another label") << "https://notfacebook.com/Some.Page";
    QTest::newRow("country domain") << "https://www.facebook.de/Some.Page";
    // An unexpected port refuses the whole URL; it is not removed to make the rest fit.
    QTest::newRow("port 8080") << "https://www.facebook.com:8080/Some.Page";
    // User information refuses the URL as well, instead of being stripped from it.
    QTest::newRow("user information") << "https://user@www.facebook.com/Some.Page";
    QTest::newRow("user and password") << "https://user:pw@www.instagram.com/p/abc";
    QTest::newRow("other scheme") << "ftp://www.tiktok.com/@a/video/1";
    // Without a scheme QUrl reads the text as a relative path, so there is no host to match.
    QTest::newRow("no scheme") << "www.facebook.com/Some.Page";
    QTest::newRow("empty") << "";
    QTest::newRow("not a url") << "https://www.face book.com/x";
    // 10 and 11 name two posts and nothing says which is meant, so neither is picked. Two equal
    // values pass in the table of posts.
    QTest::newRow("identifier item repeated with two values")
        << Fb + "/permalink.php?story_fbid=10&story_fbid=11";
    QTest::newRow("video item repeated with two values") << Fb + "/watch?v=1&v=2";
    // The digits alone take up all 8192 characters, so together with the prefix the URL is over
    // the bound.
    QTest::newRow("longer than 8192") << Fb + "/reel/" + QString(8192, '1');
}

void TestSocialUrlClassification::refusesUrlsOutsideTheSites()
{
    QFETCH(QString, url);
    QCOMPARE(SocialPostMetadata::classifyUrl(url), unsupported());
}

void TestSocialUrlClassification::normalizationWithoutIdentifiersDropsTheQuery()
{
    // The flag decides whether identifier items stay in the query. The fragment goes either way.
    QCOMPARE(Probe::normalizeUrl(Fb + "/profile.php?id=42#x", false), Fb + "/profile.php");
    QCOMPARE(Probe::normalizeUrl(Fb + "/profile.php?id=42#x", true), Fb + "/profile.php?id=42");
    // On Instagram story_fbid is not kept even with the flag set, since the post is named in the
    // path.
    QCOMPARE(Probe::normalizeUrl(Ig + "/p/a?story_fbid=1", true), Ig + "/p/a");
    // The bound holds at exactly 8192 code units.
    const QString prefix = Fb + "/";
    // The prefix is counted in, so the whole URL is exactly 8192 long. One character more gives an
    // empty string, not a shortened URL.
    const QString atLimit = prefix + QString(8192 - prefix.size(), 'a');
    QCOMPARE(Probe::normalizeUrl(atLimit, false), atLimit);
    QCOMPARE(Probe::normalizeUrl(atLimit + "a", false), QString());
}

void TestSocialUrlClassification::tokensAndDigits_data()
{
    // The three checks grow stricter from left to right: in these rows every positive number also
    // counts as digits, and all digits count as a token.
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("token");
    QTest::addColumn<bool>("digits");
    QTest::addColumn<bool>("positive");
    QTest::newRow("empty") << "" << false << false << false;
    QTest::newRow("name") << "a.B_c-9" << true << false << false;
    QTest::newRow("blank inside") << "a b" << false << false << false;
    // Guards against a pattern that stops before a final line break and calls the rest a match.
    QTest::newRow("trailing line break") << "abc\n" << false << false << false;
    QTest::newRow("non-ASCII letter") << QString::fromUtf8("caf\u00e9") << false << false << false;
    // Zero and numbers with a leading zero are digits but not positive decimals, so "042" cannot
    // stand beside "42" as a second spelling of one id.
    QTest::newRow("zero") << "0" << true << true << false;
    QTest::newRow("leading zero") << "042" << true << true << false;
    QTest::newRow("number") << "42" << true << true << true;
    QTest::newRow("digits with a letter") << "12a" << true << false << false;
    // Unicode counts these as digits and QChar::isDigit accepts them, so the check has to be
    // limited to 0 to 9 in ASCII.
    QTest::newRow("Arabic-Indic digits") << QString::fromUtf8("\u0661\u0662") << false << false
                                         << false;
    QTest::newRow("128 digits") << QString(128, '1') << true << true << true;
    // Two bounds apply: digits end at 128 characters and tokens at 256. A number of 129 digits is
    // therefore still a token but no longer digits.
    QTest::newRow("129 digits") << QString(129, '1') << true << false << false;
    QTest::newRow("256 characters") << QString(256, 'a') << true << false << false;
    QTest::newRow("257 characters") << QString(257, 'a') << false << false << false;
}

void TestSocialUrlClassification::tokensAndDigits()
{
    QFETCH(QString, text);
    QFETCH(bool, token);
    QFETCH(bool, digits);
    QFETCH(bool, positive);
    QCOMPARE(Probe::isSafeToken(text), token);
    QCOMPARE(Probe::isDigits(text), digits);
    QCOMPARE(Probe::isPositiveDecimal(text), positive);
}

void TestSocialUrlClassification::usernames_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<bool>("valid");
    // TikTok names follow looser rules: two dots in a row pass here but are refused for the other
    // two platforms below.
    QTest::newRow("tiktok dots and hyphens") << "-a..b-" << "tiktok" << true;
    QTest::newRow("tiktok 257") << QString(257, 'a') << "tiktok" << false;
    QTest::newRow("facebook page name") << "Some.Page1" << "facebook" << true;
    QTest::newRow("facebook 64") << QString(64, 'a') << "facebook" << true;
    QTest::newRow("facebook 65") << QString(65, 'a') << "facebook" << false;
    QTest::newRow("facebook digits only") << "12345" << "facebook" << false;
    // The underscore is refused for Facebook but allowed for Instagram, so the two cannot share
    // one character set.
    QTest::newRow("facebook underscore") << "some_page" << "facebook" << false;
    QTest::newRow("facebook ends with a dot") << "page." << "facebook" << false;
    QTest::newRow("facebook two dots") << "a..b" << "facebook" << false;
    QTest::newRow("facebook trailing line break") << "page\n" << "facebook" << false;
    QTest::newRow("instagram underscores and dots") << "_a.b_" << "instagram" << true;
    // Digits alone make a valid Instagram name, although Facebook refuses the same text.
    QTest::newRow("instagram digits only") << "12345" << "instagram" << true;
    QTest::newRow("instagram 30") << QString(30, 'a') << "instagram" << true;
    QTest::newRow("instagram 31") << QString(31, 'a') << "instagram" << false;
    QTest::newRow("instagram ends with a dot") << "ab." << "instagram" << false;
    QTest::newRow("instagram two dots") << "a..b" << "instagram" << false;
    QTest::newRow("instagram hyphen") << "a-b" << "instagram" << false;
    // A platform without rules of its own accepts no name; there is no general fallback.
    QTest::newRow("other platform") << "name" << "example" << false;
}

void TestSocialUrlClassification::usernames()
{
    QFETCH(QString, name);
    QFETCH(QString, platform);
    QFETCH(bool, valid);
    QCOMPARE(Probe::isValidUsername(name, platform), valid);
}

void TestSocialUrlClassification::hostsBelongToPlatforms_data()
{
    QTest::addColumn<QString>("host");
    QTest::addColumn<QString>("platform");
    QTest::newRow("main domain") << "facebook.com" << "facebook";
    QTest::newRow("mobile host") << "m.facebook.com" << "facebook";
    QTest::newRow("upper case") << "WWW.Instagram.COM" << "instagram";
    // Subdomains of any depth count, as long as the platform domain ends the host.
    QTest::newRow("deep subdomain") << "a.b.tiktok.com" << "tiktok";
    QTest::newRow("further suffix") << "facebook.com.example.net" << "";
    QTest::newRow("label ending in the name") << "notfacebook.com" << "";
    // Only the main domains are mapped, so a short-link domain has no platform and gives an empty
    // name.
    QTest::newRow("short-link domain") << "fb.me" << "";
    QTest::newRow("country domain") << "instagram.de" << "";
    QTest::newRow("empty") << "" << "";
}

void TestSocialUrlClassification::hostsBelongToPlatforms()
{
    QFETCH(QString, host);
    QFETCH(QString, platform);
    QCOMPARE(Probe::platformForHost(host), platform);
}

void TestSocialUrlClassification::sameTarget_data()
{
    QTest::addColumn<QJsonObject>("a");
    QTest::addColumn<QJsonObject>("b");
    QTest::addColumn<bool>("same");
    // These objects hold just a status, a platform and an identifier. The rows that match show
    // that type and url are not needed for a comparison.
    const QJsonObject profileById{{"status", "profile"}, {"platform", "facebook"}, {"id", "1"}};
    const QJsonObject profileByName{
        {"status", "profile"}, {"platform", "facebook"}, {"username", "Some.Page"}};
    const QJsonObject post{{"status", "direct"}, {"platform", "facebook"}, {"id", "1"}};
    const QJsonObject reel{{"status", "direct"}, {"platform", "instagram"}, {"shortcode", "Ab"}};
    QTest::newRow("profiles with equal ids") << profileById << profileById << true;
    QTest::newRow("profiles with other ids")
        << profileById << QJsonObject{{"status", "profile"}, {"platform", "facebook"}, {"id", "2"}}
        << false;
    // Both sides have an id, so the names are not consulted: 1 against 2 differs although both are
    // called a.
    QTest::newRow("ids decide over equal names")
        << QJsonObject{{"status", "profile"}, {"platform", "facebook"}, {"id", "1"},
                       {"username", "a"}}
        << QJsonObject{{"status", "profile"}, {"platform", "facebook"}, {"id", "2"},
                       {"username", "a"}}
        << false;
    QTest::newRow("names without regard to case")
        << profileByName
        << QJsonObject{{"status", "profile"}, {"platform", "facebook"}, {"username", "some.page"}}
        << true;
    // One side has only an id and the other only a name. With nothing in common to compare, the
    // answer is no, even if both could be the same page.
    QTest::newRow("an id against a name") << profileById << profileByName << false;
    QTest::newRow("profiles on two platforms")
        << profileByName
        << QJsonObject{{"status", "profile"}, {"platform", "instagram"}, {"username", "some.page"}}
        << false;
    // The status has to agree first: here the id 1 names a post on one side and a profile on the
    // other.
    QTest::newRow("post and profile with one id") << post << profileById << false;
    QTest::newRow("posts with equal ids") << post << post << true;
    // Ids mean something only within one platform, so an equal number elsewhere is no match.
    QTest::newRow("posts on two platforms")
        << post << QJsonObject{{"status", "direct"}, {"platform", "tiktok"}, {"id", "1"}} << false;
    // The id on one side only does not prevent a match, because the shortcode is what names an
    // Instagram post.
    QTest::newRow("instagram shortcodes decide")
        << reel << QJsonObject{{"status", "direct"}, {"platform", "instagram"},
                               {"shortcode", "Ab"}, {"id", "9"}}
        << true;
    // Unlike usernames, shortcodes keep their case: Ab and ab are two posts.
    QTest::newRow("instagram shortcodes compare case") << reel
        << QJsonObject{{"status", "direct"}, {"platform", "instagram"}, {"shortcode", "ab"}}
        << false;
    // Two absent ids must not count as equal ones, or any two posts without an id would be the
    // same target.
    QTest::newRow("posts without ids")
        << QJsonObject{{"status", "direct"}, {"platform", "facebook"}}
        << QJsonObject{{"status", "direct"}, {"platform", "facebook"}} << false;
    // Shares carry no identifier of their target, so even two identical ones do not match.
    QTest::newRow("shares") << QJsonObject{{"status", "share"}, {"platform", "facebook"}}
                            << QJsonObject{{"status", "share"}, {"platform", "facebook"}} << false;
}

void TestSocialUrlClassification::sameTarget()
{
    QFETCH(QJsonObject, a);
    QFETCH(QJsonObject, b);
    QFETCH(bool, same);
    QCOMPARE(Probe::sameTarget(a, b), same);
    // The answer must not depend on the order of the arguments, so each row is checked both ways
    // round.
    QCOMPARE(Probe::sameTarget(b, a), same);
}

void TestSocialUrlClassification::classifiesOnSeveralThreadsAtOnce()
{
    // Threads share the compiled patterns while they match.
    const QStringList urls = {Fb + "/Some.Page", Ig + "/some_user", Tt + "/@a/video/1"};
    QList<QJsonObject> expected;
    // The answers are worked out on one thread first, so the others have a finished list to
    // compare with.
    for (const QString &url : urls)
        expected.append(SocialPostMetadata::classifyUrl(url));
    // The threads only count differences, and the test thread reports the total after they have
    // ended. The counter is atomic because four threads may add to it at once.
    std::atomic<int> mismatches{0};
    QList<QThread *> threads;
    for (int t = 0; t < 4; ++t) {
        threads.append(QThread::create([&] {
            for (int i = 0; i < 500; ++i) {
                // The 500 rounds cycle through the three URLs, so the threads keep switching
                // between the patterns of different platforms.
                const int n = i % urls.size();
                // at() reads without detaching. operator[] on the non-const list expected could
                // detach it while other threads are reading.
                if (SocialPostMetadata::classifyUrl(urls.at(n)) != expected.at(n))
                    ++mismatches;
            }
        }));
        threads.last()->start();
    }
    for (QThread *thread : threads) {
        // wait returns false when the time runs out. A QThread must have finished before it is
        // destroyed, so the delete comes after a successful wait.
        QVERIFY(thread->wait(60000));
        delete thread;
    }
    QCOMPARE(mismatches.load(), 0);
}

void TestSocialUrlClassification::randomUrlsKeepTheClassificationRules()
{
    // The complete set of keys a classification may have; a new key has to be added here as well.
    const QSet<QString> keys = {"status", "platform", "url", "type", "id", "shortcode", "username"};
    // The fixed seed gives the same URLs on each run, so a failure can be repeated.
    QRandomGenerator random(20240501);
    for (int i = 0; i < 20000; ++i) {
        const QString url = randomUrl(random);
        const QJsonObject classification = SocialPostMetadata::classifyUrl(url);
        const QString status = classification.value("status").toString();
        const QString normalized = classification.value("url").toString();
        const QString platform = classification.value("platform").toString();
        // True when the result names a target in some way, whichever of the three keys holds the
        // name.
        const bool named = !classification.value("id").toString().isEmpty()
                           || !classification.value("shortcode").toString().isEmpty()
                           || !classification.value("username").toString().isEmpty();
        for (const QString &key : classification.keys())
            QVERIFY2(keys.contains(key), qPrintable(url + " " + key));
        QVERIFY2(status == "direct" || status == "share" || status == "profile"
                     || status == "unsupported",
                 qPrintable(url));
        // Comparing two booleans checks both directions: direct and profile must have a type, and
        // share and unsupported must not.
        QVERIFY2((status == "direct" || status == "profile") == classification.contains("type"),
                 qPrintable(url));
        // The same two-way check for identifiers, so an unsupported result cannot keep an id from
        // a path that matched only in part.
        QVERIFY2((status == "direct" || status == "profile") == named, qPrintable(url));
        QVERIFY2(!normalized.contains('#'), qPrintable(url));
        // Only Facebook URLs may keep a query. A refused URL has no platform, but its url is empty
        // too and so contains no question mark.
        QVERIFY2(platform == "facebook" || !normalized.contains('?'), qPrintable(url));
        // The URL a classification gives classifies the same way again.
        if (!normalized.isEmpty())
            QVERIFY2(SocialPostMetadata::classifyUrl(normalized) == classification,
                     qPrintable(url));
    }
}

QTEST_GUILESS_MAIN(TestSocialUrlClassification)
#include "tst_socialurlclassification.moc"
