#include "childtie.h"
#include "tiedprocess.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QScopeGuard>
#include <QTest>

#include <csignal>
#include <cstdio>
#include <unistd.h>

namespace {

// Set in the test's own child: how it starts the program it must not outlive.
const char ChildVariable[] = "CHILD_TIE_WAY";
constexpr int ChildStartMs = 30000;
constexpr int EndMs = 10000;

// In the child: starts a long sleep the given way, says so and waits for its
// own end.
int runChild(const QByteArray &way)
{
    TiedProcess forked;
    QProcess started;
    if (way == "forked") {
        if (!forked.start({QByteArrayLiteral("sleep"), QByteArrayLiteral("600")}))
            return 1;
    } else {
        tieToThisProcess(started);
        started.start(QStringLiteral("sleep"), {QStringLiteral("600")});
        if (!started.waitForStarted())
            return 1;
    }
    std::printf("started\n");
    std::fflush(stdout);
    pause();
    return 0;
}

// The process runs and is not a zombie waiting for its parent.
bool running(qint64 pid)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    const QByteArray line = stat.readAll();
    const qsizetype state = line.lastIndexOf(')') + 2;
    return state < line.size() && line.at(state) != 'Z' && line.at(state) != 'X';
}

QByteArray commandOf(qint64 pid)
{
    QFile command(QStringLiteral("/proc/%1/comm").arg(pid));
    return command.open(QIODevice::ReadOnly) ? command.readAll().trimmed() : QByteArray();
}

// The one program the child started.
qint64 programOf(qint64 pid)
{
    QFile children(QStringLiteral("/proc/%1/task/%1/children").arg(pid));
    if (!children.open(QIODevice::ReadOnly))
        return 0;
    return children.readAll().trimmed().split(' ').first().toLongLong();
}

} // namespace

class TestChildTie : public QObject
{
    Q_OBJECT

private slots:
    void endsWithAKilledTest_data();
    void endsWithAKilledTest();
};

void TestChildTie::endsWithAKilledTest_data()
{
    QTest::addColumn<QByteArray>("way");
    QTest::newRow("forked before the application") << QByteArrayLiteral("forked");
    QTest::newRow("QProcess") << QByteArrayLiteral("qprocess");
}

// A test killed at its time-out left the browser it started running, holding
// the lock table every later test needed.
void TestChildTie::endsWithAKilledTest()
{
    QFETCH(QByteArray, way);
    QProcess test;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildVariable, QString::fromLatin1(way));
    test.setProcessEnvironment(environment);
    test.start(QCoreApplication::applicationFilePath(), {});
    QVERIFY(test.waitForStarted(ChildStartMs));
    QVERIFY(test.waitForReadyRead(ChildStartMs));
    QCOMPARE(test.readLine().trimmed(), QByteArrayLiteral("started"));
    const qint64 program = programOf(test.processId());
    QVERIFY(program > 0);
    const auto cleanUp = qScopeGuard([program] {
        if (running(program))
            ::kill(pid_t(program), SIGKILL);
    });
    // Once it runs the program: a child still between fork and exec gives up
    // by itself when its parent is gone.
    QTRY_COMPARE_WITH_TIMEOUT(commandOf(program), QByteArrayLiteral("sleep"), ChildStartMs);
    ::kill(pid_t(test.processId()), SIGKILL);
    QVERIFY(test.waitForFinished(EndMs));
    QTRY_VERIFY_WITH_TIMEOUT(!running(program), EndMs);
}

int main(int argc, char **argv)
{
    const QByteArray way = qgetenv(ChildVariable);
    QCoreApplication app(argc, argv);
    if (!way.isEmpty())
        return runChild(way);
    TestChildTie test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_childtie.moc"
