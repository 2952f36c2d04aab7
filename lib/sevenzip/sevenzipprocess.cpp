#include "sevenzipprocess.h"

#include "sevenzip/sevenzipprogress.h"

#include <QFileInfo>
#include <QProcess>
#include <QProcessEnvironment>
#include <QStandardPaths>

QString SevenZipProcess::Program = QStringLiteral("7zz");

namespace {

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
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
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

// Reads standard output until the child ends; false when progress cancelled it.
bool drainOutput(QProcess &process, const SevenZipProcess::ProgressCallback &progress,
                 QByteArray *output)
{
    SevenZipProgress tracker(progress);
    bool going = true;
    while (going && process.state() != QProcess::NotRunning) {
        process.waitForReadyRead(100);
        const QByteArray chunk = process.readAllStandardOutput();
        output->append(chunk);
        going = tracker.feed(chunk);
    }
    if (!going) {
        process.kill();
        process.waitForFinished(-1);
        return false;
    }
    process.waitForFinished(-1);
    const QByteArray rest = process.readAllStandardOutput();
    output->append(rest);
    return tracker.feed(rest);
}

QString errorText(const QByteArray &standardError)
{
    QStringList lines = SevenZipProcess::splitLines(standardError);
    lines.removeIf([](const QString &line) { return line.trimmed().isEmpty(); });
    return lines.join(QLatin1Char(' '));
}

// Empty for a clean exit; otherwise the tool's message and exit code.
QString failureText(QProcess &process, const QString &program)
{
    if (process.exitStatus() != QProcess::NormalExit)
        return QStringLiteral("%1 stopped abnormally").arg(program);
    const int exitCode = process.exitCode();
    if (exitCode == 0)
        return {};
    QString message = errorText(process.readAllStandardError());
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

QStringList SevenZipProcess::buildArguments(const QString &command, const QStringList &switches,
                                            const QStringList &operands, bool withProgress)
{
    // Messages and errors on their own streams, the percent indicator on
    // standard output only when it is wanted; console text in UTF-8.
    QStringList arguments{command,
                          QStringLiteral("-bso1"),
                          QStringLiteral("-bse2"),
                          withProgress ? QStringLiteral("-bsp1") : QStringLiteral("-bsp0"),
                          QStringLiteral("-sccUTF-8")};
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
                                             const QString &password,
                                             const ProgressCallback &progress) const
{
    Result result;
    if (password.contains(QLatin1Char('\n')) || password.contains(QLatin1Char('\r'))) {
        result.error = QStringLiteral("A password with a line break cannot be given to 7-Zip");
        return result;
    }
    QProcess process;
    process.setProgram(m_program);
    process.setArguments(arguments);
    process.setProcessEnvironment(childEnvironment());
    process.start();
    if (!process.waitForStarted(-1)) {
        result.error = QStringLiteral("Could not start %1: %2").arg(m_program,
                                                                   process.errorString());
        return result;
    }
    answerPassword(process, password);
    QByteArray output;
    result.cancelled = !drainOutput(process, progress, &output);
    result.output = splitLines(output);
    result.exitCode = process.exitCode();
    result.error = result.cancelled ? QStringLiteral("Operation cancelled")
                                    : failureText(process, m_program);
    result.ok = result.error.isEmpty();
    return result;
}
