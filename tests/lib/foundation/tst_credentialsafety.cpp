/*
 * Sends a request through one of three services to a chosen address and checks at the receiving
 * end whether it arrived and with which header. One LocalHttpServer plays both the loopback
 * service and the HTTP proxy, so attempts to reach other hosts land there too. The tests call
 * attempt(), which picks the service's helper and turns its way of reporting a refusal into a
 * bool. Server, session and folder last for the whole run; init() and cleanup() reset the recorded
 * requests and the proxy around each test. The address rule itself is tested directly on
 * NetworkUtil.
 */
#include "evidencereport/cloudreportrequest.h"
#include "foundation/networkutil.h"
#include "foundation/telemetry.h"
#include "session/sessioninfo.h"
#include "foundation/systemvars.h"
#include "timestamping/blockchain.h"
#include "timestamping/blockchainsubmissiontiming.h"

#include "localhttpserver.h"
#include "logcapture.h"
#include "testfiles.h"

#include <QFileInfo>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The services that send the session's token or a service key.
enum class Service { Telemetry, CloudReport, Blockchain };

// Stands for the address of the local server, known only at run time.
const QString LocalAddress = QStringLiteral("local");

} // namespace

// Lets Service be a column type in the data tables, whose values travel as QVariant. The macro has
// to stand outside any namespace, hence its place after the closing brace.
Q_DECLARE_METATYPE(Service)

class TestCredentialSafety : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void isCredentialSafeUrl_data();
    void isCredentialSafeUrl();
    void credentialGate_data();
    void credentialGate();
    void unconfiguredServiceSendsNothing_data();
    void unconfiguredServiceSendsNothing();

private:
    // Sends one request of the service to url; false when the service refused it.
    bool attempt(Service service, const QString &url);
    // The bool of these helpers means "not refused as insecure", not "delivered": a request that
    // failed on the way still gives true.
    bool telemetryAttempt(const QString &url);
    bool cloudReportAttempt(const QString &url);
    bool blockchainAttempt(const QString &url);

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    SessionInfo m_session{QStringLiteral("1.0"), QString()};
};

void TestCredentialSafety::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.listen());
    m_session.setToken(QStringLiteral("secret-bearer-token"));
}

void TestCredentialSafety::init()
{
    // The server records across tests, and credentialGate() expects exactly one request or none,
    // so the list must start empty for each row.
    m_server.clearRequests();
}

void TestCredentialSafety::cleanup()
{
    // The application proxy applies to the whole process. Resetting it here rather than at the end
    // of a test also covers rows that fail and return early; otherwise a following loopback row
    // could go through the proxy.
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::NoProxy));
}

void TestCredentialSafety::isCredentialSafeUrl_data()
{
    QTest::addColumn<QString>("url");
    QTest::addColumn<bool>("safe");
    QTest::newRow("https") << "https://reports.example/create" << true;
    QTest::newRow("https upper case") << "HTTPS://Reports.Example/create" << true;
    QTest::newRow("https to loopback") << "https://127.0.0.1:8443/" << true;
    QTest::newRow("http loopback v4") << "http://127.0.0.1:8080/api" << true;
    QTest::newRow("http loopback net") << "http://127.10.0.2/" << true;
    QTest::newRow("http loopback v6") << "http://[::1]:8080/" << true;
    QTest::newRow("http localhost") << "http://localhost:8080/" << true;
    QTest::newRow("http localhost upper") << "http://LOCALHOST/" << true;
    QTest::newRow("http elsewhere") << "http://reports.example/create" << false;
    QTest::newRow("http private address") << "http://10.0.0.1/" << false;
    QTest::newRow("http any address") << "http://0.0.0.0/" << false;
    QTest::newRow("loopback-like name") << "http://127.0.0.1.evil.example/" << false;
    QTest::newRow("localhost-like name") << "http://localhost.evil.example/" << false;
    QTest::newRow("other scheme") << "ftp://127.0.0.1/" << false;
    QTest::newRow("websocket") << "ws://reports.example/" << false;
    QTest::newRow("file") << "file:///etc/passwd" << false;
    QTest::newRow("no host") << "https:///create" << false;
    QTest::newRow("relative") << "reports.example/create" << false;
    QTest::newRow("empty") << "" << false;
}

void TestCredentialSafety::isCredentialSafeUrl()
{
    QFETCH(QString, url);
    QFETCH(bool, safe);
    QCOMPARE(NetworkUtil::isCredentialSafeUrl(QUrl(url)), safe);
}

void TestCredentialSafety::credentialGate_data()
{
    QTest::addColumn<Service>("service");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QByteArray>("target");     // what reaches the server; empty: nothing
    QTest::addColumn<QByteArray>("credential"); // header carrying the secret
    QTest::addColumn<QString>("refusal");       // critical line of a refusal
    // The last member is a regular expression matched against the logged line. The first two are
    // anchored at both ends, the blockchain one only at its start, so text may follow it there.
    const QList<std::tuple<const char *, Service, QByteArray, QString>> services = {
        {"telemetry", Service::Telemetry, "X-apiauthkey",
         "^Telemetry refused to send the API key to an insecure address "
         "http://service.example/api$"},
        {"cloud report", Service::CloudReport, "Authorization",
         "^report Fail insecure report service address refused http://service.example/api$"},
        {"blockchain", Service::Blockchain, "X-Timestamp-Api",
         "^BlockChain::submitBlockchain Blockchain timestamp API address refused"}};
    for (const auto &[name, service, header, refusal] : services) {
        // The server doubles as the proxy: any attempt elsewhere reaches it.
        QTest::addRow("%s, plain http elsewhere", name)
            << service << "http://service.example/api" << QByteArray() << header << refusal;
        // Through an HTTP proxy an https request opens with CONNECT, whose target is host and
        // port; so the server sees service.example:443 and not /api. The service's own headers
        // belong inside the tunnel, hence no credential to look for.
        QTest::addRow("%s, https elsewhere", name)
            << service << "https://service.example/api" << QByteArray("service.example:443")
            << QByteArray() << QString();
        QTest::addRow("%s, loopback http", name)
            << service << LocalAddress << QByteArray("/api") << header << QString();
    }
}

void TestCredentialSafety::credentialGate()
{
    QFETCH(Service, service);
    QFETCH(QString, url);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, credential);
    QFETCH(QString, refusal);
    // The loopback row goes straight to the server, whose port is known only now. The other rows
    // keep their made-up host and get the proxy instead, so no name has to be resolved outside.
    if (url == LocalAddress) {
        url = m_server.url(QStringLiteral("/api"));
    } else {
        QNetworkProxy::setApplicationProxy(QNetworkProxy(
            QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.port()));
    }
    // Must come before the attempt. It also demands the message: Qt Test fails the function when
    // an announced message does not arrive, which is what checks the refusal of telemetry.
    if (!refusal.isEmpty())
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression(refusal));
    const bool sent = attempt(service, url);
    // Telemetry reports nothing back: its refusal shows in the critical line only.
    if (service != Service::Telemetry)
        QCOMPARE(sent, refusal.isEmpty());
    const QList<LocalHttpServer::Request> requests = m_server.requests();
    // The refusal rows end here: with the server standing in as proxy, an empty list means that no
    // connection carried a request out.
    if (target.isEmpty()) {
        QVERIFY(requests.isEmpty());
        return;
    }
    // Exactly one request, so a silent second try would fail the row as well.
    QCOMPARE(requests.size(), 1);
    QCOMPARE(requests.first().target, target);
    // Only the presence of a value is checked, not the value itself.
    if (!credential.isEmpty())
        QVERIFY(!requests.first().header(credential).isEmpty());
}

void TestCredentialSafety::unconfiguredServiceSendsNothing_data()
{
    QTest::addColumn<Service>("service");
    QTest::newRow("telemetry") << Service::Telemetry;
    QTest::newRow("cloud report") << Service::CloudReport;
    QTest::newRow("blockchain") << Service::Blockchain;
}

// Offline no address is configured: nothing is attempted, and that is not
// logged as a refused insecure address.
void TestCredentialSafety::unconfiguredServiceSendsNothing()
{
    QFETCH(Service, service);
    // The proxy is set although there is no address, so that a request to some built-in default
    // host would still be recorded.
    QNetworkProxy::setApplicationProxy(
        QNetworkProxy(QNetworkProxy::HttpProxy, QStringLiteral("127.0.0.1"), m_server.port()));
    // Has to exist before the attempt to catch its messages. The search word "refuse" also matches
    // "refused", which appears in the refusal lines of all three services.
    LogCapture log;
    attempt(service, QString());
    QVERIFY(m_server.requests().isEmpty());
    QCOMPARE(log.messagesContaining(QStringLiteral("refuse")), QStringList());
}

bool TestCredentialSafety::attempt(Service service, const QString &url)
{
    // There is no default case, so a compiler that checks enum switches can point out a newly
    // added service; the return after the switch covers values outside the enum.
    switch (service) {
    case Service::Telemetry:
        return telemetryAttempt(url);
    case Service::CloudReport:
        return cloudReportAttempt(url);
    case Service::Blockchain:
        return blockchainAttempt(url);
    }
    return false;
}

bool TestCredentialSafety::telemetryAttempt(const QString &url)
{
    // The address is handed over through the shared SystemVars object rather than as an argument.
    // It stays there after the test, so each attempt must set it anew, also when it is empty.
    SystemVars::GetInstance()->telemetry = url;
    const Telemetry telemetry(true, QString(), QString(), QString(), QStringLiteral("1.0"),
                              QString(), QString());
    telemetry.send(Enums::TelemetryActionTypes::Start, QString(), QString(), false);
    // send() gives no result to pass on, so this is true even after a refusal; credentialGate()
    // leaves telemetry out of its comparison for that reason.
    return true;
}

bool TestCredentialSafety::cloudReportAttempt(const QString &url)
{
    // The path is the same for each row. The refusal row needs the file to be absent, so it has to
    // stay ahead of the row that reaches the server and might create it.
    const QString report = m_dir.filePath("report.pdf");
    const CloudReportRequest::Result result = CloudReportRequest(&m_session, 10000).send(
        report, m_dir.filePath("report.json"), url, QByteArrayLiteral("{}"));
    // A refusal is recognised by its exact text. Any other error, such as a proxy that does not
    // open the tunnel, counts as an attempt made.
    if (result.error == QLatin1String("insecure report service address refused")) {
        // On failure QVERIFY leaves its function with a plain return, which a bool function does
        // not allow. The lambda takes that return; the failure is still recorded and the helper
        // goes on to return false.
        [&] { QVERIFY(!QFileInfo::exists(report)); }();
        return false;
    }
    return true;
}

bool TestCredentialSafety::blockchainAttempt(const QString &url)
{
    SystemVars::GetInstance()->timestamp = url;
    const QString file = writeTestFile(m_dir, "summary.json", "{}");
    BlockChain blockChain;
    const BlockchainSubmissionTiming timing = blockChain.submitBlockchainWithTiming(
        QStringLiteral("request-1"), QStringLiteral("abc123"), m_dir.filePath("summary"),
        QFileInfo(file), nullptr, QStringLiteral("test"), true, QString(), 10000);
    // The outcome string alone separates a refusal from the rest; a submission that failed for
    // another reason is reported as attempted.
    if (timing.outcome != QLatin1String("insecure_endpoint"))
        return true;
    // The refusal is kept as the receipt, with nothing sent.
    [&] {
        QVERIFY(!timing.httpAttempted);
        QVERIFY(timing.artifactWritten);
    }();
    return false;
}

QTEST_GUILESS_MAIN(TestCredentialSafety)
#include "tst_credentialsafety.moc"
