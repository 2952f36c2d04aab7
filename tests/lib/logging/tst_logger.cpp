#include "database/requestresponse.h"
#include "foundation/filesystemutil.h"
#include "foundation/hash.h"
#include "logging/logger.h"
#include "logging/loggersio.h"
#include "foundation/systemvars.h"
#include "socketiotestserver.h"
#include "testfiles.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QHostInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QSemaphore>
#include <QSysInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QThread>
#include <QThreadPool>

#include <memory>

namespace {

const char *const EmptyMembers[] = {"event_status", "conn_dst_ip_reputation", "url_path",
                                    "res_url_category", "res_cache_info", "file_reputation",
                                    "security_rule_action", "comments"};

std::unique_ptr<RequestResponse> exchange(const QUrl &url)
{
    return std::make_unique<RequestResponse>(1u, QString(), 0, 0, QStringLiteral("GET"), url,
                                             QUrl(), QUrl(), 0, 0);
}

QByteArray bodyOfSize(int size, char fill)
{
    return QByteArray(size, fill);
}

} // namespace

class TestLogger : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void disabledFileLoggingStillFeedsEventLogger();
    void firstLoggerRotatesExistingLog();
    void record_data();
    void record();
    void fixedAndHostMembers();
    void parentMembers_data();
    void parentMembers();
    void logsEachExchangeOnce();
    void logsOnTheExchangeThread();
    void dropsCallWhenLoggerIsGoneBeforeDispatch();
    void destroyedLoggerKeepsQueuedRecords();
    void destroyedEventLoggerMissesRecordsButFileKeepsThem();
    void rotatesWhenFileIsFull();

private:
    static void addAddressRows();
    static void addHeaderAndRuleRows();
    QString logPath(const QString &suffix = QStringLiteral("access.log")) const;
    // Every line of the file, each checked to be compact sorted JSON ended by CR LF.
    QList<QJsonObject> linesOf(const QString &path);
    QJsonObject lineOf(const QString &uid);
    QJsonObject logAndRead(Logger &logger, RequestResponse *rr);
    QJsonObject nextEventRecord();

    QTemporaryDir m_dir;
    std::unique_ptr<SocketIoTestServer> m_server;
    int m_seen = 0;
};

void TestLogger::initTestCase()
{
    QVERIFY(m_dir.isValid());
    FileSystemUtil::UserDataDir = m_dir.path();
    SystemVars::GetInstance()->domainName = QStringLiteral("example.domain");
    m_server = std::make_unique<SocketIoTestServer>();
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

QString TestLogger::logPath(const QString &name) const
{
    return m_dir.path() + QStringLiteral("/example.domain/") + name;
}

QList<QJsonObject> TestLogger::linesOf(const QString &path)
{
    QList<QJsonObject> objects;
    const QByteArray text = readFile(path);
    for (qsizetype start = 0; start < text.size();) {
        const qsizetype end = text.indexOf("\r\n", start);
        [&] { QVERIFY2(end >= 0, "a line without CR LF"); }();
        if (end < 0)
            break;
        const QByteArray json = text.mid(start, end - start);
        const QJsonObject object = QJsonDocument::fromJson(json).object();
        [&] { QCOMPARE(QJsonDocument(object).toJson(QJsonDocument::Compact), json); }();
        objects.append(object);
        start = end + 2;
    }
    return objects;
}

QJsonObject TestLogger::lineOf(const QString &uid)
{
    QJsonObject found;
    const QStringList files{logPath(), logPath(QStringLiteral("access.1.log"))};
    for (const QString &file : files) {
        const QList<QJsonObject> lines = linesOf(file);
        for (const QJsonObject &line : lines) {
            if (line.value(QStringLiteral("event_uqid")).toString() != uid)
                continue;
            [&] { QVERIFY2(found.isEmpty(), "the exchange was logged twice"); }();
            found = line;
        }
    }
    return found;
}

QJsonObject TestLogger::logAndRead(Logger &logger, RequestResponse *rr)
{
    logger.log(rr);
    QThreadPool::globalInstance()->waitForDone();
    return lineOf(rr->uid);
}

QJsonObject TestLogger::nextEventRecord()
{
    int at = -1;
    const QJsonObject report = m_server->waitFor(
        [](const QJsonObject &r) {
            return r.value(QStringLiteral("event")) == QLatin1String("event-logs");
        },
        10000, m_seen, &at);
    m_seen = at + 1;
    return report.value(QStringLiteral("args")).toArray().at(0).toObject();
}

void TestLogger::disabledFileLoggingStillFeedsEventLogger()
{
    Logger::setFileLoggingEnabled(false);
    {
        Logger logger;
        LoggerSIO eventLogger(QStringLiteral("user-1"), m_server->address());
        logger.setLoggerSIO(&eventLogger);
        const auto rr = exchange(QUrl(QStringLiteral("https://a.b.c/x/y.js")));
        rr->setResponseBody("abc");
        logger.log(rr.get());
        QThreadPool::globalInstance()->waitForDone();
        const QJsonObject sent = nextEventRecord();
        QCOMPARE(sent.value(QStringLiteral("event_uqid")).toString(), rr->uid);
        QCOMPARE(sent.value(QStringLiteral("file_md5")).toString(),
                 QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
        QCOMPARE(sent.value(QStringLiteral("file_sha1")).toString(),
                 QStringLiteral("a9993e364706816aba3e25717850c26c9cd0d89d"));
        QCOMPARE(sent.value(QStringLiteral("res_url_hostname")).toString(),
                 QStringLiteral("a.b.c//x/y.js"));
        QVERIFY(!sent.contains(QStringLiteral("parent_application")));
    }
    Logger::setFileLoggingEnabled(true);
    QVERIFY(!QFileInfo::exists(logPath()));
}

void TestLogger::firstLoggerRotatesExistingLog()
{
    QVERIFY(QDir().mkpath(logPath(QString())));
    const QByteArray older = R"({"event_uqid":"older"})" "\r\n";
    QVERIFY(writeFile(logPath(), older));
    Logger logger;
    QCOMPARE(readFile(logPath(QStringLiteral("access.1.log"))), older);
    QVERIFY(QFileInfo::exists(logPath()));
    QCOMPARE(QFileInfo(logPath()).size(), 0);

    // A second logger of the same process writes on into the same file.
    Logger second;
    const auto rr = exchange(QUrl(QStringLiteral("http://example.org/")));
    QVERIFY(!logAndRead(second, rr.get()).isEmpty());
    QCOMPARE(readFile(logPath(QStringLiteral("access.1.log"))), older);
}

void TestLogger::record_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("requestHeaders");
    QTest::addColumn<QString>("responseHeaders");
    QTest::addColumn<QString>("blockedReason");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<QByteArray>("expected");
    addAddressRows();
    addHeaderAndRuleRows();
}

void TestLogger::addAddressRows()
{
    QTest::newRow("https script") << "https://a.b.c/x/y.js" << "http://93.184.216.34:443" << ""
                                  << "HTTP/1.1 200 OK\ncontent-type: text/javascript" << ""
                                  << QByteArray("abc") << QByteArray(R"({"conn_protocol":"https",
        "conn_dst_ip":"93.184.216.34","conn_dst_port":443,"http_method":"GET",
        "http_status_code":"200","http_version":"http/1.1","res_url_full":"https://a.b.c/x/y.js",
        "res_url_hostname":"a.b.c//x/y.js","url_query":"","res_TLD":"c","res_domain":"a.b.c",
        "file_name":"y.js","security_rule_impacted":"passed",
        "file_md5":"900150983cd24fb0d6963f7d28e17f72",
        "file_sha1":"a9993e364706816aba3e25717850c26c9cd0d89d",
        "file_sha256":"ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"})");
    QTest::newRow("remote without port, empty body")
        << "http://example.org/" << "http://10.0.0.5" << "" << "" << "" << QByteArray()
        << QByteArray(R"({"conn_dst_ip":"10.0.0.5","conn_dst_port":-1,
        "res_url_hostname":"example.org//","file_name":"","res_TLD":"org",
        "file_md5":"d41d8cd98f00b204e9800998ecf8427e",
        "file_sha1":"da39a3ee5e6b4b0d3255bfef95601890afd80709",
        "file_sha256":"e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"})");
    QTest::newRow("IPv6 remote") << "http://example.org/a" << "http://[2001:db8::1]:8080" << ""
                                 << "" << "" << QByteArray()
                                 << QByteArray(R"({"conn_dst_ip":"2001:db8::1",
        "conn_dst_port":8080})");
    QTest::newRow("encoded path and query")
        << "http://example.org/a%20b/file%20name.txt?q=1&r=%C3%A9" << "" << "" << "" << ""
        << QByteArray() << QByteArray(R"({"res_url_hostname":"example.org//a b/file name.txt",
        "file_name":"file name.txt","url_query":"q=1&r=\u00e9","conn_dst_ip":"",
        "conn_dst_port":-1})");
    QTest::newRow("host ending with a dot") << "http://example.org./" << "" << "" << "" << ""
                                            << QByteArray() << QByteArray(R"({"res_TLD":"",
        "res_domain":"example.org."})");
}

void TestLogger::addHeaderAndRuleRows()
{
    QTest::newRow("blocked") << "http://ads.example/t.gif" << "" << "" << "" << "rule 5"
                             << QByteArray() << QByteArray(R"({
        "security_rule_impacted":"blocked byrule 5"})");
    QTest::newRow("referrer only in the request")
        << "http://example.org/" << "" << "Referer: https://r.example/" << "HTTP/1.1 200 OK"
        << "" << QByteArray() << QByteArray(R"({"res_referrer_url":""})");
    QTest::newRow("referrer in the response")
        << "http://example.org/" << "" << "" << "HTTP/1.1 302 Found\nreferer: x" << ""
        << QByteArray() << QByteArray(R"({"res_referrer_url":": x",
        "http_status_code":"302"})");
}

void TestLogger::record()
{
    QFETCH(QString, url);
    QFETCH(QString, remote);
    QFETCH(QString, requestHeaders);
    QFETCH(QString, responseHeaders);
    QFETCH(QString, blockedReason);
    QFETCH(QByteArray, body);
    QFETCH(QByteArray, expected);

    Logger logger;
    const auto rr = exchange(QUrl(url));
    rr->setRemoteAddress(QUrl(remote));
    rr->setRequestRawHeaders(requestHeaders);
    if (!responseHeaders.isEmpty())
        rr->setResponseRawHeaders(responseHeaders);
    rr->setBlocked(!blockedReason.isEmpty());
    rr->setBlockedReason(blockedReason);
    rr->setResponseBody(body);

    const QJsonObject line = logAndRead(logger, rr.get());
    QCOMPARE(line.size(), 43);
    const QJsonObject wanted = QJsonDocument::fromJson(expected).object();
    QVERIFY(!wanted.isEmpty());
    for (auto it = wanted.begin(); it != wanted.end(); ++it) {
        QVERIFY2(line.value(it.key()) == it.value(), qPrintable(it.key()));
    }
}

void TestLogger::fixedAndHostMembers()
{
    Logger logger;
    const auto rr = exchange(QUrl(QStringLiteral("http://example.org/")));
    rr->setResponseMimeType(QStringLiteral("text/html"));
    rr->setResponseBodySize(5000000000);
    const qint64 before = QDateTime::currentMSecsSinceEpoch();
    const QJsonObject line = logAndRead(logger, rr.get());
    const qint64 after = QDateTime::currentMSecsSinceEpoch();

    QCOMPARE(line.value(QStringLiteral("res_uqid")).toString(), rr->uid);
    QCOMPARE(line.value(QStringLiteral("log_source_type")).toString(), QStringLiteral("desktop"));
    QCOMPARE(line.value(QStringLiteral("log_type")).toString(), QStringLiteral("web-traffic"));
    QCOMPARE(line.value(QStringLiteral("parent_application")).toString(),
             QStringLiteral("trelkbrowser"));
    QCOMPARE(line.value(QStringLiteral("res_mime_type")).toString(), QStringLiteral("text/html"));
    QCOMPARE(line.value(QStringLiteral("res_size")).toInteger(), Q_INT64_C(5000000000));
    for (const char *name : EmptyMembers)
        QVERIFY2(line.value(QLatin1String(name)) == QString(), name);
    for (const char *name : {"conn_src_port", "conn_bytes_in", "conn_bytes_out"})
        QVERIFY2(line.value(QLatin1String(name)) == 0, name);
    const qint64 epoch = line.value(QStringLiteral("event_time_epoch")).toInteger();
    QVERIFY(epoch >= before && epoch <= after);
    QCOMPARE(line.value(QStringLiteral("event_time")).toString(),
             QDateTime::fromMSecsSinceEpoch(epoch, Qt::UTC)
                 .toString(QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz")));
    QCOMPARE(line.value(QStringLiteral("host_name")).toString(), QHostInfo::localHostName());
    const QString user = qEnvironmentVariable("USER", qEnvironmentVariable("USERNAME"));
    QCOMPARE(line.value(QStringLiteral("host_username")).toString(), user);
    QCOMPARE(line.value(QStringLiteral("host_serial")).toString(),
             QString::fromUtf8(QSysInfo::machineUniqueId()));
    QVERIFY(line.value(QStringLiteral("conn_src_ip")).toString() != QLatin1String("127.0.0.1"));
}

void TestLogger::parentMembers_data()
{
    QTest::addColumn<bool>("withParent");
    QTest::addColumn<bool>("parentDestroyed");

    QTest::newRow("no parent") << false << false;
    QTest::newRow("parent") << true << false;
    QTest::newRow("parent destroyed") << true << true;
}

void TestLogger::parentMembers()
{
    QFETCH(bool, withParent);
    QFETCH(bool, parentDestroyed);

    Logger logger;
    auto parent = exchange(QUrl(QStringLiteral("https://example.org/page?x=1")));
    const QString parentUid = parent->uid;
    const auto rr = exchange(QUrl(QStringLiteral("https://example.org/img.png")));
    if (withParent)
        rr->setParent(parent.get());
    if (parentDestroyed)
        parent.reset();

    const QJsonObject line = logAndRead(logger, rr.get());
    const bool known = withParent && !parentDestroyed;
    QCOMPARE(line.value(QStringLiteral("parent_resource")).toString(),
             known ? QStringLiteral("https://example.org/page?x=1") : QString());
    QCOMPARE(line.value(QStringLiteral("res_parent_uqid")).toString(),
             known ? parentUid : QString());
}

void TestLogger::logsEachExchangeOnce()
{
    Logger logger;
    Logger other;
    const auto rr = exchange(QUrl(QStringLiteral("http://example.org/once")));
    logger.log(rr.get());
    logger.log(rr.get());
    other.log(rr.get());
    logger.log(nullptr);
    QVERIFY(rr->logged);
    // lineOf fails when the exchange appears more than once.
    QVERIFY(!logAndRead(logger, rr.get()).isEmpty());
}

void TestLogger::logsOnTheExchangeThread()
{
    Logger logger;
    QThread worker;
    worker.start();
    const auto rr = exchange(QUrl(QStringLiteral("http://example.org/worker")));
    rr->moveToThread(&worker);
    QSemaphore held;
    QMetaObject::invokeMethod(rr.get(), [&held] { held.acquire(); }, Qt::QueuedConnection);

    logger.log(rr.get());
    // The exchange is read on its own thread only: nothing happens while it is busy.
    QVERIFY(!rr->logged);
    held.release();
    QTRY_VERIFY(rr->logged);
    // The worker marks the exchange before it queues the write: wait for the line.
    QTRY_VERIFY(!lineOf(rr->uid).isEmpty());
    worker.quit();
    worker.wait();
}

void TestLogger::dropsCallWhenLoggerIsGoneBeforeDispatch()
{
    auto logger = std::make_unique<Logger>();
    QThread worker;
    worker.start();
    const auto rr = exchange(QUrl(QStringLiteral("http://example.org/late")));
    rr->moveToThread(&worker);
    QSemaphore held;
    QMetaObject::invokeMethod(rr.get(), [&held] { held.acquire(); }, Qt::QueuedConnection);

    logger->log(rr.get());
    logger.reset();
    held.release();
    QSemaphore done;
    QMetaObject::invokeMethod(rr.get(), [&done] { done.release(); }, Qt::QueuedConnection);
    QVERIFY(done.tryAcquire(1, 5000));
    QVERIFY(!rr->logged);
    QThreadPool::globalInstance()->waitForDone();
    QVERIFY(lineOf(rr->uid).isEmpty());
    worker.quit();
    worker.wait();
}

void TestLogger::destroyedLoggerKeepsQueuedRecords()
{
    std::vector<std::unique_ptr<RequestResponse>> exchanges;
    {
        Logger logger;
        for (int i = 0; i < 60; ++i) {
            exchanges.push_back(exchange(QUrl(QStringLiteral("http://example.org/%1").arg(i))));
            exchanges.back()->setResponseBody(bodyOfSize(256 * 1024, char('a' + i % 26)));
            logger.log(exchanges.back().get());
        }
    }
    QThreadPool::globalInstance()->waitForDone();
    for (const auto &rr : exchanges) {
        const QJsonObject line = lineOf(rr->uid);
        QCOMPARE(line.value(QStringLiteral("file_sha256")).toString(),
                 Hash::Checksum(rr->responseBody(), QCryptographicHash::Sha256));
    }
}

void TestLogger::destroyedEventLoggerMissesRecordsButFileKeepsThem()
{
    Logger logger;
    auto eventLogger = std::make_unique<LoggerSIO>(QStringLiteral("user-1"), m_server->address());
    logger.setLoggerSIO(eventLogger.get());
    std::vector<std::unique_ptr<RequestResponse>> exchanges;
    for (int i = 0; i < 40; ++i) {
        exchanges.push_back(exchange(QUrl(QStringLiteral("http://example.org/sio%1").arg(i))));
        exchanges.back()->setResponseBody(bodyOfSize(64 * 1024, 'z'));
        logger.log(exchanges.back().get());
    }
    eventLogger.reset();
    QThreadPool::globalInstance()->waitForDone();
    QCoreApplication::processEvents();
    for (const auto &rr : exchanges)
        QVERIFY(!lineOf(rr->uid).isEmpty());

    // A later event logger gets later records only.
    LoggerSIO next(QStringLiteral("user-2"), m_server->address());
    logger.setLoggerSIO(&next);
    const auto rr = exchange(QUrl(QStringLiteral("http://example.org/next")));
    logAndRead(logger, rr.get());
    m_seen = 0;
    QJsonObject sent;
    for (int i = 0; i < 100 && sent.value(QStringLiteral("event_uqid")) != rr->uid; ++i)
        sent = nextEventRecord();
    QCOMPARE(sent.value(QStringLiteral("event_uqid")).toString(), rr->uid);
}

void TestLogger::rotatesWhenFileIsFull()
{
    Logger logger;
    const qint64 limit = 10485760;
    // Each line holds the long path twice (full address and host path): about 1.6 MB.
    const QString path = QStringLiteral("/") + QString(800 * 1024, QLatin1Char('p'));
    QStringList uids;
    for (int i = 0; i < 8; ++i) {
        const auto rr
            = exchange(QUrl(QStringLiteral("http://example.org%1/f%2").arg(path).arg(i)));
        uids.append(rr->uid);
        QVERIFY(!logAndRead(logger, rr.get()).isEmpty());
    }
    const QList<QJsonObject> backup = linesOf(logPath(QStringLiteral("access.1.log")));
    const QList<QJsonObject> current = linesOf(logPath());
    QVERIFY(QFileInfo(logPath(QStringLiteral("access.1.log"))).size() <= limit);
    QVERIFY(QFileInfo(logPath()).size() <= limit);
    QVERIFY(!backup.isEmpty());
    QVERIFY(!current.isEmpty());
    QVERIFY(!QFileInfo::exists(logPath(QStringLiteral("access.2.log"))));
    // The newest line is in the new file, and the lines of both files run in order.
    QCOMPARE(current.last().value(QStringLiteral("event_uqid")).toString(), uids.last());
    QStringList kept;
    for (const QJsonObject &line : backup + current) {
        if (uids.contains(line.value(QStringLiteral("event_uqid")).toString()))
            kept.append(line.value(QStringLiteral("event_uqid")).toString());
    }
    QCOMPARE(kept, uids.mid(uids.size() - kept.size()));
    QVERIFY(kept.size() >= 6);
}

QTEST_GUILESS_MAIN(TestLogger)
#include "tst_logger.moc"
