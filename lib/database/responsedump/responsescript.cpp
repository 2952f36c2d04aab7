#include "database/responsedump/responsescript.h"

#include "foundation/filesystemutil.h"
#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"

#include <QDebug>
#include <QElapsedTimer>
#include <QProcess>
#include <QSettings>

#include <memory>

namespace {
constexpr int WaitStepMs = 200;
constexpr int StopGraceMs = 1000;
}

const QString ResponseScript::SettingsGroup = QStringLiteral("ResponseScript");
const QString ResponseScript::InterpreterKey = QStringLiteral("interpreter");
const QString ResponseScript::TimeoutKey = QStringLiteral("timeoutMs");

QString ResponseScript::interpreter()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    const QString program = settings.value(InterpreterKey).toString().trimmed();
    return program.isEmpty() ? QStringLiteral("python3") : program;
}

int ResponseScript::timeoutMs()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    bool ok = false;
    const int value = settings.value(TimeoutKey, DefaultTimeoutMs).toInt(&ok);
    if (!ok)
        return DefaultTimeoutMs;
    return qMax(value, WaitStepMs);
}

QString ResponseScript::scriptPath()
{
    return FileSystemUtil::getUserFileName(FileSystemUtil::GenericScriptsDir)
           + QLatin1Char('/') + FileSystemUtil::GenericScript;
}

ResponseScript::ResponseScript(const QString &scriptPath, const StopCheck &stopped)
    : m_scriptPath(scriptPath), m_stopped(stopped), m_timeoutMs(timeoutMs())
{
}

void ResponseScript::run(const QStringList &arguments, const FinishedHandler &onFinished,
                         const ErrorHandler &onError)
{
    m_standardError.clear();
    auto process = std::make_unique<ToolProcess>();
    QObject::connect(process.get(), &QProcess::finished, process.get(),
                     [&, raw = process.get()](int exitCode, QProcess::ExitStatus) {
                         onFinished(exitCode, raw->errorString(), errorOutput(*raw));
                     },
                     Qt::DirectConnection);
    QObject::connect(process.get(), &QProcess::errorOccurred, process.get(),
                     [&, raw = process.get()](QProcess::ProcessError) {
                         onError(raw->errorString(), errorOutput(*raw));
                     },
                     Qt::DirectConnection);
    process->setProcessEnvironment(ChildProcessEnvironment::sanitized());
    process->start(interpreter(), QStringList{m_scriptPath} + arguments, QIODevice::ReadWrite);
    waitWhileRunning(*process);
    if (process->state() != QProcess::NotRunning)
        stopRunning(*process);
}

// Both handlers may run for one process (a crash reports an error and then the
// end): each sees the whole error output.
QByteArray ResponseScript::errorOutput(QProcess &process)
{
    m_standardError += process.readAllStandardError();
    return m_standardError;
}

void ResponseScript::waitWhileRunning(QProcess &process) const
{
    QElapsedTimer timer;
    timer.start();
    while (process.state() != QProcess::NotRunning && !m_stopped()
           && timer.elapsed() < m_timeoutMs)
        process.waitForFinished(WaitStepMs);
}

void ResponseScript::stopRunning(QProcess &process) const
{
    qWarning().noquote() << "Stopping generic script during shutdown or after timeout"
                         << m_scriptPath;
    process.terminate();
    if (process.waitForFinished(StopGraceMs))
        return;
    process.kill();
    process.waitForFinished(StopGraceMs);
}
