/*
 * Builds a CommandGate over plain predicates instead of real workers and checks its answers: which
 * running work refuses a command, what is logged, and whether the case counts as held or free.
 * Each table row packs the running work into a bit mask, and refusals() turns the bits into the
 * gate's five predicates, its export flag and a held case operation. The other two tests start
 * from an idle gate and count its change signals.
 */
#include "controller/commandgate.h"

#include <QSignalSpy>
#include <QTest>

#include <optional>

using Refusal = CommandGate::Refusal;

// Whether a command may start while other work runs: which work refuses it
// first, with which log line, and whether the selected case's files may
// change meanwhile.
class TestCommandGate : public QObject
{
    Q_OBJECT

private slots:
    void refusals_data();
    void refusals();
    void heldCaseOperationsNest();
    void exportSignalsOnChangeOnly();
};

namespace {

// Distinct bits, so that a row can combine them: CaseFiles | Cleanup is 24. Export and
// CaseOperation reach the gate through its own methods, the other five through predicates.
enum Busy {
    Export = 1,
    Integrity = 2,
    Capture = 4,
    CaseFiles = 8,
    Cleanup = 16,
    Browser = 32,
    CaseOperation = 64,
};

} // namespace

void TestCommandGate::refusals_data()
{
    QTest::addColumn<int>("busy");
    QTest::addColumn<Refusal>("refused");
    // Differs from refused in the review cleanup row alone, as refuse() lets that work pass.
    QTest::addColumn<Refusal>("refusedDuringCleanup");
    QTest::addColumn<QString>("logged");
    // Not the opposite of caseFree: an export leaves both false.
    QTest::addColumn<bool>("caseHeld");
    QTest::addColumn<bool>("caseFree");

    const QString none;
    QTest::newRow("nothing runs") << 0 << Refusal::None << Refusal::None << none << false << true;
    QTest::newRow("evidence export")
        << int(Export) << Refusal::EvidenceExport << Refusal::EvidenceExport
        << "Evidence export still running; request rejected" << false << false;
    QTest::newRow("integrity run")
        << int(Integrity) << Refusal::IntegrityRun << Refusal::IntegrityRun
        << "Integrity verification still running; request rejected" << true << false;
    QTest::newRow("capture starting")
        << int(Capture) << Refusal::CaptureStartup << Refusal::CaptureStartup
        << "Acquisition capture startup is still completing; request rejected" << false << false;
    // The case files set their own context while they work.
    QTest::newRow("case file operation")
        << int(CaseFiles) << Refusal::CaseFileOperation << Refusal::CaseFileOperation
        << "Case file operation still running; request rejected" << false << true;
    QTest::newRow("review cleanup")
        << int(Cleanup) << Refusal::None << Refusal::ReviewCleanup
        << "Blocked operation while acquisition review cleanup is running" << true << false;
    // Commands go on while the browser runs or a case operation is held.
    QTest::newRow("browser running")
        << int(Browser) << Refusal::None << Refusal::None << none << true << false;
    QTest::newRow("case operation")
        << int(CaseOperation) << Refusal::None << Refusal::None << none << true << false;
    QTest::newRow("export before integrity")
        << (Export | Integrity) << Refusal::EvidenceExport << Refusal::EvidenceExport
        << "Evidence export still running; request rejected" << true << false;
    // Capture refuses first, while the hold comes from the cleanup.
    QTest::newRow("capture before case files and cleanup")
        << (Capture | CaseFiles | Cleanup) << Refusal::CaptureStartup << Refusal::CaptureStartup
        << "Acquisition capture startup is still completing; request rejected" << true << false;
    QTest::newRow("case files before cleanup")
        << (CaseFiles | Cleanup) << Refusal::CaseFileOperation << Refusal::CaseFileOperation
        << "Case file operation still running; request rejected" << true << false;
}

void TestCommandGate::refusals()
{
    QFETCH(int, busy);
    QFETCH(Refusal, refused);
    QFETCH(Refusal, refusedDuringCleanup);
    QFETCH(QString, logged);
    QFETCH(bool, caseHeld);
    QFETCH(bool, caseFree);
    // Makes one predicate per bit. With busy at 24, is(Cleanup) tests 24 & 16 and says true,
    // is(Capture) tests 24 & 4 and says false. The gate takes them by position.
    const auto is = [busy](Busy kind) { return [busy, kind] { return (busy & kind) != 0; }; };
    CommandGate gate({is(Integrity), is(Capture), is(CaseFiles), is(Cleanup), is(Browser)});
    gate.setEvidenceExportRunning(busy & Export);
    // Filled only if the row asks for it. Declared after the gate, the guard is destroyed first,
    // so its release still finds a living gate.
    std::optional<QScopeGuard<std::function<void()>>> held;
    if (busy & CaseOperation)
        held.emplace(gate.holdCaseOperation());

    // QTest wants the whole text, must be told before the call, and fails the test if the message
    // never comes. One registration covers one message, so the second refusal below needs its own.
    const QByteArray line = (logged + QStringLiteral(" closeCase")).toUtf8();
    if (refused != Refusal::None)
        QTest::ignoreMessage(QtWarningMsg, line.constData());
    QCOMPARE(gate.refuse("closeCase"), refused);
    if (refusedDuringCleanup != Refusal::None)
        QTest::ignoreMessage(QtWarningMsg, line.constData());
    QCOMPARE(gate.refuseDuringReviewCleanup("closeCase"), refusedDuringCleanup);
    QCOMPARE(gate.caseHeld(), caseHeld);
    QCOMPARE(gate.caseFree(), caseFree);
}

void TestCommandGate::heldCaseOperationsNest()
{
    const auto idle = [] { return false; };
    CommandGate gate({idle, idle, idle, idle, idle});
    QSignalSpy changed(&gate, &CommandGate::caseOperationRunningChanged);
    {
        const auto outer = gate.holdCaseOperation();
        {
            const auto inner = gate.holdCaseOperation();
            QVERIFY(gate.caseHeld());
        }
        // The inner operation's end leaves the outer one running.
        QVERIFY(gate.caseHeld());
        QVERIFY(!gate.caseFree());
    }
    QVERIFY(!gate.caseHeld());
    QVERIFY(gate.caseFree());
    // One signal per start and per end: outer start, inner start, inner end, outer end. The held
    // state itself changes just twice.
    QCOMPARE(changed.count(), 4);
}

void TestCommandGate::exportSignalsOnChangeOnly()
{
    const auto idle = [] { return false; };
    CommandGate gate({idle, idle, idle, idle, idle});
    QSignalSpy changed(&gate, &CommandGate::evidenceExportRunningChanged);
    // No export runs yet, so this is no change; the count goes 0, 1, 1, 2 over the four calls.
    gate.setEvidenceExportRunning(false);
    gate.setEvidenceExportRunning(true);
    gate.setEvidenceExportRunning(true);
    QVERIFY(gate.evidenceExportRunning());
    gate.setEvidenceExportRunning(false);
    QCOMPARE(changed.count(), 2);
}

// A core application is enough, as nothing here opens a window.
QTEST_GUILESS_MAIN(TestCommandGate)
#include "tst_commandgate.moc"
