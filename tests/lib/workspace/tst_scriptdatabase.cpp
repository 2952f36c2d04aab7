/*
 * Runs ScriptDatabase against a real SQLite file in a temporary folder and checks what it wrote
 * through the separate sqlite3 program, so a mistake in the class's own reading can't hide one in
 * its writing. Before a test, init() points the process-wide folders and domain at that folder,
 * and a ScriptDatabase made afterwards opens its file there; cleanup() puts the old values back.
 * Tests then go through store(), load() and loadResult(), either with runs stored by the class or
 * with rows that writeResults() inserts with chosen time stamps. A LogCapture shows whether a step
 * stayed silent or reported its failure.
 */
#include "workspace/scriptdatabase.h"

#include "foundation/filesystemutil.h"
#include "foundation/objectbase.h"
#include "foundation/systemvars.h"
#include "logcapture.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <memory>

namespace {

// Gives the column names in table order. The table name is pasted into the SQL text, so it must be
// a plain name without quotes.
QStringList tableColumns(const QString &file, const QString &table)
{
    return runSqlite3(file, QStringLiteral("SELECT name FROM pragma_table_info('%1')").arg(table));
}

// Connection names are global to the process, so this also sees connections that a destroyed
// ScriptDatabase left behind.
QStringList scriptConnections()
{
    return QSqlDatabase::connectionNames().filter(QStringLiteral("NorvaScriptDatabase"));
}

// "milliseconds:label" items: the time stamp and value of each object, in list order.
QStringList stampedValues(const QList<QVariant> &list)
{
    QStringList items;
    for (const QVariant &entry : list) {
        const auto *object = entry.value<ObjectBase *>();
        // An entry of another type and a null ObjectBase pointer both arrive here as null and fall
        // back to the variant's text: QVariant(7) gives "7", a null pointer gives "".
        items << (object ? QStringLiteral("%1:%2")
                               .arg(object->timeStampValue().toMSecsSinceEpoch())
                               .arg(object->value())
                         : entry.toString());
    }
    return items;
}

// A caller's own entry, made from a "milliseconds:label" item.
QVariant stampedObject(const QString &item, QObject *parent)
{
    // "1000:a" becomes time stamp 1000 and value "a". A label must not hold a colon itself, as the
    // text after a second one would be dropped.
    const QStringList parts = item.split(QLatin1Char(':'));
    auto *object = new ObjectBase(parent);
    object->setValue(parts.value(1));
    object->setTimeStampFromDateTime(QDateTime::fromMSecsSinceEpoch(parts.value(0).toLongLong(),
                                                                    Qt::UTC));
    // The variant carries a bare pointer; the parent owns the object and must outlive the use of
    // the list.
    return QVariant::fromValue(object);
}

} // namespace

// Qt Test calls init() and cleanup() around each test function and, for the data-driven ones,
// around each data row, so no row sees the file of another.
class TestScriptDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void newFileGetsTablesSilently();
    void runsOfOneScriptShareItsRow();
    void storedPathLosesThePrefix_data();
    void storedPathLosesThePrefix();
    void domainIsTheHostOfTheUrl_data();
    void domainIsTheHostOfTheUrl();
    void loadAppendsEveryScript();
    void resultDescribesItsRun();
    void resultsComeNewestFirst_data();
    void resultsComeNewestFirst();
    void unknownScriptHasNoResults_data();
    void unknownScriptHasNoResults();
    void foreignEntriesGoLast();
    void unusablePlaceLosesNothing_data();
    void unusablePlaceLosesNothing();

private:
    // Valid once init() has set m_domainFolder. The name has to match the file that ScriptDatabase
    // opens, or the sqlite3 program would look at a different one.
    QString databaseFile() const { return m_domainFolder + QStringLiteral("/script.sqlite"); }
    // Joined without a separator: a user folder ".../user" and the domain "dom.test" give
    // ".../userdom.test".
    QString prefix() const { return FileSystemUtil::UserDataDir + m_domain; }
    // A script row and its results written with the sqlite3 program, so that
    // their time stamps are the test's own.
    void writeResults(int script, const QStringList &items);

    const QString m_domain = QStringLiteral("dom.test");
    // Held by pointer so that every init() can start with a new, empty folder and cleanup() can
    // delete it.
    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_domainFolder;
    // The process-wide settings as they were before init() changed them, kept for cleanup().
    QString m_oldAppData;
    QString m_oldUserData;
    QString m_oldDomain;
};

void TestScriptDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_oldAppData = FileSystemUtil::AppDataDir;
    m_oldUserData = FileSystemUtil::UserDataDir;
    m_oldDomain = SystemVars::GetInstance()->domainName;
    FileSystemUtil::AppDataDir = m_dir->filePath(QStringLiteral("app"));
    // As the case manager sets it: no trailing separator.
    FileSystemUtil::UserDataDir = m_dir->filePath(QStringLiteral("user"));
    SystemVars::GetInstance()->domainName = m_domain;
    m_domainFolder = FileSystemUtil::AppDataDir + QLatin1Char('/') + m_domain;
    // ScriptDatabase does not make this folder itself; without it the file can't be opened, which
    // unusablePlaceLosesNothing() relies on.
    QVERIFY(QDir().mkpath(m_domainFolder));
}

void TestScriptDatabase::cleanup()
{
    FileSystemUtil::AppDataDir = m_oldAppData;
    FileSystemUtil::UserDataDir = m_oldUserData;
    SystemVars::GetInstance()->domainName = m_oldDomain;
    // Deletes the folder together with the database file in it.
    m_dir.reset();
}

// The tables must exist already, so a ScriptDatabase has to be constructed before this is called.
// With no items it still writes the script row, which gives a known script without results.
void TestScriptDatabase::writeResults(const int script, const QStringList &items)
{
    // OR IGNORE lets a repeated call for the same script add results to the existing row instead
    // of failing on its id.
    QString sql = QStringLiteral("INSERT OR IGNORE INTO script (id, path) VALUES (%1, '/s%1.js');")
                      .arg(script);
    for (const QString &item : items) {
        const QStringList parts = item.split(QLatin1Char(':'));
        // The two-argument arg() fills %1 and %2 in one pass and leaves %3 for the script id.
        // Values go into the SQL as they are, so a label must not contain a single quote.
        sql += QStringLiteral("INSERT INTO result (timestamp_utc, value, url, domain, input, "
                              "script) VALUES (%1, '%2', 'https://a.test/', 'a.test', '', %3);")
                   .arg(parts[0], parts[1])
                   .arg(script);
    }
    bool written = false;
    runSqlite3(databaseFile(), sql, &written, false);
    // A failed check marks the test as failed but returns from this helper alone; the calling test
    // runs on.
    QVERIFY(written);
}

void TestScriptDatabase::newFileGetsTablesSilently()
{
    // A fixed word followed by a UUID in braces. The names must differ between instances, because
    // adding a QSqlDatabase connection under a name in use replaces the earlier one.
    const QRegularExpression name(
        "^NorvaScriptDatabase\\{[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{12}\\}$");
    LogCapture log;
    {
        ScriptDatabase first;
        ScriptDatabase second;
        const QStringList names = scriptConnections();
        QCOMPARE(names.size(), 2);
        for (const QString &connection : names)
            QVERIFY2(name.match(connection).hasMatch(), qPrintable(connection));
        // Both instances are open on one file. The second must find the script row made through
        // the first, so both results refer to script 1 in the last check.
        first.store("/s/a.js", "1", "https://a.test/", "");
        second.store("/s/a.js", "2", "https://a.test/", "");
    }
    // Checked after the block, so that messages from the destructors count too, such as Qt's
    // warning about removing a connection still in use.
    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(scriptConnections(), QStringList());

    const QString file = databaseFile();
    QCOMPARE(tableColumns(file, "script"), QStringList({"id", "path"}));
    QCOMPARE(tableColumns(file, "result"),
             QStringList({"id", "timestamp_utc", "value", "url", "domain", "input", "script"}));
    // The column names are quoted because they are SQL keywords. The expected line reads:
    // result.script refers to script.id, and deleting a script deletes its results.
    QCOMPARE(runSqlite3(file, "SELECT \"table\", \"from\", \"to\", on_delete FROM "
                              "pragma_foreign_key_list('result')"),
             QStringList{"script|script|id|CASCADE"});
    QCOMPARE(runSqlite3(file, "SELECT script, value FROM result ORDER BY id"),
             QStringList({"1|1", "1|2"}));
}

void TestScriptDatabase::runsOfOneScriptShareItsRow()
{
    // Quotes, a semicolon and a comment mark would break a statement put together from text; the
    // line feed, the Greek letter and the emoji must survive the way to the file as well.
    const QString value = "it's \"done\"; DROP TABLE script; --\nΩ 😀";
    const QString url = "https://a.test/p?q='x'&r=\"y\"";
    const QString input = "line 1\r\nline 2";
    // Taken before the first store, as is its counterpart after the last one; each stored time
    // stamp must lie between the two, both ends included.
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    {
        ScriptDatabase database;
        LogCapture log;
        database.store("/s/a.js", value, url, input);
        database.store("/s/b.js", "b", "https://b.test/", "");
        database.store("/s/a.js", "second", "https://a.test/2", "again");
        QCOMPARE(log.messages(), QStringList());
    }
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    QCOMPARE(runSqlite3(databaseFile(), "SELECT id, path FROM script ORDER BY id"),
             QStringList({"1|/s/a.js", "2|/s/b.js"}));
    QCOMPARE(runSqlite3(databaseFile(), "SELECT script FROM result ORDER BY id"),
             QStringList({"1", "2", "1"}));
    // The sqlite3 program prints a row per line, so a value with line breaks can't be compared
    // directly. Hex avoids that; SQLite writes it in capitals, hence toUpper().
    const auto hex = [](const QString &text) {
        return QString::fromLatin1(text.toUtf8().toHex().toUpper());
    };
    QCOMPARE(runSqlite3(databaseFile(), "SELECT hex(value), hex(url), hex(input), typeof(input) "
                                        "FROM result WHERE id = 1"),
             QStringList{hex(value) + '|' + hex(url) + '|' + hex(input) + "|text"});
    for (const QString &stamp : runSqlite3(databaseFile(), "SELECT timestamp_utc FROM result")) {
        QVERIFY2(stamp.toLongLong() >= before && stamp.toLongLong() <= after, qPrintable(stamp));
    }
}

// "<prefix>" stands for the user data folder followed directly by the domain.
void TestScriptDatabase::storedPathLosesThePrefix_data()
{
    // The expected text is what remains once every exact occurrence of the prefix is removed,
    // wherever it stands in the path.
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("stored");

    QTest::newRow("starts with the prefix") << "<prefix>/scripts/a.js"
                                            << "/scripts/a.js";
    QTest::newRow("no prefix") << "/opt/scripts/a.js"
                               << "/opt/scripts/a.js";
    // Both occurrences go: "<prefix>/x<prefix>/a.js" leaves "/x" and "/a.js", joined to "/x/a.js".
    QTest::newRow("prefix twice") << "<prefix>/x<prefix>/a.js"
                                  << "/x/a.js";
    QTest::newRow("prefix inside") << "/mnt<prefix>/a.js"
                                   << "/mnt/a.js";
    // The comparison is case-sensitive, so a prefix in capitals is kept as part of the path.
    QTest::newRow("prefix in other case") << "<PREFIX>/a.js"
                                          << "<PREFIX>/a.js";
    QTest::newRow("only the prefix") << "<prefix>"
                                     << "";
}

void TestScriptDatabase::storedPathLosesThePrefix()
{
    QFETCH(QString, path);
    QFETCH(QString, stored);
    // QString::replace() is case-sensitive by default, which keeps the two placeholders apart.
    const auto expand = [this](QString text) {
        return text.replace("<prefix>", prefix()).replace("<PREFIX>", prefix().toUpper());
    };
    {
        ScriptDatabase database;
        database.store(expand(path), "v", "https://a.test/", "");
        // The second store has to look the script up by its shortened path. Searching with the
        // full path would miss the row, and the file would not end up with one script and two
        // results.
        database.store(expand(path), "w", "https://a.test/", "");
    }
    // quote() shows an empty path as '' where NULL would print as NULL, so the row "only the
    // prefix" proves that empty text was stored.
    QCOMPARE(runSqlite3(databaseFile(), "SELECT quote(path) FROM script"),
             QStringList{"'" + expand(stored) + "'"});
    QCOMPARE(runSqlite3(databaseFile(), "SELECT count(*) FROM result WHERE script = 1"),
             QStringList{"2"});
}

void TestScriptDatabase::domainIsTheHostOfTheUrl_data()
{
    // The expected domain is in the form that SQLite's quote() prints, so '' means empty text and
    // not NULL.
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("domain");

    QTest::newRow("address") << "https://www.example.test/a?b=c"
                             << "'www.example.test'";
    // The host is stored in lower case and without its port: "Example.TEST:8443" gives
    // "example.test".
    QTest::newRow("port and capitals") << "HTTPS://Example.TEST:8443/x"
                                       << "'example.test'";
    QTest::newRow("user and password") << "https://u:p@host.test/"
                                       << "'host.test'";
    QTest::newRow("local file") << "file:///tmp/a.html"
                                << "''";
    QTest::newRow("no address") << "not an address"
                                << "''";
    QTest::newRow("empty") << ""
                           << "''";
}

void TestScriptDatabase::domainIsTheHostOfTheUrl()
{
    QFETCH(QString, url);
    QFETCH(QString, domain);
    {
        ScriptDatabase database;
        database.store("/s/a.js", "v", url, "");
    }
    QCOMPARE(runSqlite3(databaseFile(), "SELECT quote(domain) FROM result"), QStringList{domain});
}

void TestScriptDatabase::loadAppendsEveryScript()
{
    ScriptDatabase database;
    QObject owner;
    QList<QVariant> scripts{stampedObject("5:mine", &owner)};
    LogCapture log;
    // No script is stored yet, so the list must keep its one entry and nothing may be logged.
    database.load(scripts);
    QCOMPARE(scripts.size(), 1);

    database.store(prefix() + "/s/a.js", "v", "https://a.test/", "");
    database.store("/s/b.js", "v", "https://a.test/", "");
    database.load(scripts);
    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(scripts.size(), 3);
    QCOMPARE(scripts[0].value<ObjectBase *>()->value(), QStringLiteral("mine"));
    QStringList rows;
    // Skips the caller's own entry, which has to stay first; the loaded scripts follow it.
    for (const QVariant &entry : scripts.mid(1)) {
        const auto *script = entry.value<ObjectBase *>();
        QVERIFY(script);
        // The database owns the objects it hands out, so pointers in the list are valid no longer
        // than the database lives.
        QCOMPARE(script->parent(), &database);
        rows << script->id() + '|' + script->name();
    }
    QCOMPARE(rows, QStringList({"1|/s/a.js", "2|/s/b.js"}));
}

void TestScriptDatabase::resultDescribesItsRun()
{
    ScriptDatabase database;
    database.store("/s/a.js", "found: 3", "https://www.a.test/page", "needle\nhay");
    database.store("/s/b.js", "other", "https://b.test/", "");
    QList<QVariant> scripts;
    database.load(scripts);
    QCOMPARE(scripts.size(), 2);
    // store() takes the time stamp from the clock, so the test reads it back from the file instead
    // of predicting it.
    const QString stamp = runSqlite3(databaseFile(), "SELECT timestamp_utc FROM result").value(0);

    QList<QVariant> results;
    // Results are chosen by the id of the script object. The run of b.js is there to show that it
    // stays out.
    database.loadResult(scripts[0].value<ObjectBase *>(), results);
    QCOMPARE(results.size(), 1);
    const auto *result = results[0].value<ObjectBase *>();
    QVERIFY(result);
    QCOMPARE(result->parent(), &database);
    QCOMPARE(result->id(), QStringLiteral("1"));
    // The name joins three labelled parts with line feeds. The input brings a line feed of its
    // own, so this name has four lines.
    QCOMPARE(result->name(), QStringLiteral("domain : www.a.test\nurl : https://www.a.test/page"
                                            "\ninput : needle\nhay"));
    QCOMPARE(result->value(), QStringLiteral("found: 3"));
    QCOMPARE(result->timeStampValue(),
             QDateTime::fromMSecsSinceEpoch(stamp.toLongLong(), Qt::UTC));
}

void TestScriptDatabase::resultsComeNewestFirst_data()
{
    QTest::addColumn<QStringList>("stored");
    QTest::addColumn<QStringList>("earlier");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("stored out of order")
        << QStringList{"1000:a", "3000:c", "2000:b"} << QStringList()
        << QStringList{"3000:c", "2000:b", "1000:a"};
    // The whole list is sorted, not just the loaded part: 3000 and 1000 from the file end up
    // between and after the caller's 4000 and 2000.
    QTest::newRow("earlier entries between")
        << QStringList{"1000:a", "3000:c"} << QStringList{"2000:x", "4000:y"}
        << QStringList{"4000:y", "3000:c", "2000:x", "1000:a"};
    // The caller's entries are put in order even when the script adds none.
    QTest::newRow("earlier entries unsorted, no results")
        << QStringList() << QStringList{"1000:x", "2000:y"} << QStringList{"2000:y", "1000:x"};
    // Time stamps are signed: -5000 is five seconds before 1970 and so older than -1 and 0.
    QTest::newRow("before 1970") << QStringList{"-5000:old", "0:epoch"} << QStringList{"-1:x"}
                                 << QStringList{"0:epoch", "-1:x", "-5000:old"};
}

void TestScriptDatabase::resultsComeNewestFirst()
{
    QFETCH(QStringList, stored);
    QFETCH(QStringList, earlier);
    QFETCH(QStringList, expected);
    ScriptDatabase database;
    writeResults(1, stored);
    // Its time stamp lies between those of the other script, so a result picked up from the wrong
    // script would show in the comparison.
    writeResults(2, {"2500:elsewhere"});

    QObject owner;
    QList<QVariant> results;
    for (const QString &item : earlier)
        results << stampedObject(item, &owner);
    // An object with nothing but an id is enough for loadResult(); it need not come from load().
    ObjectBase script;
    script.setId("1");
    LogCapture log;
    database.loadResult(&script, results);
    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(stampedValues(results), expected);
}

void TestScriptDatabase::unknownScriptHasNoResults_data()
{
    QTest::addColumn<QString>("id");

    QTest::newRow("not stored") << "7";
    // Script 1 exists and has a result, so "{1}" must neither be read as 1 nor cause a logged SQL
    // error.
    QTest::newRow("not a number") << "{1}";
    QTest::newRow("empty") << "";
}

void TestScriptDatabase::unknownScriptHasNoResults()
{
    QFETCH(QString, id);
    ScriptDatabase database;
    writeResults(1, {"1000:a"});
    ObjectBase script;
    script.setId(id);
    QList<QVariant> results;
    LogCapture log;
    database.loadResult(&script, results);
    // A null script is accepted: it adds nothing and logs nothing.
    database.loadResult(nullptr, results);
    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(results, QList<QVariant>());
}

// A caller's list may hold what is not a result; sorting must neither crash
// on it nor lose it.
void TestScriptDatabase::foreignEntriesGoLast()
{
    ScriptDatabase database;
    writeResults(1, {"1000:a", "3000:c"});
    QObject owner;
    // Three kinds of foreign entry: a number, an ObjectBase pointer that is null, and a text. The
    // dated object among them must be sorted with the loaded results.
    QList<QVariant> results{QVariant(7), stampedObject("2000:x", &owner),
                            QVariant::fromValue(static_cast<ObjectBase *>(nullptr)),
                            QVariant(QStringLiteral("text"))};
    ObjectBase script;
    script.setId("1");
    database.loadResult(&script, results);
    // Dated entries come first, newest to oldest; the others follow in the order the caller had
    // them: 7, the null pointer shown as "", then "text".
    QCOMPARE(stampedValues(results), QStringList({"3000:c", "2000:x", "1000:a", "7", "", "text"}));
}

void TestScriptDatabase::unusablePlaceLosesNothing_data()
{
    // The reason is a piece of SQLite's own error text, which the message logged by store() has to
    // include.
    QTest::addColumn<QString>("place");
    QTest::addColumn<QString>("reason");

    QTest::newRow("missing domain folder") << "missing folder"
                                           << "unable to open database file";
    QTest::newRow("not a database") << "not a database"
                                    << "file is not a database";
    QTest::newRow("read-only file") << "read-only file"
                                    << "readonly database";
}

void TestScriptDatabase::unusablePlaceLosesNothing()
{
    QFETCH(QString, place);
    QFETCH(QString, reason);
    const bool readOnly = place == "read-only file";
    // The superuser may write to a read-only file, so the store would succeed and the expected
    // failures would not come.
    if (readOnly && geteuid() == 0)
        QSKIP("permissions do not bind the superuser");

    // Content matters here: SQLite takes an empty file for a new database, while these 4111 bytes
    // lack its header and are refused.
    const QByteArray garbage = "not a database\n" + QByteArray(4096, '\x5a');
    if (place == "missing folder")
        QVERIFY(QDir(m_domainFolder).removeRecursively());
    if (place == "not a database")
        QVERIFY(writeFile(databaseFile(), garbage));
    if (readOnly) {
        {
            // The file is made while it can still be written, so that it holds a valid script 1
            // with one result before the permission is taken away.
            ScriptDatabase database;
            database.store("/s/a.js", "kept", "https://a.test/", "");
        }
        QVERIFY(QFile::setPermissions(databaseFile(), QFile::ReadOwner));
    }
    // Runs on every way out, including the early return of a failed check. Where there is no such
    // file, the call fails and its result is ignored.
    const auto restore = qScopeGuard([&] {
        QFile::setPermissions(databaseFile(), QFile::ReadOwner | QFile::WriteOwner);
    });

    // Starts before the database is constructed, because the messages about creating the tables
    // come from there.
    LogCapture log;
    QList<QVariant> scripts;
    {
        ScriptDatabase database;
        // One path that the read-only file already knows and one that is new to it; each store
        // must report its own failure once.
        database.store("/s/a.js", "lost", "https://a.test/", "");
        database.store("/s/new.js", "lost", "https://a.test/", "");
        database.load(scripts);
        ObjectBase script;
        script.setId("1");
        QList<QVariant> results;
        database.loadResult(&script, results);
        QCOMPARE(results.size(), readOnly ? 1 : 0);
    }
    const QStringList stores = log.messagesContaining("ScriptDatabase::store ");
    QCOMPARE(stores.size(), 2);
    for (const QString &message : stores)
        QVERIFY2(message.startsWith("ScriptDatabase::store ") && message.contains(reason),
                 qPrintable(message));
    // The space after the name keeps "load" from matching "loadResult". A read-only file can still
    // be read and has its tables, so these four counts are 0 there and 1 in the other cases.
    QCOMPARE(log.messagesContaining(" ScriptDatabase::load ").size(), readOnly ? 0 : 1);
    QCOMPARE(log.messagesContaining(" ScriptDatabase::loadResult ").size(), readOnly ? 0 : 1);
    QCOMPARE(log.messagesContaining("ScriptDatabase create TableScript table script").size(),
             readOnly ? 0 : 1);
    QCOMPARE(log.messagesContaining("ScriptDatabase create TableResult table result").size(),
             readOnly ? 0 : 1);
    QCOMPARE(scriptConnections(), QStringList());

    if (place == "missing folder")
        QVERIFY(!QFileInfo::exists(m_domainFolder));
    // A file that is not a database must be left byte for byte as it was.
    if (place == "not a database")
        QCOMPARE(readFile(databaseFile()), garbage);
    if (readOnly) {
        QCOMPARE(scripts.size(), 1);
        QCOMPARE(runSqlite3(databaseFile(), "SELECT script, value FROM result"),
                 QStringList{"1|kept"});
    }
}

// Creates a QCoreApplication, as no window is needed. The moc file has to be included below
// because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(TestScriptDatabase)
#include "tst_scriptdatabase.moc"
