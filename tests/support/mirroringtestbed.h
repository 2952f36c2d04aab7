#pragma once

#include "adbserver.h"
#include "fakeadbdevice.h"

#include <QByteArray>
#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>
#include <QVariant>

#include <memory>

// What a mirroring test through real adb needs, set up for the process: an adb
// server of its own with one fake device joined; the server file the fake
// accepts, named by QTSCRCPY_SERVER_PATH; the "sndcpy" script's folder first on
// PATH with a stand-in audio app (SNDCPY_APK); PULSE_SERVER pointing nowhere,
// so that the device's sound is read away without an output device; and a
// mirroring settings folder of its own (QTSCRCPY_CONFIG_PATH) whose config.ini
// names ports of 127.0.0.1 that were free, so that suites side by side never
// share the fixed default ports, and no options are written beside a program.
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

    // The settings folder and the ports its config.ini names.
    QString configFolder() const;
    quint16 localPort() const { return m_localPort; }
    quint16 audioPort() const { return m_audioPort; }
    // A value of config.ini's group "common"; resetConfig() leaves the ports alone.
    bool setConfig(const QString &key, const QVariant &value) const;
    bool resetConfig() const;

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
    bool takeConfigFolder();

    QTemporaryDir m_files;
    QTemporaryDir m_config;
    quint16 m_localPort = 0;
    quint16 m_audioPort = 0;
    QList<QPair<QByteArray, QByteArray>> m_previous;
    FakeDeviceSettings m_settings;
    std::unique_ptr<AdbServer> m_adb;
    std::unique_ptr<FakeAdbDevice> m_device;
    QString m_error;
};
