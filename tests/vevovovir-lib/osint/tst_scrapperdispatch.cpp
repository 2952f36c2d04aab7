#include "logcapture.h"
#include "scrapperprobe.h"
#include "testfiles.h"

#include <QtTest>

using List = ScrapperProbe::List;

// A page handed to the scraper goes to the parsers of its site, once while it
// stays the same.
class tst_ScrapperDispatch : public QObject
{
    Q_OBJECT

private slots:
    void site_data();
    void site();
    void unchangedPageSkipped();
    void changedPageParsedAgain_data();
    void changedPageParsedAgain();
    void clearedPageParsedAgain();
};

namespace {

const QString FriendsUrl = QStringLiteral("https://www.facebook.com/anna.target/friends");

QString friendsPage()
{
    return QString::fromUtf8(readFile(QStringLiteral(TESTDATA_DIR "/facebook/friends.html")));
}

// A TikTok feed item, which only the TikTok parser reads.
const QString TikTokId = QStringLiteral("7300000000000000001");
const QString TikTokItem = QStringLiteral("<div class=\"recommend-list-item-container\"><div "
                                          "id=\"xgwrapper-0-%1\"></div></div>").arg(TikTokId);

// The lists whose parser ran: each sets its header on every call.
QList<List> listsWithHeader(Scrapper &scrapper)
{
    QList<List> lists;
    for (const List which : {List::TelegramSubscribers, List::InstagramFollowers,
                             List::FacebookFriends, List::FacebookGroups, List::FacebookLikes}) {
        if (!ScrapperProbe::list(scrapper, which).header.isEmpty())
            lists.append(which);
    }
    return lists;
}

const QList<List> FacebookLists{List::FacebookFriends, List::FacebookGroups,
                                List::FacebookLikes};

} // namespace

void tst_ScrapperDispatch::site_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QList<List>>("lists");
    QTest::addColumn<QStringList>("posts");

    QTest::newRow("facebook") << FriendsUrl << FacebookLists << QStringList();
    QTest::newRow("facebook mobile") << QStringLiteral("https://m.facebook.com/x") << FacebookLists
                                     << QStringList();
    QTest::newRow("instagram") << QStringLiteral("https://www.instagram.com/anna/followers/")
                               << QList<List>{List::InstagramFollowers} << QStringList();
    QTest::newRow("telegram") << QStringLiteral("https://web.telegram.org/k/#@channel")
                              << QList<List>{List::TelegramSubscribers} << QStringList();
    QTest::newRow("tiktok") << QStringLiteral("https://www.tiktok.com/foryou") << QList<List>()
                            << QStringList{TikTokId};
    // Both names in the host: Facebook comes first.
    QTest::newRow("two sites") << QStringLiteral("https://www.tiktok.com.facebook.com/")
                               << FacebookLists << QStringList();
    QTest::newRow("other site") << QStringLiteral("https://example.org/facebook.com/")
                                << QList<List>() << QStringList();
    QTest::newRow("look-alike") << QStringLiteral("https://facebook.co/") << QList<List>()
                                << QStringList();
    QTest::newRow("empty address") << QString() << QList<List>() << QStringList();
    QTest::newRow("no host") << QStringLiteral("not an address") << QList<List>() << QStringList();
}

void tst_ScrapperDispatch::site()
{
    QFETCH(QString, url);
    QFETCH(QList<List>, lists);
    QFETCH(QStringList, posts);

    Scrapper scrapper;
    // No thumbnail is asked for anywhere.
    scrapper.setNetworkGetter([](const QUrl &) { return QByteArray(); });
    const QString page = friendsPage() + TikTokItem;
    scrapper.scrap(page, url);
    QCOMPARE(listsWithHeader(scrapper), lists);
    QCOMPARE(ScrapperProbe::posts(scrapper).keys(), posts);
    QCOMPARE(ScrapperProbe::list(scrapper, List::FacebookFriends).rows.size(),
             lists.contains(List::FacebookFriends) ? 3 : 0);
    // Remembered whatever the site.
    QVERIFY(ScrapperProbe::hasLast(scrapper));
    QCOMPARE(ScrapperProbe::lastUrl(scrapper), url);
    QCOMPARE(ScrapperProbe::lastHtml(scrapper), page);
}

void tst_ScrapperDispatch::unchangedPageSkipped()
{
    Scrapper scrapper;
    scrapper.scrap(friendsPage(), FriendsUrl);
    ScrapperProbe::list(scrapper, List::FacebookFriends).clear();

    LogCapture log;
    scrapper.scrap(friendsPage(), FriendsUrl);
    QCOMPARE(log.messagesContaining(QStringLiteral("Scrapper::scrap skipped unchanged HTML")).size(),
             1);
    QVERIFY(ScrapperProbe::list(scrapper, List::FacebookFriends).rows.isEmpty());
}

void tst_ScrapperDispatch::changedPageParsedAgain_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<QString>("url");

    QTest::newRow("other address") << friendsPage() << FriendsUrl + QStringLiteral("?page=2");
    QTest::newRow("other page") << friendsPage() + QStringLiteral(" ") << FriendsUrl;
    // The comparison is exact.
    QTest::newRow("address case") << friendsPage() << FriendsUrl.toUpper();
}

void tst_ScrapperDispatch::changedPageParsedAgain()
{
    QFETCH(QString, html);
    QFETCH(QString, url);

    Scrapper scrapper;
    scrapper.scrap(friendsPage(), FriendsUrl);
    ScrapperProbe::list(scrapper, List::FacebookFriends).clear();
    scrapper.scrap(html, url);
    QCOMPARE(ScrapperProbe::list(scrapper, List::FacebookFriends).rows.size(), 3);
    QCOMPARE(ScrapperProbe::lastUrl(scrapper), url);
}

void tst_ScrapperDispatch::clearedPageParsedAgain()
{
    Scrapper scrapper;
    scrapper.scrap(friendsPage(), FriendsUrl);
    scrapper.discardScrap();
    QVERIFY(!ScrapperProbe::hasLast(scrapper));
    scrapper.scrap(friendsPage(), FriendsUrl);
    QCOMPARE(ScrapperProbe::list(scrapper, List::FacebookFriends).rows.size(), 3);
}

QTEST_GUILESS_MAIN(tst_ScrapperDispatch)
#include "tst_scrapperdispatch.moc"
