/*
 * Runs autoscroll captures to their end and checks what Quillon leaves behind: the sealed
 * evidence, the investigator's comment, the custody rows, the window flags and any automatic end
 * of the session. The data-driven test covers runs that finish, are stopped or lose their page.
 * The other two cover a run that only scrolls and a run whose evidence id is replaced on the way.
 * Interference starts only after scrolling has been seen, and results are read only after the run
 * has finished or the session loop has returned.
 */
#include "controller/quillon.h"

#include "capture/vevovovir.h"
#include "session/sessioninfo.h"

#include "autoscrollrun.h"
#include "capturesession.h"
#include "enginetestsupport.h"
#include "sessionloop.h"
#include "sqlite3program.h"

#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>

namespace {

const QByteArray OtherPage =
    "<!doctype html><html><head><title>Other</title></head><body>other</body></html>";
const QString Comment = QStringLiteral("Seen by the investigator");

// The chain-of-custody rows of full page source files (sqlite3).
int fullPageSourceRows(CaptureSession &session)
{
    // The pattern leaves the evidence id open, so rows of every evidence in the database count,
    // and a source stored under the wrong id is noticed too.
    return sqlite3Value(session.fixture().databasePath(),
                        QStringLiteral("SELECT count(*) FROM ChainOfCustody "
                                       "WHERE Evidence_Filename LIKE '%-FullPageSource.txt';"))
        .toInt();
}

} // namespace

// Qt Test calls finishedRun() once for each row that finishedRun_data() adds, so every row gets an
// AutoscrollRun of its own.
class TestQuillonFinalize : public QObject
{
    Q_OBJECT

private slots:
    void finishedRun_data();
    void finishedRun();
    void scrollOnlyRun();
    void supersededRunLeavesTheNewerCapture();
};

void TestQuillonFinalize::finishedRun_data()
{
    QTest::addColumn<bool>("screenshots");
    QTest::addColumn<bool>("source");
    QTest::addColumn<bool>("autoclose");
    QTest::addColumn<QString>("stop");   // "none", "investigator" or "page changed"
    QTest::addColumn<int>("finalised");  // 1 yes, 0 no, -1 either
    QTest::addColumn<bool>("sessionEnds");
    QTest::addColumn<QString>("notice"); // of a crash noted during the run; empty: none

    // The one row that ends the session: with autoclose on and evidence 1 (finalised), the loop
    // returns 0 and the end reasons are exactly {1}.
    QTest::newRow("page shot, autoclose") << true << false << true << "none" << 1 << true
                                          << QString();
    QTest::newRow("page shot and source, a crash noted")
        << true << true << false << "none" << 1 << false
        << "Evidence capture has ended and the data captured before the crash was saved.";
    // Autoclose is on, yet a stopped run must not end the session. Whether its evidence still gets
    // sealed is left open by -1, and the comment check follows the actual outcome.
    QTest::newRow("stopped by the investigator, autoclose")
        << true << false << true << "investigator" << -1 << false << QString();
    QTest::newRow("page changed during the run, autoclose")
        << true << true << true << "page changed" << -1 << false << QString();
    // With neither output requested there is nothing to seal, so the noted crash is reported
    // together with the failure text.
    QTest::newRow("nothing asked for, a crash noted")
        << false << false << false << "none" << 0 << false << "Evidence finalization failed.";
}

void TestQuillonFinalize::finishedRun()
{
    QFETCH(bool, screenshots);
    QFETCH(bool, source);
    QFETCH(bool, autoclose);
    QFETCH(QString, stop);
    QFETCH(int, finalised);
    QFETCH(bool, sessionEnds);
    QFETCH(QString, notice);
    AutoscrollRun run(autoclose, Comment);
    QVERIFY(run.isValid());
    CaptureSession &session = run.session();
    Quillon *quillon = run.quillon();
    const QUrl other = session.servePage(QStringLiteral("/other"), OtherPage);
    // The spy records only what is emitted after its creation, so it has to exist before the run
    // starts.
    QSignalSpy notices(quillon, &Quillon::rendererCrashMessageRequested);

    const QString evidenceId = run.start(screenshots, source);
    QVERIFY(evidenceId.startsWith(QLatin1String("E-")));
    QVERIFY(quillon->isBusy());
    // Rows without interference skip this wait; the autoclose row goes straight into the loop that
    // its end has to quit.
    if (stop != QLatin1String("none") || !notice.isEmpty()) {
        QVERIFY(run.waitUntilScrolling());
        // A captured view's renderer crashed; its notice waits for the end.
        if (!notice.isEmpty())
            quillon->noteRendererCrash(session.left(), 2);
        if (stop == QLatin1String("investigator"))
            quillon->vevovovir()->setPageShotCancelled(true);
        else if (stop == QLatin1String("page changed"))
            session.left()->setUrl(other);
    }
    if (sessionEnds) {
        // The automatic end quits the session's event loop.
        QCOMPARE(runSessionLoop(180000), 0);
        QCOMPARE(run.endReasons(), QList<int>{1});
    } else {
        QVERIFY(run.waitUntilFinished());
        QVERIFY(session.waitUntilIdle());
        QVERIFY(!quillon->isBusy());
        QVERIFY(!quillon->isScreenshot());
        QVERIFY(quillon->canNavigate());
        // An automatic end could arrive shortly after the run, so events are served for a moment
        // before the list is expected to be empty.
        EngineTestSupport::runEventLoop(200);
        QCOMPARE(run.endReasons(), QList<int>());
    }

    if (finalised >= 0)
        QCOMPARE(run.isFinalised(evidenceId), finalised == 1);
    // Only an accepted evidence takes the investigator's comment.
    const bool accepted = run.isFinalised(evidenceId);
    // The comment is moved, not copied: after acceptance the evidence holds it and Quillon's own
    // is empty; otherwise Quillon keeps it and the evidence has none.
    QCOMPARE(session.evidenceComment(evidenceId), accepted ? Comment : QString());
    QCOMPARE(quillon->evidenceComment(), accepted ? QString() : Comment);
    // The run's page source is stored once, as the evidence's full page source.
    if (stop == QLatin1String("none"))
        QCOMPARE(fullPageSourceRows(session), source ? 1 : 0);
    // Only the first stage is compared, as later ones depend on the row. On an empty list mid()
    // returns an empty list, so a run without stages fails here instead of reading out of range.
    QCOMPARE(run.finishingStages().mid(0, 1), QStringList{QStringLiteral("native-finalize")});
    if (notice.isEmpty())
        return;
    // The notice may come after the run has finished, so its arrival is polled.
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 10000);
    const QString shown = notices.constFirst().constFirst().toString();
    QVERIFY2(shown.contains(notice), qPrintable(shown));
}

void TestQuillonFinalize::scrollOnlyRun()
{
    // Autoclose is on, which gives the empty list of end reasons at the end its meaning: scrolling
    // alone does not close the session.
    AutoscrollRun run(true);
    QVERIFY(run.isValid());
    CaptureSession &session = run.session();
    Quillon *quillon = run.quillon();
    // A scroll-only run leaves the capture palette as it was.
    quillon->setIsScreenshot(true);
    // Both flags start opposite to the values expected later, so only the run's own cleanup can
    // make the checks pass.
    quillon->setIsBusy(true);
    quillon->setCanNavigate(false);
    const QString before = session.fixture().session()->evidenceId();

    run.startScrollOnly(true);
    QVERIFY(run.waitUntilFinished());

    // The whole list is compared: no evidence stage may appear between the two.
    QCOMPARE(run.finishingStages(),
             QStringList({"native-finalize", "native-just-scroll-cleanup"}));
    QVERIFY(!quillon->isBusy());
    QVERIFY(quillon->isScreenshot());
    QVERIFY(quillon->canNavigate());
    // Scroll mode and expansion must be off again, or the next capture could inherit them.
    QCOMPARE(quillon->vevovovir()->justScroll(), 0);
    QVERIFY(!quillon->vevovovir()->doExpand());
    QCOMPARE(session.fixture().session()->evidenceId(), before);
    EngineTestSupport::runEventLoop(200);
    QCOMPARE(run.endReasons(), QList<int>());
}

// A newer capture takes the session over while the engine's run goes on: the
// run's finishing step writes nothing into the newer evidence and seals
// neither, and the window stays with the newer owner.
void TestQuillonFinalize::supersededRunLeavesTheNewerCapture()
{
    AutoscrollRun run;
    QVERIFY(run.isValid());
    CaptureSession &session = run.session();
    Quillon *quillon = run.quillon();
    const QString evidenceId = run.start(true, true);
    QVERIFY(run.waitUntilScrolling());
    const QString newerId = QStringLiteral("E-20261218-101500000UTC");

    // Replacing the id is the entire takeover; no second run starts, so whatever appears under the
    // newer id was written by the older run.
    session.fixture().session()->setEvidenceId(newerId);
    QVERIFY(run.waitUntilFinished());

    QCOMPARE(run.finishingStages().mid(0, 1), QStringList{QStringLiteral("native-finalize")});
    QVERIFY(!QFileInfo::exists(session.evidenceDirectory() + QLatin1Char('/') + newerId));
    // The run was asked for the page source, so zero rows show that the step was skipped for both
    // ids.
    QCOMPARE(fullPageSourceRows(session), 0);
    QVERIFY(!run.isFinalised(evidenceId));
    QVERIFY(!run.isFinalised(newerId));
    QCOMPARE(session.fixture().session()->evidenceId(), newerId);
    // The older run set this flag and must not clear it, since the window now belongs to the newer
    // evidence.
    QVERIFY(quillon->isBusy());
}

ENGINE_TEST_MAIN(TestQuillonFinalize)

#include "tst_quillonfinalize.moc"
