/*
 * Issues deletion commands to a live controller and reads each outcome back from the file tree,
 * the table models and the audit records captured from the log. One harness and its data folder
 * are built once and shared, so the tests are not independent: Qt Test runs them in declaration
 * order, and each finds the folder as the earlier ones left it. A test selects rows through the
 * tables, starts a log capture, issues the command and then compares. The same executable can also
 * serve as a lock-holding process, which main settles before it creates the application.
 */
#include "cases/casefiles/casefileslock.h"
#include "controller/quilloncontroller.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "folderstate.h"
#include "lockholder.h"
#include "logcapture.h"
#include "recordingwindow.h"
#include "tablerows.h"
#include "testfiles.h"

#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QApplication>
#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <unistd.h>

#include <memory>

namespace {

// The scenarios do not share a case they destroy: PlainCase is gone after the second test, and
// MountedCase ends with a half-removed acquisition. LockedCase has two further uses, as the
// bystander that must survive the deletion of PlainCase and as the wrong id put into the session.
const QString PlainCase = QStringLiteral("C-20240301-100000000UTC");
const QString MountedCase = QStringLiteral("C-20240302-100000000UTC");
const QString LockedCase = QStringLiteral("C-20240303-100000000UTC");
const QString MismatchCase = QStringLiteral("C-20240304-100000000UTC");
const QString Kept = QStringLiteral("A-20240301-110000000UTC");
const QString Deleted = QStringLiteral("A-20240301-120000000UTC");
const QString Mounted = QStringLiteral("A-20240302-110000000UTC");
const QString Mismatch = QStringLiteral("A-20240304-110000000UTC");

// Keeps the order in which auditRecords returns the lines, so one comparison checks both which
// steps were recorded and their sequence. A normal deletion gives ["requested", "completed"]; a
// repeated or extra record makes the array longer and fails the comparison.
QJsonArray resultsOf(const QStringList &messages, const QString &action)
{
    QJsonArray results;
    for (const QJsonObject &line : auditRecords(messages, "manager_command", action))
        results << line.value("result");
    return results;
}

// True only when mount ran and exited with 0. QProcess::execute returns a negative number if the
// program cannot be started or crashes, so a machine without mount also counts as a refusal, and
// the caller skips its test.
bool bindMount(const QString &source, const QString &target)
{
    return QProcess::execute("mount", {"--bind", source, target}) == 0;
}

} // namespace

// Deleting cases and acquisitions through the real controller over a data
// folder of the test's own; what was removed is read back from the disk,
// the tables and the audit lines of the log.
class TestControllerDeletion : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();

    void acquisitionDeleted();
    void caseDeletedWithItsAcquisitions();
    void blockedDeletions_data();
    void blockedDeletions();
    void removalThatCannotFinish();

private:
    // This and folder() dereference m_harness, which is null until initTestCase has built it and
    // again after cleanupTestCase has reset it.
    QuillonController *controller() const { return m_harness->controller(); }
    CaseDataFolder *folder() const { return m_harness->folder(); }
    void select(const QString &caseId, const QString &acquisitionId = QString());
    // The files beside the selected acquisition's folder that its deletion
    // removes, made where the controller's storage puts them.
    QStringList acquisitionSideFiles() const;

    RecordingWindow m_window;
    std::unique_ptr<CaseManagerHarness> m_harness;
    QTemporaryDir m_mountSource;
    // Empty means that there is nothing to unmount. It is set just before the bind mount is
    // attempted and cleared again if the mount is refused.
    QString m_mountPoint;
};

// The window goes into the options before the harness is built from them, and the cases,
// acquisitions and side files are written before start(), so the controller comes up over a
// complete folder. If a check here fails, Qt Test runs none of the test functions.
void TestControllerDeletion::initTestCase()
{
    CaseManagerHarness::Options options;
    QVERIFY(m_window.install(options));
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    for (const QString &id : {PlainCase, MountedCase, LockedCase, MismatchCase})
        QVERIFY(folder()->addCase({id, "EXT", "Open", "case", {}}));
    QVERIFY(folder()->addAcquisition(PlainCase, {Kept, "Kept", 0, 1, 1000}));
    QVERIFY(folder()->addAcquisition(PlainCase, {Deleted, "Deleted", 0, 2, 1000}));
    QVERIFY(folder()->addAcquisition(MountedCase, {Mounted, "Mounted", 0, 1, 1000}));
    QVERIFY(folder()->addAcquisition(MismatchCase, {Mismatch, "Mismatch", 0, 1, 1000}));
    const QString plainCase = folder()->caseFolder(PlainCase);
    // These two files lie beside the case folder and not in it, so removing the folder alone would
    // leave them behind. caseDeletedWithItsAcquisitions looks for the first of them afterwards.
    for (const QString &path :
         {plainCase + "-summary.json", plainCase + "-summary-json-timestamp.json"})
        QVERIFY(putFile(path, "side file"));
    QVERIFY(m_harness->start());
    QVERIFY(m_harness->mainWindow());
}

void TestControllerDeletion::cleanupTestCase()
{
    // The mount point lies inside the data folder and cannot be unlinked while something is
    // mounted on it, so it is released before the harness goes.
    if (!m_mountPoint.isEmpty())
        QProcess::execute("umount", {m_mountPoint});
    m_harness.reset();
}

// The controller takes row numbers, and rowOf gives -1 for an id that no row has, which is how a
// test selects nothing. The case changes first and the acquisition's row is looked up only
// afterwards, so that number fits the table as the case change left it.
void TestControllerDeletion::select(const QString &caseId, const QString &acquisitionId)
{
    controller()->caseChanged(rowOf(controller()->caseModel(), "internalId", caseId));
    if (!acquisitionId.isEmpty())
        controller()->acquisitionChanged(rowOf(controller()->acquisitionModel(), "uid",
                                               acquisitionId));
}

// The paths depend on the current selection, so a caller must select the acquisition first and
// keep the list from before the deletion.
QStringList TestControllerDeletion::acquisitionSideFiles() const
{
    const Storage *storage = controller()->storage().data();
    const QString folder = storage->AcquisitionDirecotry();
    return {storage->AcquisitionArchive(), storage->AcquisitionFinalArchive(),
            storage->AcquisitionReport("pdf"), folder + "-summary.json",
            folder + "-summary-json-timestamp.json"};
}

void TestControllerDeletion::acquisitionDeleted()
{
    // The paths of both acquisitions are collected while each is selected. Deleted has to be
    // selected last, because deleteAcquistition takes no id and works on the current selection.
    select(PlainCase, Kept);
    const QString keptFolder = controller()->storage()->AcquisitionDirecotry();
    const QStringList keptFiles = acquisitionSideFiles();
    select(PlainCase, Deleted);
    const QString acquisitionFolder = controller()->storage()->AcquisitionDirecotry();
    const QStringList deletedFiles = acquisitionSideFiles();
    for (const QString &path : keptFiles + deletedFiles)
        QVERIFY(putFile(path, "side file"));
    QVERIFY(QFileInfo::exists(acquisitionFolder));
    LogCapture log;
    controller()->deleteAcquistition("user");
    QCOMPARE(resultsOf(log.messages(), "delete_acquisition"),
             QJsonArray({"requested", "completed"}));
    QVERIFY(!QFileInfo::exists(acquisitionFolder));
    for (const QString &path : deletedFiles)
        QVERIFY2(!QFileInfo::exists(path), qPrintable(path));
    // The other acquisition and its files stay, and so does its table row.
    QVERIFY(QFileInfo::exists(keptFolder));
    for (const QString &path : keptFiles)
        QVERIFY2(QFileInfo::exists(path), qPrintable(path));
    QCOMPARE(rowOf(controller()->acquisitionModel(), "uid", Deleted), -1);
    QVERIFY(rowOf(controller()->acquisitionModel(), "uid", Kept) >= 0);
    const QList<QJsonObject> finished = auditRecords(log.messages(), "storage_remove_finished");
    // One record for the acquisition's folder and one for each of the five paths from
    // acquisitionSideFiles make six. The folder's record comes first, so its artifact is the bare
    // acquisition id.
    QCOMPARE(finished.size(), 6);
    QCOMPARE(finished.first().value("artifact").toString(), Deleted);
    QCOMPARE(finished.first().value("caseId").toString(), PlainCase);
    QCOMPARE(finished.first().value("origin").toString(), QString("user"));
    QCOMPARE(finished.first().value("reason").toString(), QString("delete_acquisition"));
    for (const QJsonObject &line : finished) {
        QCOMPARE(line.value("result").toString(), QString("removed"));
        QCOMPARE(line.value("remaining").toBool(), false);
    }
}

void TestControllerDeletion::caseDeletedWithItsAcquisitions()
{
    // Relies on acquisitionDeleted having run: by now Kept is the one acquisition left in
    // PlainCase, which is why the list of contained acquisitions below has a single entry.
    select(PlainCase);
    const QString caseFolder = folder()->caseFolder(PlainCase);
    LogCapture log;
    // Only "user" exactly is the investigator.
    controller()->deleteCase("User");
    QCOMPARE(resultsOf(log.messages(), "delete_case"), QJsonArray({"requested", "completed"}));
    QVERIFY(!QFileInfo::exists(caseFolder));
    QVERIFY(!QFileInfo::exists(caseFolder + "-summary.json"));
    QVERIFY(!QFileInfo::exists(CaseFilesLock::pathFor(caseFolder)));
    QCOMPARE(rowOf(controller()->caseModel(), "internalId", PlainCase), -1);
    QVERIFY(rowOf(controller()->caseModel(), "internalId", LockedCase) >= 0);
    const QList<QJsonObject> requested = auditRecords(log.messages(), "storage_remove_requested");
    QCOMPARE(requested.size(), 4);
    QCOMPARE(requested.first().value("origin").toString(), QString("program"));
    QCOMPARE(requested.first().value("reason").toString(),
             QString("delete_case_with_acquisitions"));
    // The acquisition inside, named by its folder and its side files, once.
    QCOMPARE(requested.first().value("containedAcquisitions").toArray(), QJsonArray({Kept}));
    QVERIFY(!requested.at(1).contains("containedAcquisitions"));
}

// The blocking column names the obstacle that blockedDeletions sets up, and result is the value
// expected right after "requested" in the audit records. In the two session rows the table
// selection is valid, but the session names something else.
void TestControllerDeletion::blockedDeletions_data()
{
    QTest::addColumn<QString>("target");
    QTest::addColumn<QString>("blocking");
    QTest::addColumn<QString>("result");
    QTest::newRow("case, lock held by another process") << "case"
                                                        << "lock"
                                                        << "blocked_case_file_operation";
    QTest::newRow("case, none selected") << "case"
                                         << "no selection"
                                         << "blocked_invalid_selection";
    QTest::newRow("case, session names another case") << "case"
                                                      << "session case"
                                                      << "blocked_invalid_selection";
    QTest::newRow("acquisition, session names another one") << "acquisition"
                                                            << "session acquisition"
                                                            << "blocked_invalid_selection";
    QTest::newRow("acquisition, none selected") << "acquisition"
                                                << "no selection"
                                                << "blocked_invalid_selection";
}

void TestControllerDeletion::blockedDeletions()
{
    QFETCH(QString, target);
    QFETCH(QString, blocking);
    QFETCH(QString, result);
    // Also set when nothing is selected: MismatchCase then serves only for the check at the end
    // that its row is still in the table.
    const QString caseId = blocking == "lock" ? LockedCase : MismatchCase;
    if (blocking == "no selection")
        select(QString());
    else
        select(caseId, target == "acquisition" ? Mismatch : QString());
    LockHolder holder;
    if (blocking == "lock")
        QVERIFY(holder.hold(CaseFilesLock::pathFor(folder()->caseFolder(caseId))));
    // Changing the session directly leaves the tables alone, so the selected row still means
    // MismatchCase while the session says LockedCase. The command has to notice the disagreement
    // and must delete neither.
    if (blocking == "session case")
        controller()->session()->setCaseId(LockedCase);
    if (blocking == "session acquisition")
        controller()->session()->setAcquisitionId(Deleted);
    // Taken after the lock is held, so that the lock file already belongs to the state that must
    // not change. Taken any earlier, a lock file created by the holder would look like a change
    // made by the command.
    const QMap<QString, QByteArray> before = folderState(folder()->root());
    RecordingWindow::clear(*m_harness);
    LogCapture log;
    if (target == "case")
        controller()->deleteCase("user");
    else
        controller()->deleteAcquistition("user");
    const QString action = target == "case" ? "delete_case" : "delete_acquisition";
    QCOMPARE(resultsOf(log.messages(), action), QJsonArray({"requested", result}));
    QCOMPARE(folderState(folder()->root()), before);
    QVERIFY(auditRecords(log.messages(), "storage_remove_requested").isEmpty());
    QCOMPARE(rowOf(controller()->caseModel(), "internalId", caseId) >= 0, true);
    const QStringList message{"showMessage: PLEASE WAIT: Another case file operation is in "
                              "progress. The case has not been deleted."};
    // Only a held lock leads to a message in the window. The selection mismatches are refused with
    // an audit record alone, so the list of recorded calls must stay empty for them.
    QCOMPARE(RecordingWindow::calls(*m_harness), blocking == "lock" ? message : QStringList());
    if (blocking == "lock")
        QVERIFY(holder.release());
}

// Unlinking a mount point fails as busy, even for root, so the folder cannot be emptied. The
// command must then report "incomplete" instead of "completed", yet the acquisition still
// disappears from the table.
void TestControllerDeletion::removalThatCannotFinish()
{
    if (geteuid() != 0)
        QSKIP("A bind mount needs root");
    // A file the folder's removal cannot unlink: a bind mount over it.
    const QString acquisitionFolder = QDir(folder()->caseFolder(MountedCase)).filePath(Mounted);
    const QString source = m_mountSource.filePath("held");
    m_mountPoint = QDir(acquisitionFolder).filePath("held");
    QVERIFY(putFile(source, "kept by the mount"));
    // A bind mount needs an existing target, and a file can only be mounted over a file, so a
    // placeholder is written first. The mount hides its content.
    QVERIFY(putFile(m_mountPoint, "covered"));
    if (!bindMount(source, m_mountPoint)) {
        m_mountPoint.clear();
        QSKIP("mount --bind is not allowed here");
    }
    select(MountedCase, Mounted);
    LogCapture log;
    controller()->deleteAcquistition("user");
    QCOMPARE(resultsOf(log.messages(), "delete_acquisition"),
             QJsonArray({"requested", "incomplete"}));
    const QJsonObject folderLine = auditRecords(log.messages(), "storage_remove_finished").first();
    QCOMPARE(folderLine.value("result").toString(), QString("failed"));
    QCOMPARE(folderLine.value("remaining").toBool(), true);
    // Everything else went; the mounted file and its source are untouched.
    QCOMPARE(QDir(acquisitionFolder).entryList(QDir::AllEntries | QDir::NoDotAndDotDot),
             QStringList({"held"}));
    QCOMPARE(readFile(source), QByteArray("kept by the mount"));
    QCOMPARE(rowOf(controller()->acquisitionModel(), "uid", Mounted), -1);
}

int main(int argc, char *argv[])
{
    // Must come first: a result of 0 or more means that this process was started as the lock
    // holder and is finished, so it exits with that code without running any test. A negative
    // result means a normal test run.
    const int held = runLockHolder(argc, argv);
    if (held >= 0)
        return held;
    QApplication app(argc, argv);
    TestControllerDeletion test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_controllerdeletion.moc"
