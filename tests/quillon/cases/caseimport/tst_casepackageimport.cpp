/*
 * Builds case packages as nested zip archives, imports each into a fresh user folder and checks
 * the outcome, the files that arrive and the stored case status. The databases are made once in
 * initTestCase and kept as bytes; package() wraps them with the inner members that a data row
 * supplies. Both tests run the same sequence: write the package, prepare the temporary folder,
 * extract, then run() with persistClosed as the step that records the state. Layout variations
 * live in the data rows, while the test bodies hold the rules common to them.
 */
#include "cases/caseimport/casepackageimport.h"
#include "controller/persistcasestate.h"

#include "casedatafolder.h"
#include "sqlite3program.h"
#include "testarchive.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

using Member = TestArchive::Member;
using Members = QList<Member>;
// Lets a whole member list be a data column: addColumn and QFETCH pass values through Qt's
// meta-type system.
Q_DECLARE_METATYPE(Members)

namespace {

// The ids are stems for the file and folder names below; the case database, for instance, is
// C-20240501-100000000UTC-DB.sqlite.
const QString CaseId = QStringLiteral("C-20240501-100000000UTC");
const QString AcquisitionId = QStringLiteral("A-20240501-110000000UTC");
const QString EvidenceId = QStringLiteral("E-20240501-110000000UTC");

// Gives 32 lower-case hex digits, the form in which package() writes digests into the summary.
QString md5(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

Member acquisitionArchive(const QString &name, const Members &members)
{
    return Member::file(name, TestArchive::zip(members));
}

// Handed to run() as its callback. The state is fixed to Closed, while the source database says
// Open, so reading the status back shows whether the callback took effect on the imported copy.
bool persistClosed(const QString &database, const QString &caseId, QString *error)
{
    return persistCaseState(database, caseId, QStringLiteral("Closed"), std::nullopt, error);
}

// Meant to go inside an acquisition archive, which makes four levels of zip: package, case
// archive, acquisition archive, evidence archive.
Member evidenceArchive(const Members &members)
{
    return acquisitionArchive("Evidences/" + EvidenceId + "-archive.zip", members);
}

} // namespace

// The import of hand-made case packages whose inner archives hold the
// acquisition and evidence archives an import meets, into a user folder of
// the test's own with real case databases.
class TestCasePackageImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void importsNestedArchives_data();
    void importsNestedArchives();
    void reportIsOptional_data();
    void reportIsOptional();

private:
    QString package(const QTemporaryDir &dir, const Members &inner, bool namesReport = true,
                    bool holdsReport = true) const;

    CaseDataFolder m_source;
    QByteArray m_caseDatabase;
    QByteArray m_acquisitionDatabase;
};

void TestCasePackageImport::initTestCase()
{
    QVERIFY(m_source.addCase({CaseId, "EXT", "Open", "nested", {}}));
    QVERIFY(m_source.addAcquisition(CaseId, {AcquisitionId, "Web", 0, 0, 1000}));
    // Held as bytes so that each package gets its own copy and no import can change what a later
    // row starts from.
    m_caseDatabase = readFile(m_source.caseFolder(CaseId) + "/" + CaseId + "-DB.sqlite");
    m_acquisitionDatabase = readFile(m_source.acquisitionDatabase(CaseId, AcquisitionId));
    // A failure here stops the whole run, since rows built on an empty database would fail for
    // reasons unrelated to their layout.
    QVERIFY(!m_caseDatabase.isEmpty() && !m_acquisitionDatabase.isEmpty());
}

// "<id>.zip" holding the inner archive, a report and a summary with their
// right MD5 values; a case closed without its report has neither the report
// nor its block in the summary.
QString TestCasePackageImport::package(const QTemporaryDir &dir, const Members &inner,
                                       bool namesReport, bool holdsReport) const
{
    // The case database goes in whatever the row supplies, so a row has to list just its
    // acquisition members.
    const QByteArray archive =
        TestArchive::zip(Members{Member::file(CaseId + "-DB.sqlite", m_caseDatabase)} + inner);
    const QByteArray report("%PDF-1.4 report");
    // The digest covers the finished inner archive, so the archive has to be built before the
    // summary.
    QJsonObject summary{{"File information", QJsonObject{{"MD5 HASH", md5(archive)}}}};
    if (namesReport)
        summary.insert("Report information", QJsonObject{{"MD5 HASH", md5(report)}});
    Members members{Member::file(CaseId + "-summary.json", QJsonDocument(summary).toJson()),
                    Member::file(CaseId + "-archive.zip", archive),
                    Member::file("notes.txt", "left beside the case")};
    if (holdsReport)
        members << Member::file(CaseId + "-report.pdf", report);
    // Kept apart from the user folder, so that a listing of the user folder shows just what the
    // import put there.
    const QString path = dir.filePath("packages/" + CaseId + ".zip");
    putFile(path, TestArchive::zip(members));
    return path;
}

void TestCasePackageImport::importsNestedArchives_data()
{
    QTest::addColumn<Members>("inner");
    QTest::addColumn<bool>("imported");
    QTest::addColumn<QStringList>("present"); // below the case folder

    // An acquisition database lying loose in its folder instead of inside an acquisition archive;
    // the last row uses it.
    const Member database =
        Member::file(AcquisitionId + "/" + AcquisitionId + "-DB.sqlite", m_acquisitionDatabase);
    const QString archiveName = AcquisitionId + "-archive.zip";
    const QString evidence = AcquisitionId + "/Evidences/" + EvidenceId;
    // The archived acquisition database is expected in a folder named after the acquisition, and
    // the two evidence metadata files below its Evidences folder. The page image and the archives
    // themselves are not in the list, so finding them in the case folder would fail the row.
    QTest::newRow("acquisition with evidence")
        << Members{acquisitionArchive(
                       archiveName,
                       {Member::file(AcquisitionId + "-DB.sqlite", m_acquisitionDatabase),
                        evidenceArchive({Member::file(EvidenceId + "-summary.json", "{}"),
                                         Member::file(EvidenceId + "-summary-json-timestamp.json",
                                                      "{}"),
                                         Member::file(EvidenceId + "-page.png", "png")})}),
                   Member::file(AcquisitionId + "-summary.json", "{}"),
                   Member::file(AcquisitionId + "-summary-json-timestamp.json", "{}")}
        << true
        << QStringList{CaseId + "-DB.sqlite",
                       AcquisitionId + "-summary-json-timestamp.json",
                       AcquisitionId + "-summary.json",
                       AcquisitionId + "/" + AcquisitionId + "-DB.sqlite",
                       evidence + "-summary-json-timestamp.json",
                       evidence + "-summary.json"};
    // This acquisition archive has no database, yet evidence alone is enough for the import. The
    // upper-case file name must survive unchanged.
    QTest::newRow("evidence metadata in upper case")
        << Members{acquisitionArchive(
               archiveName, {evidenceArchive({Member::file(EvidenceId + "-SUMMARY.JSON", "{}")})})}
        << true << QStringList{CaseId + "-DB.sqlite", evidence + "-SUMMARY.JSON"};
    // Evidence without metadata is accepted but contributes no file, which leaves the case
    // database alone.
    QTest::newRow("evidence archive without metadata")
        << Members{acquisitionArchive(
               archiveName, {evidenceArchive({Member::file(EvidenceId + "-page.png", "png")})})}
        << true << QStringList{CaseId + "-DB.sqlite"};
    // Unlike the row above, an evidence archive without a single member makes the whole import
    // fail.
    QTest::newRow("empty evidence archive")
        << Members{acquisitionArchive(archiveName, {evidenceArchive({})})} << false
        << QStringList();
    // The archive has the right name but lies below old/ instead of at the top of the inner
    // archive.
    QTest::newRow("acquisition archive in a subfolder")
        << Members{acquisitionArchive("old/" + archiveName,
                                      {Member::file(AcquisitionId + "-DB.sqlite", "db")})}
        << false << QStringList();
    QTest::newRow("acquisition archive with neither database nor evidence")
        << Members{acquisitionArchive(archiveName, {Member::file("notes.txt", "notes")})} << false
        << QStringList();
    // In contrast to the evidence metadata above, the spelling -summary.JSON at this level is left
    // out. The list is the case database alone, so the loose acquisition database is not expected
    // either.
    QTest::newRow("upper-case summary in the inner archive ignored")
        << Members{Member::file(AcquisitionId + "-summary.JSON", "{}"), database} << true
        << QStringList{CaseId + "-DB.sqlite"};
}

void TestCasePackageImport::importsNestedArchives()
{
    QFETCH(Members, inner);
    QFETCH(bool, imported);
    QFETCH(QStringList, present);
    QTemporaryDir dir;
    const QString userFolder = dir.filePath("user");
    QVERIFY(QDir().mkpath(userFolder));
    const CasePackageImport import(package(dir, inner), userFolder, dir.filePath("Temp"));
    import.prepareTempFolder();
    // The packages are made without a password, hence the empty one. Refused layouts extract as
    // well; their refusal comes from run().
    QCOMPARE(import.extract(QString(), {}), CasePackageImport::Extraction::Extracted);
    const CasePackageImport::Outcome outcome = import.run(QString(), {}, persistClosed);
    QCOMPARE(outcome.imported, imported);
    // Holds for refused rows too: the package's digests are right in each row, so a refusal is
    // down to the layout and not to a mismatch.
    QVERIFY(outcome.hashesIntact);
    QCOMPARE(outcome.error, imported ? QString() : QStringLiteral("Invalid Case Archive"));
    if (!imported)
        return;
    const QString caseFolder = userFolder + "/" + CaseId;
    QStringList files;
    // Lists files and not folders, so a folder that the import leaves empty goes unnoticed here.
    QDirIterator below(caseFolder, QDir::Files, QDirIterator::Subdirectories);
    while (below.hasNext())
        files.append(QDir(caseFolder).relativeFilePath(below.next()));
    // The iterator promises no order, so both sides are sorted before the comparison.
    files.sort();
    present.sort();
    QCOMPARE(files, present);
    QCOMPARE(sqlite3Value(caseFolder + "/" + CaseId + "-DB.sqlite", "SELECT Status FROM Cases;"),
             QStringLiteral("Closed"));
    // An exact list with hidden entries included: the case folder, its summary, the package and
    // the stray note. The package also held the report and the inner archive, and neither may stay
    // here.
    QCOMPARE(QDir(userFolder).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
             QStringList({CaseId, CaseId + "-summary.json", CaseId + ".zip", "notes.txt"}));
    QVERIFY(!QFileInfo::exists(import.tempFolder()));
}

void TestCasePackageImport::reportIsOptional_data()
{
    QTest::addColumn<bool>("namesReport");
    QTest::addColumn<bool>("holdsReport");
    QTest::addColumn<bool>("intact");
    // The hashes count as intact exactly when the two flags agree: both true or both false passes,
    // one without the other does not.
    QTest::newRow("with its report") << true << true << true;
    QTest::newRow("closed without a report") << false << false << true;
    QTest::newRow("named report missing") << true << false << false;
    QTest::newRow("report the summary does not name") << false << true << false;
}

// A case closed offline has no report: it imports with its hashes intact,
// while a report that went missing or came in unnamed is an integrity error.
void TestCasePackageImport::reportIsOptional()
{
    QFETCH(bool, namesReport);
    QFETCH(bool, holdsReport);
    QFETCH(bool, intact);
    QTemporaryDir dir;
    const QString userFolder = dir.filePath("user");
    QVERIFY(QDir().mkpath(userFolder));
    const Members inner{Member::file(AcquisitionId + "/" + AcquisitionId + "-DB.sqlite",
                                     m_acquisitionDatabase)};
    const CasePackageImport import(package(dir, inner, namesReport, holdsReport), userFolder,
                                   dir.filePath("Temp"));
    import.prepareTempFolder();
    QCOMPARE(import.extract(QString(), {}), CasePackageImport::Extraction::Extracted);
    const CasePackageImport::Outcome outcome = import.run(QString(), {}, persistClosed);
    // All four rows import. A report that does not fit the summary lowers the integrity flag but
    // does not stop the import.
    QVERIFY(outcome.imported);
    QCOMPARE(outcome.hashesIntact, intact);
}

// Needs just a QCoreApplication, so the test runs without a display.
QTEST_GUILESS_MAIN(TestCasePackageImport)
#include "tst_casepackageimport.moc"
