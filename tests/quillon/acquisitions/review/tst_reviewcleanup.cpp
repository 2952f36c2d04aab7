/*
 * Runs the planning, target collection and removal of a review copy against real files on disk and
 * compares the tree before and after. For each test, init() gives the session its ids and fills
 * the acquisition folder with files to keep, files to remove and a package beside it. Most tests
 * build a plan from the storage and hand it to reviewCleanupTask(), some of them changing the tree
 * first or in between. The closed case test calls collectReviewCleanupTargets() and
 * removeReviewCopy() itself, so that it can change the tree between those two steps. Results are
 * read from return values, tree snapshots and captured log and audit messages.
 */
#include "acquisitions/review/reviewcleanupplan.h"
#include "acquisitions/review/reviewcleanuptargets.h"
#include "acquisitions/review/reviewcopyremoval.h"
#include "acquisitions/review/reviewpaths.h"

#include "session/sessioninfo.h"
#include "session/storage.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "logcapture.h"
#include "testarchive.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

namespace {

const QString CaseId = QStringLiteral("C-20240501-100000000UTC");
// Has to stay above the lists below, whose initializers build file names from it.
const QString AcquisitionId = QStringLiteral("A-20240501-110000000UTC");

// What the acquisition folder keeps between reviews, relative to it.
const QStringList KeptFiles = {
    AcquisitionId + "-DB.sqlite",
    AcquisitionId + "-DB.sqlite-summary.json",
    "Evidences/E-20240501-110500000UTC.png-summary.json",
    "Evidences/E-20240501-110500000UTC-summary-json-timestamp.json",
    "Evidences/E-20240501-110600000UTC-db.SQLITE",
    AcquisitionId + "-Cookies.sqlite",
    AcquisitionId + "-Cookies.sqlite-wal",
    AcquisitionId + "-Certificates.sqlite-journal",
    AcquisitionId + "-Cookies_20240502-090000000UTC.sqlite",
    AcquisitionId + "-Certificates_20240502-090000000UTC.sqlite",
    AcquisitionId + "-Certificates_20240502-090000000UTC.sqlite-wal",
};

// The review copy: the acquisition database's companions, evidence, hidden
// files, and kept names inside the network folder.
const QStringList CopyFiles = {
    AcquisitionId + "-DB.sqlite-wal",
    AcquisitionId + "-DB.sqlite-shm",
    AcquisitionId + "-DB.sqlite-journal",
    "Evidences/E-20240501-110500000UTC.png",
    ".hidden",
    "Artifacts-Browser/Session/deep/page.html",
    "Artifacts-Network/traffic-summary.json",
    "Artifacts-Network/Local-TShark/capture-DB.sqlite",
};

// Every entry below the folder by relative path: a file's SHA-256, a link's
// target, "dir" for a folder.
QMap<QString, QString> treeState(const QString &folder)
{
    // A map sorts by relative path, so two snapshots compare equal whatever order the file system
    // lists its entries in.
    QMap<QString, QString> state;
    // Hidden is needed for entries such as ".hidden". Links are listed but not entered, since
    // FollowSymlinks is not set, so what lies behind a link needs a snapshot of its own.
    QDirIterator entries(folder, QDir::AllEntries | QDir::Hidden | QDir::System
                                     | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo info(entries.next());
        const QString name = QDir(folder).relativeFilePath(info.filePath());
        // The link test comes first because isDir() follows links: a link to a folder would
        // otherwise be recorded as "dir", and replacing a folder by a link to it would go
        // unnoticed.
        state.insert(name, info.isSymLink() ? "link:" + info.symLinkTarget()
                           : info.isDir()   ? QString("dir")
                                            : sha256sum(info.filePath()));
    }
    return state;
}

} // namespace

// The removal of a review copy from acquisition folders of the test's own, as
// the review leaves them, with the links, mounts and changes a storage may
// hold by the time the removal runs.
class TestReviewCleanup : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs init() and cleanup() around every test function and again for every data row,
    // so each row starts from a newly written tree.
    void init();
    void cleanup();
    void paths_data();
    void paths();
    void underRoot_data();
    void underRoot();
    void keptFilesStay();
    void linkRemovedAsLink();
    void refusedPlan_data();
    void refusedPlan();
    void changedRoot_data();
    void changedRoot();
    void mountPointInsideFails_data();
    void mountPointInsideFails();
    void packagingIssuesKeepEverything_data();
    void packagingIssuesKeepEverything();
    void closedCasePackages_data();
    void closedCasePackages();

private:
    QString acquisitionFolder() const { return m_data->storage->AcquisitionDirecotry(); }
    void writeReviewCopy();
    void writeArchive(const QString &entry);

    std::unique_ptr<CaseDataFolder> m_data;
    // Lies outside the case data and holds link targets, moved folders and mount sources, so that
    // a removal following a link or mount shows up as a change here.
    std::unique_ptr<QTemporaryDir> m_outside;
    // Mount points made by the running test, for cleanup() to unmount.
    QStringList m_mounts;
};

void TestReviewCleanup::init()
{
    m_data = std::make_unique<CaseDataFolder>();
    m_outside = std::make_unique<QTemporaryDir>();
    // The ids are set before writeReviewCopy(), which asks the storage for the acquisition folder
    // and the package path.
    m_data->session->setCaseId(CaseId);
    m_data->session->setAcquisitionId(AcquisitionId);
    writeReviewCopy();
}

void TestReviewCleanup::cleanup()
{
    // Unmounting comes before the folders are dropped: a busy mount point cannot be removed, and a
    // recursive removal would reach through it into the mount's source. It happens here rather
    // than in the test because a failed check leaves the test function early.
    for (const QString &mount : std::as_const(m_mounts))
        QProcess::execute("umount", {mount});
    m_mounts.clear();
    m_data.reset();
    m_outside.reset();
}

void TestReviewCleanup::writeReviewCopy()
{
    // Each file contains its own relative name, so the digests differ from file to file and a
    // mix-up of two files would show in a snapshot.
    for (const QString &name : KeptFiles + CopyFiles)
        QVERIFY(putFile(acquisitionFolder() + '/' + name, name.toUtf8()));
    // The cleanup keeps everything when the package is missing, as packagingIssuesKeepEverything()
    // shows, so the ordinary tests need a package with a harmless entry.
    writeArchive("Evidences/E-20240501-110500000UTC.png");
}

// The acquisition's package beside its folder, with one entry.
void TestReviewCleanup::writeArchive(const QString &entry)
{
    QVERIFY(putFile(m_data->storage->AcquisitionArchive(),
                    TestArchive::zip({TestArchive::Member::file(entry, "packed")})));
}

void TestReviewCleanup::paths_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("normalized");
    QTest::newRow("empty") << "" << "";
    QTest::newRow("blank") << "  \t" << "";
    // Traced: the doubled separator collapses, "." drops out, "case/.." cancels itself and the
    // trailing separator goes, which leaves "/data/user/other".
    QTest::newRow("dots and doubled separators") << "/data//user/./case/../other/" << "/data/user/other";
    // The expected value is built at run time because a relative path is resolved against the
    // folder the test is started in.
    QTest::newRow("relative") << "case/acq" << QDir::currentPath() + "/case/acq";
}

void TestReviewCleanup::paths()
{
    QFETCH(QString, path);
    QFETCH(QString, normalized);
    QCOMPARE(normalizedPath(path), normalized);
}

void TestReviewCleanup::underRoot_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("root");
    QTest::addColumn<bool>("under");
    QTest::newRow("below") << "/data/user/case" << "/data/user" << true;
    QTest::newRow("root with separator") << "/data/user/case" << "/data/user/" << true;
    // The relation is strict: a root does not lie under itself, so a check with isPathUnder() also
    // rejects the root as a path below it.
    QTest::newRow("itself") << "/data/user" << "/data/user" << false;
    // A bare prefix comparison would accept this one, as "/data/username" starts with
    // "/data/user". The match has to end at a separator.
    QTest::newRow("sibling with the root's name as prefix") << "/data/username" << "/data/user"
                                                            << false;
    // The file systems tell letter case apart: another case is another folder.
    QTest::newRow("other letter case") << "/Data/user/case" << "/data/user" << false;
    // Every string starts with an empty one, so an empty root must be turned down explicitly or it
    // would cover every path.
    QTest::newRow("empty root") << "/data" << "" << false;
    QTest::newRow("empty path") << "" << "/data" << false;
}

void TestReviewCleanup::underRoot()
{
    QFETCH(QString, path);
    QFETCH(QString, root);
    QFETCH(bool, under);
    QCOMPARE(isPathUnder(path, root), under);
}

// After a review only the kept files, unchanged, and the acquisition folder
// stay; the package beside it too while the case is open.
void TestReviewCleanup::keptFilesStay()
{
    LogCapture log;
    // The expected tree is the snapshot from before the removal, less what should go. Kept files
    // therefore keep their digests in it, and an altered file fails the comparison as a missing
    // one does.
    QMap<QString, QString> kept = treeState(acquisitionFolder());
    for (const QString &name : CopyFiles)
        kept.remove(name);
    // Snapshots list folders too, so those left empty by the removal are taken out by name.
    // "Evidences" is not among them because kept files remain in it.
    for (const char *folder : {"Artifacts-Browser", "Artifacts-Browser/Session",
                                  "Artifacts-Browser/Session/deep", "Artifacts-Network",
                                  "Artifacts-Network/Local-TShark"})
        kept.remove(folder);
    const QString archiveDigest = sha256sum(m_data->storage->AcquisitionArchive());

    const ReviewCleanupPlan plan = buildReviewCleanupPlan(m_data->storage.data());
    QVERIFY(plan.valid);
    // The case counts as open here because no final case archive was written; closedCasePackages()
    // writes one and gets the opposite.
    QVERIFY(!plan.caseClosed);
    QVERIFY(reviewCleanupTask(plan));

    QCOMPARE(treeState(acquisitionFolder()), kept);
    QCOMPARE(sha256sum(m_data->storage->AcquisitionArchive()), archiveDigest);
    const QList<QJsonObject> finished =
        auditRecords(log.messages(), "acquisition_cleanup_finished");
    // Checked before first() is used below, since a failing QCOMPARE returns and so keeps first()
    // from being called on an empty list.
    QCOMPARE(finished.size(), 1);
    QCOMPARE(finished.first().value("caseId").toString(), CaseId);
    QCOMPARE(finished.first().value("acquisitionId").toString(), AcquisitionId);
    // Only files are counted: the eight of CopyFiles, without the five folders that go with them.
    QCOMPARE(finished.first().value("files").toInt(), CopyFiles.size());
    QCOMPARE(finished.first().value("failures").toInt(), 0);
    QCOMPARE(finished.first().value("reason").toString(), "review_extracted_copy_cleanup");
    QCOMPARE(auditRecords(log.messages(), "acquisition_cleanup_started").size(), 1);
}

void TestReviewCleanup::linkRemovedAsLink()
{
    const QString targetFile = writeTestFile(*m_outside, "target.txt", "outside");
    const QString targetFolder = m_outside->filePath("folder");
    QVERIFY(putFile(targetFolder + "/inner.txt", "inner"));
    // Taken before the cleanup, so that the final comparison proves that neither target.txt nor
    // folder/inner.txt was touched through the links.
    const QMap<QString, QString> outside = treeState(m_outside->path());
    QVERIFY(QFile::link(targetFile, acquisitionFolder() + "/Evidences/file-link"));
    QVERIFY(QFile::link(targetFolder, acquisitionFolder() + "/Artifacts-Browser/folder-link"));

    QVERIFY(reviewCleanupTask(buildReviewCleanupPlan(m_data->storage.data())));
    // Asks for the link itself. exists() follows links and would also report false for a link left
    // behind whose target was deleted.
    QVERIFY(!QFileInfo(acquisitionFolder() + "/Evidences/file-link").isSymLink());
    // The whole folder being gone implies that the link inside it went as well.
    QVERIFY(!QFileInfo(acquisitionFolder() + "/Artifacts-Browser").exists());
    QCOMPARE(treeState(m_outside->path()), outside);
}

void TestReviewCleanup::refusedPlan_data()
{
    // "linked" names the folder to be replaced by a link, with an empty value leaving the tree
    // alone. The expected message ties each row to one particular refusal, so a row cannot pass
    // because a different check refused it.
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<QString>("acquisitionId");
    QTest::addColumn<QString>("linked");
    QTest::addColumn<QString>("message");
    QTest::newRow("climbing case id") << "../" + CaseId << AcquisitionId << ""
                                      << "Refusing acquisition review cleanup path traversal";
    QTest::newRow("no acquisition") << CaseId << "" << ""
                                    << "Refusing unsafe acquisition review cleanup paths";
    QTest::newRow("case folder a link") << CaseId << AcquisitionId << "case"
                                        << "Refusing linked acquisition review cleanup roots";
    QTest::newRow("acquisition folder a link")
        << CaseId << AcquisitionId << "acquisition"
        << "Refusing linked acquisition review cleanup roots";
    QTest::newRow("network folder a link")
        << CaseId << AcquisitionId << "network"
        << "Refusing linked acquisition review network directory";
}

// Refused plans delete nothing: they never reach the removal.
void TestReviewCleanup::refusedPlan()
{
    QFETCH(QString, caseId);
    QFETCH(QString, acquisitionId);
    QFETCH(QString, linked);
    QFETCH(QString, message);
    const Storage &storage = *m_data->storage;
    // The paths are taken while the session still has the valid ids; the ids of the row are set
    // further down. The last branch also catches the rows without a link, where the value is not
    // used.
    const QString folder = linked == "case"          ? storage.CaseDirecotry()
                           : linked == "acquisition" ? storage.AcquisitionDirecotry()
                                                     : storage.ArtifactsNetworkDirecotry();
    if (!linked.isEmpty()) {
        // The real folder moves away and a link takes its place, so all content is still reachable
        // at the old path and only the link can be the reason for the refusal.
        const QString moved = m_outside->filePath("moved");
        QVERIFY(QDir().rename(folder, moved));
        QVERIFY(QFile::link(moved, folder));
    }
    m_data->session->setCaseId(caseId);
    m_data->session->setAcquisitionId(acquisitionId);
    LogCapture log;
    QVERIFY(!buildReviewCleanupPlan(m_data->storage.data()).valid);
    // Counted before the call with a null storage below, so that a message from that call cannot
    // enter the count.
    QCOMPARE(log.messagesContaining(message).size(), 1);
    // A missing storage gives an invalid plan as well.
    QVERIFY(!buildReviewCleanupPlan(nullptr).valid);
}

void TestReviewCleanup::changedRoot_data()
{
    QTest::addColumn<QString>("root");
    QTest::newRow("acquisition folder replaced by a link") << "acquisition";
    QTest::newRow("case folder replaced by a link") << "case";
    QTest::newRow("user folder replaced by a link") << "user";
    QTest::newRow("network folder made after planning") << "network";
}

// Between planning and the task the tree changes: nothing is removed.
void TestReviewCleanup::changedRoot()
{
    QFETCH(QString, root);
    const Storage &storage = *m_data->storage;
    // This row needs a plan made while the network folder is absent, so that its later appearance
    // is the change to be detected.
    if (root == "network")
        QVERIFY(QDir(storage.ArtifactsNetworkDirecotry()).removeRecursively());
    const ReviewCleanupPlan plan = buildReviewCleanupPlan(&storage);
    QVERIFY(plan.valid);
    if (root == "network") {
        QVERIFY(putFile(storage.ArtifactsNetworkDirecotry() + "/late.pcapng", "late"));
    } else {
        const QString folder = root == "case"   ? storage.CaseDirecotry()
                               : root == "user" ? storage.UserDirecotry()
                                                : storage.AcquisitionDirecotry();
        // The same content elsewhere, reached through a link at the old place.
        const QString copy = m_outside->filePath("copy");
        // A copy that keeps modes and times, so the tree behind the link matches the planned one
        // and the link is the only difference.
        QVERIFY(QProcess::execute("cp", {"-a", folder, copy}) == 0);
        QVERIFY(QDir(folder).removeRecursively());
        QVERIFY(QFile::link(copy, folder));
    }
    // Both snapshots are taken after the swap, so they show only what the task does. The second is
    // needed because treeState() records the link without entering it.
    const QMap<QString, QString> before = treeState(m_data->root());
    const QMap<QString, QString> copyBefore = treeState(m_outside->path());
    LogCapture log;
    // The plan was valid when it was made, so the refusal has to come from checking the roots
    // again when the task runs.
    QVERIFY(!reviewCleanupTask(plan));
    QCOMPARE(log.messagesContaining("Review cleanup root changed since capture").size(), 1);
    QCOMPARE(treeState(m_data->root()), before);
    QCOMPARE(treeState(m_outside->path()), copyBefore);
}

void TestReviewCleanup::mountPointInsideFails_data()
{
    QTest::addColumn<QString>("mounted");
    QTest::newRow("folder") << "Artifacts-Browser/mounted";
    QTest::newRow("file") << "Evidences/E-20240501-110500000UTC.png";
}

// A bind mount inside the acquisition folder (a mount point where a Windows
// storage would have a junction) fails the cleanup before anything goes.
void TestReviewCleanup::mountPointInsideFails()
{
    QFETCH(QString, mounted);
    if (geteuid() != 0)
        QSKIP("bind mounts need root");
    const QString mountPoint = acquisitionFolder() + '/' + mounted;
    // The file row names a file written by init(), the folder row a path that does not exist yet
    // and is created below. The source is made of the same kind, as a bind mount puts a file on a
    // file and a folder on a folder.
    const bool folder = !QFileInfo(mountPoint).isFile();
    const QString source = m_outside->filePath(folder ? "mounted" : "mounted.png");
    QVERIFY(putFile(folder ? source + "/evidence.png" : source, "mounted"));
    QVERIFY(!folder || QDir().mkpath(mountPoint));
    // execute() returns a negative value when the command cannot be started, so a machine without
    // the mount command is skipped too.
    if (QProcess::execute("mount", {"--bind", source, mountPoint}) != 0)
        QSKIP("this machine does not allow bind mounts");
    // Recorded as soon as the mount exists, before any check that could end the test and leave it
    // mounted.
    m_mounts.append(mountPoint);
    // Taken with the mount in place, so it includes the mounted content. To isSymLink() a mount
    // point is an ordinary file or folder, which is why links and mounts are tested apart.
    const QMap<QString, QString> before = treeState(m_data->root());
    LogCapture log;
    QVERIFY(!reviewCleanupTask(buildReviewCleanupPlan(m_data->storage.data())));
    QCOMPARE(log.messagesContaining("Refusing linked acquisition review cleanup entry").size(), 1);
    QCOMPARE(treeState(m_data->root()), before);
    QCOMPARE(readFile(folder ? source + "/evidence.png" : source), "mounted");
}

void TestReviewCleanup::packagingIssuesKeepEverything_data()
{
    QTest::addColumn<QString>("issue");
    QTest::newRow("errors file in the folder") << "folder";
    QTest::newRow("errors entry in the archive") << "archive";
    QTest::newRow("archive without entries") << "missing";
}

void TestReviewCleanup::packagingIssuesKeepEverything()
{
    QFETCH(QString, issue);
    // The entry in the archive is spelled in a different letter case from the file in the folder,
    // so both spellings have to be recognized.
    if (issue == "folder")
        QVERIFY(putFile(acquisitionFolder() + "/acquisition-packaging-errors.json", "{}"));
    else if (issue == "archive")
        writeArchive("Acquisition-Packaging-Errors.json");
    else
        QVERIFY(QFile::remove(m_data->storage->AcquisitionArchive()));
    // With these two files the case is closed and its packages would be due for removal, so the
    // test shows that a packaging issue protects them as well as the acquisition folder.
    QVERIFY(putFile(m_data->storage->CaseFinalArchive(), "closed"));
    QVERIFY(putFile(m_data->storage->CaseArchive(), "case package"));
    const QMap<QString, QString> before = treeState(m_data->root());
    LogCapture log;
    // Keeping everything because of a packaging issue counts as success, unlike a changed root,
    // for which the task returns false.
    QVERIFY(reviewCleanupTask(buildReviewCleanupPlan(m_data->storage.data())));
    QCOMPARE(log.messagesContaining("preserved acquisition sources with packaging issues").size(),
             1);
    QCOMPARE(treeState(m_data->root()), before);
}

void TestReviewCleanup::closedCasePackages_data()
{
    QTest::addColumn<bool>("fileFails");
    QTest::newRow("every file removed") << false;
    QTest::newRow("a file stays") << true;
}

// A closed case's package copies go only once every file of the copy went.
void TestReviewCleanup::closedCasePackages()
{
    QFETCH(bool, fileFails);
    const Storage &storage = *m_data->storage;
    QVERIFY(putFile(storage.CaseFinalArchive(), "closed"));
    QVERIFY(putFile(storage.CaseArchive(), "case package"));
    QVERIFY(putFile(storage.AcquisitionReport("pdf"), "report"));
    // The order matters: this list is compared below with the collected targets element by
    // element.
    const QStringList packages = {storage.CaseArchive(), storage.AcquisitionReport("pdf"),
                                  storage.AcquisitionArchive()};
    const ReviewCleanupPlan plan = buildReviewCleanupPlan(&storage);
    QVERIFY(plan.caseClosed);
    // Collected before the blocked file is swapped, so the targets still list ".hidden" as a file
    // when the removal reaches it.
    const ReviewCleanupTargets targets = collectReviewCleanupTargets(plan);
    QVERIFY(targets.ok);
    QCOMPARE(targets.packageFiles, packages);
    const QString blocked = acquisitionFolder() + "/.hidden";
    if (fileFails) {
        // A folder now where the file was: a file removal cannot take it.
        QVERIFY(QFile::remove(blocked));
        QVERIFY(putFile(blocked + "/inside", "x"));
    }
    LogCapture log;
    // One file that cannot be removed makes the whole call report failure.
    QCOMPARE(removeReviewCopy(targets), !fileFails);
    // The packages share one fate: all are gone after a complete removal, and all are still there
    // if a single file stayed.
    for (const QString &package : packages)
        QCOMPARE(QFileInfo::exists(package), fileFails);
    // Holds in both rows: a file that cannot be removed does not save the other files of the copy.
    QVERIFY(!QFileInfo::exists(acquisitionFolder() + "/Evidences/E-20240501-110500000UTC.png"));
    QCOMPARE(log.messagesContaining("Unable to remove acquisition review file").size(),
             fileFails ? 1 : 0);
    // One record for each of the three packages, or none when the packages were held back.
    QCOMPARE(auditRecords(log.messages(), "storage_remove_finished").size(), fileFails ? 0 : 3);
    // The final archive, which marks the case as closed, is not among the packages and stays in
    // both rows.
    QVERIFY(QFileInfo::exists(storage.CaseFinalArchive()));
}

// Runs the tests with a QCoreApplication, so no display is needed. The moc output is included
// below because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(TestReviewCleanup)
#include "tst_reviewcleanup.moc"
