#include "video/downloadprocesstree.h"

#include "foundation/toolprocess.h"

#include "logcapture.h"
#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QtTest>

#include <csignal>
#include <cstdio>
#include <sys/wait.h>
#include <unistd.h>

namespace {

constexpr int WaitMs = 60000;

// Like yt-dlp with ffmpeg: the guarded shell starts a shell of its own and a
// sleeper, the inner shell two more sleepers. Every pid but the guarded one's is
// appended to the file given as the first argument.
const QString SleeperScript = QStringLiteral(
    "sh -c 'sleep 1000 & echo $! >> \"$0\"; sleep 1000 & echo $! >> \"$0\"; wait' \"$1\" &\n"
    "echo $! >> \"$1\"\n"
    "sleep 1000 &\n"
    "echo $! >> \"$1\"\n"
    "wait\n");
constexpr int SleeperPidCount = 4;

struct ProcState
{
    qint64 group = 0;
    qint64 parent = 0;
    QChar state;
};

// Read independently of the library: /proc/<pid>/stat through one expression.
bool procState(const QString &pid, ProcState &out)
{
    QFile stat(QStringLiteral("/proc/%1/stat").arg(pid));
    if (!stat.open(QIODevice::ReadOnly))
        return false;
    static const QRegularExpression fields(QStringLiteral("\\) (\\S) (\\d+) (\\d+) "));
    QRegularExpressionMatch match;
    const QString text = QString::fromLatin1(stat.readAll());
    qsizetype at = text.lastIndexOf(QLatin1String(") "));
    match = fields.match(text, at);
    if (!match.hasMatch())
        return false;
    out = {match.captured(3).toLongLong(), match.captured(2).toLongLong(), match.captured(1).at(0)};
    return true;
}

// Every process of the group that /proc lists, zombies included.
QStringList groupProcesses(qint64 group)
{
    QStringList found;
    for (const QString &entry : QDir(QStringLiteral("/proc")).entryList(QDir::Dirs)) {
        ProcState state;
        if (entry.front().isDigit() && procState(entry, state) && state.group == group)
            found << entry + QLatin1Char(':') + state.state;
    }
    return found;
}

QStringList readPids(const QString &path)
{
    return QString::fromLatin1(readFile(path)).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

// Run as "--tree-parent": starts a guarded sleeper, prints its pid and waits to be killed.
int runTreeParent()
{
    ToolProcess process;
    new DownloadProcessTree(&process);
    process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("1000")});
    if (!process.waitForStarted(WaitMs))
        return 1;
    std::printf("%lld\n", static_cast<long long>(process.processId()));
    std::fflush(stdout);
    for (;;)
        ::pause();
}

} // namespace

class TestDownloadProcessTree : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void childIsInItsOwnGroupBeforeItRuns();
    void terminateEndsTheWholeGroup();
    void destroyingTheProcessEndsTheWholeGroup();
    void terminateBeforeStartDoesNothing();
    void processStartedWithoutTreeIsRefused();
    void childEndsWithItsParent();

private:
    // Starts the sleeper script guarded by a new tree; returns its group.
    qint64 startSleepers(ToolProcess &process, DownloadProcessTree **tree = nullptr);

    std::unique_ptr<QTemporaryDir> folder;
    QString pidFile;
};

void TestDownloadProcessTree::init()
{
    folder = std::make_unique<QTemporaryDir>();
    QVERIFY(folder->isValid());
    pidFile = folder->filePath(QStringLiteral("pids"));
}

qint64 TestDownloadProcessTree::startSleepers(ToolProcess &process, DownloadProcessTree **tree)
{
    auto *guard = new DownloadProcessTree(&process);
    if (tree)
        *tree = guard;
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), SleeperScript,
                                              QStringLiteral("yt-dlp"), pidFile});
    if (!process.waitForStarted(WaitMs))
        return 0;
    if (!QTest::qWaitFor([&] { return readPids(pidFile).size() == SleeperPidCount; }, WaitMs))
        return 0;
    return process.processId();
}

void TestDownloadProcessTree::childIsInItsOwnGroupBeforeItRuns()
{
    ToolProcess process;
    new DownloadProcessTree(&process);
    // The shell's first action reports its own group.
    process.start(QStringLiteral("/bin/sh"),
                  {QStringLiteral("-c"), QStringLiteral("read -r s < /proc/self/stat; echo \"$s\"")});
    QVERIFY(process.waitForFinished(WaitMs));
    const QString stat = QString::fromLatin1(process.readAllStandardOutput());
    const QStringList fields = stat.mid(stat.lastIndexOf(QLatin1Char(')')) + 2).split(' ');
    QVERIFY2(fields.size() > 3, qPrintable(stat));
    QCOMPARE(fields.at(2), stat.section(QLatin1Char(' '), 0, 0));
    QVERIFY(fields.at(2) != QString::number(::getpgrp()));
}

void TestDownloadProcessTree::terminateEndsTheWholeGroup()
{
    ToolProcess process;
    DownloadProcessTree *tree = nullptr;
    const qint64 group = startSleepers(process, &tree);
    QVERIFY(group > 0);
    QCOMPARE(groupProcesses(group).size(), SleeperPidCount + 1);

    tree->terminate();
    // Only the guarded process may remain, killed, until its QProcess reaps it.
    const QStringList left = groupProcesses(group);
    QVERIFY2(left.isEmpty() || left == QStringList{QString::number(group) + QStringLiteral(":Z")},
             qPrintable(left.join(QLatin1Char(' '))));
    for (const QString &pid : readPids(pidFile))
        QVERIFY2(!QFileInfo::exists(QStringLiteral("/proc/") + pid), qPrintable(pid));
    QVERIFY(process.waitForFinished(WaitMs));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
    QCOMPARE(groupProcesses(group), QStringList());
}

void TestDownloadProcessTree::destroyingTheProcessEndsTheWholeGroup()
{
    auto process = std::make_unique<ToolProcess>();
    const qint64 group = startSleepers(*process);
    QVERIFY(group > 0);
    QTest::ignoreMessage(QtWarningMsg, "QProcess: Destroyed while process (\"/bin/sh\") is still running.");
    process.reset();
    QCOMPARE(groupProcesses(group), QStringList());
    for (const QString &pid : readPids(pidFile))
        QVERIFY2(!QFileInfo::exists(QStringLiteral("/proc/") + pid), qPrintable(pid));
}

void TestDownloadProcessTree::terminateBeforeStartDoesNothing()
{
    ToolProcess process;
    auto *tree = new DownloadProcessTree(&process);
    tree->terminate();
    process.start(QStringLiteral("/bin/sh"), {QStringLiteral("-c"), QStringLiteral("exit 3")});
    QVERIFY(process.waitForFinished(WaitMs));
    QCOMPARE(process.exitCode(), 3);
}

void TestDownloadProcessTree::processStartedWithoutTreeIsRefused()
{
    ToolProcess process;
    process.start(QStringLiteral("/bin/sleep"), {QStringLiteral("1000")});
    QVERIFY(process.waitForStarted(WaitMs));
    LogCapture log;
    new DownloadProcessTree(&process);
    QCOMPARE(log.messagesContaining(
                  QStringLiteral("Cannot isolate cancellable video downloader; refusing to start it"))
                 .size(),
             1);
    QVERIFY(process.waitForFinished(WaitMs));
    QCOMPARE(process.exitStatus(), QProcess::CrashExit);
}

void TestDownloadProcessTree::childEndsWithItsParent()
{
    QProcess parent;
    parent.start(QCoreApplication::applicationFilePath(), {QStringLiteral("--tree-parent")});
    QVERIFY(parent.waitForReadyRead(WaitMs));
    const QString child = QString::fromLatin1(parent.readLine()).trimmed();
    ProcState state;
    QVERIFY(procState(child, state));
    QCOMPARE(state.state == QLatin1Char('Z'), false);

    ::kill(static_cast<pid_t>(parent.processId()), SIGKILL);
    QVERIFY(parent.waitForFinished(WaitMs));
    // Orphaned, the child comes to this program (a subreaper) or to init.
    QVERIFY(QTest::qWaitFor([&] {
        return !procState(child, state) || state.state == QLatin1Char('Z');
    }, WaitMs));
    if (state.parent == ::getpid())
        ::waitpid(static_cast<pid_t>(child.toLongLong()), nullptr, 0);
}

int main(int argc, char **argv)
{
    if (argc > 1 && qstrcmp(argv[1], "--tree-parent") == 0)
        return runTreeParent();
    QCoreApplication app(argc, argv);
    TestDownloadProcessTree test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_downloadprocesstree.moc"
