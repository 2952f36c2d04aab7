#include "controller/profiles/rendererpidresolver.h"

#include <QCoreApplication>
#include <QProcess>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

// A shell that waits for its input to close, with the given extra arguments on
// its command line; it starts no process of its own. It is returned once it
// has spoken: the system shows a new program's command line only a moment
// after the start is reported.
std::unique_ptr<QProcess> startHolder(const QStringList &extraArguments)
{
    auto process = std::make_unique<QProcess>();
    process->start(QStringLiteral("/bin/sh"),
                   QStringList{QStringLiteral("-c"), QStringLiteral("echo; read line"),
                               QStringLiteral("holder")}
                       + extraArguments);
    if (!process->waitForStarted(30000))
        return nullptr;
    while (!process->canReadLine()) {
        if (!process->waitForReadyRead(30000))
            return nullptr;
    }
    return process;
}

// Runs a shell script whose first output line is a pid, printed by that process
// once it runs with its own command line, and returns it.
qint64 pidPrintedBy(QProcess &process, const QString &script,
                    const QStringList &scriptArguments = {})
{
    process.start(QStringLiteral("/bin/sh"), QStringList{QStringLiteral("-c"), script}
                                                 + scriptArguments);
    if (!process.waitForStarted(30000))
        return 0;
    while (!process.canReadLine()) {
        if (!process.waitForReadyRead(30000))
            return 0;
    }
    return process.readLine().trimmed().toLongLong();
}

} // namespace

// Confirming that a pid is a renderer of this browser, with real processes.
class TestRendererPidResolver : public QObject
{
    Q_OBJECT

private slots:
    void commandLines_data();
    void commandLines();
    void childRendererResolvesAndIsCached();
    void grandchildRendererResolves();
    void zygoteForkResolvesButNotTheZygote();
    void processOutsideTheBrowserIsRefused();
    void otherBrowserProcessIsRefused();
    void endedRendererIsForgotten();
};

void TestRendererPidResolver::commandLines_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("type");
    const QString exe = QStringLiteral("/usr/lib/qt6/libexec/QtWebEngineProcess");
    QTest::newRow("renderer") << QStringList{exe, "--type=renderer", "--lang=en"}
                              << QStringLiteral("renderer");
    QTest::newRow("zygote") << QStringList{exe, "--type=zygote"} << QStringLiteral("zygote");
    QTest::newRow("no type") << QStringList{exe, "--renderer"} << QString();
    QTest::newRow("two types") << QStringList{exe, "--type=renderer", "--type=utility"}
                               << QString();
    QTest::newRow("renderer twice") << QStringList{exe, "--type=renderer", "--type=renderer"}
                                    << QString();
    QTest::newRow("case kept") << QStringList{exe, "--type=Renderer"} << QStringLiteral("Renderer");
    QTest::newRow("prefix case differs") << QStringList{exe, "--Type=renderer"} << QString();
    QTest::newRow("empty") << QStringList{} << QString();
}

void TestRendererPidResolver::commandLines()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, type);
    QCOMPARE(RendererPidResolver::processType(arguments), type);
}

void TestRendererPidResolver::childRendererResolvesAndIsCached()
{
    const auto holder = startHolder({QStringLiteral("--type=renderer")});
    QVERIFY(holder);
    const qint64 pid = holder->processId();
    RendererPidResolver resolver;
    QCOMPARE(resolver.resolve(pid), pid);
    QCOMPARE(resolver.resolve(pid), pid);
    QCOMPARE(resolver.resolve(0), 0);
    QCOMPARE(resolver.resolve(-3), 0);
    holder->kill();
    holder->waitForFinished(30000);
}

void TestRendererPidResolver::grandchildRendererResolves()
{
    QProcess parent;
    const qint64 pid = pidPrintedBy(
        parent, QStringLiteral("exec 3<&0; /bin/sh -c 'echo $$; read line <&3' inner "
                       "--type=renderer & wait"));
    QVERIFY(pid > 0);
    RendererPidResolver resolver;
    QCOMPARE(resolver.resolve(pid), pid);
    ::kill(pid_t(pid), SIGKILL);
    parent.kill();
    parent.waitForFinished(30000);
}

void TestRendererPidResolver::zygoteForkResolvesButNotTheZygote()
{
    // The fork keeps the zygote's command line, as a renderer the engine's
    // zygote forks does.
    QProcess zygote;
    const qint64 fork = pidPrintedBy(
        zygote,
        QStringLiteral("exec 3<&0; /bin/sh -c 'echo $$; read line <&3' fork --type=zygote & wait"),
        {QStringLiteral("zygote"), QStringLiteral("--type=zygote")});
    QVERIFY(fork > 0);
    RendererPidResolver resolver;
    QCOMPARE(resolver.resolve(fork), fork);
    QCOMPARE(resolver.resolve(zygote.processId()), 0);
    ::kill(pid_t(fork), SIGKILL);
    zygote.kill();
    zygote.waitForFinished(30000);
}

void TestRendererPidResolver::processOutsideTheBrowserIsRefused()
{
    // The subshell ends at once, so its child gets another parent; the launcher
    // ends once the child has shown its pid.
    QProcess launcher;
    const qint64 pid = pidPrintedBy(
        launcher, QStringLiteral("exec 3<&0; (/bin/sh -c 'echo $$; read line <&3' orphan "
                       "--type=renderer &) | head -n 1"));
    QVERIFY(pid > 0);
    QVERIFY(launcher.waitForFinished(30000));
    RendererPidResolver resolver;
    QCOMPARE(resolver.resolve(pid), 0);
    ::kill(pid_t(pid), SIGKILL);
}

void TestRendererPidResolver::otherBrowserProcessIsRefused()
{
    const auto gpu = startHolder({QStringLiteral("--type=gpu-process")});
    QVERIFY(gpu);
    RendererPidResolver resolver;
    QCOMPARE(resolver.resolve(gpu->processId()), 0);

    // A renderer of another browser process is not ours either.
    const auto renderer = startHolder({QStringLiteral("--type=renderer")});
    QVERIFY(renderer);
    RendererPidResolver elsewhere(gpu->processId());
    QCOMPARE(elsewhere.resolve(renderer->processId()), 0);
    gpu->kill();
    renderer->kill();
    gpu->waitForFinished(30000);
    renderer->waitForFinished(30000);
}

void TestRendererPidResolver::endedRendererIsForgotten()
{
    const auto holder = startHolder({QStringLiteral("--type=renderer")});
    QVERIFY(holder);
    const qint64 pid = holder->processId();
    RendererPidResolver resolver;
    QCOMPARE(resolver.resolve(pid), pid);
    holder->kill();
    QVERIFY(holder->waitForFinished(30000));
    QCOMPARE(resolver.resolve(pid), 0);
}

QTEST_GUILESS_MAIN(TestRendererPidResolver)
#include "tst_rendererpidresolver.moc"
