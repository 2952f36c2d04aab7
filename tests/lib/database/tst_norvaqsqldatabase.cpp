/*
 * Runs transactions and closes on a NorvaQSqlDatabase and checks three results together: the
 * return value, the error text handed back, and the rows left in the file. Before each case init()
 * opens a newly named connection, empties the table and puts the handle into a new holder;
 * cleanup() drops the holder before the connection name. Failures are expected to be logged as the
 * caller's context, a space and the error text, and QTest::ignoreMessage fails a case whose
 * announced message does not arrive. The refusal cases go through onOtherThread() or spoil the
 * connection first.
 */
#include "database/norvaqsqldatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <memory>
#include <stdexcept>

// Test data columns are stored by meta type, so addColumn and QFETCH need this declaration to
// carry an Operation through the table of failedOperationLeavesNothing.
Q_DECLARE_METATYPE(NorvaQSqlDatabase::Operation)

namespace {

// The expected log lines below spell this text out, as in "Test::write database connection is not
// open", so changing it here means changing them too.
const QString Context = QStringLiteral("Test::write");

// Hands back the result of exec(), so an operation can return it directly and a refused insert
// becomes a failed transaction.
bool insertRow(QSqlDatabase &db, const QString &value)
{
    QSqlQuery query(db);
    query.prepare(QStringLiteral("INSERT INTO t (v) VALUES (?)"));
    query.addBindValue(value);
    return query.exec();
}

} // namespace

// Every case works on a real SQLite file with one table t(v), on this thread.
class TestNorvaQSqlDatabase : public QObject
{
    Q_OBJECT

private:
    // One folder serves the whole test object, so the database file outlives each case. That is
    // why init() creates the table only if it is absent and then deletes the rows.
    QTemporaryDir m_dir;
    std::unique_ptr<NorvaQSqlDatabase> m_holder;
    // A fresh UUID for each case keeps the name from colliding in Qt's process-wide connection
    // registry.
    QString m_name;

    QString path() const { return m_dir.filePath(QStringLiteral("guarded.sqlite")); }

    // Gives -1 when the count cannot be read, so a failed query is not mistaken for an empty
    // table.
    int rowCount()
    {
        QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM t"), m_holder->db);
        return query.next() ? query.value(0).toInt() : -1;
    }

    // Runs the call on a thread of its own, as another part of the program would.
    template <typename Call>
    static void onOtherThread(Call call)
    {
        // The lambdas passed in write to the caller's locals by reference. Waiting here for the
        // thread to end is what lets the caller read those results afterwards.
        std::unique_ptr<QThread> thread(QThread::create(call));
        thread->start();
        QVERIFY(thread->wait(10000));
    }

private slots:
    void init()
    {
        QVERIFY(m_dir.isValid());
        m_name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(path());
        QVERIFY(db.open());
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("CREATE TABLE IF NOT EXISTS t (v TEXT)")));
        QVERIFY(QSqlQuery(db).exec(QStringLiteral("DELETE FROM t")));
        m_holder = std::make_unique<NorvaQSqlDatabase>();
        // QSqlDatabase handles share one connection, so the holder works on the connection opened
        // above after the local handle is gone.
        m_holder->db = db;
    }

    void cleanup()
    {
        // The holder keeps a handle to the connection. It has to go first, because Qt warns when a
        // connection is removed while handles to it still exist.
        m_holder.reset();
        QSqlDatabase::removeDatabase(m_name);
    }

    // The two calls treat a missing connection differently: a transaction is refused, while
    // close() succeeds because there is nothing to close. The "stale" values show that both output
    // strings are overwritten, not left as they were.
    void holderWithoutConnection()
    {
        NorvaQSqlDatabase empty;
        QString error = QStringLiteral("stale");
        QTest::ignoreMessage(QtCriticalMsg, "Test::write database connection is invalid");
        QVERIFY(!empty.runTransaction(Context, [](QSqlDatabase &, QString *) { return true; },
                                      &error));
        QCOMPARE(error, QStringLiteral("database connection is invalid"));

        QString name = QStringLiteral("stale");
        QVERIFY(empty.close(&name, &error));
        QVERIFY(name.isEmpty());
        QVERIFY(error.isEmpty());
    }

    // After close() the holder's own handle is invalid, while the registered connection still
    // exists and is closed. A second close() succeeds as well, but with an empty name, so a caller
    // can tell that there is nothing left to remove.
    void closeReportsNameOnceAndLeavesRegistryToCaller()
    {
        QString name;
        QVERIFY(m_holder->close(&name));
        QCOMPARE(name, m_name);
        QVERIFY(!m_holder->db.isValid());
        QVERIFY(QSqlDatabase::contains(m_name));
        // Passing false keeps database() from opening the connection again, which would defeat the
        // check.
        QVERIFY(!QSqlDatabase::database(m_name, false).isOpen());

        QVERIFY(m_holder->close(&name));
        QVERIFY(name.isEmpty());
    }

    void closeFromOtherThreadIsRefused()
    {
        // Starts as true, so the check below passes only if the call really ran on the other
        // thread and returned false.
        bool closed = true;
        QString name;
        QString error;
        QTest::ignoreMessage(QtCriticalMsg, "NorvaQSqlDatabase::close database connection closed "
                                            "from a non-owner thread");
        onOtherThread([&] { closed = m_holder->close(&name, &error); });
        QVERIFY(!closed);
        QVERIFY(name.isEmpty());
        QCOMPARE(error, QStringLiteral("database connection closed from a non-owner thread"));
        QVERIFY(m_holder->db.isOpen());
        // The refused close must leave the connection usable, so the owner thread writes a row
        // through it.
        QVERIFY(m_holder->runTransaction(Context, [](QSqlDatabase &db, QString *) {
            return insertRow(db, QStringLiteral("owner still writes"));
        }));
        QCOMPARE(rowCount(), 1);
    }

    void transactionFromOtherThreadIsRefused()
    {
        // Set by the operation itself. It staying false shows that the thread check comes before
        // the operation is called.
        bool ran = false;
        bool result = true;
        QString error;
        QTest::ignoreMessage(QtCriticalMsg,
                             "Test::write database connection used from a non-owner thread");
        onOtherThread([&] {
            result = m_holder->runTransaction(
                Context, [&](QSqlDatabase &, QString *) { return ran = true; }, &error);
        });
        QVERIFY(!result);
        QVERIFY(!ran);
        QCOMPARE(error, QStringLiteral("database connection used from a non-owner thread"));
    }

    // Closing through the handle leaves the connection valid but not open, a state with its own
    // error text, distinct from that of a holder without a connection.
    void closedConnectionIsRefused()
    {
        m_holder->db.close();
        QString error;
        QTest::ignoreMessage(QtCriticalMsg, "Test::write database connection is not open");
        QVERIFY(!m_holder->runTransaction(
            Context, [](QSqlDatabase &, QString *) { return true; }, &error));
        QCOMPARE(error, QStringLiteral("database connection is not open"));
    }

    void emptyOperationBeginsNoTransaction()
    {
        QString error;
        QTest::ignoreMessage(QtCriticalMsg, "Test::write transaction operation is empty");
        QVERIFY(!m_holder->runTransaction(Context, NorvaQSqlDatabase::Operation(), &error));
        QCOMPARE(error, QStringLiteral("transaction operation is empty"));
        // A transaction left open would make this one fail.
        QVERIFY(m_holder->db.transaction());
        QVERIFY(m_holder->db.rollback());
    }

    // The raw BEGIN puts SQLite into a transaction, so the one runTransaction tries to start is
    // refused with the driver's own text. The closing ROLLBACK succeeds only if the outer
    // transaction is still open, so the failed call must not have ended it.
    void beginFailureReportsDriverText()
    {
        QVERIFY(QSqlQuery(m_holder->db).exec(QStringLiteral("BEGIN")));
        QString error;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Test::write .+"));
        QVERIFY(!m_holder->runTransaction(
            Context, [](QSqlDatabase &, QString *) { return true; }, &error));
        QVERIFY2(error.contains(QStringLiteral("within a transaction")), qPrintable(error));
        QVERIFY(QSqlQuery(m_holder->db).exec(QStringLiteral("ROLLBACK")));
    }

    // Each operation inserts a row before it fails. Without that row, the later count of 0 would
    // say nothing about a rollback.
    void failedOperationLeavesNothing_data()
    {
        QTest::addColumn<NorvaQSqlDatabase::Operation>("operation");
        QTest::addColumn<QString>("expected");

        QTest::newRow("false without text")
            << NorvaQSqlDatabase::Operation([](QSqlDatabase &db, QString *) {
                   insertRow(db, QStringLiteral("x"));
                   return false;
               })
            << "transaction operation failed";
        // Text made of blanks counts as no text, so the general message replaces it.
        QTest::newRow("false with blanks only")
            << NorvaQSqlDatabase::Operation([](QSqlDatabase &db, QString *error) {
                   insertRow(db, QStringLiteral("x"));
                   *error = QStringLiteral("   ");
                   return false;
               })
            << "transaction operation failed";
        // The surrounding blanks are part of the expectation: text with content is passed on
        // untrimmed.
        QTest::newRow("false with own text kept as written")
            << NorvaQSqlDatabase::Operation([](QSqlDatabase &db, QString *error) {
                   insertRow(db, QStringLiteral("x"));
                   *error = QStringLiteral(" second insert refused ");
                   return false;
               })
            << " second insert refused ";
        QTest::newRow("standard exception")
            << NorvaQSqlDatabase::Operation([](QSqlDatabase &db, QString *) -> bool {
                   insertRow(db, QStringLiteral("x"));
                   throw std::runtime_error("disk gone");
               })
            << "disk gone";
        // An int is not a std::exception and offers no what(), so a fixed text has to stand in.
        QTest::newRow("other exception")
            << NorvaQSqlDatabase::Operation([](QSqlDatabase &db, QString *) -> bool {
                   insertRow(db, QStringLiteral("x"));
                   throw 42;
               })
            << "transaction operation threw an unknown exception";
    }

    void failedOperationLeavesNothing()
    {
        QFETCH(NorvaQSqlDatabase::Operation, operation);
        QFETCH(QString, expected);
        QString error;
        // For the "standard exception" row this expects the line "Test::write disk gone", the same
        // text that is returned in error.
        QTest::ignoreMessage(QtCriticalMsg, qPrintable(Context + QLatin1Char(' ') + expected));
        QVERIFY(!m_holder->runTransaction(Context, operation, &error));
        QCOMPARE(error, expected);
        QCOMPARE(rowCount(), 0);
        // Rolled back, not left open.
        QVERIFY(m_holder->db.transaction());
        QVERIFY(m_holder->db.rollback());
    }

    // An operation may write to its error text and still succeed. That text is dropped, and the
    // caller's earlier "stale" value is cleared as well.
    void successCommitsAndClearsError()
    {
        QString error = QStringLiteral("stale");
        QVERIFY(m_holder->runTransaction(
            Context,
            [](QSqlDatabase &db, QString *operationError) {
                *operationError = QStringLiteral("ignored on success");
                return insertRow(db, QStringLiteral("a")) && insertRow(db, QStringLiteral("b"));
            },
            &error));
        QVERIFY(error.isEmpty());
        QCOMPARE(rowCount(), 2);

        // Committed: a second connection on the same file sees the rows.
        const QString other = QUuid::createUuid().toString();
        {
            // The block ends the reader and its query before removeDatabase, which wants no handle
            // left on the connection.
            QSqlDatabase reader = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), other);
            reader.setDatabaseName(path());
            QVERIFY(reader.open());
            QSqlQuery query(QStringLiteral("SELECT COUNT(*) FROM t"), reader);
            QVERIFY(query.next());
            QCOMPARE(query.value(0).toInt(), 2);
        }
        QSqlDatabase::removeDatabase(other);
    }

    // Leaves out the error argument for one failure and one success. The row count of 1 also shows
    // that a failed transaction does not block the next one.
    void nullErrorPointerIsAccepted()
    {
        QTest::ignoreMessage(QtCriticalMsg, "Test::write transaction operation failed");
        QVERIFY(!m_holder->runTransaction(Context,
                                          [](QSqlDatabase &, QString *) { return false; }));
        QVERIFY(m_holder->runTransaction(Context, [](QSqlDatabase &db, QString *) {
            return insertRow(db, QStringLiteral("y"));
        }));
        QCOMPARE(rowCount(), 1);
    }

    // SQLite keeps a transaction open when a deferred foreign key makes COMMIT fail. The counts
    // below run on the same connection and would see pending rows, so 0 in both tables means that
    // a rollback followed.
    void commitFailureRollsBack()
    {
        QSqlQuery setup(m_holder->db);
        QVERIFY(setup.exec(QStringLiteral("PRAGMA foreign_keys = ON")));
        QVERIFY(setup.exec(
            QStringLiteral("CREATE TABLE IF NOT EXISTS p (id INTEGER PRIMARY KEY)")));
        QVERIFY(setup.exec(QStringLiteral(
            "CREATE TABLE IF NOT EXISTS c (pid INTEGER REFERENCES p(id) "
            "DEFERRABLE INITIALLY DEFERRED)")));
        QString error;
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Test::write .*FOREIGN KEY"));
        // The deferred key is checked only at commit, so the operation itself succeeds.
        QVERIFY(!m_holder->runTransaction(
            Context,
            [](QSqlDatabase &db, QString *) {
                // Table p is empty, so pid 99 has no parent row and the violation is still pending
                // at commit.
                return insertRow(db, QStringLiteral("kept out"))
                       && QSqlQuery(db).exec(QStringLiteral("INSERT INTO c (pid) VALUES (99)"));
            },
            &error));
        QVERIFY2(error.contains(QStringLiteral("FOREIGN KEY")), qPrintable(error));
        QCOMPARE(rowCount(), 0);
        QSqlQuery count(QStringLiteral("SELECT COUNT(*) FROM c"), m_holder->db);
        QVERIFY(count.next());
        QCOMPARE(count.value(0).toInt(), 0);
    }

    // The operation ends the transaction with its own ROLLBACK, so the rollback that follows its
    // failure has nothing to undo and fails. Both problems are logged, but the caller gets the
    // operation's text, the first cause.
    void failedRollbackIsLoggedButKeepsError()
    {
        QString error;
        QTest::ignoreMessage(QtCriticalMsg, "Test::write ended it itself");
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Test::write rollback failed"));
        QVERIFY(!m_holder->runTransaction(
            Context,
            [](QSqlDatabase &db, QString *operationError) {
                QSqlQuery(db).exec(QStringLiteral("ROLLBACK"));
                *operationError = QStringLiteral("ended it itself");
                return false;
            },
            &error));
        QCOMPARE(error, QStringLiteral("ended it itself"));
    }
};

// The test class is declared in this source file, so its moc output has to be included here for
// Q_OBJECT to link.
QTEST_GUILESS_MAIN(TestNorvaQSqlDatabase)
#include "tst_norvaqsqldatabase.moc"
