#include "workspace/processtree.h"

#include <QProcess>
#include <QTest>

#include <algorithm>

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

using Table = ProcessTree::Table;
using Ids = QList<qint64>;

class TestProcessTree : public QObject
{
    Q_OBJECT

private slots:
    void members_data();
    void members();
    void systemTableHoldsThisProcess();
    void membersIncludeARunningChild();
    void endedProcessesAreNotRunning();
    void privateBytesOfThisProcess();
};

void TestProcessTree::members_data()
{
    QTest::addColumn<Table>("table");
    QTest::addColumn<Ids>("expected");

    QTest::newRow("alone") << Table{{100, 1}, {200, 1}} << Ids{100};
    QTest::newRow("children and grandchildren")
        << Table{{100, 1}, {103, 100}, {101, 100}, {105, 101}, {104, 103}, {200, 1}, {201, 200}}
        << Ids{100, 101, 103, 104, 105};
    // A reused id: the root's recorded parent is its own grandchild.
    QTest::newRow("parent loop through the root")
        << Table{{100, 102}, {101, 100}, {102, 101}, {103, 102}} << Ids{100, 101, 102, 103};
    QTest::newRow("root its own parent") << Table{{100, 100}, {101, 100}} << Ids{100, 101};
    // Read while an id was reused: the same id under two parents of the tree.
    QTest::newRow("id listed twice")
        << Table{{100, 1}, {101, 100}, {102, 100}, {102, 101}} << Ids{100, 101, 102};
    QTest::newRow("id 0 skipped") << Table{{100, 1}, {0, 100}, {101, 100}} << Ids{100, 101};
}

void TestProcessTree::members()
{
    QFETCH(Table, table);
    QFETCH(Ids, expected);

    int reads = 0;
    const ProcessTree tree([&] {
        ++reads;
        return table;
    });
    QCOMPARE(tree.members(100), expected);
    QCOMPARE(reads, 1);
}

void TestProcessTree::systemTableHoldsThisProcess()
{
    const Table table = ProcessTree::systemTable();
    const auto self =
        std::find_if(table.cbegin(), table.cend(),
                     [](const ProcessTree::Process &p) { return p.id == ::getpid(); });
    QVERIFY(self != table.cend());
    QCOMPARE(self->parentId, qint64(::getppid()));
}

void TestProcessTree::membersIncludeARunningChild()
{
    // cat stays until its standard input ends.
    QProcess child;
    child.start(QStringLiteral("cat"), {});
    QVERIFY(child.waitForStarted());
    const Ids ids = ProcessTree().members(::getpid());
    QVERIFY(ids.contains(::getpid()));
    QVERIFY(ids.contains(child.processId()));
    QVERIFY(ProcessTree::isRunning(child.processId()));
    child.closeWriteChannel();
    QVERIFY(child.waitForFinished());
}

void TestProcessTree::endedProcessesAreNotRunning()
{
    QVERIFY(ProcessTree::isRunning(::getpid()));
    const pid_t child = ::fork();
    if (child == 0)
        ::_exit(0);
    QVERIFY(child > 0);
    // Waits for the end but leaves the child a zombie.
    siginfo_t info{};
    QCOMPARE(::waitid(P_PID, id_t(child), &info, WEXITED | WNOWAIT), 0);
    QVERIFY(!ProcessTree::isRunning(child));
    QCOMPARE(::waitpid(child, nullptr, 0), child);
    QVERIFY(!ProcessTree::isRunning(child));
    QVERIFY(!ProcessTree::privateBytes(child));
}

void TestProcessTree::privateBytesOfThisProcess()
{
    const std::optional<quint64> bytes = ProcessTree::privateBytes(::getpid());
    QVERIFY(bytes);
    QVERIFY(*bytes > 0);
}

QTEST_GUILESS_MAIN(TestProcessTree)
#include "tst_processtreereader.moc"
