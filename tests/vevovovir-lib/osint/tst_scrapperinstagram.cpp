#include "scrappercuts.h"
#include "testfiles.h"
#include "thumbnailserver.h"

#include <QtTest>

// Instagram pages: the followers list and the posts of a profile grid or feed,
// with thumbnails from an image server of the test's own.
class tst_ScrapperInstagram : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void followers();
    void followersOnceAcrossLoads();
    void followersTruncated();
    void gridPosts();
    void feedPosts();
    void storedPostNotFetchedAgain();
    void validatePost_data();
    void validatePost();
    void postsTruncated();

private:
    ThumbnailServer images;
};

namespace {

using Rows = QList<QStringList>;
using Probe = ScrapperProbe;

QString fixture(const QString &name)
{
    return QString::fromUtf8(readFile(QStringLiteral(TESTDATA_DIR "/instagram/") + name));
}

Rows followerRows()
{
    return {{QStringLiteral("/alice.smith/"), QStringLiteral("alice.smith"),
             QStringLiteral("Alice \"Al\" Smith, PhD")},
            {QStringLiteral("/carol_w/"), QStringLiteral("carol_w"), QString()},
            {QStringLiteral("/bob_k/"), QStringLiteral("bob_k"), QStringLiteral("Bob\nKowalski")}};
}

Scrapper::data &followerList(Scrapper &scrapper)
{
    return Probe::list(scrapper, Probe::List::InstagramFollowers);
}

} // namespace

void tst_ScrapperInstagram::initTestCase()
{
    QVERIFY(images.listen());
    LocalHttpServer &server = images.server();
    server.setResponse("/v/t51.2885-15/one.jpg?stp=dst-jpg&_nc_ht=scontent&oh=00", 200, "JPEG-one");
    server.setResponse("/v/two.jpg", 200, "JPEG-two");
    server.setResponse("/three.jpg", 200, "JPEG-three");
    server.setResponse("/missing.jpg", 404, "<html>Not found</html>");
    server.setResponse("/v/avatar-erin.jpg", 200, "JPEG-erin");
    server.setResponse("/v/post-erin.jpg", 200, "JPEG-post-erin");
    server.setResponse("/v/avatar-gina.jpg", 200, "JPEG-gina");
}

void tst_ScrapperInstagram::followers()
{
    Scrapper scrapper;
    Probe::scrapInsta(scrapper, fixture(QStringLiteral("followers.html")));
    QCOMPARE(followerList(scrapper).header, QStringLiteral("counter,href,id,name"));
    QCOMPARE(followerList(scrapper).rows, followerRows());
    // The "#" button and the anchor linking elsewhere recorded nothing.
    QCOMPARE(followerList(scrapper).ids,
             (QSet<QString>{QStringLiteral("alice.smith"), QStringLiteral("carol_w"),
                            QStringLiteral("bob_k")}));
}

void tst_ScrapperInstagram::followersOnceAcrossLoads()
{
    Scrapper scrapper;
    const QString page = fixture(QStringLiteral("followers.html"));
    Probe::scrapInsta(scrapper, page);
    Probe::scrapInsta(scrapper, page);
    QCOMPARE(followerList(scrapper).rows, followerRows());
}

void tst_ScrapperInstagram::followersTruncated()
{
    const QString cut = ScrapperCuts::partialRow(fixture(QStringLiteral("followers.html")),
                                                 &Probe::scrapInsta,
                                                 Probe::List::InstagramFollowers, followerRows());
    QVERIFY2(cut.isEmpty(), qPrintable(cut));
}

void tst_ScrapperInstagram::gridPosts()
{
    Scrapper scrapper;
    scrapper.setNetworkGetter(images.getter());
    Probe::scrapInstaPosts(scrapper, fixture(QStringLiteral("grid.html")));
    const auto posts = Probe::posts(scrapper);
    QCOMPARE(posts.keys(), (QStringList{QStringLiteral("C1xyzQ7"), QStringLiteral("C2xyzR8"),
                                        QStringLiteral("C3xyzS9"), QStringLiteral("C4xyzT0")}));
    const SocialPost::data one = posts.value(QStringLiteral("C1xyzQ7"));
    QCOMPARE(one.id, QStringLiteral("C1xyzQ7"));
    QCOMPARE(one.url, QStringLiteral("https://www.instagram.com/p/C1xyzQ7"));
    QVERIFY(one.html.startsWith(QStringLiteral("<a class=\"x1i10hfl\" href=\"https://www.instagram.com/p/C1xyzQ7/\"")));
    QVERIFY(one.html.endsWith(QStringLiteral("</a>")));
    // The escaped ampersands of the address are unescaped before the fetch.
    QCOMPARE(one.thumb, QByteArray("JPEG-one"));
    QCOMPARE(posts.value(QStringLiteral("C2xyzR8")).thumb, QByteArray("JPEG-two"));
    // A host that merely starts with the image host's name is not asked.
    QVERIFY(posts.value(QStringLiteral("C3xyzS9")).thumb.isEmpty());
    // An error answer is no image.
    QVERIFY(posts.value(QStringLiteral("C4xyzT0")).thumb.isEmpty());
    QList<QString> hosts;
    for (const QUrl &address : images.requested())
        hosts.append(address.host());
    QCOMPARE(hosts, (QList<QString>{QStringLiteral("scontent-ams2-1.cdninstagram.com"),
                                    QStringLiteral("scontent.xx.fbcdn.net"),
                                    QStringLiteral("scontent.cdninstagram.com")}));
}

void tst_ScrapperInstagram::feedPosts()
{
    Scrapper scrapper;
    scrapper.setNetworkGetter(images.getter());
    Probe::scrapInstaPosts(scrapper, fixture(QStringLiteral("feed.html")));
    const auto posts = Probe::posts(scrapper);
    QCOMPARE(posts.keys(), (QStringList{QStringLiteral("D1feedE1"), QStringLiteral("D2feedG2")}));
    const SocialPost::data erin = posts.value(QStringLiteral("D1feedE1"));
    QCOMPARE(erin.url, QStringLiteral("https://www.instagram.com/p/D1feedE1"));
    // The nested article belongs to the post; the whole element was cut.
    QVERIFY(erin.html.contains(QStringLiteral("<article class=\"x-quoted\">")));
    QVERIFY(erin.html.endsWith(QStringLiteral("</div></article>")));
    QVERIFY(erin.html.contains(QStringLiteral("href=\"https://www.instagram.com/erin_m/\"")));
    // The first image of the post, here the author's picture.
    QCOMPARE(erin.thumb, QByteArray("JPEG-erin"));
    QCOMPARE(posts.value(QStringLiteral("D2feedG2")).thumb, QByteArray("JPEG-gina"));
}

void tst_ScrapperInstagram::storedPostNotFetchedAgain()
{
    ThumbnailServer counted;
    QVERIFY(counted.listen());
    Scrapper scrapper;
    scrapper.setNetworkGetter(counted.getter());
    QString page = fixture(QStringLiteral("grid.html"));
    Probe::scrapInstaPosts(scrapper, page);
    const qsizetype first = counted.requested().size();
    QVERIFY(first > 0);
    const SocialPost::data before = Probe::posts(scrapper).value(QStringLiteral("C1xyzQ7"));
    Probe::scrapInstaPosts(scrapper, page.replace(QStringLiteral("Photo one"), QStringLiteral("Changed")));
    QCOMPARE(counted.requested().size(), first);
    QCOMPARE(Probe::posts(scrapper).value(QStringLiteral("C1xyzQ7")).html, before.html);
}

void tst_ScrapperInstagram::validatePost_data()
{
    QTest::addColumn<QString>("post");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("key");

    QTest::newRow("post link") << QStringLiteral("<a href=\"https://www.instagram.com/p/Abc_1-x/\">x</a>")
                               << true << QStringLiteral("Abc_1-x");
    QTest::newRow("relative link only") << QStringLiteral("<a href=\"/p/Abc/\">x</a>") << false
                                        << QString();
    QTest::newRow("no slash after the shortcode")
        << QStringLiteral("<a href=\"https://www.instagram.com/p/Abc") << false << QString();
    QTest::newRow("empty shortcode")
        << QStringLiteral("<a href=\"https://www.instagram.com/p//\">x</a>") << false << QString();
    QTest::newRow("reel link") << QStringLiteral("<a href=\"https://www.instagram.com/reel/Abc/\">")
                               << false << QString();
    QTest::newRow("image without source")
        << QStringLiteral("<a href=\"https://www.instagram.com/p/Q9/\"><img alt=\"x\"></a>") << true
        << QStringLiteral("Q9");
}

void tst_ScrapperInstagram::validatePost()
{
    QFETCH(QString, post);
    QFETCH(bool, valid);
    QFETCH(QString, key);
    Scrapper scrapper;
    scrapper.setNetworkGetter(images.getter());
    QCOMPARE(Probe::validateInstaPost(scrapper, post), valid);
    QCOMPARE(Probe::posts(scrapper).keys(), key.isEmpty() ? QStringList() : QStringList{key});
    if (valid)
        QVERIFY(Probe::posts(scrapper).value(key).thumb.isEmpty());
}

void tst_ScrapperInstagram::postsTruncated()
{
    for (const QString &page : {QStringLiteral("grid.html"), QStringLiteral("feed.html")}) {
        const QString cut = ScrapperCuts::partialPost(fixture(page), &Probe::scrapInstaPosts, 3);
        QVERIFY2(cut.isEmpty(), qPrintable(page + QLatin1Char(' ') + cut));
    }
}

QTEST_GUILESS_MAIN(tst_ScrapperInstagram)
#include "tst_scrapperinstagram.moc"
