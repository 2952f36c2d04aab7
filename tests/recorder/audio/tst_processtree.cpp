#include "audio/processtree.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <unistd.h>

// Which processes a window capture's sound may come from: the window's
// process and its descendants, found by the parent links of /proc.
class TestProcessTree : public QObject
{
    Q_OBJECT

private slots:
    void descendantsBelongAndOthersDoNot();
};

void TestProcessTree::descendantsBelongAndOthersDoNot()
{
    // A child that starts a grandchild and waits for it.
    QProcess child;
    child.start(QStringLiteral("sh"), {QStringLiteral("-c"),
                                       QStringLiteral("sleep 60 & echo $!; wait")});
    QVERIFY(child.waitForStarted());
    QVERIFY(QTest::qWaitFor([&] { return child.canReadLine(); }, 30000));
    const auto grandchild = quint32(child.readLine().trimmed().toUInt());
    const auto self = quint32(QCoreApplication::applicationPid());
    const auto childPid = quint32(child.processId());
    QVERIFY(grandchild > 0);

    QVERIFY(isInProcessTree(self, self));
    QVERIFY(isInProcessTree(childPid, self));
    QVERIFY(isInProcessTree(grandchild, self));
    QVERIFY(isInProcessTree(grandchild, childPid));
    QVERIFY(!isInProcessTree(self, childPid));
    QVERIFY(!isInProcessTree(quint32(getppid()), self));
    QVERIFY(!isInProcessTree(1, self));
    QVERIFY(!isInProcessTree(0, self));

    child.kill();
    QVERIFY(child.waitForFinished());
    ::kill(pid_t(grandchild), SIGKILL);
    // Gone: no parent link leads anywhere.
    QVERIFY(QTest::qWaitFor([&] { return !isInProcessTree(grandchild, self); }, 30000));
}

QTEST_GUILESS_MAIN(TestProcessTree)
#include "tst_processtree.moc"
