#include "evidencereport/cloudevidencereport.h"
#include "evidencereport/cloudreportrequest.h"
#include "foundation/filesystemutil.h"
#include "session/fileinfo.h"
#include "session/sessioninfo.h"
#include "foundation/systemvars.h"

#include "localhttpserver.h"
#include "logcapture.h"

#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QByteArray Token = "secret-bearer-token-42";
const QByteArray Pdf = "%PDF-1.4\n1 0 obj\n<<>>\nendobj\n%%EOF\n";
const QByteArray OldReport = "earlier report bytes";
}

class TestCloudReportRequest : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void storesAnsweredPdfAndRequest();
    void failedRequestKeepsEarlierReport_data();
    void failedRequestKeepsEarlierReport();
    void refusedConnectionFails();
    void unconfiguredServiceSendsNothing_data();
    void unconfiguredServiceSendsNothing();
    void cloudEvidenceReportSendsComment();

private:
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    SessionInfo m_session{QStringLiteral("1.0"), QString()};
};

void TestCloudReportRequest::init()
{
    QVERIFY(m_dir.isValid());
    if (!m_server.port())
        QVERIFY(m_server.listen());
    m_server.clearRequests();
    m_session.setToken(QString::fromLatin1(Token));
    QVERIFY(FileSystemUtil::writeToBinFile(path("report.pdf"), OldReport));
}

void TestCloudReportRequest::storesAnsweredPdfAndRequest()
{
    m_server.setResponse("/ok", 200, Pdf, {{"Content-Type", "application/pdf"}});
    const QByteArray request = "{\n    \"caseId\": \"C-1\"\n}\n";
    LogCapture log;
    const auto result = CloudReportRequest(&m_session).send(
        path("report.pdf"), path("report.json"), m_server.url("/ok"), request);
    QVERIFY(result.ok);
    QVERIFY(result.error.isEmpty());
    QCOMPARE(FileSystemUtil::readFile(path("report.pdf")), Pdf);
    QCOMPARE(FileSystemUtil::readFile(path("report.json")), request);
    QCOMPARE(m_server.requests().size(), 1);
    const LocalHttpServer::Request sent = m_server.requests().first();
    QCOMPARE(sent.method, QByteArray("GET"));
    QCOMPARE(QByteArray::fromBase64(sent.header("json")), request);
    QCOMPARE(sent.header("Authorization"), "Bearer " + Token);
    for (const QString &line : log.messages())
        QVERIFY2(!line.contains(QString::fromLatin1(Token)), qPrintable(line));
}

void TestCloudReportRequest::failedRequestKeepsEarlierReport_data()
{
    QTest::addColumn<int>("status");
    QTest::addColumn<QByteArray>("body");
    QTest::addColumn<int>("delayMs");
    QTest::addColumn<QString>("error");
    QTest::newRow("server error") << 500 << QByteArray("service exploded") << 0
                                  << QStringLiteral("service exploded");
    QTest::newRow("refused token") << 401 << QByteArray() << 0 << QString();
    QTest::newRow("not a pdf") << 200 << QByteArray("<html>maintenance</html>") << 0
                               << QStringLiteral("the report service answered with something "
                                                 "other than a PDF");
    QTest::newRow("empty answer") << 200 << QByteArray() << 0
                                  << QStringLiteral("the report service answered without a "
                                                    "report");
    QTest::newRow("deadline") << 200 << Pdf << -1
                              << QStringLiteral("Cloud report request timed out after 300 ms");
}

void TestCloudReportRequest::failedRequestKeepsEarlierReport()
{
    QFETCH(int, status);
    QFETCH(QByteArray, body);
    QFETCH(int, delayMs);
    QFETCH(QString, error);
    LocalHttpServer::Response response;
    response.status = status;
    response.body = body;
    response.delayMs = delayMs;
    m_server.setResponse("/fail", response);
    LogCapture log;
    const auto result = CloudReportRequest(&m_session, 300).send(
        path("report.pdf"), path("report.json"), m_server.url("/fail"), "{}");
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    if (!error.isEmpty())
        QCOMPARE(result.error, error);
    QCOMPARE(FileSystemUtil::readFile(path("report.pdf")), OldReport);
    QCOMPARE(FileSystemUtil::readFile(path("report.json")), QByteArray("{}"));
    QVERIFY(!log.messagesContaining(QStringLiteral("report Fail")).isEmpty());
    for (const QString &line : log.messages())
        QVERIFY2(!line.contains(QString::fromLatin1(Token)), qPrintable(line));
}

void TestCloudReportRequest::refusedConnectionFails()
{
    const QString url = QStringLiteral("http://127.0.0.1:%1/").arg(LocalHttpServer::unusedPort());
    const auto result =
        CloudReportRequest(&m_session).send(path("report.pdf"), path("report.json"), url, "{}");
    QVERIFY(!result.ok);
    QCOMPARE(FileSystemUtil::readFile(path("report.pdf")), OldReport);
}

void TestCloudReportRequest::unconfiguredServiceSendsNothing_data()
{
    QTest::addColumn<QString>("endpoint");
    QTest::newRow("empty") << QString();
    QTest::newRow("blank") << QStringLiteral("  ");
}

// Offline the start-up document names no report service: the step is
// skipped with its reason, and no request file is left behind.
void TestCloudReportRequest::unconfiguredServiceSendsNothing()
{
    QFETCH(QString, endpoint);
    const auto result = CloudReportRequest(&m_session).send(path("report.pdf"),
                                                            path("unsent.json"), endpoint, "{}");
    QVERIFY(!result.ok);
    QCOMPARE(result.error, QStringLiteral("no report service configured"));
    QCOMPARE(FileSystemUtil::readFile(path("report.pdf")), OldReport);
    QVERIFY(!QFileInfo::exists(path("unsent.json")));
    QCOMPARE(m_server.requests().size(), 0);
}

void TestCloudReportRequest::cloudEvidenceReportSendsComment()
{
    SystemVars::GetInstance()->evidenceReportCreation = m_server.url("/evidence");
    m_server.setResponse("/evidence", 200, Pdf);
    m_session.setEvidenceId(QStringLiteral("E-20261121-101530123UTC"));
    FileInfo package;
    package.setFileName(QStringLiteral("E-20261121-101530123UTC-archive.zip"));
    const CloudEvidenceReport report(&m_session);
    QVERIFY(report.create(path("redacted.pdf"), path("redacted.json"),
                          Enums::EvidenceType::Screenshot, &package, true,
                          QStringLiteral("seen by me")));
    QCOMPARE(FileSystemUtil::readFile(path("redacted.pdf")), Pdf);
    const QJsonObject sent =
        QJsonDocument::fromJson(QByteArray::fromBase64(m_server.requests().last().header("json")))
            .object();
    QCOMPARE(sent.value("evidenceSummary").toObject().value("comment").toString(),
             QStringLiteral("seen by me"));
    QCOMPARE(sent.value("tosaveinthecloud").toBool(), true);
    QVERIFY(report.create(path("redacted.pdf"), path("redacted.json"),
                          Enums::EvidenceType::Screenshot, &package, false));
    const QJsonObject second =
        QJsonDocument::fromJson(FileSystemUtil::readFile(path("redacted.json"))).object();
    QVERIFY(second.value("evidenceSummary").toObject().contains("comment"));
    QCOMPARE(second.value("evidenceSummary").toObject().value("comment").toString(), QString());
}

QTEST_GUILESS_MAIN(TestCloudReportRequest)
#include "tst_cloudreportrequest.moc"
