/*
 * Feeds queued commands to one child process and never has more than one unanswered. sendCommand()
 * queues, and writeNext() writes the head of the queue once the child runs and m_currentId is 0;
 * it is tried again on start and after each answer. Each output stream fills its own channel, and
 * checkCompletion() ends the command when both are ready. A timeout kills the child, and
 * onProcessFinished() then clears the queue and m_currentId for the next start.
 */
#include "exiftoolprocess.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"

#include <QDebug>
#include <QFileInfo>
#include <QStandardPaths>
#include <QTimer>

#include <atomic>

namespace {

// Ids are unique across the whole program, the first one being 1.
std::atomic<int> nextCommandId{1};

bool holdsLineBreak(const QByteArray &argument)
{
    return argument.contains('\n') || argument.contains('\r');
}

} // namespace

ExifToolProcess::ExifToolProcess(QObject *parent)
    : QObject(parent)
    , m_process(new ToolProcess(this))
    , m_commandTimer(new QTimer(this))
{
    m_commandTimer->setSingleShot(true);
    connect(m_commandTimer, &QTimer::timeout, this, &ExifToolProcess::onCommandTimeout);
    connect(m_process, &QProcess::started, this, &ExifToolProcess::writeNext);
    connect(m_process, &QProcess::readyReadStandardOutput, this, &ExifToolProcess::readOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &ExifToolProcess::readError);
    connect(m_process, &QProcess::errorOccurred, this, &ExifToolProcess::onProcessError);
    connect(m_process, &QProcess::finished, this, &ExifToolProcess::onProcessFinished);
}

ExifToolProcess::~ExifToolProcess()
{
    // Nothing is reported from a half-destroyed object.
    m_process->disconnect(this);
    if (m_process->state() != QProcess::NotRunning) {
        m_process->kill();
        m_process->waitForFinished(3000);
    }
}

void ExifToolProcess::setProgram(const QString &exifToolPath, const QString &perlPath)
{
    m_program = exifToolPath;
    m_perl = perlPath;
}

void ExifToolProcess::setCommandTimeout(int milliseconds)
{
    m_commandTimeoutMs = qMax(1, milliseconds);
}

void ExifToolProcess::start()
{
    if (m_process->state() != QProcess::NotRunning)
        return;
    // Only the file to be launched is looked up: with an interpreter set, m_program is passed on
    // as its first argument, ahead of -stay_open.
    const QString program = locate(m_perl.isEmpty() ? m_program : m_perl);
    if (program.isEmpty()) {
        m_errorString = QStringLiteral("exiftool program not found or not executable: %1")
                            .arg(m_perl.isEmpty() ? m_program : m_perl);
        emit errorOccurred(QProcess::FailedToStart);
        return;
    }
    QStringList arguments{QStringLiteral("-stay_open"), QStringLiteral("true"),
                          QStringLiteral("-@"), QStringLiteral("-")};
    if (!m_perl.isEmpty())
        arguments.prepend(m_program);
    // Cleared for each run, or a timeout of the last run would hide this run's own error text.
    m_timedOut = false;
    m_errorString.clear();
    m_process->setProcessEnvironment(ChildProcessEnvironment::sanitized());
    m_process->start(program, arguments);
}

bool ExifToolProcess::waitForStarted(int msecs)
{
    return m_process->waitForStarted(msecs);
}

bool ExifToolProcess::waitForFinished(int msecs)
{
    return m_process->waitForFinished(msecs);
}

QProcess::ProcessState ExifToolProcess::state() const
{
    return m_process->state();
}

qint64 ExifToolProcess::processId() const
{
    return m_process->processId();
}

int ExifToolProcess::sendCommand(const QList<QByteArray> &arguments)
{
    // All arguments are checked before an id is taken, so a refused command uses no id and leaves
    // the queue as it was.
    for (const QByteArray &argument : arguments) {
        if (holdsLineBreak(argument)) {
            m_errorString = QStringLiteral("exiftool argument refused: it holds a line break");
            qWarning() << "ExifToolProcess::sendCommand refused an argument holding a line break"
                       << argument;
            return 0;
        }
    }
    const int id = nextCommandId.fetch_add(1);
    m_queue.append({id, arguments});
    // Writes at once when exiftool is idle; before the start the command waits in the queue for
    // the started signal.
    writeNext();
    return id;
}

void ExifToolProcess::terminate()
{
    if (m_process->state() != QProcess::Running)
        return;
    // Closing the input waits until buffered bytes are written, so these two lines still go out.
    m_process->write("-stay_open\nfalse\n");
    m_process->closeWriteChannel();
}

void ExifToolProcess::kill()
{
    m_process->kill();
}

QString ExifToolProcess::errorString() const
{
    return m_errorString;
}

int ExifToolProcess::droppedCommands() const
{
    return m_droppedCommands;
}

QString ExifToolProcess::locate(const QString &program)
{
    if (program.isEmpty())
        return {};
    if (!program.contains(QLatin1Char('/')))
        return QStandardPaths::findExecutable(program);
    const QFileInfo file(program);
    return file.isFile() && file.isExecutable() ? file.absoluteFilePath() : QString();
}

// For id 7 and the argument -ver the lines are -ver, -echo1, {await0000000007}, -echo2,
// {await0000000007}, -echo4, {ready}, -execute. -echo1 and -echo2 print the marker to standard
// output and standard error before the work, and -echo4 prints to standard error after it; the
// {ready} on standard output normally comes from -execute.
QByteArray ExifToolProcess::frameCommand(int id, const QList<QByteArray> &arguments)
{
    const QByteArray padded = QByteArray::number(id).rightJustified(10, '0');
    QByteArray text;
    for (const QByteArray &argument : arguments)
        text += argument + '\n';
    text += "-echo1\n{await" + padded + "}\n";
    text += "-echo2\n{await" + padded + "}\n";
    // Quiet and table output suppress exiftool's own ready line on standard
    // output; ask for one explicitly.
    const QByteArray lower = text.toLower();
    // The search covers the whole text, so a file name such as a-quick.jpg matches too. The second
    // ready line this causes is dropped by the channel, either as already ready or, after a reset,
    // as a line before the marker.
    if (text.contains("-q") || text.contains("-T") || lower.contains("-quiet")
        || lower.contains("-table"))
        text += "-echo3\n{ready}\n";
    text += "-echo4\n{ready}\n-execute\n";
    return text;
}

void ExifToolProcess::writeNext()
{
    if (m_currentId != 0 || m_queue.isEmpty() || m_process->state() != QProcess::Running)
        return;
    const Command command = m_queue.takeFirst();
    // Leftovers of an earlier answer must not be taken for this one.
    m_process->readAllStandardOutput();
    m_process->readAllStandardError();
    m_output.reset();
    m_error.reset();
    m_currentId = command.id;
    m_commandClock.start();
    // Timed from the write, so waiting in the queue does not count.
    m_commandTimer->start(m_commandTimeoutMs);
    m_process->write(frameCommand(command.id, command.arguments));
}

void ExifToolProcess::readOutput()
{
    m_output.feed(m_process->readAllStandardOutput());
    checkCompletion();
}

void ExifToolProcess::readError()
{
    m_error.feed(m_process->readAllStandardError());
    checkCompletion();
}

void ExifToolProcess::checkCompletion()
{
    if (m_currentId == 0 || !m_output.isReady() || !m_error.isReady())
        return;
    m_commandTimer->stop();
    const int id = m_currentId;
    // Cleared before the signal: a slot that calls sendCommand() may then write the next command
    // directly, and the writeNext() below finds it busy and returns.
    m_currentId = 0;
    if (m_output.awaitedId() == id && m_error.awaitedId() == id) {
        emit cmdCompleted(id, int(m_commandClock.elapsed()), m_output.output(),
                          m_error.output());
    } else {
        qCritical().nospace() << "ZExifToolProcess::readOutput: Sync error between CmdID("
                              << id << "), outChannel(" << m_output.awaitedId()
                              << ") and errChannel(" << m_error.awaitedId() << ")";
    }
    writeNext();
}

void ExifToolProcess::onCommandTimeout()
{
    m_timedOut = true;
    m_errorString = QStringLiteral("exiftool did not answer within %1 ms").arg(m_commandTimeoutMs);
    qWarning().noquote() << "ExifToolProcess:" << m_errorString << "- stopping it";
    // The kill makes errorOccurred and finished follow; m_timedOut keeps the timeout text from
    // being replaced there.
    m_process->kill();
}

void ExifToolProcess::onProcessError(QProcess::ProcessError error)
{
    if (!m_timedOut)
        m_errorString = m_process->errorString();
    emit errorOccurred(error);
}

void ExifToolProcess::onProcessFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_commandTimer->stop();
    // Counted before the queue is cleared: one command in flight and two queued give 3.
    m_droppedCommands = int(m_queue.size()) + (m_currentId != 0 ? 1 : 0);
    if (m_droppedCommands > 0 && exitStatus == QProcess::NormalExit)
        m_errorString = QStringLiteral("exiftool exited before answering");
    // The state is emptied before the signal, so a slot may call start() and queue new commands
    // from it.
    m_queue.clear();
    m_currentId = 0;
    emit finished(exitCode, exitStatus);
}
