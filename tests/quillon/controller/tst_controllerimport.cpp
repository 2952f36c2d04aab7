/*
 * Closes two cases in a first home, one with a password and one without, and imports the resulting
 * packages through a second home's controller. The closed packages are copied to m_work, which
 * outlives the first home, and every import, refusal and altered package starts from those copies.
 * Qt Test runs the slots in their declared order on one shared harness, and the order matters: the
 * password-protected case imported first must still be there for the tests that follow. The other
 * case is removed again whenever a later import needs its id free. Refusals are mostly proved by
 * comparing a snapshot of the folder tree before and after.
 */
#include "controller/quilloncontroller.h"
#include "cases/tables/tablemodel.h"

#include "cases/casefiles/casefilestore.h"

#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "casemanagerpackaging.h"
#include "finalizationservices.h"
#include "folderstate.h"
#include "recordingwindow.h"
#include "sqlite3program.h"
#include "tablerows.h"
#include "testarchive.h"
#include "testfiles.h"
#include "xvfbtestmain.h"

#include "foundation/systemvars.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QApplication>
#include <QDir>
#include <QDirIterator>
#include <QFileDialog>
#include <QLineEdit>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>
#include <QUrl>

#include <memory>

namespace {

// Closed in the first home with a password, the second without.
const QString Sealed = QStringLiteral("C-20240410-100000000UTC");
const QString Unsealed = QStringLiteral("C-20240411-100000000UTC");
// One acquisition per case; its id names both the folder inside the case and the database file in
// that folder.
const QString SealedAcquisition = QStringLiteral("A-20240410-110000000UTC");
const QString OpenAcquisition = QStringLiteral("A-20240411-110000000UTC");
const QString SealedPassword = QStringLiteral("pw");
// The same text is expected for a wrong password, a misnamed package and an unacceptable entry, so
// a test that compares it does not tell these causes apart.
const QString Invalid = QStringLiteral("Invalid Case Archive");

QString dropped(const QString &path)
{
    return QUrl::fromLocalFile(path).toString();
}

// Every file below the folder with its bytes, and every folder by its path.
QMap<QString, QByteArray> tree(const QString &folder)
{
    QMap<QString, QByteArray> entries = filesBelow(folder);
    // Folders are listed separately because filesBelow() yields files: an empty folder left behind
    // by a refused import would otherwise go unnoticed. Hidden ones count too.
    QDirIterator folders(folder, QDir::Dirs | QDir::Hidden | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    // The trailing slash keeps a folder's key apart from a file's, so a file "a" replaced by a
    // folder "a/" shows as a difference.
    while (folders.hasNext())
        entries.insert(QDir(folder).relativeFilePath(folders.next()) + "/", {});
    return entries;
}

} // namespace

// Case packages closed by the real controller in one home and imported by
// the real controller of another, with the report and time-stamp services of
// the test's own on 127.0.0.1.
class TestControllerImport : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void importsWithPassword();
    void refusesCaseAlreadyPresent();
    void refusesPackages_data();
    void refusesPackages();
    void importsTamperedPackageWithWarning_data();
    void importsTamperedPackageWithWarning();
    void refusesInnerArchives_data();
    void refusesInnerArchives();
    void importsUnprotectedPackageAtOnce();
    void packageChosenInDialog_data();
    void packageChosenInDialog();

private:
    bool closeCasesInFirstHome();
    // Valid only between initTestCase() and cleanupTestCase(), as are the helpers below that go
    // through m_harness.
    QuillonController *controller() const { return m_harness->controller(); }
    QString userFolder() const { return m_harness->folder()->userFolder(); }
    QString tempFolder() const { return m_harness->folder()->storage->TempDirectory(); }
    QString caseState(const QString &caseId) const;
    bool import(const QString &package, const QString &password = QString());
    // Unpacks the package of the case without a password, changes it and packs it again under its
    // proper name. Returns an empty string on failure, which callers must check, and leaves the
    // unpacked folder beside the package for further changes.
    QString tamperedPackage(const QString &name, const QStringList &removed, bool alterReport,
                            const QList<TestArchive::Member> &added = {});
    void removeImported(const QString &caseId);

    FinalizationServices m_servers;
    QTemporaryDir m_work;
    RecordingWindow m_firstWindow;
    RecordingWindow m_window;
    // Declared after the services and windows, so it is also destroyed before them if
    // cleanupTestCase() did not run.
    std::unique_ptr<CaseManagerHarness> m_harness;
    // What the first home closed, copied out before it went.
    QMap<QString, QByteArray> m_sealedCaseFiles;
    QByteArray m_sealedAcquisitionDatabase;
};

void TestControllerImport::initTestCase()
{
    // The services come first, since closing the cases takes the report address from them.
    QVERIFY(m_servers.setUp());
    QVERIFY(closeCasesInFirstHome());
    CaseManagerHarness::Options options;
    // install() has to fill the options before the harness is built from them.
    QVERIFY(m_window.install(options));
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->start());
    // Another import's leftovers: only the package's own folder may go.
    QVERIFY(putFile(tempFolder() + "/other/kept.txt", "kept"));
}

void TestControllerImport::cleanupTestCase()
{
    // Ends the second home while the window and the services, which are members, still exist.
    m_harness.reset();
}

// Builds the packages and the snapshots the tests compare with. The harness is local, so the first
// home is gone on return and whatever is needed later must have been copied into members or
// m_work. False makes initTestCase() fail.
bool TestControllerImport::closeCasesInFirstHome()
{
    CaseManagerHarness::Options options;
    if (!m_firstWindow.install(options))
        return false;
    CaseManagerHarness home(options);
    const QList<std::pair<QString, QString>> cases{{Sealed, SealedAcquisition},
                                                   {Unsealed, OpenAcquisition}};
    if (!home.prepare())
        return false;
    CaseDataFolder *folder = home.folder();
    // The cases are put in place between prepare() and start(), and the closing loop further down
    // looks them up in the case model without asking for a reload.
    for (const auto &[caseId, acquisitionId] : cases) {
        CaseDataFolder::AcquisitionEntry acquisition{acquisitionId, "Web", 0, 1, 1000, true};
        if (!folder->addCase({caseId, "EXT", "Open", "imported", {}})
            || !folder->addAcquisition(caseId, acquisition))
            return false;
    }
    if (!home.start())
        return false;
    // Points report creation at the test's own service before anything is packaged or closed.
    SystemVars::GetInstance()->caseReportCreation =
        m_servers.reports().url(QString::fromLatin1(FinalizationServices::ReportPath));
    // A reference to the folder's session, not a copy: each round sets the case and acquisition
    // ids on it before packaging that acquisition.
    SessionInfo &session = *folder->session;
    for (const auto &[caseId, acquisitionId] : cases) {
        session.setCaseId(caseId);
        session.setAcquisitionId(acquisitionId);
        if (!CaseManagerPackaging::packageAndFinalize(session, *folder->storage, acquisitionId,
                                                      true)) {
            qWarning() << "packaging failed" << acquisitionId;
            return false;
        }
    }
    const QString sealedFolder = folder->caseFolder(Sealed);
    const QString note = m_work.filePath("note.txt");
    putFile(note, "a case file");
    // Attached to the password-protected case only, and before it is closed, so that its package
    // carries a case file. The other package has none, which refusesInnerArchives() relies on when
    // it expects no "files" folder.
    const CaseFileStore::Result attached =
        CaseFileStore::addFile({sealedFolder, Sealed, "Ada Investigator", {}},
                               QUrl::fromLocalFile(note), "seized", false, {});
    if (!attached.success) {
        qWarning() << "attaching failed" << attached.error;
        return false;
    }
    for (const auto &[caseId, password] :
         QList<std::pair<QString, QString>>{{Sealed, SealedPassword}, {Unsealed, QString()}}) {
        // closeCase() takes no case id: it acts on the case selected here, so this call has to
        // come first in each round.
        home.controller()->caseChanged(rowOf(home.controller()->caseModel(), "internalId",
                                             caseId));
        home.controller()->closeCase(password, false);
        // The package appears beside the case folder, as the folder's path with ".zip" added.
        const QString package = folder->caseFolder(caseId) + ".zip";
        // The copy doubles as the check that closing worked: without a package it fails, and the
        // calls the window recorded are printed to show why.
        if (!QFile::copy(package, m_work.filePath(caseId + ".zip"))) {
            qWarning() << "no package" << package << RecordingWindow::calls(home);
            return false;
        }
    }
    m_sealedCaseFiles = filesBelow(sealedFolder + "/files");
    m_sealedAcquisitionDatabase = readFile(folder->acquisitionDatabase(Sealed, SealedAcquisition));
    // The single attached note is expected as two files below "files". Empty snapshots would let
    // the later comparisons prove nothing, so they fail the setup here.
    return m_sealedCaseFiles.size() == 2 && !m_sealedAcquisitionDatabase.isEmpty();
}

QString TestControllerImport::caseState(const QString &caseId) const
{
    // Reads the state from the database file itself, independently of the controller's model. The
    // query has no WHERE clause and so counts on one case per database.
    return sqlite3Value(userFolder() + "/" + caseId + "/" + caseId + "-DB.sqlite",
                        QStringLiteral("SELECT Status FROM Cases;"));
}

bool TestControllerImport::import(const QString &package, const QString &password)
{
    // Chooses the step of the exchange: without a password the package is selected, with one the
    // import already begun is continued and the package argument is ignored.
    if (password.isEmpty())
        return controller()->selectImportCase(dropped(package));
    return controller()->importCase(password);
}

void TestControllerImport::importsWithPassword()
{
    const QString package = m_work.filePath(Sealed + ".zip");
    const QMap<QString, QByteArray> before = tree(userFolder());

    QVERIFY(controller()->selectImportCase(dropped(package)));
    // True from selectImportCase() does not yet mean imported: together with importNeedPassword()
    // it means the package was accepted and waits for its password. The unchanged tree below
    // confirms that.
    QVERIFY(controller()->importNeedPassword());
    QCOMPARE(controller()->importError(), QString());
    QCOMPARE(tree(userFolder()), before);

    QVERIFY(!controller()->importCase("wrong"));
    QCOMPARE(controller()->importErrorTitle(), QStringLiteral("Import Error"));
    QCOMPARE(controller()->importError(), Invalid);
    QCOMPARE(tree(userFolder()), before);
    // A failed attempt must also clear its own extraction folder, which lies outside the tree
    // compared above.
    QVERIFY(!QFileInfo::exists(tempFolder() + "/" + Sealed));

    // The exchange ended; the window starts it again.
    QVERIFY(controller()->selectImportCase(dropped(package)));
    QVERIFY(controller()->importNeedPassword());
    QVERIFY(controller()->importCase(SealedPassword));
    QVERIFY(!controller()->importNeedPassword());
    QCOMPARE(controller()->importError(), QString());

    const int row = rowOf(controller()->caseModel(), "internalId", Sealed);
    // Has to hold before the row is used as an index below; rowOf() gives -1 for a case that is
    // not in the model.
    QVERIFY(row >= 0);
    QCOMPARE(controller()->caseModel()->tableModel()->rows.at(row)->property("state").toString(),
             QStringLiteral("Closed"));
    QCOMPARE(caseState(Sealed), QStringLiteral("Closed"));
    const QString caseFolder = userFolder() + "/" + Sealed;
    // The package is kept byte for byte beside the case folder, just where closing put it in the
    // first home.
    QCOMPARE(readFile(caseFolder + ".zip"), readFile(package));
    QCOMPARE(filesBelow(caseFolder + "/files"), m_sealedCaseFiles);
    QCOMPARE(readFile(caseFolder + "/" + SealedAcquisition + "/" + SealedAcquisition
                      + "-DB.sqlite"),
             m_sealedAcquisitionDatabase);
    QVERIFY(QFileInfo(caseFolder + "/" + Sealed + "-DB.sqlite").isFile());
    QVERIFY(QFileInfo(caseFolder + "/" + SealedAcquisition + "-summary.json").isFile());
    QVERIFY(QFileInfo(caseFolder + "-summary.json").isFile());
    // What the import needed only on the way must not stay in the user folder, nor the extraction
    // folder in the temporary one.
    for (const QString &gone : {caseFolder + "-report.pdf", caseFolder + "-report.json",
                                caseFolder + "-archive.zip", caseFolder + "-summary.json.tsr",
                                caseFolder + "-summary.json.tsq", tempFolder() + "/" + Sealed})
        QVERIFY2(!QFileInfo::exists(gone), qPrintable(gone));
    QDirIterator archives(caseFolder, {"*.zip"}, QDir::Files, QDirIterator::Subdirectories);
    while (archives.hasNext()) {
        const QString archive = archives.next();
        // An attached case file may itself be stored as a zip, so archives below "files" are fine;
        // anywhere else one would be an acquisition archive left after unpacking.
        QVERIFY2(archive.contains("/files/"), qPrintable(archive));
    }

    // Selecting the case fills the acquisition model, where its only acquisition must be at row 0.
    controller()->caseChanged(row);
    QCOMPARE(rowOf(controller()->acquisitionModel(), "uid", SealedAcquisition), 0);
}

void TestControllerImport::refusesCaseAlreadyPresent()
{
    // Holds only because importsWithPassword() left its case in place.
    QVERIFY(rowOf(controller()->caseModel(), "internalId", Sealed) >= 0);
    const QMap<QString, QByteArray> before = tree(userFolder());
    QVERIFY(!controller()->selectImportCase(dropped(m_work.filePath(Sealed + ".zip"))));
    QCOMPARE(controller()->importError(),
             QStringLiteral("The case you are trying to import, already exists in your case "
                            "manager.\nPlease remove the actual one before try again."));
    QCOMPARE(tree(userFolder()), before);
    // A case folder of no loaded case still holds someone's files.
    const QString stray = QStringLiteral("C-20240412-100000000UTC");
    // The folder is in lower case while the package name is not, so the check for an existing case
    // has to ignore case.
    QVERIFY(putFile(userFolder() + "/" + stray.toLower() + "/kept.txt", "kept"));
    QVERIFY(QFile::copy(m_work.filePath(Unsealed + ".zip"), m_work.filePath(stray + ".zip")));
    const QMap<QString, QByteArray> withStray = tree(userFolder());
    // The package is a renamed copy, so its entries carry another id. That the message is about an
    // existing case shows the folder is checked before the contents are judged.
    QVERIFY(!controller()->selectImportCase(m_work.filePath(stray + ".zip")));
    QVERIFY(controller()->importError().startsWith("The case you are trying to import"));
    QCOMPARE(tree(userFolder()), withStray);
    QVERIFY(QDir(userFolder() + "/" + stray.toLower()).removeRecursively());
}

void TestControllerImport::refusesPackages_data()
{
    QTest::addColumn<QString>("package");
    const QString source = m_work.filePath(Unsealed + ".zip");
    QVERIFY(QDir().mkpath(m_work.filePath("renamed")));
    // Genuine packages under unacceptable names. Without its ".zip", "..zip" leaves "." and ".zip"
    // leaves nothing, neither of which is a case id; ".ZIP" differs in the case of the extension
    // alone.
    for (const QString &name : {QStringLiteral("evidence.zip"), QStringLiteral("..zip"),
                                Unsealed + QStringLiteral(".ZIP"), QStringLiteral(".zip")}) {
        const QString copy = m_work.filePath("renamed/" + name);
        // QFile::copy() does not overwrite and would return false for a copy that is already
        // there.
        QVERIFY(QFileInfo::exists(copy) || QFile::copy(source, copy));
        QTest::newRow(qPrintable(name)) << copy;
    }
    const QString hostile = m_work.filePath("hostile");
    const QList<std::pair<const char *, TestArchive::Member>> entries{
        {"climbing", TestArchive::Member::file("../" + Unsealed + "-summary.json", "{}")},
        {"absolute", TestArchive::Member::file("/tmp/" + Unsealed + "-summary.json", "{}")},
        {"link", TestArchive::Member::symbolicLink(Unsealed + "-report.pdf", "/etc/passwd")},
        {"case-folded twin",
         TestArchive::Member::file(Unsealed.toLower() + "-summary.json", "{}")}};
    // Each row gets a folder of its own so that the file name can stay correct. The three regular
    // members are there as well, leaving the added one as the odd entry.
    for (const auto &[row, member] : entries) {
        const QString package = hostile + "/" + row + "/" + Unsealed + ".zip";
        QVERIFY(QFileInfo::exists(package)
                || putFile(
                    package,
                    TestArchive::zip({TestArchive::Member::file(Unsealed + "-summary.json", "{}"),
                                      TestArchive::Member::file(Unsealed + "-report.pdf", "%PDF"),
                                      TestArchive::Member::file(Unsealed + "-archive.zip", "PK"),
                                      member})));
        QTest::newRow(row) << package;
    }
}

void TestControllerImport::refusesPackages()
{
    QFETCH(QString, package);
    const QMap<QString, QByteArray> before = tree(m_harness->dataFolder());
    // The second round runs only if the controller asked for a password after the first. A package
    // refused outright ends the loop after one attempt.
    for (const QString &password : {QString(), QStringLiteral("any")}) {
        if (!password.isEmpty() && !controller()->importNeedPassword())
            break;
        QVERIFY(!import(package, password));
        QCOMPARE(controller()->importError(), Invalid);
    }
    QCOMPARE(tree(m_harness->dataFolder()), before);
}

QString TestControllerImport::tamperedPackage(const QString &name, const QStringList &removed,
                                              bool alterReport,
                                              const QList<TestArchive::Member> &added)
{
    // One folder per name, so data rows do not mix their unpacked files.
    const QString folder = m_work.filePath("tampered/" + name);
    const QString unpacked = folder + "/unpacked";
    if (sevenZip({"x", "-o" + unpacked, m_work.filePath(Unsealed + ".zip")}) != 0)
        return {};
    for (const QString &entry : removed)
        QFile::remove(unpacked + "/" + entry);
    if (alterReport) {
        // Local to this block, so the file is closed and its bytes written before 7-Zip reads it.
        // A line starting with "%" is a comment in PDF: the bytes change, the document's content
        // does not.
        QFile report(unpacked + "/" + Unsealed + "-report.pdf");
        if (!report.open(QIODevice::Append) || report.write("%% altered\n") <= 0)
            return {};
    }
    for (const TestArchive::Member &member : added)
        putFile(unpacked + "/" + member.name, member.data);
    const QString package = folder + "/" + Unsealed + ".zip";
    if (sevenZip({"a", "-tzip", package, unpacked + "/*"}) != 0)
        return {};
    return package;
}

void TestControllerImport::importsTamperedPackageWithWarning_data()
{
    QTest::addColumn<QStringList>("removed");
    QTest::addColumn<bool>("alterReport");
    QTest::newRow("report altered") << QStringList() << true;
    // The report stays untouched here, so the missing .tsq file alone must be enough to raise the
    // warning.
    QTest::newRow("time-stamp reply alone")
        << QStringList{Unsealed + "-summary.json.tsq"} << false;
}

void TestControllerImport::importsTamperedPackageWithWarning()
{
    QFETCH(QStringList, removed);
    QFETCH(bool, alterReport);
    // Entries named like the case imported before must not touch it.
    const QString earlier = userFolder() + "/" + Sealed;
    // The first three aim at the package, database and summary of the case imported earlier; the
    // last bears the very name under which the chosen package is to be stored.
    const QList<TestArchive::Member> intruders{
        TestArchive::Member::file(Sealed + ".zip", "not the package"),
        TestArchive::Member::file(Sealed + "/" + Sealed + "-DB.sqlite", "not the database"),
        TestArchive::Member::file(Sealed + "-summary.json", "{}"),
        TestArchive::Member::file(Unsealed + ".zip", "a planted final archive")};
    const QMap<QString, QByteArray> earlierCase = tree(earlier);
    const QByteArray earlierPackage = readFile(earlier + ".zip");
    const QByteArray earlierSummary = readFile(earlier + "-summary.json");
    const QString package =
        tamperedPackage(QTest::currentDataTag(), removed, alterReport, intruders);
    QVERIFY(!package.isEmpty());

    // False does not mean refused here: the case is imported, and the result and error text carry
    // the warning. The checks that follow confirm the case is present and closed.
    QVERIFY(!controller()->selectImportCase(dropped(package)));
    QVERIFY(!controller()->importNeedPassword());
    QCOMPARE(controller()->importErrorTitle(), QStringLiteral("Integrity Check Error"));
    QCOMPARE(controller()->importError(),
             QStringLiteral("ATTENTION! The case was imported correctly but the Evidence "
                            "Integrity check failed due to hashes mismatch."));
    QCOMPARE(caseState(Unsealed), QStringLiteral("Closed"));
    QVERIFY(rowOf(controller()->caseModel(), "internalId", Unsealed) >= 0);
    QVERIFY(QFileInfo(userFolder() + "/" + Unsealed + "/" + OpenAcquisition + "/" + OpenAcquisition
                      + "-DB.sqlite")
                .isFile());
    // Must equal the package that was chosen, not the planted entry of the same name inside it.
    QCOMPARE(readFile(userFolder() + "/" + Unsealed + ".zip"), readFile(package));
    QCOMPARE(tree(earlier), earlierCase);
    QCOMPARE(readFile(earlier + ".zip"), earlierPackage);
    QCOMPARE(readFile(earlier + "-summary.json"), earlierSummary);

    // The next data row imports the same id and would otherwise be refused as already present.
    removeImported(Unsealed);
}

// As the case manager's deletion would, for the next import of the case.
void TestControllerImport::removeImported(const QString &caseId)
{
    QVERIFY(QDir(userFolder() + "/" + caseId).removeRecursively());
    // The files beside the case folder, such as the package and the summary, share the case id as
    // their prefix.
    for (const QString &loose : QDir(userFolder()).entryList({caseId + "*"}, QDir::Files))
        QVERIFY(QFile::remove(userFolder() + "/" + loose));
    // removeRecursively() also succeeds for a folder that does not exist, so this helper works
    // after a failed import that left nothing.
    QVERIFY(QDir(tempFolder() + "/" + caseId).removeRecursively());
    // Reloads so that the model drops the case too; the files alone would leave its row behind.
    controller()->LoadDataFolder(false);
}

void TestControllerImport::refusesInnerArchives_data()
{
    QTest::addColumn<QString>("entry");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("error");
    // The inner archive changed, so the hash check fails first.
    QTest::newRow("archive of no acquisition")
        << "..-archive.zip"
        << TestArchive::zip({TestArchive::Member::file("planted-DB.sqlite", "not an acquisition")})
        << "Integrity Check Error" << Invalid;
    QTest::newRow("case file in a subfolder")
        << "files/sub/a.zip" << QByteArray("PK") << "Case Files Import Error"
        << "Unexpected case files directory: files/sub";
}

// An inner archive with an entry an import must not follow: "..-archive.zip"
// would make the user folder the acquisition's folder.
void TestControllerImport::refusesInnerArchives()
{
    QFETCH(QString, entry);
    QFETCH(QByteArray, content);
    QFETCH(QString, title);
    QFETCH(QString, error);
    // The staging folder mirrors the entry's path, and its first part is what gets packed:
    // "files/sub/a.zip" adds the folder "files" with its subfolder, "..-archive.zip" adds just
    // that file.
    const QString staging = m_work.filePath("inner/" + QString(QTest::currentDataTag()));
    QVERIFY(putFile(staging + "/" + entry, content));
    // Nothing is altered at this point; the call is made for the unpacked folder it leaves, to
    // which the entry is then added.
    const QString package = tamperedPackage(QTest::currentDataTag(), {}, false);
    QVERIFY(!package.isEmpty());
    const QString unpacked = QFileInfo(package).absolutePath() + "/unpacked";
    // 7-Zip stores a folder operand under its own name, a file under its name.
    QCOMPARE(sevenZip({"a", "-tzip", unpacked + "/" + Unsealed + "-archive.zip",
                       staging + "/" + entry.section('/', 0, 0)}),
             0);
    // The "a" command would update an existing archive, so the package is removed and built anew.
    QVERIFY(QFile::remove(package));
    QCOMPARE(sevenZip({"a", "-tzip", package, unpacked + "/*"}), 0);

    QVERIFY(!controller()->selectImportCase(dropped(package)));
    QCOMPARE(controller()->importErrorTitle(), title);
    QCOMPARE(controller()->importError(), error);
    // The user folder is where the planted file would land if ".." were followed from the case
    // folder; the case folder itself is checked next.
    QVERIFY(!QFileInfo::exists(userFolder() + "/planted-DB.sqlite"));
    QVERIFY(!QFileInfo::exists(userFolder() + "/" + Unsealed + "/planted-DB.sqlite"));
    QVERIFY(!QFileInfo::exists(userFolder() + "/" + Unsealed + "/files"));
    // Unlike the altered packages, which are imported with a warning, these must leave no case in
    // the model.
    QCOMPARE(rowOf(controller()->caseModel(), "internalId", Unsealed), -1);
    removeImported(Unsealed);
}

void TestControllerImport::importsUnprotectedPackageAtOnce()
{
    // A folder left by an earlier failed import of the same package goes first.
    QVERIFY(putFile(tempFolder() + "/" + Unsealed + "/stale.txt", "stale"));
    // Forgets the calls of earlier tests, so the counts below belong to this import alone.
    RecordingWindow::clear(*m_harness);
    QVERIFY(controller()->selectImportCase(m_work.filePath(Unsealed + ".zip")));
    QVERIFY(!controller()->importNeedPassword());
    QCOMPARE(controller()->importError(), QString());
    QVERIFY(rowOf(controller()->caseModel(), "internalId", Unsealed) >= 0);
    QCOMPARE(caseState(Unsealed), QStringLiteral("Closed"));
    QVERIFY(!QFileInfo::exists(tempFolder() + "/" + Unsealed));
    QCOMPARE(readFile(tempFolder() + "/other/kept.txt"), QByteArray("kept"));
    const QStringList calls = RecordingWindow::calls(*m_harness);
    // Extraction, import and the reload of the data folder, each closed.
    QCOMPARE(calls.filter("openSpinner").size(), 3);
    QCOMPARE(calls.filter("closeSpinner").size(), 3);
    // Equal counts alone would also fit a spinner opened after the last close; the order shows
    // none is left open.
    QCOMPARE(calls.last(), QStringLiteral("closeSpinner"));
    QCOMPARE(calls.filter("showMessage"), QStringList());
}

void TestControllerImport::packageChosenInDialog_data()
{
    QTest::addColumn<bool>("confirmed");
    QTest::newRow("cancelled") << false;
    QTest::newRow("chosen") << true;
}

// Qt's own file dialog, used as a person uses it: the package's path typed
// and confirmed, or the dialog left with Escape.
void TestControllerImport::packageChosenInDialog()
{
    QFETCH(bool, confirmed);
    // importsUnprotectedPackageAtOnce() leaves this case imported. It has to go, or the cancelled
    // row would find it in the model and the chosen row would be refused.
    if (rowOf(controller()->caseModel(), "internalId", Unsealed) >= 0)
        removeImported(Unsealed);
    // The dialog opens in the user folder, where a person would have put it.
    const QString package = userFolder() + "/" + Unsealed + ".zip";
    // The source already lies where the import stores its package. A lone zip must not count as an
    // existing case, and it must come through the import unchanged.
    if (confirmed)
        QVERIFY(QFile::copy(m_work.filePath(Unsealed + ".zip"), package));
    bool answered = false;
    QString folder;
    // Return until the dialog goes: the first one may only close the
    // completion list that typing opened.
    QTimer answer;
    // selectImportCase() returns only once the dialog has closed, so the answer has to come from a
    // timer firing while it is open. Ticks before the dialog and its name field are visible do
    // nothing.
    connect(&answer, &QTimer::timeout, this, [&] {
        auto *dialog = qobject_cast<QFileDialog *>(QApplication::activeModalWidget());
        auto *name = dialog ? dialog->findChild<QLineEdit *>("fileNameEdit") : nullptr;
        if (!name || !dialog->isVisible())
            return;
        if (!confirmed) {
            if (!answered)
                QTest::keyClick(dialog, Qt::Key_Escape);
        } else if (!answered) {
            // Noted before typing, to check afterwards that the dialog opened in the user folder.
            folder = dialog->directory().absolutePath();
            QTest::keyClicks(name, QFileInfo(package).fileName());
            const QString artifacts = QStringLiteral(TEST_ARTIFACTS);
            QDir().mkpath(artifacts);
            dialog->grab().save(artifacts + "/import-dialog-package-typed.png");
        } else {
            // An open completion list takes the keys first, so Return goes to it; a later tick
            // then confirms the dialog itself.
            QWidget *popup = QApplication::activePopupWidget();
            QTest::keyClick(popup ? popup : name, Qt::Key_Return);
        }
        answered = true;
    });
    answer.start(10);

    // An empty path makes the controller ask with the file dialog.
    const bool result = controller()->selectImportCase(QString());
    answer.stop();
    // Without this, a dialog that never appeared would pass for a cancelled one, since both return
    // false.
    QVERIFY(answered);
    QCOMPARE(result, confirmed);
    QCOMPARE(rowOf(controller()->caseModel(), "internalId", Unsealed) >= 0, confirmed);
    if (confirmed) {
        QCOMPARE(folder, userFolder());
        QCOMPARE(readFile(package), readFile(m_work.filePath(Unsealed + ".zip")));
        QVERIFY(QFileInfo(userFolder() + "/" + Unsealed + "/" + Unsealed + "-DB.sqlite").isFile());
    }
}

int main(int argc, char *argv[])
{
    // QApplication is needed because the file dialog and its line edit are widgets.
    return runOnOwnXvfb<TestControllerImport, QApplication>(argc, argv, QSize(1280, 1024));
}

#include "tst_controllerimport.moc"
