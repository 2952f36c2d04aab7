#include "sevenzipprocess.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"
#include "sevenzip/sevenzipprogress.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

QString SevenZipProcess::Program = QStringLiteral("7zz");

namespace {

// A child that has not run its program by then (a stalled mount, an exec that hangs) is
// reported failed rather than waited on for ever.
constexpr int StartTimeoutMs = 30000;

QString exitCodeText(int exitCode)
{
    switch (exitCode) {
    case 1:
        return QStringLiteral("Warning (non fatal error)");
    case 2:
        return QStringLiteral("Fatal error");
    case 7:
        return QStringLiteral("Command line error");
    case 8:
        return QStringLiteral("Not enough memory for operation");
    case 255:
        return QStringLiteral("User stopped the process");
    default:
        return QStringLiteral("Unknown error");
    }
}

QProcessEnvironment childEnvironment()
{
    // File names are UTF-8 on our side; 7-Zip converts them through the locale.
    QProcessEnvironment environment = ChildProcessEnvironment::sanitized();
    environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
    return environment;
}

void answerPassword(QProcess &process, const QString &password)
{
    QByteArray secret = password.toUtf8();
    secret.append('\n');
    process.write(secret);
    secret.fill('\0');
    // End of input: a further prompt reads nothing and 7-Zip gives up.
    process.closeWriteChannel();
}

// Hands a chunk of standard output on; false when the receiver stops the run.
bool deliver(const QByteArray &chunk, const SevenZipProcess::Options &options,
             SevenZipProgress *tracker, QByteArray *output)
{
    if (options.sink)
        return chunk.isEmpty() || options.sink(chunk);
    output->append(chunk);
    return tracker->feed(chunk);
}

// Reads standard output until the child ends; false when it was stopped.
bool drainOutput(QProcess &process, const SevenZipProcess::Options &options, QByteArray *output)
{
    SevenZipProgress tracker(options.progress);
    bool going = true;
    while (going && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        going = deliver(process.readAllStandardOutput(), options, &tracker, output)
                && !(options.cancelled && options.cancelled());
    }
    if (!going) {
        process.kill();
        process.waitForFinished(-1);
        return false;
    }
    process.waitForFinished(-1);
    if (!deliver(process.readAllStandardOutput(), options, &tracker, output))
        return false;
    // Only a clean end means that everything was processed.
    const bool clean = process.exitStatus() == QProcess::NormalExit && process.exitCode() == 0;
    return !clean || tracker.finish();
}

// The reason a child did not start; one still starting is killed, not left behind.
QString startFailure(QProcess &process, const QString &program)
{
    if (process.error() != QProcess::Timedout)
        return QStringLiteral("Could not start %1: %2").arg(program, process.errorString());
    process.kill();
    process.waitForFinished(StartTimeoutMs);
    return QStringLiteral("Could not start %1: it did not start within %2 s")
        .arg(program, QString::number(StartTimeoutMs / 1000));
}

QStringList nonBlankLines(const QByteArray &text)
{
    QStringList lines = SevenZipProcess::splitLines(text);
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    return lines;
}

// Empty for a clean exit; otherwise the tool's message and exit code.
QString failureText(QProcess &process, const QString &program, const QStringList &errors)
{
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 stopped abnormally").arg(program);
    const int exitCode = process.exitCode();
    if (exitCode == 0)
        return {};
    QString message = errors.join(QLatin1Char(' '));
    if (message.isEmpty())
        message = exitCodeText(exitCode);
    return QStringLiteral("%1 (exit code %2)").arg(message, QString::number(exitCode));
}

} // namespace

QString SevenZipProcess::locate(QString *reason)
{
    const QString name = Program.trimmed().isEmpty() ? QStringLiteral("7zz") : Program.trimmed();
    QString found;
    if (name.contains(QLatin1Char('/'))) {
        const QFileInfo info(name);
        if (info.isFile() && info.isExecutable())
            found = info.absoluteFilePath();
    } else {
        found = QStandardPaths::findExecutable(name);
    }
    if (found.isEmpty() && reason)
        *reason = QStringLiteral("7-Zip program not found or not executable: %1").arg(name);
    return found;
}

QString SevenZipProcess::typeSwitch(Format format)
{
    return format == Format::Zip ? QStringLiteral("-tzip") : QStringLiteral("-t7z");
}

QStringList SevenZipProcess::buildArguments(const QString &command, const QStringList &switches,
                                            const QStringList &operands, Output output)
{
    // Messages and errors on their own streams, the percent indicator on
    // standard output only when it is wanted; console text in UTF-8.
    QStringList arguments{command};
    if (output == Output::Data)
        arguments << QStringLiteral("-so") << QStringLiteral("-bso0");
    else
        arguments << QStringLiteral("-bso1");
    arguments << QStringLiteral("-bse2")
              << (output == Output::MessagesAndProgress ? QStringLiteral("-bsp1")
                                                        : QStringLiteral("-bsp0"))
              << QStringLiteral("-sccUTF-8");
    arguments += switches;
    arguments += QStringLiteral("--");
    arguments += operands;
    return arguments;
}

QStringList SevenZipProcess::splitLines(const QByteArray &text)
{
    QStringList lines;
    for (QByteArray line : text.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        // A redrawn progress indicator ends in backspaces: keep what follows.
        lines.append(QString::fromUtf8(line.mid(line.lastIndexOf('\b') + 1)));
    }
    if (!lines.isEmpty() && lines.constLast().isEmpty())
        lines.removeLast();
    return lines;
}

SevenZipProcess::SevenZipProcess(const QString &program)
    : m_program(program)
{
}

SevenZipProcess::Result SevenZipProcess::run(const QStringList &arguments,
                                             const Options &options) const
{
    Result result;
    const QString &password = options.password;
    if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r'))) {
        result.error = QStringLiteral("A password with a line break cannot be given to 7-Zip");
        return result;
    }
    ToolProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments);
    process.setProcessEnvironment(childEnvironment());
    process.setWorkingDirectory(options.workingDirectory);
    process.start();
    if (!process.waitForStarted(StartTimeoutMs)) {
        result.error = startFailure(process, m_program);
        return result;
    }
    result.started = true;
    answerPassword(process, password);
    QByteArray output;
    result.cancelled = !drainOutput(process, options, &output);
    result.output = splitLines(output);
    result.errors = nonBlankLines(process.readAllStandardError());
    result.exitCode = process.exitCode();
    result.error = result.cancelled ? QStringLiteral("Operation cancelled")
                                    : failureText(process, m_program, result.errors);
    result.ok = result.error.isEmpty();
    return result;
}

SevenZipProcess::Result SevenZipProcess::run(const QStringList &arguments,
                                             const QString &password,
                                             const ProgressCallback &progress) const
{
    Options options;
    options.password = password;
    options.progress = progress;
    return run(arguments, options);
}
