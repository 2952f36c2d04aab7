#include "controller/quilloncontroller.h"
#include "acquisitions/review/reviewextraction.h"
#include "cases/tables/tablemodel.h"
#include "cases/tables/tableviewmodel.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "exithandlingprobe.h"
#include "logcapture.h"
#include "recordingwindow.h"
#include "sealedpackages.h"
#include "testarchive.h"
#include "testfiles.h"
#include "timestampservers.h"
#include "treedigests.h"
#include "xvfbtestmain.h"

#include "archive/bit7zwrapper.h"
#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "sevenzip/sevenzipprocess.h"

#include <QApplication>
#include <QDialog>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QTimer>

#include <csignal>
#include <unistd.h>
#include <memory>

namespace {

const QString OpenCase = QStringLiteral("C-20261231-010000000UTC");
const QString ClosedCase = QStringLiteral("C-20261231-020000000UTC");
const QString CasePassword = QStringLiteral("case-s3cret");
// Kept apart from an empty string, so that a variable which is set but empty is not taken for one
// that is missing.
const QString Absent = QStringLiteral("<absent>");

// As the data folder's writer names them.
QString evidenceId(const QString &acquisitionId, int index)
{
    // Takes date, hour, minute and second from the acquisition id and puts a three-digit index
    // where its last three digits stood. For A-20261231-011000000UTC, mid(2, 15) is
    // 20261231-011000, so index 1 gives E-20261231-011000001UTC.
    return QStringLiteral("E-%1%2UTC").arg(acquisitionId.mid(2, 15)).arg(index, 3, 10, QChar('0'));
}

// What was added, removed or changed between the two trees.
QStringList treeChanges(const QMap<QString, QString> &before, const QMap<QString, QString> &after)
{
    // Two passes are needed: the first walks the old tree and finds what was removed or changed,
    // the second walks the new tree and finds what only it holds. The leading word of each entry
    // matters, because a caller filters on it.
    QStringList changed;
    for (auto it = before.cbegin(); it != before.cend(); ++it)
        if (after.value(it.key()) != it.value())
            changed << (after.contains(it.key()) ? "changed " : "removed ") + it.key();
    for (auto it = after.cbegin(); it != after.cend(); ++it)
        if (!before.contains(it.key()))
            changed << "added " + it.key();
    return changed;
}

// True when the folder's tree is the one before; else the changes are told.
bool unchanged(const QMap<QString, QString> &before, const QString &folder,
               const QStringList &keptCopies = {})
{
    // A kept copy is left out of the comparison only while its digest equals that of the file of
    // the same name directly in the folder. A copy that differs stays in the map and is then told
    // as added.
    QMap<QString, QString> after = treeDigests(folder);
    // A review leaves these copies of the files beside the acquisition folder.
    for (const QString &copy : keptCopies)
        if (after.value(copy) == after.value(QFileInfo(copy).fileName()))
            after.remove(copy);
    const QStringList changes = treeChanges(before, after);
    if (!changes.isEmpty())
        qWarning().noquote() << "changed below" << folder << changes.join(", ");
    return changes.isEmpty();
}

} // namespace

// Reviews over the harness's data folder: acquisitions packaged by the
// controller's own exit handling, time-stamped by the test's own authority,
// a closed case's package made with 7zz, and the stand-in browser in the
// program folder as the review browser. The window records what it is asked.
class TestControllerReview : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs these slots in the order they are declared, with init() and cleanup() around
    // each test and each data row. The controller and the data folder live through all of them, so
    // what one test leaves behind is met by the next.
    void initTestCase();
    void init();
    void cleanup();
    void cleanupTestCase();

    void packagedAcquisitionReviewedAndCleanedUp();
    void closedCaseAsksForItsPassword();
    void unusablePackage_data();
    void unusablePackage();
    void missingInnerArchive_data();
    void missingInnerArchive();
    void rootDatabaseRule_data();
    void rootDatabaseRule();
    void cancelCleansUp();
    void cancelWhileSevenZipIsSilent();
    void browserThatCannotStartCleansUp();
    void failedCleanupRetriedBeforeNextReview();
    void secondOpenWhileCleanupRuns_data();
    void secondOpenWhileCleanupRuns();
    void openById_data();
    void openById();
    void exportAsksForTheClosedCasePassword();
    void secondExportRefused();
    void cancelledDialogExportsNothing();

private:
    QuillonController *controller() const { return m_harness->controller(); }
    QStringList calls() const { return RecordingWindow::calls(*m_harness); }
    QString caseFolder(const QString &caseId) const;
    // The summary and its receipt, which the cleanup keeps, inside the reviewed folder.
    QStringList keptCopies() const;
    QString acquisitionFolder(const QString &caseId, const QString &id) const;
    QString archive(const QString &caseId, const QString &id) const;
    // A web acquisition of two evidence packages, each holding its inner
    // archive, packaged by the exit handling; what a review copy would hold
    // is then removed, as after an earlier review.
    void packaged(const QString &caseId, const QString &id);
    void select(const QString &caseId, const QString &id);
    // The first evidence of the selected acquisition, as clicked in its table.
    QString selectFirstEvidence();
    bool waitForExportEnd() const;
    // The package as the archive holds it, unpacked with 7zz: its SHA-256.
    QString packagedDigest(const QString &archive, const QString &evidence);
    bool waitForCleanupEnd() const;
    // The stand-in browser's process id once it runs; 0 when it did not start.
    qint64 reviewBrowser() const;
    static QString environmentValue(qint64 pid, const QByteArray &name);
    // Ends the review browser and waits for the copy's removal.
    bool endReview(qint64 pid);
    // What the packages hold, unpacked with 7zz as the review unpacks them:
    // the acquisition archive (its database left out), each evidence's
    // inner archive in its evidence folder.
    QMap<QString, QString> packagedTree(const QString &archive, const QString &id);
    // Removes what a review left in the reviewed folder that the packages-only
    // state does not hold.
    void restorePackagesOnly();

    QTemporaryDir m_work;
    // Apart from m_work, whose path may be longer, because socket paths are built below this one.
    QTemporaryDir m_runtime{QStringLiteral("/tmp/rv-XXXXXX")};
    RecordingWindow m_window;
    TimestampServers m_timestamps;
    // Declared after the folders, the window and the timestamp servers, so that it would be
    // destroyed before them. cleanupTestCase() normally resets it earlier still.
    std::unique_ptr<CaseManagerHarness> m_harness;
    QString m_report;
    QString m_reviewed;
    QString m_closedReviewed;
    // Digests of the open case's folder with both evidences packaged and no review copy present.
    // The tests compare with it, and restorePackagesOnly() deletes whatever it does not list.
    QMap<QString, QString> m_packagesOnly;
    // Numbers the unpacking folders below m_work, so that each run of 7zz starts in an empty one
    // and never meets files of an earlier run.
    int m_unpacked = 0;
};

// The order counts here: the environment variables are set before the harness starts, since the
// review browser inherits them, and the window is installed in the options before the harness is
// built from them. The cases are written between prepare() and start(), so they are on disk when
// the application comes up.
void TestControllerReview::initTestCase()
{
    QVERIFY(m_work.isValid());
    QVERIFY(m_timestamps.setUp(m_work.path()));
    // The launch starts the browser of the working folder.
    QVERIFY(QFile::link(QStringLiteral(STANDIN_BROWSER),
                        QDir::current().filePath("sablonet-browser")));
    // Short: the channel's socket path must fit the kernel's limit.
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    m_report = m_work.filePath("browser-report");
    qputenv("STANDIN_BROWSER_REPORT", QFile::encodeName(m_report));
    CaseManagerHarness::Options options;
    QVERIFY(m_window.install(options));
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({OpenCase, "EXT-R1", "Open", "reviews", {}}));
    QVERIFY(m_harness->folder()->addCase({ClosedCase, "EXT-R2", "Closed", "closed", {}}));
    QVERIFY(m_harness->start());
    QVERIFY(m_harness->mainWindow());

    m_reviewed = QStringLiteral("A-20261231-011000000UTC");
    m_closedReviewed = QStringLiteral("A-20261231-021000000UTC");
    packaged(OpenCase, m_reviewed);
    packaged(ClosedCase, m_closedReviewed);
    // A failed QVERIFY inside packaged() returns from packaged() only. Without this check the
    // set-up would go on and take its digests from a half-made case.
    if (QTest::currentTestFailed())
        return;
    // Taken after packaged() has waited for its cleanup, so no review copy is counted as belonging
    // to the case.
    m_packagesOnly = treeDigests(caseFolder(OpenCase));

    // The closed case: its packages only inside the encrypted case package.
    const QString closed = caseFolder(ClosedCase);
    // Gathers the files beside the closed acquisition's folder whose names begin with its id: the
    // archive and its side files. The folder itself is no file and so is not listed.
    SealedPackages::Files inner;
    QStringList beside = QDir(closed).entryList({m_closedReviewed + "*"}, QDir::Files);
    for (const QString &name : std::as_const(beside))
        inner.insert(name, readFile(closed + '/' + name));
    QVERIFY(inner.contains(m_closedReviewed + Storage::archiveSuffix));
    // The archive and at least five side files. The reviews of this case would prove little if the
    // packaging had left fewer.
    QVERIFY(inner.size() >= 6);
    const QString caseArchive = closed + Storage::archiveSuffix;
    // Two layers: the files go into a case archive without a password, and that archive goes into
    // a .zip encrypted with CasePassword. The plain case archive and the loose files are then
    // deleted, so the password is the only way to the packages.
    QVERIFY(SealedPackages::pack(caseArchive, inner, ClosedCase, QString()));
    QVERIFY(SealedPackages::pack(closed + ".zip",
                                 {{QFileInfo(caseArchive).fileName(), readFile(caseArchive)}},
                                 ClosedCase, QString(), CasePassword));
    QVERIFY(QFile::remove(caseArchive));
    for (const QString &name : std::as_const(beside))
        QVERIFY(QFile::remove(closed + '/' + name));
}

void TestControllerReview::init()
{
    // Without this, reviewBrowser() would return the process id of an earlier test's browser, and
    // waiting for a new one would end at once.
    QFile::remove(m_report);
    RecordingWindow::clear(*m_harness);
    // A known starting point: a later check for "Browsing Acquisition" can then pass only if the
    // review under test has set that status.
    controller()->setStatus(QStringLiteral("Preparing Acquisition Review"));
}

void TestControllerReview::cleanup()
{
    // Ends a browser still running when a test failed half-way or, as openById() does, finished
    // without ending its review. endReview() removes the report, so a test that ended its own
    // browser gives 0 here and nothing is signalled twice.
    if (const qint64 pid = reviewBrowser())
        endReview(pid);
}

void TestControllerReview::cleanupTestCase()
{
    // Done here and not left to the destructor, so that the controller goes while the application
    // object made in main() still exists.
    m_harness.reset();
}

QString TestControllerReview::caseFolder(const QString &caseId) const
{
    return m_harness->folder()->caseFolder(caseId);
}

QStringList TestControllerReview::keptCopies() const
{
    // Paths relative to the case folder, the same form as the keys of treeDigests() for that
    // folder. unchanged() strips the folder part to find the matching file beside the acquisition
    // folder.
    return {m_reviewed + '/' + m_reviewed + "-summary.json",
            m_reviewed + '/' + m_reviewed + "-summary-json-timestamp.json"};
}

QString TestControllerReview::acquisitionFolder(const QString &caseId, const QString &id) const
{
    return caseFolder(caseId) + '/' + id;
}

QString TestControllerReview::archive(const QString &caseId, const QString &id) const
{
    return acquisitionFolder(caseId, id) + Storage::archiveSuffix;
}

void TestControllerReview::packaged(const QString &caseId, const QString &id)
{
    // Only the case is selected, with no acquisition. The packaging works in the selected case,
    // which the showReview call checked at the end has to name.
    select(caseId, QString());
    QVERIFY(m_harness->folder()->addAcquisition(caseId, {id, "Reviewed", 0, 2, 60000, true}));
    const QString evidences = acquisitionFolder(caseId, id) + "/Evidences/";
    Bit7zWrapper archives{QString()};
    for (int i = 0; i < 2; ++i) {
        const QString evidence = evidenceId(id, i);
        const QString inner = evidences + evidence + Storage::archiveSuffix;
        // The evidence id is written into the page, and each evidence takes its own screenshot, so
        // the two inner archives differ and a mix-up between them would show in the digests.
        QVERIFY(putFile(inner, TestArchive::zip(
                                   {TestArchive::Member::file("shot.png", readFile(evidences + QString("shot-%1.png").arg(i))),
                                    TestArchive::Member::file("source/page.html",
                                                              "<html>" + evidence.toUtf8())})));
        const QString report = evidences + evidence + "-Evidence-Report.pdf";
        QVERIFY(putFile(report, "report of " + evidence.toUtf8()));
        // The folder's writer has already made a package of this name. It is removed so that the
        // new one holds just the inner archive and the report, the layout a review unpacks in two
        // steps.
        QVERIFY(QFile::remove(evidences + evidence + ".zip"));
        QVERIFY(archives.compressFiles(evidences + evidence + ".zip", {inner, report}, QString(),
                                       Bit7zWrapper::ProgressCallback()));
    }
    // The controller is the parent and so owns the object; nothing here deletes it.
    auto *acquisition = new Acquisition(controller());
    acquisition->setUid(id);
    acquisition->setName(QStringLiteral("Reviewed"));
    acquisition->setType(0);
    ExitHandlingProbe::launched(*controller(), acquisition, true);
    // Called directly in place of a real browser's clean exit. The checks that follow read the
    // result straight away, so the packaging has to be complete when this call returns.
    controller()->BrowserFinished(0, QProcess::NormalExit);
    QVERIFY2(!acquisition->corrupted(), qPrintable(calls().join('\n')));
    QVERIFY(calls().contains(QString("showReview: %1 %2").arg(caseId, id)));
    // As an earlier review's cleanup leaves it.
    controller()->cleanUpAfterReview();
    QVERIFY(waitForCleanupEnd());
    // Shows that the cleanup really ran: the evidence package in the folder is gone, while the
    // acquisition archive beside the folder remains and is now the only source of it.
    QVERIFY(!QFileInfo::exists(evidences + evidenceId(id, 0) + ".zip"));
    QVERIFY(QFileInfo::exists(archive(caseId, id)));
}

// Chooses rows in the unsorted source models by id, then makes the same two calls for each: one
// sets the row, the other tells the controller of the change. An empty id selects the case alone.
// An id that is not found changes nothing and reports nothing, so tests that depend on the
// selection must check it by its effects.
void TestControllerReview::select(const QString &caseId, const QString &id)
{
    QuillonController *owner = controller();
    const QList<QObject *> &cases = owner->caseModel()->tableModel()->rows;
    for (int row = 0; row < cases.size(); ++row)
        if (qobject_cast<Case *>(cases[row])->internalId() == caseId) {
            owner->setSelectedCaseRow(row);
            owner->caseChanged(row);
        }
    // Read only after the case was changed, because the model then holds the acquisitions of that
    // case.
    const QList<QObject *> &acquisitions = owner->acquisitionModel()->tableModel()->rows;
    for (int row = 0; !id.isEmpty() && row < acquisitions.size(); ++row)
        if (qobject_cast<Acquisition *>(acquisitions[row])->uid() == id) {
            owner->setSelectedAcqRow(row);
            owner->acquisitionChanged(row);
        }
}

bool TestControllerReview::waitForCleanupEnd() const
{
    // The spy exists before the flag is read, so an end that comes in between is not lost. True at
    // once when no cleanup runs; otherwise the next change of the flag is taken as the end, and
    // false means none came within 30 seconds.
    QSignalSpy changed(controller(), &QuillonController::reviewCleanupInProgressChanged);
    return !controller()->reviewCleanupInProgress() || changed.wait(30000);
}

qint64 TestControllerReview::reviewBrowser() const
{
    // A line "pid 4321" gives 4321. A report that does not exist yet gives no such line and so 0,
    // which lets tests poll this method until the browser is up.
    for (const QByteArray &line : readFile(m_report).split('\n'))
        if (line.startsWith("pid "))
            return line.mid(4).toLongLong();
    return 0;
}

QString TestControllerReview::environmentValue(qint64 pid, const QByteArray &name)
{
    // Linux keeps the environment a process was started with here, its entries separated by NUL
    // bytes. The name is matched together with '=', so NORVA_ACQID would not match a longer name
    // that begins the same way.
    for (const QByteArray &entry : readFile(QString("/proc/%1/environ").arg(pid)).split('\0'))
        if (entry.startsWith(name + '='))
            return QString::fromUtf8(entry.mid(name.size() + 1));
    return Absent;
}

// Returns true once the cleanup that follows the browser's end has both begun and finished. The
// process id must be that of a running browser and never 0, since kill() with 0 signals the test's
// own process group; callers wait for a non-zero id first.
bool TestControllerReview::endReview(qint64 pid)
{
    // A review opened by a request that waited for the last cleanup may start before that
    // cleanup's end is announced: that end is not this review's.
    if (!waitForCleanupEnd())
        return false;
    // Created before the signal is sent, so that the start of the cleanup cannot slip by unseen.
    QSignalSpy started(controller(), &QuillonController::reviewCleanupInProgressChanged);
    ::kill(pid_t(pid), SIGTERM);
    // Its process id is no longer one to end.
    QFile::remove(m_report);
    // The start has to be seen before the end is awaited. Right after the signal the flag is still
    // down, and waitForCleanupEnd() alone would return true before the cleanup had begun.
    return (controller()->reviewCleanupInProgress() || started.wait(20000))
           && waitForCleanupEnd();
}

// Repeats the review's unpacking with the 7zz program, so that the expected tree does not come
// from the code under test. An empty map means that a step failed, and the caller has to check for
// it.
QMap<QString, QString> TestControllerReview::packagedTree(const QString &archive,
                                                          const QString &id)
{
    const QString into = m_work.filePath(QString("unpacked-%1").arg(++m_unpacked));
    if (sevenZip({"x", "-o" + into, archive}) != 0) {
        qWarning() << "7zz could not unpack" << archive;
        return {};
    }
    // The review keeps the database already in the folder and does not take the packed one, so its
    // digest is no part of what is expected.
    QFile::remove(into + '/' + id + Storage::dbSuffix);
    for (int i = 0; i < 2; ++i) {
        const QString package = into + "/Evidences/" + evidenceId(id, i);
        // The acquisition archive already holds the inner archive beside the package, so the first
        // unpacking meets files of the same name; -aoa overwrites them without a question that
        // nobody would answer. The second fills Evidences/<evidence id>/, for example with
        // shot.png. The .zip is then dropped, so the copy is not required to hold it.
        if (sevenZip({"x", "-aoa", "-o" + into + "/Evidences", package + ".zip"}) != 0
            || sevenZip({"x", "-aoa", "-o" + package, package + Storage::archiveSuffix}) != 0
            || !QFile::remove(package + ".zip")) {
            qWarning() << "7zz could not unpack the evidence package" << package;
            return {};
        }
    }
    return treeDigests(into);
}

// Rebuilt, shown in the review browser with its close channel, then removed
// again when the browser ends, down to the kept files.
void TestControllerReview::packagedAcquisitionReviewedAndCleanedUp()
{
    select(OpenCase, m_reviewed);
    const QString folder = acquisitionFolder(OpenCase, m_reviewed);
    const QMap<QString, QString> expected = packagedTree(archive(OpenCase, m_reviewed), m_reviewed);
    QVERIFY(!expected.isEmpty());
    // An older copy of a side file is replaced.
    QVERIFY(putFile(folder + '/' + m_reviewed + "-report.pdf", "stale"));
    QStringList statuses;
    // The connection lasts as long as this object. It is declared after the list and so destroyed
    // before it, which keeps the lambda from writing to a dead list even when a check returns
    // early.
    QObject scope;
    connect(controller(), &QuillonController::statusChanged, &scope,
            [&] { statuses << controller()->status().section('\n', 0, 0); });

    controller()->openAcuisition(QString());

    // Read directly after the command: it returns once the copy is extracted and the browser
    // launch has been asked for. The browser's own start is awaited separately below.
    QCOMPARE(calls(), QStringList{"disableSpinnerCancel"});
    QCOMPARE(controller()->status(), QString("Browsing Acquisition"));
    QVERIFY(statuses.contains("Extracting Acquisition"));
    QVERIFY(statuses.contains("Extracting Evidence"));
    QTRY_VERIFY_WITH_TIMEOUT(reviewBrowser() != 0, 20000);
    const qint64 pid = reviewBrowser();
    QCOMPARE(environmentValue(pid, "NORVA_ISREVIEW"), QString("1"));
    QCOMPARE(environmentValue(pid, "NORVA_ACQID"), m_reviewed);
    // A review gets a channel through which it can be closed; the channel a new acquisition uses
    // at its start must not be set as well.
    QVERIFY2(environmentValue(pid, "SABLONET_REVIEW_CLOSE_SERVER").startsWith("sablonet-review-"),
             qPrintable(environmentValue(pid, "SABLONET_REVIEW_CLOSE_SERVER")));
    QCOMPARE(environmentValue(pid, "SABLONET_ACQUISITION_STARTUP_SERVER"), Absent);
    QVERIFY(controller()->reviewWindowControl()->property("active").toBool());
    const QMap<QString, QString> copy = treeDigests(folder);
    // Every packaged file is there as it was packed; the copy may hold more.
    const QStringList changes = treeChanges(expected, copy);
    // Entries marked "added" are let through on purpose; a packaged file that is missing or
    // differs fails the test.
    QCOMPARE(changes.filter(QRegularExpression("^(removed|changed) ")), QStringList());
    // The side files beside the folder, inside the copy.
    const QMap<QString, QString> beside = treeDigests(caseFolder(OpenCase));
    // Both trees use the bare file name as key, one relative to the acquisition folder and the
    // other to the case folder. The contains() check is needed because two missing files would
    // otherwise compare equal. The report written as "stale" above would fail here had it not been
    // replaced.
    for (const QString &side : {QString("-report.pdf"), QString("-summary.json"),
                                QString("-summary-json-timestamp.json"), QString("-summary.json.tsq"),
                                QString("-summary.json.tsq_text"), QString("-summary.json.tsr")})
        QVERIFY2(copy.value(m_reviewed + side) == beside.value(m_reviewed + side)
                     && beside.contains(m_reviewed + side),
                 qPrintable(side));

    RecordingWindow::clear(*m_harness);
    QVERIFY(endReview(pid));
    QCOMPARE(calls(), QStringList{"closeSpinner"});
    QVERIFY(unchanged(m_packagesOnly, caseFolder(OpenCase), keptCopies()));
    QVERIFY(!controller()->reviewWindowControl()->property("active").toBool());
}

// A wrong password brings the prompt back and leaves nothing; the right one
// opens the review, whose package copies go with the rest afterwards.
void TestControllerReview::closedCaseAsksForItsPassword()
{
    select(ClosedCase, m_closedReviewed);
    const QString folder = caseFolder(ClosedCase);
    // Taken from the parent of the case folder, because the encrypted case package and anything
    // unpacked from it lie beside that folder and not in it.
    const QMap<QString, QString> userBefore = treeDigests(QFileInfo(folder).absolutePath());
    LogCapture log;

    controller()->openAcuisition(QStringLiteral("wrong"));

    // The prompt comes back and the spinner closes, with no error logged: a wrong password counts
    // as an ordinary answer and not as a missing or broken package.
    QCOMPARE(calls(), (QStringList{"askOpenPassword", "closeSpinner"}));
    QVERIFY(log.messagesContaining("Acquisition review").isEmpty());
    QVERIFY(log.messagesContaining("NOT FOUND").isEmpty());
    QVERIFY(unchanged(userBefore, QFileInfo(folder).absolutePath()));
    QCOMPARE(reviewBrowser(), 0);

    RecordingWindow::clear(*m_harness);
    controller()->openAcuisition(CasePassword);
    QCOMPARE(calls(), QStringList{"disableSpinnerCancel"});
    QTRY_VERIFY_WITH_TIMEOUT(reviewBrowser() != 0, 20000);
    QVERIFY(QFileInfo::exists(acquisitionFolder(ClosedCase, m_closedReviewed) + "/"
                              + m_closedReviewed + "-report.pdf"));
    QVERIFY(QFileInfo::exists(acquisitionFolder(ClosedCase, m_closedReviewed) + "/Evidences/"
                              + evidenceId(m_closedReviewed, 1) + "/shot.png"));
    QVERIFY(endReview(reviewBrowser()));
    // The package copies go; the case package and the case folder's own files stay.
    const QMap<QString, QString> after = treeDigests(QFileInfo(folder).absolutePath());
    // Only asks that each earlier file is still there unaltered, since a review may leave kept
    // copies behind. What must be gone is named one by one in the next loop.
    for (auto it = userBefore.cbegin(); it != userBefore.cend(); ++it)
        QVERIFY2(after.value(it.key()) == it.value(), qPrintable(it.key()));
    for (const QString &copy : {ClosedCase + Storage::archiveSuffix,
                                ClosedCase + '/' + m_closedReviewed + Storage::archiveSuffix,
                                ClosedCase + '/' + m_closedReviewed + "-report.pdf",
                                ClosedCase + '/' + m_closedReviewed + "/Evidences"})
        QVERIFY2(!after.contains(copy), qPrintable(copy));
}

void TestControllerReview::unusablePackage_data()
{
    QTest::addColumn<QString>("fault");
    QTest::addColumn<QStringList>("calls");
    QTest::addColumn<QString>("logged");
    // ARCHIVE and DATABASE stand for paths known only at run time and are filled in by the test.
    // The replacement is case-sensitive, so the ordinary words "archive" and "database" in a
    // message stay as they are. A missing archive leads to the password prompt, as it would for a
    // closed case.
    QTest::newRow("archive missing") << "missing"
                                     << QStringList{"closeSpinner", "askOpenPassword",
                                                    "closeSpinner"}
                                     << "NOT FOUND ARCHIVE";
    QTest::newRow("archive damaged")
        << "damaged" << QStringList{"closeSpinner"}
        << "Acquisition review stopped because the archive does not contain exactly one root "
           "database ARCHIVE database DATABASE matches 0";
}

// Nothing is extracted and no review opens; the packages stay as they were.
void TestControllerReview::unusablePackage()
{
    QFETCH(QString, fault);
    QFETCH(QStringList, calls);
    QFETCH(QString, logged);
    select(OpenCase, m_reviewed);
    const QString packageFile = archive(OpenCase, m_reviewed);
    const QString kept = m_work.filePath("kept-archive.zip");
    QVERIFY(QFile::rename(packageFile, kept));
    // A ZIP file has its directory at the end, so the first 300 bytes have lost it. No entry can
    // be listed, hence "matches 0".
    if (fault == "damaged")
        QVERIFY(putFile(packageFile, readFile(kept).left(300)));
    LogCapture log;

    controller()->openAcuisition(QString());

    // The calls are saved and the real archive is put back before anything is compared, because a
    // failed comparison returns at once and later tests need that archive. The local variable
    // named calls hides the method, hence this->.
    const QStringList recorded = this->calls();
    QVERIFY(QFile::remove(packageFile) || fault == "missing");
    QVERIFY(QFile::rename(kept, packageFile));
    QCOMPARE(recorded, calls);
    logged.replace("ARCHIVE", packageFile).replace("DATABASE", m_reviewed + Storage::dbSuffix);
    QCOMPARE(log.messagesContaining(logged).size(), 1);
    QCOMPARE(reviewBrowser(), 0);
    // Nothing had been extracted when the review stopped, so there is nothing to remove and no
    // cleanup may be running.
    QVERIFY(!controller()->reviewCleanupInProgress());
    QVERIFY(unchanged(m_packagesOnly, caseFolder(OpenCase), keptCopies()));
}

// Deletes only what the baseline does not list; it does not bring back deleted or altered files.
// The paths are collected before the first deletion, so the iterator never walks a tree that is
// changing. rmdir() refuses a folder that still holds something, so folders with baseline files
// survive.
void TestControllerReview::restorePackagesOnly()
{
    const QString root = caseFolder(OpenCase) + '/';
    QStringList entries;
    QDirIterator it(acquisitionFolder(OpenCase, m_reviewed),
                    QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext())
        entries << it.next();
    // Deepest first, so that folders are empty when their turn comes.
    std::sort(entries.begin(), entries.end(), std::greater<QString>());
    for (const QString &entry : std::as_const(entries))
        if (!m_packagesOnly.contains(entry.mid(root.size())))
            QFileInfo(entry).isDir() ? QDir().rmdir(entry) : QFile::remove(entry);
}

void TestControllerReview::missingInnerArchive_data()
{
    QTest::addColumn<bool>("withWarnings");
    QTest::newRow("packaged cleanly") << false;
    QTest::newRow("packaged with warnings") << true;
}

// An evidence package without its inner archive stops the review, unless
// the acquisition was packaged with warnings: then the review opens after
// telling the investigator how many packages could not be unpacked.
void TestControllerReview::missingInnerArchive()
{
    // Rebuilds the real archive with one evidence package reduced to its report. The two rows
    // differ only in the packaging error file, so any difference in the outcome comes from that
    // file.
    QFETCH(bool, withWarnings);
    select(OpenCase, m_reviewed);
    const QString packageFile = archive(OpenCase, m_reviewed);
    const QString unpacked = m_work.filePath(QString("variant-%1").arg(withWarnings));
    QCOMPARE(sevenZip({"x", "-o" + unpacked, packageFile}), 0);
    const QString evidence = evidenceId(m_reviewed, 0);
    SealedPackages::Files files;
    QDirIterator it(unpacked, QDir::Files, QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        // The part after the unpacking folder becomes the entry's name, such as
        // Evidences/<evidence id>.zip.
        files.insert(path.mid(unpacked.size() + 1), readFile(path));
    }
    const QString packageEntry = "Evidences/" + evidence + ".zip";
    QVERIFY(files.contains(packageEntry));
    // The browser's members beside the package went into the archive too.
    QVERIFY(files.remove("Evidences/" + evidence + Storage::archiveSuffix) == 1);
    files[packageEntry] =
        TestArchive::zip({TestArchive::Member::file(evidence + "-Evidence-Report.pdf", "report")});
    // The list of issues is empty, yet the review behaves as for warnings: the presence of this
    // file in the archive is enough.
    if (withWarnings)
        files.insert("acquisition-packaging-errors.json", R"({"issues":[]})");
    const QString kept = m_work.filePath("kept-archive.zip");
    QVERIFY(QFile::rename(packageFile, kept));
    QVERIFY(SealedPackages::pack(packageFile, files, m_reviewed, QString()));
    LogCapture log;

    controller()->openAcuisition(QString());

    QVERIFY(QFile::remove(packageFile));
    QVERIFY(QFile::rename(kept, packageFile));
    const QString inner = acquisitionFolder(OpenCase, m_reviewed) + "/Evidences/" + evidence
                          + Storage::archiveSuffix;
    // The path of the missing inner archive ends the message, so a message about the other
    // evidence would not match.
    const QString stopped = "Acquisition review preserved an inner evidence archive that could "
                            "not be extracted "
                            + inner;
    if (!withWarnings) {
        QCOMPARE(calls(), QStringList{"closeSpinner"});
        QCOMPARE(log.messagesContaining(stopped).size(), 1);
        QCOMPARE(reviewBrowser(), 0);
        // The stopped review leaves its extracted files in the folder. They have to go here, or
        // the next test would compare with a tree that is no longer packages only.
        restorePackagesOnly();
        return;
    }
    QCOMPARE(log.messagesContaining(stopped).size(), 0);
    QCOMPARE(log.messagesContaining("Incomplete acquisition review; original source preserved path "
                                    + inner)
                 .size(),
             1);
    // One issue is counted because only the first evidence's package was altered; the second one
    // unpacks as usual, which is checked below.
    QCOMPARE(calls(),
             (QStringList{"disableSpinnerCancel",
                          "showMessage: INCOMPLETE ACQUISITION REVIEW: This acquisition was "
                          "packaged with warnings. Only available evidence and retained files "
                          "can be shown; the review may be incomplete. Original source files and "
                          "packages have been preserved. See acquisition-packaging-errors.json "
                          "inside the acquisition ZIP for packaging details.\n\n1 package "
                          "extraction issue(s) occurred. Exact paths and reasons are recorded in "
                          "the application log."}));
    QTRY_VERIFY_WITH_TIMEOUT(reviewBrowser() != 0, 20000);
    // Packages stay in the copy of an acquisition packaged with warnings.
    const QString evidences = acquisitionFolder(OpenCase, m_reviewed) + "/Evidences/";
    QVERIFY(QFileInfo::exists(evidences + evidence + ".zip"));
    QVERIFY(QFileInfo::exists(evidences + evidenceId(m_reviewed, 1) + ".zip"));
    QVERIFY(QFileInfo::exists(evidences + evidenceId(m_reviewed, 1) + "/shot.png"));
    // Its cleanup keeps everything.
    QVERIFY(endReview(reviewBrowser()));
    QVERIFY(QFileInfo::exists(evidences + evidence + ".zip"));
    restorePackagesOnly();
    // No kept copies are passed, because restorePackagesOnly() has removed the summary and its
    // receipt from the folder too.
    QVERIFY(unchanged(m_packagesOnly, caseFolder(OpenCase)));
}

void TestControllerReview::rootDatabaseRule_data()
{
    // In the entries, DB stands for the database's file name and db-lower for the same name in
    // lower case. For example, {"DB", "./DB"} gives 2, since a leading ./ still means the top of
    // the archive, while {"DB", "sub/DB"} gives 1.
    QTest::addColumn<QStringList>("entries");
    QTest::addColumn<int>("matches");
    QTest::newRow("once at the top") << QStringList{"DB"} << 1;
    QTest::newRow("twice, once with ./") << QStringList{"DB", "./DB"} << 2;
    QTest::newRow("twice, other letter case") << QStringList{"DB", "db-lower"} << 2;
    QTest::newRow("in a sub-folder too") << QStringList{"DB", "sub/DB"} << 1;
    QTest::newRow("only in a sub-folder") << QStringList{"sub/DB"} << 0;
}

// Only entries at the top of the archive named like the kept database count,
// whatever their letter case; any count but one stops the review.
void TestControllerReview::rootDatabaseRule()
{
    QFETCH(QStringList, entries);
    QFETCH(int, matches);
    const QString database = m_reviewed + Storage::dbSuffix;
    QList<TestArchive::Member> members{TestArchive::Member::file("page.html", "page")};
    // Each entry is copied because replace() alters it in place.
    for (QString entry : std::as_const(entries))
        members << TestArchive::Member::file(
            entry.replace("db-lower", database.toLower()).replace("DB", database), "database");
    // The rule is checked twice: first on the matching function alone, then below through the
    // whole command, whose log has to give the same count.
    int counted = 0;
    for (const TestArchive::Member &member : std::as_const(members))
        counted += ReviewExtraction::isMatchingArchiveEntry(member.name, database) ? 1 : 0;
    QCOMPARE(counted, matches);

    select(OpenCase, m_reviewed);
    const QString packageFile = archive(OpenCase, m_reviewed);
    const QString kept = m_work.filePath("kept-archive.zip");
    QVERIFY(QFile::rename(packageFile, kept));
    QVERIFY(putFile(packageFile, TestArchive::zip(members)));
    const QString databasePath = acquisitionFolder(OpenCase, m_reviewed) + '/' + database;
    // The archived entry holds the text "database", so an overwritten file would differ from these
    // bytes.
    const QByteArray databaseBefore = readFile(databasePath);
    LogCapture log;

    controller()->openAcuisition(QString());

    QVERIFY(QFile::remove(packageFile));
    QVERIFY(QFile::rename(kept, packageFile));
    QCOMPARE(readFile(databasePath), databaseBefore);
    const QStringList refusals = log.messagesContaining(
        "Acquisition review stopped because the archive does not contain exactly one root "
        "database");
    if (matches != 1) {
        QCOMPARE(refusals.size(), 1);
        QVERIFY2(refusals[0].endsWith(QString("matches %1").arg(matches)), qPrintable(refusals[0]));
        QCOMPARE(calls(), QStringList{"closeSpinner"});
        // The count is taken from the listing before anything is extracted, so even the harmless
        // page must not appear.
        QVERIFY(!QFileInfo::exists(acquisitionFolder(OpenCase, m_reviewed) + "/page.html"));
        return;
    }
    // The archive holds no evidence packages: without packaging warnings that stops it.
    QVERIFY(refusals.isEmpty());
    QCOMPARE(log.messagesContaining("Acquisition review preserving the open root database").size(),
             1);
    QCOMPARE(readFile(acquisitionFolder(OpenCase, m_reviewed) + "/page.html"), "page");
    QCOMPARE(log.messagesContaining("Acquisition review preserved an evidence package that could "
                                    "not be extracted")
                 .size(),
             1);
    // A review that stops this late leaves what it extracted, and no browser exists whose end
    // would start the cleanup, so the test asks for it.
    controller()->cleanUpAfterReview();
    QVERIFY(waitForCleanupEnd());
    // Files named like a database are kept wherever they lie.
    QDir(acquisitionFolder(OpenCase, m_reviewed) + "/sub").removeRecursively();
    QVERIFY(unchanged(m_packagesOnly, caseFolder(OpenCase), keptCopies()));
}

// A cancel while the copy is made, or just after, opens no review and
// removes what was extracted.
void TestControllerReview::cancelCleansUp()
{
    select(OpenCase, m_reviewed);
    // The status change arrives in the middle of openAcuisition(), which is the only way to cancel
    // there, since the call does not return until the extraction is over.
    QMetaObject::Connection cancel =
        connect(controller(), &QuillonController::statusChanged, this, [this] {
            if (controller()->status().startsWith("Extracting"))
                controller()->cancelOpenAcquisition();
        });
    controller()->openAcuisition(QString());
    // The receiver is the test object, which outlives this test. Left connected, the lambda would
    // cancel the reviews of later tests as well.
    disconnect(cancel);

    QCOMPARE(calls(), QStringList{"closeSpinner"});
    // The command returns with the removal still running, so the tree may be compared only after
    // the wait.
    QVERIFY(controller()->reviewCleanupInProgress());
    QVERIFY(waitForCleanupEnd());
    QCOMPARE(reviewBrowser(), 0);
    QVERIFY(unchanged(m_packagesOnly, caseFolder(OpenCase), keptCopies()));
}

// A cancel while 7-Zip prints nothing, as its listing of the archive does, ends that run
// rather than waiting for 7-Zip to end of itself.
void TestControllerReview::cancelWhileSevenZipIsSilent()
{
    select(OpenCase, m_reviewed);
    const QString started = m_work.filePath("silent.started");
    const QString finished = m_work.filePath("silent.finished");
    // The first run creates silent.started and then sleeps 1200 times 0.05 seconds, about a
    // minute, before it would create silent.finished. Later runs see the first file and pass their
    // arguments on to the real program.
    const QString silent = m_work.filePath("silent-7zz");
    // Silent once; the cleanup after the cancel lists the archive through the real one.
    QVERIFY(putFile(silent, "#!/bin/sh\n[ -e '" + started.toUtf8()
                                + "' ] && exec /usr/bin/7zz \"$@\"\n: > '" + started.toUtf8()
                                + "'\ni=0\nwhile [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); "
                                  "done\n: > '" + finished.toUtf8() + "'\n"));
    QVERIFY(QFile::setPermissions(silent, QFile::ReadOwner | QFile::ExeOwner));
    SevenZipProcess::Program = silent;
    // The program name is shared by the whole process. The guard restores it on an early return
    // too; otherwise later tests would run the script.
    const auto restore = qScopeGuard([] { SevenZipProcess::Program = "7zz"; });
    QTimer watch;
    // Polls for the script's first file, so the cancel cannot come before 7-Zip runs. The timer
    // can fire during openAcuisition() only because that call keeps handling events while it waits
    // for the process.
    connect(&watch, &QTimer::timeout, this, [&] {
        if (QFile::exists(started)) {
            watch.stop();
            controller()->cancelOpenAcquisition();
        }
    });
    LogCapture log;
    watch.start(20);
    controller()->openAcuisition(QString());
    watch.stop();

    QVERIFY(QFile::exists(started));
    // The script would create this file at its end, so its absence shows that the run was cut
    // short and not waited for.
    QVERIFY(!QFile::exists(finished));
    // A cancel must not be logged as if the archive were unusable, although the listing yielded
    // nothing.
    QCOMPARE(log.messagesContaining("Acquisition review stopped because").size(), 0);
    QCOMPARE(calls(), QStringList{"closeSpinner"});
    QVERIFY(waitForCleanupEnd());
    QCOMPARE(reviewBrowser(), 0);
    QVERIFY(unchanged(m_packagesOnly, caseFolder(OpenCase), keptCopies()));
}

// A review browser that cannot start leaves no copy behind.
void TestControllerReview::browserThatCannotStartCleansUp()
{
    select(OpenCase, m_reviewed);
    const QString browser = QDir::current().filePath("sablonet-browser");
    // Only the link in the working folder goes, so the extraction succeeds and it is the launch
    // that fails. The link is made again below for the later tests.
    QVERIFY(QFile::remove(browser));
    LogCapture log;

    controller()->openAcuisition(QString());

    QTRY_COMPARE_WITH_TIMEOUT(calls(), (QStringList{"disableSpinnerCancel", "closeSpinner"}),
                              20000);
    QVERIFY(QFile::link(QStringLiteral(STANDIN_BROWSER), browser));
    QVERIFY(waitForCleanupEnd());
    QCOMPARE(log.messagesContaining("error= FailedToStart").size(), 1);
    QVERIFY(unchanged(m_packagesOnly, caseFolder(OpenCase), keptCopies()));
}

// A cleanup that failed (a mount inside the copy, as root) is told, and run
// again by the next review request before that review opens.
void TestControllerReview::failedCleanupRetriedBeforeNextReview()
{
    if (geteuid() != 0)
        QSKIP("bind mounts need root");
    select(OpenCase, m_reviewed);
    controller()->openAcuisition(QString());
    QTRY_VERIFY_WITH_TIMEOUT(reviewBrowser() != 0, 20000);
    // The system refuses to remove a folder that something is mounted on, even for root, so the
    // cleanup must fail here whatever the permissions are.
    const QString mountPoint = acquisitionFolder(OpenCase, m_reviewed) + "/Evidences/mounted";
    QTemporaryDir outside;
    QVERIFY(QDir().mkpath(mountPoint));
    if (QProcess::execute("mount", {"--bind", outside.path(), mountPoint}) != 0)
        QSKIP("this machine does not allow bind mounts");
    RecordingWindow::clear(*m_harness);
    // The result is kept and checked only after umount, because a failing check returns at once
    // and would leave the mount in the data folder.
    const bool ended = endReview(reviewBrowser());
    QCOMPARE(QProcess::execute("umount", {mountPoint}), 0);
    QVERIFY(ended);
    QCOMPARE(calls(), (QStringList{"closeSpinner",
                                   "showMessage: CLEANUP ERROR: Acquisition review files could "
                                   "not be cleaned up. Please close the application and try "
                                   "again."}));
    QVERIFY(QFileInfo::exists(acquisitionFolder(OpenCase, m_reviewed) + "/Evidences"));
    RecordingWindow::clear(*m_harness);
    LogCapture log;

    controller()->openAcuisition(QString());

    QCOMPARE(log.messagesContaining("Retrying previous acquisition review cleanup").size(), 1);
    // The command returns while the repeated cleanup still runs; the review opens later by itself,
    // which is why the browser is awaited longer than elsewhere.
    QCOMPARE(controller()->status(), QString("Cleaning Up Previous Acquisition Review"));
    QTRY_VERIFY_WITH_TIMEOUT(reviewBrowser() != 0, 30000);
    QCOMPARE(calls(), QStringList{"disableSpinnerCancel"});
    QVERIFY(endReview(reviewBrowser()));
    QVERIFY(unchanged(m_packagesOnly, caseFolder(OpenCase), keptCopies()));
}

void TestControllerReview::secondOpenWhileCleanupRuns_data()
{
    // What happens while the request waits.
    QTest::addColumn<QString>("meanwhile");
    QTest::addColumn<bool>("opens");
    QTest::newRow("nothing") << QString() << true;
    QTest::newRow("cancelled") << "cancel" << false;
    QTest::newRow("acquisition deselected") << "deselect" << false;
}

// A request made while the last review's copy is removed waits for it and
// then opens, unless it was cancelled or its acquisition is no longer the
// selected one; a second request meanwhile does nothing.
void TestControllerReview::secondOpenWhileCleanupRuns()
{
    QFETCH(QString, meanwhile);
    QFETCH(bool, opens);
    select(OpenCase, m_reviewed);
    controller()->openAcuisition(QString());
    QTRY_VERIFY_WITH_TIMEOUT(reviewBrowser() != 0, 20000);
    // The first browser's id is kept for the signal and its report removed, so from here on
    // reviewBrowser() can only find the second browser.
    const qint64 first = reviewBrowser();
    QFile::remove(m_report);
    RecordingWindow::clear(*m_harness);
    QObject scope;
    // Only the first review's cleanup: the second review's would queue a third.
    bool asked = false;
    // The requests are made from the signal that announces the start of the cleanup, when the flag
    // is sure to be up. After a wait the cleanup might already be over, and the request would
    // simply open.
    connect(controller(), &QuillonController::reviewCleanupInProgressChanged, &scope, [&] {
        if (asked || !controller()->reviewCleanupInProgress())
            return;
        asked = true;
        controller()->openAcuisition(QString());
        QCOMPARE(controller()->status(), QString("Cleaning Up Previous Acquisition Review"));
        controller()->openAcuisition(QString());
        if (meanwhile == "cancel")
            controller()->cancelOpenAcquisition();
        else if (meanwhile == "deselect")
            controller()->acquisitionChanged(-1);
    });
    ::kill(pid_t(first), SIGTERM);

    if (!opens) {
        // Two calls: one closes the spinner after the first review, the other belongs to the
        // request that was given up.
        QTRY_COMPARE_WITH_TIMEOUT(calls(), (QStringList{"closeSpinner", "closeSpinner"}), 30000);
        QVERIFY(waitForCleanupEnd());
        QCOMPARE(reviewBrowser(), 0);
        QVERIFY(unchanged(m_packagesOnly, caseFolder(OpenCase), keptCopies()));
        return;
    }
    QTRY_VERIFY_WITH_TIMEOUT(reviewBrowser() != 0, 30000);
    // The second disableSpinnerCancel that a third review would bring is absent, so the repeated
    // request was dropped and not queued.
    QCOMPARE(calls(), (QStringList{"closeSpinner", "disableSpinnerCancel"}));
    QCOMPARE(controller()->status(), QString("Browsing Acquisition"));
    QVERIFY(endReview(reviewBrowser()));
    QVERIFY(unchanged(m_packagesOnly, caseFolder(OpenCase), keptCopies()));
}

void TestControllerReview::openById_data()
{
    QTest::addColumn<QString>("caseId");
    QTest::addColumn<QString>("acquisitionId");
    QTest::addColumn<bool>("corrupted");
    QTest::addColumn<bool>("opens");
    // The data function runs after initTestCase(), so m_reviewed is set. In the row "of another
    // case" both ids exist but do not belong together, which has to be refused like an unknown
    // target.
    QTest::newRow("the packaged one") << OpenCase << m_reviewed << false << true;
    QTest::newRow("a corrupted match") << OpenCase << m_reviewed << true << false;
    QTest::newRow("of another case") << ClosedCase << m_reviewed << false << false;
    QTest::newRow("no case id") << QString() << m_reviewed << false << false;
}

// "Review Now" selects the acquisition by its ids and opens it; a target that
// is gone or corrupted is refused with a warning.
void TestControllerReview::openById()
{
    QFETCH(QString, caseId);
    QFETCH(QString, acquisitionId);
    QFETCH(bool, corrupted);
    QFETCH(bool, opens);
    select(OpenCase, m_reviewed);
    controller()->selectedAcquisition()->setCorrupted(corrupted);
    // Moves the selection to the other case, so the command has to find and select its target from
    // the ids alone.
    select(ClosedCase, QString());
    LogCapture log;

    controller()->openAcquisitionById(caseId, acquisitionId);

    // Selects the acquisition again to take back the corrupted mark before any check can return,
    // since later tests review the same acquisition.
    select(OpenCase, m_reviewed);
    controller()->selectedAcquisition()->setCorrupted(false);
    QCOMPARE(log.messagesContaining("Acquisition review target is no longer available").size(),
             opens ? 0 : 1);
    if (!opens) {
        QCOMPARE(calls(), QStringList{"closeSpinner"});
        return;
    }
    QCOMPARE(log.messagesContaining("Opening acquisition review by ID").size(), 1);
    QCOMPARE(controller()->selectedCase()->internalId(), OpenCase);
    QTRY_VERIFY_WITH_TIMEOUT(reviewBrowser() != 0, 20000);
    QCOMPARE(calls(), QStringList{"disableSpinnerCancel"});
}

// Serves both cases, as it accepts the first evidence of either reviewed acquisition. The id is
// read back from the controller, so a selection that did not take effect shows in the caller's
// comparison; an empty string means that no row matched.
QString TestControllerReview::selectFirstEvidence()
{
    const QList<QObject *> &rows = controller()->evidenceModel()->tableModel()->rows;
    for (int row = 0; row < rows.size(); ++row)
        if (qobject_cast<Evidence *>(rows[row])->uid() == evidenceId(m_reviewed, 0)
            || qobject_cast<Evidence *>(rows[row])->uid() == evidenceId(m_closedReviewed, 0)) {
            controller()->evidenceChanged(row);
            return controller()->selectedEvidence()->uid();
        }
    return QString();
}

bool TestControllerReview::waitForExportEnd() const
{
    // Works like waitForCleanupEnd(): true at once when no export runs, otherwise true on the next
    // change of the flag within 30 seconds. It says nothing of success, which callers check by the
    // file and the log.
    QSignalSpy changed(controller(), &QuillonController::evidenceExportInProgressChanged);
    return !controller()->evidenceExportInProgress() || changed.wait(30000);
}

// Unpacks only the one entry and does not open the package inside, so the digest is that of the
// stored package itself. A failed unpacking gives an empty string, which equals no real digest.
QString TestControllerReview::packagedDigest(const QString &archive, const QString &evidence)
{
    const QString into = m_work.filePath(QString("unpacked-%1").arg(++m_unpacked));
    const QString entry = "Evidences/" + evidence + ".zip";
    if (sevenZip({"x", "-o" + into, archive, entry}) != 0)
        return QString();
    return sha256sum(into + '/' + entry);
}

// Out of the closed case's encrypted package: the first try asks for the
// password, the answer exports to the same destination without a dialog.
void TestControllerReview::exportAsksForTheClosedCasePassword()
{
    select(ClosedCase, m_closedReviewed);
    const QString evidence = selectFirstEvidence();
    QCOMPARE(evidence, evidenceId(m_closedReviewed, 0));
    const QString destination = m_work.filePath("closed-export/evidence.zip");
    QVERIFY(QDir().mkpath(QFileInfo(destination).absolutePath()));
    LogCapture log;

    controller()->downloadEvidence(destination);
    QVERIFY(waitForExportEnd());
    // The prompt carries the destination and the evidence id, the two values the next call hands
    // back together with the password. Filtering leaves aside any other calls recorded during the
    // export.
    QCOMPARE(calls().filter("askEvidenceDownloadPassword"),
             QStringList{"askEvidenceDownloadPassword: " + destination + ' ' + evidence});
    QVERIFY(!QFileInfo::exists(destination));

    controller()->downloadEvidence(destination, CasePassword, evidence);
    QVERIFY(waitForExportEnd());
    const QStringList exported = log.messagesContaining("Evidence package exported");
    QCOMPARE(exported.size(), 1);
    QVERIFY(QFileInfo::exists(destination));
    const QString digest = sha256sum(destination);
    // The digest in the log is compared with that of the file on disk, so the record has to
    // describe what was really written.
    QVERIFY(exported[0].endsWith("SHA256 " + digest));
    QCOMPARE(calls().filter("askEvidenceDownloadPassword").size(), 1);
    QVERIFY(calls().filter("showMessage").isEmpty());
}

// From the open case's acquisition archive; a second export while the first
// runs is refused and writes nothing.
void TestControllerReview::secondExportRefused()
{
    select(OpenCase, m_reviewed);
    const QString evidence = selectFirstEvidence();
    QCOMPARE(evidence, evidenceId(m_reviewed, 0));
    const QString first = m_work.filePath("open-export/first.zip");
    const QString second = m_work.filePath("open-export/second.zip");
    QVERIFY(QDir().mkpath(QFileInfo(first).absolutePath()));
    LogCapture log;

    controller()->downloadEvidence(first);
    // Follows without a return to the event loop, so the end of the first export cannot have been
    // handled yet.
    controller()->downloadEvidence(second);
    QVERIFY(waitForExportEnd());

    QCOMPARE(log.messagesContaining("Evidence export still running; request rejected").size(), 1);
    QVERIFY(!QFileInfo::exists(second));
    const QString digest = sha256sum(first);
    // The exported file equals the package in the archive byte for byte: it is taken out, not
    // packed anew.
    QCOMPARE(digest, packagedDigest(archive(OpenCase, m_reviewed), evidence));
    const QStringList exported = log.messagesContaining("Evidence package exported");
    QCOMPARE(exported.size(), 1);
    QVERIFY(exported[0].endsWith("SHA256 " + digest));
}

// Cancelling the save dialog ends the command: no spinner, nothing written.
void TestControllerReview::cancelledDialogExportsNothing()
{
    select(OpenCase, m_reviewed);
    QVERIFY(!selectFirstEvidence().isEmpty());
    const QMap<QString, QString> before = treeDigests(m_work.path());
    LogCapture log;
    QTimer answer;
    // The dialog runs its own event loop inside downloadEvidence(), so only a timer can answer it.
    // The timer repeats because the dialog may not be up at the first tick.
    connect(&answer, &QTimer::timeout, this, [] {
        if (auto *dialog = qobject_cast<QDialog *>(QApplication::activeModalWidget()))
            dialog->reject();
    });
    answer.start(50);

    controller()->downloadEvidence();

    answer.stop();
    QStringList results;
    for (const QJsonObject &record :
         auditRecords(log.messages(), "manager_command", "downloadEvidence"))
        results << record.value("result").toString();
    // The audit trail has to show both the request and how it ended, in this order, although
    // nothing was exported.
    QCOMPARE(results, (QStringList{"requested", "cancelled"}));
    QVERIFY(!controller()->evidenceExportInProgress());
    QVERIFY(calls().isEmpty());
    QVERIFY(log.messagesContaining("Evidence package exported").isEmpty());
    QVERIFY(unchanged(before, m_work.path()));
}

int main(int argc, char **argv)
{
    // A QApplication, as the save dialog is a widget and activeModalWidget() belongs to that
    // class.
    return runOnOwnXvfb<TestControllerReview, QApplication>(argc, argv, QSize(1024, 768));
}
#include "tst_controllerreview.moc"
