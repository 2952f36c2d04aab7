#include "database/case.h"
#include "database/evidence.h"
#include "evidencereport/casereportrequest.h"
#include "foundation/filesystemutil.h"
#include "session/acquisition.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "foundation/systemvars.h"

#include "localhttpserver.h"

#include <QJsonArray>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QtTest>

namespace {
const QByteArray Pdf = "%PDF-1.7\n%%EOF\n";

FileInfo *package(const QString &name, const QString &sha, QObject *parent)
{
    auto *info = new FileInfo(parent);
    info->setFileName(name);
    info->setSize(4096);
    info->setBirthTimeUTC(QDateTime(QDate(2026, 11, 21), QTime(10, 15, 30, 123), Qt::UTC));
    info->hashInfo()->setMd5(QStringLiteral("md5-") + sha);
    info->hashInfo()->setSha2_256(sha);
    info->hashInfo()->setSha3_256(QStringLiteral("sha3-") + sha);
    return info;
}
}

class TestCaseReportRequest : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void requestNumbersAcquisitionsAndEvidences();
    void createSendsRequestAndStoresPdf();
    void caseWithoutPackageSendsNothing();

private:
    Case *makeCase();

    QTemporaryDir m_dir;
    LocalHttpServer m_server;
    SessionInfo m_session{QStringLiteral("7.1"), QString()};
    QObject m_owner;
};

void TestCaseReportRequest::initTestCase()
{
    QVERIFY(m_dir.isValid());
    QVERIFY(m_server.listen());
    SystemVars::GetInstance()->caseReportCreation = m_server.url("/case");
    SystemVars::GetInstance()->reports = QStringLiteral("https://reports.invalid/");
    m_session.setToken(QStringLiteral("tok"));
}

Case *TestCaseReportRequest::makeCase()
{
    auto *reportCase = new Case(&m_owner);
    reportCase->setInternalId(QStringLiteral("C-20261121-101530123UTC"));
    reportCase->setOwner(QStringLiteral("Investigator"));
    reportCase->setDoOnlineReports(true);
    reportCase->setArchive(package(QStringLiteral("case.zip"), QStringLiteral("c0"), &m_owner));
    auto *first = new Acquisition();
    first->setArchive(package(QStringLiteral("a1.zip"), QStringLiteral("a1"), &m_owner));
    for (int i = 1; i <= 3; ++i) {
        auto *evidence = new Evidence(&m_owner);
        evidence->setArchive(package(QStringLiteral("e%1.zip").arg(i),
                                     QStringLiteral("e%1").arg(i), &m_owner));
        first->addEvidenceArchive(evidence);
    }
    reportCase->AddAcquisition(first);
    reportCase->AddAcquisition(new Acquisition());
    return reportCase;
}

void TestCaseReportRequest::requestNumbersAcquisitionsAndEvidences()
{
    const QJsonObject request = CaseReportRequest::request(makeCase(), &m_session);
    QCOMPARE(request.value("caseId").toString(), QStringLiteral("C-20261121-101530123UTC"));
    QCOMPARE(request.value("url").toString(), QStringLiteral("https://reports.invalid/md5-c0"));
    QVERIFY(request.value("tosaveinthecloud").isBool());
    QCOMPARE(request.value("sablonetVersion").toString(), QStringLiteral("7.1"));
    const QJsonObject detail = request.value("packageDetail").toObject();
    QCOMPARE(detail.value("fileSizeBytes"), QJsonValue(QStringLiteral("4096")));
    QCOMPARE(detail.value("sha2_256Hash").toString(), QStringLiteral("c0"));
    QCOMPARE(detail.value("sha3Hash").toString(), QStringLiteral("sha3-c0"));
    QCOMPARE(detail.value("creationDate").toString(),
             QStringLiteral("2026-11-21 10:15:30.123 UTC"));
    const QJsonArray acquisitions = request.value("acquisitions").toArray();
    QCOMPARE(acquisitions.size(), 2);
    const QJsonObject first = acquisitions.at(0).toObject();
    QCOMPARE(first.value("number").toString(), QStringLiteral("1"));
    QCOMPARE(first.value("sha256Hash").toString(), QStringLiteral("a1"));
    const QJsonArray evidences = first.value("evidences").toArray();
    QCOMPARE(evidences.size(), 3);
    for (int i = 0; i < 3; ++i) {
        QCOMPARE(evidences.at(i).toObject().value("number").toString(),
                 QStringLiteral("1.%1").arg(i + 1));
        QCOMPARE(evidences.at(i).toObject().value("name").toString(),
                 QStringLiteral("e%1.zip").arg(i + 1));
    }
    const QJsonObject second = acquisitions.at(1).toObject();
    QCOMPARE(second.keys(), QStringList({"evidences", "number"}));
    QCOMPARE(second.value("number").toString(), QStringLiteral("2"));
    QVERIFY(second.value("evidences").toArray().isEmpty());
}

void TestCaseReportRequest::createSendsRequestAndStoresPdf()
{
    m_server.setResponse("/case", 200, Pdf);
    Case *reportCase = makeCase();
    const CaseReportRequest request(&m_session);
    QVERIFY(request.create(m_dir.filePath("case-report.pdf"), m_dir.filePath("case-report.json"),
                           reportCase));
    QCOMPARE(FileSystemUtil::readFile(m_dir.filePath("case-report.pdf")), Pdf);
    const QByteArray sent = QByteArray::fromBase64(m_server.requests().last().header("json"));
    QCOMPARE(sent, FileSystemUtil::readFile(m_dir.filePath("case-report.json")));
    QCOMPARE(QJsonDocument::fromJson(sent).object(),
             CaseReportRequest::request(reportCase, &m_session));
}

void TestCaseReportRequest::caseWithoutPackageSendsNothing()
{
    m_server.clearRequests();
    Case *reportCase = makeCase();
    reportCase->setArchive(nullptr);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("CaseReportRequest: the case has no"));
    QVERIFY(!CaseReportRequest(&m_session).create(m_dir.filePath("none.pdf"),
                                                  m_dir.filePath("none.json"), reportCase));
    QVERIFY(m_server.requests().isEmpty());
    QVERIFY(!QFile::exists(m_dir.filePath("none.pdf")));
}

QTEST_GUILESS_MAIN(TestCaseReportRequest)
#include "tst_casereportrequest.moc"
