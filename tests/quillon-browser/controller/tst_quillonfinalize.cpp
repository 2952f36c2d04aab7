#include "controller/quillon.h"

#include "capture/vevovovir.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include "capturesession.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "sqlite3program.h"
#include "sessionloop.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSignalSpy>
#include <QTest>
#include <QThread>

namespace {

// Taller than the view, shorter than one engine image.
const QByteArray RunPage =
    "<!doctype html><html><head><title>Run page</title></head>"
    "<body style=\"margin:0\"><div style=\"height:1400px;background:#3a6\">run page</div>"
    "</body></html>";
const QByteArray OtherPage =
    "<!doctype html><html><head><title>Other</title></head><body>other</body></html>";
const QString Comment = QStringLiteral("Seen by the investigator");

// The end reasons the controller was asked for, in order, from its audit lines.
QList<int> endReasons(const LogCapture &log)
{
    QList<int> reasons;
    for (const QString &line : log.messagesContaining(QStringLiteral("acquisition_end_requested"))) {
        const int at = line.indexOf(QLatin1String("\"reasonCode\":"));
        if (at >= 0)
            reasons << line.mid(at + 13).section(QLatin1Char(','), 0, 0).section('}', 0, 0).toInt();
    }
    return reasons;
}

// The finishing step's trace stages, in order.
QStringList finishingStages(const LogCapture &log)
{
    QStringList stages;
    for (const QString &line : log.messagesInCategory(QStringLiteral("sablonet.browser.capture"))) {
        const QString stage = line.section(QLatin1Char(' '), 2, 2);
        if (line.startsWith(QLatin1String("ElementAutoscroll "))
            && (stage.startsWith(QLatin1String("native-finalize"))
                || stage.startsWith(QLatin1String("native-just-scroll"))))
            stages << stage;
    }
    return stages;
}

// One engine autoscroll of the left view as the acquisition window starts it:
// the engine's pre-capture notice gives the evidence id, its start gate the
// baseline, and its finishing text reaches the finishing step.
class AutoscrollRun
{
public:
    AutoscrollRun(CaptureSession &session, const LogCapture &log)
        : m_session(session), m_log(log)
    {
    }

    // The evidence id the run captures under.
    QString start(bool screenshots, bool source)
    {
        Vevovovir *engine = m_session.quillon()->vevovovir();
        engine->setAutoScrollParameters(screenshots, source, false, false, false, 1);
        engine->fullPageshot(QVariant::fromValue<QObject *>(m_session.left()), QVariant(),
                             QVariant::fromValue<QObject *>(m_session.grid()));
        // One look at the settled bottom of the page, not fifteen.
        engine->setPageShotRetriesMax(1);
        return m_session.fixture().session()->evidenceId();
    }

    // The gate let the engine start: its baseline is stored.
    bool waitUntilScrolling()
    {
        return CaptureSession::waitFor([this] {
            return !m_log.messagesContaining(QStringLiteral("Autoscroll capture run=")).isEmpty();
        });
    }

    // The finishing step has run to its end and left no nested loop behind.
    bool waitUntilFinished()
    {
        const int ownLevel = QThread::currentThread()->loopLevel() + 1;
        return CaptureSession::waitFor(
            [this, ownLevel] {
                return finishingStages(m_log).contains(QStringLiteral("native-finalize"))
                       && QThread::currentThread()->loopLevel() <= ownLevel;
            },
            180000);
    }

private:
    CaptureSession &m_session;
    const LogCapture &m_log;
};

// The chain-of-custody rows of full page source files (sqlite3).
int fullPageSourceRows(CaptureSession &session)
{
    return sqlite3Value(session.fixture().databasePath(),
                        QStringLiteral("SELECT count(*) FROM ChainOfCustody "
                                       "WHERE Evidence_Filename LIKE '%-FullPageSource.txt';"))
        .toInt();
}

bool isFinalised(const CaptureSession &session, const QString &evidenceId)
{
    return QFileInfo::exists(session.evidenceDirectory() + QLatin1Char('/') + evidenceId
                             + QStringLiteral(".zip"));
}

} // namespace

class TestQuillonFinalize : public QObject
{
    Q_OBJECT

private slots:
    void finishedRun_data();
    void finishedRun();
    void refusedOutputs_data();
    void refusedOutputs();
    void crashNoticeOutcome_data();
    void crashNoticeOutcome();
    void supersededDuringFinalisation_data();
    void supersededDuringFinalisation();
    void scrollOnlyRun();
};

void TestQuillonFinalize::finishedRun_data()
{
    QTest::addColumn<bool>("screenshots");
    QTest::addColumn<bool>("source");
    QTest::addColumn<bool>("autoclose");
    QTest::addColumn<QString>("stop"); // "none", "investigator" or "page changed"
    QTest::addColumn<int>("finalised"); // 1 yes, 0 no, -1 either
    QTest::addColumn<bool>("sessionEnds");

    QTest::newRow("page shot, autoclose") << true << false << true << "none" << 1 << true;
    QTest::newRow("page shot and source") << true << true << false << "none" << 1 << false;
    QTest::newRow("stopped by the investigator, autoclose")
        << true << false << true << "investigator" << -1 << false;
    QTest::newRow("page changed during the run, autoclose")
        << true << true << true << "page changed" << -1 << false;
    QTest::newRow("nothing asked for, autoclose: not finalised")
        << false << false << true << "none" << 0 << true;
}

void TestQuillonFinalize::finishedRun()
{
    QFETCH(bool, screenshots);
    QFETCH(bool, source);
    QFETCH(bool, autoclose);
    QFETCH(QString, stop);
    QFETCH(int, finalised);
    QFETCH(bool, sessionEnds);
    CaptureSession session;
    QVERIFY(session.isValid());
    Quillon *quillon = session.quillon();
    QVERIFY(session.load(session.left(), session.servePage(QStringLiteral("/run"), RunPage)));
    const QUrl other = session.servePage(QStringLiteral("/other"), OtherPage);
    quillon->setAutoclose(autoclose);
    quillon->setEvidenceComment(Comment);
    LogCapture log;
    AutoscrollRun run(session, log);

    const QString evidenceId = run.start(screenshots, source);
    QVERIFY(evidenceId.startsWith(QLatin1String("E-")));
    QVERIFY(quillon->isBusy());
    if (stop != QLatin1String("none")) {
        QVERIFY(run.waitUntilScrolling());
        if (stop == QLatin1String("investigator"))
            quillon->vevovovir()->setPageShotCancelled(true);
        else
            session.left()->setUrl(other);
    }
    if (sessionEnds) {
        // The automatic end quits the session's event loop.
        QCOMPARE(runSessionLoop(180000), 0);
        QCOMPARE(endReasons(log), QList<int>{1});
    } else {
        QVERIFY(run.waitUntilFinished());
        QVERIFY(session.waitUntilIdle());
        QVERIFY(!quillon->isBusy());
        QVERIFY(!quillon->isScreenshot());
        QVERIFY(quillon->canNavigate());
        EngineTestSupport::runEventLoop(200);
        QCOMPARE(endReasons(log), QList<int>());
    }

    if (finalised >= 0)
        QCOMPARE(isFinalised(session, evidenceId), finalised == 1);
    // Only an accepted evidence takes the investigator's comment.
    const bool accepted = isFinalised(session, evidenceId);
    QCOMPARE(session.evidenceComment(evidenceId), accepted ? Comment : QString());
    QCOMPARE(quillon->evidenceComment(), accepted ? QString() : Comment);
    // The run's page source is stored once, as the evidence's full page source.
    if (stop == QLatin1String("none"))
        QCOMPARE(fullPageSourceRows(session), source ? 1 : 0);
    QCOMPARE(finishingStages(log).mid(0, 1), QStringList{QStringLiteral("native-finalize")});
}

void TestQuillonFinalize::refusedOutputs_data()
{
    QTest::addColumn<bool>("screenshots");
    QTest::addColumn<bool>("source");
    QTest::addColumn<QString>("taken"); // the output that exists before the run ends
    QTest::addColumn<QString>("failedStage");
    QTest::addColumn<QString>("critical");

    QTest::newRow("page source taken")
        << false << true << "-FullPageSource.txt" << "native-finalize-source-failed"
        << "Quillon::finalize failed to persist the page source";
    QTest::newRow("evidence package taken")
        << true << false << ".zip" << "native-finalize-evidence-failed"
        << "Quillon::finalize evidence finalization failed";
}

void TestQuillonFinalize::refusedOutputs()
{
    QFETCH(bool, screenshots);
    QFETCH(bool, source);
    QFETCH(QString, taken);
    QFETCH(QString, failedStage);
    QFETCH(QString, critical);
    CaptureSession session;
    QVERIFY(session.isValid());
    Quillon *quillon = session.quillon();
    QVERIFY(session.load(session.left(), session.servePage(QStringLiteral("/run"), RunPage)));
    quillon->setAutoclose(true);
    quillon->setEvidenceComment(Comment);
    LogCapture log;
    AutoscrollRun run(session, log);

    const QString evidenceId = run.start(screenshots, source);
    QVERIFY(run.waitUntilScrolling());
    // Outputs are never replaced: a file already there makes the step fail.
    const QString folder = taken == QLatin1String(".zip")
                               ? session.evidenceDirectory()
                               : session.evidenceDirectory() + '/' + evidenceId;
    QVERIFY(QDir().mkpath(folder));
    QFile blocker(folder + '/' + evidenceId + taken);
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    QVERIFY(blocker.write("kept") == 4);
    blocker.close();
    QVERIFY(run.waitUntilFinished());
    QVERIFY(session.waitUntilIdle());

    QCOMPARE(log.messagesContaining(critical).size(), 1);
    QCOMPARE(finishingStages(log), QStringList({"native-finalize", failedStage,
                                                "native-finalize-cleanup"}));
    QVERIFY(!quillon->isBusy());
    QVERIFY(!quillon->isScreenshot());
    QVERIFY(quillon->canNavigate());
    QCOMPARE(session.evidenceComment(evidenceId), QString());
    QCOMPARE(quillon->evidenceComment(), Comment);
    QFile kept(blocker.fileName());
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("kept"));
    // A failed evidence does not close the session, even with autoclose.
    EngineTestSupport::runEventLoop(200);
    QCOMPARE(endReasons(log), QList<int>());
}

void TestQuillonFinalize::crashNoticeOutcome_data()
{
    QTest::addColumn<bool>("screenshots");
    QTest::addColumn<QString>("notice");

    QTest::newRow("finalised") << true
                               << "Evidence capture has ended and the data captured before the "
                                  "crash was saved.";
    QTest::newRow("nothing asked for: not finalised") << false
                                                      << "Evidence finalization failed.";
}

void TestQuillonFinalize::crashNoticeOutcome()
{
    QFETCH(bool, screenshots);
    QFETCH(QString, notice);
    CaptureSession session;
    QVERIFY(session.isValid());
    Quillon *quillon = session.quillon();
    QVERIFY(session.load(session.left(), session.servePage(QStringLiteral("/run"), RunPage)));
    QSignalSpy notices(quillon, &Quillon::rendererCrashMessageRequested);
    LogCapture log;
    AutoscrollRun run(session, log);

    run.start(screenshots, false);
    QVERIFY(run.waitUntilScrolling());
    // The crash of a captured view while the run goes on; the notice waits
    // for the finishing step.
    quillon->noteRendererCrash(session.left(), 2);
    QVERIFY(run.waitUntilFinished());

    QTRY_COMPARE_WITH_TIMEOUT(notices.size(), 1, 10000);
    const QString shown = notices.constFirst().constFirst().toString();
    QVERIFY2(shown.contains(notice), qPrintable(shown));
}

void TestQuillonFinalize::supersededDuringFinalisation_data()
{
    QTest::addColumn<bool>("endSession");

    QTest::newRow("session ending") << true;
    QTest::newRow("newer evidence") << false;
}

void TestQuillonFinalize::supersededDuringFinalisation()
{
    QFETCH(bool, endSession);
    CaptureSession session;
    QVERIFY(session.isValid());
    Quillon *quillon = session.quillon();
    QVERIFY(session.load(session.left(), session.servePage(QStringLiteral("/run"), RunPage)));
    quillon->setAutoclose(true);
    LogCapture log;
    AutoscrollRun run(session, log);
    const QString newer = QStringLiteral("E-20261217-093000000UTC");
    // The finalisation reports its progress while it serves events: then the
    // investigator ends the session, or a newer capture takes the window.
    bool superseded = false;
    QObject::connect(quillon, &Quillon::busyTextChanged, quillon, [&] {
        if (superseded || !quillon->busyText().startsWith(QLatin1String("Hashing")))
            return;
        superseded = true;
        if (endSession) {
            quillon->endSession(0);
        } else {
            session.fixture().session()->setEvidenceId(newer);
            quillon->setIsBusy(true);
            quillon->setIsScreenshot(true);
            quillon->setCanNavigate(false);
        }
    });

    run.start(true, false);
    if (endSession) {
        QCOMPARE(runSessionLoop(180000), 0);
        QVERIFY(superseded);
        // The ending session owns the window; no automatic end follows.
        QCOMPARE(finishingStages(log), QStringList{QStringLiteral("native-finalize")});
        QCOMPARE(endReasons(log), QList<int>{0});
        return;
    }
    QVERIFY(run.waitUntilFinished());
    QVERIFY(superseded);

    // Nothing visible changes: the newer owner keeps the window.
    QCOMPARE(finishingStages(log), QStringList{QStringLiteral("native-finalize")});
    QVERIFY(quillon->isBusy());
    QVERIFY(quillon->isScreenshot());
    QVERIFY(!quillon->canNavigate());
    EngineTestSupport::runEventLoop(200);
    QCOMPARE(endReasons(log), QList<int>());
    QCOMPARE(session.fixture().session()->evidenceId(), newer);
}

void TestQuillonFinalize::scrollOnlyRun()
{
    CaptureSession session;
    QVERIFY(session.isValid());
    Quillon *quillon = session.quillon();
    QVERIFY(session.load(session.left(), session.servePage(QStringLiteral("/run"), RunPage)));
    quillon->setAutoclose(true);
    // A scroll-only run leaves the capture palette as it was.
    quillon->setIsScreenshot(true);
    quillon->setIsBusy(true);
    quillon->setCanNavigate(false);
    const QString before = session.fixture().session()->evidenceId();
    LogCapture log;
    Vevovovir *engine = quillon->vevovovir();

    engine->setJustScroll(1);
    engine->setAutoScrollParameters(false, false, true, false, false, 0);
    engine->fullPageshot(QVariant::fromValue<QObject *>(session.left()), QVariant(), QVariant());
    QVERIFY(AutoscrollRun(session, log).waitUntilFinished());

    QCOMPARE(finishingStages(log),
             QStringList({"native-finalize", "native-just-scroll-cleanup"}));
    QVERIFY(!quillon->isBusy());
    QVERIFY(quillon->isScreenshot());
    QVERIFY(quillon->canNavigate());
    QCOMPARE(engine->justScroll(), 0);
    QVERIFY(!engine->doExpand());
    QCOMPARE(session.fixture().session()->evidenceId(), before);
    EngineTestSupport::runEventLoop(200);
    QCOMPARE(endReasons(log), QList<int>());
}

ENGINE_TEST_MAIN(TestQuillonFinalize)

#include "tst_quillonfinalize.moc"
