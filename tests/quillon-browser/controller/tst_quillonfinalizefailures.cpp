/*
 * Makes the finishing steps of autoscroll runs fail or lose their capture halfway, and checks what
 * Quillon reports, releases and keeps. One test puts a file where an output has to go, so the step
 * that writes it fails and cleanup must still free the window. The other hooks the progress text
 * and, in the middle of hashing, either ends the session or installs a newer evidence id; the
 * older run must then stop without any cleanup. Autoclose is on throughout, so an unwanted
 * automatic end would show up in the recorded end reasons.
 */
#include "controller/quillon.h"

#include "session/sessioninfo.h"

#include "autoscrollrun.h"
#include "capturesession.h"
#include "enginetestsupport.h"
#include "sessionloop.h"

#include <QDir>
#include <QFile>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString Comment = QStringLiteral("Seen by the investigator");

} // namespace

// Finishing steps that fail, and runs that lose their capture while their
// evidence is being finalised.
class TestQuillonFinalizeFailures : public QObject
{
    Q_OBJECT

private slots:
    void refusedOutputs_data();
    void refusedOutputs();
    void supersededDuringFinalisation_data();
    void supersededDuringFinalisation();
};

void TestQuillonFinalizeFailures::refusedOutputs_data()
{
    QTest::addColumn<bool>("screenshots");
    QTest::addColumn<bool>("source");
    QTest::addColumn<QString>("taken"); // the output that exists before the run ends
    QTest::addColumn<QString>("failedStage");
    QTest::addColumn<QString>("critical");

    // Each row requests just the output that is blocked, so the failed stage can only come from
    // that step.
    QTest::newRow("page source taken")
        << false << true << "-FullPageSource.txt" << "native-finalize-source-failed"
        << "Quillon::finalize failed to persist the page source";
    QTest::newRow("evidence package taken")
        << true << false << ".zip" << "native-finalize-evidence-failed"
        << "Quillon::finalize evidence finalization failed";
}

void TestQuillonFinalizeFailures::refusedOutputs()
{
    QFETCH(bool, screenshots);
    QFETCH(bool, source);
    QFETCH(QString, taken);
    QFETCH(QString, failedStage);
    QFETCH(QString, critical);
    AutoscrollRun run;
    QVERIFY(run.isValid());
    CaptureSession &session = run.session();
    Quillon *quillon = run.quillon();
    quillon->setAutoclose(true);
    quillon->setEvidenceComment(Comment);
    QSignalSpy notices(quillon, &Quillon::rendererCrashMessageRequested);

    const QString evidenceId = run.start(screenshots, source);
    // The id is known once the run has started, and the blocking file must be in place before the
    // finishing step looks for its output; the scrolling phase leaves time for that.
    QVERIFY(run.waitUntilScrolling());
    quillon->noteRendererCrash(session.left(), 2);
    // Outputs are never replaced: a file already there makes the step fail.
    const QString folder = taken == QLatin1String(".zip")
                               ? session.evidenceDirectory()
                               : session.evidenceDirectory() + '/' + evidenceId;
    // For an id E-1 the blocked paths are E-1/E-1-FullPageSource.txt inside the evidence's folder
    // and E-1.zip beside it. mkpath() also succeeds when the folder already exists, so it does not
    // matter whether the run created it first.
    QVERIFY(QDir().mkpath(folder));
    QFile blocker(folder + '/' + evidenceId + taken);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    QVERIFY(blocker.write("kept") == 4);
    // Closing flushes the four bytes to disk, so the later read compares what the run really found
    // there.
    blocker.close();
    QVERIFY(run.waitUntilFinished());
    QVERIFY(session.waitUntilIdle());

    QCOMPARE(run.log().messagesContaining(critical).size(), 1);
    // Cleanup has to follow the failed stage, because it is what makes the window usable again.
    QCOMPARE(run.finishingStages(),
             QStringList({"native-finalize", failedStage, "native-finalize-cleanup"}));
    QVERIFY(!quillon->isBusy());
    QVERIFY(!quillon->isScreenshot());
    QVERIFY(quillon->canNavigate());
    QCOMPARE(session.evidenceComment(evidenceId), QString());
    // The comment stays with Quillon, so the investigator's text is not lost with the failed
    // evidence.
    QCOMPARE(quillon->evidenceComment(), Comment);
    QFile kept(blocker.fileName());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 10000);
    QVERIFY(notices.constFirst().constFirst().toString().contains(
        QLatin1String("Evidence finalization failed.")));
    // A failed evidence does not close the session, even with autoclose.
    QCOMPARE(run.endReasons(), QList<int>());
}

void TestQuillonFinalizeFailures::supersededDuringFinalisation_data()
{
    QTest::addColumn<bool>("endSession");

    QTest::newRow("session ending") << true;
    QTest::newRow("newer evidence") << false;
}

void TestQuillonFinalizeFailures::supersededDuringFinalisation()
{
    QFETCH(bool, endSession);
    AutoscrollRun run;
    QVERIFY(run.isValid());
    CaptureSession &session = run.session();
    Quillon *quillon = run.quillon();
    quillon->setAutoclose(true);
    const QString newer = QStringLiteral("E-20261217-093000000UTC");
    // The finalisation reports its progress while it serves events: then the
    // investigator ends the session, or a newer capture takes the window.
    bool superseded = false;
    // The slot runs directly inside the signal, so the takeover happens while the finalisation is
    // still on the call stack, not after it.
    QObject::connect(quillon, &Quillon::busyTextChanged, quillon, [&] {
        if (superseded || !quillon->busyText().startsWith(QLatin1String("Hashing")))
            return;
        // Set before anything else, because the calls below may change the busy text and enter
        // this slot again.
        superseded = true;
        if (endSession) {
            quillon->endSession(0);
            return;
        }
        session.fixture().session()->setEvidenceId(newer);
        // These values are the reverse of what cleanup leaves behind (not busy, no screenshot,
        // navigation allowed), so any cleanup by the older run would be visible.
        quillon->setIsBusy(true);
        quillon->setIsScreenshot(true);
        quillon->setCanNavigate(false);
    });

    run.start(true, false);
    if (endSession) {
        QCOMPARE(runSessionLoop(180000), 0);
        QVERIFY(superseded);
        // The ending session owns the window; no automatic end follows.
        QCOMPARE(run.finishingStages(), QStringList{QStringLiteral("native-finalize")});
        // Only the explicit end with reason 0 is recorded; an automatic one would have added a 1.
        QCOMPARE(run.endReasons(), QList<int>{0});
        return;
    }
    // The window is meant to stay busy here, so the test waits for the run alone and not for an
    // idle session.
    QVERIFY(run.waitUntilFinished());
    QVERIFY(superseded);

    // Nothing visible changes: the newer owner keeps the window.
    QCOMPARE(run.finishingStages(), QStringList{QStringLiteral("native-finalize")});
    QVERIFY(quillon->isBusy());
    QVERIFY(quillon->isScreenshot());
    QVERIFY(!quillon->canNavigate());
    // Autoclose is still on, so a late automatic end gets time to appear before the list is
    // checked.
    EngineTestSupport::runEventLoop(200);
    QCOMPARE(run.endReasons(), QList<int>());
    QCOMPARE(session.fixture().session()->evidenceId(), newer);
}

ENGINE_TEST_MAIN(TestQuillonFinalizeFailures)

#include "tst_quillonfinalizefailures.moc"
