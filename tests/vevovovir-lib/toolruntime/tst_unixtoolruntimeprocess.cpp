// Tool processes: the one way the runtime starts outside programs, with its
// environment, its failures and its time-out.
#include "inheriteddescriptorprobe.h"
#include "toolruntimefolder.h"

#include "foundation/childprocessenvironment.h"
#include "toolruntime/unixtoolruntime.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

// Also the start of the expected messages in failures_data(), because a failure begins with the
// program's path.
const QString Shell = QStringLiteral("/bin/sh");

// Runs one line of shell through runTool(). An empty working folder means the current one, and the
// default limit of 30 seconds is long enough not to matter in tests that are not about time.
QByteArray shell(const QString &script, const QString &workingDir = QString(),
                 int timeoutMs = 30000)
{
    return UnixToolRuntime::runTool(Shell, {QStringLiteral("-c"), script}, workingDir,
                                    timeoutMs);
}

} // namespace

// These tests start real processes, mostly /bin/sh, and judge them by the returned output or the
// failure text. Those that change the environment do so for the whole test program, so they undo
// it before comparing.
class TestUnixToolRuntimeProcess : public QObject
{
    Q_OBJECT

private slots:
    void returnsStandardOutputOnly();
    void failures_data();
    void failures();
    void missingProgramCannotStart();
    void timedOutChildIsKilled();
    void childEnvironment();
    void libraryFolderIsSearchedFirst();
    void startsInTheWorkingFolder();
    void childHoldsOnlyStandardDescriptors();
};

void TestUnixToolRuntimeProcess::returnsStandardOutputOnly()
{
    // The doubled backslash reaches the shell as \n, which printf turns into a line break. Text on
    // standard error does not make a successful run fail, and it is not in the result.
    QCOMPARE(shell(QStringLiteral("printf 'out\\n'; echo warning >&2")), QByteArray("out\n"));
    // No output is a valid result and not a failure.
    QCOMPARE(shell(QStringLiteral("true")), QByteArray());
}

// The failure names the program and carries its standard error untrimmed.
void TestUnixToolRuntimeProcess::failures_data()
{
    QTest::addColumn<QString>("script");
    QTest::addColumn<QString>("message");

    // "partial" went to standard output and must not appear in the message.
    QTest::newRow("exit code 1") << "echo partial; printf 'bad archive\\n' >&2; exit 1"
                                 << Shell + ": bad archive\n";
    // Without any error text the message still ends in the colon and the space.
    QTest::newRow("exit code 2, silent") << "exit 2" << Shell + ": ";
    // The shell expands $$ to its own process id and so ends itself by a signal, without an exit
    // code. The message has the same form as for an exit code.
    QTest::newRow("crash") << "echo dying >&2; kill -SEGV $$" << Shell + ": dying\n";
}

void TestUnixToolRuntimeProcess::failures()
{
    QFETCH(QString, script);
    QFETCH(QString, message);
    QCOMPARE(runtimeFailure([&] { shell(script); }), message);
}

void TestUnixToolRuntimeProcess::missingProgramCannotStart()
{
    const QString missing = QStringLiteral("/nonexistent/tool");
    const QString failure = runtimeFailure(
        [&] { UnixToolRuntime::runTool(missing, {QStringLiteral("--version")}, QString(), 30000); });
    const QString prefix = QStringLiteral("Could not start ") + missing + QStringLiteral(": ");
    // What follows the prefix is the system's reason; its wording can vary, so it only has to be
    // there.
    QVERIFY2(failure.startsWith(prefix) && failure.size() > prefix.size(), qPrintable(failure));
}

// The child is ended and reaped before the failure is reported.
void TestUnixToolRuntimeProcess::timedOutChildIsKilled()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString pidFile = dir.filePath(QStringLiteral("pid"));
    QElapsedTimer timer;
    timer.start();
    // exec replaces the shell by sleep under the same process id, so the id in the file is that of
    // the process to be killed. Without it, sleep could be a separate child of the shell.
    const QString failure = runtimeFailure(
        [&] { shell(QStringLiteral("echo $$ > '%1'; exec sleep 120").arg(pidFile), QString(), 500); });
    QCOMPARE(failure, QStringLiteral("Tool operation timed out"));
    // Well below the 120 seconds of the sleep, so the call cannot have waited for its natural end.
    QVERIFY(timer.elapsed() < 60000);
    QFile file(pidFile);
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QByteArray pid = file.readAll().trimmed();
    QVERIFY(!pid.isEmpty());
    // A killed child keeps its /proc entry until its parent has waited for it, so a missing entry
    // proves both the kill and the reaping.
    QVERIFY2(!QFile::exists(QStringLiteral("/proc/") + QString::fromLatin1(pid)),
             "the timed-out child is still there");
}

// LC_ALL is forced to C; every other variable passes except the session's secrets.
void TestUnixToolRuntimeProcess::childEnvironment()
{
    const QString secret = ChildProcessEnvironment::secretVariables().constFirst();
    qputenv("LC_ALL", "de_DE.UTF-8");
    qputenv("RUNTIME_TEST_MARK", "seen");
    qputenv(secret.toLatin1(), "hunter2");
    // ${NAME-unset} prints "unset" only if the variable does not exist; one passed on with an
    // empty value would print nothing.
    const QByteArray output =
        shell(QStringLiteral("echo \"$LC_ALL|$RUNTIME_TEST_MARK|${%1-unset}\"").arg(secret));
    // Removed before the comparison, because a failing QCOMPARE returns at once and would leave
    // the variables set for later tests.
    qunsetenv("LC_ALL");
    qunsetenv("RUNTIME_TEST_MARK");
    qunsetenv(secret.toLatin1());
    QCOMPARE(output, QByteArray("C|seen|unset\n"));
}

void TestUnixToolRuntimeProcess::libraryFolderIsSearchedFirst()
{
    const QStringList arguments{QStringLiteral("-c"), QStringLiteral("echo \"$LD_LIBRARY_PATH\"")};
    // Kept so that the program's own value can be put back after the three runs.
    const QByteArray inherited = qgetenv("LD_LIBRARY_PATH");
    qputenv("LD_LIBRARY_PATH", "/opt/inherited");
    const QByteArray both =
        UnixToolRuntime::runTool(Shell, arguments, QString(), 30000, QStringLiteral("/opt/tor"));
    // Without a library folder the inherited value passes unchanged.
    const QByteArray none = UnixToolRuntime::runTool(Shell, arguments, QString(), 30000);
    qunsetenv("LD_LIBRARY_PATH");
    const QByteArray alone =
        UnixToolRuntime::runTool(Shell, arguments, QString(), 30000, QStringLiteral("/opt/tor"));
    // qgetenv returns a null array for a variable that was not set, in which case it stays unset.
    if (!inherited.isNull())
        qputenv("LD_LIBRARY_PATH", inherited);
    QCOMPARE(both, QByteArray("/opt/tor:/opt/inherited\n"));
    QCOMPARE(none, QByteArray("/opt/inherited\n"));
    // No colon at the end: the dynamic loader reads an empty entry as the current folder.
    QCOMPARE(alone, QByteArray("/opt/tor\n"));
}

void TestUnixToolRuntimeProcess::startsInTheWorkingFolder()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // pwd -P prints the path with links resolved, so the expected one is resolved as well; the
    // temporary folder may lie behind a link.
    const QString folder = QDir(dir.path()).canonicalPath();
    QCOMPARE(shell(QStringLiteral("pwd -P"), folder), (folder + QLatin1Char('\n')).toUtf8());
    QCOMPARE(shell(QStringLiteral("pwd -P")), (QDir::current().canonicalPath() + QLatin1Char('\n')).toUtf8());
}

// Tor and yt-dlp, run for their versions, see none of this program's descriptors.
void TestUnixToolRuntimeProcess::childHoldsOnlyStandardDescriptors()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // Must exist before the tool is started, and supplies the program that is run in place of a
    // real tool.
    const InheritedDescriptorProbe probe(dir.path());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    UnixToolRuntime::runTool(probe.tool(), {QStringLiteral("--version")}, QString(), 30000);
    // Checked first, since an empty list means nothing if the tool never left a record.
    QVERIFY(probe.recorded());
    QCOMPARE(probe.inherited(), QStringList());
}

// The process tests need no display, so a QCoreApplication is enough.
QTEST_GUILESS_MAIN(TestUnixToolRuntimeProcess)
#include "tst_unixtoolruntimeprocess.moc"
