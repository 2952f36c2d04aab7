#include "evidencereport/evidencereportdata.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "foundation/systemvars.h"

#include <QtTest>

class TestEvidenceReportData : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void buildsEveryMember();
    void versionKeyFollowsApplicationType_data();
    void versionKeyFollowsApplicationType();
    void descriptionByType_data();
    void descriptionByType();
    void screenCaptureDescriptionIsAppended();

private:
    SessionInfo m_session{QStringLiteral("3.2.1"), QString()};
};

void TestEvidenceReportData::initTestCase()
{
    SystemVars::GetInstance()->appTitle = QStringLiteral("Norva");
    SystemVars::GetInstance()->reports = QStringLiteral("https://r.invalid/");
    SystemVars::GetInstance()->appType = Enums::AppTypes::Sablonet;
    m_session.setCaseId(QStringLiteral("C-20261121-101530123UTC"));
    m_session.setAcquisitionId(QStringLiteral("A-20261121-101530123UTC"));
    m_session.setEvidenceId(QStringLiteral("E-20261121-101530123UTC"));
}

void TestEvidenceReportData::buildsEveryMember()
{
    FileInfo package;
    package.setFileName(QStringLiteral("archive.zip"));
    package.hashInfo()->setMd5(QStringLiteral("abc"));
    package.hashInfo()->setSha2_256(QStringLiteral("def"));
    package.setBirthTimeUTC(QDateTime(QDate(2026, 1, 2), QTime(3, 4, 5, 6), Qt::UTC));
    const QJsonObject data =
        EvidenceReportData::build(&m_session, Enums::EvidenceType::Screenshot, &package, true);
    QCOMPARE(data.value("url").toString(), QStringLiteral("https://r.invalid/abc"));
    QCOMPARE(data.value("parentCaseId").toString(), m_session.caseId());
    QCOMPARE(data.value("parentAcquisitionId").toString(), m_session.acquisitionId());
    QCOMPARE(data.value("tosaveinthecloud"), QJsonValue(true));
    const QJsonObject summary = data.value("evidenceSummary").toObject();
    QCOMPARE(summary.value("id").toString(), m_session.evidenceId());
    QCOMPARE(summary.value("owner").toString(), QStringLiteral("Redacted"));
    QCOMPARE(summary.value("timestamp").toString(), QStringLiteral("2026-11-21 10:15:30.123 UTC"));
    QCOMPARE(summary.value("type").toString(), QStringLiteral("Screenshot"));
    QCOMPARE(summary.value("comment"), QJsonValue(QString()));
    const QJsonObject detail = data.value("packageDetail").toObject();
    QCOMPARE(detail.value("filename").toString(), QStringLiteral("archive.zip"));
    QCOMPARE(detail.value("fileSizeBytes"), QJsonValue(QStringLiteral("0")));
    QCOMPARE(detail.value("creationDate").toString(), QStringLiteral("2026-01-02 03:04:05.006"));
    QCOMPARE(detail.value("SHA2_256Hash").toString(), QStringLiteral("def"));
    QCOMPARE(detail.value("SHA3_256Hash").toString(), QString());
}

void TestEvidenceReportData::versionKeyFollowsApplicationType_data()
{
    QTest::addColumn<Enums::AppTypes>("appType");
    QTest::addColumn<QString>("present");
    QTest::addColumn<QString>("absent");
    QTest::newRow("sablonet") << Enums::AppTypes::Sablonet << "sablonetVersion"
                              << "quillonVersion";
    QTest::newRow("quillon") << Enums::AppTypes::Quillon << "quillonVersion"
                             << "sablonetVersion";
    QTest::newRow("browser") << Enums::AppTypes::TrelkBrowser << "quillonVersion"
                             << "sablonetVersion";
}

void TestEvidenceReportData::versionKeyFollowsApplicationType()
{
    QFETCH(Enums::AppTypes, appType);
    QFETCH(QString, present);
    QFETCH(QString, absent);
    SystemVars::GetInstance()->appType = appType;
    FileInfo package;
    const QJsonObject summary =
        EvidenceReportData::build(&m_session, Enums::EvidenceType::Video, &package, false)
            .value("evidenceSummary")
            .toObject();
    SystemVars::GetInstance()->appType = Enums::AppTypes::Sablonet;
    QCOMPARE(summary.value(present).toString(), QStringLiteral("3.2.1"));
    QVERIFY(!summary.contains(absent));
}

void TestEvidenceReportData::descriptionByType_data()
{
    QTest::addColumn<Enums::EvidenceType>("type");
    QTest::addColumn<QString>("description");
    QTest::newRow("screenshot")
        << Enums::EvidenceType::Screenshot
        << "The evidence contains a screenshot taken by the user using Norva Browser";
    QTest::newRow("pageshot") << Enums::EvidenceType::Pageshot
                              << "The evidence contains one or more screenshots that represent "
                                 "the entire loaded content inside the Norva Browser Tab.";
    QTest::newRow("autoscroll source")
        << Enums::EvidenceType::AutoScrollPageSource
        << "The evidence contains the source code extracted from the page loaded inside the "
           "Norva Browser Tab.";
    QTest::newRow("region") << Enums::EvidenceType::Regionshot
                            << "The evidence contains a region defined by user Norva Browser";
    QTest::newRow("video") << Enums::EvidenceType::Video << "Unknown";
    QTest::newRow("mail") << Enums::EvidenceType::Mail << "Unknown";
}

void TestEvidenceReportData::descriptionByType()
{
    QFETCH(Enums::EvidenceType, type);
    QFETCH(QString, description);
    SessionInfo plain(QStringLiteral("1"), QString());
    QCOMPARE(EvidenceReportData::description(&plain, type), description);
}

void TestEvidenceReportData::screenCaptureDescriptionIsAppended()
{
    SessionInfo screen(QStringLiteral("1"), QString());
    screen.setScreenCaptureDetails(QStringLiteral("window"), QStringLiteral("proc"),
                                   QStringLiteral("title"));
    QVERIFY(!screen.screenCaptureDescription().isEmpty());
    QCOMPARE(EvidenceReportData::description(&screen, Enums::EvidenceType::Video),
             QStringLiteral("Unknown\n") + screen.screenCaptureDescription());
}

QTEST_GUILESS_MAIN(TestEvidenceReportData)
#include "tst_evidencereportdata.moc"
