#include "cases/casepackage/casefoldersweep.h"
#include "cases/casepackage/casepackageassembly.h"
#include "cases/casepackage/caseviewersource.h"

#include "auditrecords.h"
#include "folderstate.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "testarchive.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString CaseId = QStringLiteral("C-20240305-090701042UTC");
const QString AcquisitionId = QStringLiteral("A-20240305-091000000UTC");
const QString Failed = QStringLiteral("Case package creation failed. Source files were preserved.");

QStringList packageEntries(const QString &package, const QString &password)
{
    QByteArray listing;
    if (sevenZip({QStringLiteral("l"), QStringLiteral("-slt"), QStringLiteral("-p") + password,
                  package},
                 &listing)
        != 0)
        return {};
    QStringList names;
    bool entries = false;
    for (const QByteArray &line : listing.split('\n')) {
        entries = entries || line.startsWith("----------");
        if (entries && line.startsWith("Path = "))
            names << QString::fromUtf8(line.mid(7));
    }
    names.sort();
    return names;
}

// A case folder as acquisition packaging leaves it, the loose files of the
// seal task beside it and the inner archive in the closure's working folder.
class ClosingCase
{
public:
    explicit ClosingCase(const QString &root) : m_root(root)
    {
        const QString c = caseFolder();
        putFile(c + "/" + CaseId + "-DB.sqlite", "case database");
        putFile(c + "/" + CaseId + "-hashlist.txt", "hash list");
        putFile(c + "/files/note.txt", "case file");
        putFile(c + "/" + AcquisitionId + ".zip", "acquisition package");
        putFile(c + "/" + AcquisitionId + "-summary.json", "{}");
        putFile(c + "/" + AcquisitionId + "/" + AcquisitionId + "-DB.sqlite", "acquisition db");
        putFile(c + "/" + AcquisitionId + "/Evidences/E-1.png", "evidence");
        putFile(c + "-summary.json", "{\"summary\":1}");
        putFile(c + "-report.pdf", "%PDF-1.4 report");
        putFile(c + "-report.json", "{\"report\":1}");
        putFile(c + "-summary-json-timestamp.json", "{\"receipt\":1}");
        putFile(c + "-summary.json.tsq", "query");
        putFile(c + "-summary.json.tsq_text", "query text");
        putFile(c + "-summary.json.tsr", "reply");
        QDir().mkpath(workingFolder());
        // Stored, so that a test can damage an entry's bytes.
        sevenZip({QStringLiteral("a"), QStringLiteral("-tzip"), QStringLiteral("-mx0"),
                  innerArchive(), c + "/*"});
    }

    QString userFolder() const { return m_root + QStringLiteral("/user"); }
    QString caseFolder() const { return userFolder() + "/" + CaseId; }
    QString temp() const { return m_root + QStringLiteral("/Temp"); }
    QString workingFolder() const { return temp() + QStringLiteral("/case-archive-abc"); }
    QString innerArchive() const { return workingFolder() + "/" + CaseId + "-archive.zip"; }
    QString package() const { return caseFolder() + QStringLiteral(".zip"); }

    CasePackageRequest request() const
    {
        CasePackageRequest r;
        r.caseFolder = caseFolder();
        r.packagePath = package();
        r.tempFolder = temp();
        r.stagingName = CaseId;
        r.innerArchive = innerArchive();
        r.summary = caseFolder() + "-summary.json";
        r.reportPdf = caseFolder() + "-report.pdf";
        r.reportJson = caseFolder() + "-report.json";
        r.timestamped = true;
        r.tsq = r.summary + ".tsq";
        r.tsr = r.summary + ".tsr";
        r.tsRar = m_root + QStringLiteral("/install/ts/ts.rar");
        r.workingFolder = workingFolder();
        r.password = QStringLiteral("secret");
        r.comment = "Case id: " + CaseId.toUtf8() + "\n";
        r.appDataDir = m_root + QStringLiteral("/appdata");
        return r;
    }

private:
    QString m_root;
};

} // namespace

class tst_CasePackageAssembly : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void sealsCaseIntoPackage();
    void closesWithoutCommentWhenRestored();
    void sealsWithoutSkippedReport();
    void keepsSourcesWhenItFails_data();
    void keepsSourcesWhenItFails();
    void makesAdditionalCopy_data();
    void makesAdditionalCopy();
    void leavesOutIncompleteTimestampPair();
    void sweepKeeps_data();
    void sweepKeeps();
    void addsViewer_data();
    void addsViewer();
    void failsWhenViewerCannotBeFetched();
    void asksViewerOnlyOverSafeAddresses();

private:
    bool run(const CasePackageRequest &request, QString *warning = nullptr);

    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ClosingCase> m_case;
    QStringList m_statuses;
};

void tst_CasePackageAssembly::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    m_case = std::make_unique<ClosingCase>(m_dir->path());
    m_statuses.clear();
    QVERIFY(QFileInfo(m_case->innerArchive()).size() > 0);
}

bool tst_CasePackageAssembly::run(const CasePackageRequest &request, QString *warning)
{
    CasePackageAssembly assembly(request, [this](const QString &text) { m_statuses << text; });
    return assembly.run(warning);
}

void tst_CasePackageAssembly::sealsCaseIntoPackage()
{
    QVERIFY(putFile(m_dir->filePath(QStringLiteral("install/ts/ts.rar")), "ts rar"));
    QVERIFY(putFile(m_case->package(), "earlier package"));
    QString warning = QStringLiteral("kept");
    QVERIFY(run(m_case->request(), &warning));
    QCOMPARE(warning, QStringLiteral("kept"));
    QCOMPARE(m_statuses.last(), QStringLiteral("Cleaning up..."));

    const QString id = CaseId;
    QCOMPARE(packageEntries(m_case->package(), QStringLiteral("secret")),
             QStringList({id + "-archive.zip", id + "-report.json", id + "-report.pdf",
                          id + "-summary-json-timestamp.json", id + "-summary.json",
                          id + "-summary.json.tsq", id + "-summary.json.tsq_text",
                          id + "-summary.json.tsr", QStringLiteral("ts.rar")}));
    QCOMPARE(sevenZip({QStringLiteral("t"), QStringLiteral("-psecret"), m_case->package()}), 0);
    QVERIFY(sevenZip({QStringLiteral("t"), QStringLiteral("-pwrong"), m_case->package()}) != 0);
    QProcess unzip;
    unzip.start(QStringLiteral("unzip"), {QStringLiteral("-z"), m_case->package()});
    QVERIFY(unzip.waitForFinished());
    QVERIFY(unzip.readAllStandardOutput().endsWith("\nCase id: " + id.toUtf8() + "\n"));

    QCOMPARE(filesBelow(m_case->caseFolder()).keys(),
             QStringList({AcquisitionId + "-summary.json",
                          AcquisitionId + "/" + AcquisitionId + "-DB.sqlite",
                          id + "-DB.sqlite", QStringLiteral("files/note.txt")}));
    QVERIFY(QFileInfo(m_case->caseFolder() + "/" + AcquisitionId + "/Evidences").isDir());
    QCOMPARE(QDir(m_case->userFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({id, id + "-summary-json-timestamp.json", id + "-summary.json",
                          id + ".zip"}));
    QCOMPARE(QDir(m_case->temp()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot | QDir::Hidden),
             QStringList());
}

// A comment over the limit is refused before the candidate is touched: the
// package goes out without it and the reason reaches the closure's message.
void tst_CasePackageAssembly::closesWithoutCommentWhenRestored()
{
    CasePackageRequest request = m_case->request();
    request.comment = QByteArray(65536, 'c');
    QString warning;
    QVERIFY(run(request, &warning));
    QCOMPARE(warning, QStringLiteral("ZIP comment exceeds the 65,535-byte limit."));
    QCOMPARE(readFile(m_case->package()).right(2), QByteArray(2, '\0'));
    QCOMPARE(sevenZip({QStringLiteral("t"), QStringLiteral("-psecret"), m_case->package()}), 0);
}

// The closure made no case report: the package is sealed without one and
// asks for none.
void tst_CasePackageAssembly::sealsWithoutSkippedReport()
{
    CasePackageRequest request = m_case->request();
    QVERIFY(QFile::remove(request.reportPdf));
    QVERIFY(QFile::remove(request.reportJson));
    request.reportPdf.clear();
    request.reportJson.clear();
    QVERIFY(run(request));
    const QString id = CaseId;
    QCOMPARE(packageEntries(m_case->package(), QStringLiteral("secret")),
             QStringList({id + "-archive.zip", id + "-summary-json-timestamp.json",
                          id + "-summary.json", id + "-summary.json.tsq",
                          id + "-summary.json.tsq_text", id + "-summary.json.tsr"}));
    QCOMPARE(sevenZip({QStringLiteral("t"), QStringLiteral("-psecret"), m_case->package()}), 0);
    QCOMPARE(QDir(m_case->userFolder()).entryList(QDir::Files | QDir::Dirs | QDir::NoDotAndDotDot),
             QStringList({id, id + "-summary-json-timestamp.json", id + "-summary.json",
                          id + ".zip"}));
}

void tst_CasePackageAssembly::keepsSourcesWhenItFails_data()
{
    QTest::addColumn<QString>("breakage");
    QTest::addColumn<QString>("status");
    QTest::newRow("report missing") << QStringLiteral("report") << Failed;
    QTest::newRow("inner archive empty") << QStringLiteral("inner") << Failed;
    QTest::newRow("package name taken by a folder") << QStringLiteral("folder") << Failed;
    QTest::newRow("inner archive damaged")
        << QStringLiteral("damaged")
        << QStringLiteral("Case package validation failed. Source files were preserved.");
}

void tst_CasePackageAssembly::keepsSourcesWhenItFails()
{
    QFETCH(QString, breakage);
    QFETCH(QString, status);
    CasePackageRequest request = m_case->request();
    if (breakage == QLatin1String("report"))
        QVERIFY(QFile::remove(request.reportPdf));
    if (breakage == QLatin1String("inner"))
        QVERIFY(writeFile(request.innerArchive, QByteArray()));
    if (breakage == QLatin1String("folder"))
        QVERIFY(putFile(m_case->package() + "/inside.txt", "kept"));
    if (breakage == QLatin1String("damaged")) {
        QByteArray inner = readFile(request.innerArchive);
        inner[inner.indexOf("case database")] = 'X'; // stored entries: the CRC no longer fits
        QVERIFY(writeFile(request.innerArchive, inner));
    }
    const QMap<QString, QByteArray> before = filesBelow(m_case->userFolder());
    const QByteArray inner = readFile(request.innerArchive);
    QVERIFY(!run(request));
    QCOMPARE(m_statuses.last(), status);
    QMap<QString, QByteArray> after = filesBelow(m_case->userFolder());
    if (breakage == QLatin1String("damaged"))
        QVERIFY(after.remove(CaseId + ".zip") == 1); // the validated package stays
    QCOMPARE(after, before);
    QCOMPARE(readFile(request.innerArchive), inner);
    QVERIFY(!QFileInfo(m_case->temp() + "/" + CaseId).isDir());
}

void tst_CasePackageAssembly::makesAdditionalCopy_data()
{
    QTest::addColumn<bool>("nameTaken");
    QTest::newRow("free name") << false;
    QTest::newRow("name taken: kept, closed anyway") << true;
}

void tst_CasePackageAssembly::makesAdditionalCopy()
{
    QFETCH(bool, nameTaken);
    const QString copies = m_dir->filePath(QStringLiteral("copies"));
    QVERIFY(QDir().mkpath(copies));
    const QString copy = copies + "/" + CaseId + ".zip";
    if (nameTaken)
        QVERIFY(writeFile(copy, "someone else's"));
    CasePackageRequest request = m_case->request();
    request.copyFolder = copies;
    LogCapture log;
    QVERIFY(run(request));
    const QList<QJsonObject> audits =
        auditRecords(log.messages(), QStringLiteral("case_archive_copy_finished"));
    QCOMPARE(audits.size(), 1);
    QCOMPARE(audits.first().value("result").toString(),
             nameTaken ? QStringLiteral("failed") : QStringLiteral("copied"));
    QCOMPARE(audits.first().value("artifact").toString(), CaseId + ".zip");
    QCOMPARE(audits.first().value("caseId").toString(), CaseId);
    QCOMPARE(readFile(copy), nameTaken ? QByteArray("someone else's") : readFile(m_case->package()));
}

void tst_CasePackageAssembly::leavesOutIncompleteTimestampPair()
{
    QVERIFY(QFile::remove(m_case->request().tsr));
    QVERIFY(run(m_case->request()));
    const QStringList entries = packageEntries(m_case->package(), QStringLiteral("secret"));
    QCOMPARE(entries.filter(QStringLiteral(".tsq")), QStringList());
    QCOMPARE(entries.size(), 5);
}

void tst_CasePackageAssembly::sweepKeeps_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("kept");
    QTest::newRow("case file") << QStringLiteral("files/a.pdf") << true;
    QTest::newRow("case files, other letter case") << QStringLiteral("FILES/sub/a.pdf") << true;
    QTest::newRow("case files behind ./") << QStringLiteral("./files/a.pdf") << true;
    QTest::newRow("case files with trailing dot") << QStringLiteral("files./a.pdf") << true;
    QTest::newRow("backslashes") << QStringLiteral("files\\a.pdf") << true;
    QTest::newRow("case database") << CaseId + "-DB.sqlite" << true;
    QTest::newRow("acquisition database") << AcquisitionId + "/" + AcquisitionId + "-db.SQLITE" << true;
    QTest::newRow("summary") << AcquisitionId + "-summary.json" << true;
    QTest::newRow("receipt") << AcquisitionId + "-summary-json-timestamp.json" << true;
    // Left out of the inner archive: only the case folder still holds them.
    QTest::newRow("evidence stamp reply")
        << AcquisitionId + "/Evidences/E-1/E-1-summary.json.tsr" << true;
    QTest::newRow("evidence stamp request text")
        << AcquisitionId + "/evidences/E-1/E-1-summary.json.tsq_text" << true;
    QTest::newRow("evidence stamp behind backslashes")
        << AcquisitionId + "\\Evidences\\E-1\\E-1-summary.json.tsq" << true;
    QTest::newRow("evidence package") << AcquisitionId + "/Evidences/E-1.zip" << false;
    QTest::newRow("hash list") << CaseId + "-hashlist.txt" << false;
    QTest::newRow("acquisition package") << AcquisitionId + ".zip" << false;
    QTest::newRow("files only as a later component") << QStringLiteral("A-1/files/a.pdf") << false;
    QTest::newRow("a name starting with files") << QStringLiteral("filesX/a.pdf") << false;
}

void tst_CasePackageAssembly::sweepKeeps()
{
    QFETCH(QString, path);
    QFETCH(bool, kept);
    QCOMPARE(CaseFolderSweep::keeps(path), kept);
}

void tst_CasePackageAssembly::addsViewer_data()
{
    QTest::addColumn<QByteArray>("version");
    QTest::addColumn<bool>("viewerAdded");
    QTest::newRow("plain version") << QByteArray("2.1.0-rc_1") << true;
    QTest::newRow("empty version: left out") << QByteArray() << false;
    QTest::newRow("climbing version: left out") << QByteArray("../../x") << false;
    QTest::newRow("dot-dot version: left out") << QByteArray("..") << false;
    QTest::newRow("version with a line feed: left out") << QByteArray("2.1\n") << false;
}

void tst_CasePackageAssembly::addsViewer()
{
    QFETCH(QByteArray, version);
    QFETCH(bool, viewerAdded);
    LocalHttpServer content;
    QVERIFY(content.listen());
    content.setResponse("/installers/case-viewer.version", 200, version);
    content.setResponse("/installers/case-viewer.zip", 200,
                        TestArchive::zip({TestArchive::Member::file(QStringLiteral("viewer.html"),
                                                                    "<html/>")}));
    CasePackageRequest request = m_case->request();
    request.addViewer = true;
    request.contentBase = content.url();
    for (int closure = 0; closure < (viewerAdded ? 2 : 1); ++closure) {
        QVERIFY(run(request));
        QCOMPARE(packageEntries(m_case->package(), QStringLiteral("secret"))
                     .contains(QStringLiteral("viewer.html")),
                 viewerAdded);
        if (viewerAdded) // the closed case is back for the second closure
            m_case = std::make_unique<ClosingCase>(m_dir->path());
    }
    int zipFetches = 0;
    for (const LocalHttpServer::Request &r : content.requests())
        zipFetches += r.target == "/installers/case-viewer.zip";
    QCOMPARE(zipFetches, viewerAdded ? 1 : 0);
    QCOMPARE(QFileInfo::exists(request.appDataDir + "/installers/" + version + "/case-viewer.zip"),
             viewerAdded);
}

// A version is offered but its ZIP cannot be had: the closure asked for the
// viewer, so it stops, and the sources stay.
void tst_CasePackageAssembly::failsWhenViewerCannotBeFetched()
{
    LocalHttpServer content;
    QVERIFY(content.listen());
    content.setResponse("/installers/case-viewer.version", 200, "3.0");
    content.setResponse("/installers/case-viewer.zip", 500, "no viewer");
    CasePackageRequest request = m_case->request();
    request.addViewer = true;
    request.contentBase = content.url();
    const QMap<QString, QByteArray> before = filesBelow(m_case->userFolder());
    LogCapture log;
    QVERIFY(!run(request));
    QCOMPARE(m_statuses.last(), Failed);
    QCOMPARE(log.messagesContaining("the requested viewer could not be extracted").size(), 1);
    QCOMPARE(filesBelow(m_case->userFolder()), before);
    QVERIFY(!QFileInfo::exists(m_case->temp() + "/" + CaseId));
}

void tst_CasePackageAssembly::asksViewerOnlyOverSafeAddresses()
{
    LogCapture log;
    // Plain http off this machine: nothing is asked, the viewer is left out.
    QCOMPARE(CaseViewerSource(QStringLiteral("http://192.0.2.1/"), m_dir->path()).localCopy(),
             QString());
    QCOMPARE(log.messagesContaining("neither https nor loopback").size(), 1);
}

QTEST_GUILESS_MAIN(tst_CasePackageAssembly)
#include "tst_casepackageassembly.moc"
