/*
 * Sets up a private world for screen mirroring: temporary files and settings, environment
 * variables that point to them, an adb server and a fake device connected to it. The constructor
 * stops at the first failure and keeps its text, so isValid() must be asked before the rest is
 * used. The destructor takes down the server and the device and puts the old environment back.
 * Further devices join the same server with joinAnotherDevice() and go with leave().
 */
#include "mirroringtestbed.h"

#include <QFile>
#include <QSettings>
#include <QTcpServer>

#include <algorithm>
#include <vector>

namespace {

const QByteArray ServerFileBytes = "mirroring server of the tests\n";

// Ports of 127.0.0.1 that nothing listens on, held at once so that they differ.
QList<quint16> freePorts(int count)
{
    std::vector<std::unique_ptr<QTcpServer>> held;
    QList<quint16> ports;
    for (int i = 0; i < count; ++i) {
        held.push_back(std::make_unique<QTcpServer>());
        // Without a port number the system picks a free one.
        if (!held.back()->listen(QHostAddress::LocalHost))
            return {};
        ports.append(held.back()->serverPort());
    }
    return ports;
}

} // namespace

MirroringTestbed::MirroringTestbed(const QString &sndcpyFolder, FakeDeviceSettings settings)
    : m_settings(std::move(settings))
{
    // Set before the first device is made, since joinAnotherDevice() builds its devices from the
    // same settings.
    m_settings.serverFile = ServerFileBytes;
    if (!m_files.isValid() || !writeFile(QStringLiteral("scrcpy-server"), ServerFileBytes)
        || !writeFile(QStringLiteral("sndcpy.apk"), "audio app of the tests\n")) {
        m_error = QStringLiteral("the test's files could not be written");
        return;
    }
    if (!takeConfigFolder()) {
        m_error = QStringLiteral("the mirroring settings folder could not be written");
        return;
    }
    // The variables are set before the adb server is made, so processes started from here on
    // inherit them.
    setVariable("QTSCRCPY_SERVER_PATH", QFile::encodeName(m_files.filePath("scrcpy-server")));
    setVariable("SNDCPY_APK", QFile::encodeName(m_files.filePath("sndcpy.apk")));
    // Put in front, so a program in this folder wins over one of the same name elsewhere.
    setVariable("PATH", QFile::encodeName(sndcpyFolder) + ':' + qgetenv("PATH"));
    // Names a socket in the temporary folder that is not created here, which keeps PulseAudio
    // clients away from the user's own sound server.
    setVariable("PULSE_SERVER", "unix:" + QFile::encodeName(m_files.filePath("no-pulseaudio")));
    m_adb = std::make_unique<AdbServer>();
    if (!m_adb->isValid()) {
        m_error = m_adb->error();
        return;
    }
    m_device = std::make_unique<FakeAdbDevice>(m_settings);
    if (!m_device->start())
        m_error = m_device->error();
    else if (!m_adb->connectDevice(m_device->port()))
        m_error = m_adb->error();
}

// The adb server goes first: it still holds the devices' connections.
MirroringTestbed::~MirroringTestbed()
{
    m_adb.reset();
    m_device.reset();
    // Going forward is right only because each variable is set once; with one set twice, the value
    // in between would be left standing.
    for (const auto &[name, value] : m_previous) {
        // Null means that the variable was unset, unlike one set to an empty value.
        if (value.isNull())
            qunsetenv(name.constData());
        else
            qputenv(name.constData(), value);
    }
}

bool MirroringTestbed::isValid() const
{
    return m_error.isEmpty();
}

QString MirroringTestbed::error() const
{
    return m_error;
}

AdbServer &MirroringTestbed::adb()
{
    // Valid only after a successful set-up: when the constructor stops early, this pointer may be
    // null.
    return *m_adb;
}

FakeAdbDevice &MirroringTestbed::device()
{
    return *m_device;
}

QString MirroringTestbed::serial() const
{
    return m_device ? m_device->serial() : QString();
}

std::unique_ptr<FakeAdbDevice> MirroringTestbed::joinAnotherDevice()
{
    auto device = std::make_unique<FakeAdbDevice>(m_settings);
    // On failure the new device is destroyed on return; on success the caller owns it.
    if (!device->start() || !m_adb->connectDevice(device->port()))
        return nullptr;
    return device;
}

bool MirroringTestbed::leave(const FakeAdbDevice &device)
{
    return m_adb->run({QStringLiteral("disconnect"), device.serial()});
}

bool MirroringTestbed::ranShellCommand(const FakeAdbDevice &device, const QStringList &words)
{
    const QStringList commands = device.shellCommands();
    // All words must occur in one and the same command, in any order and also as parts of longer
    // words. "am" and "start" match "am start -n x", but not two commands holding one each.
    return std::any_of(commands.cbegin(), commands.cend(), [&words](const QString &command) {
        return std::all_of(words.cbegin(), words.cend(),
                           [&command](const QString &word) { return command.contains(word); });
    });
}

QString MirroringTestbed::configFolder() const
{
    return m_config.path();
}

bool MirroringTestbed::setConfig(const QString &key, const QVariant &value) const
{
    QSettings config(m_config.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
    config.setValue(QStringLiteral("common/") + key, value);
    // Writes the file at once, so that its readers see the value, and brings the status up to date
    // for the next line.
    config.sync();
    return config.status() == QSettings::NoError;
}

bool MirroringTestbed::resetConfig() const
{
    {
        // The inner block ends this object, which writes out the cleared settings, before
        // setConfig() opens the file again.
        QSettings config(m_config.filePath(QStringLiteral("config.ini")), QSettings::IniFormat);
        config.clear();
    }
    return setConfig(QStringLiteral("LocalPort"), m_localPort)
           && setConfig(QStringLiteral("AudioPort"), m_audioPort);
}

bool MirroringTestbed::takeConfigFolder()
{
    const QList<quint16> ports = freePorts(2);
    if (!m_config.isValid() || ports.size() != 2)
        return false;
    // The ports are kept as members because each resetConfig() writes them anew, the first one at
    // the end of this function.
    m_localPort = ports.at(0);
    m_audioPort = ports.at(1);
    setVariable("QTSCRCPY_CONFIG_PATH", QFile::encodeName(m_config.path()));
    return resetConfig();
}

void MirroringTestbed::setVariable(const char *name, const QByteArray &value)
{
    // The old value must be saved before it is overwritten, or the destructor could not restore
    // it.
    m_previous.append({name, qgetenv(name)});
    qputenv(name, value);
}

bool MirroringTestbed::writeFile(const QString &name, const QByteArray &bytes)
{
    QFile file(m_files.filePath(name));
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}
