/*
 * Checks RendererMemorySample::read against live processes, whose exact figures nobody can know
 * beforehand and which are therefore held to bounds and growth, and against a temporary folder
 * laid out like /proc, where exact byte counts can be demanded. Qt Test pairs a function with the
 * one of the same name plus _data and runs it once per row. The tests share no state. Process and
 * system figures are judged apart, because a failed process read must still deliver the system
 * ones.
 */
#include "controller/profiles/renderermemory.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <cstring>
#include <vector>

// Memory figures of a process and of the system, read from the real /proc and
// from proc-like folders that show the edge cases a live system rarely does.
class TestRendererMemory : public QObject
{
    Q_OBJECT

private slots:
    void readsThisProcessAndFollowsItsGrowth();
    void endedProcessGivesItsErrno();
    void pidOutOfRange_data();
    void pidOutOfRange();
    void procFiles_data();
    void procFiles();
};

void TestRendererMemory::readsThisProcessAndFollowsItsGrowth()
{
    const qint64 pid = QCoreApplication::applicationPid();
    const RendererMemorySample before = RendererMemorySample::read(pid);
    QVERIFY(before.ok);
    QCOMPARE(before.pid, pid);
    QCOMPARE(before.errorCode, 0u);
    QVERIFY(before.workingSetBytes > 0);
    QVERIFY(before.peakWorkingSetBytes >= before.workingSetBytes);
    // The peak commit is the peak of the address space (VmPeak in procFiles), which is never
    // smaller than the resident part of it.
    QVERIFY(before.peakCommitBytes >= before.workingSetBytes);
    QVERIFY(before.systemAvailable);
    QVERIFY(before.systemTotalPhysicalBytes > before.systemAvailablePhysicalBytes);
    QVERIFY(before.systemAvailablePhysicalBytes > 0);
    // Available commit is the limit less what is committed, cut off at zero, so it cannot exceed
    // the limit.
    QVERIFY(before.systemCommitLimitBytes >= before.systemAvailableCommitBytes);

    // 64 MiB of touched heap is private memory of this process, in bytes.
    constexpr quint64 grown = 64ull * 1024 * 1024;
    std::vector<char> block(grown);
    // The pages have to be written to: address space alone counts neither as resident nor as
    // anonymous memory.
    std::memset(block.data(), 1, block.size());
    const RendererMemorySample after = RendererMemorySample::read(pid);
    QVERIFY(after.ok);
    // Asks for nine tenths of the block, 60397977 of 67108864 bytes, which leaves room for pages
    // the process gives up between the samples. Adding to the old value instead of subtracting it
    // keeps the unsigned numbers from wrapping if the figure shrank.
    QVERIFY2(after.privateBytes >= before.privateBytes + grown * 9 / 10,
             qPrintable(QStringLiteral("%1 -> %2")
                            .arg(before.privateBytes)
                            .arg(after.privateBytes)));
    QVERIFY(after.workingSetBytes >= before.workingSetBytes + grown * 9 / 10);
    // Reading the block after the second sample keeps it in use until then.
    QVERIFY(block.back() == 1);
}

void TestRendererMemory::endedProcessGivesItsErrno()
{
    QProcess child;
    child.start(QStringLiteral("/bin/sleep"), {QStringLiteral("600")});
    QVERIFY(child.waitForStarted(30000));
    // The pid has to be taken while the child runs, as QProcess reports 0 afterwards.
    const qint64 pid = child.processId();
    QVERIFY(RendererMemorySample::read(pid).ok);
    child.kill();
    // Waiting also reaps the child. Until then it would be a zombie that still has its status
    // file, and the error would be ESRCH as in the zombie row of procFiles, not ENOENT.
    QVERIFY(child.waitForFinished(30000));

    const RendererMemorySample gone = RendererMemorySample::read(pid);
    QVERIFY(!gone.ok);
    QCOMPARE(gone.errorCode, quint32(ENOENT));
    QCOMPARE(gone.workingSetBytes, 0u);
    QVERIFY(gone.systemAvailable);
}

void TestRendererMemory::pidOutOfRange_data()
{
    QTest::addColumn<qint64>("pid");
    QTest::newRow("zero") << qint64(0);
    QTest::newRow("negative") << qint64(-5);
    // This is 2 to the power of 32, which becomes 0 when cut to 32 bits; the sample must refuse it
    // and still report the full value as its pid.
    QTest::newRow("above 32 bits") << qint64(4294967296);
}

void TestRendererMemory::pidOutOfRange()
{
    QFETCH(qint64, pid);
    const RendererMemorySample sample = RendererMemorySample::read(pid);
    QVERIFY(!sample.ok);
    QCOMPARE(sample.errorCode, quint32(EINVAL));
    QCOMPARE(sample.pid, pid);
    QVERIFY(sample.systemAvailable);
}

void TestRendererMemory::procFiles_data()
{
    QTest::addColumn<QByteArray>("status");
    QTest::addColumn<QByteArray>("meminfo");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<quint32>("errorCode");
    QTest::addColumn<quint64>("privateBytes");
    QTest::addColumn<bool>("systemAvailable");
    QTest::addColumn<quint64>("availableCommit");

    // Private bytes are RssAnon plus VmSwap: 150 + 10 = 160 kB, with a kB of 1024 bytes, so
    // 163840. VmRSS is larger because it also counts pages that are not anonymous.
    const QByteArray status = "Name:\tQtWebEngineProc\nVmPeak:\t  900 kB\nVmHWM:\t   300 kB\n"
                              "VmRSS:\t   200 kB\nRssAnon:\t   150 kB\nVmSwap:\t    10 kB\n";
    const QByteArray meminfo = "MemTotal:  8000 kB\nMemFree:  100 kB\nMemAvailable:  4000 kB\n"
                               "CommitLimit:  6000 kB\nCommitted_AS:  2500 kB\n";
    // Available commit is CommitLimit less Committed_AS: 6000 - 2500 = 3500 kB.
    QTest::newRow("complete") << status << meminfo << true << 0u << quint64(160 * 1024) << true
                              << quint64(3500 * 1024);
    // With 9000 kB committed against a limit of 6000 the difference is negative; the result must
    // be 0 instead of a huge wrapped number, and the system part still counts as available.
    QByteArray overcommitted = meminfo;
    overcommitted.replace("2500", "9000");
    QTest::newRow("overcommitted system") << status << overcommitted << true << 0u
                                          << quint64(160 * 1024) << true << quint64(0);
    // A zombie keeps its status file but no memory lines.
    QTest::newRow("zombie") << QByteArray("Name:\tQtWebEngineProc\nState:\tZ (zombie)\n")
                            << meminfo << false << quint32(ESRCH) << quint64(0) << true
                            << quint64(3500 * 1024);
    // Without the Committed_AS key the whole system part is unavailable, although the other keys
    // are there. The process part does not depend on it and stays ok with error 0.
    QByteArray noCommit = meminfo;
    noCommit.replace("Committed_AS", "Committed");
    QTest::newRow("meminfo without commit") << status << noCommit << true << 0u
                                            << quint64(160 * 1024) << false << quint64(0);
}

void TestRendererMemory::procFiles()
{
    QFETCH(QByteArray, status);
    QFETCH(QByteArray, meminfo);
    QFETCH(bool, ok);
    QFETCH(quint32, errorCode);
    QFETCH(quint64, privateBytes);
    QFETCH(bool, systemAvailable);
    QFETCH(quint64, availableCommit);

    QTemporaryDir proc;
    QVERIFY(proc.isValid());
    QVERIFY(QDir(proc.path()).mkpath(QStringLiteral("4321")));
    QFile statusFile(proc.filePath(QStringLiteral("4321/status")));
    QVERIFY(statusFile.open(QIODevice::WriteOnly));
    statusFile.write(status);
    // Closing writes out what QFile has buffered; the sample opens the file by its path and would
    // otherwise miss it.
    statusFile.close();
    QFile meminfoFile(proc.filePath(QStringLiteral("meminfo")));
    QVERIFY(meminfoFile.open(QIODevice::WriteOnly));
    meminfoFile.write(meminfo);
    meminfoFile.close();

    // The second argument takes the place of /proc, so no process 4321 needs to exist.
    const RendererMemorySample sample = RendererMemorySample::read(4321, proc.path());
    QCOMPARE(sample.ok, ok);
    QCOMPARE(sample.errorCode, errorCode);
    QCOMPARE(sample.privateBytes, privateBytes);
    QCOMPARE(sample.systemAvailable, systemAvailable);
    QCOMPARE(sample.systemAvailableCommitBytes, availableCommit);
    // On failure only the error code and zero private bytes are demanded, so the remaining process
    // figures are compared for good samples alone.
    if (ok) {
        QCOMPARE(sample.workingSetBytes, quint64(200 * 1024));
        QCOMPARE(sample.peakWorkingSetBytes, quint64(300 * 1024));
        QCOMPARE(sample.peakCommitBytes, quint64(900 * 1024));
    }
    if (systemAvailable) {
        QCOMPARE(sample.systemTotalPhysicalBytes, quint64(8000 * 1024));
        QCOMPARE(sample.systemAvailablePhysicalBytes, quint64(4000 * 1024));
        QCOMPARE(sample.systemCommitLimitBytes, quint64(6000 * 1024));
    }
}

QTEST_GUILESS_MAIN(TestRendererMemory)
#include "tst_renderermemory.moc"
