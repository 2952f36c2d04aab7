/*
 * Prepares autoscroll captures through the controller and checks the caller's answer, the evidence
 * id and type, the window flags and whether the baseline still holds. The cases cover ready,
 * refused, failed, overtaken and cancelled preparations. PreparationRun opens the session and
 * gathers the callback's answers in its probe. Answers normally come from the event loop, so a
 * test calls prepare, checks what is already settled, such as the id, and then waits for the
 * answer. Parameters and configuration have to be set before prepare, and the LogCapture created
 * before the action whose messages are counted.
 */
#include "controller/quillon.h"

#include "preparationrun.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "sessionloop.h"
#include "sqlite3program.h"

#include "process/startup/configuration.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

// Anchored at both ends: eight digits for the day and nine for the time down to milliseconds, as
// in E-20261217-120000000UTC. An empty id or one with anything added does not match.
const QRegularExpression EvidenceIdForm(QStringLiteral("^E-[0-9]{8}-[0-9]{9}UTC$"));

} // namespace

class TestQuillonBaseline : public QObject
{
    Q_OBJECT

private slots:
    void autoscrollEvidence_data();
    void autoscrollEvidence();
    void preCaptureNoticeConsumesThePreparation();
    void scrollOnlyRunMakesNoEvidence();
    void refusedAtOnce_data();
    void refusedAtOnce();
    void viewlessWebCaptureFailsAndResets();
    void supersededPreparationRemovesItsBaseline();
    void crawlerCancelEndsThePreparation_data();
    void crawlerCancelEndsThePreparation();
    void sideEntries_data();
    void sideEntries();
    void baselineValidity_data();
    void baselineValidity();
};

// The element flag picks the family of types, and the shots and source flags pick the member
// within it. For example, an element with source only gives DivAutoScrollPageSource.
void TestQuillonBaseline::autoscrollEvidence_data()
{
    QTest::addColumn<bool>("isDiv");
    QTest::addColumn<bool>("pageshots");
    QTest::addColumn<bool>("source");
    QTest::addColumn<Enums::EvidenceType>("type");

    using Type = Enums::EvidenceType;
    QTest::newRow("element, shots and source")
        << true << true << true << Type::DivAutoScrollPageSourcePageshot;
    QTest::newRow("element, shots") << true << true << false << Type::DivAutoScrollPageshot;
    QTest::newRow("element, source") << true << false << true << Type::DivAutoScrollPageSource;
    QTest::newRow("page, shots and source")
        << false << true << true << Type::AutoScrollPageSourcePageshot;
    QTest::newRow("page, shots") << false << true << false << Type::AutoScrollPageshot;
    QTest::newRow("page, source") << false << false << true << Type::AutoScrollPageSource;
    // With neither output chosen the type falls back to the page shot one, the same as in the
    // "page, shots" row.
    QTest::newRow("page, neither") << false << false << false << Type::AutoScrollPageshot;
}

void TestQuillonBaseline::autoscrollEvidence()
{
    QFETCH(bool, isDiv);
    QFETCH(bool, pageshots);
    QFETCH(bool, source);
    QFETCH(Enums::EvidenceType, type);
    PreparationRun run;
    QVERIFY(run.open());
    // Shots and source are the first two arguments and the element flag is the fourth. They are
    // all bools, so swapped arguments would still compile and only show up as a wrong type.
    run.engine()->setAutoScrollParameters(pageshots, source, false, isDiv, false, 0);
    LogCapture log;

    run.prepare();
    QVERIFY(run.waitForAnswers(1));

    // Compares the whole list, so a second answer given by then fails as well as a wrong one.
    QCOMPARE(run.probe.answers, QList<bool>{true});
    const QString id = run.evidenceId();
    QVERIFY2(EvidenceIdForm.match(id).hasMatch(), qPrintable(id));
    QCOMPARE(run.session.fixture().session()->evidenceType(), type);
    const QString ready = QStringLiteral("Evidence baseline \"%1\" ready").arg(id);
    QCOMPARE(log.messagesContaining(ready).size(), 1);
    QVERIFY(run.baselineValid(id, 1));
    // The baseline's first image is already evidence of this id.
    QVERIFY2(run.evidenceFiles(id).filter(QStringLiteral(".png")).size() >= 1,
             qPrintable(run.evidenceFiles(id).join(',')));
    // The capture state is held for the engine's run.
    QVERIFY(run.quillon()->isBusy());
    QVERIFY(run.quillon()->isScreenshot());
    QVERIFY(!run.quillon()->canNavigate());
}

void TestQuillonBaseline::preCaptureNoticeConsumesThePreparation()
{
    PreparationRun run;
    QVERIFY(run.open());
    run.engine()->setAutoScrollParameters(true, true, false, false, false, 0);
    QVERIFY(run.prepareReady());
    const QString prepared = run.evidenceId();
    // Lets the clock move on, so that an id wrongly made by the notice would differ from the
    // prepared one and be noticed.
    PreparationRun::nextMillisecond();

    // The first notice takes over the prepared evidence and uses the preparation up. That is why
    // the same call further down has to make a new id.
    run.quillon()->captureStarting();
    QCOMPARE(run.evidenceId(), prepared);

    // The next notice has no preparation of its own: a new evidence.
    run.quillon()->setBusyText(QString());
    PreparationRun::nextMillisecond();
    run.quillon()->captureStarting();
    QVERIFY(run.evidenceId() != prepared);
    QVERIFY(EvidenceIdForm.match(run.evidenceId()).hasMatch());
    // The new evidence gets its type from the engine's parameters again: shots and source both on,
    // no element.
    QCOMPARE(run.session.fixture().session()->evidenceType(),
             Enums::EvidenceType::AutoScrollPageSourcePageshot);
    QCOMPARE(run.quillon()->busyText(), QStringLiteral("Taking\nFull Pageshot"));
    QVERIFY(run.quillon()->isBusy());
    QVERIFY(run.quillon()->isScreenshot());
}

void TestQuillonBaseline::scrollOnlyRunMakesNoEvidence()
{
    PreparationRun run;
    QVERIFY(run.open());
    // A run that only scrolls needs no baseline. The caller is still told true, so the engine may
    // go on, but no id is set, nothing about a baseline is logged and the evidence folder stays
    // empty.
    run.engine()->setJustScroll(1);
    LogCapture log;

    run.prepare();
    QVERIFY(run.waitForAnswers(1));

    QCOMPARE(run.probe.answers, QList<bool>{true});
    QCOMPARE(run.evidenceId(), QString());
    QVERIFY(log.messagesContaining(QStringLiteral("Evidence baseline")).isEmpty());
    const QDir evidenceRoot(run.session.evidenceDirectory());
    QCOMPARE(evidenceRoot.entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList());
}

void TestQuillonBaseline::refusedAtOnce_data()
{
    QTest::addColumn<QString>("situation");

    QTest::newRow("preparation running") << QStringLiteral("running");
    QTest::newRow("session ending") << QStringLiteral("ending");
}

void TestQuillonBaseline::refusedAtOnce()
{
    QFETCH(QString, situation);
    PreparationRun run;
    QVERIFY(run.open());
    // A probe of its own for the refused call, so that its answer cannot be mixed up with that of
    // the running preparation in run.probe.
    CallbackProbe second;
    if (situation == QLatin1String("running"))
        run.prepare();
    else
        run.quillon()->endSession(0);
    // In the running case this is the id of the preparation under way; a refused request must not
    // replace it.
    const QString before = run.evidenceId();

    run.quillon()->prepareAutoscrollCapture(
        QVariant::fromValue<QObject *>(run.session.left()), QVariant(),
        QVariant::fromValue<QObject *>(run.session.grid()),
        second.callback(run.session.fixture().engine()));

    // Answered before the call returns, and nothing of a new evidence began.
    QCOMPARE(second.answers, QList<bool>{false});
    QCOMPARE(run.evidenceId(), before);
    if (situation == QLatin1String("running")) {
        // The running preparation goes on undisturbed.
        QVERIFY(run.waitForAnswers(1));
        QCOMPARE(run.probe.answers, QList<bool>{true});
        QVERIFY(run.baselineValid(before, 1));
    } else {
        // The session end asked for above finishes in this loop. The refusal was therefore given
        // while the session was still ending, not after it had ended.
        QCOMPARE(runSessionLoop(60000), 0);
    }
    // Checked again after the event loop has run: the refused caller gets no late second answer.
    QCOMPARE(second.answers, QList<bool>{false});
}

void TestQuillonBaseline::viewlessWebCaptureFailsAndResets()
{
    PreparationRun run;
    QVERIFY(run.open());
    QSignalSpy busy(run.quillon(), &Quillon::isBusyChanged);
    LogCapture log;

    // Without views there is no page to take, so the preparation fails from the event loop. It
    // gets an evidence id all the same, which the log line names.
    run.prepare(nullptr, nullptr);
    QVERIFY(run.waitForAnswers(1));

    QCOMPARE(run.probe.answers, QList<bool>{false});
    const QString id = run.evidenceId();
    const QStringList failures =
        log.messagesContaining(QStringLiteral("Evidence baseline \"%1\" failed").arg(id));
    QCOMPARE(failures.size(), 1);
    // The cancel sequence: the window is released and the engine told.
    QVERIFY(!run.quillon()->isBusy());
    QVERIFY(!run.quillon()->isScreenshot());
    QVERIFY(run.quillon()->canNavigate());
    QVERIFY(run.engine()->pageShotCancelled());
    // The failure ends the engine in the same state as a cancel by the user, so it does not go on
    // to scroll without a baseline.
    QCOMPARE(run.engine()->endStatus(), Vevovovir::UserCancellation);
    QVERIFY(!run.baselineValid(id, 1));
    // No image or other file of the failed evidence is left behind.
    QVERIFY(run.evidenceFiles(id).isEmpty());
}

void TestQuillonBaseline::supersededPreparationRemovesItsBaseline()
{
    PreparationRun run;
    QVERIFY(run.open());
    run.engine()->setAutoScrollParameters(true, false, false, false, false, 0);
    QVERIFY(run.prepareReady());
    const QString prepared = run.evidenceId();
    QVERIFY(run.baselineValid(prepared, 1));
    LogCapture log;

    // A second preparation of the same evidence, overtaken by a newer capture.
    run.prepare();
    QCOMPARE(run.evidenceId(), prepared);
    // Changing the session's id is enough to overtake the preparation: from here on it no longer
    // belongs to the current evidence and has to drop its work.
    run.session.fixture().session()->setEvidenceId(QStringLiteral("E-20261217-120000000UTC"));
    QVERIFY(CaptureSession::waitFor([&] {
        return !log.messagesContaining(
                       QStringLiteral("Evidence baseline \"%1\" dropped").arg(prepared))
                    .isEmpty();
    }));

    // Its callback never runs, and the evidence keeps no baseline at all.
    EngineTestSupport::runEventLoop(300);
    // The one answer is from the first preparation. Being dropped is silent, unlike a failure or a
    // cancel, which answer false.
    QCOMPARE(run.probe.answers, QList<bool>{true});
    // The old id is put back first. Otherwise the baseline could be refused just because another
    // evidence is current, and the check would not show that it was removed.
    run.session.fixture().session()->setEvidenceId(prepared);
    QVERIFY(!run.baselineValid(prepared, 2));
    // Being overtaken is logged as dropped and must not be reported as a failure too.
    QVERIFY(log.messagesContaining(QStringLiteral("failed")).isEmpty());
}

void TestQuillonBaseline::crawlerCancelEndsThePreparation_data()
{
    QTest::addColumn<bool>("alreadyCancelled");

    QTest::newRow("cancelled during the consent wait") << false;
    QTest::newRow("cancelled before the request") << true;
}

// A cancelled crawler has to end the preparation whether the cancel comes during the consent wait
// or was there before it began. In the second case no later change of the flag arrives, so the
// state itself must be looked at.
void TestQuillonBaseline::crawlerCancelEndsThePreparation()
{
    QFETCH(bool, alreadyCancelled);
    PreparationRun run;
    QVERIFY(run.open());
    // The consent action and the crawling state are both set before prepare, which already logs
    // the consent wait during the call.
    run.session.fixture().configuration()->cookieConsentAction = 1;
    Crawler *crawler = run.quillon()->crawler();
    crawler->setIsCrawling(true);
    crawler->setIsCanceled(alreadyCancelled);
    LogCapture log;

    run.prepare();
    const QString id = run.evidenceId();
    // Read without running the event loop. The line is expected in both rows, so even a crawler
    // that is already cancelled gets as far as the consent wait.
    QCOMPARE(log.messagesContaining(
                     QStringLiteral("Crawler consent readiness \"%1\" settling_ms 3000 "
                                    "deadline_ms 30000")
                         .arg(id))
                 .size(),
             1);
    if (!alreadyCancelled) {
        // The consent wait settles for 3000 ms: the cancel comes first.
        QVERIFY(run.probe.answers.isEmpty());
        crawler->setIsCanceled(true);
    }
    QVERIFY(run.waitForAnswers(1));

    QCOMPARE(run.probe.answers, QList<bool>{false});
    const QString failure = QStringLiteral("Evidence baseline \"%1\" failed").arg(id);
    // The reason in the log tells this failure apart from others, such as a page that could not be
    // taken.
    QCOMPARE(log.messagesContaining(failure + QStringLiteral(" \"crawler_cancelled\"")).size(), 1);
    // The crawl itself is stopped as well, not just the preparation that was waiting on it.
    QVERIFY(!crawler->isCrawling());
    QVERIFY(!run.quillon()->isBusy());
    QVERIFY(run.quillon()->canNavigate());
    QVERIFY(run.engine()->pageShotCancelled());
    QVERIFY(!run.baselineValid(id, 1));
    EngineTestSupport::runEventLoop(300);
    // The cancel answers once; no second answer follows it in the next 300 ms.
    QCOMPARE(run.probe.answers, QList<bool>{false});
}

// The last two columns say which sides of the evidence row are filled: address, agent and title
// together, or none of the three.
void TestQuillonBaseline::sideEntries_data()
{
    QTest::addColumn<bool>("region"); // a region shot of the right view, else an autoscroll
    QTest::addColumn<int>("views");
    QTest::addColumn<bool>("rightIsLeft");
    QTest::addColumn<bool>("leftEntry");
    QTest::addColumn<bool>("rightEntry");

    QTest::newRow("one view") << false << 1 << false << true << false;
    // The same view passed for both sides counts as one view, so the right side stays empty and
    // the page is not recorded twice.
    QTest::newRow("right view equal to the left") << false << 1 << true << true << false;
    QTest::newRow("two views") << false << 2 << false << true << true;
    // Only the right view is taken. Its page must stay in the right columns and not move to the
    // left ones because it is alone.
    QTest::newRow("split view alone: labelled right") << true << 2 << false << false << true;
}

void TestQuillonBaseline::sideEntries()
{
    QFETCH(bool, region);
    QFETCH(int, views);
    QFETCH(bool, rightIsLeft);
    QFETCH(bool, leftEntry);
    QFETCH(bool, rightEntry);
    PreparationRun run(views);
    QVERIFY(run.open());
    Configuration &configuration = *run.session.fixture().configuration();
    // Each side gets its own agent, so an agent written to the wrong side shows up in the
    // comparison.
    configuration.setLastDefaultAgent(QStringLiteral("Main agent"));
    configuration.setLastSplitAgent(QStringLiteral("Split agent"));

    // The region shot is a whole capture of its own and is over once the session is idle. The
    // autoscroll branch only prepares and never starts the engine, so it has to finalise the
    // evidence itself before the rows can be read.
    if (region) {
        run.quillon()->manualScreenshotWeb(QVariant(),
                                           QVariant::fromValue<QObject *>(run.session.right()),
                                           10, 10, 60, 40);
        QVERIFY(run.session.waitUntilIdle());
    } else {
        QObject *right = rightIsLeft ? run.session.left() : run.session.right();
        run.prepare(run.session.left(), right);
        QVERIFY(run.waitForAnswers(1));
        QCOMPARE(run.probe.answers, QList<bool>{true});
        QVERIFY(run.quillon()->finalizeCurrentEvidence());
    }

    // The baseline's image is finalised with what each side showed.
    bool ok = false;
    // In SQLite, joining NULL to a text gives NULL, so without ifnull one empty column would lose
    // the whole line. DISTINCT folds rows that agree in all six values into one.
    const QStringList rows = runSqlite3(
        run.session.fixture().databasePath(),
        QStringLiteral("SELECT DISTINCT ifnull(URL, '') || '|' || ifnull(URL2, '') || '|' || "
                       "ifnull(UA, '') || '|' || ifnull(UA2, '') || '|' || "
                       "ifnull(Page_Title, '') || '|' || "
                       "ifnull(Page_Title2, '') FROM Evidence WHERE Evidence_ID = '%1' "
                       "AND Type IN ('Screenshot', 'Regionshot')")
            .arg(run.evidenceId()),
        &ok);
    // Tells a query that could not run apart from one that found no rows.
    QVERIFY(ok);
    // Left and right alternate as in the query. With one view the line is the left address,
    // nothing, "Main agent", nothing, "Left page", nothing, so it ends with a separator.
    const QString expected = QStringList{leftEntry ? run.leftUrl.toString() : QString(),
                                         rightEntry ? run.rightUrl.toString() : QString(),
                                         leftEntry ? QStringLiteral("Main agent") : QString(),
                                         rightEntry ? QStringLiteral("Split agent") : QString(),
                                         leftEntry ? QStringLiteral("Left page") : QString(),
                                         rightEntry ? QStringLiteral("Right page") : QString()}
                                 .join(QLatin1Char('|'));
    // Rows that differ would be joined by a line break and fail here, so all images of the
    // evidence must carry the same six values.
    QCOMPARE(rows.join(QLatin1Char('\n')), expected);
}

// A normal session needs the prepared page to be still there, while a batch only needs the view.
// Navigating therefore ends the baseline in the first and keeps it in the second, and closing the
// view ends it even in a batch.
void TestQuillonBaseline::baselineValidity_data()
{
    QTest::addColumn<QString>("change");
    QTest::addColumn<bool>("batch");
    QTest::addColumn<bool>("valid");

    QTest::newRow("nothing changed") << QString() << false << true;
    QTest::newRow("left page navigated") << QStringLiteral("navigate") << false << false;
    QTest::newRow("batch: navigated, view still there")
        << QStringLiteral("navigate") << true << true;
    QTest::newRow("left view closed") << QStringLiteral("close") << true << false;
}

void TestQuillonBaseline::baselineValidity()
{
    QFETCH(QString, change);
    QFETCH(bool, batch);
    QFETCH(bool, valid);
    PreparationRun run;
    QVERIFY(run.open());
    // Set before the preparation, so the baseline is both made and judged in the same mode.
    run.session.fixture().configuration()->isBatch = batch;
    QVERIFY(run.prepareReady());
    const QString id = run.evidenceId();

    // An empty change matches neither branch. That row checks that a baseline left alone stays
    // valid, without which the false rows would prove little.
    if (change == QLatin1String("navigate"))
        QVERIFY(run.session.load(run.session.left(), run.rightUrl));
    else if (change == QLatin1String("close"))
        delete run.session.left();

    QCOMPARE(run.baselineValid(id, 1), valid);
}

ENGINE_TEST_MAIN(TestQuillonBaseline)

#include "tst_quillonbaseline.moc"
