#include "adb/adbprocess.h"

#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"

#include <QDebug>
#include <QSettings>

#include <algorithm>

namespace qsc {

namespace {

// adb prints "<serial>\t<state>": a serial with white space or control
// characters is a garbled line, not a device to pass to "-s".
bool isSerial(const QString &serial)
{
    if (serial.isEmpty())
        return false;
    const QList<uint> characters = serial.toUcs4();
    return std::all_of(characters.cbegin(), characters.cend(),
                       [](uint c) { return QChar::isPrint(char32_t(c)) && !QChar::isSpace(char32_t(c)); });
}

} // namespace

const QString AdbProcess::SettingsGroup = QStringLiteral("Adb");
const QString AdbProcess::ProgramKey = QStringLiteral("program");
const QString AdbProcess::TimeoutKey = QStringLiteral("timeoutMs");

QString AdbProcess::program()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    const QString configured = settings.value(ProgramKey).toString().trimmed();
    return configured.isEmpty() ? QStringLiteral("adb") : configured;
}

int AdbProcess::timeoutMs()
{
    QSettings settings;
    settings.beginGroup(SettingsGroup);
    bool ok = false;
    const int configured = settings.value(TimeoutKey).toInt(&ok);
    return ok && configured > 0 ? configured : DefaultTimeoutMs;
}

QStringList AdbProcess::parseDeviceSerials(const QByteArray &output)
{
    QStringList serials;
    for (QByteArray line : output.split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        const QList<QByteArray> fields = line.split('\t');
        if (fields.size() != 2 || fields.at(1) != "device")
            continue;
        // An empty serial would later mean "no -s": adb would pick any device.
        const QString serial = QString::fromUtf8(fields.at(0));
        if (isSerial(serial))
            serials.append(serial);
    }
    return serials;
}

AdbProcess::AdbProcess(QObject *parent)
    : QObject(parent)
    , m_process(new ToolProcess(this))
{
    connect(m_process, &QProcess::started, this,
            [this] { emit adbProcessResult(AdbStarted); });
    connect(m_process, &QProcess::errorOccurred, this, &AdbProcess::onErrorOccurred);
    connect(m_process, &QProcess::finished, this, &AdbProcess::onFinished);
    // Read as it comes, so a chatty command never fills the pipe.
    connect(m_process, &QProcess::readyReadStandardOutput, this, &AdbProcess::collectOutput);
    connect(m_process, &QProcess::readyReadStandardError, this, &AdbProcess::collectOutput);
    m_timeout.setSingleShot(true);
    connect(&m_timeout, &QTimer::timeout, this, &AdbProcess::onTimeout);
}

AdbProcess::~AdbProcess()
{
    if (m_process->state() == QProcess::NotRunning)
        return;
    // No report from a dying object.
    m_process->disconnect(this);
    m_process->kill();
    m_process->waitForFinished(-1);
}

bool AdbProcess::execute(const QString &serial, const QStringList &arguments)
{
    if (isBusy()) {
        qWarning() << "AdbProcess: a command runs already, refused:" << arguments;
        return false;
    }
    m_arguments = arguments;
    if (!serial.isEmpty())
        m_arguments = QStringList{QStringLiteral("-s"), serial} + arguments;
    m_standardOutput.clear();
    m_standardError.clear();
    m_process->setProcessEnvironment(ChildProcessEnvironment::sanitized());
    // Before the start, which may report a failure at once.
    if (m_timeLimited)
        m_timeout.start(timeoutMs());
    m_process->start(program(), m_arguments, QIODevice::ReadOnly);
    return true;
}

bool AdbProcess::isBusy() const
{
    return m_process->state() != QProcess::NotRunning;
}

QStringList AdbProcess::arguments() const
{
    return m_arguments;
}

QByteArray AdbProcess::standardOutput() const
{
    return m_standardOutput;
}

QByteArray AdbProcess::standardError() const
{
    return m_standardError;
}

QStringList AdbProcess::deviceSerials() const
{
    return parseDeviceSerials(m_standardOutput);
}

void AdbProcess::kill()
{
    if (isBusy())
        m_process->kill();
}

void AdbProcess::setTimeLimited(bool limited)
{
    m_timeLimited = limited;
}

void AdbProcess::onTimeout()
{
    qWarning().noquote() << "AdbProcess: adb" << m_arguments.join(QLatin1Char(' '))
                         << "did not end within" << m_timeout.interval() << "ms - stopping it";
    kill();
}

void AdbProcess::onErrorOccurred(QProcess::ProcessError error)
{
    if (error == QProcess::FailedToStart) {
        m_timeout.stop();
        emit adbProcessResult(AdbNotStarted);
        return;
    }
    // A crash is reported once, by the end of the process.
    if (error != QProcess::Crashed)
        emit adbProcessResult(AdbProcessError);
}

void AdbProcess::onFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_timeout.stop();
    collectOutput();
    const bool succeeded = exitStatus == QProcess::NormalExit && exitCode == 0;
    emit adbProcessResult(succeeded ? AdbSucceeded : AdbFailed);
}

void AdbProcess::collectOutput()
{
    m_standardOutput += m_process->readAllStandardOutput();
    m_standardError += m_process->readAllStandardError();
}

} // namespace qsc
