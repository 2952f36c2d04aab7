// The one way the tool runtime starts an outside program: bounded in time, in a
// fixed environment, without a shell.

#include "toolruntime/unixtoolruntime.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"

#include <QProcess>
#include <QProcessEnvironment>

namespace {

constexpr int StartTimeoutMs = 5000;
constexpr int KillTimeoutMs = 5000;

// The Tor bundle keeps its libraries beside the executable; they are found first.
void addLibraryFolder(QProcessEnvironment *environment, const QString &libraryDir)
{
    if (libraryDir.isEmpty())
        return;
    const QString name = QStringLiteral("LD_LIBRARY_PATH");
    const QString inherited = environment->value(name);
    environment->insert(name, inherited.isEmpty() ? libraryDir
                                                  : libraryDir + QLatin1Char(':') + inherited);
}

} // namespace

QByteArray UnixToolRuntime::runTool(const QString &program, const QStringList &arguments,
                                    const QString &workingDir, int timeoutMs,
                                    const QString &libraryDir)
{
    ToolProcess process;
    if (!workingDir.isEmpty())
        process.setWorkingDirectory(workingDir);
    // The output patterns expect untranslated, plain-ASCII messages.
    QProcessEnvironment environment = ChildProcessEnvironment::sanitized();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C"));
    addLibraryFolder(&environment, libraryDir);
    process.setProcessEnvironment(environment);
    process.start(program, arguments);
    if (!process.waitForStarted(StartTimeoutMs))
        fail(QStringLiteral("Could not start %1: %2").arg(program, process.errorString()));
    if (!process.waitForFinished(timeoutMs) && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(KillTimeoutMs);
        fail(QStringLiteral("Tool operation timed out"));
    }
    const QString standardError = QString::fromUtf8(process.readAllStandardError());
    if (process.exitStatus() != QProcess::NormalExit || process.exitCode() != 0)
        fail(program + QStringLiteral(": ") + standardError);
    return process.readAllStandardOutput();
}
