#include "database/capturedtraffic/tablerequestresponse.h"
#include "database/requestresponse.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "workspace/capturedtrafficaccess.h"
#include "workspace/tabledownloads.h"
#include "workspace/workspacedatabase.h"

#include "firebirdworkspace.h"
#include "peakresident.h"
#include "storedbody.h"

#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QGuiApplication>
#include <QProcess>
#include <QRegularExpression>
#include <QSqlError>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString tab = QStringLiteral("{aaaaaaaa-0000-0000-0000-000000000001}");
const QString resource = QStringLiteral("{cccccccc-0000-0000-0000-000000000003}");

// Every column of a row as text, the data column by its length (-1 for NULL).
const QString rowColumns = QStringLiteral(
    "CAST(\"Url\" AS VARCHAR(200)) || '|' || COALESCE(CAST(\"FileName\" AS VARCHAR(200)), '') "
    "|| '|' || COALESCE(CAST(\"MD5\" AS VARCHAR(64)), '') || '|' || "
    "COALESCE(CAST(\"SHA3_256\" AS VARCHAR(64)), '') || '|' || "
    "COALESCE(CAST(\"SHA2_256\" AS VARCHAR(64)), '') || '|' || CAST(\"SaveMethod\" AS "
    "VARCHAR(20)) || '|' || \"Size\" || '|' || COALESCE(OCTET_LENGTH(\"Data\"), -1)");

QString toolOutput(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    if (!process.waitForFinished(-1) || process.exitCode() != 0)
        return QStringLiteral("%1 failed").arg(program);
    return QString::fromLatin1(process.readAllStandardOutput());
}

// MD5, SHA3-256 and SHA-256 of a file as the system's tools compute them, joined by "|".
QString toolDigests(const QString &path)
{
    const QString md5 = toolOutput(QStringLiteral("md5sum"), {path}).section(' ', 0, 0);
    const QString sha2 = toolOutput(QStringLiteral("sha256sum"), {path}).section(' ', 0, 0);
    // "SHA3-256(<path>)= <hex>"
    const QString sha3 = toolOutput(QStringLiteral("openssl"), {"dgst", "-sha3-256", path})
                             .trimmed()
                             .section(' ', -1);
    return md5 + '|' + sha3 + '|' + sha2;
}

// A sparse file of that length with a few marked places, so its digests are not those
// of zeros alone.
bool writeSparseFile(const QString &path, qint64 length)
{
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || !file.resize(length))
        return false;
    for (const qint64 at : {qint64(0), length / 2, length - 4})
        if (!file.seek(at) || file.write("MARK") != 4)
            return false;
    return file.flush();
}

} // namespace

// The downloads table of a workspace in its own Firebird file, read back with isql-fb.
class TestTableDownloads : public QObject
{
    Q_OBJECT

private:
    QTemporaryDir appData;
    std::unique_ptr<FirebirdWorkspace> workspace;

    // The one place that makes the table under test: beside the fixture's workspace,
    // whose own downloads table has the file the workspace names.
    TableDownloads *newDownloads(QObject *trafficStore = nullptr)
    {
        return new TableDownloads(downloadsBase(), trafficStore, workspace->database());
    }

    QString downloadsBase() const { return workspace->dirPath() + QStringLiteral("/tested"); }
    QString downloadsFile() const { return downloadsBase() + QStringLiteral(".FDB"); }

    QStringList rows(const QString &columns = rowColumns) const
    {
        return FirebirdWorkspace::isqlRowsOf(
            downloadsFile(),
            QStringLiteral("SELECT %1 FROM \"Downloads\" ORDER BY \"ID\"").arg(columns));
    }

    QStringList catalogue(const QString &select) const
    {
        return FirebirdWorkspace::isqlRowsOf(downloadsFile(), select);
    }

    // The column names of the downloads table in order, each with its field type.
    QStringList columnTypes() const
    {
        return catalogue(QStringLiteral(
            "SELECT TRIM(r.RDB$FIELD_NAME) || ':' || f.RDB$FIELD_TYPE || ':' || "
            "COALESCE(f.RDB$FIELD_SUB_TYPE, 0) FROM RDB$RELATION_FIELDS r JOIN RDB$FIELDS f "
            "ON f.RDB$FIELD_NAME = r.RDB$FIELD_SOURCE WHERE r.RDB$RELATION_NAME = 'Downloads' "
            "ORDER BY r.RDB$FIELD_POSITION"));
    }

    // The data column of every row, read through a connection of the test's own.
    QList<QByteArray> storedData() const
    {
        QList<QByteArray> data;
        {
            QSqlDatabase reader = FirebirdRuntime::addConnection("reader", downloadsFile());
            if (!reader.open())
                return {"reader did not open"};
            QSqlQuery query(reader);
            if (!query.exec("SELECT \"Data\" FROM \"Downloads\" ORDER BY \"ID\""))
                data << query.lastError().text().toUtf8();
            while (query.next())
                data << query.value(0).toByteArray();
        }
        QSqlDatabase::removeDatabase("reader");
        return data;
    }

    QString digestsOf(const QByteArray &bytes)
    {
        const QString path = workspace->dirPath() + QStringLiteral("/content.bin");
        QFile file(path);
        if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
            return QStringLiteral("content not written");
        file.close();
        return toolDigests(path);
    }

    void verifyNoStagedCopies() const
    {
        const QStringList staged =
            QDir(workspace->dirPath())
                .entryList({QStringLiteral("*.creating*"), QStringLiteral("*.fresh")},
                           QDir::Files);
        QVERIFY2(staged.isEmpty(), qPrintable(staged.join(' ')));
    }

    // One exchange of the address captured at that time, its body in the row or, with a
    // capture id, in the chunked store.
    static bool capture(TableRequestResponse &traffic, quint32 id, const QString &url, qint64 time,
                        const QByteArray &body, bool chunked)
    {
        auto *exchange = new RequestResponse(id, QStringLiteral("Accept: */*"), 3, 1,
                                             QStringLiteral("GET"), QUrl(url), QUrl(), QUrl(), 11,
                                             22, QString());
        exchange->setRequestTimeStamp(time);
        exchange->setResponseMimeType(QStringLiteral("application/octet-stream"));
        exchange->tabKey = tab;
        exchange->resourceKey = resource;
        if (chunked) {
            const QString captureId = QString::number(id);
            if (!storeBody(traffic, captureId, RequestResponseBodyStore::Direction::Response,
                           body))
                return false;
            exchange->setCaptureId(captureId);
            exchange->setRedirectIndex(0);
        }
        traffic.AddQuilnol(exchange, "1.0", "case", QString(), false, nullptr, nullptr);
        traffic.AddResponseBody(id, 11, 22, body, QString(), false, nullptr, nullptr, "1.0",
                                "case");
        return true;
    }

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void newFileGetsTheTableAndKeepsItsRows();
    void integerSizeOfAnOlderFileIsWidened();
    void fileOfTheLimitKeepsNoBytes_data();
    void fileOfTheLimitKeepsNoBytes();
    void unreadableFileGivesARowWithoutDigests();
    void trafficIsRecordedWithItsBytes_data();
    void trafficIsRecordedWithItsBytes();
    void newestCapturedBodyIsServed_data();
    void newestCapturedBodyIsServed();
    void wipeLeavesTheFreshCopy();
    void objectsOnOneFileHaveTheirOwnConnections();
    void fileThatCannotBeMadeFailsEveryWriteWithALog();
};

void TestTableDownloads::initTestCase()
{
    QVERIFY(appData.isValid());
    FileSystemUtil::AppDataDir = appData.path();
    QString error;
    QVERIFY2(FirebirdRuntime::prepareDefault(&error), qPrintable(error));
    QVERIFY(CapturedTrafficAccess::instance());
}

void TestTableDownloads::init()
{
    workspace = std::make_unique<FirebirdWorkspace>();
    QVERIFY(workspace->isValid());
    QVERIFY(workspace->open());
}

void TestTableDownloads::cleanup()
{
    workspace.reset();
}

void TestTableDownloads::newFileGetsTheTableAndKeepsItsRows()
{
    // The workspace made its own at its path.
    QVERIFY(workspace->database()->downloads());
    QVERIFY(QFile::exists(workspace->basePath() + QStringLiteral("_downloads.FDB")));
    QVERIFY(!QFile::exists(downloadsFile()));
    std::unique_ptr<TableDownloads> downloads(newDownloads());
    QVERIFY(QFile::exists(downloadsFile()));
    verifyNoStagedCopies();
    QCOMPARE(columnTypes(), (QStringList{"ID:8:0", "Url:261:1", "FileName:261:1", "MD5:261:1",
                                         "SHA3_256:261:1", "SHA2_256:261:1", "TimeStamp:16:0",
                                         "SaveMethod:261:1", "Size:16:0", "Data:261:0"}));
    QCOMPARE(catalogue("SELECT COUNT(*) FROM RDB$GENERATORS WHERE RDB$GENERATOR_NAME = "
                       "'DOWNLOADS_SEQ'"),
             QStringList{"1"});
    // The downloads live in their own file, not in the workspace's.
    QCOMPARE(workspace->isqlRows("SELECT COUNT(*) FROM RDB$RELATIONS WHERE "
                                 "RDB$RELATION_NAME = 'Downloads'"),
             QStringList{"0"});
    downloads->addTraffic(QStringLiteral("https://example.org/a.txt"), "first");
    QCOMPARE(downloads->dir(), workspace->dirPath());

    // A new session on the same workspace opens the file as it is.
    downloads.reset();
    QVERIFY(workspace->reopen());
    downloads.reset(newDownloads());
    downloads->addTraffic(QStringLiteral("https://example.org/b.txt"), "second");
    QCOMPARE(rows("\"ID\" || '|' || CAST(\"FileName\" AS VARCHAR(20))"),
             (QStringList{"1|a.txt", "2|b.txt"}));
    QCOMPARE(columnTypes().size(), 10);
}

void TestTableDownloads::integerSizeOfAnOlderFileIsWidened()
{
    QVERIFY(QFile::copy(FirebirdRuntime::seedDatabasePath(), downloadsFile()));
    QFile::setPermissions(downloadsFile(), QFile::ReadOwner | QFile::WriteOwner);
    {
        QSqlDatabase older = FirebirdRuntime::addConnection("older", downloadsFile());
        QVERIFY2(older.open(), qPrintable(older.lastError().text()));
        QSqlQuery query(older);
        QVERIFY(query.exec("CREATE SEQUENCE Downloads_seq"));
        QVERIFY2(query.exec("CREATE TABLE \"Downloads\" (\"ID\" INTEGER PRIMARY KEY, "
                            "\"Url\" BLOB SUB_TYPE 1, \"FileName\" BLOB SUB_TYPE 1, "
                            "\"MD5\" BLOB SUB_TYPE 1, \"SHA3_256\" BLOB SUB_TYPE 1, "
                            "\"SHA2_256\" BLOB SUB_TYPE 1, \"TimeStamp\" BIGINT, "
                            "\"SaveMethod\" BLOB SUB_TYPE 1, \"Size\" INTEGER, "
                            "\"Data\" BLOB SUB_TYPE 0)"),
                 qPrintable(query.lastError().text()));
        QVERIFY(query.exec("INSERT INTO \"Downloads\" (\"ID\", \"Url\", \"SaveMethod\", "
                           "\"Size\") VALUES (NEXT VALUE FOR Downloads_seq, 'old', "
                           "'simple', 7)"));
        query.finish();
        older.close();
    }
    QSqlDatabase::removeDatabase("older");

    std::unique_ptr<TableDownloads> downloads(newDownloads());
    QCOMPARE(columnTypes().value(8), QStringLiteral("Size:16:0"));
    QCOMPARE(rows("CAST(\"Url\" AS VARCHAR(10)) || '|' || \"Size\""), QStringList{"old|7"});
    // A length beyond 32 bits now fits.
    QCOMPARE(catalogue("UPDATE \"Downloads\" SET \"Size\" = 3000000001;\n"
                       "SELECT \"Size\" FROM \"Downloads\""),
             QStringList{"3000000001"});
    // The next row follows the old one.
    downloads->addTraffic(QStringLiteral("https://example.org/new"), "n");
    QCOMPARE(rows("\"ID\""), (QStringList{"1", "2"}));
}

void TestTableDownloads::fileOfTheLimitKeepsNoBytes_data()
{
    QTest::addColumn<qint64>("length");
    QTest::addColumn<QString>("saveMethod");
    QTest::addColumn<qint64>("dataLength");
    QTest::newRow("10^9 bytes") << qint64(1000000000) << "simple" << qint64(0);
    QTest::newRow("10^9 + 1 bytes") << qint64(1000000001) << "simple >1GB" << qint64(1000000001);
}

void TestTableDownloads::fileOfTheLimitKeepsNoBytes()
{
    QFETCH(qint64, length);
    QFETCH(QString, saveMethod);
    QFETCH(qint64, dataLength);
    const QString path = workspace->dirPath() + QStringLiteral("/big.iso");
    QVERIFY(writeSparseFile(path, length));
    const QString digests = toolDigests(path);
    std::unique_ptr<TableDownloads> downloads(newDownloads());
    const qint64 before = QDateTime::currentMSecsSinceEpoch();

    resetPeakResident();
    const qint64 startKiB = currentResidentKiB();
    downloads->addFile(QStringLiteral("https://example.org/big.iso"), path);
    qInfo("peak resident %lld KiB (%lld KiB before the file was added)", peakResidentKiB(),
          startKiB);

    QCOMPARE(rows(), QStringList{QStringLiteral("https://example.org/big.iso|big.iso|%1|%2|%3|"
                                                "%4")
                                     .arg(digests, saveMethod)
                                     .arg(length)
                                     .arg(dataLength)});
    QVERIFY(rows("\"TimeStamp\"").value(0).toLongLong() >= before);
    if (dataLength > 0) {
        // Every byte is kept: the marks at the start, in the middle and at the end.
        QCOMPARE(rows(QStringLiteral("CAST(SUBSTRING(\"Data\" FROM 1 FOR 4) AS VARCHAR(4)) || "
                                     "CAST(SUBSTRING(\"Data\" FROM %1 FOR 4) AS VARCHAR(4)) || "
                                     "CAST(SUBSTRING(\"Data\" FROM %2) AS VARCHAR(5))")
                          .arg(length / 2 + 1)
                          .arg(length - 3)),
                 QStringList{"MARKMARKMARK"});
    }
    downloads.reset();
    QVERIFY(QFile::remove(path));
}

void TestTableDownloads::unreadableFileGivesARowWithoutDigests()
{
    std::unique_ptr<TableDownloads> downloads(newDownloads());
    const QString missing = workspace->dirPath() + QStringLiteral("/gone.pdf");
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("Couldn't find file " + missing));
    downloads->addFile(QStringLiteral("https://example.org/gone.pdf"), missing);
    QCOMPARE(rows(), QStringList{"https://example.org/gone.pdf|gone.pdf||||simple|0|0"});
}

void TestTableDownloads::trafficIsRecordedWithItsBytes_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("data");
    QTest::addColumn<QString>("fileName");
    QTest::newRow("empty data") << "https://example.org/files/empty.bin" << QByteArray()
                                << "empty.bin";
    QTest::newRow("address ending in a slash")
        << "https://example.org/files/" << QByteArray("page") << "";
    QTest::newRow("bytes with zeros")
        << "https://example.org/x.bin?v=2" << QByteArray("BIN\0\xff\x01tail", 10) << "x.bin?v=2";
}

void TestTableDownloads::trafficIsRecordedWithItsBytes()
{
    QFETCH(QString, url);
    QFETCH(QByteArray, data);
    QFETCH(QString, fileName);
    std::unique_ptr<TableDownloads> downloads(newDownloads());
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    downloads->addTraffic(url, data);
    QCOMPARE(rows(), QStringList{QStringLiteral("%1|%2|%3|advanced|%4|%4")
                                     .arg(url, fileName, digestsOf(data))
                                     .arg(data.size())});
    const qint64 stamp = rows("\"TimeStamp\"").value(0).toLongLong();
    QVERIFY(stamp >= before && stamp <= QDateTime::currentMSecsSinceEpoch());
    QCOMPARE(storedData(), QList<QByteArray>{data});
}

void TestTableDownloads::newestCapturedBodyIsServed_data()
{
    QTest::addColumn<bool>("olderChunked");
    QTest::addColumn<bool>("newerChunked");
    QTest::newRow("both in their rows") << false << false;
    QTest::newRow("newer in the chunked store") << false << true;
    QTest::newRow("older in the chunked store") << true << false;
    QTest::newRow("both in the chunked store") << true << true;
}

void TestTableDownloads::newestCapturedBodyIsServed()
{
    QFETCH(bool, olderChunked);
    QFETCH(bool, newerChunked);
    QObject *store =
        CapturedTrafficAccess::instance()->createTable(nullptr, workspace->database());
    auto *traffic = qobject_cast<TableRequestResponse *>(store);
    QVERIFY(traffic);
    const QString url = QStringLiteral("https://example.org/file.bin");
    QByteArray newer(300000, '\0');
    for (int i = 0; i < newer.size(); ++i)
        newer[i] = char(i * 7);
    // The newer exchange is written first: the capture time decides, not the row order.
    QVERIFY(capture(*traffic, 2, url, 1700000000200, newer, newerChunked));
    QVERIFY(capture(*traffic, 1, url, 1700000000100, "older body", olderChunked));
    QVERIFY(capture(*traffic, 3, url + QStringLiteral("?more"), 1700000000300, "other", false));

    std::unique_ptr<TableDownloads> downloads(newDownloads(store));
    QCOMPARE(downloads->getTraffic(url), newer);
    QCOMPARE(downloads->getTraffic(QStringLiteral("https://example.org/never")), QByteArray());
    std::unique_ptr<TableDownloads> withoutStore(newDownloads());
    QCOMPARE(withoutStore->getTraffic(url), QByteArray());
    // The store goes first when the workspace closes.
    delete traffic;
    QCOMPARE(downloads->getTraffic(url), QByteArray());
}

void TestTableDownloads::wipeLeavesTheFreshCopy()
{
    qint64 freshSize = 0;
    {
        FirebirdWorkspace other;
        QVERIFY(other.open());
        TableDownloads fresh(other.basePath() + QStringLiteral("_downloads"), nullptr, nullptr);
        freshSize = fresh.size();
    }
    std::unique_ptr<TableDownloads> downloads(newDownloads());
    QCOMPARE(downloads->size(), freshSize);
    for (int i = 0; i < 4; ++i)
        downloads->addTraffic(QStringLiteral("https://example.org/%1").arg(i),
                              QByteArray(1 << 20, char('a' + i)));
    QVERIFY(downloads->size() > freshSize + 4 * (1 << 20));

    QVERIFY(QMetaObject::invokeMethod(downloads.get(), "wipe"));
    QCOMPARE(catalogue("SELECT COUNT(*) FROM \"Downloads\""), QStringList{"0"});
    QCOMPARE(downloads->size(), freshSize);
    QCOMPARE(downloads->size(), QFileInfo(downloadsFile()).size());
    verifyNoStagedCopies();
    downloads->addTraffic(QStringLiteral("https://example.org/after"), "after");
    QCOMPARE(rows("CAST(\"Url\" AS VARCHAR(40))"), QStringList{"https://example.org/after"});
}

void TestTableDownloads::objectsOnOneFileHaveTheirOwnConnections()
{
    const QStringList before = QSqlDatabase::connectionNames();
    std::unique_ptr<TableDownloads> first(newDownloads());
    std::unique_ptr<TableDownloads> second(newDownloads());
    QStringList added = QSqlDatabase::connectionNames();
    for (const QString &name : before)
        added.removeOne(name);
    QCOMPARE(added.size(), 2);
    QCOMPARE(added.filter(QRegularExpression("^WorkspaceDatabaseDownloads_[0-9a-f]+$")), added);
    first->addTraffic(QStringLiteral("https://example.org/1"), "1");
    second->addTraffic(QStringLiteral("https://example.org/2"), "2");
    first.reset();
    second->addTraffic(QStringLiteral("https://example.org/3"), "3");
    QCOMPARE(rows("CAST(\"Url\" AS VARCHAR(40))"),
             (QStringList{"https://example.org/1", "https://example.org/2",
                          "https://example.org/3"}));
    second.reset();
    QCOMPARE(QSqlDatabase::connectionNames(), before);
}

void TestTableDownloads::fileThatCannotBeMadeFailsEveryWriteWithALog()
{
    const QString base = workspace->dirPath() + QStringLiteral("/missing/folder/ws_downloads");
    QTest::ignoreMessage(QtCriticalMsg,
                         qPrintable("Unable to create downloads database " + base + ".FDB"));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Downloads database connection failed; code="));
    TableDownloads downloads(base, nullptr, workspace->database());
    QCOMPARE(downloads.size(), 0);
    QCOMPARE(downloads.dir(), workspace->dirPath() + QStringLiteral("/missing/folder"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^TableDownloads::addTraffic "
                                                           "transaction"));
    downloads.addTraffic(QStringLiteral("https://example.org/a"), "a");
    QVERIFY(!QFile::exists(base + QStringLiteral(".FDB")));
}

int main(int argc, char *argv[])
{
    QCoreApplication::setAttribute(Qt::AA_ShareOpenGLContexts);
    QGuiApplication app(argc, argv);
    TestTableDownloads test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_tabledownloads.moc"
