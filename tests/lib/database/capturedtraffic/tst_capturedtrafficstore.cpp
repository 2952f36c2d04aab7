/*
 * Checks the table that keeps the captured requests and responses of an acquisition, by feeding it
 * exchanges and bodies and then reading the Firebird file through a separate connection. An
 * exchange with a capture id is linked to bodies written to the body store under that id; one
 * without it waits in the table until a response body with the same request id and times arrives,
 * and carries its bodies in its own row. Rows are committed on the store's thread, so a test has
 * to flush, stop, destroy or load through the table, or poll, before it can count on them. The
 * later tests cover a store that can't be opened or made, the acquisition database that wraps the
 * table, and a Firebird server in place of the embedded engine. init() and cleanup() give each
 * test a folder of its own, while the application data folder is shared by the run.
 */
#include "database/acquisitiondatabase.h"
#include "database/requestresponse.h"
#include "database/capturedtraffic/tablerequestresponse.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"

#include "embeddedfirebird.h"
#include "firebirdserver.h"
#include "storedbody.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QScopeGuard>
#include <QSettings>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QUuid>

#include <csignal>
#include <sys/resource.h>
#include <unistd.h>

#include <memory>
#include <utility>

using Store = RequestResponseBodyStore;

namespace {

// What the table adds to its reason when it keeps no exchange at all.
const QString StoredNothing = QStringLiteral("; no request or response is stored either");

// In table order, since columns() sorts by field position and the comparison is ordered. The first
// thirteen are the columns of the older table in olderTableGainsTheMissingColumns(), so an upgrade
// has to append the other eight in exactly this sequence.
const QStringList acquisitionColumns = {
    "ID", "TimeStamp_UTC", "Request_Id", "Request_Raw_Headers", "Request_Resource_Type_id",
    "Request_Navigation_Type_id", "Request_Request_Method", "Request_Url",
    "Request_First_Party_Url", "Request_Initiator", "Response_Raw_Headers",
    "Response_Mime_Type", "Response_Remote_Endpoint", "Response_Data", "Response_Data_Length",
    "Request_Data", "Request_Data_Length", "Request_Time", "Response_Time", "Capture_Id",
    "Redirect_Index"};

// Gives an exchange without a parent. The caller owns it until AddSablonet() takes it over, even
// when the table has no store. With the default arguments it has no capture id, so it is paired
// with bodies by id and times, and both capture columns end up NULL.
RequestResponse *newExchange(quint32 id, const QString &captureId = QString(),
                             qint64 redirectIndex = -1)
{
    // The last two numbers are the request and response times. Together with the id they form the
    // key that AddRequestData() and AddResponseBody() have to repeat, which is why the tests pass
    // 11 and 22 there; a body with other times would not find this exchange.
    auto *exchange = new RequestResponse(
        id, QStringLiteral("Accept: */*"), 3, 1, QStringLiteral("POST"),
        QUrl(QStringLiteral("https://example.org/a?b=c")),
        QUrl(QStringLiteral("https://example.org/")), QUrl(QStringLiteral("https://init.test/")),
        11, 22);
    exchange->setRequestTimeStamp(1700000000123);
    // The type decides the suffix of an exported body: the tests of getDataFile() expect ".svg".
    exchange->setResponseMimeType(QStringLiteral("image/svg+xml"));
    exchange->setResponseRawHeaders(QStringLiteral("HTTP/1.1 200 OK\nContent-Type: x"));
    exchange->setRemoteAddress(QUrl(QStringLiteral("http://192.0.2.1:443")));
    exchange->setCaptureId(captureId);
    exchange->setRedirectIndex(redirectIndex);
    return exchange;
}

// Destroys at once what deleteLater() has queued on this thread. A test function does not return
// to an event loop by itself, so without this a QPointer would still see an exchange the table has
// already given up.
void deliverDeferred()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

} // namespace

// The captured-traffic table of an acquisition on real Firebird databases.
class TestCapturedTrafficStore : public QObject
{
    Q_OBJECT

private:
    // Lives as long as the test object, because the runtime and the settings prepared once in
    // initTestCase() stay in it; dir is replaced for each test.
    QTemporaryDir appData;
    std::unique_ptr<QTemporaryDir> dir;
    // Name of the SQLite connection registered last, for cleanup(). Only one name is kept, so a
    // test that makes a second table has to remove the first connection itself.
    QString handleName;

    QString sqlitePath() const { return dir->filePath(QStringLiteral("A-1-DB.sqlite")); }
    // Where the store is expected: next to the SQLite file, with the same base name and the suffix
    // FDB. The table is only told the SQLite path and has to derive this one.
    QString target() const { return dir->filePath(QStringLiteral("A-1-DB.FDB")); }

    // Registers the connection without opening it. The random name keeps it apart from other
    // connections, since addDatabase() replaces a connection of the same name.
    QSqlDatabase acquisitionHandle(const QString &path)
    {
        handleName = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), handleName);
        db.setDatabaseName(path);
        return db;
    }

    // Mode 2 makes the store if it is missing and opens it if it exists; mode 1 only opens an
    // existing one.
    std::unique_ptr<TableRequestResponse> newTable(int mode)
    {
        return std::make_unique<TableRequestResponse>(acquisitionHandle(sqlitePath()), mode);
    }

    // Rows as the file holds them, read through a connection of the test's own.
    QList<QSqlRecord> rows(const QString &sql, const QString &file = QString())
    {
        QList<QSqlRecord> result;
        const QString name = QUuid::createUuid().toString();
        {
            // db and query have to be gone before removeDatabase() is called below, because Qt
            // warns about and invalidates a connection that is still in use; the block ends their
            // lives in time.
            QSqlDatabase db =
                FirebirdRuntime::addConnection(name, file.isEmpty() ? target() : file);
            if (!db.open()) {
                qWarning() << "check connection failed" << db.lastError().text();
                return result;
            }
            QSqlQuery query(db);
            if (!query.exec(sql))
                qWarning() << "check query failed" << query.lastError().text();
            // After a failed exec() the first next() returns false, so the result stays empty and
            // the warning tells why.
            while (query.next())
                result << query.record();
        }
        QSqlDatabase::removeDatabase(name);
        return result;
    }

    QStringList columns(const QString &file = QString())
    {
        QStringList names;
        // Firebird pads the names in its system tables with blanks, hence the TRIM. The table was
        // created with a quoted name, so the catalogue holds it in mixed case and the comparison
        // has to use the same spelling.
        const auto records = rows(QStringLiteral(
            "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
            "RDB$RELATION_NAME = 'RequestResponse' ORDER BY RDB$FIELD_POSITION"), file);
        for (const QSqlRecord &record : records)
            names << record.value(0).toString();
        return names;
    }

    // An empty record if there is no row or more than one. Its values are then invalid, so a
    // comparison with a non-empty text or a number other than zero fails and reveals the wrong row
    // count.
    QSqlRecord onlyRow()
    {
        const auto all = rows(QStringLiteral("SELECT * FROM \"RequestResponse\""));
        return all.size() == 1 ? all.first() : QSqlRecord();
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void createModeMakesTheStoreFromTheSeed();
    void connectOnlyModeNeverCreatesAFile();
    void olderTableGainsTheMissingColumns();
    void exchangeWithCaptureIdIsLinkedToItsStoredBodies();
    void exchangeWithoutCaptureIdIsPairedWithItsBodies_data();
    void exchangeWithoutCaptureIdIsPairedWithItsBodies();
    void exchangeStillWaitingForItsBodyIsWrittenOnStop();
    void secondExchangeOfAKeyIsNotLost();
    void cancelledExchangeIsNotWritten();
    void exchangeFromAnotherThreadIsWrittenOnTheOwnerThread();
    void rowsKeepTheirOrderWhileBodiesAreStored();
    void storedExchangeLoadsBackAsItWasCaptured();
    void urlsAreStoredAsRequested_data();
    void urlsAreStoredAsRequested();
    void legacyBodyIsExportedToItsBodyFile();
    void openFailureReportsAndStopsTheTable();
    void storeThatCannotBeMadeSaysWhy_data();
    void storeThatCannotBeMadeSaysWhy();
    void acquisitionGoesOnWithoutItsBodyStore();
    void acquisitionDatabaseHandsExchangesToTheStore();
    void closedAcquisitionDatabaseRefusesTraffic();
    void storeWorksThroughAFirebirdServer();
};

void TestCapturedTrafficStore::initTestCase()
{
    QVERIFY(appData.isValid());
    // The folders and names are set before the runtime is prepared and before a QSettings object
    // exists, so that both work in the temporary folder. The server test writes connection
    // settings, which would otherwise land in the configuration of the user running the tests.
    FileSystemUtil::AppDataDir = appData.path();
    QCoreApplication::setOrganizationName(QStringLiteral("norva-tests"));
    QCoreApplication::setApplicationName(QStringLiteral("tst_capturedtrafficstore"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, appData.path());
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
    // Most tests copy the seed database. Checking for it here makes a missing seed fail once with
    // its path and not in each of them.
    QVERIFY2(QFileInfo::exists(FirebirdRuntime::seedDatabasePath()),
             qPrintable(FirebirdRuntime::seedDatabasePath()));
}

void TestCapturedTrafficStore::init()
{
    dir = std::make_unique<QTemporaryDir>();
    QVERIFY(dir->isValid());
}

// The order matters: exchanges queued for deletion go first, then the connection, and the folder
// last, when the test's own table has been destroyed. A test that makes no table leaves an older
// name in handleName; removing a connection that is no longer registered does nothing.
void TestCapturedTrafficStore::cleanup()
{
    deliverDeferred();
    QSqlDatabase::removeDatabase(handleName);
    dir.reset();
}

void TestCapturedTrafficStore::createModeMakesTheStoreFromTheSeed()
{
    // ignoreMessage() also fails the test if the message does not come, so these calls are
    // expectations. They have to be set before the table is made, because its constructor logs
    // them.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^RR Firebird database target .*A-1-DB\\.FDB$"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^RR Firebird seed copy start "));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^RR Firebird seed copy result copied true "));
    auto table = newTable(2);
    QVERIFY(QFileInfo::exists(target()));
    QVERIFY(table->bodyStore());
    QVERIFY2(table->bodyStore()->isReady(), qPrintable(table->bodyStore()->lastError()));
    // An empty text means that there is no failure; the failure tests below rely on the same
    // method giving a reason.
    QCOMPARE(table->bodyStoreFailure(), QString());
    QCOMPARE(columns(), acquisitionColumns);
    QCOMPARE(rows("SELECT 1 FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
                  "'REQUESTRESPONSE_SEQ'")
                 .size(),
             1);
    // A second table on the same file changes nothing.
    table.reset();
    // The second newTable() overwrites handleName, so cleanup() would no longer know this
    // connection. The table was reset first because it holds a copy of the handle.
    QSqlDatabase::removeDatabase(handleName);
    newTable(2).reset();
    QCOMPARE(columns(), acquisitionColumns);
}

void TestCapturedTrafficStore::connectOnlyModeNeverCreatesAFile()
{
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^RR Firebird database target "));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^RR Firebird database missing in connect-only mode "
                                            "target .*A-1-DB\\.FDB$"));
    // Taken before the table is made, to show that a store that is missing leaves no Firebird
    // connection registered: the count may only grow by the SQLite handle.
    const QStringList before = QSqlDatabase::connectionNames();
    auto table = newTable(1);
    QVERIFY(!QFileInfo::exists(target()));
    QVERIFY(!table->bodyStore());
    QCOMPARE(QSqlDatabase::connectionNames().size(), before.size() + 1); // the sqlite handle
    // Without a store the call has to answer with an error result, since callers can't know
    // beforehand whether the file was there.
    QCOMPARE(table->previewLinkedRequestResponseBody(1, Store::Direction::Response, -1).message,
             QStringLiteral("RR body store is unavailable"));
}

void TestCapturedTrafficStore::olderTableGainsTheMissingColumns()
{
    // The unquoted sequence name is folded to upper case by Firebird, which gives the
    // REQUESTRESPONSE_SEQ that the create test looks up. The row inserted at the end shows whether
    // the upgrade keeps existing data.
    const QString oldTable = QStringLiteral(
        "CREATE SEQUENCE RequestResponse_seq;\n"
        "CREATE TABLE \"RequestResponse\" (\"ID\" INTEGER PRIMARY KEY, \"TimeStamp_UTC\" bigint, "
        "\"Request_Id\" bigint, \"Request_Raw_Headers\" BLOB SUB_TYPE 1, "
        "\"Request_Resource_Type_id\" INTEGER, \"Request_Navigation_Type_id\" INTEGER, "
        "\"Request_Request_Method\" BLOB SUB_TYPE 1, \"Request_Url\" BLOB SUB_TYPE 1, "
        "\"Request_First_Party_Url\" BLOB SUB_TYPE 1, \"Request_Initiator\" BLOB SUB_TYPE 1, "
        "\"Response_Raw_Headers\" BLOB SUB_TYPE 1, \"Response_Mime_Type\" BLOB SUB_TYPE 1, "
        "\"Response_Remote_Endpoint\" BLOB SUB_TYPE 1);\nCOMMIT;\n"
        "INSERT INTO \"RequestResponse\" (\"ID\", \"Request_Url\") VALUES (5, 'https://old/');");
    QString output;
    QVERIFY2(EmbeddedFirebird::createDatabase(target(), oldTable,
                                              QProcessEnvironment::systemEnvironment(), &output),
             qPrintable(output));
    // Create mode must find the file and leave out the seed copy; a copy would replace the old
    // row.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^RR Firebird database already exists target "));
    newTable(2).reset();
    QCOMPARE(columns(), acquisitionColumns);
    // The old row has to survive with its id and URL, so the missing columns must be added in
    // place and not by making the table anew.
    const QSqlRecord row = onlyRow();
    QCOMPARE(row.value("ID").toInt(), 5);
    QCOMPARE(row.value("Request_Url").toString(), QStringLiteral("https://old/"));
}

void TestCapturedTrafficStore::exchangeWithCaptureIdIsLinkedToItsStoredBodies()
{
    auto table = newTable(2);
    const QByteArray request("name=value");
    const QByteArray response(100000, 'r');
    // Both bodies are complete before the row exists, so the link has to be made when the row is
    // written. The text "17" is what joins them: it is the capture id of the exchange below, whose
    // redirect index is 0.
    QVERIFY(storeBody(*table, "17", Store::Direction::Request, request));
    QVERIFY(storeBody(*table, "17", Store::Direction::Response, response));
    table->AddSablonet(nullptr, newExchange(5, QStringLiteral("17"), 0));
    // The row is committed on the store's thread.
    QCOMPARE(table->flushRequestResponseBodies().code, Store::ErrorCode::Ok);
    const QSqlRecord row = onlyRow();
    QCOMPARE(row.value("Capture_Id").toString(), QStringLiteral("17"));
    QCOMPARE(row.value("Redirect_Index").toLongLong(), 0);
    // A linked body is kept in the body store alone; the data columns of the row stay NULL, unlike
    // those of an exchange without a capture id.
    QVERIFY(row.value("Request_Data").isNull());
    QVERIFY(row.value("Response_Data").isNull());
    // The lengths come from the store when it links the bodies.
    QCOMPARE(row.value("Request_Data_Length").toLongLong(), qint64(request.size()));
    QCOMPARE(row.value("Response_Data_Length").toLongLong(), qint64(response.size()));
    const qint64 rowId = row.value("ID").toLongLong();
    // With a limit of 0 the content is of no interest here; the code Ok is enough to show that
    // this row has a linked response body.
    const auto preview =
        table->previewLinkedRequestResponseBody(rowId, Store::Direction::Response, 0);
    QCOMPARE(preview.code, Store::ErrorCode::Ok);

    QList<QObject *> loaded;
    table->loadSablonet(nullptr, loaded);
    QCOMPARE(loaded.size(), 1);
    auto *exchange = qobject_cast<RequestResponse *>(loaded.first());
    QCOMPARE(exchange->responseBodySize(), qint64(response.size()));
    QCOMPARE(exchange->requestBodySize(), qint64(request.size()));
    // An invalid handle is enough, because the body comes from the table's own store and not from
    // the database passed in.
    QSqlDatabase none;
    table->loadResponseData(none, exchange);
    // The comparison allows for a loaded body that is cut at 262144 bytes. This one has 100000, so
    // left() returns it unchanged and the entire body is expected.
    QCOMPARE(exchange->responseBody(), response.left(262144));
    // The file is named after the uid of the exchange, with the suffix for its MIME type, and has
    // to hold the complete body.
    const QString file = table->getDataFile(exchange, dir->path());
    QCOMPARE(file, dir->filePath(exchange->uid + QStringLiteral(".svg")));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), response);
}

void TestCapturedTrafficStore::exchangeWithoutCaptureIdIsPairedWithItsBodies_data()
{
    // Each letter is one step: q hands over the request body, r the response body and e the
    // exchange.
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("requestWritten");
    QTest::newRow("request body, exchange, response body") << "qer" << true;
    // No request body ever comes, and the row is written all the same: the response body alone
    // completes an exchange.
    QTest::newRow("response body, exchange") << "re" << false;
    QTest::newRow("exchange, request body, response body") << "eqr" << true;
    // A request body that comes after the row is never written.
    QTest::newRow("exchange, response body, request body") << "erq" << false;
}

void TestCapturedTrafficStore::exchangeWithoutCaptureIdIsPairedWithItsBodies()
{
    QFETCH(QString, order);
    QFETCH(bool, requestWritten);
    auto table = newTable(2);
    // The lengths are given because of the zero bytes inside: without them QByteArray would stop
    // at the first one and "req\0body" would have 3 bytes and not 8. The data columns have to keep
    // such bytes, and the 0xff of the response, unchanged.
    const QByteArray request("req\0body", 8);
    const QByteArray response("resp\0body\xff", 10);
    for (const QChar step : order) {
        if (step == 'q')
            table->AddRequestData(9, 11, 22, request);
        else if (step == 'r')
            table->AddResponseBody(nullptr, 9, 11, 22, response);
        else
            table->AddSablonet(nullptr, newExchange(9));
    }
    // In each of the four orders the exchange has stopped waiting once both it and its response
    // body have arrived. A request body is not waited for.
    QCOMPARE(table->pendingExchangeCount(), 0);
    QCOMPARE(table->flushRequestResponseBodies().code, Store::ErrorCode::Ok);
    const QSqlRecord row = onlyRow();
    // For "re" and "erq" no request body was there when the row was written, so the column reads
    // as empty and its length is 0.
    const QByteArray expectedRequest = requestWritten ? request : QByteArray();
    QCOMPARE(row.value("Request_Data").toByteArray(), expectedRequest);
    QCOMPARE(row.value("Request_Data_Length").toLongLong(), qint64(expectedRequest.size()));
    QCOMPARE(row.value("Response_Data").toByteArray(), response);
    QCOMPARE(row.value("Response_Data_Length").toLongLong(), qint64(response.size()));
    // The missing capture id and the redirect index of -1 are stored as NULL, not as an empty text
    // or as -1.
    QVERIFY(row.value("Capture_Id").isNull());
    QVERIFY(row.value("Redirect_Index").isNull());
    // In "erq" the row is already written when the request body arrives, so the body stays behind,
    // waiting for another exchange with its key. In the other orders it was used or never came.
    QCOMPARE(table->pendingRequestBodyCount(), order == "erq" ? 1 : 0);
}

void TestCapturedTrafficStore::exchangeStillWaitingForItsBodyIsWrittenOnStop()
{
    auto table = newTable(2);
    table->AddRequestData(9, 11, 22, QByteArray("form=1"));
    // The QPointer becomes null when the table's deletion of the exchange takes effect, which
    // shows that the table took it over.
    QPointer<RequestResponse> exchange = newExchange(9);
    table->AddSablonet(nullptr, exchange);
    // The response body is missing, so the exchange is held in memory and the file has no row yet.
    QVERIFY(rows("SELECT * FROM \"RequestResponse\"").isEmpty());
    // Destroying the table writes the exchange that still waits, with the request body that is
    // there and a response length of 0.
    table.reset();
    deliverDeferred();
    QVERIFY(exchange.isNull());
    const QSqlRecord row = onlyRow();
    QCOMPARE(row.value("Request_Id").toLongLong(), 9);
    QCOMPARE(row.value("Request_Data").toByteArray(), QByteArray("form=1"));
    QCOMPARE(row.value("Response_Data_Length").toLongLong(), 0);
}

void TestCapturedTrafficStore::secondExchangeOfAKeyIsNotLost()
{
    auto table = newTable(2);
    table->AddSablonet(nullptr, newExchange(9));
    // Both exchanges have the key 9, 11, 22 and only one can wait under it. The second pushes out
    // the first, which is written without a body; the response that follows belongs to the second.
    table->AddSablonet(nullptr, newExchange(9));
    table->AddResponseBody(nullptr, 9, 11, 22, QByteArray("body"));
    QCOMPARE(table->flushRequestResponseBodies().code, Store::ErrorCode::Ok);
    const auto all = rows("SELECT \"Response_Data\" FROM \"RequestResponse\" ORDER BY \"ID\"");
    QCOMPARE(all.size(), 2);
    // The ids follow the order of handing over, so the first row is the exchange that was pushed
    // out.
    QCOMPARE(all.at(0).value(0).toByteArray(), QByteArray());
    QCOMPARE(all.at(1).value(0).toByteArray(), QByteArray("body"));
}

void TestCapturedTrafficStore::cancelledExchangeIsNotWritten()
{
    auto table = newTable(2);
    QPointer<RequestResponse> exchange = newExchange(9);
    table->AddSablonet(nullptr, exchange);
    // Cancelling takes the waiting exchange out of the table and frees it. The body that comes
    // late then finds no exchange to complete, so it must not produce a row.
    table->cancelPendingRequest(9, 11, 22);
    table->AddResponseBody(nullptr, 9, 11, 22, QByteArray("late"));
    deliverDeferred();
    QVERIFY(exchange.isNull());
    // The table is destroyed before the check because that would write an exchange still waiting,
    // as the stop test above shows. Only then does an empty table prove that the cancelled one is
    // gone.
    table.reset();
    QVERIFY(rows("SELECT * FROM \"RequestResponse\"").isEmpty());
}

void TestCapturedTrafficStore::exchangeFromAnotherThreadIsWrittenOnTheOwnerThread()
{
    auto table = newTable(2);
    // The exchange is made on the worker and has no parent, so it can be moved to the thread of
    // the table. Its capture id means it need not wait for a body.
    QThread *worker = QThread::create([&] {
        table->AddSablonet(nullptr, newExchange(3, QStringLiteral("44"), 2));
    });
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    // wait() blocked this thread without running its event loop, so the exchange is still queued
    // here and no row can exist yet.
    QVERIFY(rows("SELECT * FROM \"RequestResponse\"").isEmpty());
    // QTRY_COMPARE runs the event loop while it polls. That lets the owner thread take the queued
    // exchange and gives the store's thread time to commit it.
    QTRY_COMPARE(rows("SELECT * FROM \"RequestResponse\"").size(), 1);
    QCOMPARE(onlyRow().value("Redirect_Index").toLongLong(), 2);
}

// Rows handed over while a sink thread keeps the store busy with bodies are all
// committed in the order they were handed over, each linked to its body whether the
// body was finished before or after the row.
void TestCapturedTrafficStore::rowsKeepTheirOrderWhileBodiesAreStored()
{
    constexpr int Exchanges = 240;
    // Sizes vary from 1000 to 150999 bytes so that bodies take unequal time to store. For i = 1 it
    // gives 8919 bytes of 'b', for i = 20 it gives 158380 % 150000 + 1000 = 9380 bytes of 'u'. The
    // checks call it again to get the expected body.
    const auto bodyOf = [](int i) {
        return QByteArray(1000 + (i * 7919) % 150000, char('a' + i % 26));
    };
    // Two of three exchanges have a capture id and a body from the sink thread, 160 in all; the 80
    // with i divisible by 3 carry their bodies in the row.
    const auto captured = [](int i) { return i % 3 != 0; };
    auto table = newTable(2);
    // Written only by the sink thread and read here after wait() has returned, so it needs no
    // lock.
    bool stored = true;
    QThread *sinks = QThread::create([&] {
        for (int i = 0; i < Exchanges; ++i) {
            // storeBody() stands before the && so that it still runs after an earlier failure; the
            // other way round, one failed body would keep the rest from being stored.
            if (captured(i))
                stored = storeBody(*table, QString::number(5000 + i), Store::Direction::Response,
                                   bodyOf(i))
                         && stored;
        }
    });
    sinks->start();
    for (int i = 0; i < Exchanges; ++i) {
        if (captured(i)) {
            // The capture id is the one the sink thread uses for the same i, "5001" for i = 1.
            // Whether that body is finished by now depends on the threads, and either case has to
            // work.
            table->AddSablonet(nullptr, newExchange(quint32(i), QString::number(5000 + i), 0));
            continue;
        }
        // Both bodies come before the exchange, so it is complete when handed over and takes its
        // place in the order at once. Handed over before its response body, it would wait, and
        // later rows could overtake it.
        table->AddRequestData(i, 11, 22, QByteArray("q") + QByteArray::number(i));
        table->AddResponseBody(nullptr, i, 11, 22, bodyOf(i));
        table->AddSablonet(nullptr, newExchange(quint32(i)));
    }
    // Every row handed over is committed once stop() returns, bodies still coming.
    table->stop();
    const QString order = QStringLiteral("SELECT \"Request_Id\" FROM \"RequestResponse\" ORDER BY \"ID\"");
    // The sink thread may still be writing, so only the number of rows and their order are checked
    // here; lengths and links are checked after it has ended.
    const auto committed = rows(order);
    QCOMPARE(committed.size(), Exchanges);
    for (int i = 0; i < Exchanges; ++i)
        QCOMPARE(committed.at(i).value(0).toInt(), i);
    // A row committed before its body gets its length when the body is finished and linked. The
    // checks below therefore need the sink thread to have ended.
    QVERIFY(sinks->wait(60000));
    delete sinks;
    QVERIFY(stored);
    const auto all = rows(QStringLiteral(
        "SELECT \"Request_Id\", \"Capture_Id\", \"Response_Data_Length\", \"Request_Data\", "
        "\"Response_Data\", \"ID\" FROM \"RequestResponse\" ORDER BY \"ID\""));
    QCOMPARE(all.size(), Exchanges);
    for (int i = 0; i < Exchanges; ++i) {
        const QSqlRecord &row = all.at(i);
        QCOMPARE(row.value(0).toInt(), i);
        QCOMPARE(row.value(2).toLongLong(), qint64(bodyOf(i).size()));
        if (!captured(i)) {
            QVERIFY(row.value(1).isNull());
            QCOMPARE(row.value(3).toByteArray(), QByteArray("q") + QByteArray::number(i));
            QCOMPARE(row.value(4).toByteArray(), bodyOf(i));
            continue;
        }
        QCOMPARE(row.value(1).toString(), QString::number(5000 + i));
        // The limit of 1048576 bytes is above the 150999 that bodyOf() can reach, so the preview
        // holds the entire body. The table has been stopped by now; its store still has to answer.
        const auto preview = table->previewLinkedRequestResponseBody(
            row.value(5).toLongLong(), Store::Direction::Response, 1 << 20);
        QCOMPARE(preview.code, Store::ErrorCode::Ok);
        QCOMPARE(preview.data, bodyOf(i));
    }
}

void TestCapturedTrafficStore::storedExchangeLoadsBackAsItWasCaptured()
{
    auto table = newTable(2);
    // A twin of the exchange that is handed over, kept for the comparison, because the table frees
    // the one it gets.
    std::unique_ptr<RequestResponse> original(newExchange(4000000000U));
    // The id does not fit into 31 bits: as qint32 it becomes 4000000000 - 4294967296 = -294967296.
    // The bodies are keyed with this signed value and the exchange with the unsigned one, so they
    // only meet if the table brings both to the same form, and the id has to load back as
    // 4000000000.
    table->AddRequestData(qint32(4000000000U), 11, 22, QByteArray("q"));
    table->AddResponseBody(nullptr, qint32(4000000000U), 11, 22, QByteArray("response"));
    table->AddSablonet(nullptr, newExchange(4000000000U));
    QList<QObject *> loaded;
    // There is no flush before this, so loading has to include the row that was just handed over.
    table->loadSablonet(nullptr, loaded);
    QCOMPARE(loaded.size(), 1);
    auto *exchange = qobject_cast<RequestResponse *>(loaded.first());
    QCOMPARE(exchange->id(), original->id());
    QCOMPARE(exchange->requestTimeStamp(), original->requestTimeStamp());
    QCOMPARE(exchange->requestUrl(), original->requestUrl());
    QCOMPARE(exchange->requestMethod(), original->requestMethod());
    QCOMPARE(exchange->requestRawHeaders(), original->requestRawHeaders());
    QCOMPARE(exchange->requestResourceTypeId(), 3);
    QCOMPARE(exchange->requestNavigationTypeId(), 1);
    QCOMPARE(exchange->firstPartyUrl, original->firstPartyUrl);
    QCOMPARE(exchange->initiator, original->initiator);
    QCOMPARE(exchange->requestTime, 11);
    QCOMPARE(exchange->responseTime, 22);
    QCOMPARE(exchange->responseMimeType(), original->responseMimeType());
    QCOMPARE(exchange->responseRawHeaders(), original->responseRawHeaders());
    QCOMPARE(exchange->statusCode(), original->statusCode());
    QCOMPARE(exchange->remoteAddress(), original->remoteAddress());
    // The NULL columns turn back into the values the exchange had: -1 for the redirect index and
    // an empty capture id.
    QCOMPARE(exchange->redirectIndex(), -1);
    QVERIFY(exchange->captureId().isEmpty());
    QCOMPARE(exchange->requestBodySize(), 1);
    QCOMPARE(exchange->responseBodySize(), 8);
    QVERIFY(exchange->rowId > 0);
    QSqlDatabase none;
    table->loadResponseData(none, exchange);
    QCOMPARE(exchange->responseBody(), QByteArray("response"));
    // loadSablonet() gives new objects without keeping them, so the caller deletes them.
    qDeleteAll(loaded);
}

void TestCapturedTrafficStore::urlsAreStoredAsRequested_data()
{
    QTest::addColumn<QString>("column");
    QTest::addColumn<QString>("url");
    // Each URL holds escapes that must not be resolved. In the last one a decoded %2F would add a
    // path segment, and a decoded %23 would start a fragment.
    const QList<std::pair<const char *, const char *>> urls{
        {"space in the path and the query", "https://example.org/a%20b/c?q=x%20y"},
        {"non-ASCII", "https://example.org/%C3%A4?m=%E2%9C%93"},
        {"encoded delimiters", "https://example.org/a%2Fb?q=%26%3D%23"}};
    // Three columns with three URLs each give nine rows, so a column written in a different way
    // from the others is noticed by name.
    for (const char *column : {"Request_Url", "Request_First_Party_Url", "Request_Initiator"}) {
        for (const auto &[name, url] : urls)
            QTest::addRow("%s, %s", column, name) << QString::fromLatin1(column)
                                                  << QString::fromLatin1(url);
    }
}

// Every URL of a row in the form the engine reported it, as the HAR has it.
void TestCapturedTrafficStore::urlsAreStoredAsRequested()
{
    QFETCH(QString, column);
    QFETCH(QString, url);
    auto table = newTable(2);
    RequestResponse *exchange = newExchange(6, QStringLiteral("61"), 0);
    if (column == QLatin1String("Request_Url"))
        exchange->setRequestUrl(QUrl(url));
    else if (column == QLatin1String("Request_First_Party_Url"))
        exchange->firstPartyUrl = QUrl(url);
    else
        exchange->initiator = QUrl(url);
    table->AddSablonet(nullptr, exchange);
    table.reset();
    // The text is compared, not a QUrl. The default QUrl::toString() would turn a%20b into "a b"
    // and %C3%A4 into a letter, so the table has to write the encoded form.
    QCOMPARE(onlyRow().value(column).toString(), url);
}

void TestCapturedTrafficStore::legacyBodyIsExportedToItsBodyFile()
{
    auto table = newTable(2);
    const QByteArray body("<svg/>");
    // Without a capture id the response is kept in the row itself, so getDataFile() has to take
    // the content from there and not from a linked body.
    table->AddResponseBody(nullptr, 9, 11, 22, body);
    table->AddSablonet(nullptr, newExchange(9));
    QList<QObject *> loaded;
    table->loadSablonet(nullptr, loaded);
    QCOMPARE(loaded.size(), 1);
    auto *exchange = qobject_cast<RequestResponse *>(loaded.first());
    const QString file = table->getDataFile(exchange, dir->path());
    QCOMPARE(file, dir->filePath(exchange->uid + QStringLiteral(".svg")));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), body);
    // With a size of 0 there is nothing to export and the path has to be empty, although the file
    // of the call above still exists.
    exchange->setResponseBodySize(0);
    QVERIFY(table->getDataFile(exchange, dir->path()).isEmpty());
    qDeleteAll(loaded);
}

void TestCapturedTrafficStore::openFailureReportsAndStopsTheTable()
{
    QFile garbage(target());
    // A file is at the place of the store but is no database. Create mode must not take it for a
    // missing store and copy the seed over it.
    QVERIFY(garbage.open(QIODevice::WriteOnly));
    garbage.write(QByteArray(4096, 'x'));
    garbage.close();
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^RR Firebird connection failed database .*"
                                            "A-1-DB\\.FDB exists true size 4096 "));
    auto table = newTable(2);
    QVERIFY(!table->bodyStore());
    QPointer<RequestResponse> exchange = newExchange(1, QStringLiteral("5"), 0);
    // The table has no store to write to but still takes over the exchange and has to free it;
    // otherwise each exchange of the recording would stay in memory.
    table->AddSablonet(nullptr, exchange);
    deliverDeferred();
    QVERIFY(exchange.isNull());
    QCOMPARE(table->flushRequestResponseBodies().code, Store::ErrorCode::Unavailable);
    // The file keeps its size, so the failed open has neither replaced nor extended it.
    QCOMPARE(QFileInfo(target()).size(), 4096);
    const QString failure = table->bodyStoreFailure();
    // The reason is made of the path, the error of the open and the closing note that no exchange
    // is kept. The middle part varies, so only the start and the end are compared.
    QVERIFY2(failure.startsWith(QStringLiteral("the store %1 could not be opened: ")
                                    .arg(QFileInfo(target()).absoluteFilePath())),
             qPrintable(failure));
    QVERIFY2(failure.endsWith(StoredNothing), qPrintable(failure));
}

void TestCapturedTrafficStore::storeThatCannotBeMadeSaysWhy_data()
{
    QTest::addColumn<QString>("obstacle");
    QTest::newRow("seed missing") << "seed missing";
    QTest::newRow("disk full") << "file size limit";
    QTest::newRow("read-only folder") << "read-only folder";
}

// The seed copy fails for real; the table says why it holds no store.
void TestCapturedTrafficStore::storeThatCannotBeMadeSaysWhy()
{
    QFETCH(QString, obstacle);
    QTemporaryDir noSeed;
    const QString installation = FileSystemUtil::InstallDataDir;
    rlimit limit{};
    getrlimit(RLIMIT_FSIZE, &limit);
    // Runs twice: directly after the table is made, and again through the guard, which also covers
    // a skip or a check that fails earlier. Setting the same values again changes nothing. Without
    // it the limit, the install folder or the permissions would carry over to later tests and to
    // the removal of the folder.
    const auto restore = [&] {
        setrlimit(RLIMIT_FSIZE, &limit);
        FileSystemUtil::InstallDataDir = installation;
        QFile::setPermissions(dir->path(),
                              QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner);
    };
    const auto restoreOnExit = qScopeGuard(restore);
    if (obstacle == QStringLiteral("seed missing")) {
        // The seed is looked up below the install folder, so an empty folder there makes it
        // missing.
        FileSystemUtil::InstallDataDir = noSeed.path();
    } else if (obstacle == QStringLiteral("read-only folder")) {
        if (geteuid() == 0)
            QSKIP("folder permissions do not bind the superuser");
        QVERIFY(QFile::setPermissions(dir->path(), QFile::ReadOwner | QFile::ExeOwner));
    } else {
        // Writing beyond the size limit raises SIGXFSZ, which ends the process by default.
        // Ignored, the signal leaves a plain write error, as a full disk would give, that the copy
        // can report.
        signal(SIGXFSZ, SIG_IGN);
        rlimit small = limit;
        // Only the soft limit is lowered. The hard limit stays as it was, so restore() can raise
        // the soft one again without special rights.
        small.rlim_cur = 4096;
        QVERIFY(setrlimit(RLIMIT_FSIZE, &small) == 0);
    }
    // Read before restore(), because the path depends on the install folder that is set at this
    // moment and the message has to name that one.
    const QString seed = FirebirdRuntime::seedDatabasePath();
    auto table = newTable(2);
    // Undone before the checks, since the size limit binds the entire process and not only the
    // copy.
    restore();
    QVERIFY(!table->bodyStore());
    // The message names a file ending in ".creating" as the target of the copy, so a copy that
    // breaks off must leave no file under the final name that a later start could take for a
    // store.
    QVERIFY(!QFileInfo::exists(target()));
    const QString failure = table->bodyStoreFailure();
    const QString expected = QStringLiteral("the seed database %1 could not be copied to %2: ")
                                 .arg(QFileInfo(seed).absoluteFilePath(),
                                      QFileInfo(target()).absoluteFilePath()
                                          + QStringLiteral(".creating"));
    QVERIFY2(failure.startsWith(expected), qPrintable(failure));
    QVERIFY2(failure.endsWith(StoredNothing), qPrintable(failure));
    // Start and end alone would also match a message without a cause. The text has to be longer
    // than both together, so something must stand between them.
    QVERIFY2(failure.size() > expected.size() + StoredNothing.size(), qPrintable(failure));
}

// Without its body store the acquisition database stays ready for the rest
// and says why no body is captured.
void TestCapturedTrafficStore::acquisitionGoesOnWithoutItsBodyStore()
{
    QTemporaryDir noSeed;
    const QString installation = FileSystemUtil::InstallDataDir;
    const auto restore = qScopeGuard([&] { FileSystemUtil::InstallDataDir = installation; });
    FileSystemUtil::InstallDataDir = noSeed.path();
    // The install folder already points to the empty folder here, so the seed copy of this create
    // call fails.
    auto database = AcquisitionDatabase::create(sqlitePath(), QStringLiteral("A-1"), 2, false);
    QVERIFY2(database->isReady(), qPrintable(database->lastError()));
    QVERIFY2(database->bodyCaptureFailure().contains(QStringLiteral("could not be copied")),
             qPrintable(database->bodyCaptureFailure()));
    // A caller that tries to capture a body anyway gets a result code it can act on.
    QCOMPARE(database->beginRequestResponseBody(Store::BodyKey{"1", Store::Direction::Request,
                                                               0, 0},
                                                -1, QStringLiteral("whole"))
                 .code,
             Store::ErrorCode::Unavailable);
    database->Close();
    // Once closed, the database reports no capture failure any more, so the reason has to be read
    // before Close().
    QCOMPARE(database->bodyCaptureFailure(), QString());
}

void TestCapturedTrafficStore::acquisitionDatabaseHandsExchangesToTheStore()
{
    auto database = AcquisitionDatabase::create(sqlitePath(), QStringLiteral("A-1"), 2, false);
    QVERIFY2(database->isReady(), qPrintable(database->lastError()));
    QPointer<RequestResponse> parented;
    QThread *worker = QThread::create([&] {
        // Made on the worker and without a parent, so the database can take it over although it
        // belongs to another thread.
        database->AddRequestResponse(newExchange(1, QStringLiteral("8"), 0));
        QObject owner;
        parented = newExchange(2, QStringLiteral("9"), 0);
        // An object with a parent can't be moved to another thread, so the database has to refuse
        // this one with the critical message expected below.
        parented->QObject::setParent(&owner);
        database->AddRequestResponse(parented);
        // Undone before owner goes out of scope, since its destructor would delete the exchange as
        // its child.
        parented->QObject::setParent(nullptr);
    });
    QTest::ignoreMessage(QtCriticalMsg, "AcquisitionDatabase::AddRequestResponse rejected a "
                                        "request from a foreign owner thread");
    worker->start();
    QVERIFY(worker->wait(10000));
    delete worker;
    // The accepted exchange is written only after this thread's event loop has run, hence the
    // polling. The id checked next shows that it is the first exchange and not the refused one.
    QTRY_COMPARE(rows("SELECT \"Request_Id\" FROM \"RequestResponse\"").size(), 1);
    QCOMPARE(onlyRow().value("Request_Id").toLongLong(), 1);
    QList<QObject *> loaded;
    database->LoadRR(loaded);
    QCOMPARE(loaded.size(), 1);
    qDeleteAll(loaded);
    database->Close();
}

void TestCapturedTrafficStore::closedAcquisitionDatabaseRefusesTraffic()
{
    auto database = AcquisitionDatabase::create(sqlitePath(), QStringLiteral("A-1"), 2, false);
    QVERIFY(database->isReady());
    database->Close();
    // The code and message tell a caller that the store is gone, and the body id of -1 that no
    // body belongs to the result.
    const Store::Result result = database->appendRequestResponseBodyChunk(
        Store::BodyKey{"1", Store::Direction::Request, 0, 0}, 0, 0, QByteArray("x"));
    QCOMPARE(result.code, Store::ErrorCode::Unavailable);
    QCOMPARE(result.message, QStringLiteral("acquisition RR body store is unavailable"));
    QCOMPARE(result.bodyId, -1);
    QPointer<RequestResponse> exchange = newExchange(1);
    QTest::ignoreMessage(QtWarningMsg, "AcquisitionDatabase::AddRequestResponse ignored because "
                                       "the database is closed");
    // A closed database still takes over what it is given: the exchange is not written, but it has
    // to be freed.
    database->AddRequestResponse(exchange);
    deliverDeferred();
    QVERIFY(exchange.isNull());
    QTest::ignoreMessage(QtWarningMsg, "AcquisitionDatabase::AddRequestData ignored because the "
                                       "database is closed");
    database->AddRequestData(1, 0, 0, std::string("x"));
    QTest::ignoreMessage(QtWarningMsg,
                         "AcquisitionDatabase::LoadRR ignored because the database is closed");
    QList<QObject *> loaded;
    database->LoadRR(loaded);
    QVERIFY(loaded.isEmpty());
}

void TestCapturedTrafficStore::storeWorksThroughAFirebirdServer()
{
    FirebirdServer server;
    QVERIFY2(server.isRunning(), qPrintable(server.errorString()));
    const QString file = server.createDatabase(QStringLiteral("S-1-DB.FDB"));
    QVERIFY(!file.isEmpty());
    // The server's user may create what the store needs, as an installation grants it.
    const QString user = server.user();
    QString output;
    // The grants are made as SYSDBA because the server's user can't give itself these rights.
    // arg() puts the user name in at each %2.
    QVERIFY2(EmbeddedFirebird::runIsql(
                 QStringLiteral("CONNECT '%1' USER 'SYSDBA';\n"
                                "GRANT CREATE TABLE TO USER %2;\n"
                                "GRANT CREATE SEQUENCE TO USER %2;\n"
                                "GRANT CREATE PROCEDURE TO USER %2;\n"
                                "GRANT CREATE VIEW TO USER %2;\n"
                                "COMMIT;\n")
                     .arg(file, user),
                 QProcessEnvironment::systemEnvironment(), &output),
             qPrintable(output));
    // The table gets no host or user as an argument; the connection data reach it through the
    // settings, which initTestCase() placed in the temporary folder.
    QSettings settings;
    settings.setValue("Firebird/host", "127.0.0.1");
    settings.setValue("Firebird/port", server.port());
    settings.setValue("Firebird/user", server.user());
    settings.setValue("Firebird/password", server.password());
    settings.sync();
    {
        // The table derives the store's path from this one, so the SQLite file needs the folder
        // and base name of the database the server made. For S-1-DB.sqlite that is S-1-DB.FDB.
        const QString sqlite = QFileInfo(file).path() + QStringLiteral("/S-1-DB.sqlite");
        // The table lives in a block of its own, so it has closed its connection to the server
        // before the settings are removed.
        TableRequestResponse table(acquisitionHandle(sqlite), 2);
        QVERIFY(table.bodyStore() && table.bodyStore()->isReady());
        const QByteArray body("served body");
        QVERIFY(storeBody(table, "21", Store::Direction::Response, body));
        table.AddSablonet(nullptr, newExchange(6, QStringLiteral("21"), 0));
        QList<QObject *> loaded;
        table.loadSablonet(nullptr, loaded);
        QCOMPARE(loaded.size(), 1);
        auto *exchange = qobject_cast<RequestResponse *>(loaded.first());
        QSqlDatabase none;
        table.loadResponseData(none, exchange);
        QCOMPARE(exchange->responseBody(), body);
        qDeleteAll(loaded);
    }
    // Removes the whole group, so that connections made after this test do not go to a server that
    // has ended with it.
    settings.remove("Firebird");
    settings.sync();
}

// Runs the tests with a QCoreApplication and no GUI. The application object is needed for the
// event loop that QTRY_COMPARE runs and for the posted events that deliverDeferred() sends.
QTEST_GUILESS_MAIN(TestCapturedTrafficStore)
#include "tst_capturedtrafficstore.moc"
