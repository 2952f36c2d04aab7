#include "displayclaim.h"
#include "xvfbserver.h"

#include <QCoreApplication>
#include <QFile>
#include <QProcess>
#include <QTest>

#include <xcb/xcb.h>

#include <cstdio>
#include <fcntl.h>
#include <sys/wait.h>
#include <unistd.h>

namespace {

// Set in the child run under "unshare --net": the number of the parent's display.
const char ChildVariable[] = "DISPLAY_CLAIM_PARENT";
// Far above the numbers the suite's servers take.
constexpr int QuietFrom = 7100;

QString lockPath(int number)
{
    return QStringLiteral("/tmp/.X%1-lock").arg(number);
}

bool displayAccepts(int number)
{
    const QByteArray name = ':' + QByteArray::number(number);
    xcb_connection_t *connection = xcb_connect(name.constData(), nullptr);
    const bool accepted = !xcb_connection_has_error(connection);
    xcb_disconnect(connection);
    return accepted;
}

// In another network namespace: a server of its own while the parent's runs,
// then the parent's display reached from here, as a program started under
// "unshare --net" reaches it.
int runChild(int parent)
{
    int own = -1;
    {
        XvfbServer server;
        QString error;
        if (!server.start(QSize(320, 240), &error)) {
            std::printf("error %s\n", qPrintable(error));
            return 1;
        }
        own = server.displayName().mid(1).toInt();
    }
    std::printf("own %d reached %d\n", own, displayAccepts(parent) ? 1 : 0);
    return 0;
}

} // namespace

class TestDisplayClaim : public QObject
{
    Q_OBJECT

private slots:
    void claimsSkipWhatIsHeld_data();
    void claimsSkipWhatIsHeld();
    void releaseFreesTheNumber();
    void serverOfAnotherNamespaceLeavesTheDisplayAlone();
};

void TestDisplayClaim::claimsSkipWhatIsHeld_data()
{
    QTest::addColumn<QString>("planted");
    QTest::addColumn<bool>("skipped");
    QTest::newRow("a server's socket file") << "socket" << true;
    QTest::newRow("a live process's lock") << "live lock" << true;
    QTest::newRow("the lock of a process that ended") << "dead lock" << false;
}

void TestDisplayClaim::claimsSkipWhatIsHeld()
{
    QFETCH(QString, planted);
    QFETCH(bool, skipped);
    DisplayClaim probe;
    QString error;
    QVERIFY2(probe.claim(QuietFrom, &error), qPrintable(error));
    const int number = probe.number();
    probe.release();
    QString plantedPath = lockPath(number);
    if (planted == "socket") {
        plantedPath = QStringLiteral("/tmp/.X11-unix/X%1").arg(number);
        QVERIFY(QFile(plantedPath).open(QIODevice::WriteOnly));
    } else {
        pid_t holder = getppid();
        if (planted == "dead lock") {
            holder = fork();
            if (holder == 0)
                _exit(0);
            QCOMPARE(waitpid(holder, nullptr, 0), holder);
        }
        QFile lock(plantedPath);
        QVERIFY(lock.open(QIODevice::WriteOnly));
        lock.write(QByteArray::number(holder).rightJustified(10, ' ') + '\n');
    }
    DisplayClaim claim;
    const bool claimed = claim.claim(number, &error);
    if (skipped)
        QFile::remove(plantedPath);
    QVERIFY2(claimed, qPrintable(error));
    QCOMPARE(claim.number() != number, skipped);
    QVERIFY(QFile::exists(lockPath(claim.number())));
}

void TestDisplayClaim::releaseFreesTheNumber()
{
    QString error;
    DisplayClaim first;
    QVERIFY2(first.claim(QuietFrom, &error), qPrintable(error));
    DisplayClaim second;
    QVERIFY2(second.claim(first.number(), &error), qPrintable(error));
    QVERIFY(second.number() > first.number());
    const int number = first.number();
    first.release();
    QVERIFY(!QFile::exists(lockPath(number)));
    DisplayClaim third;
    QVERIFY2(third.claim(number, &error), qPrintable(error));
    QCOMPARE(third.number(), number);
}

// A test that runs itself in a network namespace of its own took a display in use, since
// Xvfb finds a number taken by its abstract socket, which another namespace does not
// see; a program another test started without a network then could not reach its display.
void TestDisplayClaim::serverOfAnotherNamespaceLeavesTheDisplayAlone()
{
    if (geteuid() != 0)
        QSKIP("not root: no network namespace of its own");
    XvfbServer server;
    QString error;
    QVERIFY2(server.start(QSize(320, 240), &error), qPrintable(error));
    const int parent = server.displayName().mid(1).toInt();
    QProcess child;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(ChildVariable, QString::number(parent));
    child.setProcessEnvironment(environment);
    child.start(QStringLiteral("unshare"),
                {QStringLiteral("--net"), QCoreApplication::applicationFilePath()});
    QVERIFY(child.waitForFinished(60000));
    const QString output = QString::fromLocal8Bit(child.readAllStandardOutput()).trimmed();
    if (child.exitCode() != 0 && child.readAllStandardError().contains("unshare"))
        QSKIP("unshare --net was refused");
    QCOMPARE(child.exitCode(), 0);
    const QStringList words = output.split(' ');
    QCOMPARE(words.size(), 4);
    QVERIFY2(words.at(1).toInt() != parent, qPrintable(output));
    QCOMPARE(words.at(3), QStringLiteral("1"));
    QVERIFY(QFile::exists(QStringLiteral("/tmp/.X11-unix/X%1").arg(parent)));
}

int main(int argc, char **argv)
{
    if (qEnvironmentVariableIsSet(ChildVariable))
        return runChild(qEnvironmentVariableIntValue(ChildVariable));
    QCoreApplication app(argc, argv);
    TestDisplayClaim test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_displayclaim.moc"
