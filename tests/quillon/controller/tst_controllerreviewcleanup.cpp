/*
 * Runs the controller's review cleanup on a real folder and judges it by the files left on disk,
 * the calls the recording window logged, the status text and the cleanup's own retry state. One
 * harness, with one case and one acquisition selected, serves the whole run, so a test that alters
 * the folder has to put it back. The removal ends asynchronously: a test starts it, checks the
 * in-progress flag, and looks at the disk only after waitForCleanupEnd().
 */
#include "controller/quilloncontroller.h"
#include "controller/reviewcleanup.h"

#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "logcapture.h"
#include "recordingwindow.h"
#include "tablerows.h"
#include "testarchive.h"
#include "testfiles.h"

#include "session/storage.h"

#include <QDir>
#include <QFileInfo>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

#include <memory>

namespace {

const QString CaseId = QStringLiteral("C-20240601-100000000UTC");
const QString AcquisitionId = QStringLiteral("A-20240601-110000000UTC");
const QString CleanupError = QStringLiteral(
    "showMessage: CLEANUP ERROR: Acquisition review files could not be cleaned up. Please "
    "close the application and try again.");

} // namespace

// The controller's removal of a review copy over the harness's data folder:
// storage commands waiting while it runs, a failure told to the investigator
// and its retry.
class TestControllerReviewCleanup : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void copyRemovedWhileCommandsWait();
    void failedTaskRetried();
    void refusedPlanStoresNothing();

private:
    QuillonController *controller() const { return m_harness->controller(); }
    ReviewCleanup *reviewCleanup() const { return controller()->m_reviewCleanup; }
    QString acquisitionFolder() const { return controller()->storage()->AcquisitionDirecotry(); }
    // Expected to be gone after a successful cleanup, while keptFile(), at the top of the same
    // folder, has to survive it.
    QString copyFile() const { return acquisitionFolder() + "/Evidences/review-copy.png"; }
    QString keptFile() const { return acquisitionFolder() + "/page-summary.json"; }
    bool waitForCleanupEnd() const;

    RecordingWindow m_window;
    std::unique_ptr<CaseManagerHarness> m_harness;
    // Source of the bind mount in one test and the place the acquisition folder is moved to in
    // another. A directory rename cannot cross file systems, so the move needs both on the same
    // one.
    QTemporaryDir m_outside;
    // Non-empty only while there may be a mount for cleanup() to undo.
    QString m_mountPoint;
};

void TestControllerReviewCleanup::initTestCase()
{
    CaseManagerHarness::Options options;
    QVERIFY(m_window.install(options));
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({CaseId, "EXT", "Open", "case", {}}));
    QVERIFY(m_harness->folder()->addAcquisition(CaseId, {AcquisitionId, "Reviewed", 0, 1, 1000}));
    QVERIFY(m_harness->start());
    controller()->caseChanged(rowOf(controller()->caseModel(), "internalId", CaseId));
    controller()->acquisitionChanged(
        rowOf(controller()->acquisitionModel(), "uid", AcquisitionId));
    // Proves that both selections took effect; the path helpers above all build on this directory.
    QCOMPARE(controller()->storage()->AcquisitionDirecotry(),
             m_harness->folder()->caseFolder(CaseId) + '/' + AcquisitionId);
    QVERIFY(putFile(controller()->storage()->AcquisitionArchive(),
                    TestArchive::zip({TestArchive::Member::file("Evidences/shot.png", "packed")})));
}

// What a review leaves in the folder.
void TestControllerReviewCleanup::init()
{
    // Written anew each time, since a successful cleanup in the test before has removed the copy.
    QVERIFY(putFile(copyFile(), "extracted"));
    QVERIFY(putFile(keptFile(), "kept"));
    // Without this, a CleanupError recorded by an earlier test would satisfy or break the
    // contains() checks of the next.
    RecordingWindow::clear(*m_harness);
    controller()->setStatus(QString());
}

void TestControllerReviewCleanup::cleanup()
{
    // Qt Test calls this even when a failed check left the test early, so a mount does not outlive
    // its test.
    if (!m_mountPoint.isEmpty())
        QProcess::execute("umount", {m_mountPoint});
    m_mountPoint.clear();
}

void TestControllerReviewCleanup::cleanupTestCase()
{
    // Ends the harness while m_outside still exists; plain member destruction would remove
    // m_outside first.
    m_harness.reset();
}

bool TestControllerReviewCleanup::waitForCleanupEnd() const
{
    // The spy is set up before the flag is read, so a change after the reading is still seen. With
    // no cleanup running the result is true at once; otherwise one change within 30 seconds counts
    // as the end.
    QSignalSpy changed(controller(), &QuillonController::reviewCleanupInProgressChanged);
    return !controller()->reviewCleanupInProgress() || changed.wait(30000);
}

void TestControllerReviewCleanup::copyRemovedWhileCommandsWait()
{
    QSignalSpy changed(controller(), &QuillonController::reviewCleanupInProgressChanged);
    LogCapture log;
    controller()->cleanUpAfterReview();
    QVERIFY(controller()->reviewCleanupInProgress());
    QCOMPARE(changed.count(), 1);

    // A second request during the run is only logged. The count of 2 further down, one change for
    // the start and one for the end, confirms that it started no run of its own.
    controller()->cleanUpAfterReview();
    QCOMPARE(log.messagesContaining("Acquisition review cleanup is already running").size(), 1);
    // Deleting is turned away with a message, and neither the status nor the folder changes.
    controller()->deleteAcquistition();
    QVERIFY(RecordingWindow::calls(*m_harness).contains(
        "showMessage: PLEASE WAIT: Acquisition review cleanup is still in progress. Please try "
        "again shortly."));
    QCOMPARE(controller()->status(), "Finishing Acquisition Review");
    QVERIFY(QFileInfo::exists(acquisitionFolder()));

    QVERIFY(waitForCleanupEnd());
    QCOMPARE(changed.count(), 2);
    QVERIFY(!QFileInfo::exists(copyFile()));
    QCOMPARE(readFile(keptFile()), "kept");
    QVERIFY(!reviewCleanup()->retryPending());
    QVERIFY(!reviewCleanup()->hasStoredTask());
    QVERIFY(!RecordingWindow::calls(*m_harness).contains(CleanupError));
}

// A mount inside fails the task before it removes anything; it stays stored
// and, once the mount is gone, the retry removes the copy.
void TestControllerReviewCleanup::failedTaskRetried()
{
    if (geteuid() != 0)
        QSKIP("bind mounts need root");
    m_mountPoint = acquisitionFolder() + "/Artifacts-Browser/mounted";
    QVERIFY(QDir().mkpath(m_mountPoint));
    if (QProcess::execute("mount", {"--bind", m_outside.path(), m_mountPoint}) != 0) {
        // Nothing was mounted, so cleanup() must not try to unmount it.
        m_mountPoint.clear();
        QSKIP("this machine does not allow bind mounts");
    }
    controller()->cleanUpAfterReview();
    QVERIFY(waitForCleanupEnd());
    // The copy lies outside the mounted directory, yet it is still there: the failure came before
    // any removal.
    QVERIFY(QFileInfo::exists(copyFile()));
    QVERIFY(RecordingWindow::calls(*m_harness).contains(CleanupError));
    QCOMPARE(controller()->status(), "Acquisition Review Cleanup Failed");
    QVERIFY(reviewCleanup()->retryPending());
    QVERIFY(reviewCleanup()->hasStoredTask());

    // Has to succeed before the retry, which would otherwise meet the same mount again.
    QCOMPARE(QProcess::execute("umount", {m_mountPoint}), 0);
    m_mountPoint.clear();
    // Runs the stored task without a new cleanUpAfterReview() call.
    reviewCleanup()->startStored();
    QVERIFY(controller()->reviewCleanupInProgress());
    QVERIFY(waitForCleanupEnd());
    QVERIFY(!QFileInfo::exists(copyFile()));
    QVERIFY(!QFileInfo::exists(acquisitionFolder() + "/Artifacts-Browser"));
    QVERIFY(!reviewCleanup()->retryPending());
    QVERIFY(!reviewCleanup()->hasStoredTask());
}

// A plan that cannot be made leaves nothing to retry.
void TestControllerReviewCleanup::refusedPlanStoresNothing()
{
    const QString folder = acquisitionFolder();
    const QString moved = m_outside.filePath("moved");
    // The acquisition path becomes a symbolic link to the moved folder, so files still resolve
    // through it, but the path itself is no longer a real directory.
    QVERIFY(QDir().rename(folder, moved));
    QVERIFY(QFile::link(moved, folder));
    controller()->cleanUpAfterReview();
    // The refusal is known as soon as the call returns, hence no wait here.
    QVERIFY(!controller()->reviewCleanupInProgress());
    QVERIFY(RecordingWindow::calls(*m_harness).contains(CleanupError));
    // The two states differ here: a retry is marked as pending, but no task is stored, so
    // startStored() has nothing to start.
    QVERIFY(reviewCleanup()->retryPending());
    QVERIFY(!reviewCleanup()->hasStoredTask());
    reviewCleanup()->startStored();
    QVERIFY(!controller()->reviewCleanupInProgress());
    // Read at the new place, to show that nothing was deleted through the link.
    QCOMPARE(readFile(moved + "/Evidences/review-copy.png"), "extracted");
    // Removes the link, not its target, and has to come first because the rename needs the name to
    // be free.
    QVERIFY(QFile::remove(folder));
    QVERIFY(QDir().rename(moved, folder));
}

// Runs the test slots in the order of their declaration. As the class is declared in a .cpp, its
// moc output is included below; without it the Q_OBJECT members would have no definition.
QTEST_MAIN(TestControllerReviewCleanup)
#include "tst_controllerreviewcleanup.moc"
