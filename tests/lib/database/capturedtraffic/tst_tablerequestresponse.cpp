/*
 * Exercises TableRequestResponse constructed with mode 0, where it has no body store and creates
 * no file. Body operations are wrapped as callables in a data table and must give the same
 * Unavailable result, and an exchange that cannot be inserted must still be released. loggedBy
 * redirects Qt's messages for the length of one call, which lets tests demand silence.
 * acquisitionHandle registers a connection for each table, and cleanup removes it after the test,
 * when the local table is already destroyed.
 */
#include "database/requestresponse.h"
#include "database/capturedtraffic/tablerequestresponse.h"

#include <QCoreApplication>
#include <QDir>
#include <QPointer>
#include <QSqlDatabase>
#include <QTemporaryDir>
#include <QTest>
#include <QUuid>

#include <functional>
#include <memory>

using Store = RequestResponseBodyStore;

// Lets the callables travel as a column of the test data, which Qt Test stores by meta type.
Q_DECLARE_METATYPE(std::function<Store::Result(TableRequestResponse &)>)

namespace {

// A Qt message handler is a plain function without user data, so collect reaches its list through
// this pointer. It is set only while loggedBy runs.
QStringList *messageSink = nullptr;

void collect(QtMsgType, const QMessageLogContext &, const QString &text)
{
    *messageSink << text;
}

// Every log line written while the call runs.
QStringList loggedBy(const std::function<void()> &call)
{
    QStringList lines;
    // The sink is set before the handler is installed and cleared after the old one is back,
    // because collect uses it unchecked. Messages are collected, not passed on. Calls must not
    // nest, since the inner one would leave the sink null for the outer.
    messageSink = &lines;
    const QtMessageHandler previous = qInstallMessageHandler(collect);
    call();
    qInstallMessageHandler(previous);
    messageSink = nullptr;
    return lines;
}

RequestResponse *newExchange()
{
    return new RequestResponse(5U, QStringLiteral("Accept: */*"), 0, 0, QStringLiteral("GET"),
                               QUrl(QStringLiteral("https://example.org/")), QUrl(), QUrl(), 1,
                               2);
}

} // namespace

// The acquisition table of this build: unconnected, without body store.
class TestTableRequestResponse : public QObject
{
    Q_OBJECT

private:
    // One folder for all tests of the class, so the check for an empty folder relies on no other
    // test leaving a file in it.
    QTemporaryDir m_dir;
    QString m_name;

    QSqlDatabase acquisitionHandle()
    {
        m_name = QUuid::createUuid().toString();
        QSqlDatabase db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_name);
        db.setDatabaseName(m_dir.filePath(QStringLiteral("A-1-DB.sqlite")));
        return db;
    }

    QStringList folderEntries() const
    {
        return QDir(m_dir.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries);
    }

private slots:
    // Only the latest name is kept, so a test should call acquisitionHandle once. After a test
    // that made no connection the name is unknown to Qt and the call does nothing.
    void cleanup() { QSqlDatabase::removeDatabase(m_name); }

    void modeZeroOpensNothingAndLogsNothing()
    {
        std::unique_ptr<TableRequestResponse> table;
        // The table is constructed inside the call so that messages of the constructor are caught,
        // but declared outside so that it outlives the call.
        const QStringList lines = loggedBy(
            [&] { table = std::make_unique<TableRequestResponse>(acquisitionHandle(), 0); });
        QVERIFY2(lines.isEmpty(), qPrintable(lines.join('\n')));
        QVERIFY(!table->bodyStore());
        QVERIFY(folderEntries().isEmpty());
        QCOMPARE(table->thread(), QThread::currentThread());
    }

    void columnNames()
    {
        QCOMPARE(TableRequestResponse::TimeStamp_UTC, QStringLiteral("TimeStamp_UTC"));
        QCOMPARE(TableRequestResponse::Request_Url, QStringLiteral("Request_Url"));
        QCOMPARE(TableRequestResponse::Response_Mime_Type, QStringLiteral("Response_Mime_Type"));
        QCOMPARE(TableRequestResponse::Response_Data, QStringLiteral("Response_Data"));
        QCOMPARE(TableRequestResponse::Request_Data, QStringLiteral("Request_Data"));
        QCOMPARE(TableRequestResponse::Response_Data_Length,
                 QStringLiteral("Response_Data_Length"));
    }

    void bodyOperationsAreUnavailable_data()
    {
        using Call = std::function<Store::Result(TableRequestResponse &)>;
        QTest::addColumn<Call>("call");
        const Store::BodyKey key{QStringLiteral("17"), Store::Direction::Request, 0, 0};
        const auto consumer = [](qint64, qint64, QByteArrayView) { return true; };
        // The key is captured by copy, because the callables run after this function has returned.
        QTest::newRow("begin") << Call([=](auto &t) {
            return t.beginRequestResponseBody(key, 4, QStringLiteral("upload"));
        });
        QTest::newRow("append") << Call([=](auto &t) {
            return t.appendRequestResponseBodyChunk(key, 0, 0, QByteArray("abcd"));
        });
        QTest::newRow("finish") << Call([=](auto &t) {
            return t.finishRequestResponseBody(key, Store::State::Complete, 4, QByteArray(),
                                               QString());
        });
        QTest::newRow("flush") << Call([](auto &t) { return t.flushRequestResponseBodies(); });
        QTest::newRow("link") << Call([=](auto &t) { return t.linkRequestResponseBody(1, key); });
        QTest::newRow("link latest") << Call([](auto &t) {
            return t.linkLatestRequestResponseBodies(1, QStringLiteral("17"), 0);
        });
        QTest::newRow("info") << Call([=](auto &t) { return t.requestResponseBodyInfo(key); });
        QTest::newRow("read chunk")
            << Call([=](auto &t) { return t.readRequestResponseBodyChunk(key, 0, 10); });
        QTest::newRow("preview")
            << Call([=](auto &t) { return t.previewRequestResponseBody(key, -1); });
        QTest::newRow("preview linked") << Call([](auto &t) {
            return t.previewLinkedRequestResponseBody(1, Store::Direction::Request, 0);
        });
        QTest::newRow("export") << Call([=](auto &t) {
            // The folder does not exist, yet the answer has to be Unavailable and not a file
            // error.
            return t.exportRequestResponseBody(key, QStringLiteral("/nonexistent/x"));
        });
        QTest::newRow("export linked") << Call([](auto &t) {
            return t.exportLinkedRequestResponseBody(1, Store::Direction::Response,
                                                     QStringLiteral("/nonexistent/x"));
        });
        QTest::newRow("stream linked") << Call([=](auto &t) {
            return t.streamLinkedRequestResponseBody(1, Store::Direction::Response, consumer);
        });
    }

    void bodyOperationsAreUnavailable()
    {
        QFETCH(std::function<Store::Result(TableRequestResponse &)>, call);
        TableRequestResponse table(acquisitionHandle(), 0);
        // The callable converts each kind of result to Store::Result, so only the common fields
        // are visible here; resultDetailsStayAtDefaults looks at some of the others.
        const Store::Result result = call(table);
        QCOMPARE(result.code, Store::ErrorCode::Unavailable);
        // Pins the number as well as the name, so reordering the enumeration fails here.
        QCOMPARE(int(result.code), 2);
        QCOMPARE(result.message, QStringLiteral("RR body store is unavailable"));
        QCOMPARE(result.bodyId, -1);
        QCOMPARE(result.nextSequence, 0);
        QCOMPARE(result.capturedSize, 0);
        QCOMPARE(result.committedSize, 0);
        QVERIFY(!result.committed);
    }

    void resultDetailsStayAtDefaults()
    {
        TableRequestResponse table(acquisitionHandle(), 0);
        const Store::BodyKey key{QStringLiteral("17"), Store::Direction::Response, 1, 0};
        const Store::PreviewResult preview = table.previewRequestResponseBody(key, 100);
        // Here -1 marks an absent id and an unknown size, which keeps both distinct from 0.
        QCOMPARE(preview.info.id, -1);
        QCOMPARE(preview.info.expectedSize, -1);
        QVERIFY(preview.data.isEmpty());
        QVERIFY(!preview.truncated);
        QVERIFY(!preview.legacy);
        const Store::ReadChunkResult chunk = table.readRequestResponseBodyChunk(key, 5, 10);
        QVERIFY(chunk.data.isEmpty());
        QVERIFY(!chunk.endOfBody);
    }

    void exchangeThatCannotBeStoredIsReleasedLoudly()
    {
        TableRequestResponse table(acquisitionHandle(), 0);
        // QPointer turns null when its object is destroyed, which makes the release observable.
        QPointer<RequestResponse> exchange = newExchange();
        exchange->setCaptureId(QStringLiteral("17"));
        // Without a captured-traffic database the insert fails loudly.
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^rr transaction error"));
        table.AddSablonet(nullptr, exchange.data());
        // The table takes over the exchange even when the insert fails, but deletes it later, not
        // during the call. The deletion is forced by sending the posted events, as no event loop
        // runs here.
        QVERIFY(!exchange.isNull());
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        QVERIFY(exchange.isNull());
    }

    void nullExchangeIsIgnored()
    {
        TableRequestResponse table(acquisitionHandle(), 0);
        const QStringList lines = loggedBy([&] { table.AddSablonet(nullptr, nullptr); });
        QVERIFY(lines.isEmpty());
    }
};

QTEST_GUILESS_MAIN(TestTableRequestResponse)
#include "tst_tablerequestresponse.moc"
