#include "evidencereport/evidencereportcontext.h"
#include "evidencereport/localevidencedocument.h"
#include "evidencereport/localevidencereport.h"
#include "evidencereport/socialmetadatafields.h"
#include "foundation/filesystemutil.h"
#include "foundation/timestamp.h"
#include "report/report.h"
#include "report/reportcustomization.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "foundation/systemvars.h"
#include "pdftext.h"

#include <QJsonDocument>
#include <QPdfDocument>
#include <QPdfSelection>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QTemporaryDir>
#include <QTextDocument>
#include <QTextTable>
#include <QtTest>

namespace {

const QString EvidenceId = QStringLiteral("E-20261121-101530123UTC");

QStringList pageTexts(const QString &path)
{
    QPdfDocument pdf;
    if (pdf.load(path) != QPdfDocument::Error::None)
        return {};
    QStringList texts;
    for (int i = 0; i < pdf.pageCount(); ++i)
        texts << pdf.getAllText(i).text();
    return texts;
}

QString flat(const QString &text)
{
    QString out = text;
    out.remove(QRegularExpression(QStringLiteral("\\s")));
    return out;
}

QJsonObject foundField(const QString &value)
{
    return QJsonObject{{"status", "found"},
                       {"value", value},
                       {"provenance", QJsonArray{QJsonObject{{"kind", "script_json"}}}}};
}

QJsonObject socialDocument(const QString &type, const QString &side, const QJsonObject &fields)
{
    const QString url = type == QLatin1String("profile")
                            ? QStringLiteral("https://www.instagram.com/ann.example/")
                            : QStringLiteral("https://www.instagram.com/p/Cabc123/");
    return QJsonObject{{"schemaVersion", 1},
                       {"platform", "instagram"},
                       {"side", side},
                       {"documentUrl", url},
                       {"target", QJsonObject{{"type", type}, {"url", url}}},
                       {"status", "matched"},
                       {"ruleVersion", "2026.1"},
                       {"fields", fields}};
}

// A letter no other text of the report holds, so that the long post text can
// be counted across the page break that repeats the section title.
const QChar LongTextLetter(0x0436);

// A post captured in one view and its author's profile in the other.
QJsonArray postAndProfile(const QString &postSide, const QString &profileSide)
{
    return QJsonArray{
        socialDocument("post", postSide,
                       {{"postText", foundField(QString(1500, LongTextLetter))},
                        {"likeCount", foundField("321")},
                        {"videoFormat", foundField("hiddenmediaformat")},
                        {"profileBiography", foundField("hiddenbiography")}}),
        socialDocument("profile", profileSide,
                       {{"username", foundField("ann.example")},
                        {"profileBiography", foundField("Shown biography")},
                        {"postText", foundField("hiddenposttext")}})};
}

} // namespace

class TestLocalEvidenceReport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void writesPdfAndJsonFromContext();
    void longContentBreaksIntoNumberedPages();
    void overridesChangeCommentAndInvestigator();
    void refusesWithoutWriting_data();
    void refusesWithoutWriting();
    void wideContextImageIsReduced();
    void sectionTableHasTitleAndRows();
    void browserRowsLabels();
    void persistedEvidenceFillsDownloadsAndDeviceId();

    void socialSectionsFollowThePackage();
    void socialTitlesInDualView_data();
    void socialTitlesInDualView();

private:
    LocalEvidenceReport::Input input(const EvidenceReportContext *context) const;
    // An acquisition database of Evidence rows of this evidence, with the
    // columns after the scope columns, plus further statements.
    void writeAcquisitionDatabase(const QString &columnDefinitions, const QString &columns,
                                  const QStringList &rows, const QStringList &statements);
    QString path(const QString &name) const { return m_dir.filePath(name); }

    QTemporaryDir m_dir;
    SessionInfo m_session{QStringLiteral("5.0"), QString()};
    Storage *m_storage = nullptr;
    FileInfo m_archive;
    EvidenceReportContext m_context;
};

void TestLocalEvidenceReport::initTestCase()
{
    QVERIFY(m_dir.isValid());
    SystemVars::GetInstance()->appTitle = QStringLiteral("Norva");
    SystemVars::GetInstance()->appType = Enums::AppTypes::Sablonet;
    TimeStamp::SetDisplayTimeZone(QStringLiteral("UTC"));
    m_session.setCaseId(QStringLiteral("C-20261121-101530123UTC"));
    m_session.setAcquisitionId(QStringLiteral("A-20261121-101530123UTC"));
    m_session.setEvidenceId(EvidenceId);
    m_storage = new Storage(&m_session, m_dir.filePath("data"), true, this);
    m_archive.setFileName(EvidenceId + "-archive.zip");
    m_archive.setSize(1234);
    m_archive.hashInfo()->setMd5(QStringLiteral("0123456789abcdef0123456789abcdef"));
    m_archive.hashInfo()->setSha2_256(QString(64, QLatin1Char('a')));
    m_archive.hashInfo()->setSha3_256(QString(64, QLatin1Char('b')));
    m_context.evidenceId = EvidenceId;
    m_context.title = QStringLiteral("Captured page");
    m_context.url = QStringLiteral("https://example.invalid/post/1");
    m_context.userAgent = QStringLiteral("TestAgent/1.0");
}

void TestLocalEvidenceReport::init()
{
    QFile::remove(path("r.pdf"));
    QFile::remove(path("r.json"));
    QFile::remove(m_storage->AcquisitionDbFile());
}

void TestLocalEvidenceReport::writeAcquisitionDatabase(const QString &columnDefinitions,
                                                       const QString &columns,
                                                       const QStringList &rows,
                                                       const QStringList &statements)
{
    {
        QSqlDatabase db = QSqlDatabase::addDatabase("QSQLITE", "writer");
        db.setDatabaseName(m_storage->AcquisitionDbFile());
        QVERIFY(db.open());
        QSqlQuery query(db);
        QVERIFY(query.exec(QStringLiteral("CREATE TABLE Evidence (ID INTEGER PRIMARY KEY, "
                                          "Evidence_ID TEXT, Acquisition_ID TEXT, Case_ID TEXT, "
                                          "%1)")
                               .arg(columnDefinitions)));
        for (const QString &row : rows)
            QVERIFY(query.exec(QStringLiteral("INSERT INTO Evidence (Evidence_ID, "
                                              "Acquisition_ID, Case_ID, %1) VALUES ('%2', "
                                              "'%3', '%4', %5)")
                                   .arg(columns, EvidenceId, m_session.acquisitionId(),
                                        m_session.caseId(), row)));
        for (const QString &statement : statements)
            QVERIFY2(query.exec(statement), qPrintable(statement));
        db.close();
    }
    QSqlDatabase::removeDatabase("writer");
}

LocalEvidenceReport::Input TestLocalEvidenceReport::input(
    const EvidenceReportContext *context) const
{
    LocalEvidenceReport::Input in;
    in.type = Enums::EvidenceType::Screenshot;
    in.archive = &m_archive;
    in.context = context;
    return in;
}

void TestLocalEvidenceReport::writesPdfAndJsonFromContext()
{
    Report report(m_storage, &m_session);
    QVERIFY(LocalEvidenceReport(report, m_storage, &m_session)
                .create(path("r.pdf"), path("r.json"), input(&m_context), ReportCustomization()));
    const QJsonObject data =
        QJsonDocument::fromJson(FileSystemUtil::readFile(path("r.json"))).object();
    QCOMPARE(data.value("evidenceDetails").toObject().value("url").toString(), m_context.url);
    const QJsonObject summary = data.value("evidenceSummary").toObject();
    QCOMPARE(summary.value("timestamp").toString(), QStringLiteral("2026-11-21 10:15:30.123 UTC"));
    QVERIFY(!summary.contains("investigator"));
    QVERIFY(!data.contains("socialPostMetadata"));
    const QStringList pages = pageTexts(path("r.pdf"));
    QCOMPARE(pages.size(), 1);
    const QString text = flat(pages.first());
    for (const char *expected : {"PARENTSDETAILS", "EVIDENCESUMMARY", "EVIDENCEDETAILS",
                                 "EVIDENCEPACKAGEDETAILS&HASHVALUES", "Page1of1",
                                 "0123456789abcdef0123456789abcdef"})
        QVERIFY2(text.contains(QLatin1String(expected)), expected);
    QVERIFY(text.contains(flat(m_context.url)));
}

void TestLocalEvidenceReport::longContentBreaksIntoNumberedPages()
{
    Report report(m_storage, &m_session);
    LocalEvidenceReport::Input in = input(&m_context);
    in.comment = QString(12000, QLatin1Char('w'));
    QVERIFY(LocalEvidenceReport(report, m_storage, &m_session)
                .create(path("r.pdf"), path("r.json"), in, ReportCustomization()));
    const QStringList pages = pageTexts(path("r.pdf"));
    QVERIFY(pages.size() > 1);
    const QString last = QString::number(pages.size());
    QVERIFY(flat(pages.first()).contains("Page1of" + last));
    QVERIFY(flat(pages.last()).contains("Page" + last + "of" + last));
    QVERIFY(flat(pages.first()).contains("EvidenceReport"));
    QVERIFY(!flat(pages.last()).contains("EvidenceReport"));
    int ws = 0;
    for (const QString &page : pages)
        ws += flat(page).count(QLatin1Char('w'));
    QVERIFY(ws >= 12000);
}

void TestLocalEvidenceReport::overridesChangeCommentAndInvestigator()
{
    Report report(m_storage, &m_session);
    LocalEvidenceReport::Input in = input(&m_context);
    in.comment = QString();
    in.investigator = QStringLiteral("   ");
    PersistedEvidence evidence;
    QJsonObject data = LocalEvidenceReport(report, m_storage, &m_session).data(in, &evidence);
    QCOMPARE(data.value("evidenceSummary").toObject().value("comment").toString(), QString());
    QVERIFY(!data.value("evidenceDetails").toObject().contains("comment"));
    QVERIFY(!data.value("evidenceSummary").toObject().contains("investigator"));
    in.comment = QStringLiteral("noted");
    in.investigator = QStringLiteral(" Ann ");
    data = LocalEvidenceReport(report, m_storage, &m_session).data(in, &evidence);
    QCOMPARE(data.value("evidenceSummary").toObject().value("comment").toString(),
             QStringLiteral("noted"));
    QCOMPARE(data.value("evidenceSummary").toObject().value("investigator").toString(),
             QStringLiteral(" Ann "));
}

void TestLocalEvidenceReport::refusesWithoutWriting_data()
{
    QTest::addColumn<QString>("pdf");
    QTest::addColumn<QString>("json");
    QTest::addColumn<bool>("withArchive");
    QTest::addColumn<QString>("contextId");
    QTest::newRow("same path") << "r.pdf" << "r.pdf" << true << EvidenceId;
    QTest::newRow("same through parent step") << "r.pdf" << "data/../r.pdf" << true << EvidenceId;
    QTest::newRow("same but for letter case") << "r.pdf" << "R.PDF" << true << EvidenceId;
    QTest::newRow("empty json") << "r.pdf" << "" << true << EvidenceId;
    QTest::newRow("no archive") << "r.pdf" << "r.json" << false << EvidenceId;
    QTest::newRow("other evidence") << "r.pdf" << "r.json" << true
                                    << QStringLiteral("E-20261121-101530124UTC");
    QTest::newRow("empty evidence") << "r.pdf" << "r.json" << true << QString();
}

void TestLocalEvidenceReport::refusesWithoutWriting()
{
    QFETCH(QString, pdf);
    QFETCH(QString, json);
    QFETCH(bool, withArchive);
    QFETCH(QString, contextId);
    QVERIFY(FileSystemUtil::writeToBinFile(path("r.pdf"), "earlier"));
    EvidenceReportContext context = m_context;
    context.evidenceId = contextId;
    LocalEvidenceReport::Input in = input(&context);
    if (!withArchive)
        in.archive = nullptr;
    Report report(m_storage, &m_session);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Local evidence report: refused")));
    QVERIFY(!LocalEvidenceReport(report, m_storage, &m_session)
                 .create(path(pdf), json.isEmpty() ? QString() : path(json), in,
                         ReportCustomization()));
    QCOMPARE(FileSystemUtil::readFile(path("r.pdf")), QByteArray("earlier"));
    QVERIFY(!QFile::exists(path("r.json")));
    QVERIFY(!QFile::exists(path("R.PDF")));
}

void TestLocalEvidenceReport::wideContextImageIsReduced()
{
    EvidenceReportContext context = m_context;
    context.image = QImage(3200, 800, QImage::Format_RGB32);
    context.image.fill(Qt::red);
    Report report(m_storage, &m_session);
    PersistedEvidence evidence;
    LocalEvidenceReport(report, m_storage, &m_session).data(input(&context), &evidence);
    QCOMPARE(evidence.preview.size(), QSize(1600, 400));
    QVERIFY(LocalEvidenceReport(report, m_storage, &m_session)
                .create(path("r.pdf"), path("r.json"), input(&context), ReportCustomization()));
    QVERIFY(flat(pageTexts(path("r.pdf")).join(QString())).contains("EVIDENCEPREVIEW"));
}

void TestLocalEvidenceReport::sectionTableHasTitleAndRows()
{
    Report report(m_storage, &m_session);
    QBuffer buffer;
    QVERIFY(buffer.open(QIODevice::WriteOnly));
    LocalEvidenceDocument document(report, ReportCustomization());
    QVERIFY(document.setUp(&buffer));
    document.insertSectionTable("PLAIN", {{"A", "1"}, {"B", "2"}}, QString(), QImage());
    QImage wide(5000, 100, QImage::Format_RGB32);
    wide.fill(Qt::blue);
    document.insertSectionTable("PREVIEW", {}, QString(), wide);
    QList<QTextTable *> tables;
    for (QTextFrame *frame : document.document()->rootFrame()->childFrames()) {
        if (auto *table = qobject_cast<QTextTable *>(frame))
            tables << table;
    }
    QCOMPARE(tables.size(), 2);
    QCOMPARE(tables.at(0)->rows(), 3);
    QCOMPARE(tables.at(1)->rows(), 2);
    QCOMPARE(tables.at(0)->format().headerRowCount(), 1);
    const QTextImageFormat image =
        tables.at(1)->cellAt(1, 0).firstCursorPosition().charFormat().toImageFormat();
    const double available =
        document.pageSize().width() - 2 * document.document()->documentMargin()
                             - 10;
    QVERIFY(image.isValid());
    QVERIFY(qAbs(image.width() - available) < 0.01);
    QVERIFY(document.separateLayoutLines());
    QVERIFY(document.render(QStringLiteral("footer")));
    document.release();
    QVERIFY(buffer.data().startsWith("%PDF"));
}

void TestLocalEvidenceReport::browserRowsLabels()
{
    LocalEvidenceReport::Rows rows;
    const QJsonObject left{{"title", "T"}, {"url", "U"}, {"userAgent", "A"}};
    LocalEvidenceReport::appendBrowserRows(&rows, "Device ID", left, " Left Browser");
    QCOMPARE(rows.size(), 3);
    QCOMPARE(rows.at(0).first, QStringLiteral("Title Left Browser"));
    QCOMPARE(rows.at(1).first, QStringLiteral("Device ID Left Browser"));
    QCOMPARE(rows.at(2).first, QStringLiteral("User Agent\nLeft Browser"));
    rows.clear();
    LocalEvidenceReport::appendNonBlankRow(&rows, "x", "  ");
    LocalEvidenceReport::appendJsonRow(&rows, "y", QJsonObject{{"k", 5}}, "k");
    QVERIFY(rows.isEmpty());
}

void TestLocalEvidenceReport::persistedEvidenceFillsDownloadsAndDeviceId()
{
    writeAcquisitionDatabase(
        "Type TEXT, URL TEXT, FileName TEXT, SHA2_256 TEXT", "Type, URL, FileName, SHA2_256",
        {"'FileDownload', 'device-77', 'first.bin', 'aa11'",
         "'FileDownload', NULL, 'second.bin', 'bb22'"},
        {"CREATE TABLE AcquisitionMeta (AcquisitionID TEXT, Operator TEXT, Type TEXT)",
         QStringLiteral("INSERT INTO AcquisitionMeta VALUES ('%1', 'Ann', '1')")
             .arg(m_session.acquisitionId())});
    QVERIFY(!QTest::currentTestFailed());
    Report report(m_storage, &m_session);
    LocalEvidenceReport::Input in = input(nullptr);
    in.type = Enums::EvidenceType::FileDownload;
    QVERIFY(LocalEvidenceReport(report, m_storage, &m_session)
                .create(path("r.pdf"), path("r.json"), in, ReportCustomization()));
    QFile::remove(m_storage->AcquisitionDbFile());
    const QString text = flat(pageTexts(path("r.pdf")).join(QString()));
    QCOMPARE(text.count("FILEDOWNLOADINFORMATION"), 2);
    QVERIFY(text.contains("DeviceID:device-77"));
    QVERIFY(text.contains("InvestigatorName:Ann"));
    QVERIFY(text.contains("bb22"));
    const QJsonObject data =
        QJsonDocument::fromJson(FileSystemUtil::readFile(path("r.json"))).object();
    QCOMPARE(data.value("evidenceDetails").toObject().value("downloads").toArray().size(), 2);
    QCOMPARE(data.value("evidenceSummary").toObject().value("investigator").toString(),
             QStringLiteral("Ann"));
}

void TestLocalEvidenceReport::socialSectionsFollowThePackage()
{
    LocalEvidenceReport::Input in = input(&m_context);
    in.socialMetadata = postAndProfile("left", "right");
    in.socialMetadata.append(socialDocument("post", "left", {{"postId", foundField("third")}}));
    Report report(m_storage, &m_session);
    QVERIFY(LocalEvidenceReport(report, m_storage, &m_session)
                .create(path("r.pdf"), path("r.json"), in, ReportCustomization()));
    const QJsonArray social = QJsonDocument::fromJson(FileSystemUtil::readFile(path("r.json")))
                                  .object()
                                  .value("socialPostMetadata")
                                  .toArray();
    QCOMPARE(social.size(), 2);
    QCOMPARE(social.at(1).toObject().value("side").toString(), QStringLiteral("right"));
    const PdfText pdf(path("r.pdf"));
    QVERIFY(pdf.loaded());
    const QString text = pdf.compactAll();
    const int package = text.indexOf("EVIDENCEPACKAGEDETAILS&HASHVALUES");
    const int post = text.indexOf("SOCIALPOSTMETADATA");
    const int profile = text.indexOf("SOCIALPROFILEMETADATA");
    QVERIFY(package >= 0);
    QVERIFY(post > package);
    QVERIFY(profile > post);
    // A capture with one view names no browser side.
    QCOMPARE(pdf.count("BROWSER"), 0);
    const QString postRows = text.mid(post, profile - post);
    QVERIFY(postRows.contains("Platform:instagram"));
    QVERIFY(postRows.contains("Posttext:" + QString(LongTextLetter)));
    QCOMPARE(postRows.count(LongTextLetter), 1024);
    QCOMPARE(postRows.count(QString(LongTextLetter) + flat(SocialMetadataFields::TruncationMarker)),
             1);
    QVERIFY(postRows.contains("Postlikes(count):321"));
    const QString profileRows = text.mid(profile);
    QVERIFY(profileRows.contains("Username:ann.example"));
    QVERIFY(profileRows.contains("Biography:Shownbiography"));
    for (const char *hidden : {"hiddenmediaformat", "hiddenbiography", "hiddenposttext", "third"})
        QVERIFY2(!text.contains(QLatin1String(hidden)), hidden);
}

void TestLocalEvidenceReport::socialTitlesInDualView_data()
{
    QTest::addColumn<QString>("postSide");
    QTest::addColumn<QString>("profileSide");
    QTest::addColumn<QString>("postTitle");
    QTest::addColumn<QString>("profileTitle");
    QTest::newRow("left and right") << "left" << "right" << "SOCIAL POST METADATA - LEFT BROWSER"
                                    << "SOCIAL PROFILE METADATA - RIGHT BROWSER";
    QTest::newRow("right and left") << "right" << "left" << "SOCIAL POST METADATA - RIGHT BROWSER"
                                    << "SOCIAL PROFILE METADATA - LEFT BROWSER";
    QTest::newRow("other sides") << "Left" << "" << "SOCIAL POST METADATA"
                                 << "SOCIAL PROFILE METADATA";
}

void TestLocalEvidenceReport::socialTitlesInDualView()
{
    QFETCH(QString, postSide);
    QFETCH(QString, profileSide);
    QFETCH(QString, postTitle);
    QFETCH(QString, profileTitle);
    writeAcquisitionDatabase("Type TEXT, URL TEXT, URL2 TEXT", "Type, URL, URL2",
                             {"'Screenshot', 'https://left.example/', 'https://right.example/'"},
                             {});
    QVERIFY(!QTest::currentTestFailed());
    LocalEvidenceReport::Input in = input(nullptr);
    in.socialMetadata = postAndProfile(postSide, profileSide);
    Report report(m_storage, &m_session);
    QVERIFY(LocalEvidenceReport(report, m_storage, &m_session)
                .create(path("r.pdf"), path("r.json"), in, ReportCustomization()));
    const PdfText pdf(path("r.pdf"));
    QVERIFY(pdf.compactAll().contains("URLRightBrowser:https://right.example/"));
    // The title row repeats on every page a section spans, suffix included.
    QVERIFY(pdf.count(flat(postTitle)) >= 1);
    QCOMPARE(pdf.count(flat(postTitle)), pdf.count("SOCIALPOSTMETADATA"));
    QCOMPARE(pdf.count(flat(profileTitle)), 1);
    QCOMPARE(pdf.count("SOCIALPROFILEMETADATA"), 1);
    if (!postTitle.contains("BROWSER"))
        QCOMPARE(pdf.count("BROWSER"), 0);
}

QTEST_MAIN(TestLocalEvidenceReport)
#include "tst_localevidencereport.moc"
