#include "database/requestresponse.h"
#include "database/capturedtraffic/tablerequestresponse.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "alerts/alerts.h"
#include "workspace/workspacedatabase.h"

#include "embeddedfirebird.h"
#include "firebirdworkspace.h"
#include "logcapture.h"
#include "storedbody.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QSignalSpy>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>

#include <memory>

using Store = RequestResponseBodyStore;

namespace {

const QStringList workspaceColumns = {
    "ID", "TimeStamp_UTC", "Request_Id", "Request_Raw_Headers", "Request_Resource_Type_id",
    "Request_Navigation_Type_id", "Request_Request_Method", "Request_Url",
    "Request_First_Party_Url", "Request_Initiator", "Response_Raw_Headers",
    "Response_Mime_Type", "Response_Remote_Endpoint", "Tab_ID", "Response_Data",
    "Response_Data_Length", "Request_Data", "Request_Data_Length", "Request_Time",
    "Response_Time", "Capture_Id", "Redirect_Index", "Target", "UID"};

const QString tabA = QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000001}");
const QString tabB = QStringLiteral("{bbbbbbbb-0000-0000-0000-000000000002}");
const QString resource = QStringLiteral("{cccccccc-0000-0000-0000-000000000003}");

RequestResponse *newExchange(quint32 id, const QString &tab, qint64 requestTime = 11,
                             const QString &url = QStringLiteral("https://example.org/a?b=c"))
{
    auto *exchange = new RequestResponse(
        id, QStringLiteral("Accept: */*"), 3, 1, QStringLiteral("POST"), QUrl(url),
        QUrl(QStringLiteral("https://example.org/")), QUrl(QStringLiteral("https://init.test/")),
        requestTime, 22, QStringLiteral("target-%1").arg(id));
    exchange->setRequestTimeStamp(1700000000000 + id);
    exchange->setResponseMimeType(QStringLiteral("image/png"));
    exchange->setResponseRawHeaders(QStringLiteral("HTTP/1.1 200 OK\nContent-Type: x"));
    exchange->setRemoteAddress(QUrl(QStringLiteral("http://192.0.2.1:443")));
    exchange->tabKey = tab;
    exchange->resourceKey = resource;
    return exchange;
}

void deliverDeferred()
{
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

RequestResponse *exchangeAt(const QVariantList &list, int index)
{
    return qobject_cast<RequestResponse *>(list.at(index).value<QObject *>());
}

} // namespace

// The captured-traffic table of a workspace on a real (embedded) Firebird database.
class TestWorkspaceTraffic : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir appData;
    // A new workspace for every test, made from the build's seed as a host makes it.
    std::unique_ptr<FirebirdWorkspace> fixture;
    WorkspaceDatabase *workspace = nullptr;
    std::unique_ptr<Alerts> alertList;
    QPointer<TableRequestResponse> table;

    QList<QSqlRecord> rows(const QString &sql = QStringLiteral(
                               "SELECT * FROM \"RequestResponse\" ORDER BY \"ID\""))
    {
        return rowsOf(*workspace->db(), sql);
    }

    static QList<QSqlRecord> rowsOf(const QSqlDatabase &database, const QString &sql)
    {
        QList<QSqlRecord> result;
        QSqlQuery query(database);
        if (!query.exec(sql))
            qWarning() << "check query failed" << query.lastError().text();
        while (query.next())
            result << query.record();
        return result;
    }

    int scalar(const QString &sql) { return rows(sql).value(0).value(0).toInt(); }

    int tabRowId(const QString &uid)
    {
        return scalar(QStringLiteral("SELECT \"ID\" FROM \"Tab\" WHERE \"UID\" = '%1'").arg(uid));
    }

    QStringList columns() { return columnsOf(*workspace->db()); }

    static QStringList columnsOf(const QSqlDatabase &database)
    {
        QStringList names;
        const QString sql = QStringLiteral(
            "SELECT TRIM(RDB$FIELD_NAME) FROM RDB$RELATION_FIELDS WHERE "
            "RDB$RELATION_NAME = 'RequestResponse' ORDER BY RDB$FIELD_POSITION");
        for (const QSqlRecord &record : rowsOf(database, sql))
            names << record.value(0).toString();
        return names;
    }

    // Records one exchange without capture id with both bodies.
    void record(quint32 id, const QString &tab, qint64 requestTime = 11,
                const QString &url = QStringLiteral("https://example.org/a?b=c"))
    {
        table->AddRequestData(id, requestTime, 22, QByteArray("q") + QByteArray::number(id));
        table->AddQuilnol(newExchange(id, tab, requestTime, url), "1.0", "case", QString(), false,
                          nullptr, nullptr);
        table->AddResponseBody(id, requestTime, 22, QByteArray("r") + QByteArray::number(id),
                               QString(), false, nullptr, nullptr, "1.0", "case");
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void constructionCreatesTheWorkspaceSchema();
    void olderTableGainsTheWorkspaceColumns();
    void unusableParentStopsTheTable_data();
    void unusableParentStopsTheTable();
    void exchangeIsPairedWithItsBodiesAndItsTab_data();
    void exchangeIsPairedWithItsBodiesAndItsTab();
    void exchangeWithCaptureIdIsLinkedToItsStoredBodies();
    void secondExchangeOfAKeyIsNotLost();
    void tabThatCannotBeMadeLeavesTheRowWithoutTab();
    void deletingATabDeletesItsRows();
    void cancelledKeyIsRefused();
    void partsFromAnotherThreadAreWrittenOnTheOwnerThread();
    void loadReadsTheRowsOfOneTab();
    void loadOfAnUnknownTabCreatesNothing();
    void eraseDeletesTheRowsOfOneTabOrAll_data();
    void eraseDeletesTheRowsOfOneTabOrAll();
    void queriesByUidAndUrl();
    void liveListCollectsRecordedExchanges_data();
    void liveListCollectsRecordedExchanges();
    void foreignThreadExchangeIsNotLive();
    void stopWritesQueuedAndWaitingExchanges();
    void stoppedTableRefusesWorkSilently();
    void workspaceStopStopsTheTable();
    void dumpedExchangeComesBackToTheLiveList();
    void stopWaitsForDumpsAndReleasesTheirExchanges();
    void textExtractionRunsOnTheMainThread();
    void alertListIsTheGivenOne();
};

void TestWorkspaceTraffic::initTestCase()
{
    QVERIFY(appData.isValid());
    FileSystemUtil::AppDataDir = appData.path();
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
}

void TestWorkspaceTraffic::init()
{
    fixture = std::make_unique<FirebirdWorkspace>();
    alertList = std::make_unique<Alerts>();
    QVERIFY(fixture->open(nullptr, alertList.get()));
    workspace = fixture->database();
    table = qobject_cast<TableRequestResponse *>(workspace->requestResponse());
    QVERIFY(table);
    QVERIFY(!table->isStopped());
}

void TestWorkspaceTraffic::cleanup()
{
    delete table.data();
    deliverDeferred();
    fixture.reset();
    workspace = nullptr;
    alertList.reset();
}

void TestWorkspaceTraffic::constructionCreatesTheWorkspaceSchema()
{
    QCOMPARE(columns(), workspaceColumns);
    QVERIFY(table->bodyStore());
    QVERIFY2(table->bodyStore()->isReady(), qPrintable(table->bodyStore()->lastError()));
    QCOMPARE(scalar("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
                    "'REQUESTRESPONSE_SEQ'"),
             1);
    // A second table on the same workspace changes nothing and has its own connection.
    TableRequestResponse second(nullptr, workspace);
    QVERIFY(!second.isStopped());
    QCOMPARE(columns(), workspaceColumns);
    QCOMPARE(QSqlDatabase::connectionNames()
                 .filter(QStringLiteral("ConnectionNameTableRequestResponse_"))
                 .size(),
             2);
}

void TestWorkspaceTraffic::olderTableGainsTheWorkspaceColumns()
{
    FirebirdWorkspace older;
    QVERIFY(EmbeddedFirebird::createDatabase(
        older.filePath(),
        "CREATE TABLE \"RequestResponse\" (\"ID\" INTEGER PRIMARY KEY, "
        "\"TimeStamp_UTC\" bigint, \"Request_Id\" bigint, "
        "\"Request_Raw_Headers\" BLOB SUB_TYPE 1, \"Request_Resource_Type_id\" INTEGER, "
        "\"Request_Navigation_Type_id\" INTEGER, \"Request_Request_Method\" BLOB SUB_TYPE 1, "
        "\"Request_Url\" BLOB SUB_TYPE 1, \"Request_First_Party_Url\" BLOB SUB_TYPE 1, "
        "\"Request_Initiator\" BLOB SUB_TYPE 1, \"Response_Raw_Headers\" BLOB SUB_TYPE 1, "
        "\"Response_Mime_Type\" BLOB SUB_TYPE 1, "
        "\"Response_Remote_Endpoint\" BLOB SUB_TYPE 1, \"Tab_ID\" INTEGER);\n"
        "INSERT INTO \"RequestResponse\" (\"ID\", \"Request_Id\") VALUES (1, 7);"));
    QVERIFY(older.open());
    const QSqlDatabase &connection = *older.database()->db();
    QCOMPARE(columnsOf(connection), workspaceColumns);
    QCOMPARE(rowsOf(connection, "SELECT \"Request_Id\" FROM \"RequestResponse\"")
                 .value(0)
                 .value(0)
                 .toInt(),
             7);
}

void TestWorkspaceTraffic::unusableParentStopsTheTable_data()
{
    QTest::addColumn<int>("parentKind");
    QTest::newRow("no parent") << 0;
    QTest::newRow("not a workspace") << 1;
    QTest::newRow("workspace with a closed connection") << 2;
}

void TestWorkspaceTraffic::unusableParentStopsTheTable()
{
    QFETCH(int, parentKind);
    QObject plain;
    // No seed reaches a folder that does not exist: the workspace has no connection.
    WorkspaceDatabase closedWorkspace(fixture->dirPath() + QStringLiteral("/none/workspace"),
                                      nullptr, nullptr);
    QObject *parents[] = {nullptr, &plain, &closedWorkspace};
    QTest::ignoreMessage(QtCriticalMsg,
                         "TableRequestResponse requires a valid WorkspaceDatabase parent");
    TableRequestResponse unusable(nullptr, parents[parentKind]);
    QVERIFY(unusable.isStopped());
    QVERIFY(!unusable.bodyStore());
    QPointer<RequestResponse> exchange(newExchange(1, tabA));
    unusable.AddQuilnol(exchange, "1.0", "case", QString(), false, nullptr, nullptr);
    deliverDeferred();
    QVERIFY(exchange.isNull());
    QCOMPARE(unusable.pendingExchangeCount(), 0);
}

void TestWorkspaceTraffic::exchangeIsPairedWithItsBodiesAndItsTab_data()
{
    QTest::addColumn<QString>("order");
    QTest::addColumn<bool>("requestWritten");
    QTest::newRow("request body, exchange, response body") << "qer" << true;
    QTest::newRow("response body, exchange") << "re" << false;
    QTest::newRow("exchange, request body, response body") << "eqr" << true;
    // A request body that comes after the row is never written.
    QTest::newRow("exchange, response body, request body") << "erq" << false;
}

void TestWorkspaceTraffic::exchangeIsPairedWithItsBodiesAndItsTab()
{
    QFETCH(QString, order);
    QFETCH(bool, requestWritten);
    const QByteArray request("name=value");
    const QByteArray response("\x00\x01png\xff", 6);
    auto *exchange = newExchange(9, tabA);
    const QString uid = exchange->uid;
    for (const QChar part : order) {
        if (part == 'q')
            table->AddRequestData(9, 11, 22, request);
        else if (part == 'e')
            table->AddQuilnol(exchange, "1.0", "case", QString(), false, nullptr, nullptr);
        else
            table->AddResponseBody(9, 11, 22, response, QString(), false, nullptr, nullptr,
                                   "1.0", "case");
    }
    const auto all = rows();
    QCOMPARE(all.size(), 1);
    const QSqlRecord row = all.first();
    QCOMPARE(row.value("Response_Data").toByteArray(), response);
    QCOMPARE(row.value("Response_Data_Length").toLongLong(), qint64(response.size()));
    QCOMPARE(row.value("Request_Data").toByteArray(), requestWritten ? request : QByteArray());
    QCOMPARE(row.value("Request_Data_Length").toLongLong(),
             requestWritten ? qint64(request.size()) : 0);
    QCOMPARE(row.value("Tab_ID").toInt(), tabRowId(tabA));
    QVERIFY(row.value("Tab_ID").toInt() > 0);
    QCOMPARE(row.value("UID").toString(), uid);
    QCOMPARE(row.value("Target").toString(), QStringLiteral("target-9"));
    QCOMPARE(row.value("Request_Time").toLongLong(), 11);
    QCOMPARE(row.value("Response_Time").toLongLong(), 22);
    QVERIFY(row.value("Capture_Id").isNull());
    QVERIFY(row.value("Redirect_Index").isNull());
    QCOMPARE(table->pendingExchangeCount(), 0);
    QCOMPARE(table->pendingRequestBodyCount(), order == "erq" ? 1 : 0);
    QCOMPARE(scalar(QStringLiteral("SELECT \"Resource_ID\" FROM \"Tab\" WHERE \"UID\" = '%1'")
                        .arg(tabA)),
             scalar(QStringLiteral("SELECT \"ID\" FROM \"Resource\" WHERE \"UID\" = '%1'")
                        .arg(resource)));
}

// The workspace form pairs every exchange with its response body, capture id or not.
void TestWorkspaceTraffic::exchangeWithCaptureIdIsLinkedToItsStoredBodies()
{
    const QByteArray request("a=b");
    const QByteArray response(300000, 'r');
    QVERIFY(storeBody(*table, "17", Store::Direction::Request, request));
    QVERIFY(storeBody(*table, "17", Store::Direction::Response, response));
    auto *exchange = newExchange(5, tabA);
    exchange->setCaptureId(QStringLiteral("17"));
    exchange->setRedirectIndex(0);
    table->AddQuilnol(exchange, "1.0", "case", QString(), false, nullptr, nullptr);
    QCOMPARE(rows().size(), 0);
    table->AddResponseBody(5, 11, 22, response, QString(), false, nullptr, nullptr, "1.0",
                           "case");
    const QSqlRecord row = rows().value(0);
    QCOMPARE(row.value("Capture_Id").toString(), QStringLiteral("17"));
    QCOMPARE(row.value("Redirect_Index").toLongLong(), 0);
    QVERIFY(row.value("Response_Data").isNull());
    QVERIFY(row.value("Request_Data").isNull());

    table->load(tabA);
    QCOMPARE(table->entries().size(), 1);
    RequestResponse *loaded = exchangeAt(table->entries(), 0);
    QCOMPARE(loaded->responseBodySize(), qint64(response.size()));
    QCOMPARE(loaded->requestBodySize(), qint64(request.size()));
    QSqlDatabase none;
    table->loadResponseData(none, loaded);
    QCOMPARE(loaded->responseBody(), response.left(262144));
    QTemporaryDir out;
    const QString file = table->getDataFile(loaded, out.path());
    QCOMPARE(file, out.filePath(loaded->uid + QStringLiteral(".png")));
    QFile written(file);
    QVERIFY(written.open(QIODevice::ReadOnly));
    QCOMPARE(written.readAll(), response);
}

// The first exchange of a key loses its place to the second, not its row.
void TestWorkspaceTraffic::secondExchangeOfAKeyIsNotLost()
{
    table->AddQuilnol(newExchange(2, tabA), "1.0", "case", QString(), false, nullptr, nullptr);
    table->AddQuilnol(newExchange(2, tabA), "1.0", "case", QString(), false, nullptr, nullptr);
    QCOMPARE(rows().size(), 1);
    table->AddResponseBody(2, 11, 22, "r", QString(), false, nullptr, nullptr, "1.0", "case");
    const auto all = rows();
    QCOMPARE(all.size(), 2);
    QCOMPARE(all.at(0).value("Response_Data_Length").toLongLong(), 0);
    QCOMPARE(all.at(1).value("Response_Data").toByteArray(), QByteArray("r"));
    QVERIFY(all.at(0).value("UID").toString() != all.at(1).value("UID").toString());
}

// A tab UID the "Tab" table cannot hold gives no tab key; the row is kept all the same.
void TestWorkspaceTraffic::tabThatCannotBeMadeLeavesTheRowWithoutTab()
{
    const QString tooLong(60, QLatin1Char('t'));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^WorkspaceDatabase::getTabId "));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^RR exchange recorded without a tab"));
    record(3, tooLong);
    const auto all = rows();
    QCOMPARE(all.size(), 1);
    QVERIFY(all.first().value("Tab_ID").isNull());
    QCOMPARE(all.first().value("Response_Data").toByteArray(), QByteArray("r3"));
}

void TestWorkspaceTraffic::deletingATabDeletesItsRows()
{
    record(1, tabA);
    record(2, tabB);
    QSqlQuery query(*workspace->db());
    QVERIFY(query.prepare("DELETE FROM \"Tab\" WHERE \"UID\" = ?"));
    query.addBindValue(tabA);
    QVERIFY2(query.exec(), qPrintable(query.lastError().text()));
    const auto all = rows();
    QCOMPARE(all.size(), 1);
    QCOMPARE(all.first().value("Request_Id").toInt(), 2);
}

void TestWorkspaceTraffic::cancelledKeyIsRefused()
{
    QPointer<RequestResponse> waiting(newExchange(4, tabA));
    table->AddQuilnol(waiting, "1.0", "case", QString(), false, nullptr, nullptr);
    table->cancelPendingRequest(4, 11, 22);
    deliverDeferred();
    QVERIFY(waiting.isNull());
    QPointer<RequestResponse> late(newExchange(4, tabA));
    table->AddRequestData(4, 11, 22, QByteArray("q"));
    table->AddQuilnol(late, "1.0", "case", QString(), false, nullptr, nullptr);
    table->AddResponseBody(4, 11, 22, "r", QString(), false, nullptr, nullptr, "1.0", "case");
    deliverDeferred();
    QVERIFY(late.isNull());
    QCOMPARE(rows().size(), 0);
    QCOMPARE(table->pendingRequestBodyCount(), 0);
}

void TestWorkspaceTraffic::partsFromAnotherThreadAreWrittenOnTheOwnerThread()
{
    std::unique_ptr<QThread> worker(QThread::create([this] { record(6, tabA); }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QCOMPARE(rows().size(), 0);
    QTRY_COMPARE(rows().size(), 1);
    QCOMPARE(rows().first().value("Response_Data").toByteArray(), QByteArray("r6"));
}

void TestWorkspaceTraffic::loadReadsTheRowsOfOneTab()
{
    record(1, tabA);
    record(2, tabB);
    record(3, tabA, 12);
    QSignalSpy loading(table, &TableRequestResponse::isLoadingChanged);
    QSignalSpy changed(table, &TableRequestResponse::entriesChanged);
    QSignalSpy current(table, &TableRequestResponse::currentChanged);
    table->load(tabA);
    QCOMPARE(loading.size(), 2);
    QCOMPARE(changed.size(), 1);
    QVERIFY(!table->isLoading());
    const QVariantList first = table->entries();
    QCOMPARE(first.size(), 2);
    const QString storedUid = rows().first().value("UID").toString();
    RequestResponse *loaded = exchangeAt(first, 0);
    QCOMPARE(static_cast<QObject *>(loaded)->parent(), table.data());
    QCOMPARE(loaded->id(), 1u);
    QCOMPARE(loaded->uid, storedUid);
    QCOMPARE(loaded->target, QStringLiteral("target-1"));
    QCOMPARE(loaded->requestTimeStamp(), 1700000000001);
    QCOMPARE(loaded->requestBodySize(), 2);
    QCOMPARE(loaded->responseBodySize(), 2);
    QSqlDatabase none;
    table->loadResponseData(none, loaded);
    QCOMPARE(loaded->responseBody(), QByteArray("r1"));

    table->setCurrent(loaded);
    current.clear();
    QPointer<QObject> old(loaded);
    table->load(tabB);
    QCOMPARE(table->current(), nullptr);
    QCOMPARE(current.size(), 0);
    QCOMPARE(table->entries().size(), 1);
    deliverDeferred();
    QVERIFY(old.isNull());
}

void TestWorkspaceTraffic::loadOfAnUnknownTabCreatesNothing()
{
    record(1, tabA);
    const int tabs = scalar("SELECT COUNT(*) FROM \"Tab\"");
    QSignalSpy loading(table, &TableRequestResponse::isLoadingChanged);
    QSignalSpy changed(table, &TableRequestResponse::entriesChanged);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^TableRequestResponse::load unknown tab"));
    table->load(QStringLiteral("{unknown}"));
    QVERIFY(table->entries().isEmpty());
    QCOMPARE(loading.size(), 2);
    QCOMPARE(changed.size(), 1);
    QCOMPARE(scalar("SELECT COUNT(*) FROM \"Tab\""), tabs);
}

void TestWorkspaceTraffic::eraseDeletesTheRowsOfOneTabOrAll_data()
{
    QTest::addColumn<QString>("uid");
    QTest::addColumn<QList<int>>("remaining");
    QTest::newRow("one tab") << tabA << QList<int>{2};
    QTest::newRow("every row") << QString() << QList<int>{};
    QTest::newRow("unknown tab") << QStringLiteral("{unknown}") << QList<int>{1, 2, 3};
}

void TestWorkspaceTraffic::eraseDeletesTheRowsOfOneTabOrAll()
{
    QFETCH(QString, uid);
    QFETCH(QList<int>, remaining);
    record(1, tabA);
    record(2, tabB);
    record(3, tabA, 12);
    table->load(tabA);
    table->setCurrent(exchangeAt(table->entries(), 0));
    QSignalSpy current(table, &TableRequestResponse::currentChanged);
    QSignalSpy changed(table, &TableRequestResponse::entriesChanged);
    table->erase(uid);
    QList<int> ids;
    for (const QSqlRecord &row : rows())
        ids << row.value("Request_Id").toInt();
    QCOMPARE(ids, remaining);
    QVERIFY(table->entries().isEmpty());
    QCOMPARE(table->current(), nullptr);
    QCOMPARE(current.size(), 1);
    QCOMPARE(changed.size(), 1);
}

void TestWorkspaceTraffic::queriesByUidAndUrl()
{
    const QString url = QStringLiteral("https://example.org/file.bin");
    record(1, tabA, 11, url);
    record(2, tabA, 12);
    record(3, tabB, 13, url);
    const QString uid = rows().last().value("UID").toString();
    {
        SqlQueryWrapper byUid = table->getQuery();
        byUid.query.addBindValue(uid);
        QVERIFY2(byUid.query.exec(), qPrintable(byUid.query.lastError().text()));
        QVERIFY(byUid.query.next());
        QCOMPARE(byUid.query.value("Request_Id").toInt(), 3);
        QVERIFY(!byUid.query.next());
    }
    SqlQueryWrapper byUrl = table->getUrlQuery(url);
    QList<QByteArray> bodies;
    while (byUrl.query.next())
        bodies << byUrl.query.value(TableRequestResponse::Response_Data).toByteArray();
    QCOMPARE(bodies, (QList<QByteArray>{"r1", "r3"}));
}

void TestWorkspaceTraffic::liveListCollectsRecordedExchanges_data()
{
    QTest::addColumn<bool>("live");
    QTest::newRow("live") << true;
    QTest::newRow("not live") << false;
}

void TestWorkspaceTraffic::liveListCollectsRecordedExchanges()
{
    QFETCH(bool, live);
    table->setIsLive(live);
    QSignalSpy changed(table, &TableRequestResponse::entriesLiveChanged);
    QPointer<RequestResponse> exchange(newExchange(8, tabA));
    table->AddQuilnol(exchange, "1.0", "case", QString(), false, nullptr, nullptr);
    table->AddResponseBody(8, 11, 22, "r", QString(), false, nullptr, nullptr, "1.0", "case");
    deliverDeferred();
    QCOMPARE(rows().size(), 1);
    QCOMPARE(exchange.isNull(), !live);
    QCOMPARE(table->entriesLive().size(), live ? 1 : 0);
    QCOMPARE(changed.size(), live ? 1 : 0);
    if (live) {
        QCOMPARE(exchangeAt(table->entriesLive(), 0), exchange.data());
        QCOMPARE(static_cast<QObject *>(exchange.data())->parent(), table.data());
    }
    // Turning live off keeps the list; clearing it always notifies.
    table->setIsLive(false);
    QCOMPARE(table->entriesLive().size(), live ? 1 : 0);
    table->clearLive();
    QCOMPARE(changed.size(), live ? 2 : 1);
    QVERIFY(table->entriesLive().isEmpty());
    deliverDeferred();
    QVERIFY(exchange.isNull());
}

void TestWorkspaceTraffic::foreignThreadExchangeIsNotLive()
{
    table->setIsLive(true);
    QThread holder;
    holder.start();
    auto *exchange = newExchange(8, tabA);
    exchange->moveToThread(&holder);
    QPointer<RequestResponse> guarded(exchange);
    QTest::ignoreMessage(QtWarningMsg,
                         "Discarding live response with incompatible thread affinity");
    table->AddQuilnol(exchange, "1.0", "case", QString(), false, nullptr, nullptr);
    table->AddResponseBody(8, 11, 22, "r", QString(), false, nullptr, nullptr, "1.0", "case");
    QCOMPARE(rows().size(), 1);
    QVERIFY(table->entriesLive().isEmpty());
    QTRY_VERIFY(guarded.isNull());
    holder.quit();
    QVERIFY(holder.wait(5000));
}

void TestWorkspaceTraffic::stopWritesQueuedAndWaitingExchanges()
{
    // Waits for a response body that never comes.
    table->AddQuilnol(newExchange(1, tabA), "1.0", "case", QString(), false, nullptr, nullptr);
    table->AddRequestData(1, 11, 22, QByteArray("q1"));
    // Completed on another thread: its insert is queued to this one.
    std::unique_ptr<QThread> worker(QThread::create([this] { record(2, tabB); }));
    worker->start();
    QVERIFY(worker->wait(10000));
    QCOMPARE(rows().size(), 0);
    table->stop();
    QVERIFY(table->isStopped());
    const auto all = rows();
    QCOMPARE(all.size(), 2);
    QSet<int> ids;
    for (const QSqlRecord &row : all) {
        ids << row.value("Request_Id").toInt();
        QVERIFY(row.value("Tab_ID").toInt() > 0);
    }
    QCOMPARE(ids, (QSet<int>{1, 2}));
    const QSqlRecord waited = all.first().value("Request_Id").toInt() == 1 ? all.first()
                                                                           : all.last();
    QCOMPARE(waited.value("Request_Data").toByteArray(), QByteArray("q1"));
    QCOMPARE(waited.value("Response_Data_Length").toLongLong(), 0);
    QCOMPARE(table->pendingExchangeCount(), 0);
    table->stop();
}

void TestWorkspaceTraffic::stoppedTableRefusesWorkSilently()
{
    record(1, tabA);
    table->load(tabA);
    RequestResponse *loaded = exchangeAt(table->entries(), 0);
    table->stop();
    LogCapture capture;
    QPointer<RequestResponse> exchange(newExchange(2, tabA));
    table->AddRequestData(2, 11, 22, QByteArray("q"));
    table->AddQuilnol(exchange, "1.0", "case", QString(), false, nullptr, nullptr);
    table->AddResponseBody(2, 11, 22, "r", QString(), false, nullptr, nullptr, "1.0", "case");
    table->AddAndDump(newExchange(3, tabA), "r", "1.0", "case", QString(), false, nullptr,
                      nullptr);
    table->erase(QString());
    QSqlDatabase none;
    table->loadResponseData(none, loaded);
    QTemporaryDir out;
    QVERIFY(table->getDataFile(loaded, out.path()).isEmpty());
    QVERIFY(table->parseText("<body>x</body>").isEmpty());
    deliverDeferred();
    QVERIFY(exchange.isNull());
    QVERIFY(loaded->responseBody().isEmpty());
    QCOMPARE(rows().size(), 1);
    QVERIFY(capture.messages().isEmpty());
    QVERIFY(QDir(out.path()).isEmpty());
}

void TestWorkspaceTraffic::workspaceStopStopsTheTable()
{
    table->AddQuilnol(newExchange(1, tabB), "1.0", "case", QString(), false, nullptr, nullptr);
    workspace->stop();
    QVERIFY(table->isStopped());
    // The waiting exchange got its new tab before the workspace refused transactions.
    QCOMPARE(rows().value(0).value("Tab_ID").toInt(), tabRowId(tabB));
    QVERIFY(tabRowId(tabB) > 0);
    workspace->stop();
}

void TestWorkspaceTraffic::dumpedExchangeComesBackToTheLiveList()
{
    QTemporaryDir dumps;
    table->setIsLive(true);
    QPointer<RequestResponse> exchange(newExchange(7, tabA));
    const QString uid = exchange->uid;
    table->AddQuilnol(exchange, "1.0", "case", dumps.path(), true, nullptr, nullptr);
    table->AddResponseBody(7, 11, 22, "\x89PNG", dumps.path(), true, nullptr, nullptr, "1.0",
                           "case");
    QCOMPARE(rows().size(), 1);
    QTRY_COMPARE(table->entriesLive().size(), 1);
    QCOMPARE(exchangeAt(table->entriesLive(), 0), exchange.data());
    QTRY_VERIFY(QFileInfo::exists(dumps.filePath(uid + ".png.meta")));
    QFile data(dumps.filePath(uid + ".png"));
    QVERIFY(data.open(QIODevice::ReadOnly));
    QCOMPARE(data.readAll(), QByteArray("\x89PNG"));
}

void TestWorkspaceTraffic::stopWaitsForDumpsAndReleasesTheirExchanges()
{
    QTemporaryDir dumps;
    table->setIsLive(true);
    QList<QPointer<RequestResponse>> exchanges;
    for (quint32 id = 1; id <= 3; ++id) {
        exchanges << newExchange(id, tabA);
        table->AddQuilnol(exchanges.last(), "1.0", "case", dumps.path(), true, nullptr,
                          nullptr);
        table->AddResponseBody(id, 11, 22, "\x89PNG", dumps.path(), true, nullptr, nullptr,
                               "1.0", "case");
    }
    table->stop();
    QCOMPARE(rows().size(), 3);
    // A dump that ended before the stop handed its exchange to the live list; every
    // other one is released.
    deliverDeferred();
    const QVariantList live = table->entriesLive();
    for (const QPointer<RequestResponse> &exchange : exchanges)
        QVERIFY(exchange.isNull() || live.contains(QVariant::fromValue(exchange.data())));
    delete table.data();
    deliverDeferred();
    for (const QPointer<RequestResponse> &exchange : exchanges)
        QVERIFY(exchange.isNull());
}

void TestWorkspaceTraffic::textExtractionRunsOnTheMainThread()
{
    QString text;
    const QByteArray html("<html><body><p>Hello page</p></body></html>");
    std::unique_ptr<QThread> worker(
        QThread::create([this, &text, html] { text = table->parseText(html); }));
    worker->start();
    QTRY_VERIFY_WITH_TIMEOUT(worker->isFinished(), 30000);
    QCOMPARE(text.trimmed(), QStringLiteral("Hello page"));
    table->stop();
    QVERIFY(table->parseText("<body>x</body>").isEmpty());
}

void TestWorkspaceTraffic::alertListIsTheGivenOne()
{
    QCOMPARE(table->alerts(), alertList.get());
    alertList.reset();
    QCOMPARE(table->alerts(), nullptr);
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestWorkspaceTraffic test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_workspacetraffic.moc"
