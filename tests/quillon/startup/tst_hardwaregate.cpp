/*
 * Pins down the start-up hardware check: which machines pass, what the refusal says and which
 * program arguments change the outcome. The gate cases pass hand-made Machine and Minimums values
 * straight to passes(), so their results do not depend on the computer running them. Only the last
 * case calls measure(), and it compares just what can be known in advance.
 */
#include "startup/hardwaregate.h"
#include "startup/startuparguments.h"

#include <QTest>

using Machine = HardwareGate::Machine;
using Minimums = HardwareGate::Minimums;
// Lets the two structs serve as columns of the data table.
Q_DECLARE_METATYPE(Machine)
Q_DECLARE_METATYPE(Minimums)

class TestHardwareGate : public QObject
{
    Q_OBJECT

private slots:
    void gates_data();
    void gates();
    void namesResources();
    void readsArguments_data();
    void readsArguments();
    void skippedCheckSeesTheMinimum();
};

void TestHardwareGate::gates_data()
{
    QTest::addColumn<Machine>("machine");
    QTest::addColumn<Minimums>("minimums");
    QTest::addColumn<bool>("passes");

    // The default limits lie exactly at 4 threads and 7500 MiB, and falling short of one is enough
    // to fail. A memory of 0 means unknown and does not count against the machine, while a hosted
    // session passes with any values, here 1 thread and 1000 MiB.
    const Minimums defaults;
    QTest::newRow("3 threads") << Machine{3, 16000, false} << defaults << false;
    QTest::newRow("7499 MiB") << Machine{8, 7499, false} << defaults << false;
    QTest::newRow("4 threads, 7500 MiB") << Machine{4, 7500, false} << defaults << true;
    QTest::newRow("memory not determined") << Machine{4, 0, false} << defaults << true;
    QTest::newRow("2 threads, 6000 MiB") << Machine{2, 6000, false} << defaults << false;
    QTest::newRow("hosted session") << Machine{1, 1000, true} << defaults << true;
    QTest::newRow("lowered minimums") << Machine{2, 6000, false} << Minimums{2, 6000} << true;
    QTest::newRow("raised minimums") << Machine{8, 16000, false} << Minimums{16, 16000} << false;
}

void TestHardwareGate::gates()
{
    QFETCH(Machine, machine);
    QFETCH(Minimums, minimums);
    QFETCH(bool, passes);
    QCOMPARE(HardwareGate::passes(machine, minimums), passes);
}

void TestHardwareGate::namesResources()
{
    // Memory is shown in whole GB, rounded down: 6000 / 1024 is 5.86, so the text says 5.
    QCOMPARE(HardwareGate::refusalText(Machine{2, 6000, false}),
             QString("Dear User, a minimum of 8GB ram and 4 cores are required to run this "
                     "Application. Your actual resources are: 5 GB ram and 2 cores."));
}

void TestHardwareGate::readsArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("skip");
    QTest::addColumn<QString>("automate");

    // The skip word matches as a prefix and by case. The value of AUTOMATE= is whatever follows
    // the sign, and the last one given wins.
    QTest::newRow("none") << QStringList{"/opt/sablonet"} << false << "";
    QTest::newRow("skip") << QStringList{"/opt/sablonet", "SKIP_HDD_CHECK"} << true << "";
    QTest::newRow("skip prefix") << QStringList{"/opt/sablonet", "SKIP_HDD_CHECK_PLEASE"} << true
                                 << "";
    QTest::newRow("skip in lower case") << QStringList{"/opt/sablonet", "skip_hdd_check"} << false
                                        << "";
    QTest::newRow("automate") << QStringList{"/opt/sablonet", "AUTOMATE=/tmp/run.json"} << false
                              << "/tmp/run.json";
    QTest::newRow("automate empty") << QStringList{"/opt/sablonet", "AUTOMATE="} << false << "";
    QTest::newRow("later automate wins")
        << QStringList{"/opt/sablonet", "AUTOMATE=a.json", "SKIP_HDD_CHECK", "AUTOMATE=b.json"}
        << true << "b.json";
    // Parsing starts at the first list element, so even the program's path is read as an argument.
    QTest::newRow("program path examined") << QStringList{"AUTOMATE=x"} << false << "x";
}

void TestHardwareGate::readsArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, skip);
    QFETCH(QString, automate);

    const StartupArguments parsed = StartupArguments::parse(arguments);
    QCOMPARE(parsed.skipHardwareCheck, skip);
    QCOMPARE(parsed.automate, automate);
}

void TestHardwareGate::skippedCheckSeesTheMinimum()
{
    // A skipped check reports fixed values, 4 threads and 8000 MiB, that meet the default
    // minimums, so passes() needs no special case for it.
    const Machine skipped = HardwareGate::measure(false, true);
    QCOMPARE(skipped.threads, 4);
    QCOMPARE(skipped.memoryMiB, qint64(8000));
    QVERIFY(HardwareGate::passes(skipped, Minimums()));
    const Machine measured = HardwareGate::measure(true, false);
    // Memory is not compared here because it depends on the computer running the test.
    QCOMPARE(measured.threads, QThread::idealThreadCount());
    QVERIFY(measured.hosted);
}

QTEST_GUILESS_MAIN(TestHardwareGate)

#include "tst_hardwaregate.moc"
