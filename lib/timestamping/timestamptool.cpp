/*
 * Finds the openssl program, builds its arguments and runs it as a child process under bounded
 * waits. A run is watched in short slices so that a cancel is noticed, and is judged afterwards by
 * how it ended and by the file it left. The file helpers accept no symbolic link as output, yet
 * still remove one.
 */
#include "timestamptool.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>

namespace {

// Calling an empty std::function throws, so it is tested first and counts as not cancelled.
bool cancelled(const std::function<bool()> &cancelRequested)
{
    return cancelRequested && cancelRequested();
}

// True when the started process ended before the run limit or a cancel.
bool waitForEnd(QProcess &process, const std::function<bool()> &cancelRequested)
{
    QElapsedTimer clock;
    clock.start();
    while (!cancelled(cancelRequested) && clock.elapsed() < TimestampTool::RunTimeoutMs) {
        // The state is asked first because waitForFinished() returns false for a process that has
        // already ended; without it a quick run would be polled until the 30 s limit.
        if (process.state() == QProcess::NotRunning || process.waitForFinished(100))
            return true;
    }
    return false;
}

} // namespace

QString TimestampTool::locate(const QString &program)
{
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    const QFileInfo file(program);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

QString TimestampTool::directory(const TimestampRequestOptions &options)
{
    const QString folder = options.toolDirectory.isEmpty()
                               ? QDir::current().filePath(QStringLiteral("ts"))
                               : options.toolDirectory;
    return QDir(folder).absolutePath();
}

QStringList TimestampTool::queryArguments(const QString &data, const QString &output,
                                          const QString &toolDirectory, bool asText)
{
    QStringList arguments{QStringLiteral("ts"),
                          QStringLiteral("-query"),
                          QStringLiteral("-data"),
                          data,
                          QStringLiteral("-no_nonce"),
                          QStringLiteral("-sha256"),
                          QStringLiteral("-cert"),
                          QStringLiteral("-out"),
                          output};
    arguments += configArguments(toolDirectory);
    if (asText)
        arguments.append(QStringLiteral("-text"));
    return arguments;
}

// A named authority needs no tool folder: openssl's own configuration then
// serves.
QStringList TimestampTool::configArguments(const QString &toolDirectory)
{
    const QString config = QDir(toolDirectory).absoluteFilePath(QStringLiteral("openssl.cfg"));
    if (!QFileInfo::exists(config))
        return {};
    return {QStringLiteral("-config"), config};
}

TimestampTool::Run TimestampTool::run(const QString &program, const QStringList &arguments,
                                      const QString &workingDirectory,
                                      const std::function<bool()> &cancelRequested)
{
    Run result;
    // An empty program, as locate() gives when it finds none, leaves waited false and exitCode -1,
    // which succeeded() rejects.
    if (program.isEmpty())
        return result;
    ToolProcess process;
    process.setProgram(program);
    process.setArguments(arguments);
    process.setProcessEnvironment(ChildProcessEnvironment::sanitized());
    if (!workingDirectory.isEmpty())
        process.setWorkingDirectory(workingDirectory);
    process.start(QIODevice::ReadOnly);
    if (process.waitForStarted(StartTimeoutMs))
        result.waited = waitForEnd(process, cancelRequested);
    // Reached with a live process after a cancel, the run limit or a start that took over 5 s. The
    // wait after the kill lets it end before its object is destroyed.
    if (!result.waited && process.state() != QProcess::NotRunning) {
        process.kill();
        process.waitForFinished(KillTimeoutMs);
        result.killed = true;
    }
    // The exit status means something only for a process that ended, so waited guards it.
    result.normalExit = result.waited && process.exitStatus() == QProcess::NormalExit;
    result.exitCode = process.exitCode();
    result.standardOutput = process.readAllStandardOutput();
    result.standardError = process.readAllStandardError();
    return result;
}

bool TimestampTool::succeeded(const Run &run, const QString &output)
{
    return run.waited && run.normalExit && run.exitCode == 0 && isNonEmptyFile(output);
}

bool TimestampTool::isNonEmptyFile(const QString &path)
{
    const QFileInfo file(path);
    // isFile() and size() follow a link to its target, so links are ruled out first.
    return !file.isSymLink() && file.isFile() && file.size() > 0;
}

bool TimestampTool::removeIfPresent(const QString &path)
{
    const QFileInfo file(path);
    // exists() is false for a dangling link, hence the second test; QFile::remove() then deletes
    // the link, not its target.
    if (!file.exists() && !file.isSymLink())
        return true;
    return QFile::remove(path);
}
