#include "database/capturedtraffic/tablerequestresponse.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/sqlquerywrapper.h"
#include "foundation/util.h"
#include "workspace/workspacedatabase.h"

#include "embeddedfirebird.h"
#include "logcapture.h"

#include <QAtomicInt>
#include <QRegularExpression>
#include <QSqlDatabase>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

namespace {

// A workspace on an empty embedded Firebird database.
struct FirebirdWorkspace
{
    FirebirdWorkspace()
    {
        if (!store.isValid())
            return;
        connection = FirebirdRuntime::addConnection(name, store.path());
        if (connection.open())
            workspace = std::make_unique<WorkspaceDatabase>(connection);
    }
    ~FirebirdWorkspace()
    {
        workspace.reset();
        connection.close();
        connection = QSqlDatabase();
        QSqlDatabase::removeDatabase(name);
    }
    // Starts over on the same file, as a new session would.
    void reopen()
    {
        workspace.reset();
        workspace = std::make_unique<WorkspaceDatabase>(connection);
    }
    int count(const QString &sql)
    {
        QSqlQuery query(connection);
        return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
    }

    const QString name = QStringLiteral("tst_workspacedatabase_firebird");
    EmbeddedFirebird store;
    QSqlDatabase connection;
    std::unique_ptr<WorkspaceDatabase> workspace;
};

const QString resourceA = QStringLiteral("{00000000-0000-0000-0000-00000000000a}");
const QString tabA = QStringLiteral("{00000000-0000-0000-0000-0000000000ab}");

} // namespace

class TestWorkspaceDatabase : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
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

    void identifierTablesAreCreatedOnce();
    void resourceIdIsRememberedByUid();
    void tabId_data();
    void tabId();
    void tabBelongsToItsResource();
    void identifierInsertFailureIsNotRemembered();
    void cachedIdentifiersAnswerAfterStop();
    void stopStopsTheCapturedTrafficTableOnce();

private:
    bool exec(const QString &sql);
    QString scalar(const QString &sql);

    QTemporaryDir m_appData;
    std::unique_ptr<QTemporaryDir> m_dir;
    QSqlDatabase m_db;
    std::unique_ptr<WorkspaceDatabase> m_workspace;
    int m_run = 0;
};

void TestWorkspaceDatabase::initTestCase()
{
    QVERIFY(m_appData.isValid());
    FileSystemUtil::AppDataDir = m_appData.path();
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
}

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
    QVERIFY(Util::SqlUpdateField(m_workspace.get(), QStringLiteral("Item"), QStringLiteral("Name"),
                                 value, WorkspaceDatabase::DBField_ID, 2));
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
    QVERIFY(!Util::SqlUpdateField(m_workspace.get(), QStringLiteral("Item"),
                                  QStringLiteral("Name\" = 'hacked', \"Name"), QStringLiteral("v"),
                                  QStringLiteral("ID"), 1));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Item\" WHERE \"Name\" = 'hacked'")),
             QStringLiteral("0"));
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::after")));
    QVERIFY(m_workspace->transactionCommit());
}

void TestWorkspaceDatabase::sqlUpdateFieldRefused()
{
    m_workspace->stop();
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QVERIFY(!Util::SqlUpdateField(m_workspace.get(), QStringLiteral("Item"),
                                  QStringLiteral("Name"), QStringLiteral("late"),
                                  QStringLiteral("ID"), 1));
    QCOMPARE(scalar(QStringLiteral("SELECT \"Name\" FROM \"Item\" WHERE \"ID\" = 1")),
             QStringLiteral("a"));

    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^Util::SqlUpdateField without")));
    QVERIFY(!Util::SqlUpdateField(nullptr, QStringLiteral("Item"), QStringLiteral("Name"),
                                  QStringLiteral("late"), QStringLiteral("ID"), 1));
}

void TestWorkspaceDatabase::identifierTablesAreCreatedOnce()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.workspace);
    QCOMPARE(fixture.count("SELECT COUNT(*) FROM RDB$RELATIONS WHERE RDB$RELATION_NAME "
                           "IN ('Resource', 'Tab')"),
             2);
    QCOMPARE(fixture.count("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME "
                           "IN ('RESOURCE_SEQ', 'TAB_SEQ')"),
             2);
    QCOMPARE(WorkspaceDatabase::DBTable_Resource, QStringLiteral("Resource"));
    QCOMPARE(WorkspaceDatabase::DBField_ResourceID, QStringLiteral("Resource_ID"));
    const int id = fixture.workspace->getResourceId(resourceA);
    LogCapture capture;
    fixture.reopen();
    QVERIFY(capture.messages().isEmpty());
    QCOMPARE(fixture.count("SELECT COUNT(*) FROM \"Resource\""), 1);
    QCOMPARE(fixture.workspace->getResourceId(resourceA), id);
}

void TestWorkspaceDatabase::resourceIdIsRememberedByUid()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.workspace);
    const int first = fixture.workspace->getResourceId(resourceA);
    QVERIFY(first > 0);
    QCOMPARE(fixture.workspace->getResourceId(resourceA), first);
    const int second = fixture.workspace->getResourceId(QStringLiteral("{other}"));
    QVERIFY(second > 0);
    QVERIFY(second != first);
    QCOMPARE(fixture.count("SELECT COUNT(*) FROM \"Resource\""), 2);
    // A new session answers from the rows it loads, inserting nothing.
    fixture.reopen();
    QCOMPARE(fixture.workspace->getResourceId(resourceA), first);
    QCOMPARE(fixture.count("SELECT COUNT(*) FROM \"Resource\""), 2);
}

void TestWorkspaceDatabase::tabId_data()
{
    QTest::addColumn<bool>("known");
    QTest::addColumn<bool>("withResource");
    QTest::addColumn<bool>("expectId");
    QTest::addColumn<int>("tabRows");
    QTest::newRow("new uid with a resource key") << false << true << true << 1;
    QTest::newRow("new uid with a negative key") << false << false << false << 0;
    QTest::newRow("known uid with a negative key") << true << false << true << 1;
    QTest::newRow("known uid with a resource key") << true << true << true << 1;
}

void TestWorkspaceDatabase::tabId()
{
    QFETCH(bool, known);
    QFETCH(bool, withResource);
    QFETCH(bool, expectId);
    QFETCH(int, tabRows);
    FirebirdWorkspace fixture;
    QVERIFY(fixture.workspace);
    const int resource = fixture.workspace->getResourceId(resourceA);
    const int existing = known ? fixture.workspace->getTabId(tabA, resource) : -1;
    const int id = fixture.workspace->getTabId(tabA, withResource ? resource : -1);
    QCOMPARE(id > 0, expectId);
    if (known)
        QCOMPARE(id, existing);
    QCOMPARE(fixture.count("SELECT COUNT(*) FROM \"Tab\""), tabRows);
}

void TestWorkspaceDatabase::tabBelongsToItsResource()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.workspace);
    const int resource = fixture.workspace->getResourceId(resourceA);
    const int tab = fixture.workspace->getTabId(tabA, resource);
    QCOMPARE(fixture.count(
                 QStringLiteral("SELECT \"Resource_ID\" FROM \"Tab\" WHERE \"ID\" = %1").arg(tab)),
             resource);
    QSqlQuery query(fixture.connection);
    QVERIFY(query.exec("DELETE FROM \"Resource\""));
    QCOMPARE(fixture.count("SELECT COUNT(*) FROM \"Tab\""), 0);
}

// A UID longer than the column fails the insert: -1, logged, tried again next time.
void TestWorkspaceDatabase::identifierInsertFailureIsNotRemembered()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.workspace);
    const QString tooLong(60, QLatin1Char('u'));
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^WorkspaceDatabase::getResourceId  .*"));
        QCOMPARE(fixture.workspace->getResourceId(tooLong), -1);
    }
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^WorkspaceDatabase::getTabId  .*"));
    QCOMPARE(fixture.workspace->getTabId(tooLong, 0), -1);
    QCOMPARE(fixture.count("SELECT COUNT(*) FROM \"Resource\""), 0);
    // The lock is free again.
    QVERIFY(fixture.workspace->getResourceId(resourceA) > 0);
}

void TestWorkspaceDatabase::cachedIdentifiersAnswerAfterStop()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.workspace);
    const int resource = fixture.workspace->getResourceId(resourceA);
    const int tab = fixture.workspace->getTabId(tabA, resource);
    fixture.workspace->stop();
    QCOMPARE(fixture.workspace->getResourceId(resourceA), resource);
    QCOMPARE(fixture.workspace->getTabId(tabA, -1), tab);
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QCOMPARE(fixture.workspace->getResourceId(QStringLiteral("{new}")), -1);
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QCOMPARE(fixture.workspace->getTabId(QStringLiteral("{new tab}"), resource), -1);
    QCOMPARE(fixture.count("SELECT COUNT(*) FROM \"Tab\""), 1);
}

void TestWorkspaceDatabase::stopStopsTheCapturedTrafficTableOnce()
{
    FirebirdWorkspace fixture;
    QVERIFY(fixture.workspace);
    auto *table = new TableRequestResponse(nullptr, fixture.workspace.get());
    QVERIFY(!table->isStopped());
    LogCapture capture;
    fixture.workspace->stop();
    fixture.workspace->stop();
    QVERIFY(table->isStopped());
    QCOMPARE(capture.messagesContaining(QStringLiteral("TableRequestResponse::stopped")).size(),
             1);
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QVERIFY(!fixture.workspace->transaction(QStringLiteral("Test::late")));
}

QTEST_GUILESS_MAIN(TestWorkspaceDatabase)
#include "tst_workspacedatabase.moc"
