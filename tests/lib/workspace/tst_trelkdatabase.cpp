/*
 * Exercises TrelkDatabase mostly on real SQLite files in a temporary directory, with the separate
 * sqlite3 program preparing earlier contents and reading back what the class wrote. init() gives
 * each test a fresh directory, so path() names a file that exists only once sql() or a
 * TrelkDatabase creates it. Constructing the database creates tables, adds columns and migrates,
 * so tests of older files call sql() first and construct afterwards. Tests of stores and deletions
 * construct first, call the class and then compare rows through sql(). Where warnings matter, a
 * LogCapture has to be alive before the call that may log them.
 */
#include "workspace/trelkdatabase.h"

#include "logcapture.h"
#include "metaobjectlisting.h"
#include "sqlite3program.h"

#include "foundation/filesystemutil.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "workspace/regex.h"
#include "workspace/target.h"

#include <QJsonObject>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The tables as the program's earlier files hold them: the five the case manager's
// file had, before the regular expressions, layouts and later columns came.
const char *const EarlierFile =
    "CREATE TABLE `proxy` (`uid` text PRIMARY KEY NOT NULL UNIQUE, `name` text, `port` text,"
    " `ip` text, `user` text, `password` text, `type` text, `public_ip` text, `country` text);"
    "CREATE TABLE `workspace` (`uid` text PRIMARY KEY NOT NULL UNIQUE, `proxy_id` text,"
    " `name` text, `proxy_enabled` INTEGER, `logo` BLOB, `logo_type` INTEGER,"
    " `rating` INTEGER, `dns` text, `dns_type` INTEGER,"
    " FOREIGN KEY(proxy_id) REFERENCES proxy(uid) ON DELETE SET NULL);"
    "CREATE TABLE `target` (`uid` text PRIMARY KEY NOT NULL UNIQUE, `name` text, `path` text);"
    "CREATE TABLE `resource` (`uid` text PRIMARY KEY NOT NULL UNIQUE, `workspace_id` text,"
    " `name` text, `url` text, `user_agent` text, `is_group` INTEGER, `initial_script` text,"
    " `exec_initial_script` INTEGER, `sequence` INTEGER, `add_location_heads` INTEGER,"
    " `target_id` text, FOREIGN KEY(target_id) REFERENCES target(uid) ON DELETE SET NULL,"
    " FOREIGN KEY(workspace_id) REFERENCES workspace(uid) ON DELETE CASCADE);"
    "CREATE TABLE `header` (`uid` text PRIMARY KEY NOT NULL UNIQUE, `resource_id` text NOT"
    " NULL, `name` text, `header` text,"
    " FOREIGN KEY(resource_id) REFERENCES resource(uid) ON DELETE CASCADE);";

// Order counts, since the list is compared with the table's own column order. The first nine names
// are those of the workspace table in EarlierFile. SQLite appends an added column at the end, so
// one list can describe both a new file and an upgraded one, provided that the class creates and
// adds the later columns in the same order.
const QStringList WorkspaceColumns{"uid",
                                   "proxy_id",
                                   "name",
                                   "proxy_enabled",
                                   "logo",
                                   "logo_type",
                                   "rating",
                                   "dns",
                                   "dns_type",
                                   "add_location_fingerprint",
                                   "override_fingerprint",
                                   "override_fingerprint_seed",
                                   "override_lat",
                                   "override_lon",
                                   "override_location",
                                   "crc",
                                   "autoRegex",
                                   "singleProfile",
                                   "autoDumpResources",
                                   "saveRR",
                                   "caseIdField",
                                   "user_agent",
                                   "is_local_password_manager",
                                   "password_manager",
                                   "can_copy",
                                   "can_paste",
                                   "can_capture",
                                   "av_download_enabled",
                                   "zip_download_enabled",
                                   "zip_download_domains",
                                   "zip_download_password",
                                   "download_type",
                                   "blocked_domains"};
// The first eleven names are the resource table of EarlierFile and the other seven come later. A
// new column belongs at the place where both a new and an upgraded table hold it; i2p_outproxy
// being last is also checked by migrationOfResourceConnections().
const QStringList ResourceColumns{"uid",
                                  "workspace_id",
                                  "name",
                                  "url",
                                  "user_agent",
                                  "is_group",
                                  "initial_script",
                                  "exec_initial_script",
                                  "sequence",
                                  "add_location_heads",
                                  "target_id",
                                  "type",
                                  "bulk_web_urls",
                                  "bulk_web_url_list",
                                  "crc",
                                  "proxy_enabled",
                                  "proxy_id",
                                  "i2p_outproxy"};
// The 21 columns of the screen table that refer to a resource. The list serves twice: in this
// order as part of the table's columns, and sorted as the expected foreign keys, so a slot added
// here is expected in both places.
const QStringList Slots{
    "resource_four_0_id",        "resource_four_1_id",        "resource_four_2_id",
    "resource_four_3_id",        "resource_single_id",        "resource_twoh_0_id",
    "resource_twoh_1_id",        "resource_twov_0_id",        "resource_twov_1_id",
    "resource_threeleft_0_id",   "resource_threeleft_1_id",   "resource_threeleft_2_id",
    "resource_threeright_0_id",  "resource_threeright_1_id",  "resource_threeright_2_id",
    "resource_threetop_0_id",    "resource_threetop_1_id",    "resource_threetop_2_id",
    "resource_threebottom_0_id", "resource_threebottom_1_id", "resource_threebottom_2_id"};

// Another program holding the file's exclusive lock until release().
class LockingProgram
{
public:
    // Returns true once the other program has answered. The SELECT stands after BEGIN EXCLUSIVE,
    // so its output shows that the program has got past the BEGIN; without this wait the test's
    // own write could run before the lock is there. The wait gives up after ten seconds and then
    // returns false.
    bool hold(const QString &path)
    {
        m_process.start(QStringLiteral("sqlite3"), {path});
        if (!m_process.waitForStarted())
            return false;
        m_process.write("BEGIN EXCLUSIVE;\nSELECT 'held';\n");
        return QTest::qWaitFor(
            [this] { return m_process.readAllStandardOutput().contains("held"); }, 10000);
    }
    // Closing its input ends the sqlite3 program, and the transaction it left open is rolled back
    // along with its lock. A second call, as when the destructor follows an explicit release,
    // finds the process finished and does nothing more.
    void release()
    {
        m_process.closeWriteChannel();
        m_process.waitForFinished();
    }
    // A failed check returns from the test at once; the destructor still ends the other program
    // then, so that its lock does not outlast the test.
    ~LockingProgram() { release(); }

private:
    QProcess m_process;
};

} // namespace

// The configuration database's file: its tables and columns, the migration of an older
// file's resources, what deletions take along, writes under another program's lock, and
// transactions; read back with the sqlite3 program.
class TestTrelkDatabase : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test finds its functions through the private slots. init() runs before each test function
    // and again before each row of a data-driven one; a slot whose name ends in _data fills the
    // rows for the slot named without it and is not a test itself.
    void init();

    void newFileHasTheTablesInOrder_data();
    void newFileHasTheTablesInOrder();
    void newFileHasTheForeignKeys();
    void earlierFileGainsTablesAndColumns();
    void upToDateFileLogsNothing();
    void migrationOfResourceConnections_data();
    void migrationOfResourceConnections();
    void deletionsTakeDependentsAlong();
    void lockedWriteIsDropped();
    void failedMigrationLeavesItUnusable();
    void secondBeginFailsAndKeepsTheFirst();
    void twoInstancesOnOneFile();
    void publishedMethodsInOrder();
    void targetsStoreAndLoad();
    void regexesLoadIntoTwoSortedLists();
    void updateRegex_data();
    void updateRegex();
    void disableBuildInRegexOnlyTouchesBuiltIns();

private:
    QString path() const { return m_dir->filePath(QStringLiteral("db.sqlite")); }
    // Runs the statements on the test's file in a separate program, which therefore sees only what
    // has been committed. Output comes as one string per row, with the values joined by '|'. A
    // failure is only a warning here; it shows in the test through the comparison of the returned
    // lines.
    QStringList sql(const QString &statements) const
    {
        bool ok = false;
        const QStringList lines = runSqlite3(path(), statements, &ok, false);
        if (!ok)
            qWarning() << "sqlite3 failed on" << statements;
        return lines;
    }
    // Gives the names in the table's own order. A table that does not exist yields an empty list
    // and no error, which is why isEmpty() serves as a test of existence.
    QStringList columns(const QString &table) const
    {
        return sql(QStringLiteral("SELECT name FROM pragma_table_info('%1');").arg(table));
    }

    // Owns the directory of the current test; replacing it deletes the previous one with its
    // files.
    std::unique_ptr<QTemporaryDir> m_dir;
};

// The new directory is made before the assignment destroys the old one, so no database file
// carries over from one test or data row to the next.
void TestTrelkDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestTrelkDatabase::newFileHasTheTablesInOrder_data()
{
    QTest::addColumn<QString>("table");
    QTest::addColumn<QStringList>("expected");
    QTest::newRow("regex") << "regex" << QStringList{"uid", "name", "value", "buildin", "enabled"};
    QTest::newRow("proxy") << "proxy"
                           << QStringList{"uid",      "name", "port",      "ip",     "user",
                                          "password", "type", "public_ip", "country"};
    QTest::newRow("workspace") << "workspace" << WorkspaceColumns;
    QTest::newRow("target") << "target" << QStringList{"uid", "name", "path", "suffix"};
    QTest::newRow("resource") << "resource" << ResourceColumns;
    QTest::newRow("header") << "header" << QStringList{"uid", "resource_id", "name", "header"};
    // The slots lie between the type and rating columns, so the expected list is put together from
    // three parts.
    QTest::newRow("screen") << "screen"
                            << QStringList{"uid", "name", "logo", "logo_type", "type"} + Slots
                                   + QStringList{"rating", "crc"};
}

void TestTrelkDatabase::newFileHasTheTablesInOrder()
{
    QFETCH(QString, table);
    QFETCH(QStringList, expected);
    {
        TrelkDatabase database(path());
        QVERIFY(database.isValid());
    }
    // Rows enter sqlite_master as tables are created, so ordering by rowid checks the order of
    // creation. As the whole list is compared, an additional table fails it too. This check is the
    // same for each data row; only the column check below depends on the row.
    QCOMPARE(sql("SELECT name FROM sqlite_master WHERE type = 'table' ORDER BY rowid;"),
             QStringList({"regex", "proxy", "workspace", "target", "resource", "header",
                          "screen"}));
    QCOMPARE(columns(table), expected);
}

void TestTrelkDatabase::newFileHasTheForeignKeys()
{
    {
        TrelkDatabase database(path());
    }
    const auto keys = [this](const QString &table) {
        QStringList found = sql(QStringLiteral("SELECT \"from\" || '>' || \"table\" || '.' || "
                                               "\"to\" || ' ' || on_delete FROM "
                                               "pragma_foreign_key_list('%1');")
                                    .arg(table));
        found.sort();
        return found;
    };
    QCOMPARE(keys("workspace"), QStringList{"proxy_id>proxy.uid SET NULL"});
    QCOMPARE(keys("resource"),
             QStringList({"proxy_id>proxy.uid SET NULL", "target_id>target.uid SET NULL",
                          "workspace_id>workspace.uid CASCADE"}));
    QCOMPARE(keys("header"), QStringList{"resource_id>resource.uid CASCADE"});
    QStringList slotKeys;
    // Each slot empties when its resource goes, while the screen itself stays. Slots is in layout
    // order, not alphabetical, hence the sort before comparing.
    for (const QString &slot : Slots)
        slotKeys << slot + ">resource.uid SET NULL";
    slotKeys.sort();
    QCOMPARE(keys("screen"), slotKeys);
}

// The case manager's file of an earlier build: its saved proxy stays as it was.
void TestTrelkDatabase::earlierFileGainsTablesAndColumns()
{
    // The file must be filled before the database is constructed, as the constructor does the
    // upgrade. The row gives all nine proxy columns, with an empty public_ip, which appears
    // further down as nothing between two bars: "HTTP||FR".
    sql(QString::fromLatin1(EarlierFile)
        + "INSERT INTO proxy VALUES ('{p}', 'office', '8080', '10.0.0.1', 'ada', 'x1', 'HTTP',"
          " '', 'FR');");
    TrelkDatabase database(path());
    QVERIFY(database.isValid());
    // The same lists as for a new file: an upgraded table has to end with the same columns in the
    // same order.
    QCOMPARE(columns("workspace"), WorkspaceColumns);
    QCOMPARE(columns("resource"), ResourceColumns);
    QCOMPARE(columns("target"), QStringList({"uid", "name", "path", "suffix"}));
    QVERIFY(!columns("regex").isEmpty());
    QVERIFY(!columns("screen").isEmpty());
    QCOMPARE(sql("SELECT * FROM proxy;"), QStringList{"{p}|office|8080|10.0.0.1|ada|x1|HTTP||FR"});
    QObject owner;
    const QVariantList proxies = database.loadProxies(&owner);
    QCOMPARE(proxies.size(), 1);
    QCOMPARE(proxies.first().value<Proxy *>()->name(), QStringLiteral("office"));
}

// Although most column additions fail on it, an up-to-date file is reopened silently.
void TestTrelkDatabase::upToDateFileLogsNothing()
{
    {
        TrelkDatabase database(path());
    }
    const QStringList before = sql(".schema");
    // Capturing starts after the first opening, so that only messages of the reopening count.
    LogCapture log;
    {
        TrelkDatabase database(path());
        QVERIFY(database.isValid());
    }
    QCOMPARE(log.messages(), QStringList());
    // Comparing the whole schema text shows a column or table added a second time, as well as a
    // table made anew in another form.
    QCOMPARE(sql(".schema"), before);
}

void TestTrelkDatabase::migrationOfResourceConnections_data()
{
    // An empty string stands for a resource table with neither the switch nor the proxy column;
    // otherwise the text is inserted into its CREATE TABLE statement.
    QTest::addColumn<QString>("resourceColumns"); // what the earlier resource table had
    QTest::addColumn<QStringList>("rows");        // uid|proxy_enabled|proxy_id|i2p_outproxy
    const QString none;
    // Traced through the rows: {in-office} takes 1 and {p} from its workspace. {proxy-gone} takes
    // the 1, but its workspace names the proxy {nowhere}, which has no row, so the proxy stays
    // blank. {no-workspace} finds nothing to copy and gets 0, and {switched-off} copies a 0.
    QTest::newRow("switch missing: workspace settings copied")
        << none
        << QStringList{"{in-office}|1|{p}|", "{proxy-gone}|1||", "{no-workspace}|0||",
                       "{switched-off}|0||"};
    // The resources keep their own switch; nothing is copied.
    QTest::newRow("only the outproxy missing")
        << QString(", `proxy_enabled` INTEGER NOT NULL DEFAULT 0, `proxy_id` TEXT")
        << QStringList{"{in-office}|0||", "{proxy-gone}|0||", "{no-workspace}|1||",
                       "{switched-off}|0||"};
}

void TestTrelkDatabase::migrationOfResourceConnections()
{
    QFETCH(QString, resourceColumns);
    QFETCH(QStringList, rows);
    QString earlier = QString::fromLatin1(EarlierFile);
    // The additional columns go before the FOREIGN KEY clause because SQLite wants table
    // constraints after all column definitions. The searched text occurs in the resource table
    // alone, and with an empty resourceColumns the replacement equals the original.
    earlier.replace(" `target_id` text, FOREIGN KEY(target_id)",
                    " `target_id` text" + resourceColumns + ", FOREIGN KEY(target_id)");
    // An INSERT may name proxy_enabled only if the column exists, so this chooses between the two
    // statements below.
    const bool switchThere = !resourceColumns.isEmpty();
    // {nowhere} and {missing} refer to rows that do not exist, so these inserts need a connection
    // that does not enforce foreign keys. Where the resources have a switch, it differs from the
    // workspace's in three of the four: {in-office} is 0 under a workspace with 1, so a wrongly
    // made copy would show up as 1.
    sql(earlier
        + "INSERT INTO proxy (uid, name) VALUES ('{p}', 'office');"
          "INSERT INTO workspace (uid, proxy_id, proxy_enabled) VALUES"
          " ('{office}', '{p}', 1), ('{gone}', '{nowhere}', 1), ('{off}', NULL, 0);"
        + (switchThere ? QString("INSERT INTO resource (uid, workspace_id, proxy_enabled) VALUES"
                                 " ('{in-office}', '{office}', 0), ('{proxy-gone}', '{gone}', 0),"
                                 " ('{no-workspace}', '{missing}', 1), ('{switched-off}', '{off}',"
                                 " 0);")
                       : QString("INSERT INTO resource (uid, workspace_id) VALUES"
                                 " ('{in-office}', '{office}'), ('{proxy-gone}', '{gone}'),"
                                 " ('{no-workspace}', '{missing}'), ('{switched-off}',"
                                 " '{off}');")));
    {
        TrelkDatabase database(path());
        QVERIFY2(database.isValid(), qPrintable(database.lastError()));
    }
    // The full ResourceColumns list would not fit here: in the second case proxy_enabled and
    // proxy_id already follow target_id, ahead of the columns added later. So only their presence
    // is checked, and that i2p_outproxy comes last.
    const QStringList resource = columns("resource");
    QVERIFY(resource.contains("proxy_enabled") && resource.contains("proxy_id"));
    QCOMPARE(resource.last(), QStringLiteral("i2p_outproxy"));
    QCOMPARE(
        sql("SELECT uid, proxy_enabled, proxy_id, i2p_outproxy FROM resource ORDER BY rowid;"),
        rows);
}

// Deletes from the outside in: proxy, then target, then workspace. The order matters, because {r}
// disappears with its workspace and its emptied references can only be read before that. {other},
// {kept} and {kept-h} are there to show that rows not depending on {w} stay.
void TestTrelkDatabase::deletionsTakeDependentsAlong()
{
    TrelkDatabase database(path());
    // These rows are written while the database is already open, so the deletions below must work
    // on what the file holds and not on anything read at construction.
    sql("INSERT INTO proxy (uid) VALUES ('{p}');"
        "INSERT INTO target (uid) VALUES ('{t}');"
        "INSERT INTO workspace (uid, proxy_id) VALUES ('{w}', '{p}'), ('{other}', NULL);"
        "INSERT INTO resource (uid, workspace_id, proxy_id, target_id) VALUES"
        " ('{r}', '{w}', '{p}', '{t}'), ('{kept}', '{other}', NULL, '{t}');"
        "INSERT INTO header (uid, resource_id) VALUES ('{h}', '{r}'), ('{kept-h}', '{kept}');"
        "INSERT INTO screen (uid, resource_single_id, resource_four_2_id) VALUES"
        " ('{s}', '{r}', '{kept}');");
    // SQLite carries out SET NULL and CASCADE only on a connection that enforces foreign keys,
    // which is a setting of each connection and not of the file. The deletion must therefore go
    // through TrelkDatabase; the sqlite3 program only reads the result.
    database.deleteProxy(QStringLiteral("{p}"));
    QCOMPARE(sql("SELECT uid || '=' || IFNULL(proxy_id, 'NULL') FROM workspace ORDER BY rowid;"),
             QStringList({"{w}=NULL", "{other}=NULL"}));
    QCOMPARE(sql("SELECT IFNULL(proxy_id, 'NULL') FROM resource WHERE uid = '{r}';"),
             QStringList{"NULL"});
    database.deleteTarget(QStringLiteral("{t}"));
    QCOMPARE(sql("SELECT IFNULL(target_id, 'NULL') FROM resource ORDER BY rowid;"),
             QStringList({"NULL", "NULL"}));
    // The deletion passes down two levels: workspace {w} takes resource {r}, which takes header
    // {h}. The screen row survives with only the slot of {r} emptied.
    database.deleteWorkspace(QStringLiteral("{w}"));
    QCOMPARE(sql("SELECT uid FROM resource;"), QStringList{"{kept}"});
    QCOMPARE(sql("SELECT uid FROM header;"), QStringList{"{kept-h}"});
    QCOMPARE(sql("SELECT IFNULL(resource_single_id, 'NULL') || ' ' || resource_four_2_id FROM "
                 "screen;"),
             QStringList{"NULL {kept}"});
    // A uid without a row changes nothing and says nothing.
    LogCapture log;
    database.deleteRegex(QStringLiteral("{nothing}"));
    database.deleteScreen(QStringLiteral("{s}"));
    // Takes the last header, {kept-h}, along, which the count of 0 below confirms.
    database.deleteResource(QStringLiteral("{kept}"));
    QCOMPARE(log.messages(), QStringList());
    QCOMPARE(sql("SELECT count(*) FROM screen;"), QStringList{"0"});
    QCOMPARE(sql("SELECT count(*) FROM header;"), QStringList{"0"});
}

// Another program keeps its lock past the five seconds a connection waits: the write is
// dropped with a warning, the caller not told.
void TestTrelkDatabase::lockedWriteIsDropped()
{
    // The database is opened before the lock is taken, since constructing it needs the file as
    // well. That leaves the later write as the one thing the lock can stop.
    TrelkDatabase database(path());
    LockingProgram other;
    QVERIFY(other.hold(path()));
    LogCapture log;
    Proxy proxy(QJsonObject(), nullptr);
    database.updateProxy(&proxy);
    // An exclusive lock can keep readers out too, so it has to go before the rows are counted.
    other.release();
    // Which message appears depends on whether the lock stops the transaction or the query in it;
    // either is accepted.
    QVERIFY(!log.messagesContaining("Database transaction failed; code=").isEmpty()
            || !log.messagesContaining("Database query failed; type=").isEmpty());
    QCOMPARE(sql("SELECT count(*) FROM proxy;"), QStringList{"0"});
}

// A file whose resources cannot take the new columns (here a view in the table's place):
// the migration is rolled back and nothing more is read or written.
void TestTrelkDatabase::failedMigrationLeavesItUnusable()
{
    // ALTER TABLE cannot add a column to a view, so the migration is bound to fail on this file.
    sql("CREATE TABLE earlier (uid text, workspace_id text);"
        "CREATE VIEW resource AS SELECT uid, workspace_id FROM earlier;");
    // The migration runs in the constructor, so the capture must be declared before the database.
    LogCapture log;
    TrelkDatabase database(path());
    QVERIFY(!database.isValid());
    QCOMPARE(database.lastError(),
             QStringLiteral("Cannot migrate resource connection settings; the transaction was "
                            "rolled back."));
    QVERIFY(!log.messagesContaining("Resource connection migration failed:").isEmpty());
    Proxy proxy(QJsonObject(), nullptr);
    database.updateProxy(&proxy);
    database.deleteProxy(proxy.id());
    QVERIFY(!database.beginTransaction());
    QObject owner;
    QCOMPARE(database.loadProxies(&owner), QVariantList());
    // One refusal for each of the four calls above: updateProxy, deleteProxy, beginTransaction and
    // loadProxies. A further call on the unusable database has to raise this number.
    QCOMPARE(log.messagesContaining("refused: Cannot migrate").size(), 4);
    // The answer "0" rather than an error also shows that the proxy table exists: its creation was
    // not undone by the rollback of the migration.
    QCOMPARE(sql("SELECT count(*) FROM proxy;"), QStringList{"0"});
}

// The second begin fails; the first transaction holds every write until its commit.
void TestTrelkDatabase::secondBeginFailsAndKeepsTheFirst()
{
    TrelkDatabase database(path());
    QVERIFY(database.beginTransaction());
    LogCapture log;
    QVERIFY(!database.beginTransaction());
    // The warning must name the method that failed.
    QVERIFY(!log.messagesContaining("TrelkDatabase::beginTransaction").isEmpty());
    Proxy proxy(QJsonObject(), nullptr);
    database.updateProxy(&proxy);
    // The sqlite3 program has a connection of its own and sees no uncommitted rows. The 0 here and
    // the 1 after the commit show that updateProxy() joined the open transaction and did not
    // commit by itself, and that the failed second begin did not end it.
    QCOMPARE(sql("SELECT count(*) FROM proxy;"), QStringList{"0"});
    database.commitTransaction();
    QCOMPARE(sql("SELECT count(*) FROM proxy;"), QStringList{"1"});
}

// Each instance writes one row and both then load two, so each sees the other's committed write
// and neither keeps the file locked after writing. The count also depends on the two proxies
// having different identifiers, as the same one would leave a single row.
void TestTrelkDatabase::twoInstancesOnOneFile()
{
    TrelkDatabase first(path());
    TrelkDatabase second(path());
    QVERIFY(first.isValid() && second.isValid());
    Proxy a(QJsonObject(), nullptr);
    a.setName(QStringLiteral("a"));
    Proxy b(QJsonObject(), nullptr);
    b.setName(QStringLiteral("b"));
    first.updateProxy(&a);
    second.updateProxy(&b);
    QObject owner;
    QCOMPARE(first.loadProxies(&owner).size(), 2);
    QCOMPARE(second.loadProxies(&owner).size(), 2);
}

// A target loads its path as its value and is initialised under its stored identifier.
// The host calls these by index, through queued calls and from QML.
void TestTrelkDatabase::publishedMethodsInOrder()
{
    const QMetaObject &meta = TrelkDatabase::staticMetaObject;
    // Inserting, removing or reordering a declaration shifts the indexes of those behind it. The
    // two loadResource signatures count separately, each with an index of its own.
    QCOMPARE(ownMethodSignatures(meta),
             (QStringList{"loadResource(Resource*,QVariantList,QVariantList)",
                          "loadResource(Resource*,QVariantList)", "updateResource(Resource*)",
                          "rollbackTransaction()", "commitTransaction()", "beginTransaction()",
                          "updateWorkspace(WorkspaceBase*)", "updateProxy(Proxy*)"}));
    QList<QMetaMethod::MethodType> kinds;
    // Starting at methodOffset() leaves out what QObject declares. The first seven are slots and
    // updateProxy, at position 7, is a plain invokable method; the Qt meta-object compiler lists
    // such methods after the slots.
    for (int i = meta.methodOffset(); i < meta.methodCount(); ++i)
        kinds << meta.method(i).methodType();
    QList<QMetaMethod::MethodType> expected(7, QMetaMethod::Slot);
    expected << QMetaMethod::Method;
    QCOMPARE(kinds, expected);
}

void TestTrelkDatabase::targetsStoreAndLoad()
{
    // AppDataDir is static and shared by the whole process, so its value is kept and put back at
    // the end. Pointing it into the temporary directory comes before any target is loaded, as a
    // target's database path lies under the data directory.
    const QString previousAppData = FileSystemUtil::AppDataDir;
    FileSystemUtil::AppDataDir = m_dir->filePath(QStringLiteral("appdata"));
    TrelkDatabase database(path());
    Target target;
    target.setId(QStringLiteral("t-1"));
    target.setName(QStringLiteral("Ada"));
    target.setValue(QStringLiteral("/cases/ada"));
    target.setSuffix(QStringLiteral("ada"));
    // Stored twice under one identifier: the second call has to change the existing row, which is
    // why a single row with the new name "Ada L." is expected. The target's value lands in the
    // path column.
    database.updateTarget(&target);
    target.setName(QStringLiteral("Ada L."));
    database.updateTarget(&target);
    QCOMPARE(sql("SELECT * FROM target;"), QStringList{"t-1|Ada L.|/cases/ada|ada"});
    QObject owner;
    const QVariantList targets = database.loadTargets(&owner);
    QCOMPARE(targets.size(), 1);
    auto *loaded = targets.first().value<Target *>();
    QCOMPARE(loaded->id(), QStringLiteral("t-1"));
    QCOMPARE(loaded->value(), QStringLiteral("/cases/ada"));
    QCOMPARE(loaded->suffix(), QStringLiteral("ada"));
    // The path of a target's own database follows from its identifier t-1, not from its value
    // /cases/ada.
    QVERIFY2(loaded->databasePath().endsWith(QStringLiteral("/t/t-1.sqlite")),
             qPrintable(loaded->databasePath()));
    FileSystemUtil::AppDataDir = previousAppData;
}

// Built-in and user definitions apart, each list sorted by name without regard to case
// together with what it held.
void TestTrelkDatabase::regexesLoadIntoTwoSortedLists()
{
    TrelkDatabase database(path());
    sql("INSERT INTO regex VALUES ('1', 'beta', 'b+', 1, 1), ('2', 'Alpha', 'a+', 1, 0),"
        " ('3', 'gamma', 'g+', 0, 1);");
    QObject owner;
    // An entry already in the list before loading: loadRegexes() must keep it and sort it in with
    // the loaded ones, giving Delta before gamma.
    auto *earlier = new Regex(&owner);
    earlier->setName(QStringLiteral("Delta"));
    QVariantList user{QVariant::fromValue(earlier)};
    QVariantList buildIn;
    database.loadRegexes(&owner, user, buildIn);
    const auto names = [](const QVariantList &list) {
        QStringList found;
        for (const QVariant &entry : list)
            found << entry.value<Regex *>()->name();
        return found;
    };
    // The rows were inserted with beta first, so this order comes from sorting and not from the
    // table.
    QCOMPARE(names(buildIn), QStringList({"Alpha", "beta"}));
    QCOMPARE(names(user), QStringList({"Delta", "gamma"}));
    auto *alpha = buildIn.first().value<Regex *>();
    QCOMPARE(alpha->value(), QStringLiteral("a+"));
    QVERIFY(alpha->buildIn());
    QVERIFY(!alpha->checked());
    QCOMPARE(alpha->id(), QStringLiteral("2"));
}

// In all rows the object is called "emails", has the value "new" and is switched on, while the
// stored r-1 is switched off. Matching by name leaves r-1 as the identifier, and "new-id" is not
// written. Keeping the switch leaves the row at 0 and sets the object to off as well. For r-3
// there is no stored switch to keep, so the object's own 1 is written; the equal name does not
// matter when matching by identifier.
void TestTrelkDatabase::updateRegex_data()
{
    QTest::addColumn<bool>("byName");
    QTest::addColumn<bool>("keep");
    QTest::addColumn<QString>("uid");       // of the object stored
    QTest::addColumn<QStringList>("rows");  // uid|name|value|buildin|enabled
    QTest::addColumn<bool>("checkedAfter"); // the object's switch afterwards
    // The user switched the stored "emails" off; a new version of it comes on.
    QTest::newRow("by name, keeping the switch")
        << true << true << "new-id" << QStringList{"r-1|emails|new|1|0", "r-2|phones|p|1|1"}
        << false;
    QTest::newRow("by name, taking the object's switch")
        << true << false << "new-id" << QStringList{"r-1|emails|new|1|1", "r-2|phones|p|1|1"}
        << true;
    QTest::newRow("by identifier")
        << false << true << "r-1" << QStringList{"r-1|emails|new|1|0", "r-2|phones|p|1|1"}
        << false;
    QTest::newRow("an identifier without a row is inserted")
        << false << true << "r-3"
        << QStringList{"r-1|emails|old|1|0", "r-2|phones|p|1|1", "r-3|emails|new|1|1"} << true;
}

void TestTrelkDatabase::updateRegex()
{
    QFETCH(bool, byName);
    QFETCH(bool, keep);
    QFETCH(QString, uid);
    QFETCH(QStringList, rows);
    QFETCH(bool, checkedAfter);
    TrelkDatabase database(path());
    sql("INSERT INTO regex VALUES ('r-1', 'emails', 'old', 1, 0), ('r-2', 'phones', 'p', 1, 1);");
    Regex regex;
    regex.setId(uid);
    regex.setName(QStringLiteral("emails"));
    regex.setValue(QStringLiteral("new"));
    regex.setBuildIn(true);
    regex.setChecked(true);
    database.updateRegex(&regex, byName, keep);
    QCOMPARE(sql("SELECT * FROM regex ORDER BY uid;"), rows);
    // updateRegex() can change the object it is given: where the stored switch is kept, the object
    // takes it over, so that object and row agree afterwards.
    QCOMPARE(regex.checked(), checkedAfter);
}

// Both rows start enabled and differ in the buildin column, so a statement without that condition
// would give "2=0" for the user's own expression.
void TestTrelkDatabase::disableBuildInRegexOnlyTouchesBuiltIns()
{
    TrelkDatabase database(path());
    sql("INSERT INTO regex VALUES ('1', 'shipped', 's', 1, 1), ('2', 'mine', 'm', 0, 1);");
    LogCapture log;
    database.disableBuildInRegex();
    QCOMPARE(sql("SELECT uid || '=' || enabled FROM regex ORDER BY uid;"),
             QStringList({"1=0", "2=1"}));
    QCOMPARE(log.messages(), QStringList());
}

// Provides a main() with a QCoreApplication, which suffices for QProcess and for waiting on events
// without a display. The moc file included after it is needed because the class with Q_OBJECT is
// declared in this source file and not in a header.
QTEST_GUILESS_MAIN(TestTrelkDatabase)
#include "tst_trelkdatabase.moc"
