#include "exifparser.h"

#include "exiftool/exiftoolprocess.h"

#include <QDebug>
#include <QFileInfo>
#include <QMetaEnum>

QString ExifParser::Program = QStringLiteral("exiftool");
int ExifParser::CommandTimeoutMs = ExifToolProcess::DefaultCommandTimeoutMs;

namespace {

constexpr int StartTimeoutMs = 500;
constexpr int StopTimeoutMs = 3000;

} // namespace

ExifParser::ExifParser(QObject *parent)
    : QObject(parent)
    , m_process(new ExifToolProcess(this))
{
    m_process->setProgram(procPath(), QString());
    connect(m_process, &ExifToolProcess::cmdCompleted, this, &ExifParser::onCompleted);
    connect(m_process, &ExifToolProcess::errorOccurred, this, &ExifParser::onErrorOccurred);
    connect(m_process, &ExifToolProcess::finished, this, &ExifParser::onFinished);
}

ExifParser::~ExifParser()
{
    m_process->disconnect(this);
    m_process->terminate();
    if (!m_process->waitForFinished(StopTimeoutMs))
        m_process->kill();
}

bool ExifParser::doExif(const QString &path)
{
    // An earlier answer must not pass for this file's.
    m_completed = false;
    m_result.clear();
    if (path.contains(QLatin1Char('\n')) || path.contains(QLatin1Char('\r'))) {
        qWarning() << "ExifParser refused a file name holding a line break:" << path;
        return false;
    }
    m_process->setCommandTimeout(CommandTimeoutMs);
    m_process->start();
    if (!m_process->waitForStarted(StartTimeoutMs)) {
        m_process->kill();
        return false;
    }
    // Absolute, so that no name can be read as an option or a comment line.
    const QByteArray file = QFileInfo(path).absoluteFilePath().toUtf8();
    return m_process->sendCommand({QByteArrayLiteral("-json"), QByteArrayLiteral("-binary"),
                                   QByteArrayLiteral("-G0"), file})
           != 0;
}

bool ExifParser::isCompleted() const
{
    return m_completed;
}

QString ExifParser::result() const
{
    return m_result;
}

bool ExifParser::isAvailable()
{
    return !ExifToolProcess::locate(procPath()).isEmpty();
}

QString ExifParser::procPath()
{
    return Program.isEmpty() ? QStringLiteral("exiftool") : Program;
}

void ExifParser::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    // A normal exit that left a request unanswered is a failure too.
    if (exitStatus != QProcess::CrashExit && m_process->droppedCommands() == 0)
        return;
    qDebug() << "ExifParser::finished" << exitCode;
    m_result = QStringLiteral("ERROR: ") + m_process->errorString();
    emit done();
}

void ExifParser::onCompleted(int cmdId, int execTime, const QByteArray &stdOut,
                             const QByteArray &stdErr)
{
    Q_UNUSED(cmdId);
    Q_UNUSED(execTime);
    Q_UNUSED(stdErr);
    m_result = QString::fromUtf8(stdOut);
    m_completed = true;
    emit done();
}

void ExifParser::onErrorOccurred(QProcess::ProcessError error)
{
    qWarning().noquote() << QStringLiteral("ExifParser process failed; error=%1")
                                .arg(QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(
                                    error));
    emit done();
}
