#include "killdriver.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonObject>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <optional>

namespace {

constexpr int KillCount = 20;

// The evidence paths the child names before it starts finalising.
struct Plan
{
    QString directory;
    QString archive;
    QString finalArchive;
    QString database;
};

std::optional<Plan> readPlan(const QString &work)
{
    const QJsonObject plan = readChildPlan(work);
    if (plan.isEmpty())
        return std::nullopt;
    return Plan{plan.value(QLatin1String("directory")).toString(),
                plan.value(QLatin1String("archive")).toString(),
                plan.value(QLatin1String("finalArchive")).toString(),
                plan.value(QLatin1String("database")).toString()};
}

ChildCommand childCommand(const QString &work)
{
    return childInFolder(QStringLiteral(FINALIZATION_CHILD_PATH), {work}, work);
}

// Kills the child once it has been finalising for delayMs (never, when
// negative). finalizingMs receives how long it finalised.
KilledRun runChild(const QString &work, qint64 delayMs, qint64 *finalizingMs = nullptr)
{
    return runAndKillAfterFile(childCommand(work), work + QStringLiteral("/plan.json"), delayMs,
                               finalizingMs);
}

} // namespace

// A browser killed with SIGKILL anywhere in a finalisation leaves no file
// under a final archive name that fails its test, keeps the evidence
// directory unless the final package was made, and a database that opens.
// The killing moments are random; the seed is printed and can be given in
// FINALIZATION_KILL_SEED to repeat a run.
class TestFinalizationKill : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void completeRunSealsTheEvidence();
    void killedAnywhereLeavesNothingBroken();

private:
    void checkLeftState(const QString &work, const QString &moment);

    QTemporaryDir m_dir;
    qint64 m_finalizationMs = 0;
};

void TestFinalizationKill::initTestCase()
{
    QVERIFY(m_dir.isValid());
}

void TestFinalizationKill::checkLeftState(const QString &work, const QString &moment)
{
    const std::optional<Plan> plan = readPlan(work);
    QVERIFY2(plan, qPrintable(moment));
    for (const QString &archive : {plan->archive, plan->finalArchive}) {
        if (QFileInfo::exists(archive))
            QVERIFY2(sevenZip({QStringLiteral("t"), archive}) == 0,
                     qPrintable(moment + QStringLiteral(": ") + archive));
    }
    if (!QFileInfo::exists(plan->directory)) {
        QVERIFY2(QFileInfo(plan->finalArchive).isFile(), qPrintable(moment));
        QVERIFY2(QFileInfo(plan->archive).isFile(), qPrintable(moment));
    }
    // Opened as the next session opens it, so that a hot journal is rolled back.
    bool ok = false;
    const QStringList check = runSqlite3(
        plan->database,
        QStringLiteral("PRAGMA integrity_check; SELECT COUNT(*) FROM ChainOfCustody;"), &ok,
        false);
    QVERIFY2(ok, qPrintable(moment));
    QCOMPARE(check.value(0), QStringLiteral("ok"));
    QVERIFY2(check.value(1).toInt() > 0, qPrintable(moment));
}

void TestFinalizationKill::completeRunSealsTheEvidence()
{
    const QString work = m_dir.filePath(QStringLiteral("complete"));
    QVERIFY(QDir().mkpath(work));
    const KilledRun run = runChild(work, -1, &m_finalizationMs);
    QVERIFY2(run.finished && run.exitCode == 0, run.output.right(4000).constData());
    const std::optional<Plan> plan = readPlan(work);
    QVERIFY(plan);
    QVERIFY(!QFileInfo::exists(plan->directory));
    checkLeftState(work, QStringLiteral("complete run"));
    qInfo("finalisation took %lld ms", m_finalizationMs);
}

void TestFinalizationKill::killedAnywhereLeavesNothingBroken()
{
    QVERIFY2(m_finalizationMs > 0, "the complete run must pass first");
    QRandomGenerator generator(killMomentSeed("FINALIZATION_KILL_SEED"));
    int killed = 0;
    int packaged = 0;
    for (int i = 0; i < KillCount; ++i) {
        const qint64 delayMs = generator.bounded(qint64(m_finalizationMs));
        const QString moment = QStringLiteral("kill %1 after %2 ms").arg(i).arg(delayMs);
        const QString work = m_dir.filePath(QStringLiteral("kill-%1").arg(i));
        QVERIFY(QDir().mkpath(work));
        const KilledRun run = runChild(work, delayMs);
        QVERIFY2(run.started && !run.timedOut, qPrintable(moment));
        QVERIFY2(run.killed || run.exitCode == 0, run.output.right(4000).constData());
        killed += run.killed ? 1 : 0;
        checkLeftState(work, moment);
        if (QTest::currentTestFailed())
            return;
        packaged += QFileInfo::exists(readPlan(work)->finalArchive) ? 1 : 0;
        QDir(work).removeRecursively();
    }
    qInfo("%d of %d runs killed, %d left a final package", killed, KillCount, packaged);
    QVERIFY2(killed > 0, "no run was killed");
}

QTEST_GUILESS_MAIN(TestFinalizationKill)
#include "tst_finalizationkill.moc"
