/*
 * Starts the engine's page autoscroll through the controller and checks that it scrolls only after
 * a baseline is ready, gives up when the page has changed, and leaves a packaged evidence behind.
 * PreparationRun supplies the session, its pages and the engine, and LogCapture keeps the messages
 * whose order and number are compared. A test opens the run and sets the scroll parameters first,
 * prepares if its case asks for it, and only then calls startPageshot. The results are read from
 * the log, the window flags, the evidence folder and the custody rows.
 */
#include "controller/quillon.h"

#include "preparationrun.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "sessionloop.h"

#include "capture/vevovovir.h"

#include <QFileInfo>
#include <QTest>

// The engine's page autoscroll through the controller's capture start gate,
// its images and the finishing step.
class TestQuillonAutoscrollGate : public QObject
{
    Q_OBJECT

private slots:
    void captureStartGate_data();
    void captureStartGate();
    void gateAbandonsAChangedPage();
    void autoscrollEndToEnd_data();
    void autoscrollEndToEnd();
};

void TestQuillonAutoscrollGate::captureStartGate_data()
{
    QTest::addColumn<QString>("before"); // what ran before the engine's start

    QTest::newRow("prepared autoscroll") << QStringLiteral("prepared");
    // The empty value matches neither branch of the test, so the engine's start is the first thing
    // to ask for a baseline.
    QTest::newRow("no preparation") << QString();
    QTest::newRow("preparation still running") << QStringLiteral("running");
}

void TestQuillonAutoscrollGate::captureStartGate()
{
    QFETCH(QString, before);
    PreparationRun run;
    QVERIFY(run.open());
    run.engine()->setAutoScrollParameters(true, false, false, false, false, 0);
    // Created before the preparation: in the prepared case the ready line is logged before the
    // engine starts, and a later capture would miss it.
    LogCapture log;
    if (before == QLatin1String("prepared")) {
        QVERIFY(run.prepareReady());
    } else if (before == QLatin1String("running")) {
        // Not waited for, so the preparation is still under way when the engine's start arrives.
        run.prepare();
    }
    const QString earlier = run.evidenceId();
    // Evidence ids are times down to the millisecond. Without this step a new evidence could get
    // the same id as the earlier one, and the comparisons below would prove nothing.
    PreparationRun::nextMillisecond();

    run.startPageshot();
    const QString id = run.evidenceId();
    QVERIFY(PreparationRun::waitForMessage(log, PreparationRun::EngineStarted));
    run.finishSoon();

    // The engine scrolled only once the baseline of its evidence was ready.
    const QStringList messages = log.messages();
    const QString readyLine = QStringLiteral("Evidence baseline \"%1\" ready").arg(id);
    const qsizetype ready = PreparationRun::firstIndexOf(messages, readyLine);
    // Needed before the order check: a missing line gives a negative index, which would also count
    // as being before the engine's start.
    QVERIFY2(ready >= 0, qPrintable(id));
    QVERIFY(ready < PreparationRun::firstIndexOf(messages, PreparationRun::EngineStarted));
    // Exactly one preparation for this id: a prepared baseline is used again, and in the other
    // cases the start makes just one.
    QCOMPARE(log.messagesContaining(QStringLiteral("Evidence baseline \"%1\" preparing").arg(id))
                 .size(),
             1);
    if (before == QLatin1String("prepared")) {
        QCOMPARE(id, earlier); // the notice kept the prepared evidence
    } else if (before == QLatin1String("running")) {
        QVERIFY(id != earlier);
        QCOMPARE(log.messagesContaining(QStringLiteral("Evidence baseline \"%1\" dropped "
                                                       "\"evidence_replaced\"")
                                            .arg(earlier))
                     .size(),
                 1);
    }
    QVERIFY(run.session.waitUntilIdle());
    // The replaced preparation's caller is never answered.
    QCOMPARE(run.probe.answers.size(), before == QLatin1String("prepared") ? 1 : 0);
}

void TestQuillonAutoscrollGate::gateAbandonsAChangedPage()
{
    PreparationRun run;
    QVERIFY(run.open());
    run.engine()->setAutoScrollParameters(true, false, false, false, false, 0);
    QVERIFY(run.prepareReady());
    const QString id = run.evidenceId();
    // The investigator follows a link before the engine starts.
    QVERIFY(run.session.load(run.session.left(), run.rightUrl));
    // Created after the preparation, so the messages searched below can only come from the start
    // that follows.
    LogCapture log;

    run.startPageshot();

    QVERIFY(CaptureSession::waitFor([&] { return !run.quillon()->isBusy(); }));
    // The window is released by now. The extra 500 ms give an engine that starts late the time to
    // log it, which makes the empty result below meaningful.
    EngineTestSupport::runEventLoop(500);
    QVERIFY(log.messagesContaining(PreparationRun::EngineStarted).isEmpty());
    // The start is given up, not moved to a new evidence for the page now shown.
    QCOMPARE(run.evidenceId(), id);
    QVERIFY(!run.quillon()->isScreenshot());
    QVERIFY(run.quillon()->canNavigate());
    QVERIFY(run.engine()->pageShotCancelled());
    // The abandoned evidence keeps no baseline, even with its page back.
    QVERIFY(run.session.load(run.session.left(), run.leftUrl));
    QVERIFY(!run.baselineValid(id, 1));
}

void TestQuillonAutoscrollGate::autoscrollEndToEnd_data()
{
    QTest::addColumn<bool>("autoclose");
    QTest::addColumn<bool>("stopped"); // the page changes during the run

    QTest::newRow("finalised and released") << false << false;
    QTest::newRow("autoclose after success") << true << false;
    QTest::newRow("autoclose, stopped run") << true << true;
}

void TestQuillonAutoscrollGate::autoscrollEndToEnd()
{
    QFETCH(bool, autoclose);
    QFETCH(bool, stopped);
    PreparationRun run;
    QVERIFY(run.open());
    run.quillon()->setAutoclose(autoclose);
    run.engine()->setAutoScrollParameters(true, false, false, false, false, 0);
    QVERIFY(run.prepareReady());
    const QString id = run.evidenceId();
    LogCapture log;

    // The baseline is ready before this call, so the wait below is for the engine alone, and a
    // page change after it hits a running scroll.
    run.startPageshot();
    QVERIFY(PreparationRun::waitForMessage(log, PreparationRun::EngineStarted));
    if (stopped)
        run.session.left()->setUrl(run.rightUrl);
    else
        run.finishSoon();
    // Only a successful run with autoclose ends the session. The stopped row has autoclose set
    // too, yet true and not stopped gives false, so it must leave the session open.
    const bool ends = autoclose && !stopped;
    if (ends) {
        // The finishing step ends the session; its loop returns then.
        QCOMPARE(runSessionLoop(120000), 0);
    } else {
        QVERIFY(run.session.waitUntilIdle());
        // Time for an unwanted session end to show up in the log before the requests are counted
        // as zero.
        EngineTestSupport::runEventLoop(300);
        QVERIFY(!run.quillon()->isScreenshot());
        QVERIFY(run.quillon()->canNavigate());
    }
    // Holds for all rows: once the run is over, finished or stopped, its baseline can no longer be
    // used for another capture.
    QVERIFY(!run.baselineValid(id, 1));
    const QStringList endRequests =
        log.messagesContaining(QStringLiteral("acquisition_end_requested"));
    QCOMPARE(endRequests.size(), ends ? 1 : 0);
    if (ends) {
        QVERIFY2(endRequests.constFirst().contains(QStringLiteral("\"reasonCode\":1")),
                 qPrintable(endRequests.constFirst()));
    }
    // The evidence went through the finalisation: its package exists, and the
    // baseline image came before the engine's images.
    QVERIFY(QFileInfo::exists(run.session.evidenceDirectory() + QLatin1Char('/') + id
                              + QStringLiteral(".zip")));
    const QStringList rows = run.session.custodyRows();
    // The separators on both sides tie the search to a whole field, so a longer description that
    // contains the same words is not taken for it.
    const auto rowOf = [&rows](const char *description) {
        return PreparationRun::firstIndexOf(rows, QLatin1Char('|') + QLatin1String(description)
                                                     + QLatin1Char('|'));
    };
    const qsizetype baselineImage = rowOf("ScreenShot taken (PNG)");
    const qsizetype pageImage = rowOf("PageShot taken (PNG)");
    QVERIFY2(baselineImage >= 0, qPrintable(rows.join('\n')));
    // Also fails when the archive row is missing, because its index would then be negative while
    // the baseline image's is at least 0.
    QVERIFY(rowOf("Evidence archive saved") > baselineImage);
    // A run stopped by the page change is not required to have a page image, so the order is asked
    // only of a finished run.
    if (!stopped)
        QVERIFY2(pageImage > baselineImage, qPrintable(rows.join('\n')));
}

ENGINE_TEST_MAIN(TestQuillonAutoscrollGate)

#include "tst_quillonautoscrollgate.moc"
