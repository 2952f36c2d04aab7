/*
 * Checks the schema helpers of DBUtil against a real embedded Firebird database: creating a table
 * with its sequence, and adding a column or primary key that is missing. init() gives each test a
 * new database and an open connection, and cleanup() takes both down again. Results are read back
 * from the RDB$ system tables or proved by inserts, and LogCapture shows that a repeated call has
 * nothing to report.
 */
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "firebird/dbutil.h"

#include "embeddedfirebird.h"
#include "logcapture.h"

#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QtTest>

class TestDBUtil : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void createsSequenceThenTable();
    void existingTableRunsNoDdl();
    void halfMadeTableIsCompleted_data();
    void halfMadeTableIsCompleted();
    void failingCreateStatementIsReported();
    void missingPrimaryKeyIsAddedOnce();
    void addsMissingColumnOnce();
    void namesAreCaseSensitive();
    void failingAlterIsReported();

private:
    QStringList columns(const QString &table) const;
    // Tells whether the statement yields at least one row. A statement that fails gives false as
    // well, so a mistake in the SQL looks like a missing object.
    bool exists(const QString &sql) const;

    QTemporaryDir m_appData;
    QScopedPointer<EmbeddedFirebird> m_store;
    QSqlDatabase m_db;
};

void TestDBUtil::initTestCase()
{
    // Set before prepareDefault(), so that whatever the runtime keeps under AppDataDir goes to the
    // temporary folder, which is deleted with the test object.
    FileSystemUtil::AppDataDir = m_appData.path();
    QVERIFY(FirebirdRuntime::prepareDefault());
}

void TestDBUtil::init()
{
    // A new store for each test, as they nearly all create a table named "Things" and would
    // otherwise find one left behind.
    m_store.reset(new EmbeddedFirebird);
    QVERIFY2(m_store->isValid(), qPrintable(m_store->errorString()));
    m_db = FirebirdRuntime::addConnection(QStringLiteral("dbutil"), m_store->path());
    QVERIFY2(m_db.open(), qPrintable(m_db.lastError().text()));
}

void TestDBUtil::cleanup()
{
    m_db.close();
    // The order matters: removeDatabase() warns of a connection still in use while m_db holds a
    // copy of it, and the store goes last, when no connection has its database open.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(QStringLiteral("dbutil"));
    m_store.reset();
}

bool TestDBUtil::exists(const QString &sql) const
{
    QSqlQuery query(m_db);
    return query.exec(sql) && query.next();
}

// Lists the column names in table order. The table name must match the stored one exactly,
// including case. An unknown table and a failed query both give an empty list.
QStringList TestDBUtil::columns(const QString &table) const
{
    QSqlQuery query(m_db);
    // System tables keep names in fixed-length columns padded with blanks, hence the TRIM.
    query.prepare(QStringLiteral("SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS "
                                 "WHERE RDB$RELATION_NAME = ? ORDER BY RDB$FIELD_POSITION"));
    query.addBindValue(table);
    QStringList names;
    if (query.exec())
        while (query.next())
            names << query.value(0).toString();
    return names;
}

void TestDBUtil::createsSequenceThenTable()
{
    QVERIFY(DBUtil::createTable(m_db, QStringLiteral("Things"),
                                QStringLiteral("CREATE TABLE \"Things\" (\"ID\" INTEGER "
                                               "PRIMARY KEY)")));
    QCOMPARE(columns(QStringLiteral("Things")), QStringList{"ID"});
    // Unquoted, so Firebird keeps the sequence in upper case.
    QVERIFY(exists(QStringLiteral("SELECT 1 FROM RDB$GENERATORS "
                                  "WHERE RDB$GENERATOR_NAME = 'THINGS_SEQ'")));
    QSqlQuery query(m_db);
    // Drawing the key from the sequence shows that both objects are usable, not just listed.
    QVERIFY(query.exec(
        QStringLiteral("INSERT INTO \"Things\" VALUES (NEXT VALUE FOR Things_seq)")));
}

void TestDBUtil::existingTableRunsNoDdl()
{
    const QString create = QStringLiteral("CREATE TABLE \"Things\" (\"ID\" INTEGER)");
    QVERIFY(DBUtil::createTable(m_db, QStringLiteral("Things"), create));
    // Capturing starts after the first call, so only the messages of the second one are seen.
    LogCapture capture;
    // false means that no table was created, here because it already exists. A failed statement
    // returns false too; the log tells the two apart.
    QVERIFY(!DBUtil::createTable(m_db, QStringLiteral("Things"), create));
    QVERIFY(capture.messages().isEmpty());
}

// A run killed between the two statements leaves one object without the other;
// the next run makes the missing one and keeps the other.
void TestDBUtil::halfMadeTableIsCompleted_data()
{
    QTest::addColumn<QString>("leftover");
    QTest::addColumn<bool>("tableCreated");
    // The expected result is about the table alone: with the sequence left over the table is new,
    // so true; with the table left over only the sequence is made, so false.
    QTest::newRow("sequence without table") << QStringLiteral("CREATE SEQUENCE Things_seq") << true;
    QTest::newRow("table without sequence")
        << QStringLiteral("CREATE TABLE \"Things\" (\"ID\" INTEGER)") << false;
}

void TestDBUtil::halfMadeTableIsCompleted()
{
    QFETCH(QString, leftover);
    QFETCH(bool, tableCreated);
    QSqlQuery query(m_db);
    QVERIFY(query.exec(leftover));
    QCOMPARE(DBUtil::createTable(m_db, QStringLiteral("Things"),
                                 QStringLiteral("CREATE TABLE \"Things\" (\"ID\" INTEGER)")),
             tableCreated);
    QCOMPARE(columns(QStringLiteral("Things")), QStringList{"ID"});
    // Succeeds only if the table and the sequence both exist, whichever of them was left over.
    QVERIFY(query.exec(
        QStringLiteral("INSERT INTO \"Things\" VALUES (NEXT VALUE FOR Things_seq)")));
}

void TestDBUtil::missingPrimaryKeyIsAddedOnce()
{
    QSqlQuery query(m_db);
    // Firebird accepts a primary key only on a column declared NOT NULL.
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE \"Things\" (\"ID\" INTEGER NOT NULL)")));
    const QString keys = QStringLiteral("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE "
                                        "RDB$RELATION_NAME = 'Things' AND "
                                        "RDB$CONSTRAINT_TYPE = 'PRIMARY KEY'");
    DBUtil::addPrimaryKeyIfMissing(m_db, QStringLiteral("Things"), QStringLiteral("ID"));
    LogCapture capture;
    // Trying to add a second primary key would fail and be logged, so the empty log shows that the
    // existing key was noticed.
    DBUtil::addPrimaryKeyIfMissing(m_db, QStringLiteral("Things"), QStringLiteral("ID"));
    QVERIFY(capture.messages().isEmpty());
    QVERIFY(exists(keys));
    QVERIFY(query.exec(QStringLiteral("INSERT INTO \"Things\" VALUES (1)")));
    // The same value again must be rejected, which proves that the key is enforced.
    QVERIFY(!query.exec(QStringLiteral("INSERT INTO \"Things\" VALUES (1)")));
}

void TestDBUtil::failingCreateStatementIsReported()
{
    // The critical message has to start with the quoted table name and contain the failed
    // statement.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^\"Bad\" .*CREATE TABLE"));
    QVERIFY(!DBUtil::createTable(m_db, QStringLiteral("Bad"),
                                 QStringLiteral("CREATE TABLE \"Bad\" (\"ID\" NOSUCHTYPE)")));
}

void TestDBUtil::addsMissingColumnOnce()
{
    QVERIFY(DBUtil::createTable(m_db, QStringLiteral("Things"),
                                QStringLiteral("CREATE TABLE \"Things\" (\"ID\" INTEGER)")));
    const QString alter =
        QStringLiteral("ALTER TABLE \"Things\" ADD \"Capture_Id\" VARCHAR(128)");
    // This must be the name as stored. Looked up as CAPTURE_ID the column would seem missing, and
    // the second call would run the ALTER again and log its failure.
    const QString column = QStringLiteral("Capture_Id");
    DBUtil::addColumnIfMissing(m_db, QStringLiteral("Things"), column, alter);
    QCOMPARE(columns(QStringLiteral("Things")), (QStringList{"ID", "Capture_Id"}));
    LogCapture capture;
    DBUtil::addColumnIfMissing(m_db, QStringLiteral("Things"), column, alter);
    QVERIFY(capture.messages().isEmpty());
    QCOMPARE(columns(QStringLiteral("Things")), (QStringList{"ID", "Capture_Id"}));
}

void TestDBUtil::namesAreCaseSensitive()
{
    // A table created unquoted is stored as THINGS: "Things" is another name.
    QSqlQuery query(m_db);
    QVERIFY(query.exec(QStringLiteral("CREATE TABLE Things (ID INTEGER)")));
    // true shows that the stored THINGS was not taken for "Things"; afterwards both tables exist
    // side by side.
    QVERIFY(DBUtil::createTable(m_db, QStringLiteral("Things"),
                                QStringLiteral("CREATE TABLE \"Things\" (\"ID\" INTEGER)")));
    QCOMPARE(columns(QStringLiteral("THINGS")), QStringList{"ID"});
    QCOMPARE(columns(QStringLiteral("Things")), QStringList{"ID"});
}

void TestDBUtil::failingAlterIsReported()
{
    QVERIFY(DBUtil::createTable(m_db, QStringLiteral("Things"),
                                QStringLiteral("CREATE TABLE \"Things\" (\"ID\" INTEGER)")));
    // addColumnIfMissing() returns nothing that is checked here, so a failure shows in the log and
    // in the unchanged column list.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^DBUtil .*NOSUCHTYPE"));
    DBUtil::addColumnIfMissing(m_db, QStringLiteral("Things"), QStringLiteral("X"),
                               QStringLiteral("ALTER TABLE \"Things\" ADD \"X\" NOSUCHTYPE"));
    QCOMPARE(columns(QStringLiteral("Things")), QStringList{"ID"});
}

QTEST_GUILESS_MAIN(TestDBUtil)
#include "tst_dbutil.moc"
