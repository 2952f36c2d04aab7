#pragma once

#include "mirroring/scrcpyuseroptions.h"

#include <QObject>
#include <QSettings>
#include <QString>
#include <QStringList>

#include <memory>

// The settings of the Android mirroring, in one configuration folder:
// "config.ini" holds a connection's technical settings, edited outside the
// program and only read here; "userdata.ini" holds the investigator's options.
// Every key lies in the group "common"; a missing file or key reads as its
// default. Used on the GUI thread; only instance() may be called from others.
class ScrcpyConfig : public QObject
{
    Q_OBJECT

public:
    // The settings of "config.ini" checked before a connection uses them:
    // those that reach the device's shell when a connection starts the server
    // there, and the ports of 127.0.0.1 the connection takes.
    enum class DeviceSetting {
        CodecName,
        CodecOptions,
        PushFilePath,
        ServerPath,
        ServerVersion,
        LocalPort,
        AudioPort
    };

    static constexpr quint16 DefaultLocalPort = 27183;
    static constexpr quint16 DefaultAudioPort = 28200;

    // The process's settings, on the folder of the first call.
    static ScrcpyConfig &instance();

    // QTSCRCPY_CONFIG_PATH when it names an existing folder, otherwise the
    // relative "config" (under the working folder), as the environment says now.
    static QString configFolderFromEnvironment();

    // Whether a value of a device setting has its expected form: a device path,
    // an encoder name, a version, a list of codec options; never something a
    // shell would read as more than one word or as an operator; a port is a
    // number from 1 to 65535 without leading zeros.
    static bool hasExpectedForm(DeviceSetting setting, const QString &value);

    // The settings in the folder; instance() is the one the program uses.
    explicit ScrcpyConfig(const QString &folder);

    QString configPath() const;

    QString codecName() const;
    QString codecOptions() const;
    int maxFps() const;
    QString pushFilePath() const;
    int renderExpiredFrames() const;
    QString serverPath() const;
    QString serverVersion() const;
    // The port of the server's sockets and the one the device's sound comes to;
    // the default for a value that is not a port.
    quint16 localPort() const;
    quint16 audioPort() const;

    // The keys of "config.ini" whose values do not have their expected form.
    QStringList malformedDeviceSettings() const;

    ScrcpyUserOptions userOptions() const;
    // Writes every option and flushes "userdata.ini"; false when it could not be written.
    bool setUserOptions(const ScrcpyUserOptions &options);

private:
    QString commonValue(const QString &key, const QString &defaultValue) const;
    int commonInt(const QString &key) const;
    quint16 commonPort(const QString &key, quint16 defaultPort) const;

    const QString m_folder;
    std::shared_ptr<QSettings> m_common;
    std::shared_ptr<QSettings> m_userData;
};
