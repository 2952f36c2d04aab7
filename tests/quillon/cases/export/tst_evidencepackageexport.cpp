/*
 * Exports one evidence package from a case storage built in a temporary folder, and checks either
 * the delivered file or the refusal. init() gives each row a new storage and a destination outside
 * it; the tests then lay out an unpacked package, an acquisition archive or an encrypted closed
 * case, and call savePackage() through run(). Where several copies of a package exist, their bytes
 * differ if the test has to tell which one was taken. A refusal must leave an existing destination
 * file and the unpacked package as they were.
 */
#include "cases/casefiles/casefileslock.h"
#include "cases/export/evidencepackageexport.h"

#include "testarchive.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString CaseId = QStringLiteral("C-20240501-100000000UTC");
const QString AcquisitionId = QStringLiteral("A-20240501-110000000UTC");
const QString EvidenceId = QStringLiteral("E-20240501-110500000UTC");
const QString Password = QStringLiteral("case secret");
// Uses EvidenceId, which has to stay defined above it: constants in one source file are
// initialised in the order of their definitions.
const QString EntryName = QStringLiteral("Evidences/") + EvidenceId + ".zip";

// The content is what tells one package from another once it has been exported.
QByteArray package(const QByteArray &content)
{
    return TestArchive::zip({TestArchive::Member::file("screenshot.png", content)});
}

// A ZIP of one file under its own name, encrypted with the password, as 7-Zip writes it.
bool encryptedZip(const QString &zip, const QString &file, const QString &password)
{
    // -bso0 silences the normal output of 7zz. execute() waits for the program and returns a
    // negative code if it cannot start, so that counts as a failure too.
    return QProcess::execute("7zz", {"a", "-tzip", "-bso0", "-p" + password, zip, file}) == 0;
}

} // namespace

Q_DECLARE_METATYPE(EvidencePackageExport::Result)

// One evidence package exported out of a case storage of the test's own,
// laid out as the case manager leaves an open or a closed case, with the
// archives' faults an investigator's storage can hold.
class TestEvidencePackageExport : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void packageFound_data();
    void packageFound();
    void refused_data();
    void refused();

private:
    QString caseFolder() const { return m_storage->filePath("cases/" + CaseId); }
    QString acquisitionArchive() const
    {
        // Lies in the case folder beside the unpacked acquisition folder. When both exist, the
        // export takes the package from this archive.
        return caseFolder() + "/" + AcquisitionId + "-archive.zip";
    }
    QString unpackedPackage() const
    {
        return caseFolder() + "/" + AcquisitionId + "/Evidences/" + EvidenceId + ".zip";
    }
    void closeCase(const QByteArray &acquisitionArchiveBytes);
    // The defaults are no password and the valid acquisition id, so a test passes only what it
    // wants to vary.
    EvidencePackageExport::Result run(const QString &password = QString(),
                                      const QString &acquisitionId = AcquisitionId);

    // Fresh for each case: the layouts differ.
    std::unique_ptr<QTemporaryDir> m_storage;
    // Holds the destination, apart from the storage, because a destination inside the storage is
    // refused.
    std::unique_ptr<QTemporaryDir> m_elsewhere;
    // Set again by init() for each row; some rows of refused() point it elsewhere before run().
    QString m_destination;
};

void TestEvidencePackageExport::init()
{
    // Assigning a new folder destroys the previous one together with its files, so no row sees
    // what another left.
    m_storage = std::make_unique<QTemporaryDir>();
    m_elsewhere = std::make_unique<QTemporaryDir>();
    QVERIFY(m_storage->isValid() && m_elsewhere->isValid());
    QVERIFY(QDir().mkpath(caseFolder() + "/" + AcquisitionId + "/Evidences"));
    m_destination = m_elsewhere->filePath("exported.zip");
}

// The case folder packed as closure leaves it: Y.zip, encrypted, holding the
// case archive, which holds the acquisition's archive.
void TestEvidencePackageExport::closeCase(const QByteArray &acquisitionArchiveBytes)
{
    // Holds the intermediate archives and is removed on return; only the encrypted ZIP beside the
    // case folder stays.
    QTemporaryDir work;
    const QString inner = work.filePath(AcquisitionId + "-archive.zip");
    QVERIFY(putFile(inner, acquisitionArchiveBytes));
    const QString caseArchive = work.filePath(CaseId + "-archive.zip");
    // Made without a password. Only the ZIP around it is encrypted, so one password opens the
    // whole chain.
    QVERIFY(QProcess::execute("7zz", {"a", "-tzip", "-bso0", caseArchive, inner}) == 0);
    QVERIFY(encryptedZip(caseFolder() + ".zip", caseArchive, Password));
}

EvidencePackageExport::Result TestEvidencePackageExport::run(const QString &password,
                                                             const QString &acquisitionId)
{
    return EvidencePackageExport::savePackage(caseFolder(), acquisitionId, EvidenceId,
                                              m_destination, password);
}

void TestEvidencePackageExport::packageFound_data()
{
    QTest::addColumn<QString>("layout");
    QTest::newRow("open case, unpacked package") << "unpacked";
    QTest::newRow("open case with its acquisition archive") << "archive";
    QTest::newRow("closed case, password given") << "closed";
}

void TestEvidencePackageExport::packageFound()
{
    QFETCH(QString, layout);
    const QByteArray unpacked = package("unpacked bytes");
    const QByteArray archived = package("archived bytes");
    // Present in all three layouts, since closeCase() does not remove the case folder. The
    // "archive" and "closed" rows thereby also prove that the unpacked copy is passed over.
    QVERIFY(putFile(unpackedPackage(), unpacked));
    const QByteArray archive = TestArchive::zip({TestArchive::Member::file(EntryName, archived)});
    if (layout == "archive")
        QVERIFY(putFile(acquisitionArchive(), archive));
    if (layout == "closed")
        closeCase(archive);
    const EvidencePackageExport::Result result = run(layout == "closed" ? Password : QString());
    QVERIFY2(result.success, qPrintable(result.errorMessage));
    // The archive's copy is the sealed one, not the folder's.
    QCOMPARE(readFile(m_destination), layout == "unpacked" ? unpacked : archived);
    // Hashed again from the written file, so the reported value has to match the bytes delivered.
    QCOMPARE(QString::fromLatin1(result.sha256Hex), sha256sum(m_destination));
    // Nothing of the staging is left beside the destination.
    QCOMPARE(QDir(m_elsewhere->path()).entryList(QDir::Files | QDir::NoDotAndDotDot),
             QStringList({"exported.zip"}));
}

void TestEvidencePackageExport::refused_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QString>("error");
    QTest::addColumn<bool>("passwordRequired");
    // The only row that asks for a password. The message names the case archive because that is
    // the entry inside the encrypted ZIP.
    QTest::newRow("closed case, no password")
        << "closed"
        << "Could not extract archive entry: " + CaseId + "-archive.zip" << true;
    // With two entries of one name it is unclear which is meant, so neither is taken.
    QTest::newRow("entry twice") << "twice"
                                 << "Expected exactly one archive entry: " + EntryName
                                        + " (found 2)"
                                 << false;
    // An intact unpacked package lies in the folder here, yet it is not used instead: once the
    // archive exists, it decides the outcome.
    QTest::newRow("entry missing")
        << "missing"
        << "Expected exactly one archive entry: " + EntryName + " (found 0)" << false;
    // The name matches, but the kind of entry counts as well.
    QTest::newRow("entry a link") << "link"
                                  << "Not a regular archive entry: " + EntryName << false;
    // In this row and the next two there is no acquisition archive, so the unpacked file itself is
    // judged.
    QTest::newRow("empty package")
        << "empty"
        << "The original evidence package is missing, empty or damaged." << false;
    QTest::newRow("damaged package")
        << "damaged"
        << "The original evidence package is missing, empty or damaged." << false;
    QTest::newRow("no package") << "absent"
                                << "The original evidence package is missing, empty or damaged."
                                << false;
    QTest::newRow("invalid acquisition id") << "id"
                                            << "Invalid acquisition or evidence ID." << false;
    QTest::newRow("lock held") << "lock"
                               << "Another case file operation is in progress." << false;
    // One message serves four rows. The last two destinations are outside the storage and still
    // get it, one for its missing folder and one for being a link.
    const QString outside = "Choose an export destination outside the case storage directory.";
    QTest::newRow("destination in the storage folder") << "in storage" << outside << false;
    QTest::newRow("destination in a case folder") << "in case" << outside << false;
    QTest::newRow("destination in a folder that does not exist")
        << "no folder" << outside << false;
    QTest::newRow("destination a link") << "link destination" << outside << false;
}

void TestEvidencePackageExport::refused()
{
    QFETCH(QString, fault);
    QFETCH(QString, error);
    QFETCH(bool, passwordRequired);
    const QByteArray good = package("good bytes");
    // Every row starts from a good package; the faults below replace it, remove it or put an
    // archive before it.
    QVERIFY(putFile(unpackedPackage(), good));
    if (fault == "closed")
        closeCase(TestArchive::zip({TestArchive::Member::file(EntryName, good)}));
    if (fault == "twice")
        QVERIFY(putFile(acquisitionArchive(),
                        TestArchive::zip({TestArchive::Member::file(EntryName, good),
                                          TestArchive::Member::file(EntryName, good)})));
    if (fault == "missing")
        QVERIFY(
            putFile(acquisitionArchive(),
                    TestArchive::zip({TestArchive::Member::file("Evidences/other.zip", good)})));
    if (fault == "link")
        QVERIFY(putFile(acquisitionArchive(), TestArchive::zip({TestArchive::Member::symbolicLink(
                                                  EntryName, "/etc/passwd")})));
    if (fault == "empty")
        QVERIFY(putFile(unpackedPackage(), QByteArray()));
    // The first half of a ZIP lacks the end record, which is at the file's tail.
    if (fault == "damaged")
        QVERIFY(putFile(unpackedPackage(), good.left(good.size() / 2)));
    if (fault == "absent")
        QVERIFY(QFile::remove(unpackedPackage()));
    // Declared outside the condition so that a lock taken here is held until run() has returned.
    // The other rows create the object without locking.
    CaseFilesLock held(caseFolder());
    if (fault == "lock")
        QVERIFY(held.tryLock());
    if (fault == "in storage")
        m_destination = m_storage->filePath("cases/exported.zip");
    if (fault == "in case")
        m_destination = caseFolder() + "/" + AcquisitionId + "/exported.zip";
    if (fault == "no folder")
        m_destination = m_elsewhere->filePath("missing/exported.zip");
    // The link's target does not exist. The isFile() check at the end follows links, so it would
    // notice a file written through this one.
    if (fault == "link destination")
        QVERIFY(QFile::link(m_elsewhere->filePath("target.zip"), m_destination));
    // A file already there stays as it was.
    const QByteArray before = "kept";
    // These two rows get no earlier file: writing it would go through the link or need the folder
    // that has to be missing.
    const bool destinationWritten = fault != "link destination" && fault != "no folder";
    if (destinationWritten)
        QVERIFY(putFile(m_destination, before));
    // No row passes a password. "A-1" lacks the date and time that the valid id carries.
    const EvidencePackageExport::Result result =
        run(QString(), fault == "id" ? QStringLiteral("A-1") : AcquisitionId);
    QVERIFY(!result.success);
    QCOMPARE(result.errorMessage, error);
    QCOMPARE(result.passwordRequired, passwordRequired);
    QVERIFY(result.sha256Hex.isEmpty());
    if (destinationWritten)
        QCOMPARE(readFile(m_destination), before);
    else
        QVERIFY(!QFileInfo(m_destination).isFile());
    // The absent and the empty package both read back as no bytes, and the damaged one as the half
    // written above; the other rows must still have the whole package.
    QCOMPARE(readFile(unpackedPackage()), fault == "empty" || fault == "absent" ? QByteArray()
                                          : fault == "damaged" ? good.left(good.size() / 2)
                                                               : good);
}

QTEST_GUILESS_MAIN(TestEvidencePackageExport)

#include "tst_evidencepackageexport.moc"
