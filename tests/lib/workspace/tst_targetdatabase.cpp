#include "workspace/targetdatabase.h"

#include "filesizelimit.h"
#include "foundation/objectbase.h"
#include "logcapture.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <functional>
#include <memory>

namespace {

// A post row as the sqlite3 program reads it back; texts go through hex so
// that quotes, line breaks and NULs survive the trip.
struct StoredPost
{
    QString evidence;
    SocialPost::data post;
    QString htmlType;
};

QString fromHexText(const QString &hex)
{
    return QString::fromUtf8(QByteArray::fromHex(hex.toLatin1()));
}

QList<StoredPost> storedPosts(const QString &file)
{
    QList<StoredPost> rows;
    const QStringList lines = runSqlite3(
        file, QStringLiteral("SELECT quote(evidence), hex(uid), hex(url), hex(html), "
                             "hex(thumb), typeof(html) FROM post ORDER BY id"));
    for (const QString &line : lines) {
        const QStringList fields = line.split(QLatin1Char('|'));
        if (fields.size() != 6)
            return {};
        rows.append({fields[0],
                     {fromHexText(fields[1]), fromHexText(fields[2]), fromHexText(fields[3]),
                      QByteArray::fromHex(fields[4].toLatin1())},
                     fields[5]});
    }
    return rows;
}

SocialPost::data makePost(const QString &id, const QString &html = QStringLiteral("<p>x</p>"),
                          const QByteArray &thumb = QByteArray("\x89PNG\0\x01", 6))
{
    return {id, QStringLiteral("https://social.test/p/") + id, html, thumb};
}

QStringList tableColumns(const QString &file, const QString &table)
{
    return runSqlite3(file, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
}

QStringList targetConnections()
{
    return QSqlDatabase::connectionNames().filter(QStringLiteral("NorvaTargetDatabase"));
}

// The messages of that text, which every failing write starts with.
int failures(const LogCapture &log, const QString &text)
{
    int count = 0;
    for (const QString &message : log.messagesContaining(text))
        count += message.startsWith(text) && message.size() > text.size() + 1 ? 1 : 0;
    return count;
}

// "id|name|value|image" of each object, in list order.
QStringList describedObjects(const QList<QVariant> &list)
{
    QStringList items;
    for (const QVariant &entry : list) {
        const auto *object = entry.value<ObjectBase *>();
        items << (object
                      ? QStringList{object->id(), object->name(), object->value(), object->image()}
                            .join(QLatin1Char('|'))
                      : QStringLiteral("not an object"));
    }
    return items;
}

// The indicator text of every hit, in hit order.
QStringList hitIndicators(const QString &file)
{
    return runSqlite3(file, QStringLiteral("SELECT indicator.value FROM hit JOIN indicator ON "
                                           "indicator.id = hit.indicator ORDER BY hit.id"));
}

} // namespace

Q_DECLARE_METATYPE(SocialPost::data)
Q_DECLARE_METATYPE(Enums::ContentTypes)

class TestTargetDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newFileGetsAllTablesSilently();
    void olderFileGainsTypeColumn_data();
    void olderFileGainsTypeColumn();
    void instancesHaveOwnConnections();
    void oddPathAndEvidenceTextsAreKept();

    void indicatorTextsAreKeptOnce_data();
    void indicatorTextsAreKeptOnce();
    void hitsGoWithTheirIndicator_data();
    void hitsGoWithTheirIndicator();
    void documentHitsListedIndicators_data();
    void documentHitsListedIndicators();
    void documentsReadBackWithTheirType_data();
    void documentsReadBackWithTheirType();
    void refusedHitDoesNotStopTheOthers();
    void loadedPostsKeepTheirBytes();
    void readsLeaveTheFileWritable();

    void postsReadBackExactly_data();
    void postsReadBackExactly();
    void postsFollowKeyOrderAndDropKeys();
    void hugePostIsStoredWhole();
    void evidenceIdDecidesPostsEvidence_data();
    void evidenceIdDecidesPostsEvidence();
    void repeatedEvidenceKeepsFirstRow();
    void refusedPostDoesNotStopTheOthers();
    void fullDiskKeepsStoredPosts();
    void unusablePlaceLosesNothing_data();
    void unusablePlaceLosesNothing();

private:
    QString databasePath() const { return m_dir->filePath(QStringLiteral("target.sqlite")); }

    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestTargetDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTargetDatabase::cleanup()
{
    m_dir.reset();
}

void TestTargetDatabase::newFileGetsAllTablesSilently()
{
    LogCapture log;
    { TargetDatabase database(databasePath()); }
    { TargetDatabase reopened(databasePath()); }
    QCOMPARE(log.messages(), QStringList());

    const QString file = databasePath();
    QCOMPARE(tableColumns(file, "evidence"), QStringList({"id", "path"}));
    QCOMPARE(tableColumns(file, "indicator"), QStringList({"id", "value"}));
    QCOMPARE(tableColumns(file, "document"),
             QStringList({"id", "timestamp_utc", "value", "url", "type"}));
    QCOMPARE(tableColumns(file, "hit"), QStringList({"id", "indicator", "document"}));
    QCOMPARE(tableColumns(file, "post"),
             QStringList({"id", "evidence", "uid", "url", "html", "thumb"}));
    QCOMPARE(runSqlite3(file, "SELECT \"table\", \"from\", \"to\", on_delete FROM "
                              "pragma_foreign_key_list('post')"),
             QStringList{"evidence|evidence|id|CASCADE"});
    QCOMPARE(runSqlite3(file, "SELECT \"table\" FROM pragma_foreign_key_list('hit') "
                              "ORDER BY \"table\""),
             QStringList({"document", "indicator"}));
}

// Files made before documents had a content type.
void TestTargetDatabase::olderFileGainsTypeColumn_data()
{
    QTest::addColumn<QString>("older");
    QTest::addColumn<QStringList>("documents");
    QTest::addColumn<QStringList>("blueDocuments");

    const QString document = "CREATE TABLE document (id INTEGER PRIMARY KEY, "
                             "timestamp_utc INTEGER, value text, url text);";
    QTest::newRow("documents only")
        << document
               + "INSERT INTO document (value, url) VALUES "
                 "('one', 'https://a.test/'), ('two', 'https://b.test/');"
        << QStringList{"one|0", "two|0"} << QStringList();
    QTest::newRow("no documents yet") << document << QStringList() << QStringList();
    QTest::newRow("documents with hits")
        << document
               + "CREATE TABLE indicator (id INTEGER PRIMARY KEY, value text NOT NULL "
                 "UNIQUE); CREATE TABLE hit (id INTEGER PRIMARY KEY, indicator INTEGER, "
                 "document INTEGER, FOREIGN KEY(indicator) REFERENCES indicator(id) ON "
                 "DELETE CASCADE, FOREIGN KEY(document) REFERENCES document(id) ON "
                 "DELETE CASCADE); INSERT INTO indicator (value) VALUES ('blue'); "
                 "INSERT INTO document (value, url) VALUES ('one', 'https://a.test/'), "
                 "('two', 'https://b.test/'); INSERT INTO hit (indicator, document) "
                 "VALUES (1, 2);"
        << QStringList{"one|0", "two|0"} << QStringList{"2|https://b.test/|two|HTML"};
}

void TestTargetDatabase::olderFileGainsTypeColumn()
{
    QFETCH(QString, older);
    QFETCH(QStringList, documents);
    QFETCH(QStringList, blueDocuments);
    bool made = false;
    runSqlite3(databasePath(), older, &made, false);
    QVERIFY(made);

    LogCapture log;
    QList<QVariant> loaded;
    {
        TargetDatabase database(databasePath());
        database.loadDocs(loaded, "blue");
        QCOMPARE(describedObjects(loaded), blueDocuments);
    }
    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(runSqlite3(databasePath(), "SELECT value, type FROM document ORDER BY id"),
             documents);
    QCOMPARE(tableColumns(databasePath(), "document"),
             QStringList({"id", "timestamp_utc", "value", "url", "type"}));
    QCOMPARE(tableColumns(databasePath(), "post").size(), 6);
}

void TestTargetDatabase::instancesHaveOwnConnections()
{
    const QRegularExpression name(
        "^NorvaTargetDatabase\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$");
    LogCapture log;
    {
        auto first = std::make_unique<TargetDatabase>(databasePath());
        TargetDatabase second(databasePath());
        const QStringList names = targetConnections();
        QCOMPARE(names.size(), 2);
        for (const QString &connection : names)
            QVERIFY2(name.match(connection).hasMatch(), qPrintable(connection));

        first->addEvidence("e1", "/cases/e1");
        second.addEvidence("e2", "/cases/e2");
        first->addPosts({{"a", makePost("p1")}});
        first.reset();
        QCOMPARE(targetConnections().size(), 1);
        second.addPosts({{"a", makePost("p2")}});
    }
    // Removing a connection that a query still uses would have warned.
    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(targetConnections(), QStringList());
    QCOMPARE(runSqlite3(databasePath(), "SELECT id, path FROM evidence ORDER BY id"),
             QStringList({"e1|/cases/e1", "e2|/cases/e2"}));
    QCOMPARE(runSqlite3(databasePath(), "SELECT evidence, uid FROM post ORDER BY id"),
             QStringList({"e1|p1", "e2|p2"}));
}

void TestTargetDatabase::oddPathAndEvidenceTextsAreKept()
{
    const QString folder = m_dir->filePath("it's a \"case\";\nfolder");
    QVERIFY(QDir().mkpath(folder));
    const QString path = folder + "/target 1.sqlite";
    const QString id = "it's \"e1\"; DROP TABLE post; --\n";
    const QString packagePath = "/cases/it's\r\nhere";
    LogCapture log;
    {
        TargetDatabase database(path);
        database.addEvidence(id, packagePath);
        database.addPosts({{"a", makePost("p1")}});
    }
    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(QDir(folder).entryList(QDir::Files), QStringList{"target 1.sqlite"});
    const QString hex = QString::fromLatin1(id.toUtf8().toHex().toUpper());
    QCOMPARE(runSqlite3(path, "SELECT hex(id), hex(path) FROM evidence"),
             QStringList{hex + '|' + QString::fromLatin1(packagePath.toUtf8().toHex().toUpper())});
    QCOMPARE(runSqlite3(path, "SELECT hex(evidence), uid FROM post"), QStringList{hex + "|p1"});
}

void TestTargetDatabase::indicatorTextsAreKeptOnce_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("kept");

    QTest::newRow("plain") << "blue harbor" << true;
    QTest::newRow("quotes and statements") << "it's \"x\"); DELETE FROM indicator; --" << true;
    QTest::newRow("non-latin text") << "ポスト ü 😀" << true;
    QTest::newRow("line breaks") << "a\nb\r\n" << true;
    QTest::newRow("empty") << "" << true;
    QTest::newRow("null") << QString() << false;
}

void TestTargetDatabase::indicatorTextsAreKeptOnce()
{
    QFETCH(QString, text);
    QFETCH(bool, kept);
    TargetDatabase database(databasePath());
    database.addIndicator("first");
    LogCapture log;
    database.addIndicator(text);
    QCOMPARE(failures(log, "TargetDatabase::addIndicator"), kept ? 0 : 1);
    database.addIndicator(text);
    QCOMPARE(failures(log, "TargetDatabase::addIndicator"), kept ? 1 : 2);
    QVERIFY(log.messages().constLast().contains(kept ? "UNIQUE" : "NOT NULL"));
    database.addIndicator("last");

    const QStringList expected = kept ? QStringList{"first", text, "last"}
                                      : QStringList{"first", "last"};
    QCOMPARE(database.loadIndicators(), expected);
    {
        TargetDatabase reopened(databasePath());
        QCOMPARE(reopened.loadIndicators(), expected);
    }
    database.removeIndicator(text);
    database.removeIndicator(text);
    QCOMPARE(database.loadIndicators(), QStringList({"first", "last"}));
    QCOMPARE(failures(log, "TargetDatabase::removeIndicator"), 0);
}

// Indicators blue and green; document one hit by both, two by blue, three by green.
void TestTargetDatabase::hitsGoWithTheirIndicator_data()
{
    QTest::addColumn<QString>("removed");
    QTest::addColumn<QStringList>("hits");
    QTest::addColumn<QStringList>("indicators");

    QTest::newRow("indicator with hits")
        << "blue" << QStringList{"green", "green"} << QStringList{"green"};
    QTest::newRow("other indicator")
        << "green" << QStringList{"blue", "blue"} << QStringList{"blue"};
    QTest::newRow("unknown text") << "red" << QStringList{"blue", "green", "blue", "green"}
                                  << QStringList{"blue", "green"};
    QTest::newRow("other case") << "BLUE" << QStringList{"blue", "green", "blue", "green"}
                                << QStringList{"blue", "green"};
}

void TestTargetDatabase::hitsGoWithTheirIndicator()
{
    QFETCH(QString, removed);
    QFETCH(QStringList, hits);
    QFETCH(QStringList, indicators);
    TargetDatabase database(databasePath());
    database.addIndicator("blue");
    database.addIndicator("green");
    database.addDoc({"blue", "green"}, "one", "https://a.test/1", Enums::HTML);
    database.addDoc({"blue"}, "two", "https://a.test/2", Enums::Text);
    database.addDoc({"green"}, "three", "https://a.test/3", Enums::Text);

    LogCapture log;
    database.removeIndicator(removed);
    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(hitIndicators(databasePath()), hits);
    QCOMPARE(database.loadIndicators(), indicators);
    QCOMPARE(runSqlite3(databasePath(), "SELECT value FROM document ORDER BY id"),
             QStringList({"one", "two", "three"}));
    QList<QVariant> documents;
    database.loadDocs(documents, removed);
    QCOMPARE(documents.size(), 0);
}

// Indicators blue and green are stored.
void TestTargetDatabase::documentHitsListedIndicators_data()
{
    QTest::addColumn<QStringList>("listed");
    QTest::addColumn<QStringList>("hits");

    QTest::newRow("no indicator") << QStringList() << QStringList();
    QTest::newRow("one") << QStringList{"green"} << QStringList{"green"};
    QTest::newRow("both in list order")
        << QStringList{"green", "blue"} << QStringList{"green", "blue"};
    QTest::newRow("unknown text skipped") << QStringList{"red", "blue", ""} << QStringList{"blue"};
    QTest::newRow("other case skipped") << QStringList{"BLUE"} << QStringList();
    QTest::newRow("listed twice") << QStringList{"blue", "blue"} << QStringList{"blue", "blue"};
}

void TestTargetDatabase::documentHitsListedIndicators()
{
    QFETCH(QStringList, listed);
    QFETCH(QStringList, hits);
    TargetDatabase database(databasePath());
    database.addIndicator("blue");
    database.addIndicator("green");
    LogCapture log;
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    database.addDoc(listed, "it's <b>\"one\"</b>\n", "https://a.test/?q='1'", Enums::Script);
    const qint64 after = QDateTime::currentMSecsSinceEpoch();
    QCOMPARE(log.messages(), QStringList());

    QCOMPARE(runSqlite3(databasePath(), "SELECT hex(value), url, type FROM document"),
             QStringList{QString::fromLatin1(QByteArray("it's <b>\"one\"</b>\n").toHex().toUpper())
                         + "|https://a.test/?q='1'|4"});
    const qint64 stamp =
        sqlite3Value(databasePath(), "SELECT timestamp_utc FROM document").toLongLong();
    QVERIFY2(stamp >= before && stamp <= after, qPrintable(QString::number(stamp)));
    QCOMPARE(hitIndicators(databasePath()), hits);

    QList<QVariant> documents;
    database.loadDocs(documents, "blue");
    QCOMPARE(documents.size(), hits.count("blue"));
    database.loadDocs(documents, "red");
    QCOMPARE(documents.size(), hits.count("blue"));
}

void TestTargetDatabase::documentsReadBackWithTheirType_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("image");

    QTest::newRow("HTML") << int(Enums::HTML) << "HTML";
    QTest::newRow("Text") << int(Enums::Text) << "Text";
    QTest::newRow("RegexHTML") << int(Enums::RegexHTML) << "RegexHTML";
    QTest::newRow("RegexText") << int(Enums::RegexText) << "RegexText";
    QTest::newRow("Script") << int(Enums::Script) << "Script";
    QTest::newRow("Meta") << int(Enums::Meta) << "Meta";
    QTest::newRow("Unknown") << int(Enums::Unknown) << "Unknown";
    QTest::newRow("number the type does not know") << 9 << "";
}

// The type's name is the object's image text; a file of that name in the
// working folder must not be read into the object.
void TestTargetDatabase::documentsReadBackWithTheirType()
{
    QFETCH(int, type);
    QFETCH(QString, image);
    const QString working = QDir::currentPath();
    const auto back = qScopeGuard([&] { QDir::setCurrent(working); });
    QVERIFY(QDir::setCurrent(m_dir->path()));
    QVERIFY(writeFile(m_dir->filePath("Text"), "not an image"));
    QVERIFY(writeFile(m_dir->filePath("HTML"), "not an image"));

    TargetDatabase database(databasePath());
    database.addIndicator("blue");
    database.addDoc({"blue"}, "first", "https://a.test/1", Enums::HTML);
    database.addDoc({"blue"}, "<p>second</p>", "https://a.test/2",
                    static_cast<Enums::ContentTypes>(type));
    QObject owner;
    QList<QVariant> documents{QVariant::fromValue(new ObjectBase(&owner))};
    LogCapture log;
    database.loadDocs(documents, "blue");
    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(documents.size(), 3);
    QCOMPARE(documents[0].value<ObjectBase *>()->parent(), &owner);
    QCOMPARE(describedObjects(documents.mid(1)),
             QStringList({"1|https://a.test/1|first|HTML",
                          "2|https://a.test/2|<p>second</p>|" + image}));
    for (const QVariant &entry : documents.mid(1)) {
        QCOMPARE(entry.value<ObjectBase *>()->parent(), &database);
        QCOMPARE(entry.value<ObjectBase *>()->imageByteArray(), QByteArray());
    }
}

void TestTargetDatabase::refusedHitDoesNotStopTheOthers()
{
    TargetDatabase database(databasePath());
    for (const char *indicator : {"blue", "bad", "green"})
        database.addIndicator(indicator);
    bool made = false;
    runSqlite3(databasePath(),
               "CREATE TRIGGER refuse BEFORE INSERT ON hit WHEN NEW.indicator = 2 "
               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;",
               &made, false);
    QVERIFY(made);

    LogCapture log;
    database.addDoc({"blue", "bad", "green"}, "one", "https://a.test/", Enums::HTML);
    QCOMPARE(failures(log, "TargetDatabase::addDoc insert hit"), 1);
    QVERIFY(log.messages().first().contains("refused by the test"));
    QCOMPARE(hitIndicators(databasePath()), QStringList({"blue", "green"}));
    database.addDoc({"green"}, "two", "https://a.test/", Enums::HTML);
    QCOMPARE(runSqlite3(databasePath(), "SELECT document FROM hit ORDER BY id"),
             QStringList({"1", "1", "2"}));
}

void TestTargetDatabase::loadedPostsKeepTheirBytes()
{
    TargetDatabase database(databasePath());
    database.addEvidence("e1", "/cases/e1");
    database.addPosts({{"a", makePost("p1", "<p>it's</p>\n", QByteArray("\0\xff\x01", 3))}});
    database.addEvidence("e2", "/cases/it's e2");
    database.addPosts({{"b", makePost("p2", "", QByteArray())}});
    QObject owner;
    QList<QVariant> evidences{QVariant::fromValue(new ObjectBase(&owner))};
    QList<QVariant> posts{QVariant::fromValue(new ObjectBase(&owner))};
    LogCapture log;
    database.loadPosts(evidences, posts);
    QCOMPARE(log.messages(), QStringList());

    QCOMPARE(evidences.size(), 3);
    QCOMPARE(describedObjects(evidences.mid(1)),
             QStringList({"e1|e1|/cases/e1|", "e2|e2|/cases/it's e2|"}));
    QCOMPARE(posts.size(), 3);
    QCOMPARE(describedObjects(posts.mid(1)), QStringList({"1|p1|<p>it's</p>\n|", "2|p2||"}));
    QCOMPARE(posts[1].value<ObjectBase *>()->imageByteArray(), QByteArray("\0\xff\x01", 3));
    QCOMPARE(posts[2].value<ObjectBase *>()->imageByteArray(), QByteArray());
    for (const QVariant &entry : evidences.mid(1) + posts.mid(1))
        QCOMPARE(entry.value<ObjectBase *>()->parent(), &database);
}

// A read left unfinished would hold the file's shared lock and keep another
// program, such as the post collector's process, from writing.
void TestTargetDatabase::readsLeaveTheFileWritable()
{
    TargetDatabase database(databasePath());
    database.addIndicator("blue");
    database.addIndicator("green");
    database.addDoc({"blue", "green"}, "one", "https://a.test/", Enums::HTML);
    database.addEvidence("e1", "/cases/e1");
    database.addPosts({{"a", makePost("p1")}, {"b", makePost("p2")}});
    QList<QVariant> loaded;
    const QList<std::function<void()>> reads = {
        [&] { database.loadIndicators(); },
        [&] { database.loadDocs(loaded, "blue"); },
        [&] { database.loadDocs(loaded, "red"); },
        [&] { database.loadPosts(loaded, loaded); },
    };
    for (int i = 0; i < reads.size(); ++i) {
        reads[i]();
        bool written = false;
        runSqlite3(databasePath(),
                   QStringLiteral("INSERT INTO indicator (value) VALUES ('read %1');").arg(i),
                   &written, false);
        QVERIFY2(written, qPrintable(QString::number(i)));
    }
    QCOMPARE(database.loadIndicators().size(), 2 + reads.size());
    QCOMPARE(loaded.size(), 1 + 1 + 2);
}

void TestTargetDatabase::postsReadBackExactly_data()
{
    QTest::addColumn<SocialPost::data>("post");

    QTest::newRow("plain") << makePost("1001");
    QTest::newRow("quotes and statements")
        << SocialPost::data{"it's \"1\"; DROP TABLE post; --",
                            "https://social.test/p?q='a'&r=\"b\"",
                            "<a title='x\"y'>%1 %2 ?</a>'); DELETE FROM evidence; --",
                            QByteArray("'\"", 2)};
    QTest::newRow("line breaks") << SocialPost::data{"a\nb", "https://social.test/\r\n",
                                                     "line 1\nline 2\r\nline 3\r",
                                                     QByteArray("\n\r\n")};
    QTest::newRow("nul characters")
        << SocialPost::data{QString::fromUtf8("a\0b", 3), "https://social.test/",
                            QString::fromUtf8("<p>\0</p>", 8), QByteArray("\0\0\xff", 3)};
    QTest::newRow("non-latin text") << SocialPost::data{"ポスト", "https://social.test/ü",
                                                        "<p>Ωμέγα 😀 עברית</p>", {}};
    QTest::newRow("empty values") << SocialPost::data{"", "", "", QByteArray("")};
}

void TestTargetDatabase::postsReadBackExactly()
{
    QFETCH(SocialPost::data, post);
    {
        TargetDatabase database(databasePath());
        database.addEvidence("e1", "/cases/e1");
        LogCapture log;
        database.addPosts({{"k", post}});
        QCOMPARE(log.messages(), QStringList());
    }
    const QList<StoredPost> rows = storedPosts(databasePath());
    QCOMPARE(rows.size(), 1);
    QCOMPARE(rows[0].evidence, QStringLiteral("'e1'"));
    QCOMPARE(rows[0].post.id, post.id);
    QCOMPARE(rows[0].post.url, post.url);
    QCOMPARE(rows[0].post.html, post.html);
    QCOMPARE(rows[0].post.thumb, post.thumb);
    QCOMPARE(rows[0].htmlType, QStringLiteral("text"));
    QCOMPARE(runSqlite3(databasePath(), "SELECT count(*) FROM evidence"), QStringList{"1"});
}

void TestTargetDatabase::postsFollowKeyOrderAndDropKeys()
{
    TargetDatabase database(databasePath());
    database.addEvidence("e1", "/cases/e1");
    database.addPosts({{"2", makePost("second")}, {"10", makePost("ten")},
                       {"1", makePost("first")}});
    database.addPosts({});
    QCOMPARE(runSqlite3(databasePath(), "SELECT id, uid FROM post ORDER BY id"),
             QStringList({"1|first", "2|ten", "3|second"}));
}

void TestTargetDatabase::hugePostIsStoredWhole()
{
    QString html(24 * 1024 * 1024, QLatin1Char('x'));
    for (qsizetype i = 0; i < html.size(); i += 4099)
        html[i] = i % 3 ? QChar(0x00e9) : QLatin1Char('\n');
    QByteArray thumb(8 * 1024 * 1024, '\0');
    for (qsizetype i = 0; i < thumb.size(); ++i)
        thumb[i] = char(i * 7 % 251);
    {
        TargetDatabase database(databasePath());
        database.addEvidence("e1", "/cases/e1");
        LogCapture log;
        database.addPosts({{"a", makePost("big", html, thumb)}, {"b", makePost("small")}});
        QCOMPARE(log.messages(), QStringList());
    }
    const QString sha = QStringLiteral("SELECT length(CAST(%1 AS BLOB)), hex(sha3(%1)) "
                                       "FROM post WHERE uid = 'big'");
    const QByteArray utf8 = html.toUtf8();
    const auto digest = [](const QByteArray &bytes) {
        return QString::fromLatin1(
            QCryptographicHash::hash(bytes, QCryptographicHash::Sha3_256).toHex().toUpper());
    };
    QCOMPARE(sqlite3Value(databasePath(), sha.arg("html")),
             QString::number(utf8.size()) + '|' + digest(utf8));
    QCOMPARE(sqlite3Value(databasePath(), sha.arg("thumb")),
             QString::number(thumb.size()) + '|' + digest(thumb));
    QCOMPARE(runSqlite3(databasePath(), "SELECT uid FROM post ORDER BY id"),
             QStringList({"big", "small"}));
}

// An empty id has no evidence row: its posts are kept without one.
void TestTargetDatabase::evidenceIdDecidesPostsEvidence_data()
{
    QTest::addColumn<bool>("callAddEvidence");
    QTest::addColumn<QString>("id");
    QTest::addColumn<QString>("storedEvidence");
    QTest::addColumn<QStringList>("evidenceRows");

    QTest::newRow("given id") << true << "e1" << "'e1'" << QStringList{"e1|/cases/e"};
    QTest::newRow("empty id") << true << "" << "NULL" << QStringList();
    QTest::newRow("null id") << true << QString() << "NULL" << QStringList();
    QTest::newRow("no evidence yet") << false << "" << "NULL" << QStringList();
}

void TestTargetDatabase::evidenceIdDecidesPostsEvidence()
{
    QFETCH(bool, callAddEvidence);
    QFETCH(QString, id);
    QFETCH(QString, storedEvidence);
    QFETCH(QStringList, evidenceRows);
    LogCapture log;
    {
        TargetDatabase database(databasePath());
        if (callAddEvidence)
            database.addEvidence(id, "/cases/e");
        database.addPosts({{"a", makePost("p1")}, {"b", makePost("p2")}});
    }
    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(runSqlite3(databasePath(), "SELECT id, path FROM evidence"), evidenceRows);
    const QList<StoredPost> rows = storedPosts(databasePath());
    QCOMPARE(rows.size(), 2);
    QCOMPARE(rows[0].evidence, storedEvidence);
    QCOMPARE(rows[1].evidence, storedEvidence);
}

void TestTargetDatabase::repeatedEvidenceKeepsFirstRow()
{
    TargetDatabase database(databasePath());
    database.addEvidence("e1", "/cases/first");
    database.addEvidence("e2", "/cases/e2");
    LogCapture log;
    database.addEvidence("e1", "/cases/second");
    QCOMPARE(failures(log, "TargetDatabase::addEvidence insert"), 1);
    QVERIFY(log.messages().first().contains("UNIQUE"));

    // The repeated id is still the one later posts belong to.
    database.addPosts({{"a", makePost("p1")}});
    QCOMPARE(runSqlite3(databasePath(), "SELECT id, path FROM evidence ORDER BY id"),
             QStringList({"e1|/cases/first", "e2|/cases/e2"}));
    QCOMPARE(runSqlite3(databasePath(), "SELECT evidence, uid FROM post"),
             QStringList{"e1|p1"});
}

void TestTargetDatabase::refusedPostDoesNotStopTheOthers()
{
    TargetDatabase database(databasePath());
    database.addEvidence("e1", "/cases/e1");
    bool made = false;
    runSqlite3(databasePath(),
               "CREATE TRIGGER refuse BEFORE INSERT ON post WHEN NEW.uid = 'bad' "
               "BEGIN SELECT RAISE(ABORT, 'refused by the test'); END;",
               &made, false);
    QVERIFY(made);

    LogCapture log;
    database.addPosts({{"a", makePost("p1")}, {"b", makePost("bad")}, {"c", makePost("p3")}});
    QCOMPARE(failures(log, "TargetDatabase::addPosts insert"), 1);
    QVERIFY(log.messages().first().contains("refused by the test"));
    QCOMPARE(runSqlite3(databasePath(), "SELECT evidence, uid FROM post ORDER BY id"),
             QStringList({"e1|p1", "e1|p3"}));
}

void TestTargetDatabase::fullDiskKeepsStoredPosts()
{
    TargetDatabase database(databasePath());
    database.addEvidence("e1", "/cases/e1");
    database.addPosts({{"0", makePost("before")}});
    QMap<QString, SocialPost::data> posts;
    for (char key = 'a'; key <= 'h'; ++key)
        posts.insert(QString(key), makePost(QString(key), QString(100 * 1024, QChar(key))));

    LogCapture log;
    {
        FileSizeLimit limit(QFileInfo(databasePath()).size() + 300 * 1024);
        QVERIFY(limit.active());
        database.addPosts(posts);
    }
    const int failed = failures(log, "TargetDatabase::addPosts insert");
    QVERIFY(failed > 0);
    QVERIFY(log.messages().first().contains("disk"));
    QCOMPARE(sqlite3Value(databasePath(), "PRAGMA integrity_check"), QStringLiteral("ok"));

    // The posts that went in are whole and come first; the file is still usable.
    const QList<StoredPost> rows = storedPosts(databasePath());
    QCOMPARE(rows.size(), 1 + posts.size() - failed);
    QCOMPARE(rows[0].post.id, QStringLiteral("before"));
    for (int i = 1; i < rows.size(); ++i)
        QCOMPARE(rows[i].post.html, posts.value(rows[i].post.id).html);
    database.addPosts({{"z", makePost("after")}});
    QCOMPARE(storedPosts(databasePath()).constLast().post.id, QStringLiteral("after"));
}

void TestTargetDatabase::unusablePlaceLosesNothing_data()
{
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing folder") << "missing folder" << "unable to open database file";
    QTest::newRow("folder in place of the file") << "folder" << "unable to open database file";
    QTest::newRow("not a database") << "not a database" << "file is not a database";
    QTest::newRow("read-only folder") << "read-only folder" << "readonly database";
    QTest::newRow("read-only file") << "read-only file" << "readonly database";
}

void TestTargetDatabase::unusablePlaceLosesNothing()
{
    QFETCH(QString, place);
    QFETCH(QString, reason);
    const bool readOnly = place.startsWith("read-only");
    if (readOnly && geteuid() == 0)
        QSKIP("permissions do not bind the superuser");

    QString path = databasePath();
    const QByteArray garbage = "not a database\n" + QByteArray(4096, '\x5a');
    if (place == "missing folder") {
        path = m_dir->filePath("missing/target.sqlite");
    } else if (place == "folder") {
        QVERIFY(QDir().mkpath(path));
    } else if (place == "not a database") {
        QVERIFY(writeFile(path, garbage));
    } else {
        TargetDatabase database(path);
        database.addEvidence("e1", "/cases/e1");
        database.addIndicator("kept");
        database.addDoc({"kept"}, "kept", "https://a.test/", Enums::HTML);
    }
    const QString folder = QFileInfo(path).absolutePath();
    const auto restore = qScopeGuard([&] {
        if (!readOnly)
            return;
        QFile::setPermissions(folder, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
        QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    });
    if (place == "read-only folder")
        QVERIFY(QFile::setPermissions(folder, QFile::ReadOwner | QFile::ExeOwner));
    if (place == "read-only file")
        QVERIFY(QFile::setPermissions(path, QFile::ReadOwner));

    LogCapture log;
    {
        TargetDatabase database(path);
        database.addEvidence("e2", "/cases/e2");
        database.addPosts({{"a", makePost("p1")}, {"b", makePost("p2")}});
        database.addIndicator("new");
        database.removeIndicator("kept");
        database.addDoc({"kept"}, "lost", "https://a.test/", Enums::Text);
        QCOMPARE(database.loadIndicators(), readOnly ? QStringList{"kept"} : QStringList());
        QList<QVariant> documents;
        database.loadDocs(documents, "kept");
        QCOMPARE(documents.size(), readOnly ? 1 : 0);
        QList<QVariant> evidences;
        QList<QVariant> posts;
        database.loadPosts(evidences, posts);
        QCOMPARE(evidences.size(), readOnly ? 1 : 0);
        QCOMPARE(posts.size(), 0);
    }
    QCOMPARE(failures(log, "TargetDatabase::addEvidence insert"), 1);
    QCOMPARE(failures(log, "TargetDatabase::addPosts insert"), 2);
    QCOMPARE(failures(log, "TargetDatabase::addIndicator"), 1);
    QCOMPARE(failures(log, "TargetDatabase::removeIndicator"), 1);
    QCOMPARE(failures(log, "TargetDatabase::addDoc insert"), 1);
    QCOMPARE(log.messagesContaining("TargetDatabase::load"), QStringList());
    const QString evidenceFailure = log.messagesContaining("TargetDatabase::addEvidence").value(0);
    QVERIFY2(evidenceFailure.contains(reason), qPrintable(evidenceFailure));
    QCOMPARE(targetConnections(), QStringList());

    if (place == "missing folder")
        QVERIFY(!QFileInfo::exists(folder));
    if (place == "folder")
        QVERIFY(QDir(path).isEmpty());
    if (place == "not a database")
        QCOMPARE(readFile(path), garbage);
    if (readOnly) {
        QCOMPARE(runSqlite3(path, "SELECT id FROM evidence"), QStringList{"e1"});
        QCOMPARE(runSqlite3(path, "SELECT count(*) FROM post"), QStringList{"0"});
    }
}

QTEST_GUILESS_MAIN(TestTargetDatabase)
#include "tst_targetdatabase.moc"
