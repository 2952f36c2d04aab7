#include "logging/loggersio.h"
#include "logcapture.h"
#include "socketiotestserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTest>

#include <memory>

namespace {

const char *const TextMembers[] = {
    "event_uqid", "event_time", "log_source_type", "log_type", "event_status",
    "conn_protocol", "conn_dst_ip", "conn_dst_ip_reputation", "conn_src_ip", "http_method",
    "http_status_code", "http_version", "parent_resource", "res_url_full", "res_url_hostname",
    "url_query", "url_path", "res_url_category", "res_mime_type", "res_uqid",
    "res_parent_uqid", "res_referrer_url", "res_cache_info", "res_TLD", "res_domain",
    "file_name", "file_md5", "file_sha1", "file_sha256", "file_reputation", "host_username",
    "host_name", "host_serial"};
const char *const IntegerMembers[] = {"event_time_epoch", "conn_dst_port", "conn_src_port",
                                      "conn_bytes_in", "conn_bytes_out", "res_size"};

QJsonObject objectOf(const QByteArray &json)
{
    return QJsonDocument::fromJson(json).object();
}

// What the service receives for a web-traffic object that sets only `overrides`.
QJsonObject webRecordWith(const QJsonObject &overrides)
{
    QJsonObject record;
    for (const char *name : TextMembers)
        record.insert(QLatin1String(name), QString());
    for (const char *name : IntegerMembers)
        record.insert(QLatin1String(name), 0);
    for (auto it = overrides.begin(); it != overrides.end(); ++it)
        record.insert(it.key(), it.value());
    return record;
}

bool isEventLogs(const QJsonObject &report)
{
    return report.value(QStringLiteral("event")) == QLatin1String("event-logs");
}

} // namespace

class TestLoggersio : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void authenticatesWithUserId_data();
    void authenticatesWithUserId();
    void sendsWebTrafficRecord_data();
    void sendsWebTrafficRecord();
    void sendsDnsRecord_data();
    void sendsDnsRecord();
    void dnsRecordsGetTheirOwnIds();
    void userPolicyRulesOnlyLogged();
    void refusesPlainRemoteServiceWithoutLeakingUserId();
    void destructionSendsLoggedRecords();

private:
    // The single argument of the next "event-logs" event.
    QJsonObject nextRecord();

    std::unique_ptr<SocketIoTestServer> m_server;
    int m_seen = 0;
};

void TestLoggersio::init()
{
    m_server = std::make_unique<SocketIoTestServer>();
    m_seen = 0;
    QString error;
    QVERIFY2(m_server->start(&error), qPrintable(error));
}

void TestLoggersio::cleanup()
{
    m_server.reset();
}

QJsonObject TestLoggersio::nextRecord()
{
    int at = -1;
    const QJsonObject report = m_server->waitFor(isEventLogs, 10000, m_seen, &at);
    if (report.isEmpty())
        return report;
    m_seen = at + 1;
    const QJsonArray args = report.value(QStringLiteral("args")).toArray();
    return args.size() == 1 ? args.at(0).toObject() : QJsonObject();
}

void TestLoggersio::authenticatesWithUserId_data()
{
    QTest::addColumn<QString>("userId");
    QTest::addColumn<QString>("auth");

    QTest::newRow("plain") << "user-7" << R"({"userId":"user-7"})";
    QTest::newRow("quote, ampersand and plus") << "a\"b&c+d" << "{\"userId\":\"a\\\"b&c+d\"}";
    QTest::newRow("empty") << "" << R"({"userId":""})";
}

void TestLoggersio::authenticatesWithUserId()
{
    QFETCH(QString, userId);
    QFETCH(QString, auth);

    LoggerSIO logger(userId, m_server->address());
    const QJsonObject connected = m_server->waitForType(QStringLiteral("connect"));
    QCOMPARE(connected.value(QStringLiteral("nsp")).toString(), QStringLiteral("/"));
    QCOMPARE(connected.value(QStringLiteral("query"))[QStringLiteral("auth")].toString(), auth);
}

void TestLoggersio::sendsWebTrafficRecord_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    const QByteArray full = R"({"event_uqid":"{u}","event_time":"2026-01-02 03:04:05.006",
        "event_time_epoch":1767323045006,"log_source_type":"desktop","log_type":"web-traffic",
        "conn_protocol":"https","conn_dst_ip":"93.184.216.34","conn_dst_port":443,
        "conn_src_ip":"10.0.0.2","res_size":1234,"file_md5":"m","file_sha1":"s1",
        "file_sha256":"s2","host_name":"h","res_TLD":"c"})";
    QTest::newRow("members of the record") << full << full;
    QTest::newRow("unknown members are not sent")
        << QByteArray(R"({"comments":"c","parent_application":"trelkbrowser",
              "security_rule_action":"","security_rule_impacted":"passed","res_domain":"a.b.c"})")
        << QByteArray(R"({"res_domain":"a.b.c"})");
    QTest::newRow("nothing given") << QByteArray("{}") << QByteArray("{}");
    QTest::newRow("size beyond 32 bits") << QByteArray(R"({"res_size":3000000000})")
                                         << QByteArray(R"({"res_size":0})");
    QTest::newRow("negative size kept") << QByteArray(R"({"res_size":-1,"conn_dst_port":-1})")
                                        << QByteArray(R"({"res_size":-1,"conn_dst_port":-1})");
    QTest::newRow("wrong kinds") << QByteArray(R"({"event_uqid":5,"http_method":null,
        "conn_dst_port":"80","event_time_epoch":1.5,"res_TLD":["c"]})")
                                 << QByteArray("{}");
}

void TestLoggersio::sendsWebTrafficRecord()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    LoggerSIO logger(QStringLiteral("user-7"), m_server->address());
    logger.log(objectOf(input));
    QCOMPARE(nextRecord(), webRecordWith(objectOf(expected)));
}

void TestLoggersio::sendsDnsRecord_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<QByteArray>("expected");

    QTest::newRow("full") << QByteArray(R"({"event_time_epoch":1767323045006,
        "event_time":"2026-01-02 03:04:05.006","event_status_string":"NOERROR",
        "dns_domain_TTL":300,"dns_query":"a.b.c","dns_query_type":"A","event_status":0,
        "dns_response":["1.2.3.4","5.6.7.8",42],"event_uqid":"ignored"})")
                          << QByteArray(R"({"event_time_epoch":1767323045006,
        "event_time":"2026-01-02 03:04:05.006","event_status_string":"NOERROR",
        "dns_domain_TTL":300,"dns_query":"a.b.c","dns_query_type":"A","event_status":0,
        "dns_response":["1.2.3.4","5.6.7.8","42"],"log_type":"dns-traffic"})");
    QTest::newRow("nothing given") << QByteArray("{}") << QByteArray(R"({"event_time_epoch":0,
        "event_time":"","event_status_string":"","dns_domain_TTL":0,"dns_query":"",
        "dns_query_type":"","event_status":0,"dns_response":[],"log_type":"dns-traffic"})");
    QTest::newRow("response element kinds")
        << QByteArray(R"({"dns_response":[true,false,null,{"a":1},[1],1.5,-7],
                          "event_status":3,"log_type":"other"})")
        << QByteArray(R"({"event_time_epoch":0,"event_time":"","event_status_string":"",
        "dns_domain_TTL":0,"dns_query":"","dns_query_type":"","event_status":3,
        "dns_response":["true","false","","","","1.5","-7"],"log_type":"dns-traffic"})");
}

void TestLoggersio::sendsDnsRecord()
{
    QFETCH(QByteArray, input);
    QFETCH(QByteArray, expected);

    LoggerSIO logger(QStringLiteral("user-7"), m_server->address());
    logger.logDns(objectOf(input));
    QJsonObject record = nextRecord();
    const QString id = record.take(QStringLiteral("event_uqid")).toString();
    QCOMPARE(id.size(), 38);
    QVERIFY(id.startsWith(QLatin1Char('{')) && id.endsWith(QLatin1Char('}')));
    QCOMPARE(record, objectOf(expected));
}

void TestLoggersio::dnsRecordsGetTheirOwnIds()
{
    LoggerSIO logger(QStringLiteral("user-7"), m_server->address());
    const QJsonObject dns = objectOf(R"({"dns_query":"a.b.c"})");
    logger.logDns(dns);
    logger.logDns(dns);
    const QString first = nextRecord().value(QStringLiteral("event_uqid")).toString();
    const QString second = nextRecord().value(QStringLiteral("event_uqid")).toString();
    QVERIFY(!first.isEmpty());
    QVERIFY(!second.isEmpty());
    QVERIFY(first != second);
}

void TestLoggersio::userPolicyRulesOnlyLogged()
{
    LogCapture capture;
    LoggerSIO logger(QStringLiteral("user-7"), m_server->address());
    QVERIFY(!m_server->waitForType(QStringLiteral("connect")).isEmpty());
    QVERIFY(m_server->command({{"cmd", "emit"}, {"event", "user-policy-rules"},
                               {"args", QJsonArray{QJsonObject{{"rule", "block"}}}},
                               {"ack", true}, {"timeout", 1000}}));

    // The service asked for an acknowledgement and gets none.
    const QJsonObject ack = m_server->waitForType(QStringLiteral("ack"));
    QVERIFY(!ack.value(QStringLiteral("error")).toString().isEmpty());
    const QStringList lines = capture.messagesContaining(QStringLiteral("onUserPolicyRules"));
    QCOMPARE(lines, QStringList{QStringLiteral("onUserPolicyRules ")});
    // The connection is unchanged: records still go out.
    logger.log(objectOf(R"({"res_domain":"after"})"));
    QCOMPARE(nextRecord().value(QStringLiteral("res_domain")).toString(),
             QStringLiteral("after"));
}

void TestLoggersio::refusesPlainRemoteServiceWithoutLeakingUserId()
{
    LogCapture capture;
    {
        LoggerSIO logger(QStringLiteral("secret-user-id"),
                         QStringLiteral("http://logs.example.com"));
        logger.log(objectOf(R"({"res_domain":"x"})"));
    }
    QCOMPARE(capture.messagesContaining(QStringLiteral("refused the address")).size(), 1);
    QVERIFY(capture.messagesContaining(QStringLiteral("secret-user-id")).isEmpty());
}

void TestLoggersio::destructionSendsLoggedRecords()
{
    {
        LoggerSIO logger(QStringLiteral("user-7"), m_server->address());
        QVERIFY(!m_server->waitForType(QStringLiteral("connect")).isEmpty());
        for (int i = 0; i < 10; ++i)
            logger.log(QJsonObject{{QStringLiteral("res_size"), i}});
    }
    QVERIFY(!m_server->waitForType(QStringLiteral("disconnect")).isEmpty());
    QCOMPARE(m_server->events(QStringLiteral("event-logs")).size(), 10);
}

QTEST_GUILESS_MAIN(TestLoggersio)
#include "tst_loggersio.moc"
