#include "foundation/sqlquerywrapper.h"
#include "foundation/util.h"
#include "workspace/workspacedatabase.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

class TestWorkspaceDatabase : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void identifierColumnName();
    void transactionCommits();
    void transactionHoldsLockUntilCommit();
    void refusedWhileQuitting();
    void beginFailureReleasesLock();
    void commitFailureRollsBack();
    void wrapperFinishesQuery();
    void wrapperMoves();
    void sqlUpdateField();
    void sqlUpdateFieldQuotesIdentifiers();
    void sqlUpdateFieldRefused();

private:
    bool exec(const QString &sql);
    QString scalar(const QString &sql);

    std::unique_ptr<QTemporaryDir> m_dir;
    QSqlDatabase m_db;
    std::unique_ptr<WorkspaceDatabase> m_workspace;
    int m_run = 0;
};

void TestWorkspaceDatabase::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    const QString name = QStringLiteral("tst_workspacedatabase_%1").arg(++m_run);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
    m_db.setDatabaseName(m_dir->filePath(QStringLiteral("workspace.sqlite")));
    QVERIFY(m_db.open());
    QVERIFY(exec(QStringLiteral("CREATE TABLE \"Item\" (\"ID\" INTEGER PRIMARY KEY, "
                                "\"Name\" TEXT)")));
    QVERIFY(exec(QStringLiteral("INSERT INTO \"Item\" VALUES (1, 'a'), (2, 'b'), (3, 'c')")));
    m_workspace = std::make_unique<WorkspaceDatabase>(m_db);
}

void TestWorkspaceDatabase::cleanup()
{
    m_workspace.reset();
    const QString name = m_db.connectionName();
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(name);
    m_dir.reset();
}

bool TestWorkspaceDatabase::exec(const QString &sql)
{
    QSqlQuery query(m_db);
    const bool ok = query.exec(sql);
    if (!ok)
        qWarning() << sql << query.lastError().text();
    return ok;
}

QString TestWorkspaceDatabase::scalar(const QString &sql)
{
    QSqlQuery query(m_db);
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

void TestWorkspaceDatabase::identifierColumnName()
{
    QCOMPARE(WorkspaceDatabase::DBField_ID, QStringLiteral("ID"));
}

void TestWorkspaceDatabase::transactionCommits()
{
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::insert")));
    {
        SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
        QVERIFY(wrapper.query.prepare(QStringLiteral("INSERT INTO \"Item\" VALUES (?, ?)")));
        wrapper.query.addBindValue(4);
        wrapper.query.addBindValue(QStringLiteral("d"));
        QVERIFY(wrapper.query.exec());
    }
    QVERIFY(m_workspace->transactionCommit());

    // Another connection to the file sees the committed row.
    const QString otherName = m_db.connectionName() + QStringLiteral("_reader");
    {
        QSqlDatabase other = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), otherName);
        other.setDatabaseName(m_db.databaseName());
        QVERIFY(other.open());
        QSqlQuery query(other);
        QVERIFY(query.exec(QStringLiteral("SELECT \"Name\" FROM \"Item\" WHERE \"ID\" = 4")));
        QVERIFY(query.next());
        QCOMPARE(query.value(0).toString(), QStringLiteral("d"));
    }
    QSqlDatabase::removeDatabase(otherName);
}

// stop() takes the same lock, so it waits for the granted transaction to end.
void TestWorkspaceDatabase::transactionHoldsLockUntilCommit()
{
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::held")));
    QAtomicInt stopped(0);
    std::unique_ptr<QThread> stopper(QThread::create([this, &stopped] {
        m_workspace->stop();
        stopped.storeRelease(1);
    }));
    stopper->start();
    QTest::qWait(200);
    QCOMPARE(stopped.loadAcquire(), 0);
    QVERIFY(m_workspace->transactionCommit());
    QVERIFY(stopper->wait(5000));
    QCOMPARE(stopped.loadAcquire(), 1);

    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QVERIFY(!m_workspace->transaction(QStringLiteral("Test::late")));
}

void TestWorkspaceDatabase::refusedWhileQuitting()
{
    m_workspace->stop();
    m_workspace->stop();
    // Refused twice in a row: the lock is released on refusal.
    for (int i = 0; i < 2; ++i) {
        QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
        QVERIFY(!m_workspace->transaction(QStringLiteral("Test::refused")));
    }
}

void TestWorkspaceDatabase::beginFailureReleasesLock()
{
    m_db.close();
    for (int i = 0; i < 2; ++i) {
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression(QStringLiteral(
                                 "^WorkspaceDatabase transaction error")));
        QVERIFY(!m_workspace->transaction(QStringLiteral("Test::closed")));
    }
    QVERIFY(m_db.open());
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::reopened")));
    QVERIFY(m_workspace->transactionCommit());
}

// A deferred foreign key fails only at COMMIT: the rows must not stay.
void TestWorkspaceDatabase::commitFailureRollsBack()
{
    QVERIFY(exec(QStringLiteral("PRAGMA foreign_keys = ON")));
    QVERIFY(exec(QStringLiteral("CREATE TABLE child (id INTEGER, item INTEGER REFERENCES "
                                "\"Item\"(\"ID\") DEFERRABLE INITIALLY DEFERRED)")));
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::orphan")));
    QVERIFY(exec(QStringLiteral("INSERT INTO child VALUES (1, 99)")));
    QVERIFY(exec(QStringLiteral("UPDATE \"Item\" SET \"Name\" = 'changed' WHERE \"ID\" = 1")));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral(
                             "^WorkspaceDatabase transaction commit error \"Test::orphan\"")));
    QVERIFY(!m_workspace->transactionCommit());

    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM child")), QStringLiteral("0"));
    QCOMPARE(scalar(QStringLiteral("SELECT \"Name\" FROM \"Item\" WHERE \"ID\" = 1")),
             QStringLiteral("a"));
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::after")));
    QVERIFY(m_workspace->transactionCommit());
}

void TestWorkspaceDatabase::wrapperFinishesQuery()
{
    // Control: a result left active keeps the table locked.
    {
        QSqlQuery active(m_db);
        QVERIFY(active.exec(QStringLiteral("SELECT * FROM \"Item\"")));
        QVERIFY(active.next());
        QSqlQuery drop(m_db);
        QVERIFY(!drop.exec(QStringLiteral("DROP TABLE \"Item\"")));
    }
    {
        SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
        QVERIFY(wrapper.query.exec(QStringLiteral("SELECT * FROM \"Item\"")));
        QVERIFY(wrapper.query.next());
    }
    QVERIFY(exec(QStringLiteral("DROP TABLE \"Item\"")));
}

void TestWorkspaceDatabase::wrapperMoves()
{
    {
        SqlQueryWrapper first = m_workspace->sqlQueryWrapper();
        QVERIFY(first.query.exec(QStringLiteral("SELECT \"ID\" FROM \"Item\" ORDER BY \"ID\"")));
        QVERIFY(first.query.next());
        SqlQueryWrapper second(std::move(first));
        QVERIFY(!first.query.isActive());
        QCOMPARE(second.query.value(0).toInt(), 1);
        QVERIFY(second.query.next());

        SqlQueryWrapper third = m_workspace->sqlQueryWrapper();
        third = std::move(second);
        QCOMPARE(third.query.value(0).toInt(), 2);
        QVERIFY(third.query.next());
        QCOMPARE(third.query.value(0).toInt(), 3);
    }
    QVERIFY(exec(QStringLiteral("DROP TABLE \"Item\"")));
}

void TestWorkspaceDatabase::sqlUpdateField()
{
    const QString value = QStringLiteral("x'); DROP TABLE \"Item\"; --");
    Util::SqlUpdateField(m_workspace.get(), QStringLiteral("Item"), QStringLiteral("Name"), value,
                         WorkspaceDatabase::DBField_ID, 2);
    QCOMPARE(scalar(QStringLiteral("SELECT \"Name\" FROM \"Item\" WHERE \"ID\" = 2")), value);
    QCOMPARE(scalar(QStringLiteral("SELECT \"Name\" FROM \"Item\" WHERE \"ID\" = 1")),
             QStringLiteral("a"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Item\"")), QStringLiteral("3"));

    // No row with that key: nothing changes, and the lock is free again.
    Util::SqlUpdateField(m_workspace.get(), QStringLiteral("Item"), QStringLiteral("Name"),
                         QStringLiteral("z"), WorkspaceDatabase::DBField_ID, 42);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Item\" WHERE \"Name\" = 'z'")),
             QStringLiteral("0"));
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::after")));
    QVERIFY(m_workspace->transactionCommit());
}

void TestWorkspaceDatabase::sqlUpdateFieldQuotesIdentifiers()
{
    QVERIFY(exec(QStringLiteral(
        "CREATE TABLE \"odd\"\"table\" (\"ID\" INTEGER, \"Na\"\"me\" TEXT)")));
    QVERIFY(exec(QStringLiteral("INSERT INTO \"odd\"\"table\" VALUES (1, 'old')")));
    Util::SqlUpdateField(m_workspace.get(), QStringLiteral("odd\"table"),
                         QStringLiteral("Na\"me"), QStringLiteral("new"), QStringLiteral("ID"), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT \"Na\"\"me\" FROM \"odd\"\"table\"")),
             QStringLiteral("new"));

    // A name cannot carry SQL into the statement: it stays one (unknown) column.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^Util::SqlUpdateField .*column")));
    Util::SqlUpdateField(m_workspace.get(), QStringLiteral("Item"),
                         QStringLiteral("Name\" = 'hacked', \"Name"), QStringLiteral("v"),
                         QStringLiteral("ID"), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Item\" WHERE \"Name\" = 'hacked'")),
             QStringLiteral("0"));
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::after")));
    QVERIFY(m_workspace->transactionCommit());
}

void TestWorkspaceDatabase::sqlUpdateFieldRefused()
{
    m_workspace->stop();
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    Util::SqlUpdateField(m_workspace.get(), QStringLiteral("Item"), QStringLiteral("Name"),
                         QStringLiteral("late"), QStringLiteral("ID"), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT \"Name\" FROM \"Item\" WHERE \"ID\" = 1")),
             QStringLiteral("a"));

    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^Util::SqlUpdateField without")));
    Util::SqlUpdateField(nullptr, QStringLiteral("Item"), QStringLiteral("Name"),
                         QStringLiteral("late"), QStringLiteral("ID"), 1);
}

QTEST_GUILESS_MAIN(TestWorkspaceDatabase)
#include "tst_workspacedatabase.moc"
