#include "crash/crashmonitorlauncher.h"

#include "inheriteddescriptorprobe.h"

#include <QTemporaryDir>
#include <QTest>

class TestCrashMonitorLauncher : public QObject
{
    Q_OBJECT

private slots:
    void monitorHoldsOnlyItsReadyPipe();
};

// The monitor outlives the program: of its descriptors it keeps none but the
// standard three and the pipe it reports its readiness through.
void TestCrashMonitorLauncher::monitorHoldsOnlyItsReadyPipe()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const InheritedDescriptorProbe probe(dir.path());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    // The stand-in ends without the ready byte: its pipe closes at once.
    const CrashMonitorLauncher::Result result =
        CrashMonitorLauncher::start(probe.tool(), dir.path(), {}, 30000);
    QVERIFY(result.started);
    QVERIFY(!result.ready);
    QVERIFY(probe.recorded());
    const QStringList inherited = probe.inherited();
    QCOMPARE(inherited.size(), 1);
    QVERIFY2(inherited.first().contains(QLatin1String(" -> pipe:[")),
             qPrintable(inherited.first()));
}

QTEST_GUILESS_MAIN(TestCrashMonitorLauncher)
#include "tst_crashmonitorlauncher.moc"
