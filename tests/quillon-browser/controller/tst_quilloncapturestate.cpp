/*
 * Drives the controller through the states around one capture: whether a capture is still current,
 * release and cancel, the queued idle check, storing the comment, finalising the evidence and
 * checking a written file. The tests build a fresh QuillonFixture, take a controller from create()
 * or open(), call one method and read the outcome from getters, signal spies, the log, the
 * database or the BrowserHarness. The harness shares state with the controller: baselines are
 * inserted under an evidence ID, and the finalisations asked for are read back. Queued work runs
 * when a test pumps the event loop, so the order of setting state, making spies and processing
 * events matters.
 */
#include "controller/quillon.h"

#include "browserharness.h"
#include "capture/vevovovir.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "quillonfixture.h"
#include "sessionloop.h"
#include "sqlite3program.h"

#include "session/sessioninfo.h"

#include <QDir>
#include <QEvent>
#include <QFile>
#include <QQmlApplicationEngine>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

// The current evidence in these tests. The expected EvidenceMeta rows are built from it too.
const QString EvidenceId = QStringLiteral("E-20261217-091500000UTC");
// Evidence other than the current one, for a crash that must not be mixed up with it.
const QString OtherEvidenceId = QStringLiteral("E-20261217-091400000UTC");

// A prepared baseline of a two-sided capture whose left side is the view.
QSharedPointer<const EvidenceBaseline> baselineOf(const QString &evidenceId, quint64 generation,
                                                  QQuickWebEngineView *view)
{
    // Filled through a pointer to non-const and returned as a pointer to const, so those who share
    // the baseline can no longer change it.
    auto baseline = QSharedPointer<EvidenceBaseline>::create();
    baseline->evidenceId = evidenceId;
    baseline->generation = generation;
    // Values differ between the sides, so finalizeCurrentEvidence() notices a swap of left and
    // right. The right side has no view, which leaves the left one as the single side a view can
    // match.
    baseline->sides = {{QStringLiteral("left"), QUrl(QStringLiteral("https://left.example/")),
                        QStringLiteral("Left"), QStringLiteral("Agent L"), view},
                       {QStringLiteral("right"), QUrl(QStringLiteral("https://right.example/")),
                        QStringLiteral("Right"), QStringLiteral("Agent R"), nullptr}};
    return baseline;
}

// Counts the queued calls delivered to an object.
class QueuedCallCounter : public QObject
{
public:
    // Runs on over the whole test and is never reset, so later checks compare with the running
    // total.
    int calls = 0;

protected:
    // Returning false lets the event go on to its target: the counted calls still run, and
    // counting doesn't change what the controller does.
    bool eventFilter(QObject *, QEvent *event) override
    {
        // Qt delivers a queued method call as a MetaCall event. Timers and other events pass
        // through uncounted.
        if (event->type() == QEvent::MetaCall)
            ++calls;
        return false;
    }
};

// A root document with the function the controller calls to close the page
// shot's progress window; it counts the calls.
const QByteArray ProgressRoot = "import QtQuick\n"
                                "QtObject { property int closed: 0\n"
                                "    function closePageShotProgress() { closed += 1 } }\n";

} // namespace

class TestQuillonCaptureState : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void isCaptureCurrent_data();
    void isCaptureCurrent();
    void noCaptureIsCurrentOnceTheSessionEnds();
    void releaseAndCancelSequences_data();
    void releaseAndCancelSequences();
    void oneIdleCheckHoweverOftenScheduled();
    void storeEvidenceComment_data();
    void storeEvidenceComment();
    void finalizeCurrentEvidence_data();
    void finalizeCurrentEvidence();
    void closePageShotProgressWithoutRootObject();
    void verifyWrittenFile_data();
    void verifyWrittenFile();
};

// The evidence recorder's baselines and finalisations are the harness's.
void TestQuillonCaptureState::initTestCase()
{
    TestNeighbours::useDoublesByDefault(TestNeighbours::Neighbour::Evidence);
}

void TestQuillonCaptureState::isCaptureCurrent_data()
{
    QTest::addColumn<QString>("sessionEvidenceId");
    QTest::addColumn<QString>("askedEvidenceId");
    // Signed, so that a generation below the starting 0 can be asked for as well.
    QTest::addColumn<qint64>("generation");
    QTest::addColumn<bool>("current");

    // A new controller stands at generation 0, which makes this the one row where both the ID and
    // the generation match.
    QTest::newRow("same evidence and generation") << EvidenceId << EvidenceId << qint64(0) << true;
    QTest::newRow("replaced by a newer evidence")
        << QStringLiteral("E-20261217-091500001UTC") << EvidenceId << qint64(0) << false;
    // Together with the next row this shows that the generation must be equal: -1 and 1 lie on
    // either side of 0, so a check for "at least" or "at most" would let one of them through.
    QTest::newRow("older generation") << EvidenceId << EvidenceId << qint64(-1) << false;
    QTest::newRow("newer generation") << EvidenceId << EvidenceId << qint64(1) << false;
    QTest::newRow("no evidence yet") << QString() << EvidenceId << qint64(0) << false;
}

// Both the session's evidence ID and the controller's generation have to match what is asked; the
// rows break one of the two at a time.
void TestQuillonCaptureState::isCaptureCurrent()
{
    QFETCH(QString, sessionEvidenceId);
    QFETCH(QString, askedEvidenceId);
    QFETCH(qint64, generation);
    QFETCH(bool, current);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    // Set after the controller exists, so the answer has to come from the session's ID at the time
    // of the call.
    fixture.session()->setEvidenceId(sessionEvidenceId);

    QCOMPARE(quillon->isCaptureCurrent(askedEvidenceId, generation), current);
}

void TestQuillonCaptureState::noCaptureIsCurrentOnceTheSessionEnds()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    // Uses open() rather than create(), because a session has to be under way for endSession() to
    // end it.
    Quillon *quillon = fixture.open();
    fixture.session()->setEvidenceId(EvidenceId);
    // Shows that the same question was answered with yes before the end, so the later refusals
    // come from ending the session.
    QVERIFY(quillon->isCaptureCurrent(EvidenceId, 0));

    quillon->endSession(0);
    // Asked before the event loop has run: a capture stops being current with the call itself, not
    // when the shutdown completes.
    QVERIFY(!quillon->isCaptureCurrent(EvidenceId, 0));
    // The loop has to end with 0, the value given to endSession().
    QCOMPARE(runSessionLoop(30000), 0);
    QVERIFY(!quillon->isCaptureCurrent(EvidenceId, 0));
    // An empty ID is asked for as well, so that a session without evidence can't count as current
    // by matching empty with empty.
    QVERIFY(!quillon->isCaptureCurrent(QString(), 0));
}

void TestQuillonCaptureState::releaseAndCancelSequences_data()
{
    QTest::addColumn<bool>("cancel");
    QTest::addColumn<bool>("navigationBlocked");

    // The four rows cross release and cancel with navigation blocked or free beforehand, since
    // both paths must restore the same idle state.
    QTest::newRow("release of a web capture") << false << true;
    QTest::newRow("release, navigation never blocked") << false << false;
    QTest::newRow("cancel of a web capture") << true << true;
    QTest::newRow("cancel, navigation never blocked") << true << false;
}

// Release and cancel share the reset of the busy, screenshot and navigation state. Cancel also
// marks the page shot as cancelled, sets the end status and closes the progress window.
void TestQuillonCaptureState::releaseAndCancelSequences()
{
    QFETCH(bool, cancel);
    QFETCH(bool, navigationBlocked);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    // The root document has to be in place before the call, because its counter is what shows
    // whether the progress window was closed.
    fixture.engine()->loadData(ProgressRoot);
    QCOMPARE(fixture.engine()->rootObjects().size(), 1);
    Quillon *quillon = fixture.create();
    // The capture state is set before the spies are made, so they count the changes of the release
    // or cancel alone.
    quillon->setIsBusy(true);
    quillon->setIsScreenshot(true);
    quillon->setCanNavigate(!navigationBlocked);
    QSignalSpy busy(quillon, &Quillon::isBusyChanged);
    QSignalSpy screenshot(quillon, &Quillon::isScreenshotChanged);
    QSignalSpy navigation(quillon, &Quillon::canNavigateChanged);

    if (cancel)
        quillon->cancelCapture();
    else
        quillon->releaseCapture();

    QVERIFY(!quillon->isBusy());
    QVERIFY(!quillon->isScreenshot());
    QVERIFY(quillon->canNavigate());
    // isBusy notifies even when the written value is unchanged, so one signal means that the flag
    // is written once. The same holds for isScreenshot.
    QCOMPARE(busy.size(), 1);
    QCOMPARE(screenshot.size(), 1);
    // canNavigate notifies on a real change alone: false to true gives one signal, true to true
    // gives none.
    QCOMPARE(navigation.size(), navigationBlocked ? 1 : 0);
    QCOMPARE(quillon->vevovovir()->pageShotCancelled(), cancel);
    // Compares two truths: the status is UserCancellation exactly when the capture was cancelled.
    // After a release, whatever other status is there passes.
    QCOMPARE(quillon->vevovovir()->endStatus() == Vevovovir::UserCancellation, cancel);
    QCOMPARE(fixture.engine()->rootObjects().constFirst()->property("closed").toInt(),
             cancel ? 1 : 0);
}

void TestQuillonCaptureState::oneIdleCheckHoweverOftenScheduled()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    // Delivers what construction has queued before the filter goes in, so the count starts from
    // the test's own requests.
    QCoreApplication::processEvents();
    QueuedCallCounter counter;
    quillon->installEventFilter(&counter);

    // Requests made while a check is already queued join it. The releaseCapture() in between must
    // not add a second one either.
    quillon->scheduleIdleCheck();
    quillon->releaseCapture();
    quillon->scheduleIdleCheck();
    QCoreApplication::processEvents();
    QCOMPARE(counter.calls, 1);

    // Once it has run, the next request queues a check again.
    quillon->scheduleIdleCheck();
    // Two more requests give one more call, so the running total goes from 1 to 2 and not to 3.
    quillon->scheduleIdleCheck();
    QCoreApplication::processEvents();
    QCOMPARE(counter.calls, 2);
}

void TestQuillonCaptureState::storeEvidenceComment_data()
{
    QTest::addColumn<QString>("evidenceId");
    QTest::addColumn<QString>("comment");
    QTest::addColumn<QString>("stored"); // null: no row
    // How many change signals storing gives, not counting the one from setting the comment.
    QTest::addColumn<int>("changes");

    QTest::newRow("stored trimmed") << EvidenceId << QStringLiteral("  Seen at 10:00  ")
                                    << QStringLiteral("Seen at 10:00") << 1;
    // Holds both kinds of quotes and a piece of SQL. It comes back unchanged only if the text
    // reaches the database as a value and not as part of the statement.
    QTest::newRow("quotes stay text") << EvidenceId << QStringLiteral("it's \"x\"; DROP")
                                      << QStringLiteral("it's \"x\"; DROP") << 1;
    // Three blanks trim to nothing, so no row is written, yet the comment is still cleared and
    // notifies once.
    QTest::newRow("blanks only: cleared, not stored") << EvidenceId << QStringLiteral("   ")
                                                     << QString() << 1;
    // Without an evidence ID there is nothing to attach the comment to: it is dropped, not kept
    // for the next evidence.
    QTest::newRow("no evidence id: cleared") << QString() << QStringLiteral("early note")
                                            << QString() << 1;
    QTest::newRow("no comment: nothing") << EvidenceId << QString() << QString() << 0;
}

// Storing hands the comment over and always leaves the controller's own empty, whether or not a
// row was written.
void TestQuillonCaptureState::storeEvidenceComment()
{
    QFETCH(QString, evidenceId);
    QFETCH(QString, comment);
    QFETCH(QString, stored);
    QFETCH(int, changes);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    fixture.session()->setEvidenceId(evidenceId);
    quillon->setEvidenceComment(comment);
    // Made after the comment is set, so it sees the clearing alone.
    QSignalSpy changed(quillon, &Quillon::evidenceCommentChanged);

    quillon->storeEvidenceComment();

    QCOMPARE(quillon->evidenceComment(), QString());
    QCOMPARE(changed.size(), changes);
    bool ok = false;
    // Read through the sqlite3 program, so the check looks at what is in the database file. Each
    // row comes back as one line, such as "E-20261217-091500000UTC|Seen at 10:00".
    const QStringList rows = runSqlite3(fixture.databasePath(),
                                        QStringLiteral("SELECT Evidence_ID || '|' || Comment "
                                                       "FROM EvidenceMeta"),
                                        &ok);
    // Tells a failed query from an empty result; without it the cases that expect no row would
    // pass on a query that never ran.
    QVERIFY(ok);
    QCOMPARE(rows, stored.isNull() ? QStringList() : QStringList{EvidenceId + '|' + stored});
}

void TestQuillonCaptureState::finalizeCurrentEvidence_data()
{
    QTest::addColumn<QString>("baseline"); // "current", "none" or "older preparation"
    QTest::addColumn<bool>("recorderAccepts");
    QTest::addColumn<QString>("crashedEvidence"); // the renderer-crash notice's evidence
    QTest::addColumn<bool>("finalized");
    QTest::addColumn<QString>("notice"); // part of the crash notice shown when idle

    QTest::newRow("accepted") << "current" << true << QString() << true << QString();
    // The recorder is asked but says no, and its answer becomes the result of the call.
    QTest::newRow("refused") << "current" << false << QString() << false << QString();
    QTest::newRow("no baseline") << "none" << true << QString() << false << QString();
    // This baseline carries generation 1 while the controller stands at 0. The mismatch stops the
    // finalisation before the recorder is asked.
    QTest::newRow("baseline of an older preparation")
        << "older preparation" << true << QString() << false << QString();
    QTest::newRow("crash in this evidence, finalised")
        << "current" << true << EvidenceId << true
        << QStringLiteral("Evidence capture has ended and the data captured before the crash "
                          "was saved.");
    // The crash notice reports how the finalisation went: the same crash gives a "saved" text when
    // it is accepted and a "failed" text when it is refused.
    QTest::newRow("crash in this evidence, refused")
        << "current" << false << EvidenceId << false
        << QStringLiteral("Evidence finalization failed.");
    // The finalised evidence isn't the one that crashed, so its success must not turn the notice
    // into one that says the data was saved.
    QTest::newRow("crash in another evidence keeps its notice")
        << "current" << true << OtherEvidenceId << true
        << QStringLiteral("The page renderer crashed during evidence capture.");
}

// Sets up an optional crash, then the current evidence and its baseline, finalises, and afterwards
// lets the controller become idle to see which notice it shows.
void TestQuillonCaptureState::finalizeCurrentEvidence()
{
    QFETCH(QString, baseline);
    QFETCH(bool, recorderAccepts);
    QFETCH(QString, crashedEvidence);
    QFETCH(bool, finalized);
    QFETCH(QString, notice);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.open();
    BrowserHarness &harness = BrowserHarness::instance();
    // The answer the harness will give, set before anything can ask for a finalisation.
    harness.finalizeEvidenceResult = recorderAccepts;
    EngineTestSupport::View view;
    quillon->startupDiagnosticsFor(view.item());
    // Keeps the controller busy, which holds the crash notice back until releaseCapture() further
    // down.
    quillon->setIsBusy(true);
    quillon->setIsScreenshot(true);
    if (!crashedEvidence.isEmpty()) {
        // The crash is noted while the session is on the crashed evidence and a baseline for it
        // exists. The session moves on to EvidenceId afterwards, so the notice has to remember
        // which evidence it belongs to.
        fixture.session()->setEvidenceId(crashedEvidence);
        harness.baselines.insert(crashedEvidence, baselineOf(crashedEvidence, 0, view.item()));
        quillon->noteRendererCrash(view.item(), 2);
    }
    fixture.session()->setEvidenceId(EvidenceId);
    fixture.session()->setEvidenceType(Enums::EvidenceType::Pageshot);
    if (baseline != QLatin1String("none")) {
        // For "current" this is 0, the controller's own generation; "older preparation" gets 1,
        // which doesn't match.
        const quint64 generation = baseline == QLatin1String("current") ? 0 : 1;
        // Replaces the entry made for the crash when that was in the same evidence.
        harness.baselines.insert(EvidenceId, baselineOf(EvidenceId, generation, view.item()));
    }
    QSignalSpy notices(quillon, &Quillon::rendererCrashMessageRequested);

    QCOMPARE(quillon->finalizeCurrentEvidence(), finalized);
    // The recorder is asked exactly when the baseline is current, even if it then refuses. A
    // missing or mismatched baseline never reaches it.
    QCOMPARE(harness.evidenceFinalizes.size(), baseline == QLatin1String("current") ? 1 : 0);
    if (!harness.evidenceFinalizes.isEmpty()) {
        const BrowserHarness::EvidenceFinalize &call = harness.evidenceFinalizes.constFirst();
        // The addresses, user agents and titles have to be those of baselineOf(), so they come
        // from the prepared baseline and not from the live page, which was never loaded.
        QCOMPARE(QStringList({call.urlLeft, call.urlRight, call.userAgentLeft,
                              call.userAgentRight, call.titleLeft, call.titleRight}),
                 QStringList({"https://left.example/", "https://right.example/", "Agent L",
                              "Agent R", "Left", "Right"}));
        QCOMPARE(call.type, Enums::EvidenceType::Pageshot);
    }

    // The notice waits for the controller to be idle.
    QCoreApplication::processEvents();
    // Events have been processed, but the controller is still busy, so a notice at this point
    // would have come too early.
    QCOMPARE(notices.size(), 0);
    quillon->releaseCapture();
    // That no notice comes is checked after one pass over the events, while an expected one is
    // waited for up to 5 seconds.
    if (notice.isEmpty()) {
        QCoreApplication::processEvents();
        QCOMPARE(notices.size(), 0);
    } else {
        QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 5000);
        QVERIFY2(notices.constFirst().constFirst().toString().contains(notice),
                 qPrintable(notices.constFirst().constFirst().toString()));
    }
}

// Cancelling may happen when no document is loaded, so closing the progress window has to do
// without a root object.
void TestQuillonCaptureState::closePageShotProgressWithoutRootObject()
{
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    // Confirms the starting point: create() alone loads no document.
    QVERIFY(fixture.engine()->rootObjects().isEmpty());
    LogCapture log;
    quillon->closePageShotProgress();
    // Reaches the same closing step by way of the cancel sequence.
    quillon->cancelCapture();
    // Qt logs a warning naming invokeMethod when the call can't be made, so an empty result shows
    // that no call was attempted without a target.
    QVERIFY(log.messagesContaining(QStringLiteral("invokeMethod")).isEmpty());
    QVERIFY(fixture.engine()->rootObjects().isEmpty());
}

void TestQuillonCaptureState::verifyWrittenFile_data()
{
    QTest::addColumn<QString>("entry"); // "file", "empty", "missing", "folder"
    QTest::addColumn<bool>("accepted");

    QTest::newRow("written") << "file" << true;
    QTest::newRow("empty") << "empty" << false;
    QTest::newRow("missing") << "missing" << false;
    QTest::newRow("a folder") << "folder" << false;
}

// A file counts as written if it is a regular file with content. A path that merely exists isn't
// enough, as the empty file and the folder show.
void TestQuillonCaptureState::verifyWrittenFile()
{
    QFETCH(QString, entry);
    QFETCH(bool, accepted);
    QuillonFixture fixture;
    QVERIFY(fixture.isValid());
    Quillon *quillon = fixture.create();
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("E-20261217-091500000UTC.png"));
    if (entry == QLatin1String("folder")) {
        // Makes a folder under the very name of the image, so the path exists without being a
        // file.
        QVERIFY(QDir().mkpath(path));
    } else if (entry != QLatin1String("missing")) {
        // The file object goes out of scope at the end of this branch, which closes it and writes
        // out its 3 bytes before the check. The "empty" case opens it without writing and leaves a
        // file of length 0.
        QFile file(path);
        QVERIFY(file.open(QIODevice::WriteOnly));
        if (entry == QLatin1String("file"))
            QVERIFY(file.write("png") == 3);
    }

    LogCapture log;
    // The second argument names the thing in the report, which then reads "failed to create the
    // screenshot" followed by the path.
    QCOMPARE(quillon->verifyWrittenFile(path, QStringLiteral("the screenshot")), accepted);
    const QStringList reports = log.messagesContaining(
        QStringLiteral("Quillon failed to create the screenshot: ") + path);
    // A rejected file is reported once, and an accepted one leaves no such message.
    QCOMPARE(reports.size(), accepted ? 0 : 1);
}

ENGINE_TEST_MAIN(TestQuillonCaptureState)

#include "tst_quilloncapturestate.moc"
