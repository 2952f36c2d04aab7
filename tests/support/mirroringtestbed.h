#pragma once

#include "adbserver.h"
#include "fakeadbdevice.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

// What a mirroring test through real adb needs, set up for the process: an adb
// server of its own with one fake device joined; the server file the fake
// accepts, named by QTSCRCPY_SERVER_PATH; the "sndcpy" script's folder first on
// PATH with a stand-in audio app (SNDCPY_APK); and PULSE_SERVER pointing
// nowhere, so that the device's sound is read away without an output device.
// The variables come back when it ends. Main thread only; one at a time.
class MirroringTestbed
{
public:
    // sndcpyFolder: where the build copied the "sndcpy" script.
    explicit MirroringTestbed(const QString &sndcpyFolder, FakeDeviceSettings settings = {});
    ~MirroringTestbed();

    bool isValid() const;
    QString error() const;

    AdbServer &adb();
    FakeAdbDevice &device();
    QString serial() const;

    // One more fake device joined to the adb server; null when it could not be.
    std::unique_ptr<FakeAdbDevice> joinAnotherDevice();
    // "adb disconnect" of a joined device.
    bool leave(const FakeAdbDevice &device);

    // Whether the device ran a shell command holding every one of the words.
    static bool ranShellCommand(const FakeAdbDevice &device, const QStringList &words);

private:
    Q_DISABLE_COPY_MOVE(MirroringTestbed)

    void setVariable(const char *name, const QByteArray &value);
    bool writeFile(const QString &name, const QByteArray &bytes);

    QTemporaryDir m_files;
    QList<QPair<QByteArray, QByteArray>> m_previous;
    FakeDeviceSettings m_settings;
    std::unique_ptr<AdbServer> m_adb;
    std::unique_ptr<FakeAdbDevice> m_device;
    QString m_error;
};
