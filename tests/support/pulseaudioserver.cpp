/*
 * Runs a private pulseaudio process whose socket, home and runtime folder lie in one temporary
 * folder, and a parec process that writes what the sink plays to a file there. start() comes
 * first: it stores the sink name from which the recorder derives its source, and returns true only
 * after a trial connection to the socket has succeeded. The paths are built from m_folder on each
 * call, so server, clients and recorder agree on them.
 */
#include "pulseaudioserver.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QThread>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>

namespace {

constexpr int startLimitMs = 30000;
constexpr int pollMs = 20;

} // namespace

QString PulseAudioServer::socketPath() const
{
    return m_folder.filePath(QStringLiteral("native"));
}

QString PulseAudioServer::address() const
{
    return QStringLiteral("unix:") + socketPath();
}

QString PulseAudioServer::missingAddress() const
{
    return QStringLiteral("unix:") + m_folder.filePath(QStringLiteral("absent"));
}

QString PulseAudioServer::runtimePath() const
{
    return m_folder.filePath(QStringLiteral("runtime"));
}

QString PulseAudioServer::recordingPath() const
{
    return m_folder.filePath(QStringLiteral("monitor.raw"));
}

void PulseAudioServer::useInThisProcess() const
{
    qputenv("PULSE_SERVER", address().toUtf8());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtimePath()));
}

bool PulseAudioServer::startMonitorRecording(QString *error)
{
    // The source is the sink's name with ".monitor" added: sink "test" is recorded from
    // "test.monitor". PULSE_SERVER goes along with the command, so useInThisProcess() need not
    // have been called.
    const bool forked = m_monitorRecorder.start(
        {"parec", "--raw", "--format=s16le", "--rate=48000", "--channels=2",
         "--device=" + m_sinkName + ".monitor", QFile::encodeName(recordingPath())},
        -1, {"PULSE_SERVER=" + address().toUtf8()});
    if (!forked)
        *error = QStringLiteral("parec could not be started");
    return forked;
}

QByteArray PulseAudioServer::monitorRecording() const
{
    QFile file(recordingPath());
    // A file that cannot be opened, as before the recorder has made it, gives the same empty array
    // as one without data.
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

bool PulseAudioServer::accepts() const
{
    const QByteArray path = QFile::encodeName(socketPath());
    sockaddr_un address{};
    address.sun_family = AF_UNIX;
    // The path must leave room for a closing null byte, which the zeroed address supplies: where
    // sun_path has 108 bytes, 107 is the longest path accepted.
    if (size_t(path.size()) >= sizeof address.sun_path)
        return false;
    std::memcpy(address.sun_path, path.constData(), size_t(path.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    const bool connected = fd >= 0
                           && ::connect(fd, reinterpret_cast<const sockaddr *>(&address),
                                        sizeof address) == 0;
    if (fd >= 0)
        ::close(fd);
    return connected;
}

bool PulseAudioServer::start(const QByteArray &sinkName, QString *error, int sampleRate)
{
    m_sinkName = sinkName;
    const QString runtime = runtimePath();
    if (!m_folder.isValid() || !QDir().mkpath(runtime)
        || !QFile::setPermissions(runtime, QFile::ReadOwner | QFile::WriteOwner
                                               | QFile::ExeOwner)) {
        *error = QStringLiteral("no folder for the server");
        return false;
    }
    const QByteArray native = QFile::encodeName(socketPath());
    const bool forked = m_process.start(
        {"pulseaudio", "-n", "--daemonize=no", "--use-pid-file=no", "--exit-idle-time=-1",
         "-L", "module-native-protocol-unix socket=" + native + " auth-anonymous=1", "-L",
         "module-null-sink sink_name=" + sinkName + " rate=" + QByteArray::number(sampleRate)
                 + " channels=2"},
        -1,
        {"HOME=" + QFile::encodeName(m_folder.path()),
         "XDG_RUNTIME_DIR=" + QFile::encodeName(runtime)});
    if (!forked) {
        *error = QStringLiteral("pulseaudio could not be started");
        return false;
    }
    const QDeadlineTimer deadline(startLimitMs);
    while (!accepts()) {
        // A server that has exited ends the wait at once; one that runs but refuses connections is
        // tried every 20 ms for up to 30 seconds.
        if (!m_process.running() || deadline.hasExpired()) {
            *error = QStringLiteral("pulseaudio did not accept clients");
            return false;
        }
        QThread::msleep(pollMs);
    }
    return true;
}
