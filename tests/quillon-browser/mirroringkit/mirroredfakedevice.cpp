/*
 * Sets up a fake device for tests: writes the server file to a temporary folder, starts the device
 * and has the test's adb server connect to it. The first failing step leaves its message in
 * m_error, so callers check isValid() before they use params() or wait for videos.
 */
#include "mirroredfakedevice.h"

#include "adbserver.h"
#include "signalwait.h"

#include <QFile>
#include <QHostAddress>
#include <QTcpServer>

namespace {

quint16 freePort()
{
    // Listening without a port number lets the system choose one. The probe closes on return,
    // leaving the port for the caller to bind; 0 means that listening failed.
    QTcpServer probe;
    return probe.listen(QHostAddress::LocalHost) ? probe.serverPort() : 0;
}

} // namespace

FakeDeviceSettings smallFakeDevice(const QSize &videoSize, int frameCount)
{
    FakeDeviceSettings settings;
    settings.serverFile = QByteArrayLiteral("PK\x03\x04 server of the mirroring tests");
    settings.videoSize = videoSize;
    settings.frameCount = frameCount;
    return settings;
}

MirroredFakeDevice::MirroredFakeDevice(AdbServer &adb, const FakeDeviceSettings &settings)
    : m_device(std::make_unique<FakeAdbDevice>(settings))
{
    m_serverFile = m_folder.filePath(QStringLiteral("scrcpy-server"));
    QFile file(m_serverFile);
    if (!m_folder.isValid() || !file.open(QIODevice::WriteOnly)
        || file.write(settings.serverFile) != settings.serverFile.size()) {
        m_error = QStringLiteral("cannot write the server file");
        return;
    }
    file.close();
    // Connected before start() so that no video goes uncounted. The lambda holds this, so the
    // object must stay at its address while the device lives.
    QObject::connect(m_device.get(), &FakeAdbDevice::videoSent, m_device.get(),
                     [this] { ++m_videosSent; });
    if (!m_device->start())
        m_error = m_device->error();
    else if (!adb.connectDevice(m_device->port()))
        m_error = adb.error();
}

bool MirroredFakeDevice::isValid() const
{
    return m_error.isEmpty();
}

QString MirroredFakeDevice::error() const
{
    return m_error;
}

FakeAdbDevice &MirroredFakeDevice::device()
{
    return *m_device;
}

QString MirroredFakeDevice::serial() const
{
    return m_device->serial();
}

qsc::DeviceParams MirroredFakeDevice::params(bool reverse) const
{
    // Shared by all instances, so the first call yields 0x101, the next 0x102, whichever device it
    // is made on.
    static quint32 nextScid = 0x100;
    qsc::DeviceParams params;
    params.serial = m_device->serial();
    params.serverLocalPath = m_serverFile;
    params.localPort = freePort();
    params.useReverse = reverse;
    params.scid = ++nextScid;
    return params;
}

bool MirroredFakeDevice::waitForVideosSent(int count, int timeoutMs)
{
    // The count runs from construction, not from this call: after one video has been counted,
    // waiting for the next takes a count of 2.
    return SignalWait::until(m_device.get(), &FakeAdbDevice::videoSent,
                             [this, count] { return m_videosSent >= count; }, timeoutMs);
}
