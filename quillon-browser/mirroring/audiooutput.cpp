#include "mirroring/audiooutput.h"

#include "adb/adbprocess.h"
#include "foundation/childprocessenvironment.h"
#include "foundation/toolprocess.h"

#include <QAudioDevice>
#include <QAudioFormat>
#include <QAudioSink>
#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QElapsedTimer>
#include <QHostAddress>
#include <QMediaDevices>
#include <QStandardPaths>
#include <QTcpSocket>

namespace {

constexpr int scriptStartMs = 30000;
constexpr int scriptFinishMs = 30000;
constexpr int connectMs = 500;

QAudioFormat streamFormat()
{
    QAudioFormat format;
    format.setSampleRate(48000);
    format.setChannelCount(2);
    format.setSampleFormat(QAudioFormat::Int16);
    return format;
}

} // namespace

const QString AudioOutput::ScriptName = QStringLiteral("sndcpy");

AudioOutput::AudioOutput(QObject *parent)
    : QObject(parent)
    , m_script(new ToolProcess(this))
{
    connect(m_script, &QProcess::readyReadStandardOutput, this,
            [this] { logScriptOutput(QProcess::StandardOutput); });
    connect(m_script, &QProcess::readyReadStandardError, this,
            [this] { logScriptOutput(QProcess::StandardError); });
}

AudioOutput::~AudioOutput()
{
    if (m_script->state() != QProcess::NotRunning) {
        m_script->kill();
        m_script->waitForFinished();
    }
    stop();
}

QString AudioOutput::scriptPath()
{
    const QString beside =
        QStandardPaths::findExecutable(ScriptName, {QCoreApplication::applicationDirPath()});
    return beside.isEmpty() ? QStandardPaths::findExecutable(ScriptName) : beside;
}

bool AudioOutput::start(const QString &serial, int port)
{
    if (m_running)
        stop();
    QElapsedTimer elapsed;
    elapsed.start();
    const bool ran = runScript(serial, port);
    qInfo() << "AudioOutput::run sndcpy cost:" << elapsed.elapsed() << "milliseconds";
    if (!ran)
        return false;
    openSink();
    startReceiving(port);
    m_running = true;
    return true;
}

void AudioOutput::stop()
{
    if (!m_running)
        return;
    m_running = false;
    // The worker ends first, so no chunk is read for a sink about to go.
    stopReceiving();
    if (m_sink) {
        m_sink->stop();
        delete m_sink;
        m_sink = nullptr;
    }
    m_outputDevice = nullptr;
}

bool AudioOutput::runScript(const QString &serial, int port)
{
    if (m_script->state() != QProcess::NotRunning) {
        m_script->kill();
        m_script->waitForFinished();
    }
    const QString directory = QDir::currentPath();
    qDebug() << "AudioOutput::current directory" << directory;
    m_script->setWorkingDirectory(directory);
    QProcessEnvironment environment = ChildProcessEnvironment::sanitized();
    // The script reaches the device through the adb the mirroring uses.
    environment.insert(QStringLiteral("ADB"), qsc::AdbProcess::program());
    m_script->setProcessEnvironment(environment);
    const QString program = scriptPath();
    // Nothing to start when it is nowhere: the same as a start that failed.
    if (!program.isEmpty())
        m_script->start(program, {serial, QString::number(port)}, QIODevice::ReadWrite);
    if (program.isEmpty() || !m_script->waitForStarted(scriptStartMs)) {
        qWarning() << "AudioOutput::start sndcpy process failed";
        return false;
    }
    if (!m_script->waitForFinished(scriptFinishMs)) {
        qWarning() << "AudioOutput::sndcpy process crashed";
        return false;
    }
    // The forwarding goes on regardless; the failure is said, not hidden.
    if (m_script->exitStatus() != QProcess::NormalExit || m_script->exitCode() != 0)
        qWarning() << "AudioOutput::sndcpy ended with" << m_script->exitStatus()
                   << "exit code" << m_script->exitCode();
    return true;
}

void AudioOutput::openSink()
{
    if (m_sink)
        return;
    const QAudioFormat format = streamFormat();
    const QAudioDevice device = QMediaDevices::defaultAudioOutput();
    if (!device.isFormatSupported(format)) {
        qWarning() << "AudioOutput::audio format not supported, cannot play audio.";
        return;
    }
    m_sink = new QAudioSink(device, format, this);
    m_outputDevice = m_sink->start();
    if (!m_outputDevice) {
        qWarning() << "AudioOutput::failed to start audio sink.";
        delete m_sink;
        m_sink = nullptr;
    }
}

void AudioOutput::startReceiving(int port)
{
    stopReceiving();
    auto *socket = new QTcpSocket;
    socket->moveToThread(&m_workerThread);
    connect(&m_workerThread, &QThread::finished, socket, &QObject::deleteLater);
    const quint64 run = ++m_run;
    const bool playing = !m_outputDevice.isNull();
    connect(this, &AudioOutput::connectTo, socket,
            [this, socket](int target) { connectSocket(socket, target); });
    connect(socket, &QIODevice::readyRead, socket,
            [this, socket, run, playing] { receive(socket, run, playing); });
    connect(socket, &QAbstractSocket::stateChanged, socket,
            [](QAbstractSocket::SocketState state) {
                qInfo() << "AudioOutput::audio socket state changed:" << state;
            });
    connect(socket, &QAbstractSocket::errorOccurred, socket,
            [](QAbstractSocket::SocketError error) {
                qWarning() << "AudioOutput::audio socket error occurred:" << error;
            });
    m_workerThread.start(QThread::InheritPriority);
    emit connectTo(port);
}

void AudioOutput::stopReceiving()
{
    if (!m_workerThread.isRunning())
        return;
    m_workerThread.quit();
    m_workerThread.wait();
}

void AudioOutput::logScriptOutput(QProcess::ProcessChannel channel)
{
    const QByteArray bytes = channel == QProcess::StandardOutput
                                 ? m_script->readAllStandardOutput()
                                 : m_script->readAllStandardError();
    qInfo().noquote() << QStringLiteral("AudioOutput::") + QString::fromUtf8(bytes);
}

void AudioOutput::connectSocket(QTcpSocket *socket, int port)
{
    socket->connectToHost(QHostAddress(QHostAddress::LocalHost), quint16(port),
                          QIODevice::ReadWrite);
    if (socket->waitForConnected(connectMs))
        qInfo() << "AudioOutput::audio socket connect success";
    else
        qWarning() << "AudioOutput::audio socket connect failed";
}

void AudioOutput::receive(QTcpSocket *socket, quint64 run, bool playing)
{
    const qint64 available = socket->bytesAvailable();
    if (available <= 0)
        return;
    if (m_receiveBuffer.size() < available)
        m_receiveBuffer.resize(available);
    const qint64 read = socket->read(m_receiveBuffer.data(), available);
    // Without a sink, or while the GUI thread lags a second behind, the bytes
    // are dropped here: live sound has no use late, and kept it would grow.
    if (read <= 0 || !playing || m_queuedBytes.load() >= maxQueuedBytes)
        return;
    m_queuedBytes += read;
    const QByteArray chunk(m_receiveBuffer.constData(), read);
    QMetaObject::invokeMethod(
        this, [this, chunk, run] { play(chunk, run); }, Qt::QueuedConnection);
}

void AudioOutput::play(const QByteArray &chunk, quint64 run)
{
    m_queuedBytes -= chunk.size();
    if (run == m_run && m_running && m_outputDevice)
        m_outputDevice->write(chunk);
}
