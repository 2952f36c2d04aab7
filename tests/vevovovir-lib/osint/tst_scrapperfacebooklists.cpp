#include "scrapperprobe.h"
#include "testfiles.h"

#include "osint/facebookuserlist.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QtTest>

using List = ScrapperProbe::List;

// The friends, likes and group-member lists of Facebook pages, with the
// target's columns from the target-profile file, and the user-list parser's
// pool for long lists.
class tst_ScrapperFacebookLists : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void users_data();
    void users();
    void targetFromProfileFile();
    void unreadableProfileFile();
    void partialUserItems_data();
    void partialUserItems();
    void poolKeepsOrder_data();
    void poolKeepsOrder();
    void itemsAtSearchSplits_data();
    void itemsAtSearchSplits();
    void groupMembers();
    void groupMembersWithTarget();
    void pagePassFillsEveryList();
    void noMarkersSetsHeaders();
    void hugePageWithoutItems();

private:
    QString profileFile() const { return m_dir->filePath(QStringLiteral("E-1UTC.fcb_targetprofile.json")); }
    void writeProfile() const;

    std::unique_ptr<QTemporaryDir> m_dir;
};

namespace {

const QString FriendsMarker = QStringLiteral("</span></a></div><div class=");
const QString LikesMarker = QStringLiteral("</a></div></span></div>");
const QString UsersHeader = QStringLiteral(
    "counter,href,user_id,user_vanity,user_name,targetfriend_id_or_vanity,targetfriend_name");
const QString GroupsHeader = QStringLiteral(
    "counter,href,group_id,group_name,groupmember_id,groupmember_name,other");

QString fixture(const QString &name)
{
    return QString::fromUtf8(readFile(QStringLiteral(TESTDATA_DIR "/facebook/") + name));
}

// One friends-list item.
QString friendItem(int index)
{
    return QStringLiteral("<div class=\"f1\"><a href=\"https://www.facebook.com/person.%1\" "
                          "role=\"link\" tabindex=\"0\"><span dir=\"auto\">Person %1</span></a>"
                          "</div><div class=\"f2\">%2 mutual friends</div>\n")
        .arg(index)
        .arg(index % 17);
}

QString friendsPage(int count)
{
    QString html = QStringLiteral("<html><body><div role=\"main\">\n");
    for (int i = 0; i < count; ++i)
        html += friendItem(i);
    return html + QStringLiteral("</div></body></html>");
}

using Rows = QList<QStringList>;

} // namespace

void tst_ScrapperFacebookLists::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void tst_ScrapperFacebookLists::writeProfile() const
{
    const QJsonObject profile{{"name", "Anna, \"T\""}, {"groupID", "5550001"},
                              {"userID", "100004"}, {"userVanity", "anna.target"},
                              {"url", "https://www.facebook.com/anna.target"}};
    QVERIFY(writeFile(profileFile(), QJsonDocument(profile).toJson()));
}

void tst_ScrapperFacebookLists::users_data()
{
    QTest::addColumn<QString>("page");
    QTest::addColumn<QString>("marker");
    QTest::addColumn<Rows>("rows");

    // The second Bo Lind (trailing slash) has the same identifier: listed once.
    QTest::newRow("friends") << QStringLiteral("friends.html") << FriendsMarker
                             << Rows{{"https://www.facebook.com/bo.lind", "", "", "", "bo.lind",
                                      "Bo Lind"},
                                     {"https://www.facebook.com/profile.php?id=100077", "", "", "",
                                      "profile.php?id=100077", "Karl \"Kalle\", Jr"},
                                     {"https://www.facebook.com/eva.sund", "", "", "", "eva.sund",
                                      QStringLiteral("Éva Sund 😀")}};
    QTest::newRow("likes") << QStringLiteral("likes.html") << LikesMarker
                           << Rows{{"https://www.facebook.com/cafe.nord", "", "", "", "cafe.nord",
                                    QStringLiteral("Café Nord")},
                                   {"https://www.facebook.com/oslo.jazz/", "", "", "", "oslo.jazz",
                                    "Oslo Jazz"}};
}

void tst_ScrapperFacebookLists::users()
{
    QFETCH(QString, page);
    QFETCH(QString, marker);
    QFETCH(Rows, rows);

    Scrapper scrapper;
    // The profile file does not exist yet: three empty target fields.
    ScrapperProbe::scrapFacebookUsers(scrapper, marker, fixture(page), profileFile(),
                                      List::FacebookFriends);
    const Scrapper::data &list = ScrapperProbe::list(scrapper, List::FacebookFriends);
    QCOMPARE(list.header, UsersHeader);
    QCOMPARE(list.rows, rows);
}

void tst_ScrapperFacebookLists::targetFromProfileFile()
{
    Scrapper scrapper;
    const QString likes = fixture(QStringLiteral("likes.html"));
    ScrapperProbe::scrapFacebookUsers(scrapper, LikesMarker, likes.left(likes.indexOf("Oslo")),
                                      profileFile(), List::FacebookLikes);
    writeProfile();
    // Parsed again once the profile is known: the listed one stays as it was.
    ScrapperProbe::scrapFacebookUsers(scrapper, LikesMarker, likes, profileFile(),
                                      List::FacebookLikes);
    QCOMPARE(ScrapperProbe::list(scrapper, List::FacebookLikes).rows,
             (Rows{{"https://www.facebook.com/cafe.nord", "", "", "", "cafe.nord",
                    QStringLiteral("Café Nord")},
                   {"https://www.facebook.com/oslo.jazz/", "100004", "anna.target",
                    "Anna, \"T\"", "oslo.jazz", "Oslo Jazz"}}));
}

void tst_ScrapperFacebookLists::unreadableProfileFile()
{
    QVERIFY(writeFile(profileFile(), "{\"userID\": \"100004\", \"name\": [1, 2"));
    Scrapper scrapper;
    ScrapperProbe::scrapFacebookUsers(scrapper, LikesMarker, fixture(QStringLiteral("likes.html")),
                                      profileFile(), List::FacebookLikes);
    const Rows rows = ScrapperProbe::list(scrapper, List::FacebookLikes).rows;
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows.at(0).mid(1, 3), (QStringList{"", "", ""}));
}

void tst_ScrapperFacebookLists::partialUserItems_data()
{
    QTest::addColumn<QString>("html");
    QTest::addColumn<Rows>("rows");

    const QString whole = QStringLiteral("<a href=\"https://www.facebook.com/ok.one\">Ok One") + LikesMarker;
    QTest::newRow("marker first") << LikesMarker + whole
                                  << Rows{{"https://www.facebook.com/ok.one", "", "", "", "ok.one",
                                           "Ok One"}};
    QTest::newRow("no link") << QStringLiteral("<span>No Link") + LikesMarker + whole
                             << Rows{{"https://www.facebook.com/ok.one", "", "", "", "ok.one",
                                      "Ok One"}};
    // The link's address runs on past the item's end.
    QTest::newRow("open address") << whole + QStringLiteral("<a href=\"https://www.facebook.com/cut")
                                         + LikesMarker + QStringLiteral("\"")
                                  << Rows{{"https://www.facebook.com/ok.one", "", "", "", "ok.one",
                                           "Ok One"}};
    QTest::newRow("truncated inside marker") << whole + LikesMarker.left(8) << Rows{
        {"https://www.facebook.com/ok.one", "", "", "", "ok.one", "Ok One"}};
    // Two markers in a row: the second item holds no link of its own.
    QTest::newRow("markers in a row") << whole + LikesMarker
                                      << Rows{{"https://www.facebook.com/ok.one", "", "", "",
                                               "ok.one", "Ok One"}};
}

void tst_ScrapperFacebookLists::partialUserItems()
{
    QFETCH(QString, html);
    QFETCH(Rows, rows);

    Scrapper scrapper;
    ScrapperProbe::scrapFacebookUsers(scrapper, LikesMarker, html, profileFile(),
                                      List::FacebookLikes);
    QCOMPARE(ScrapperProbe::list(scrapper, List::FacebookLikes).rows, rows);
}

void tst_ScrapperFacebookLists::poolKeepsOrder_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("255, calling thread") << 255;
    QTest::newRow("256, pool") << 256;
    QTest::newRow("5000, pool") << 5000;
}

void tst_ScrapperFacebookLists::poolKeepsOrder()
{
    QFETCH(int, count);

    const QString html = friendsPage(count);
    const QList<FacebookUserList::Slice> slices = FacebookUserList::slices(html, FriendsMarker);
    QCOMPARE(slices.size(), count);
    const QList<FacebookUserList::Row> sequential = FacebookUserList::parse(slices, 1);
    // Found and parsed on the pool: the search is spread too from 5000 items on.
    const QList<FacebookUserList::Row> pooled =
        FacebookUserList::rows(html, FriendsMarker, FacebookUserList::MaxThreads);
    QCOMPARE(pooled.size(), count);
    for (int i = 0; i < count; ++i) {
        QVERIFY(pooled.at(i).whole);
        QCOMPARE(pooled.at(i).link, sequential.at(i).link);
        QCOMPARE(pooled.at(i).name, sequential.at(i).name);
        QCOMPARE(pooled.at(i).name, QStringLiteral("Person %1").arg(i));
    }

    // The scraper's rows follow the page, whatever the host's thread count.
    Scrapper scrapper;
    ScrapperProbe::scrapFacebookUsers(scrapper, FriendsMarker, html, profileFile(),
                                      List::FacebookFriends);
    const Rows rows = ScrapperProbe::list(scrapper, List::FacebookFriends).rows;
    QCOMPARE(rows.size(), count);
    QCOMPARE(rows.last().at(4), QStringLiteral("person.%1").arg(count - 1));
}

namespace {

// With MaxThreads threads a long page is searched in sixteen runs of equal length.
constexpr qsizetype SplitLength = 20 * 1024;
constexpr int Splits = 16;

// Filler with one person placed at each split between two runs: a link, then
// markers beginning offset characters before the split.
QString splitPage(const QString &markers, int offset)
{
    QString html(SplitLength * Splits, QLatin1Char('x'));
    for (int split = 1; split < Splits; ++split) {
        const QString link =
            QStringLiteral("<a href=\"https://www.facebook.com/p.%1\">P %1").arg(split);
        html.replace(split * SplitLength - offset - link.size(), link.size() + markers.size(),
                     link + markers);
    }
    return html;
}

} // namespace

void tst_ScrapperFacebookLists::itemsAtSearchSplits_data()
{
    QTest::addColumn<QString>("marker");
    QTest::addColumn<QString>("markers");
    QTest::addColumn<int>("offset");
    QTest::addColumn<int>("perSplit");

    const int length = int(FriendsMarker.size());
    QTest::newRow("begins at a split") << FriendsMarker << FriendsMarker << 0 << 1;
    QTest::newRow("begins just before") << FriendsMarker << FriendsMarker << 1 << 1;
    QTest::newRow("across a split") << FriendsMarker << FriendsMarker << length / 2 << 1;
    QTest::newRow("ends one past") << FriendsMarker << FriendsMarker << length - 1 << 1;
    QTest::newRow("ends at a split") << FriendsMarker << FriendsMarker << length << 1;
    // "<><><>" holds "<><>" twice, overlapping: once each side of the split
    // and both before it.
    QTest::newRow("overlapping, one each side")
        << QStringLiteral("<><>") << QStringLiteral("<><><>") << 2 << 2;
    QTest::newRow("overlapping, both before")
        << QStringLiteral("<><>") << QStringLiteral("<><><>") << 3 << 2;
}

void tst_ScrapperFacebookLists::itemsAtSearchSplits()
{
    QFETCH(QString, marker);
    QFETCH(QString, markers);
    QFETCH(int, offset);
    QFETCH(int, perSplit);

    const QString html = splitPage(markers, offset);
    const QList<FacebookUserList::Slice> slices = FacebookUserList::slices(html, marker);
    QCOMPARE(slices.size(), (Splits - 1) * perSplit);
    QCOMPARE(slices.first().view.data() - html.constData() + slices.first().position,
             SplitLength - offset);
    const QList<FacebookUserList::Row> sequential = FacebookUserList::parse(slices, 1);
    const QList<FacebookUserList::Row> pooled =
        FacebookUserList::rows(html, marker, FacebookUserList::MaxThreads);
    QCOMPARE(pooled.size(), sequential.size());
    for (qsizetype i = 0; i < pooled.size(); ++i) {
        QCOMPARE(pooled.at(i).whole, sequential.at(i).whole);
        QCOMPARE(pooled.at(i).link, sequential.at(i).link);
        QCOMPARE(pooled.at(i).name, sequential.at(i).name);
    }
    for (int split = 1; split < Splits; ++split) {
        const FacebookUserList::Row &row = pooled.at((split - 1) * perSplit);
        QVERIFY(row.whole);
        QCOMPARE(row.link, QStringLiteral("https://www.facebook.com/p.%1").arg(split));
        QCOMPARE(row.name, QStringLiteral("P %1").arg(split));
    }
}

void tst_ScrapperFacebookLists::groupMembers()
{
    Scrapper scrapper;
    ScrapperProbe::scrapFacebook(scrapper, fixture(QStringLiteral("group-members.html")));
    const Scrapper::data &list = ScrapperProbe::list(scrapper, List::FacebookGroups);
    QCOMPARE(list.header, GroupsHeader);
    // Several texts; one text; script data first; the item without a link and
    // the member listed again give nothing.
    QCOMPARE(list.rows,
             (Rows{{"https://www.facebook.com/groups/5550001/user/1001/", "", "", "1001",
                    "Mia Holm", "Admin,Joined, 2019"},
                   {"https://www.facebook.com/groups/5550001/user/1002/", "", "", "1002",
                    "Ola \"O\" Dahl"},
                   {"https://www.facebook.com/groups/5550001/user/1003/", "", "", "1003"}}));
}

void tst_ScrapperFacebookLists::groupMembersWithTarget()
{
    writeProfile();
    Scrapper scrapper;
    ScrapperProbe::setOutputBase(scrapper, m_dir->filePath(QStringLiteral("E-1UTC")));
    ScrapperProbe::scrapFacebook(scrapper, fixture(QStringLiteral("group-members.html")));
    const Rows rows = ScrapperProbe::list(scrapper, List::FacebookGroups).rows;
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(1), (QStringList{"https://www.facebook.com/groups/5550001/user/1002/",
                                      "5550001", "Anna, \"T\"", "1002", "Ola \"O\" Dahl"}));
}

void tst_ScrapperFacebookLists::pagePassFillsEveryList()
{
    writeProfile();
    Scrapper scrapper;
    ScrapperProbe::setOutputBase(scrapper, m_dir->filePath(QStringLiteral("E-1UTC")));
    // One page holding a friends list, a likes list and group members.
    ScrapperProbe::scrapFacebook(scrapper, fixture(QStringLiteral("friends.html"))
                                               + fixture(QStringLiteral("likes.html"))
                                               + fixture(QStringLiteral("group-members.html")));
    const Rows friends = ScrapperProbe::list(scrapper, List::FacebookFriends).rows;
    QCOMPARE(friends.size(), 3);
    QCOMPARE(friends.first(), (QStringList{"https://www.facebook.com/bo.lind", "100004",
                                           "anna.target", "Anna, \"T\"", "bo.lind", "Bo Lind"}));
    QCOMPARE(ScrapperProbe::list(scrapper, List::FacebookLikes).rows.size(), 2);
    QCOMPARE(ScrapperProbe::list(scrapper, List::FacebookGroups).rows.size(), 3);
}

void tst_ScrapperFacebookLists::noMarkersSetsHeaders()
{
    Scrapper scrapper;
    ScrapperProbe::scrapFacebook(scrapper, QStringLiteral("<html><body>Log in</body></html>"));
    for (const List which : {List::FacebookFriends, List::FacebookLikes})
        QCOMPARE(ScrapperProbe::list(scrapper, which).header, UsersHeader);
    QCOMPARE(ScrapperProbe::list(scrapper, List::FacebookGroups).header, GroupsHeader);
    for (const List which : {List::FacebookFriends, List::FacebookLikes, List::FacebookGroups})
        QVERIFY(ScrapperProbe::list(scrapper, which).rows.isEmpty());
    QVERIFY(ScrapperProbe::posts(scrapper).isEmpty());
}

void tst_ScrapperFacebookLists::hugePageWithoutItems()
{
    // 16 MiB of tags and text, then a list cut off in its first item.
    QString html = QStringLiteral("<div><span>x</span>>>\"<").repeated(700000);
    html += QStringLiteral("<div data-visualcompletion=\"ignore-dynamic\" role=\"listitem\">"
                           "<a href=\"https://www.facebook.com/groups/1/user/2");
    Scrapper scrapper;
    ScrapperProbe::scrapFacebook(scrapper, html);
    for (const List which : {List::FacebookFriends, List::FacebookLikes, List::FacebookGroups})
        QVERIFY(ScrapperProbe::list(scrapper, which).rows.isEmpty());
}

QTEST_GUILESS_MAIN(tst_ScrapperFacebookLists)
#include "tst_scrapperfacebooklists.moc"
