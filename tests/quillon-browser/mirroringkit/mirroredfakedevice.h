#pragma once

#include "mirroringkit/deviceparams.h"

#include "fakeadbdevice.h"

#include <QString>
#include <QTemporaryDir>

#include <memory>

class AdbServer;

// A fake device joined by the test's adb server, with the server file it
// accepts on this computer: what a connection through the layer needs.
class MirroredFakeDevice
{
public:
    MirroredFakeDevice(AdbServer &adb, const FakeDeviceSettings &settings);

    bool isValid() const;
    QString error() const;
    FakeAdbDevice &device();
    QString serial() const;

    // A record connecting to the device through the tunnel asked for, on a
    // loopback port free now, a connection id of its own and no recording.
    qsc::DeviceParams params(bool reverse = true) const;

    // Until adb took the whole video of that many servers since the start.
    bool waitForVideosSent(int count, int timeoutMs);

private:
    QTemporaryDir m_folder;
    QString m_serverFile;
    std::unique_ptr<FakeAdbDevice> m_device;
    int m_videosSent = 0;
    QString m_error;
};

// Settings of a small device whose server file is a few known bytes.
FakeDeviceSettings smallFakeDevice(const QSize &videoSize = QSize(160, 96), int frameCount = 4);
