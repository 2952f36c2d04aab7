/*
 * Drives the full-text module end to end on real Firebird databases. The runtime is prepared once,
 * then init() gives each test a fresh copy of the seed in a new folder and a section in fts.ini
 * that names it. Rows reach an index either when it is built over them or through FTS$LOG and a
 * later update, and the tests check both what a search finds and what is left in the log. This
 * process commits each update at once; child processes stand in for a second writer, a delayed
 * commit or a crash.
 */
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "workspace/tabledocumentsfts.h"

#include "embeddedfirebird.h"
#include "firebirdserver.h"
#include "indexeddatabase.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUuid>
#include <QtTest>

#include <memory>

class TestFullTextModule : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void buildsIndexOverExistingRows();
    void updateAppliesQueuedRowsOnce();
    void queryLanguage_data();
    void queryLanguage();
    void errorsNameTheirCause_data();
    void errorsNameTheirCause();
    void databaseWithoutSectionIsNamed();
    void databaseReachedThroughLinkFindsItsSection();
    void quotedNamesAreIndexed();
    void rolledBackOrUncommittedRowsAreNotIndexed();
    void brokenIndexFolderIsRebuilt_data();
    void brokenIndexFolderIsRebuilt();
    void databasesOfOneFolderKeepTheirIndexes();
    void secondUpdaterGetsErrorAndKeepsChanges();
    void writingProcessSeesItsChangesFirst_data();
    void writingProcessSeesItsChangesFirst();
    void killedWriterLosesNothing();
    void declarationsDoNotNeedTheModule();
    void searchesThroughServer();

private:
    // A new database from the seed in its own folder, with fts.ini naming it.
    std::unique_ptr<IndexedDatabase> makeDatabase(const QString &folder, const QString &file);
    void writeSection(const QString &iniPath, const QString &databaseFile);
    QString rebuildLog() const;
    // A second process adding rows to the test's database, with the commit
    // policy given.
    void startUpdater(QProcess &updater, int documents, int delayMs);
    // Sends one command line to the updater and returns its one-line answer without the line end.
    static QByteArray ask(QProcess &updater, const QByteArray &line);

    QTemporaryDir m_appData;
    QString m_runtime;
    // Declared before m_database, so it is destroyed after it: the database is closed before its
    // folder is deleted. cleanup() keeps the same order.
    std::unique_ptr<QTemporaryDir> m_workspace;
    std::unique_ptr<IndexedDatabase> m_database;
};

void TestFullTextModule::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_appData.isValid());
    FileSystemUtil::AppDataDir = m_appData.path();
    // This process commits every update, as one whose batch is full would;
    // commits put off are seen through child processes.
    qputenv("NORVA_FTS_COMMIT_DOCUMENTS", "1");
    m_runtime = m_appData.filePath(QStringLiteral("Firebird"));
    QString error;
    QVERIFY2(FirebirdRuntime::prepare(m_runtime, &error), qPrintable(error));
}

// Stops short of creating the index, because some tests need rows in the table before it is built
// and others need it built first. createTable(), like the other calls compared with an empty
// string, returns the error text.
void TestFullTextModule::init()
{
    m_workspace = std::make_unique<QTemporaryDir>();
    m_database = makeDatabase(m_workspace->path(), QStringLiteral("workspace.FDB"));
    QVERIFY(m_database);
    QCOMPARE(m_database->createTable(), QString());
}

void TestFullTextModule::cleanup()
{
    // The connection goes first, so the database file is no longer open when the folder is
    // removed.
    m_database.reset();
    m_workspace.reset();
}

// Builds the section name from the full path, in capitals and with backslashes:
// /tmp/w/workspace.FDB becomes \TMP\W\WORKSPACE.FDB. The folder passed along for the index files
// keeps its spelling.
void TestFullTextModule::writeSection(const QString &iniPath, const QString &databaseFile)
{
    QString section = databaseFile.toUpper();
    section.replace(QLatin1Char('/'), QLatin1Char('\\'));
    QVERIFY(TableDocumentsFTS::writeFtsConfigSection(iniPath, section,
                                                     QFileInfo(databaseFile).absolutePath()));
}

std::unique_ptr<IndexedDatabase> TestFullTextModule::makeDatabase(const QString &folder,
                                                                  const QString &file)
{
    const QString path = QDir(folder).filePath(file);
    // QFile::copy() does not overwrite, so a file name already used in the folder gives a null
    // result here.
    if (!QFile::copy(FirebirdRuntime::seedDatabasePath(), path))
        return nullptr;
    // The copy inherits the seed's permissions; write access for the owner is set so that a
    // read-only seed still gives a usable database.
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    // Written before the caller can create an index, which fails for a database without a section.
    writeSection(m_runtime + QStringLiteral("/fts.ini"), path);
    auto database = std::make_unique<IndexedDatabase>(path);
    if (!database->open())
        return nullptr;
    return database;
}

void TestFullTextModule::startUpdater(QProcess &updater, int documents, int delayMs)
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    // Replaces the value of 1 that this process put into its own environment, which the child
    // would otherwise inherit and then commit each update at once.
    environment.insert(QStringLiteral("NORVA_FTS_COMMIT_DOCUMENTS"), QString::number(documents));
    environment.insert(QStringLiteral("NORVA_FTS_COMMIT_DELAY_MS"), QString::number(delayMs));
    updater.setProcessEnvironment(environment);
    // Errors of the child go to the test's own output, while its standard output stays readable as
    // the channel for answers.
    updater.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    updater.start(QStringLiteral(INDEX_UPDATER), {m_database->path()});
    QVERIFY(updater.waitForStarted());
}

// Works for one command at a time: the next line must not be sent before the answer to this one
// has been read.
QByteArray TestFullTextModule::ask(QProcess &updater, const QByteArray &line)
{
    updater.write(line + '\n');
    // Data may arrive in pieces, so the wait repeats until a whole line is there. It has no time
    // limit; if the child ends, the loop stops and the caller gets whatever is left, perhaps
    // nothing, and its comparison fails.
    while (!updater.canReadLine() && updater.state() == QProcess::Running)
        updater.waitForReadyRead(-1);
    return updater.readLine().trimmed();
}

// Returns the whole log, or an empty string while the file does not exist. The log lies in the
// shared runtime and grows across tests, so callers note its length first and look just at what
// was added.
QString TestFullTextModule::rebuildLog() const
{
    QFile log(m_runtime + QStringLiteral("/fulltext.log"));
    return log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString();
}

// Rows that were there before the index are found once it is built, best
// first, no more than the limit.
void TestFullTextModule::buildsIndexOverExistingRows()
{
    // With false the row is not meant to be queued, so the build alone has to bring it into the
    // index.
    const int once = m_database->insert(QStringLiteral("one heron by the river"), false);
    const int thrice =
        m_database->insert(QStringLiteral("heron heron heron nesting by the river"), false);
    const int none = m_database->insert(QStringLiteral("a river without birds"), false);
    QCOMPARE(m_database->createIndex(), QString());

    const auto found = m_database->search(QStringLiteral("heron"));
    QCOMPARE(found.size(), 2);
    // The row with three occurrences was inserted second, so finding it first shows ranking by
    // relevance and not by ID.
    QCOMPARE(found[0].first, thrice);
    QCOMPARE(found[1].first, once);
    QVERIFY(found[0].second > found[1].second);
    QVERIFY(found[1].second > 0);
    // All three rows contain "river", so two results show that the limit cuts the list.
    QCOMPARE(m_database->search(QStringLiteral("river"), 2).size(), 2);
    QCOMPARE(m_database->searchIds(QStringLiteral("birds")), QList<int>{none});
}

// A queued row is found after the next update, which empties the queue; a
// row queued twice is one document.
void TestFullTextModule::updateAppliesQueuedRowsOnce()
{
    // Built over an empty table, so whatever is found later came in through an update.
    QCOMPARE(m_database->createIndex(), QString());
    const int id = m_database->insert(QStringLiteral("a kingfisher dives"));
    // Queuing alone must not make a row searchable; the update below does that.
    QVERIFY(m_database->searchIds(QStringLiteral("kingfisher")).isEmpty());
    QCOMPARE(m_database->update(), QString());
    QCOMPARE(m_database->searchIds(QStringLiteral("kingfisher")), QList<int>{id});
    QCOMPARE(m_database->count(QStringLiteral("FTS$LOG")), 0);

    // Queues the same ID twice, as an insert and as an update, in one go. The update has to fold
    // both into one document, or the search below would return two results.
    QCOMPARE(m_database->run({QStringLiteral("EXECUTE PROCEDURE FTS$LOG_BY_ID('FTI', ?, 'I')"),
                              QStringLiteral("EXECUTE PROCEDURE FTS$LOG_BY_ID('FTI', ?, 'U')")},
                             {id}),
             QString());
    QCOMPARE(m_database->update(), QString());
    QCOMPARE(m_database->search(QStringLiteral("kingfisher")).size(), 1);
    // A deleted row leaves the index with its change.
    QCOMPARE(m_database->run({QStringLiteral("DELETE FROM \"FTI\" WHERE \"ID\" = ?"),
                              QStringLiteral("EXECUTE PROCEDURE FTS$LOG_BY_ID('FTI', ?, 'D')")},
                             {id}),
             QString());
    QCOMPARE(m_database->update(), QString());
    QString error;
    // An empty list could also come from a failed search, so the error text is fetched and checked
    // too.
    QVERIFY(m_database->search(QStringLiteral("kingfisher"), 100, &error).isEmpty());
    QCOMPARE(error, QString());
}

void TestFullTextModule::queryLanguage_data()
{
    QTest::addColumn<QString>("query");
    // Row IDs are known only once the documents are inserted, so the data names positions and the
    // test translates them.
    QTest::addColumn<QList<int>>("expected"); // positions in the documents below

    // The third document has "foxes", which must not match: words are compared whole.
    QTest::newRow("word") << "fox" << QList<int>{0};
    // The first document has "jumps", so a stemmer would have found it here as well.
    QTest::newRow("no stemming") << "jumping" << QList<int>{2};
    QTest::newRow("capitals in the query") << "FOX" << QList<int>{0};
    QTest::newRow("capitals in the text") << "quick" << QList<int>{0, 1};
    QTest::newRow("letters beyond ASCII") << "ÉTÉ" << QList<int>{1};
    // The second document has just "quick" and the third just "lazy", which leaves the first.
    QTest::newRow("words must all appear") << "quick lazy" << QList<int>{0};
    QTest::newRow("phrase") << "\"brown fox\"" << QList<int>{0};
    QTest::newRow("phrase in another order") << "\"fox brown\"" << QList<int>{};
    QTest::newRow("AND") << "quick AND bear" << QList<int>{1};
    QTest::newRow("OR") << "fox OR bear" << QList<int>{0, 1};
    // Both the first and the second document have "brown"; the second drops out because of "bear".
    QTest::newRow("NOT") << "brown NOT bear" << QList<int>{0};
    // In small letters "or" is a third required word, and no document has it, so nothing is found.
    // With OR the same query finds two documents.
    QTest::newRow("lower-case or is a word") << "fox or bear" << QList<int>{};
    // Matches "jumps" in the first document and "jumping" in the third.
    QTest::newRow("prefix") << "jump*" << QList<int>{0, 2};
    QTest::newRow("brackets") << "(fox OR bear) AND quick" << QList<int>{0, 1};
    // The markup is not stripped, so "div" from the tag is indexed as a word.
    QTest::newRow("html tags are text") << "div" << QList<int>{2};
}

void TestFullTextModule::queryLanguage()
{
    QFETCH(QString, query);
    QFETCH(QList<int>, expected);
    const QStringList documents{QStringLiteral("The Quick brown fox jumps over the lazy dog"),
                                QStringLiteral("quick thinking saved the brown bear last été"),
                                QStringLiteral("<div>A lazy afternoon with jumping foxes</div>")};
    // Collects the IDs in document order, so that ids[position] is the row for a position in the
    // data.
    QList<int> ids;
    for (const QString &document : documents)
        ids << m_database->insert(document, false);
    QCOMPARE(m_database->createIndex(), QString());
    QList<int> wanted;
    for (const int position : std::as_const(expected))
        wanted << ids[position];
    // The lists are compared with their order, so the IDs must come back in the order the
    // documents were inserted.
    QCOMPARE(m_database->searchIds(query), wanted);
}

void TestFullTextModule::errorsNameTheirCause_data()
{
    // Each row is one statement that must fail and a part of the message it must give. The rows
    // expect the table FTI with its index IDX_FTI_Content, which the test sets up first.
    QTest::addColumn<QString>("statement");
    QTest::addColumn<QString>("expected");

    QTest::newRow("unknown relation")
        << "EXECUTE PROCEDURE FTS$MANAGEMENT.FTS$CREATE_INDEX('IDX_2', 'NOPE')"
        << "Unknown relation: NOPE";
    // The whole text is looked up as one relation name, quote and semicolon included, and comes
    // back unchanged in the message.
    QTest::newRow("relation name with a quote")
        << "EXECUTE PROCEDURE FTS$MANAGEMENT.FTS$CREATE_INDEX('IDX_2', 'FTI\"; DROP TABLE x')"
        << "Unknown relation: FTI\"; DROP TABLE x";
    // FTS$LOG exists, so the statement passes the relation check and fails at the next one, for
    // the ID field.
    QTest::newRow("relation without integer ID")
        << "EXECUTE PROCEDURE FTS$MANAGEMENT.FTS$CREATE_INDEX('IDX_2', 'FTS$LOG')"
        << "has no integer \"ID\" field";
    QTest::newRow("index declared twice")
        << "EXECUTE PROCEDURE FTS$MANAGEMENT.FTS$CREATE_INDEX('IDX_FTI_Content', 'FTI')"
        << "Full-text index already exists: IDX_FTI_Content";
    QTest::newRow("unknown field")
        << "EXECUTE PROCEDURE FTS$MANAGEMENT.FTS$ADD_INDEX_FIELD('IDX_FTI_Content', 'Nope')"
        << "Unknown text field Nope of relation FTI";
    // This field exists in the table but holds no text, and gets the same message as a field that
    // does not exist.
    QTest::newRow("field that is no text")
        << "EXECUTE PROCEDURE FTS$MANAGEMENT.FTS$ADD_INDEX_FIELD('IDX_FTI_Content', 'Type')"
        << "Unknown text field Type";
    QTest::newRow("field of an unknown index")
        << "EXECUTE PROCEDURE FTS$MANAGEMENT.FTS$ADD_INDEX_FIELD('NOPE', 'Content')"
        << "Unknown full-text index: NOPE";
    QTest::newRow("rebuild of an unknown index")
        << "EXECUTE PROCEDURE FTS$MANAGEMENT.FTS$REBUILD_INDEX('NOPE')"
        << "Unknown full-text index: NOPE";
    QTest::newRow("search of an unknown index") << "SELECT * FROM FTS$SEARCH('NOPE', 'word', 10)"
                                                << "Unknown full-text index: NOPE";
    // The doubled quote in the SQL text stands for one, so the name searched for is IDX'; -- and
    // the message shows it with a single quote.
    QTest::newRow("search of an index name with a quote")
        << "SELECT * FROM FTS$SEARCH('IDX''; --', 'word', 10)"
        << "Unknown full-text index: IDX'";
    // AND has nothing on its right-hand side.
    QTest::newRow("query that does not parse")
        << "SELECT * FROM FTS$SEARCH('IDX_FTI_Content', 'heron AND', 10)"
        << "Full-text query does not parse";
    // Unlike the row before, this one passes the parser, but no word remains to search for.
    QTest::newRow("query without a word")
        << "SELECT * FROM FTS$SEARCH('IDX_FTI_Content', '\"*\"', 10)"
        << "Full-text query holds no word";
    QTest::newRow("limit of zero") << "SELECT * FROM FTS$SEARCH('IDX_FTI_Content', 'heron', 0)"
                                   << "limit must be positive";
    QTest::newRow("NULL query") << "SELECT * FROM FTS$SEARCH('IDX_FTI_Content', NULL, 10)"
                                << "query must not be NULL";
    QTest::newRow("log of an unknown relation")
        << "EXECUTE PROCEDURE FTS$LOG_BY_ID('NOPE', 1, 'I')"
        << "Unknown relation: NOPE";
    QTest::newRow("log of an unknown change") << "EXECUTE PROCEDURE FTS$LOG_BY_ID('FTI', 1, 'X')"
                                              << "change type must be I, U or D";
}

// Every failure is a Firebird error the caller can read; nothing it asked for
// is left half-done.
void TestFullTextModule::errorsNameTheirCause()
{
    QFETCH(QString, statement);
    QFETCH(QString, expected);
    m_database->insert(QStringLiteral("a heron"), false);
    QCOMPARE(m_database->createIndex(), QString());
    const QString error = m_database->run({statement});
    QVERIFY2(error.contains(expected), qPrintable(error));
    // The one index made above is still the only one: a failed FTS$CREATE_INDEX leaves no row of
    // its own behind.
    QCOMPARE(m_database->count(QStringLiteral("FTS$INDICES")), 1);
    QCOMPARE(m_database->count(QStringLiteral("FTS$LOG")), 0);
    // The existing index must go on working after the failed statement.
    QCOMPARE(m_database->search(QStringLiteral("heron")).size(), 1);
}

void TestFullTextModule::databaseWithoutSectionIsNamed()
{
    QTemporaryDir folder;
    // makeDatabase() is not used here, because it would write the section whose absence is being
    // tested.
    const QString path = folder.filePath(QStringLiteral("unlisted.FDB"));
    QVERIFY(QFile::copy(FirebirdRuntime::seedDatabasePath(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    IndexedDatabase unlisted(path);
    // Opening the database and creating the table need no section; the missing one shows up when
    // the index is created.
    QVERIFY(unlisted.open());
    QCOMPARE(unlisted.createTable(), QString());
    const QString error = unlisted.createIndex();
    QVERIFY2(error.contains(QStringLiteral("No full-text configuration for database ") + path),
             qPrintable(error));
    // The failed creation must be undone as a whole, with no declared index left over.
    QCOMPARE(unlisted.count(QStringLiteral("FTS$INDICES")), 0);
    // Left without index, as a workspace whose set-up failed: its queued rows
    // have nothing to reach and do not pile up.
    QVERIFY(unlisted.insert(QStringLiteral("a lone snipe")) > 0);
    QCOMPARE(unlisted.update(), QString());
    QCOMPARE(unlisted.count(QStringLiteral("FTS$LOG")), 0);
}

// The engine names a database by its real path; the program writes the
// section under the path it opened, here through a linked folder.
void TestFullTextModule::databaseReachedThroughLinkFindsItsSection()
{
    QTemporaryDir links;
    const QString linked = links.filePath(QStringLiteral("Linked"));
    // The link points at the workspace folder, so the new database really lies beside
    // workspace.FDB while its section names the path through the link.
    QVERIFY(QFile::link(m_workspace->path(), linked));
    // The mixed-case file name also checks the match against a section name written in capitals.
    auto reached = makeDatabase(linked, QStringLiteral("Reached.FDB"));
    QVERIFY(reached);
    QCOMPARE(reached->createTable(), QString());
    const int id = reached->insert(QStringLiteral("a linked avocet"), false);
    QCOMPARE(reached->createIndex(), QString());
    QCOMPARE(reached->searchIds(QStringLiteral("avocet")), QList<int>{id});
}

// Names are checked against the catalogue and quoted, so a real relation and
// field whose names hold quotes are indexed like any other.
void TestFullTextModule::quotedNamesAreIndexed()
{
    // In SQL a doubled quote inside a quoted name stands for one, so the relation is called
    // Odd"Name and its field Te"xt.
    QCOMPARE(m_database->run({QStringLiteral("CREATE TABLE \"Odd\"\"Name\" (\"ID\" BIGINT "
                                             "PRIMARY KEY, \"Te\"\"xt\" VARCHAR(200))")}),
             QString());
    QCOMPARE(m_database->run({QStringLiteral("INSERT INTO \"Odd\"\"Name\" VALUES (7, 'a "
                                             "quoted wren')")}),
             QString());
    // The order matters: a field can be added only to an index that exists, and the rebuild comes
    // last so that it covers the field. The relation name is bound as a parameter, so it is
    // written with its single quote.
    QCOMPARE(m_database->run({QStringLiteral("EXECUTE PROCEDURE "
                                             "FTS$MANAGEMENT.FTS$CREATE_INDEX('ODD', ?)"),
                              QStringLiteral("EXECUTE PROCEDURE "
                                             "FTS$MANAGEMENT.FTS$ADD_INDEX_FIELD('ODD', "
                                             "'Te\"xt')"),
                              QStringLiteral("EXECUTE PROCEDURE "
                                             "FTS$MANAGEMENT.FTS$REBUILD_INDEX('ODD')")},
                             {QStringLiteral("Odd\"Name")}),
             QString());
    // Asks FTS$SEARCH directly, since the row is in a table of this test's own; FTS$ID carries the
    // ID of 7 inserted above.
    QSqlQuery query(m_database->db());
    QVERIFY(query.exec(QStringLiteral("SELECT FTS$ID FROM FTS$SEARCH('ODD', 'wren', 10)")));
    QVERIFY(query.next());
    QCOMPARE(query.value(0).toInt(), 7);
}

// The log is written in the caller's transaction and the update applies only
// committed changes: a rolled-back row never reaches the index, an
// uncommitted one waits for its commit and the next update.
void TestFullTextModule::rolledBackOrUncommittedRowsAreNotIndexed()
{
    QCOMPARE(m_database->createIndex(), QString());
    // Updated inside the very transaction that is rolled back.
    QVERIFY(m_database->db().transaction());
    QVERIFY(m_database->insertInOpenTransaction(QStringLiteral("a phantom plover")) > 0);
    // Runs while the new row and its log entry are still uncommitted. If it applied them, the
    // index files would keep a document that the rollback cannot take back.
    QVERIFY(QSqlQuery(m_database->db())
                .exec(QStringLiteral("EXECUTE PROCEDURE "
                                     "FTS$UPDATE_INDEXES")));
    QVERIFY(m_database->db().rollback());
    QCOMPARE(m_database->update(), QString());
    QCOMPARE(m_database->count(QStringLiteral("FTS$LOG")), 0);
    // Not even the index itself, unjoined to the rows, holds it.
    QSqlQuery unjoined(m_database->db());
    // A search joined to the table would hide a leftover document, because its row is gone. This
    // one would show it.
    QVERIFY(unjoined.exec(
        QStringLiteral("SELECT FTS$ID FROM FTS$SEARCH('IDX_FTI_Content', 'plover', 10)")));
    QVERIFY(!unjoined.next());
    // next() also returns false when the query fails, so this tells an empty result from an error.
    QVERIFY(!unjoined.lastError().isValid());
    // Releases the finished query before the next transaction starts on the same connection.
    unjoined.finish();

    QVERIFY(m_database->db().transaction());
    const int pending = m_database->insertInOpenTransaction(QStringLiteral("a pending plover"));
    QVERIFY(pending > 0);
    // A second connection is needed, because the first one would see its own uncommitted row.
    IndexedDatabase other(m_database->path());
    QVERIFY(other.open());
    // Succeeds with nothing to apply, as the pending change is invisible to it. That change must
    // stay queued and not be dropped.
    QCOMPARE(other.update(), QString());
    QVERIFY(m_database->db().commit());
    // The commit alone does not reach the index; the row is found after the update that follows.
    QVERIFY(other.searchIds(QStringLiteral("plover")).isEmpty());
    QCOMPARE(other.update(), QString());
    QCOMPARE(other.searchIds(QStringLiteral("plover")), QList<int>{pending});
}

void TestFullTextModule::brokenIndexFolderIsRebuilt_data()
{
    // Each value selects one way of spoiling the index folder between closing the database and
    // opening it again.
    QTest::addColumn<QString>("damage");
    QTest::newRow("folder deleted") << "delete";
    QTest::newRow("folder unreadable") << "garbage";
    QTest::newRow("folder older than the database") << "stale";
}

// Index files are derived data: a folder that cannot serve the index is made
// anew from the rows, with a line in the runtime's log, and finds the same.
void TestFullTextModule::brokenIndexFolderIsRebuilt()
{
    QFETCH(QString, damage);
    QCOMPARE(m_database->createIndex(), QString());
    const int first = m_database->insert(QStringLiteral("a grebe on the lake"));
    QCOMPARE(m_database->update(), QString());
    const int second = m_database->insert(QStringLiteral("another grebe"));
    QCOMPARE(m_database->update(), QString());
    const QList<int> before = m_database->searchIds(QStringLiteral("grebe"));
    QCOMPARE(before, (QList<int>{first, second}));
    // The folder is named by the index key, not by the database, and lies where the section in
    // fts.ini points.
    const QString folder = m_workspace->filePath(m_database->indexKey() + QStringLiteral(".fts"));
    QVERIFY(QFileInfo(folder).isDir());
    // Closed before the damage, so that the search below has to open the folder afresh instead of
    // using files it already holds.
    m_database->close();

    if (damage == QLatin1String("delete")) {
        QVERIFY(QDir(folder).removeRecursively());
    } else if (damage == QLatin1String("garbage")) {
        // Keeps the file names and spoils the contents, so the folder looks present but cannot be
        // read.
        for (const QString &name : QDir(folder).entryList(QDir::Files)) {
            QFile file(QDir(folder).filePath(name));
            QVERIFY(file.open(QIODevice::WriteOnly | QIODevice::Truncate));
            QVERIFY(file.write("not an index") > 0);
        }
    } else {
        // As after a crash of the machine that lost the folder's last commits.
        QVERIFY(m_database->open());
        // Raises the generation recorded in the database by one, which leaves the untouched folder
        // one step behind it.
        QCOMPARE(m_database->run({QStringLiteral("UPDATE FTS$INDICES SET FTS$GENERATION = "
                                                 "FTS$GENERATION + 1")}),
                 QString());
        m_database->close();
    }
    const QString logBefore = rebuildLog();
    QVERIFY(m_database->open());
    // The search itself has to notice the damage and rebuild; nothing here asks for it.
    QCOMPARE(m_database->searchIds(QStringLiteral("grebe")), before);
    const QString written = rebuildLog().mid(logBefore.size());
    QVERIFY2(written.contains(QStringLiteral("Full-text index IDX_FTI_Content of ")
                              + m_database->path() + QStringLiteral(" rebuilt from its rows")),
             qPrintable(written));
    // One line feed means one log line, so the index was rebuilt once.
    QCOMPARE(written.count(QLatin1Char('\n')), 1);
    // Rebuilt once: a later search reads the new folder.
    QCOMPARE(m_database->searchIds(QStringLiteral("lake")), QList<int>{first});
    // The text added to the log is still the same single line, so the second search caused no
    // further rebuild.
    QCOMPARE(rebuildLog().mid(logBefore.size()), written);
}

// Index folders are named by a key made at creation: two databases of one
// folder find only their own rows, and a database renamed after its index
// was made (as a new workspace is published) keeps it.
void TestFullTextModule::databasesOfOneFolderKeepTheirIndexes()
{
    auto second = makeDatabase(m_workspace->path(), QStringLiteral("second.FDB.creating"));
    QVERIFY(second);
    QCOMPARE(second->createTable(), QString());
    QCOMPARE(m_database->createIndex(), QString());
    QCOMPARE(second->createIndex(), QString());
    // Both databases get the same text, so an index shared between them would give results for the
    // other's row.
    const int own = m_database->insert(QStringLiteral("a shared word: egret"));
    const int theirs = second->insert(QStringLiteral("a shared word: egret"));
    QCOMPARE(m_database->update(), QString());
    QCOMPARE(second->update(), QString());
    QCOMPARE(m_database->searchIds(QStringLiteral("egret")), QList<int>{own});
    // The two databases number their rows separately and the IDs may coincide, so the keys are
    // compared as well as the results.
    QVERIFY(m_database->indexKey() != second->indexKey());

    second->close();
    const QString published = m_workspace->filePath(QStringLiteral("second.FDB"));
    // The first database must be closed by now, as the file is moved under a new name.
    QVERIFY(QFile::rename(second->path(), published));
    // Section names are built from the file path, so the new name needs a section of its own. The
    // index folder keeps its name, as the key does not change.
    writeSection(m_runtime + QStringLiteral("/fts.ini"), published);
    IndexedDatabase renamed(published);
    QVERIFY(renamed.open());
    const QString logBefore = rebuildLog();
    QCOMPARE(renamed.searchIds(QStringLiteral("egret")), QList<int>{theirs});
    // No new log line means that the existing folder was found and used. A rebuild would have
    // given the same search result and gone unnoticed.
    QCOMPARE(rebuildLog(), logBefore);
}

// One writer per index: an update while another process holds the index
// fails with a Firebird error and keeps its changes queued for the next one.
void TestFullTextModule::secondUpdaterGetsErrorAndKeepsChanges()
{
    QCOMPARE(m_database->createIndex(), QString());
    const QString folder = m_workspace->filePath(m_database->indexKey() + QStringLiteral(".fts"));
    QProcess holder;
    holder.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    // The helper takes the writer of this index folder and prints "held" once it has it. Waiting
    // for that line makes sure that the update below meets a held index.
    holder.start(QStringLiteral(WRITER_HOLDER), {folder});
    QVERIFY(holder.waitForStarted());
    while (!holder.canReadLine() && holder.state() == QProcess::Running)
        holder.waitForReadyRead(-1);
    QCOMPARE(holder.readLine(), QByteArray("held\n"));

    const int id = m_database->insert(QStringLiteral("a waiting bittern"));
    const QString error = m_database->update();
    QVERIFY2(error.contains(QStringLiteral("being updated by another process")),
             qPrintable(error));
    // The refused update must leave its change in the log, where the next one finds it.
    QCOMPARE(m_database->count(QStringLiteral("FTS$LOG")), 1);

    holder.write("\n");
    holder.closeWriteChannel();
    // Waits for the process to end, so the writer is free before the next update is tried.
    QVERIFY(holder.waitForFinished());
    QCOMPARE(holder.exitCode(), 0);
    QCOMPARE(m_database->update(), QString());
    QCOMPARE(m_database->searchIds(QStringLiteral("bittern")), QList<int>{id});
    QCOMPARE(m_database->count(QStringLiteral("FTS$LOG")), 0);
}

void TestFullTextModule::writingProcessSeesItsChangesFirst_data()
{
    QTest::addColumn<int>("documents");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("end"); // how the writer's batch is committed

    // One day in milliseconds, 86,400,000, which fits an int and is far longer than the test runs,
    // so the delay cannot cause the commit in these rows.
    constexpr int never = 24 * 3600 * 1000;
    // The first document leaves the batch of two unfinished and the second one fills it.
    QTest::newRow("batch full") << 2 << never << "second document";
    // Neither 1000 documents nor a day is reached, so the end of the process has to cause the
    // commit.
    QTest::newRow("writing process ends") << 1000 << never << "quit";
    // The batch stays far from full here, so the commit comes from the delay of 200 ms.
    QTest::newRow("writer idle") << 1000 << 200 << "idle";
}

// Xapian commits are put off: the writing process searches its own changes
// at once, another process sees them once they are committed, and the log
// rows stay until then, so the next update of any process empties it.
void TestFullTextModule::writingProcessSeesItsChangesFirst()
{
    QFETCH(int, documents);
    QFETCH(int, delayMs);
    QFETCH(QString, end);
    QCOMPARE(m_database->createIndex(), QString());
    QProcess updater;
    startUpdater(updater, documents, delayMs);
    const QByteArray added = ask(updater, "add a hidden snipe");
    QVERIFY2(added.startsWith("added "), added.constData());
    // Skips the six characters of "added ", so "added 12" gives 12.
    const int first = added.mid(6).toInt();
    QCOMPARE(ask(updater, "search snipe"), "found " + QByteArray::number(first));
    QList<int> expected{first};
    if (end == QLatin1String("idle")) {
        // Committed by the writer's own thread, no further call needed.
        QTRY_COMPARE_WITH_TIMEOUT(m_database->searchIds(QStringLiteral("snipe")), expected, 60000);
    } else {
        // This process must not see the row yet, though the updater has just found it.
        QVERIFY(m_database->searchIds(QStringLiteral("snipe")).isEmpty());
        if (end == QLatin1String("quit")) {
            updater.write("quit\n");
            QVERIFY(updater.waitForFinished());
            // A normal exit must commit the pending batch; killedWriterLosesNothing() covers the
            // other way to end.
            QCOMPARE(updater.exitCode(), 0);
        } else {
            const QByteArray second = ask(updater, "add another snipe");
            QVERIFY2(second.startsWith("added "), second.constData());
            expected << second.mid(6).toInt();
            // The commit of the full batch has cleared the log by itself, before this process runs
            // any update.
            QCOMPARE(m_database->count(QStringLiteral("FTS$LOG")), 0);
        }
        QCOMPARE(m_database->searchIds(QStringLiteral("snipe")), expected);
    }
    // The writer was given back with the commit.
    QCOMPARE(m_database->update(), QString());
    // Holds for all three endings: either the commit cleared the log or the update just above did.
    QCOMPARE(m_database->count(QStringLiteral("FTS$LOG")), 0);
    QCOMPARE(m_database->searchIds(QStringLiteral("snipe")), expected);
    // In the "quit" row the updater has ended already; in the other two it is still waiting for
    // commands.
    if (updater.state() == QProcess::Running) {
        updater.write("quit\n");
        QVERIFY(updater.waitForFinished());
    }
}

// A writing process killed before its commit loses nothing: its changes stay
// in the log, and the next update applies them again.
void TestFullTextModule::killedWriterLosesNothing()
{
    QCOMPARE(m_database->createIndex(), QString());
    QProcess updater;
    // With a batch of 1000 and a delay of a day, nothing is committed before the process is
    // killed.
    startUpdater(updater, 1000, 24 * 3600 * 1000);
    const QByteArray added = ask(updater, "add a doomed dunlin");
    QVERIFY2(added.startsWith("added "), added.constData());
    const int id = added.mid(6).toInt();
    // Shows that the change was applied in the updater, so what the kill loses is an uncommitted
    // update and not an unprocessed row.
    QCOMPARE(ask(updater, "search dunlin"), "found " + QByteArray::number(id));
    // It still holds the writer.
    const QString error = m_database->update();
    QVERIFY2(error.contains(QStringLiteral("being updated by another process")),
             qPrintable(error));

    updater.kill();
    // The writer becomes free when the process is gone, so the update below must not start
    // earlier.
    QVERIFY(updater.waitForFinished());
    QVERIFY(m_database->searchIds(QStringLiteral("dunlin")).isEmpty());
    // The row was committed together with its log entry, so both survive although the index never
    // received the document.
    QCOMPARE(m_database->count(QStringLiteral("FTS$LOG")), 1);
    QCOMPARE(m_database->update(), QString());
    QCOMPARE(m_database->searchIds(QStringLiteral("dunlin")), QList<int>{id});
    QCOMPARE(m_database->count(QStringLiteral("FTS$LOG")), 0);
}

// A copy of the seed opened by the plain tools with the system's runtime (no
// module): reading and writing work, only a full-text call fails.
void TestFullTextModule::declarationsDoNotNeedTheModule()
{
    QTemporaryDir folder;
    const QString path = folder.filePath(QStringLiteral("store.FDB"));
    QVERIFY(QFile::copy(FirebirdRuntime::seedDatabasePath(), path));
    QFile::setPermissions(path, QFile::ReadOwner | QFile::WriteOwner);
    QProcessEnvironment system = QProcessEnvironment::systemEnvironment();
    // Without the variable the child falls back to the system's runtime, which does not have the
    // module.
    system.remove(QStringLiteral("FIREBIRD"));
    // Gives the child a lock folder of its own, inside the temporary folder and created below
    // before it is used.
    system.insert(QStringLiteral("FIREBIRD_LOCK"), folder.filePath(QStringLiteral("lock")));
    QDir(folder.path()).mkpath(QStringLiteral("lock"));
    const QString connect = QStringLiteral("CONNECT '%1' USER SYSDBA;\n").arg(path);
    QString output;
    // Logging a change is part of what must work without the module: the script queues row 41 and
    // then counts one row and one log entry.
    QVERIFY2(EmbeddedFirebird::runIsql(
                 connect
                     + QStringLiteral("CREATE TABLE T (ID INTEGER);\nCOMMIT;\n"
                                      "INSERT INTO T VALUES (41);\n"
                                      "EXECUTE PROCEDURE FTS$LOG_BY_ID('T', 41, 'I');\n"
                                      "COMMIT;\n"
                                      "SELECT 'rows:' || COUNT(*) FROM T;\n"
                                      "SELECT 'queued:' || COUNT(*) FROM FTS$LOG;\n"),
                 system, &output),
             qPrintable(output));
    // The label is joined to the count in SQL, so the check does not depend on how isql lays out
    // its columns.
    QVERIFY2(output.contains(QStringLiteral("rows:1")), qPrintable(output));
    QVERIFY2(output.contains(QStringLiteral("queued:1")), qPrintable(output));
    // The update does need the module, so the script has to fail here and name the reason in its
    // output.
    QVERIFY(!EmbeddedFirebird::runIsql(connect
                                           + QStringLiteral("EXECUTE PROCEDURE "
                                                            "FTS$UPDATE_INDEXES;\n"),
                                       system, &output));
    QVERIFY2(output.contains(QStringLiteral("UDR module not loaded")), qPrintable(output));
}

// The same calls through a server on 127.0.0.1 running as the firebird user,
// with the module in its own runtime and fts.ini there.
void TestFullTextModule::searchesThroughServer()
{
    FirebirdServer server(FirebirdServer::Modules::FullText);
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QString path = QDir(server.dirPath()).filePath(QStringLiteral("served.FDB"));
    QVERIFY(QFile::copy(FirebirdRuntime::seedDatabasePath(), path));
    int before = 0;
    {
        // Made by its owner before the server opens it, granting the server's user
        // what the program's login would have.
        IndexedDatabase owner(path);
        // Opened without server settings. The connection ends with this block, before the file
        // changes its owner and the server opens it.
        QVERIFY(owner.open());
        QCOMPARE(owner.createTable(), QString());
        // Inserted before the index exists, so this row comes in through the build, while the
        // later one goes through the log and an update.
        before = owner.insert(QStringLiteral("a served curlew"), false);
        QStringList grants;
        // The log and the index tables are included because the server's user queues changes and
        // creates the index itself.
        for (const char *table : {"\"FTI\"", "FTS$INDICES", "FTS$INDEX_SEGMENTS", "FTS$LOG"})
            grants << QStringLiteral("GRANT ALL ON %1 TO USER %2")
                          .arg(QLatin1String(table), server.user());
        for (const char *routine : {"PROCEDURE FTS$LOG_BY_ID", "PROCEDURE FTS$UPDATE_INDEXES",
                                    "PROCEDURE FTS$SEARCH", "PACKAGE FTS$MANAGEMENT"})
            grants << QStringLiteral("GRANT EXECUTE ON %1 TO USER %2")
                          .arg(QLatin1String(routine), server.user());
        grants << QStringLiteral("GRANT USAGE ON EXCEPTION FTS$ERROR TO USER %1")
                      .arg(server.user())
               << QStringLiteral("GRANT USAGE ON SEQUENCE FTI_seq TO USER %1").arg(server.user())
               << QStringLiteral("GRANT USAGE ON SEQUENCE FTS$LOG_SEQ TO USER %1")
                      .arg(server.user());
        QCOMPARE(owner.run(grants), QString());
    }
    // The server runs as the firebird user and must be able to write the file. Changing the owner
    // needs the matching rights, so the test fails here without them.
    QVERIFY(QProcess::execute(QStringLiteral("chown"), {QStringLiteral("firebird:firebird"), path})
            == 0);
    // Goes into the server's own folder, because the module runs inside the server and reads the
    // configuration there, not in m_runtime.
    writeSection(QDir(server.dirPath()).filePath(QStringLiteral("fts.ini")), path);
    FirebirdRuntime::Settings settings;
    settings.host = QStringLiteral("127.0.0.1");
    settings.port = server.port();
    settings.user = server.user();
    settings.password = server.password();
    IndexedDatabase served(path, settings);
    QVERIFY2(served.open(), qPrintable(served.db().lastError().text()));
    QCOMPARE(served.createIndex(), QString());
    const int after = served.insert(QStringLiteral("curlew curlew again"));
    QCOMPARE(served.update(), QString());
    const auto found = served.search(QStringLiteral("Curlew"));
    QCOMPARE(found.size(), 2);
    // Two occurrences rank above one, so the later row comes first. The capital in the query makes
    // no difference here either.
    QCOMPARE(found[0].first, after);
    QCOMPARE(found[1].first, before);
    served.close();
}

QTEST_GUILESS_MAIN(TestFullTextModule)
#include "tst_fulltextmodule.moc"
