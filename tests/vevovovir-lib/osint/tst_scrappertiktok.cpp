#include "scrappercuts.h"
#include "testfiles.h"
#include "thumbnailserver.h"

#include <QtTest>

// TikTok pages: the recommendation feed and a profile's grid, with
// thumbnails from an image server of the test's own.
class tst_ScrapperTikTok : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void feed();
    void profileGrid();
    void bothMarkersReadAsFeed();
    void validatePost_data();
    void validatePost();
    void storedPostNotFetchedAgain();
    void truncated();

private:
    ThumbnailServer images;
};

namespace {

using Probe = ScrapperProbe;

const QString FeedVideo = QStringLiteral("7300000000000000001");
const QString FeedMusic = QStringLiteral("Night-Drive-7200000000000000002");
const QString FeedMirrored = QStringLiteral("7300000000000000003");
const QString GridAbsolute = QStringLiteral("7311111111111111111");
const QString GridRelative = QStringLiteral("7322222222222222222");

QString fixture(const QString &name)
{
    return QString::fromUtf8(readFile(QStringLiteral(TESTDATA_DIR "/tiktok/") + name));
}

} // namespace

void tst_ScrapperTikTok::initTestCase()
{
    QVERIFY(images.listen());
    LocalHttpServer &server = images.server();
    server.setResponse("/obj/cover-7300000000000000001.jpeg", 200, "JPEG-feed-1");
    server.setResponse("/cover-music.jpeg", 200, "JPEG-music");
    server.setResponse("/cover-3.jpeg", 200, "JPEG-mirror");
    server.setResponse("/grid-7311111111111111111.jpeg", 200, "JPEG-grid-1");
    server.setResponse("/grid-7322222222222222222.jpeg", 500, "<html>Server error</html>");
}

void tst_ScrapperTikTok::feed()
{
    Scrapper scrapper;
    scrapper.setNetworkGetter(images.getter());
    Probe::scrapTikTokPosts(scrapper, fixture(QStringLiteral("feed.html")));
    const auto posts = Probe::posts(scrapper);
    // The advertisement carries neither a player nor a music link.
    QCOMPARE(posts.keys(), (QStringList{FeedVideo, FeedMirrored, FeedMusic}));
    const SocialPost::data video = posts.value(FeedVideo);
    QCOMPARE(video.id, FeedVideo);
    // The author's page, then the video: the first link is the author's.
    QCOMPARE(video.url, QStringLiteral("https://www.tiktok.com/@alice.t/video/") + FeedVideo);
    QVERIFY(video.html.startsWith(QStringLiteral("<div data-e2e=\"recommend-list-item-container\"")));
    QVERIFY(video.html.contains(QStringLiteral("href=\"https://www.tiktok.com/@alice.t\"")));
    // The last image of the item: the cover, not the author's picture.
    QCOMPARE(video.thumb, QByteArray("JPEG-feed-1"));
    const SocialPost::data music = posts.value(FeedMusic);
    QCOMPARE(music.url, QStringLiteral("https://www.tiktok.com/music/") + FeedMusic);
    QCOMPARE(music.thumb, QByteArray("JPEG-music"));
    // A host that only starts with the image host's name is never asked.
    QVERIFY(posts.value(FeedMirrored).thumb.isEmpty());
    for (const QUrl &address : images.requested())
        QVERIFY2(!address.host().endsWith(QStringLiteral(".example")), qPrintable(address.host()));
}

void tst_ScrapperTikTok::profileGrid()
{
    Scrapper scrapper;
    scrapper.setNetworkGetter(images.getter());
    Probe::scrapTikTokPosts(scrapper, fixture(QStringLiteral("profile.html")));
    const auto posts = Probe::posts(scrapper);
    // The photo item links to no video.
    QCOMPARE(posts.keys(), (QStringList{GridAbsolute, GridRelative}));
    QCOMPARE(posts.value(GridAbsolute).url,
             QStringLiteral("https://www.tiktok.com/@carol.t/video/") + GridAbsolute);
    QCOMPARE(posts.value(GridRelative).url,
             QStringLiteral("https://www.tiktok.com/@carol.t/video/") + GridRelative);
    QCOMPARE(posts.value(GridAbsolute).thumb, QByteArray("JPEG-grid-1"));
    // The server's error page is not an image.
    QVERIFY(posts.value(GridRelative).thumb.isEmpty());
}

void tst_ScrapperTikTok::bothMarkersReadAsFeed()
{
    Scrapper scrapper;
    scrapper.setNetworkGetter([](const QUrl &) { return QByteArray(); });
    Probe::scrapTikTokPosts(scrapper, fixture(QStringLiteral("feed.html"))
                                          + fixture(QStringLiteral("profile.html")));
    QCOMPARE(Probe::posts(scrapper).keys(), (QStringList{FeedVideo, FeedMirrored, FeedMusic}));
}

void tst_ScrapperTikTok::validatePost_data()
{
    QTest::addColumn<QString>("post");
    QTest::addColumn<bool>("profileGrid");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("url");

    QTest::newRow("feed item without player or music")
        << QStringLiteral("<div><a href=\"https://www.tiktok.com/@a\">a</a></div>") << false << false
        << QString();
    QTest::newRow("feed player without closing quote")
        << QStringLiteral("<div id=\"xgwrapper-0-123") << false << false << QString();
    QTest::newRow("feed player with empty identifier")
        << QStringLiteral("<div id=\"xgwrapper-0-\"></div>") << false << false << QString();
    QTest::newRow("feed player without links") << QStringLiteral("<div id=\"xgwrapper-0-42\"></div>")
                                               << false << true << QStringLiteral("42");
    QTest::newRow("grid item without video link")
        << QStringLiteral("<div><a href=\"https://www.tiktok.com/@a/photo/1\"></a></div>") << true
        << false << QString();
    QTest::newRow("grid link with query")
        << QStringLiteral("<div><a href=\"https://www.tiktok.com/@a/video/9?lang=en\"></a></div>")
        << true << true << QStringLiteral("https://www.tiktok.com/@a/video/9?lang=en");
}

void tst_ScrapperTikTok::validatePost()
{
    QFETCH(QString, post);
    QFETCH(bool, profileGrid);
    QFETCH(bool, valid);
    QFETCH(QString, url);
    Scrapper scrapper;
    scrapper.setNetworkGetter([](const QUrl &) { return QByteArray("never"); });
    QCOMPARE(Probe::validateTikTokPost(scrapper, post, profileGrid), valid);
    const auto posts = Probe::posts(scrapper);
    QCOMPARE(posts.size(), valid ? 1 : 0);
    if (valid) {
        QCOMPARE(posts.first().url, url);
        // No image tag, nothing fetched.
        QVERIFY(posts.first().thumb.isEmpty());
    }
}

void tst_ScrapperTikTok::storedPostNotFetchedAgain()
{
    ThumbnailServer counted;
    QVERIFY(counted.listen());
    Scrapper scrapper;
    scrapper.setNetworkGetter(counted.getter());
    const QString page = fixture(QStringLiteral("profile.html"));
    Probe::scrapTikTokPosts(scrapper, page);
    QCOMPARE(counted.requested().size(), 2);
    Probe::scrapTikTokPosts(scrapper, page);
    QCOMPARE(counted.requested().size(), 2);
}

void tst_ScrapperTikTok::truncated()
{
    for (const QString &page : {QStringLiteral("feed.html"), QStringLiteral("profile.html")}) {
        const QString cut = ScrapperCuts::partialPost(fixture(page), &Probe::scrapTikTokPosts);
        QVERIFY2(cut.isEmpty(), qPrintable(page + QLatin1Char(' ') + cut));
    }
}

QTEST_GUILESS_MAIN(tst_ScrapperTikTok)
#include "tst_scrappertiktok.moc"
