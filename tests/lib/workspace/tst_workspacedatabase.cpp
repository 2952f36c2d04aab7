/*
 * Tests WorkspaceDatabase against real Firebird files: its transaction lock, its query wrapper,
 * field updates through Util, and the ids it hands out for resource and tab UIDs. Most cases share
 * one file whose session is reopened with emptied identifier tables before each test, while cases
 * that leave lasting traces or need a new schema open a file of their own. Work goes through the
 * workspace, and results are then read with plain queries on the same connection, which bypass the
 * workspace's lock. Many cases end with another transaction or insert, to show that the lock was
 * released.
 */
#include "database/capturedtraffic/tablerequestresponse.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/sqlquerywrapper.h"
#include "foundation/util.h"
#include "workspace/workspacedatabase.h"

#include "firebirdworkspace.h"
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

const QString resourceA = QStringLiteral("{00000000-0000-0000-0000-00000000000a}");
const QString tabA = QStringLiteral("{00000000-0000-0000-0000-0000000000ab}");

// Gives -1 when the query fails or has no row, so a broken statement cannot pass for a count of 0.
int countOf(const QSqlDatabase &connection, const QString &sql)
{
    QSqlQuery query(connection);
    return query.exec(sql) && query.next() ? query.value(0).toInt() : -1;
}

} // namespace

// Qt Test runs initTestCase() once, then init() and cleanup() around each test function, and
// around each data row of tabId() too.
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

    // Declared before m_shared and so destroyed after it: the directory outlasts the workspace
    // that runs with it.
    QTemporaryDir m_appData;
    // One file for the transaction cases, opened anew for each as a new session.
    FirebirdWorkspace m_shared;
    // Borrowed from m_shared. Take it again from database() after every reopen(), as the tests
    // here do.
    WorkspaceDatabase *m_workspace = nullptr;
};

void TestWorkspaceDatabase::initTestCase()
{
    QVERIFY(m_appData.isValid());
    // Set before the runtime is prepared, so that whatever reads this path from here on gets the
    // temporary directory.
    FileSystemUtil::AppDataDir = m_appData.path();
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
}

void TestWorkspaceDatabase::init()
{
    // A new session over identifier tables emptied by the last one.
    QVERIFY(m_shared.open());
    m_workspace = m_shared.database();
    // These deletes bypass the workspace, which may already have loaded ids from the old rows. The
    // reopen below therefore starts a session that loads empty tables. Tab goes first because its
    // rows refer to Resource.
    QVERIFY(exec(QStringLiteral("DELETE FROM \"Tab\"")));
    QVERIFY(exec(QStringLiteral("DELETE FROM \"Resource\"")));
    QVERIFY(m_shared.reopen());
    m_workspace = m_shared.database();
    // The result is ignored on purpose: in a new file there is no Item table yet, and the failed
    // drop just logs a warning. If an existing table could not be dropped, the checked CREATE
    // after it would fail.
    exec(QStringLiteral("DROP TABLE \"Item\""));
    QVERIFY(exec(QStringLiteral("CREATE TABLE \"Item\" (\"ID\" INTEGER PRIMARY KEY, "
                                "\"Name\" VARCHAR(80))")));
    // Naming std::pair in the first element fixes the element type, and the other braces are
    // converted to it.
    for (const auto &[id, name] : {std::pair{1, "a"}, {2, "b"}, {3, "c"}})
        QVERIFY(exec(QStringLiteral("INSERT INTO \"Item\" VALUES (%1, '%2')").arg(id).arg(name)));
}

void TestWorkspaceDatabase::cleanup()
{
    // Cleared before the close, so no pointer to the ended session is left for the next test.
    m_workspace = nullptr;
    m_shared.close();
}

// Uses the connection directly, without the workspace's lock or its quitting check. The query is
// destroyed on return, so no active result stays behind.
bool TestWorkspaceDatabase::exec(const QString &sql)
{
    QSqlQuery query(*m_workspace->db());
    const bool ok = query.exec(sql);
    if (!ok)
        qWarning() << sql << query.lastError().text();
    return ok;
}

QString TestWorkspaceDatabase::scalar(const QString &sql)
{
    QSqlQuery query(*m_workspace->db());
    if (!query.exec(sql) || !query.next())
        return QStringLiteral("<none>");
    return query.value(0).toString();
}

void TestWorkspaceDatabase::identifierColumnName()
{
    // The name is used as a quoted column name, and quoted Firebird identifiers are
    // case-sensitive, so the exact spelling matters.
    QCOMPARE(WorkspaceDatabase::DBField_ID, QStringLiteral("ID"));
}

void TestWorkspaceDatabase::transactionCommits()
{
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::insert")));
    {
        // The inner scope ends the wrapper, and with it the query, before the commit.
        SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
        QVERIFY(wrapper.query.prepare(QStringLiteral("INSERT INTO \"Item\" VALUES (?, ?)")));
        wrapper.query.addBindValue(4);
        wrapper.query.addBindValue(QStringLiteral("d"));
        QVERIFY(wrapper.query.exec());
    }
    QVERIFY(m_workspace->transactionCommit());

    // Another connection to the file sees the committed row.
    const QString otherName = QStringLiteral("tst_workspacedatabase_reader");
    {
        // The QSqlDatabase and QSqlQuery objects must be gone before removeDatabase(), or Qt warns
        // that the connection is still in use. The braces end them in time.
        QSqlDatabase other = FirebirdRuntime::addConnection(otherName, m_shared.filePath());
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
    // Written by the stopper thread and read by this one, hence atomic.
    QAtomicInt stopped(0);
    std::unique_ptr<QThread> stopper(QThread::create([this, &stopped] {
        m_workspace->stop();
        stopped.storeRelease(1);
    }));
    stopper->start();
    // Gives the other thread time to reach stop(). If stop() did not wait for the lock, the flag
    // would normally be 1 by now.
    QTest::qWait(200);
    QCOMPARE(stopped.loadAcquire(), 0);
    QVERIFY(m_workspace->transactionCommit());
    // The commit frees the lock, so the thread should end well within this limit, which keeps a
    // stuck stop() from hanging the test.
    QVERIFY(stopper->wait(5000));
    QCOMPARE(stopped.loadAcquire(), 1);

    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QVERIFY(!m_workspace->transaction(QStringLiteral("Test::late")));
}

void TestWorkspaceDatabase::refusedWhileQuitting()
{
    // A second stop() must be harmless, so it is called twice before the refusals are checked.
    m_workspace->stop();
    m_workspace->stop();
    // Refused twice in a row: the lock is released on refusal.
    for (int i = 0; i < 2; ++i) {
        // Each expected message is registered before the call that logs it and is used up by one
        // match, so it is registered again on every pass. A message that never arrives fails the
        // test.
        QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
        QVERIFY(!m_workspace->transaction(QStringLiteral("Test::refused")));
    }
}

void TestWorkspaceDatabase::beginFailureReleasesLock()
{
    // Closing the connection under the workspace makes beginning a transaction fail, although the
    // workspace has not been stopped. After the reopen below, the same workspace must begin and
    // commit normally.
    m_workspace->db()->close();
    for (int i = 0; i < 2; ++i) {
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(QStringLiteral(
                                                "^WorkspaceDatabase transaction error")));
        QVERIFY(!m_workspace->transaction(QStringLiteral("Test::closed")));
    }
    QVERIFY(m_workspace->db()->open());
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::reopened")));
    QVERIFY(m_workspace->transactionCommit());
}

// A commit trigger refuses the commit the test marks: the change must not stay, and the
// lock is free again. On a file of its own: the driver forgets a transaction whose commit
// failed, so its row locks stay with the attachment until the process ends.
void TestWorkspaceDatabase::commitFailureRollsBack()
{
    FirebirdWorkspace own;
    QVERIFY(own.open());
    // Captures the FirebirdWorkspace, not its database pointer, and asks for database() on each
    // call, so the lambda still works after own.reopen().
    const auto run = [&own](const QString &sql) {
        QSqlQuery query(*own.database()->db());
        return query.exec(sql);
    };
    // Failure gives an empty string, which differs from the "0" and "a" expected below.
    const auto value = [&own](const QString &sql) {
        QSqlQuery query(*own.database()->db());
        return query.exec(sql) && query.next() ? query.value(0).toString() : QString();
    };
    QVERIFY(run(QStringLiteral("CREATE TABLE \"Item\" (\"ID\" INTEGER, \"Name\" VARCHAR(9))")));
    QVERIFY(run(QStringLiteral("INSERT INTO \"Item\" VALUES (1, 'a')")));
    QVERIFY(run(QStringLiteral("CREATE EXCEPTION \"CommitRefused\" 'refused'")));
    // The trigger raises its exception only when the committing transaction has set the variable
    // 'refuse' to '1'. Unset, the variable is NULL, the comparison is not true and the commit
    // passes. USER_TRANSACTION variables end with their transaction, so the later Test::after
    // commit is not affected.
    QVERIFY(
        run(QStringLiteral("CREATE TRIGGER \"RefuseMarkedCommit\" ON TRANSACTION COMMIT AS BEGIN "
                           "IF (RDB$GET_CONTEXT('USER_TRANSACTION', 'refuse') = '1') THEN "
                           "EXCEPTION \"CommitRefused\"; END")));
    // Database triggers take effect for later attachments.
    QVERIFY(own.reopen());
    WorkspaceDatabase *workspace = own.database();
    QVERIFY(workspace->transaction(QStringLiteral("Test::refused")));
    // This update and the query after it share the workspace's connection, so both run inside the
    // open transaction. RDB$SET_CONTEXT returns 0 when the variable did not exist before, which is
    // the value compared below.
    QVERIFY(run(QStringLiteral("UPDATE \"Item\" SET \"Name\" = 'changed' WHERE \"ID\" = 1")));
    // Evaluated as its row is fetched.
    QCOMPARE(value(QStringLiteral(
                 "SELECT RDB$SET_CONTEXT('USER_TRANSACTION', 'refuse', '1') FROM RDB$DATABASE")),
             QStringLiteral("0"));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral(
                             "^WorkspaceDatabase transaction commit error \"Test::refused\"")));
    QVERIFY(!workspace->transactionCommit());
    // Reading the old name back on the same connection shows that the update was rolled back, not
    // merely left uncommitted.
    QCOMPARE(value(QStringLiteral("SELECT \"Name\" FROM \"Item\" WHERE \"ID\" = 1")),
             QStringLiteral("a"));
    QVERIFY(workspace->transaction(QStringLiteral("Test::after")));
    QVERIFY(workspace->transactionCommit());
}

// An active result keeps its read transaction open on the connection; the wrapper's
// end finishes it.
void TestWorkspaceDatabase::wrapperFinishesQuery()
{
    // Counts the transactions of this connection, including the one the counting query itself runs
    // in. The idle count is therefore taken as a baseline instead of assuming 0.
    const QString open = QStringLiteral(
        "SELECT COUNT(*) FROM MON$TRANSACTIONS WHERE MON$ATTACHMENT_ID = CURRENT_CONNECTION");
    const QString idle = scalar(open);
    {
        // Control: a plain query left active holds its transaction.
        QSqlQuery plain(*m_workspace->db());
        QVERIFY(plain.exec(QStringLiteral("SELECT * FROM \"Item\"")));
        QVERIFY(plain.next());
        QVERIFY(scalar(open).toInt() > idle.toInt());
    }
    QCOMPARE(scalar(open), idle);
    {
        // Same steps as the control, but with the wrapper: the count rises while its result is
        // active and must be back at the baseline once the scope ends.
        SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
        QVERIFY(wrapper.query.exec(QStringLiteral("SELECT * FROM \"Item\"")));
        QVERIFY(wrapper.query.next());
        QVERIFY(scalar(open).toInt() > idle.toInt());
    }
    QCOMPARE(scalar(open), idle);
}

void TestWorkspaceDatabase::wrapperMoves()
{
    {
        SqlQueryWrapper first = m_workspace->sqlQueryWrapper();
        QVERIFY(first.query.exec(QStringLiteral("SELECT \"ID\" FROM \"Item\" ORDER BY \"ID\"")));
        QVERIFY(first.query.next());
        // The move carries the active result with its row position: second reads ID 1 without
        // calling next(), and first is left inactive.
        SqlQueryWrapper second(std::move(first));
        QVERIFY(!first.query.isActive());
        QCOMPARE(second.query.value(0).toInt(), 1);
        QVERIFY(second.query.next());

        SqlQueryWrapper third = m_workspace->sqlQueryWrapper();
        // Move assignment goes into a wrapper that already has a query of its own. The position
        // travels again: second had advanced to ID 2, so third reads 2 and then steps to 3.
        third = std::move(second);
        QCOMPARE(third.query.value(0).toInt(), 2);
        QVERIFY(third.query.next());
        QCOMPARE(third.query.value(0).toInt(), 3);
    }
}

void TestWorkspaceDatabase::sqlUpdateField()
{
    // Pasted into the statement, this text would close the literal and drop the table. It must be
    // stored character for character, with row 1 unchanged and all three rows still there.
    const QString value = QStringLiteral("x'); DROP TABLE \"Item\"; --");
    QVERIFY(Util::SqlUpdateField(m_workspace, QStringLiteral("Item"), QStringLiteral("Name"),
                                 value, WorkspaceDatabase::DBField_ID, 2));
    QCOMPARE(scalar(QStringLiteral("SELECT \"Name\" FROM \"Item\" WHERE \"ID\" = 2")), value);
    QCOMPARE(scalar(QStringLiteral("SELECT \"Name\" FROM \"Item\" WHERE \"ID\" = 1")),
             QStringLiteral("a"));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Item\"")), QStringLiteral("3"));

    // No row with that key: nothing changes, and the lock is free again.
    Util::SqlUpdateField(m_workspace, QStringLiteral("Item"), QStringLiteral("Name"),
                         QStringLiteral("z"), WorkspaceDatabase::DBField_ID, 42);
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Item\" WHERE \"Name\" = 'z'")),
             QStringLiteral("0"));
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::after")));
    QVERIFY(m_workspace->transactionCommit());
}

void TestWorkspaceDatabase::sqlUpdateFieldQuotesIdentifiers()
{
    // A double quote inside a quoted SQL name is written twice, so the table is really called
    // odd"table and the column Na"me. SqlUpdateField() gets these raw names below and has to do
    // the doubling itself.
    QVERIFY(exec(QStringLiteral(
        "CREATE TABLE \"odd\"\"table\" (\"ID\" INTEGER, \"Na\"\"me\" VARCHAR(20))")));
    QVERIFY(exec(QStringLiteral("INSERT INTO \"odd\"\"table\" VALUES (1, 'old')")));
    Util::SqlUpdateField(m_workspace, QStringLiteral("odd\"table"), QStringLiteral("Na\"me"),
                         QStringLiteral("new"), QStringLiteral("ID"), 1);
    QCOMPARE(scalar(QStringLiteral("SELECT \"Na\"\"me\" FROM \"odd\"\"table\"")),
             QStringLiteral("new"));

    // A name cannot carry SQL into the statement: it stays one (unknown) column.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^Util::SqlUpdateField .*column")));
    // Put between quotes without doubling, this field name would read "Name" = 'hacked', "Name"
    // and add a second assignment. With its quotes doubled it is one long identifier that matches
    // no column, so the statement fails.
    QVERIFY(!Util::SqlUpdateField(m_workspace, QStringLiteral("Item"),
                                  QStringLiteral("Name\" = 'hacked', \"Name"), QStringLiteral("v"),
                                  QStringLiteral("ID"), 1));
    QCOMPARE(scalar(QStringLiteral("SELECT COUNT(*) FROM \"Item\" WHERE \"Name\" = 'hacked'")),
             QStringLiteral("0"));
    // The failed update must also have ended its transaction, or this one could not begin.
    QVERIFY(m_workspace->transaction(QStringLiteral("Test::after")));
    QVERIFY(m_workspace->transactionCommit());
}

void TestWorkspaceDatabase::sqlUpdateFieldRefused()
{
    m_workspace->stop();
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QVERIFY(!Util::SqlUpdateField(m_workspace, QStringLiteral("Item"), QStringLiteral("Name"),
                                  QStringLiteral("late"), QStringLiteral("ID"), 1));
    // The read goes straight to the connection, so it works although the workspace has stopped.
    QCOMPARE(scalar(QStringLiteral("SELECT \"Name\" FROM \"Item\" WHERE \"ID\" = 1")),
             QStringLiteral("a"));

    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression(QStringLiteral("^Util::SqlUpdateField without")));
    // A null workspace is a handled case: the call logs its own message and returns false.
    QVERIFY(!Util::SqlUpdateField(nullptr, QStringLiteral("Item"), QStringLiteral("Name"),
                                  QStringLiteral("late"), QStringLiteral("ID"), 1));
}

// A new file holds every table in the order the workspace makes them; a second
// session finds them all and changes no metadata.
void TestWorkspaceDatabase::identifierTablesAreCreatedOnce()
{
    // Lists user tables without views, ordered by relation id, which follows the order of creation
    // in a new file. TRIM removes the blank padding of system name columns.
    const QString tables = QStringLiteral(
        "SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "AND RDB$VIEW_BLR IS NULL ORDER BY RDB$RELATION_ID");
    const QString sequences = QStringLiteral(
        "SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 "
        "ORDER BY RDB$GENERATOR_ID");
    FirebirdWorkspace fresh;
    QVERIFY(fresh.open());
    // The seed's full-text declarations come first, then what the workspace makes.
    const QStringList seeded =
        FirebirdWorkspace::isqlRowsOf(FirebirdRuntime::seedDatabasePath(), tables);
    QVERIFY(!seeded.isEmpty());
    const QStringList all = fresh.isqlRows(tables);
    // The new file must start with exactly the seed's tables, so everything after that prefix was
    // made by the workspace.
    QCOMPARE(all.mid(0, seeded.size()), seeded);
    const QStringList made = all.mid(seeded.size());
    // The workspace's own tables in their order, the captured-traffic table's own
    // (its rows and bodies) made between the special pages and the full-text table.
    const QStringList own = WorkspaceDatabase::ownTableNames();
    // Splits the new tables into two lists, each keeping the creation order. The comparison with
    // ownTableNames() therefore checks order as well as presence.
    QStringList ownMade;
    QStringList trafficMade;
    for (const QString &table : made)
        (own.contains(table) ? ownMade : trafficMade) << table;
    QCOMPARE(ownMade, own);
    QVERIFY(trafficMade.contains(QStringLiteral("RequestResponse")));
    // Takes as many names after DomainSpecPages as there are traffic tables. If made were A,
    // DomainSpecPages, T1, T2, Z, this would be mid(2, 2), giving T1 and T2. A foreign table in
    // between would break the match.
    QCOMPARE(made.mid(made.indexOf(QStringLiteral("DomainSpecPages")) + 1, trafficMade.size()),
             trafficMade);
    QVERIFY(fresh.isqlRows(sequences).contains(QStringLiteral("RESOURCE_SEQ")));
    QVERIFY(fresh.isqlRows(sequences).contains(QStringLiteral("TAB_SEQ")));
    const QStringList madeSequences = fresh.isqlRows(sequences);
    // Stored before the reopen so that the second session has a row to find: afterwards there must
    // still be one row, with the same id.
    const int id = fresh.database()->getResourceId(resourceA);
    QVERIFY(fresh.reopen());
    QCOMPARE(fresh.isqlRows(tables), all);
    QCOMPARE(fresh.isqlRows(sequences), madeSequences);
    QCOMPARE(countOf(*fresh.database()->db(), "SELECT COUNT(*) FROM \"Resource\""), 1);
    QCOMPARE(fresh.database()->getResourceId(resourceA), id);
}

void TestWorkspaceDatabase::resourceIdIsRememberedByUid()
{
    const int first = m_workspace->getResourceId(resourceA);
    QVERIFY(first > 0);
    QCOMPARE(m_workspace->getResourceId(resourceA), first);
    const int second = m_workspace->getResourceId(QStringLiteral("{other}"));
    QVERIFY(second > 0);
    QVERIFY(second != first);
    // Three calls with two different UIDs leave two rows, so the repeated call inserted nothing.
    // The second UID also shows that a UID need not have the UUID form.
    QCOMPARE(countOf(*m_workspace->db(), "SELECT COUNT(*) FROM \"Resource\""), 2);
    // A new session answers from the rows it loads, inserting nothing.
    QVERIFY(m_shared.reopen());
    m_workspace = m_shared.database();
    QCOMPARE(m_workspace->getResourceId(resourceA), first);
    QCOMPARE(countOf(*m_workspace->db(), "SELECT COUNT(*) FROM \"Resource\""), 2);
}

// A negative resource key means look up but do not create. An unknown UID then gets no id and no
// row, while a known UID gets its id whatever key is passed.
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
    const int resource = m_workspace->getResourceId(resourceA);
    // For the known rows, the tab is first created with a valid resource key, so the next call
    // finds it already there.
    const int existing = known ? m_workspace->getTabId(tabA, resource) : -1;
    const int id = m_workspace->getTabId(tabA, withResource ? resource : -1);
    QCOMPARE(id > 0, expectId);
    if (known)
        QCOMPARE(id, existing);
    // The total stays at 1 for a known UID, which shows that the second call added no duplicate.
    QCOMPARE(countOf(*m_workspace->db(), "SELECT COUNT(*) FROM \"Tab\""), tabRows);
}

void TestWorkspaceDatabase::tabBelongsToItsResource()
{
    const int resource = m_workspace->getResourceId(resourceA);
    const int tab = m_workspace->getTabId(tabA, resource);
    QCOMPARE(
        countOf(*m_workspace->db(),
                QStringLiteral("SELECT \"Resource_ID\" FROM \"Tab\" WHERE \"ID\" = %1").arg(tab)),
        resource);
    // This delete bypasses the workspace, so it is the database itself that must remove the
    // dependent Tab row.
    QSqlQuery query(*m_workspace->db());
    QVERIFY(query.exec("DELETE FROM \"Resource\""));
    QCOMPARE(countOf(*m_workspace->db(), "SELECT COUNT(*) FROM \"Tab\""), 0);
}

// A UID longer than the column fails the insert: -1, logged, tried again next time.
void TestWorkspaceDatabase::identifierInsertFailureIsNotRemembered()
{
    const QString tooLong(60, QLatin1Char('u'));
    for (int attempt = 0; attempt < 2; ++attempt) {
        QTest::ignoreMessage(QtCriticalMsg,
                             QRegularExpression("^WorkspaceDatabase::getResourceId  .*"));
        QCOMPARE(m_workspace->getResourceId(tooLong), -1);
    }
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^WorkspaceDatabase::getTabId  .*"));
    // Key 0 is not negative, so the call goes on to the insert and fails there. With -1 it would
    // return without trying, and the expected message would not come.
    QCOMPARE(m_workspace->getTabId(tooLong, 0), -1);
    QCOMPARE(countOf(*m_workspace->db(), "SELECT COUNT(*) FROM \"Resource\""), 0);
    // The lock is free again.
    QVERIFY(m_workspace->getResourceId(resourceA) > 0);
}

void TestWorkspaceDatabase::cachedIdentifiersAnswerAfterStop()
{
    const int resource = m_workspace->getResourceId(resourceA);
    const int tab = m_workspace->getTabId(tabA, resource);
    m_workspace->stop();
    // Both UIDs were looked up before stop(), so they are answered without a transaction. Passing
    // -1 for the tab shows that the answer is a pure lookup.
    QCOMPARE(m_workspace->getResourceId(resourceA), resource);
    QCOMPARE(m_workspace->getTabId(tabA, -1), tab);
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    // An unknown UID needs an insert and so a transaction, which is refused after stop(). The
    // result is -1, and the final count shows that no tab row was added.
    QCOMPARE(m_workspace->getResourceId(QStringLiteral("{new}")), -1);
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QCOMPARE(m_workspace->getTabId(QStringLiteral("{new tab}"), resource), -1);
    QCOMPARE(countOf(*m_workspace->db(), "SELECT COUNT(*) FROM \"Tab\""), 1);
}

void TestWorkspaceDatabase::stopStopsTheCapturedTrafficTableOnce()
{
    // requestResponse() is published as a plain QObject pointer, so the concrete type has to be
    // recovered to ask isStopped().
    auto *table = qobject_cast<TableRequestResponse *>(m_workspace->requestResponse());
    QVERIFY(table);
    QVERIFY(!table->isStopped());
    // Created before the first stop() so that it sees the messages of both calls. One message per
    // table means the second call did not stop the tables again.
    LogCapture capture;
    m_workspace->stop();
    m_workspace->stop();
    QVERIFY(table->isStopped());
    QCOMPARE(capture.messagesContaining(QStringLiteral("TableRequestResponse::stopped")).size(),
             1);
    QCOMPARE(capture.messagesContaining(QStringLiteral("TableDocumentsFTS::stopped")).size(), 1);
    QTest::ignoreMessage(QtCriticalMsg, "transaction on quiting");
    QVERIFY(!m_workspace->transaction(QStringLiteral("Test::late")));
}

// Runs the tests under a QCoreApplication, which QTest::qWait() needs for its event processing,
// without requiring a display.
QTEST_GUILESS_MAIN(TestWorkspaceDatabase)
#include "tst_workspacedatabase.moc"
