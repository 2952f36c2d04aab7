#include "scrapperprobe.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QtTest>

// The posts of Facebook pages: found in a feed or as articles, stored under
// the post's identifier or, without one, under the MD5 of the fragment.
class tst_ScrapperFacebookPosts : public QObject
{
    Q_OBJECT

private slots:
    void feedPage();
    void forms_data();
    void forms();
    void validate_data();
    void validate();
    void samePostWithoutIdentifierOnce();
    void malformedPages_data();
    void malformedPages();
};

namespace {

QString fixture(const QString &name)
{
    return QString::fromUtf8(readFile(QStringLiteral(TESTDATA_DIR "/facebook/") + name));
}

QString md5(const QString &text)
{
    return QString::fromLatin1(
        QCryptographicHash::hash(text.toUtf8(), QCryptographicHash::Md5).toHex());
}

QString link(const QString &address, const QString &text)
{
    return QStringLiteral("<a href=\"%1\" role=\"link\" tabindex=\"0\">%2</a>").arg(address, text);
}

QString article(const QString &body)
{
    return QStringLiteral("<div class=\"p\" role=\"article\"><div>") + body
           + QStringLiteral("</div></div>");
}

} // namespace

void tst_ScrapperFacebookPosts::feedPage()
{
    Scrapper scrapper;
    const QString html = fixture(QStringLiteral("feed.html"));
    ScrapperProbe::scrapFacebookPosts(scrapper, html);
    const QMap<QString, SocialPost::data> &posts = ScrapperProbe::posts(scrapper);

    const qsizetype third = html.indexOf(QStringLiteral("<div class=\"post\" role=\"article\"><div><a href=\"https://www.facebook.com/bo.lind\""));
    QVERIFY(third > 0);
    const QString thirdPost =
        html.mid(third, html.indexOf(QStringLiteral("</div></div></div>"), third) + 18 - third);
    QStringList keys{"778899", md5(thirdPost), "pfbid0ABC123"};
    keys.sort();
    QCOMPARE(posts.keys(), keys);

    const SocialPost::data first = posts.value(QStringLiteral("pfbid0ABC123"));
    QCOMPARE(first.id, QStringLiteral("pfbid0ABC123"));
    QCOMPARE(first.url, QStringLiteral("https://www.facebook.com/anna.target/posts/pfbid0ABC123"
                                       "?__cft__[0]=AZX&amp;__tn__=%2CO"));
    // Found as an article last, with the page's marks as they are.
    QVERIFY(first.html.startsWith(QStringLiteral("<div class=\"post\" role=\"article\"><div><!--$-->")));
    QVERIFY(first.html.endsWith(QStringLiteral("First post, with text</div></div></div>")));
    QVERIFY(first.thumb.isEmpty());

    const SocialPost::data second = posts.value(QStringLiteral("778899"));
    QCOMPARE(second.url, QStringLiteral("https://www.facebook.com/groups/5550001/permalink/"
                                        "?post_id=778899&amp;ref=share"));

    const SocialPost::data withoutId = posts.value(md5(thirdPost));
    QCOMPARE(withoutId.id, QString());
    QCOMPARE(withoutId.url, QStringLiteral("https://www.facebook.com/bo.lind"));
    QCOMPARE(withoutId.html, thirdPost);
}

void tst_ScrapperFacebookPosts::forms_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QStringList>("keys");

    const QString one = article(link(QStringLiteral("https://www.facebook.com/a/posts/11"), "1"));
    const QString two = article(link(QStringLiteral("https://www.facebook.com/b/posts/22/"), "2"));
    QTest::newRow("articles only") << QStringLiteral("<body>") + one + two + QStringLiteral("</body>")
                                   << QStringList{"11", "22"};
    // The feed holds no "<div>": the article before it is not looked at either.
    QTest::newRow("feed without div")
        << one + QStringLiteral("<div role=\"feed\"><span>x</span></div>") << QStringList();
    QTest::newRow("feed div without inner div")
        << one + QStringLiteral("<div role=\"feed\"><div><div class=\"x\"></div></div>")
        << QStringList();
    // A feed not made of divs yields nothing of its own; the articles still count.
    QTest::newRow("feed of other elements")
        << QStringLiteral("<div role=\"feed\"><div><span>") + link("https://www.facebook.com/c/posts/33", "3")
               + QStringLiteral("</span></div></div>") + two
        << QStringList{"22"};
    QTest::newRow("feed only") << QStringLiteral("<div role=\"feed\"><div><div class=\"q\"><div>")
                                          + link("https://www.facebook.com/c/posts/33", "3")
                                          + QStringLiteral("</div></div><div class=\"q\"><div>")
                                          + link("https://www.facebook.com/?post_id=44&x=1", "4")
                                          + QStringLiteral("</div></div></div></div>")
                               << QStringList{"33", "44"};
    // An article inside a span: its nearest "<" opens no div and ends the search.
    QTest::newRow("article not a div") << QStringLiteral("<span role=\"article\"></span>") + one
                                       << QStringList();
    QTest::newRow("no markers") << QStringLiteral("<html><body>") + link("https://www.facebook.com/a/posts/1", "x")
                                   + QStringLiteral("</body></html>")
                                << QStringList();
}

void tst_ScrapperFacebookPosts::forms()
{
    QFETCH(QString, html);
    QFETCH(QStringList, keys);

    Scrapper scrapper;
    ScrapperProbe::scrapFacebookPosts(scrapper, html);
    QCOMPARE(ScrapperProbe::posts(scrapper).keys(), keys);
}

void tst_ScrapperFacebookPosts::validate_data()
{
    QTest::addColumn<QString>("fragment");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("url");

    QTest::newRow("post path with more")
        << article(link("https://www.facebook.com/x/posts/pfbid02Zz/?comment_id=5", "t")) << true
        << "pfbid02Zz" << "https://www.facebook.com/x/posts/pfbid02Zz/?comment_id=5";
    QTest::newRow("multi permalink")
        << article(link("https://www.facebook.com/groups/9/?multi_permalinks=31337", "t")) << true
        << "31337" << "https://www.facebook.com/groups/9/?post_id=31337";
    // The first link with a post address counts, not the author's before it.
    QTest::newRow("author first") << article(link("https://www.facebook.com/author", "a")
                                             + link("https://www.facebook.com/author/posts/77", "b"))
                                  << true << "77" << "https://www.facebook.com/author/posts/77";
    const QString noPost = article(link("https://www.facebook.com/author", "a")
                                   + link("https://www.facebook.com/photo", "b"));
    QTest::newRow("no post address") << noPost << true << md5(noPost)
                                     << "https://www.facebook.com/author";
    QTest::newRow("no link marker") << article("<a href=\"https://www.facebook.com/a/posts/1\">x</a>")
                                    << false << QString() << QString();
    QTest::newRow("empty") << QString() << false << QString() << QString();
    // A marker with no address before it: nothing to read, the MD5 is the key.
    const QString bare = QStringLiteral("\" role=\"link\" tabindex=");
    QTest::newRow("marker alone") << bare << true << md5(bare) << QString();
}

void tst_ScrapperFacebookPosts::validate()
{
    QFETCH(QString, fragment);
    QFETCH(bool, valid);
    QFETCH(QString, key);
    QFETCH(QString, url);

    Scrapper scrapper;
    QCOMPARE(ScrapperProbe::validateFacebookPost(scrapper, fragment), valid);
    const QMap<QString, SocialPost::data> &posts = ScrapperProbe::posts(scrapper);
    QCOMPARE(posts.keys(), valid ? QStringList{key} : QStringList());
    if (!valid)
        return;
    const SocialPost::data post = posts.value(key);
    QCOMPARE(post.id, key == md5(fragment) ? QString() : key);
    QCOMPARE(post.url, url);
    QCOMPARE(post.html, fragment);
}

void tst_ScrapperFacebookPosts::samePostWithoutIdentifierOnce()
{
    const QString post = article(link("https://www.facebook.com/author", QStringLiteral("Ærlig 😀")));
    Scrapper scrapper;
    ScrapperProbe::scrapFacebookPosts(scrapper, post + post);
    ScrapperProbe::scrapFacebookPosts(scrapper, post);
    QCOMPARE(ScrapperProbe::posts(scrapper).keys(), QStringList{md5(post)});
}

void tst_ScrapperFacebookPosts::malformedPages_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<int>("count");

    const QString feed = fixture(QStringLiteral("feed.html"));
    for (const int cut : {40, 200, 400, 600, 800}) {
        QTest::addRow("feed cut at %d", cut) << feed.left(cut) << -1;
    }
    // An article that never closes is cut after its last "div", before the link.
    QTest::newRow("unclosed article") << QStringLiteral("<div role=\"article\"><div>")
                                             + link("https://www.facebook.com/a/posts/9", "x")
                                      << 0;
    QTest::newRow("huge junk") << QStringLiteral("<div role=\"article\"><div>\" role=\"link\" tabindex=")
                                      .repeated(200000)
                               << 1;
}

void tst_ScrapperFacebookPosts::malformedPages()
{
    QFETCH(QString, html);
    QFETCH(int, count);

    Scrapper scrapper;
    ScrapperProbe::scrapFacebookPosts(scrapper, html);
    const QMap<QString, SocialPost::data> &posts = ScrapperProbe::posts(scrapper);
    if (count >= 0)
        QCOMPARE(posts.size(), count);
    // Whatever was stored is a cut of the page itself.
    for (const SocialPost::data &post : posts)
        QVERIFY(html.contains(post.html));
}

QTEST_GUILESS_MAIN(tst_ScrapperFacebookPosts)
#include "tst_scrapperfacebookposts.moc"
