/*
 * Puts a Firebird store into a half-made or invalid state, opens its folder through
 * TableRequestResponse and checks what the opening made of it. The states come from a child
 * process killed at chosen moments, from databases that EmbeddedFirebird builds out of the SQL
 * constants, and from a file of zero bytes. verifyStoreWorks stores and reads back one exchange
 * with its body, while folder listings, inode numbers and captured log lines show what happened to
 * the earlier files. The shared runtime from initTestCase has to be ready before any of this, and
 * cleanup releases the connections before it deletes the folder.
 */
#include "database/capturedtraffic/firebirdstorecreation.h"
#include "database/requestresponse.h"
#include "database/capturedtraffic/tablerequestresponse.h"
#include "firebird/firebirdruntime.h"

#include "embeddedfirebird.h"
#include "killdriver.h"
#include "logcapture.h"
#include "sharedfirebirdruntime.h"
#include "storedbody.h"

#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <memory>

#include <sys/stat.h>

using Store = RequestResponseBodyStore;

namespace {

// Both names share one stem: the table is given the .sqlite path, and the tests then look for the
// .FDB file beside it.
const QString storeName = QStringLiteral("A-20240101-120000000UTC-DB.FDB");
const QString sqliteName = QStringLiteral("A-20240101-120000000UTC-DB.sqlite");

// Firebird rewrites its header page at every attachment, so a file that was
// opened at all is compared by identity and content, not by its bytes.
ino_t inodeOf(const QString &path)
{
    struct stat info = {};
    return ::stat(QFile::encodeName(path).constData(), &info) == 0 ? info.st_ino : 0;
}

QStringList captureIdsOfBodyRows(const QString &path)
{
    QStringList ids;
    const QString name = QUuid::createUuid().toString();
    {
        // The inner block ends the lives of the query and the connection object before
        // removeDatabase runs, because Qt expects no open user of a connection it removes. A
        // failed open yields an empty list.
        QSqlDatabase db = FirebirdRuntime::addConnection(name, path);
        if (db.open()) {
            QSqlQuery query(db);
            query.exec(QStringLiteral("SELECT \"CaptureId\" FROM \"RRBody\""));
            while (query.next())
                ids << query.value(0).toString();
        }
    }
    QSqlDatabase::removeDatabase(name);
    return ids;
}

// An exchange whose bodies the store keeps under the capture id.
RequestResponse *capturedExchange(const QString &captureId)
{
    auto *exchange = new RequestResponse(
        7, QStringLiteral("Accept: */*"), 1, 0, QStringLiteral("GET"),
        QUrl(QStringLiteral("https://example.org/page")),
        QUrl(QStringLiteral("https://example.org/")), QUrl(), 100, 200);
    exchange->setCaptureId(captureId);
    exchange->setRedirectIndex(0);
    return exchange;
}

// What a killed run of an older build can leave: objects made by committed
// statements without the ones after them, or a table made without its key.
const char *const sequenceOnly = "CREATE SEQUENCE RequestResponse_seq;";
const char *const tableWithoutKeyOrSequence =
    "CREATE TABLE \"RequestResponse\" (\"ID\" INTEGER NOT NULL, \"TimeStamp_UTC\" bigint);";
// Leaves a sequence and the version table but no RRBody, so the opening finds some of the body
// objects and has to add the others.
const char *const bodyObjectsOnly =
    "CREATE SEQUENCE \"RRBody_seq\";\n"
    "CREATE TABLE \"RRBodySchema\" (\"ID\" SMALLINT NOT NULL, \"Version\" INTEGER NOT NULL, "
    "CONSTRAINT \"PK_RRBodySchema\" PRIMARY KEY (\"ID\"));";
// A body table that migration leaves alone (it exists) and validation refuses
// (no unique key on the capture).
const char *const bodyTableWithoutCaptureKey =
    "CREATE TABLE \"RRBody\" (\"ID\" BIGINT NOT NULL PRIMARY KEY, \"CaptureId\" VARCHAR(128));";

} // namespace

// Creation of an acquisition's captured-traffic store: a run killed at any
// moment of it leaves a folder whose next open gives a working store, and no
// store that holds rows is ever replaced.
class TestCapturedTrafficStoreCreation : public QObject
{
    Q_OBJECT

private:
    // Shared by all tests and also passed to the child process, so both sides work with the
    // runtime prepared in initTestCase. The folder in dir is new for each test.
    QTemporaryDir appData;
    std::unique_ptr<QTemporaryDir> dir;
    // Connection names given out by openTable; cleanup removes them once the tables that used them
    // are gone.
    QStringList handles;

    QString target() const { return dir->filePath(storeName); }
    QString staging() const { return FirebirdStoreCreation::stagingPathFor(target()); }

    std::unique_ptr<TableRequestResponse> openTable(const QString &folder)
    {
        // A fresh name for each call, since addDatabase replaces an existing connection of the
        // same name and a test may open many tables.
        const QString name = QUuid::createUuid().toString();
        handles << name;
        // The connection is not opened here and serves to carry the path. The listings that expect
        // just the .FDB file also show that no .sqlite file comes into being.
        QSqlDatabase handle = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), name);
        handle.setDatabaseName(QDir(folder).filePath(sqliteName));
        return std::make_unique<TableRequestResponse>(handle, 2);
    }

    ChildCommand creator(const QString &folder) const
    {
        ChildCommand command;
        command.program = QStringLiteral(STORECREATOR_PATH);
        command.arguments = {QDir(folder).filePath(sqliteName), appData.path()};
        command.timeoutMs = 30000;
        return command;
    }

    // Milliseconds from the seed copy's appearance to the end of a whole run.
    qint64 creationWindow();
    // A failing check returns from this function alone, not from the test that called it. It also
    // expects an exchange table without rows, so it can run once per store.
    static void verifyStoreWorks(TableRequestResponse &table);

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void killedCreationLeavesAFolderThatOpens();
    void stagingLeftoverIsRemovedAndMadeAgain_data();
    void stagingLeftoverIsRemovedAndMadeAgain();
    void halfMadeSchemaIsCompleted_data();
    void halfMadeSchemaIsCompleted();
    void invalidStoreHoldingRowsIsKeptAndReported();
    void invalidEmptyStoreIsSetAsideAndMadeAgain();
};

void TestCapturedTrafficStoreCreation::initTestCase()
{
    // A failure here makes Qt Test skip the test functions, so none of them runs without the
    // runtime and its seed database.
    QVERIFY(appData.isValid());
    QString error;
    QVERIFY2(prepareSharedFirebirdRuntime(appData.path(), &error), qPrintable(error));
    QVERIFY(QFileInfo::exists(FirebirdRuntime::seedDatabasePath()));
}

void TestCapturedTrafficStoreCreation::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

void TestCapturedTrafficStoreCreation::cleanup()
{
    // Objects released with deleteLater are destroyed now, because no event loop runs between
    // tests. This comes before removeDatabase, as such an object may still hold a connection, and
    // the folder goes last.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    for (const QString &name : std::as_const(handles))
        QSqlDatabase::removeDatabase(name);
    handles.clear();
    dir.reset();
}

// A body and the exchange row linked to it are stored and read back.
void TestCapturedTrafficStoreCreation::verifyStoreWorks(TableRequestResponse &table)
{
    QVERIFY(!table.isStopped());
    QVERIFY(table.bodyStore());
    QVERIFY2(table.bodyStore()->isReady(), qPrintable(table.bodyStore()->lastError()));
    const QByteArray body(70000, 'b');
    QVERIFY(storeBody(table, QStringLiteral("c1"), Store::Direction::Response, body));
    table.AddSablonet(nullptr, capturedExchange(QStringLiteral("c1")));
    QList<QObject *> loaded;
    table.loadSablonet(nullptr, loaded);
    QCOMPARE(loaded.size(), 1);
    const auto *row = qobject_cast<RequestResponse *>(loaded.first());
    QCOMPARE(row->captureId(), QStringLiteral("c1"));
    // The limit of -1 has to return the whole body: the comparison below wants all 70000 bytes.
    const Store::PreviewResult read =
        table.previewLinkedRequestResponseBody(row->rowId, Store::Direction::Response, -1);
    // Done before the last two comparisons, because a failing QCOMPARE returns at once and would
    // skip the deletion; row is not used after this.
    qDeleteAll(loaded);
    QCOMPARE(read.code, Store::ErrorCode::Ok);
    QCOMPARE(read.data, body);
}

qint64 TestCapturedTrafficStoreCreation::creationWindow()
{
    QTemporaryDir folder;
    QElapsedTimer clock;
    qint64 appeared = -1;
    // The condition never asks for a kill, so the child runs to its end and the callback merely
    // starts the clock. The trailing star in the pattern also accepts names that go on after .FDB,
    // not just the finished store.
    const KilledRun run = runAndKillWhen(creator(folder.path()), [&] {
        if (appeared < 0 && !QDir(folder.path()).entryList({QStringLiteral("*.FDB*")}).isEmpty()) {
            clock.start();
            appeared = 0;
        }
        return false;
    });
    // Without a clean exit or a sighted file there is no usable duration; -1 then fails the window
    // > 0 check of the caller.
    if (!run.finished || run.exitCode != 0 || appeared < 0)
        return -1;
    return clock.elapsed();
}

void TestCapturedTrafficStoreCreation::killedCreationLeavesAFolderThatOpens()
{
    const qint64 window = creationWindow();
    QVERIFY2(window > 0, "the creating child did not finish by itself");
    // Kills spread over the whole creation, the DDL commits included; each
    // costs a creation on the next open, hence not more.
    const int kills = 12;
    int killedWhileStaging = 0;
    for (int i = 0; i < kills; ++i) {
        QTemporaryDir folder;
        // With a window of 550 ms the delays are 0, 50, 100 and so on up to 550. Multiplying first
        // matters: i / (kills - 1) alone is 0 for every i but the last in integer division.
        const qint64 delay = window * i / (kills - 1);
        QElapsedTimer clock;
        bool appeared = false;
        const KilledRun run = runAndKillWhen(creator(folder.path()), [&] {
            if (!appeared
                && !QDir(folder.path()).entryList({QStringLiteral("*.FDB*")}).isEmpty()) {
                clock.start();
                appeared = true;
            }
            // The clock is read only after it was started at the first sighting, the same starting
            // point that creationWindow measures from.
            return appeared && clock.elapsed() >= delay;
        });
        // Whether the kill came in time is not checked, since at the longest delays the child may
        // already have finished by itself.
        QVERIFY(run.started && !run.timedOut);
        // Listed before openTable, which changes the folder; the list also serves the warning
        // below.
        const QStringList left = QDir(folder.path()).entryList(QDir::Files);
        if (left.contains(FirebirdStoreCreation::stagingPathFor(storeName)))
            ++killedWhileStaging;
        auto table = openTable(folder.path());
        verifyStoreWorks(*table);
        // The checks in verifyStoreWorks cannot leave this loop themselves, so the failure is
        // picked up here and reported with the delay that caused it.
        if (QTest::currentTestFailed()) {
            qWarning() << "after a kill at" << delay << "ms of" << window << "ms the folder held"
                       << left;
            return;
        }
        table.reset();
        QCOMPARE(QDir(folder.path()).entryList(QDir::Files), QStringList{storeName});
    }
    // The kills reached the schema creation, not only the start and the end.
    QVERIFY(killedWhileStaging > 0);
}

void TestCapturedTrafficStoreCreation::stagingLeftoverIsRemovedAndMadeAgain_data()
{
    QTest::addColumn<bool>("firebird");
    QTest::addColumn<QString>("sql");
    QTest::newRow("torn seed copy") << false << QString();
    QTest::newRow("sequence only") << true << QString::fromLatin1(sequenceOnly);
    QTest::newRow("body table without its key")
        << true << QString::fromLatin1(bodyTableWithoutCaptureKey);
}

void TestCapturedTrafficStoreCreation::stagingLeftoverIsRemovedAndMadeAgain()
{
    QFETCH(bool, firebird);
    QFETCH(QString, sql);
    if (firebird) {
        QString output;
        QVERIFY2(EmbeddedFirebird::createDatabase(staging(), sql,
                                                  QProcessEnvironment::systemEnvironment(),
                                                  &output),
                 qPrintable(output));
    } else {
        // The file object goes out of scope with this branch, which flushes and closes the file
        // before the table is opened.
        QFile torn(staging());
        QVERIFY(torn.open(QIODevice::WriteOnly));
        torn.write(QByteArray(8192, '\0'));
    }
    // Has to exist before openTable, because the removal is logged while the table is opening.
    LogCapture log;
    auto table = openTable(dir->path());
    verifyStoreWorks(*table);
    QVERIFY(!QFileInfo::exists(staging()));
    const QStringList audit = log.messagesContaining(QStringLiteral("ActionAudit"));
    // One line announces the removal and the next gives its result, so their order counts. The
    // artifact is the bare file name, not the path.
    QCOMPARE(audit.size(), 2);
    QVERIFY(audit.at(0).contains(QStringLiteral("\"event\":\"storage_remove_requested\"")));
    QVERIFY(audit.at(1).contains(QStringLiteral("\"result\":\"removed\"")));
    QVERIFY(audit.at(1).contains(QStringLiteral("\"artifact\":\"%1\"")
                                     .arg(QFileInfo(staging()).fileName())));
}

void TestCapturedTrafficStoreCreation::halfMadeSchemaIsCompleted_data()
{
    QTest::addColumn<QString>("sql");
    QTest::newRow("sequence without its table") << QString::fromLatin1(sequenceOnly);
    QTest::newRow("table without its key and sequence")
        << QString::fromLatin1(tableWithoutKeyOrSequence);
    QTest::newRow("some body objects") << QString::fromLatin1(bodyObjectsOnly);
}

void TestCapturedTrafficStoreCreation::halfMadeSchemaIsCompleted()
{
    QFETCH(QString, sql);
    QString output;
    // The database is made under the final name, not the staging name, so it has to be completed
    // in place instead of being removed.
    QVERIFY2(EmbeddedFirebird::createDatabase(target(), sql,
                                              QProcessEnvironment::systemEnvironment(), &output),
             qPrintable(output));
    LogCapture log;
    auto table = openTable(dir->path());
    verifyStoreWorks(*table);
    QVERIFY(log.messagesContaining(QStringLiteral("schema incomplete")).isEmpty());
    table.reset();
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{storeName});
}

void TestCapturedTrafficStoreCreation::invalidStoreHoldingRowsIsKeptAndReported()
{
    // Firebird lets rows into a new table only after its creation is committed, hence the COMMIT
    // before the INSERT.
    const QString sql = QString::fromLatin1(bodyTableWithoutCaptureKey)
                        + QStringLiteral("\nCOMMIT;\nINSERT INTO \"RRBody\" VALUES (1, 'kept');");
    QString output;
    QVERIFY2(EmbeddedFirebird::createDatabase(target(), sql,
                                              QProcessEnvironment::systemEnvironment(), &output),
             qPrintable(output));
    // A store moved away and made again would have another inode, so an equal number after the
    // opening shows that the file stayed in place.
    const ino_t before = inodeOf(target());
    // Both expectations must be set before the opening that logs them; Qt Test fails the test if
    // either message does not come.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^RR Firebird database schema incomplete database "
                                            ".*DB\\.FDB size \\d+ missing .*normalized RR body "
                                            "schema"));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^RR normalized body store initialization failed "));
    auto table = openTable(dir->path());
    QVERIFY(table->bodyStore());
    QVERIFY(!table->bodyStore()->isReady());
    table.reset();
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files), QStringList{storeName});
    QCOMPARE(inodeOf(target()), before);
    QCOMPARE(captureIdsOfBodyRows(target()), QStringList{QStringLiteral("kept")});
}

void TestCapturedTrafficStoreCreation::invalidEmptyStoreIsSetAsideAndMadeAgain()
{
    QString output;
    // The same invalid table as in the test before, but without a row. That single difference
    // decides between keeping the store and moving it aside.
    QVERIFY2(EmbeddedFirebird::createDatabase(target(),
                                              QString::fromLatin1(bodyTableWithoutCaptureKey),
                                              QProcessEnvironment::systemEnvironment(), &output),
             qPrintable(output));
    LogCapture log;
    auto table = openTable(dir->path());
    verifyStoreWorks(*table);
    table.reset();
    const QStringList aside =
        QDir(dir->path()).entryList({storeName + QStringLiteral(".unusable-*")}, QDir::Files);
    QCOMPARE(aside.size(), 1);
    // Just the new store and the one set aside may be there, so no staging file is left either.
    QCOMPARE(QDir(dir->path()).entryList(QDir::Files).size(), 2);
    const QStringList audit = log.messagesContaining(QStringLiteral("storage_set_aside"));
    QCOMPARE(audit.size(), 1);
    QVERIFY(audit.first().contains(QStringLiteral("\"setAsideAs\":\"%1\"").arg(aside.first())));
    QVERIFY(audit.first().contains(QStringLiteral("\"result\":\"moved\"")));
}

QTEST_GUILESS_MAIN(TestCapturedTrafficStoreCreation)
#include "tst_capturedtrafficstorecreation.moc"
