/*
 * Exercises a read-only SQLite connection object that opens in its constructor and drops its name
 * from Qt's connection registry when destroyed. Before a test, init opens a writable owner
 * connection to a file in a temporary directory and leaves one row in one table. The test then
 * builds the connection on that same file, or on a path that has to be refused. Owner and reader
 * share only the file and the registry, so the tests check both for traces.
 */
#include "database/evidencereadconnection.h"

#include <QFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

class TestEvidenceReadConnection : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, so the database file passes from one test to the next.
    QTemporaryDir m_dir;
    QString m_ownerName;

    QString path() const { return m_dir.filePath(QStringLiteral("acquisition-DB.sqlite")); }
    // The handle is looked up by name each time instead of being kept in a member, because
    // removeDatabase wants no handle still in use. The false argument keeps the lookup from
    // opening the connection.
    QSqlDatabase owner() const { return QSqlDatabase::database(m_ownerName, false); }

private slots:
    // The owner's writable connection, as the acquisition database holds it.
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_ownerName = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_ownerName);
        db.setDatabaseName(path());
        QVERIFY(db.open());
        QSqlQuery query(db);
        // The file still holds the table of the previous test, and CREATE TABLE would fail on it.
        QVERIFY(query.exec(QStringLiteral("DROP TABLE IF EXISTS EvidenceMeta")));
        QVERIFY(query.exec(QStringLiteral(
            "CREATE TABLE EvidenceMeta (Evidence_ID text PRIMARY KEY, Comment text)")));
        QVERIFY(query.exec(QStringLiteral("INSERT INTO EvidenceMeta VALUES ('E-1', 'first')")));
    }

    void cleanup()
    {
        // The temporary handle is gone at the end of this statement, before the name is removed.
        QSqlDatabase::database(m_ownerName, false).close();
        QSqlDatabase::removeDatabase(m_ownerName);
    }

    void refusesNonPersistentPaths_data()
    {
        QTest::addColumn<QString>("path");
        QTest::newRow("empty") << "";
        QTest::newRow("blanks") << "   ";
        QTest::newRow("memory") << ":memory:";
        QTest::newRow("uri") << "file:x.db";
        QTest::newRow("uri upper case") << "FILE:x.db";
    }

    void refusesNonPersistentPaths()
    {
        QFETCH(QString, path);
        // Taken before the construction, so the comparison below shows that a refused path
        // registers nothing, not even for a moment that outlasts the constructor.
        const QStringList before = QSqlDatabase::connectionNames();
        EvidenceReadConnection connection(path);
        QVERIFY(!connection.isOpen());
        QCOMPARE(connection.error(),
                 QStringLiteral("A persistent SQLite database file is required"));
        QVERIFY(connection.connectionName().isEmpty());
        QCOMPARE(QSqlDatabase::connectionNames(), before);
    }

    void missingFileIsNotCreated_data()
    {
        QTest::addColumn<QString>("relative");
        QTest::newRow("missing file") << "missing-DB.sqlite";
        // Resolves to the temporary directory itself, which exists but is no file, and must give
        // the same error.
        QTest::newRow("folder") << ".";
    }

    void missingFileIsNotCreated()
    {
        QFETCH(QString, relative);
        const QString missing = m_dir.filePath(relative);
        // True for the folder row and false for the missing file, so one comparison serves both.
        const bool existed = QFile::exists(missing);
        EvidenceReadConnection connection(missing);
        QVERIFY(!connection.isOpen());
        QCOMPARE(connection.error(), QStringLiteral("The SQLite database file does not exist"));
        QCOMPARE(QFile::exists(missing), existed);
    }

    void readsWhileOwnerWrites()
    {
        QSqlDatabase writer = owner();
        // Keeps the insert below uncommitted while the reader opens and reads. The inner block
        // ends the reader before the commit and lets its destructor run before the registry is
        // checked.
        QVERIFY(writer.transaction());
        QSqlQuery write(writer);
        QVERIFY(write.exec(QStringLiteral("INSERT INTO EvidenceMeta VALUES ('E-2', 'pending')")));

        QString name;
        {
            EvidenceReadConnection connection(path());
            QVERIFY2(connection.isOpen(), qPrintable(connection.error()));
            QVERIFY(connection.error().isEmpty());
            name = connection.connectionName();
            QVERIFY(name.startsWith(QStringLiteral("evidence-read-")));
            // The prefix has 14 characters, so the whole name must have 14 + 36 = 50.
            QCOMPARE(name.size(), QStringLiteral("evidence-read-").size() + 36);
            QVERIFY(QSqlDatabase::contains(name));

            // Declared after the connection and so destroyed before it, as a query must not
            // outlive its connection.
            QSqlQuery read(connection.database());
            QVERIFY2(read.exec(QStringLiteral("SELECT Comment FROM EvidenceMeta ORDER BY "
                                              "Evidence_ID")),
                     qPrintable(read.lastError().text()));
            QStringList comments;
            while (read.next())
                comments << read.value(0).toString();
            // The uncommitted row of the owner is not visible.
            QCOMPARE(comments, QStringList{QStringLiteral("first")});
        }
        QVERIFY(!QSqlDatabase::contains(name));
        QVERIFY(writer.commit());
    }

    void writesThroughItFail()
    {
        EvidenceReadConnection connection(path());
        QVERIFY(connection.isOpen());
        QSqlQuery query(connection.database());
        QVERIFY(!query.exec(QStringLiteral("UPDATE EvidenceMeta SET Comment = 'changed'")));
        QVERIFY(!query.exec(QStringLiteral("CREATE TABLE intruder (x)")));

        // Reads through the owner, so the check does not depend on the connection under test.
        QSqlQuery check(QStringLiteral("SELECT Comment FROM EvidenceMeta"), owner());
        QVERIFY(check.next());
        QCOMPARE(check.value(0).toString(), QStringLiteral("first"));
    }

    void namePrefixAndBusyTimeout_data()
    {
        QTest::addColumn<QString>("prefix");
        QTest::addColumn<int>("timeout");
        QTest::addColumn<QString>("options");
        // The empty prefix selects the constructor call without optional arguments, so the -1 is
        // never passed on.
        QTest::newRow("defaults") << QString() << -1
                                  << "QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=1000";
        QTest::newRow("given") << "AcquisitionInformation-" << 5000
                               << "QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000";
    }

    void namePrefixAndBusyTimeout()
    {
        QFETCH(QString, prefix);
        QFETCH(int, timeout);
        QFETCH(QString, options);
        const std::unique_ptr<EvidenceReadConnection> connection =
            prefix.isEmpty() ? std::make_unique<EvidenceReadConnection>(path())
                             : std::make_unique<EvidenceReadConnection>(path(), prefix, timeout);
        QVERIFY(connection->isOpen());
        const QString expectedPrefix = prefix.isEmpty() ? QStringLiteral("evidence-read-") : prefix;
        QVERIFY(connection->connectionName().startsWith(expectedPrefix));
        // For the given prefix of 23 characters this expects 23 + 36 = 59.
        QCOMPARE(connection->connectionName().size(), expectedPrefix.size() + 36);
        QCOMPARE(connection->database().connectOptions(), options);
    }

    void eachConnectionHasItsOwnName()
    {
        // Both are open at once on one file. With a shared name, addDatabase would replace the
        // first connection by the second.
        EvidenceReadConnection first(path());
        EvidenceReadConnection second(path());
        QVERIFY(first.isOpen());
        QVERIFY(second.isOpen());
        QVERIFY(first.connectionName() != second.connectionName());
    }
};

QTEST_GUILESS_MAIN(TestEvidenceReadConnection)
#include "tst_evidencereadconnection.moc"
