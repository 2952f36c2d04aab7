#include "csvreader.h"
#include "logcapture.h"
#include "scrapperprobe.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include "workspace/targetdatabase.h"

#include <QtTest>

using List = ScrapperProbe::List;

// What the scraper writes beside an evidence: the CSV lists, read back with an
// RFC 4180 reader of the test's own, and the posts file and target database,
// read back with the sqlite3 program.
class tst_ScrapperOutputs : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void nothingCollected();
    void listFile_data();
    void listFile();
    void capturedValues_data();
    void capturedValues();
    void contactListedOnce();
    void postsInKeyOrderAndExact();
    void existingPostsFileAppends();
    void secondOutputWritesNothingNew();
    void unusableBase_data();
    void unusableBase();
    void noBaseAfterDiscard();
    void targetDatabase();
    void postsFileUnwritable();

private:
    QString evidenceBase() const;
    QStringList outputFiles() const;

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_previousCurrent;
};

namespace {

const QString EvidenceId = QStringLiteral("E-20261217-101500123UTC");
const QString FriendsHeader = QStringLiteral(
    "counter,href,user_id,user_vanity,user_name,targetfriend_id_or_vanity,targetfriend_name");
const QString AccountsHeader = QStringLiteral("counter,href,id,name");
const QRegularExpression CannotPrepare(
    QStringLiteral("^Scrapper::dump cannot prepare evidence output"));

void addFriend(Scrapper::data &list, const QString &id, const QString &name)
{
    list.header = FriendsHeader;
    list.add(id, {QStringLiteral("https://www.facebook.com/") + id, QStringLiteral("1"),
                  QStringLiteral("target"), QStringLiteral("Target"), id, name});
}

SocialPost::data post(const QString &id, const QString &html, const QByteArray &thumb = {})
{
    return {id, QStringLiteral("https://www.instagram.com/p/") + id, html, thumb};
}

int postCount(const QString &file)
{
    return sqlite3Value(file, QStringLiteral("SELECT count(*) FROM post;")).toInt();
}

} // namespace

void tst_ScrapperOutputs::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_previousCurrent = QDir::currentPath();
    // Relative bases and a base-less output would land here.
    QVERIFY(QDir::setCurrent(m_dir->path()));
}

void tst_ScrapperOutputs::cleanup()
{
    QDir::setCurrent(m_previousCurrent);
    m_dir.reset();
}

QString tst_ScrapperOutputs::evidenceBase() const
{
    return m_dir->path() + QStringLiteral("/case/acquisition/") + EvidenceId;
}

// Every file below the test folder, relative to it.
QStringList tst_ScrapperOutputs::outputFiles() const
{
    QStringList files;
    QDirIterator it(m_dir->path(), QDir::Files | QDir::Hidden, QDirIterator::Subdirectories);
    while (it.hasNext())
        files << QDir(m_dir->path()).relativeFilePath(it.next());
    files.sort();
    return files;
}

void tst_ScrapperOutputs::nothingCollected()
{
    Scrapper scrapper;
    scrapper.dump(QString(), QString(), evidenceBase());

    const QString postsFile = QStringLiteral("case/acquisition/") + EvidenceId + ".sqlite";
    QCOMPARE(outputFiles(), QStringList{postsFile});
    bool ok = false;
    const QStringList columns = runSqlite3(
        postsFile,
        QStringLiteral("SELECT name || ' ' || type || ' ' || pk FROM pragma_table_info('post');"),
        &ok);
    QVERIFY(ok);
    QCOMPARE(columns, (QStringList{"id INTEGER 1", "uid TEXT 0", "url TEXT 0", "html BLOB 0",
                                   "thumb BLOB 0"}));
    QCOMPARE(postCount(postsFile), 0);
}

void tst_ScrapperOutputs::listFile_data()
{
    QTest::addColumn<List>("list");
    QTest::addColumn<QString>("suffix");
    QTest::addColumn<QString>("header");

    QTest::newRow("friends") << List::FacebookFriends << ".fcb_friends.csv" << FriendsHeader;
    QTest::newRow("groups") << List::FacebookGroups << ".fcb_groups.csv"
                            << "counter,href,group_id,group_name,groupmember_id,"
                               "groupmember_name,other";
    QTest::newRow("likes") << List::FacebookLikes << ".fcb_likes.csv" << FriendsHeader;
    QTest::newRow("instagram") << List::InstagramFollowers << ".instagram_followers.csv"
                               << AccountsHeader;
    QTest::newRow("telegram") << List::TelegramSubscribers << ".telegram_subscibers.csv"
                              << AccountsHeader;
}

void tst_ScrapperOutputs::listFile()
{
    QFETCH(List, list);
    QFETCH(QString, suffix);
    QFETCH(QString, header);

    Scrapper scrapper;
    // The other lists have a header but no row: they get no file.
    for (const List other : {List::TelegramSubscribers, List::InstagramFollowers,
                             List::FacebookFriends, List::FacebookGroups, List::FacebookLikes})
        ScrapperProbe::list(scrapper, other).header = AccountsHeader;
    Scrapper::data &data = ScrapperProbe::list(scrapper, list);
    data.header = header;
    for (const QString &id : {QStringLiteral("ann"), QStringLiteral("bob"), QStringLiteral("cy")})
        QVERIFY(data.add(id, {QStringLiteral("https://example.org/") + id, id, id.toUpper()}));

    scrapper.dump(QString(), QString(), evidenceBase());

    const QString file = QStringLiteral("case/acquisition/") + EvidenceId + suffix;
    QStringList expected{file, QStringLiteral("case/acquisition/") + EvidenceId + ".sqlite"};
    expected.sort();
    QCOMPARE(outputFiles(), expected);
    QCOMPARE(readFile(file), (header + "\n"
                              "1,https://example.org/ann,ann,ANN\n"
                              "2,https://example.org/bob,bob,BOB\n"
                              "3,https://example.org/cy,cy,CY\n")
                                 .toUtf8());
    QVERIFY(ScrapperProbe::list(scrapper, list).rows.isEmpty());
    QVERIFY(ScrapperProbe::list(scrapper, list).header.isEmpty());
}

void tst_ScrapperOutputs::capturedValues_data()
{
    QTest::addColumn<QString>("value");
    QTest::addColumn<QString>("written");

    QTest::newRow("plain") << "Alice Smith" << "Alice Smith";
    QTest::newRow("empty") << "" << "";
    QTest::newRow("comma") << "Smith, Alice" << "\"Smith, Alice\"";
    QTest::newRow("quotes") << "say \"hi\"" << "\"say \"\"hi\"\"\"";
    QTest::newRow("only a quote") << "\"" << "\"\"\"\"";
    QTest::newRow("line feed") << "two\nlines" << "\"two\nlines\"";
    QTest::newRow("carriage return") << "a\rb" << "\"a\rb\"";
    QTest::newRow("crlf") << "a\r\nb" << "\"a\r\nb\"";
    // Evidence is not neutralised: a leading formula character stays as captured.
    QTest::newRow("formula") << "=1+2" << "=1+2";
    QTest::newRow("formula with quotes") << "=HYPERLINK(\"http://x\")"
                                         << "\"=HYPERLINK(\"\"http://x\"\")\"";
    QTest::newRow("at sign and minus") << "@cmd -2" << "@cmd -2";
    QTest::newRow("spaces and tab kept") << " \tpadded " << " \tpadded ";
    const QString unicode = QStringLiteral("Zo\u00eb \U0001F600 \u03a9\u03bc\u03ad\u03b3\u03b1");
    QTest::newRow("unicode") << unicode << unicode;
}

void tst_ScrapperOutputs::capturedValues()
{
    QFETCH(QString, value);
    QFETCH(QString, written);

    Scrapper scrapper;
    Scrapper::data &friends = ScrapperProbe::list(scrapper, List::FacebookFriends);
    friends.header = FriendsHeader;
    friends.add(QStringLiteral("x"), {QStringLiteral("https://example.org/x"), value,
                                      QStringLiteral("tail")});
    scrapper.dump(QString(), QString(), evidenceBase());

    const QString file = evidenceBase() + ".fcb_friends.csv";
    QCOMPARE(QString::fromUtf8(readFile(file)),
             FriendsHeader + "\n1,https://example.org/x," + written + ",tail\n");
    const CsvReader::Result read = CsvReader::readFile(file);
    QCOMPARE(read.error, QString());
    QCOMPARE(read.records.size(), 2);
    QCOMPARE(read.records.at(0), FriendsHeader.split(','));
    QCOMPARE(read.records.at(1),
             (QStringList{"1", "https://example.org/x", value, "tail"}));
}

void tst_ScrapperOutputs::contactListedOnce()
{
    Scrapper scrapper;
    Scrapper::data &friends = ScrapperProbe::list(scrapper, List::FacebookFriends);
    Scrapper::data &likes = ScrapperProbe::list(scrapper, List::FacebookLikes);
    addFriend(friends, QStringLiteral("ann"), QStringLiteral("Ann"));
    addFriend(friends, QStringLiteral("ann"), QStringLiteral("Ann again"));
    addFriend(friends, QStringLiteral("bob"), QStringLiteral("Bob"));
    // The same person in another list is listed there too.
    addFriend(likes, QStringLiteral("ann"), QStringLiteral("Ann"));
    scrapper.dump(QString(), QString(), evidenceBase());

    const CsvReader::Result read = CsvReader::readFile(evidenceBase() + ".fcb_friends.csv");
    QCOMPARE(read.error, QString());
    QCOMPARE(read.records.size(), 3);
    QCOMPARE(read.records.at(1).last(), QStringLiteral("Ann"));
    QCOMPARE(read.records.at(2).first(), QStringLiteral("2"));
    QCOMPARE(read.records.at(2).last(), QStringLiteral("Bob"));
    QCOMPARE(CsvReader::readFile(evidenceBase() + ".fcb_likes.csv").records.size(), 2);
}

void tst_ScrapperOutputs::postsInKeyOrderAndExact()
{
    Scrapper scrapper;
    // Markup with quotes, a NUL and characters beyond Latin-1; a thumbnail
    // with every byte value.
    const QString html = QStringLiteral("<div class=\"p\">it's \"quoted\" \u00e9\U0001F600")
                         + QChar(0) + QStringLiteral("</div>");
    QByteArray thumb;
    for (int i = 0; i < 256; ++i)
        thumb.append(char(i));
    QMap<QString, SocialPost::data> &posts = ScrapperProbe::posts(scrapper);
    posts.insert(QStringLiteral("b"), post(QStringLiteral("B1"), html, thumb));
    posts.insert(QStringLiteral("a"), post(QStringLiteral("A1"), QString()));
    scrapper.dump(QString(), QString(), evidenceBase());

    const QString file = evidenceBase() + ".sqlite";
    bool ok = false;
    const QStringList rows = runSqlite3(
        file,
        QStringLiteral("SELECT uid, url, typeof(html), hex(html), typeof(thumb), hex(thumb) "
                       "FROM post ORDER BY id;"),
        &ok);
    QVERIFY(ok);
    QCOMPARE(rows.size(), 2);
    QVERIFY2(rows.at(0).startsWith("A1|https://www.instagram.com/p/A1|"), qPrintable(rows.at(0)));
    QCOMPARE(rows.at(1), QStringLiteral("B1|https://www.instagram.com/p/B1|text|%1|blob|%2")
                             .arg(QString::fromLatin1(html.toUtf8().toHex().toUpper()),
                                  QString::fromLatin1(thumb.toHex().toUpper())));
    QVERIFY(ScrapperProbe::posts(scrapper).isEmpty());
}

void tst_ScrapperOutputs::existingPostsFileAppends()
{
    Scrapper scrapper;
    ScrapperProbe::posts(scrapper).insert(QStringLiteral("a"), post(QStringLiteral("a"), "<p>"));
    scrapper.dump(QString(), QString(), evidenceBase());
    ScrapperProbe::posts(scrapper).insert(QStringLiteral("c"), post(QStringLiteral("c"), "<p>"));
    scrapper.dump(QString(), QString(), evidenceBase());

    QCOMPARE(runSqlite3(evidenceBase() + ".sqlite",
                        QStringLiteral("SELECT id, uid FROM post ORDER BY id;")),
             (QStringList{"1|a", "2|c"}));
}

void tst_ScrapperOutputs::secondOutputWritesNothingNew()
{
    Scrapper scrapper;
    addFriend(ScrapperProbe::list(scrapper, List::FacebookFriends), "ann", "Ann");
    ScrapperProbe::posts(scrapper).insert(QStringLiteral("a"), post(QStringLiteral("a"), "<p>"));
    ScrapperProbe::setLast(scrapper, QStringLiteral("<html>"), QStringLiteral("https://x/"));
    scrapper.dump(QString(), QString(), evidenceBase());
    QVERIFY(!ScrapperProbe::hasLast(scrapper));
    QVERIFY(ScrapperProbe::lastHtml(scrapper).isEmpty());
    QVERIFY(QFile::remove(evidenceBase() + ".fcb_friends.csv"));

    scrapper.dump(QString(), QString());
    QVERIFY(!QFile::exists(evidenceBase() + ".fcb_friends.csv"));
    QCOMPARE(postCount(evidenceBase() + ".sqlite"), 1);

    // The base outlives the clear: a later two-argument output goes there too.
    QCOMPARE(ScrapperProbe::outputBase(scrapper), evidenceBase());
    addFriend(ScrapperProbe::list(scrapper, List::FacebookFriends), "bob", "Bob");
    scrapper.dump(QString(), QString());
    QCOMPARE(CsvReader::readFile(evidenceBase() + ".fcb_friends.csv").records.size(), 2);
}

void tst_ScrapperOutputs::unusableBase_data()
{
    QTest::addColumn<QString>("base");
    QTest::newRow("empty") << QString();
    QTest::newRow("folder without evidence id") << QStringLiteral("case/");
    // A file stands where the evidence folder should be.
    QTest::newRow("folder cannot be made") << QStringLiteral("blocker/sub/") + EvidenceId;
}

void tst_ScrapperOutputs::unusableBase()
{
    QFETCH(QString, base);
    QVERIFY(writeFile(m_dir->filePath("blocker"), "file"));

    Scrapper scrapper;
    addFriend(ScrapperProbe::list(scrapper, List::FacebookFriends), "ann", "Ann");
    ScrapperProbe::posts(scrapper).insert(QStringLiteral("a"), post(QStringLiteral("a"), "<p>"));
    QTest::ignoreMessage(QtWarningMsg, CannotPrepare);
    scrapper.dump(QString(), QString(), base);

    QCOMPARE(outputFiles(), QStringList{"blocker"});
    // Nothing is lost: a usable base gets the collection.
    QCOMPARE(ScrapperProbe::list(scrapper, List::FacebookFriends).rows.size(), 1);
    QCOMPARE(ScrapperProbe::posts(scrapper).size(), 1);
    scrapper.dump(QString(), QString(), evidenceBase());
    QVERIFY(QFile::exists(evidenceBase() + ".fcb_friends.csv"));
    QCOMPARE(postCount(evidenceBase() + ".sqlite"), 1);
}

void tst_ScrapperOutputs::noBaseAfterDiscard()
{
    Scrapper scrapper;
    QTest::ignoreMessage(QtWarningMsg, CannotPrepare);
    scrapper.dump(QString(), QString());

    scrapper.dump(QString(), QString(), evidenceBase());
    QVERIFY(QFile::remove(evidenceBase() + ".sqlite"));
    addFriend(ScrapperProbe::list(scrapper, List::FacebookFriends), "ann", "Ann");
    scrapper.discardScrap();
    QTest::ignoreMessage(QtWarningMsg, CannotPrepare);
    scrapper.dump(QString(), QString());

    // Not in the working folder under bare suffixes either.
    QCOMPARE(outputFiles(), QStringList());
}

void tst_ScrapperOutputs::targetDatabase()
{
    Scrapper scrapper;
    ScrapperProbe::posts(scrapper).insert(QStringLiteral("p2"), post(QStringLiteral("p2"), "<b>"));
    ScrapperProbe::posts(scrapper).insert(QStringLiteral("p1"), post(QStringLiteral("p1"), "<a>"));
    const QString target = m_dir->filePath("target.db");
    // A relative base is stored as given, not made absolute.
    scrapper.dump(target, EvidenceId, QStringLiteral("case/acquisition/") + EvidenceId);

    QCOMPARE(runSqlite3(target, QStringLiteral("SELECT id, path FROM evidence;")),
             QStringList{EvidenceId + "|case/acquisition.zip"});
    QCOMPARE(runSqlite3(target, QStringLiteral("SELECT uid, evidence FROM post ORDER BY id;")),
             (QStringList{"p1|" + EvidenceId, "p2|" + EvidenceId}));
    QCOMPARE(postCount(evidenceBase() + ".sqlite"), 2);
    QVERIFY(!QFile::exists(m_dir->filePath("case/acquisition.zip")));

    // The database object is released through the event loop.
    QCOMPARE(scrapper.findChildren<TargetDatabase *>().size(), 1);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    QVERIFY(scrapper.findChildren<TargetDatabase *>().isEmpty());
}

void tst_ScrapperOutputs::postsFileUnwritable()
{
    QVERIFY(QDir().mkpath(evidenceBase() + ".sqlite"));
    Scrapper scrapper;
    addFriend(ScrapperProbe::list(scrapper, List::FacebookFriends), "ann", "Ann");
    ScrapperProbe::posts(scrapper).insert(QStringLiteral("a"), post(QStringLiteral("a"), "<p>"));
    const LogCapture log;
    scrapper.dump(QString(), QString(), evidenceBase());

    QVERIFY2(!log.messagesContaining(QStringLiteral("Scrapper::dump")).isEmpty(),
             qPrintable(log.messages().join('\n')));
    QVERIFY(QFile::exists(evidenceBase() + ".fcb_friends.csv"));
    QVERIFY(ScrapperProbe::posts(scrapper).isEmpty());
}

QTEST_GUILESS_MAIN(tst_ScrapperOutputs)
#include "tst_scrapperoutputs.moc"
