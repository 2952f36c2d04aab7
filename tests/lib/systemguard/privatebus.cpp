/*
 * Runs a dbus-daemon as a child process so that a test has a message bus to itself. start() writes
 * the configuration into the temporary folder, launches the daemon and takes the first line of its
 * output as the address for clients. address() is therefore empty until start() has succeeded, and
 * errorText() says what went wrong if it has not. The destructor's body ends the process while the
 * temporary folder still exists.
 */
#include "privatebus.h"

#include <QFile>

namespace {

constexpr int startTimeoutMs = 15000;

// The daemon picks the socket's name inside the folder put in for %1, so the full address is known
// only from its output.
const char configuration[] =
    "<!DOCTYPE busconfig PUBLIC \"-//freedesktop//DTD D-Bus Bus Configuration 1.0//EN\"\n"
    " \"http://www.freedesktop.org/standards/dbus/1.0/busconfig.dtd\">\n"
    "<busconfig>\n"
    "  <type>session</type>\n"
    "  <listen>unix:dir=%1</listen>\n"
    "  <auth>EXTERNAL</auth>\n"
    "  <policy context=\"default\">\n"
    "    <allow send_destination=\"*\" eavesdrop=\"true\"/>\n"
    "    <allow eavesdrop=\"true\"/>\n"
    "    <allow own=\"*\"/>\n"
    "  </policy>\n"
    "</busconfig>\n";

} // namespace

PrivateBus::PrivateBus() = default;

PrivateBus::~PrivateBus()
{
    if (m_daemon.state() == QProcess::NotRunning)
        return;
    // A polite end first, then a forced one after 15 seconds; the last wait collects the killed
    // process.
    m_daemon.terminate();
    if (!m_daemon.waitForFinished(startTimeoutMs))
        m_daemon.kill();
    m_daemon.waitForFinished(startTimeoutMs);
}

bool PrivateBus::start()
{
    const QString configPath = m_dir.filePath(QStringLiteral("bus.conf"));
    QFile config(configPath);
    if (!m_dir.isValid() || !config.open(QIODevice::WriteOnly)
        || config.write(QString::fromLatin1(configuration).arg(m_dir.path()).toUtf8()) < 0) {
        m_error = QStringLiteral("cannot write the bus configuration");
        return false;
    }
    // Closing writes out what QFile still buffers; the daemon could otherwise read a cut-off file.
    config.close();
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--config-file=") + configPath, QStringLiteral("--nofork"),
                    QStringLiteral("--print-address=1")});
    // Output may come in pieces, so this waits for a whole line. It also stops when a wait times
    // out or the daemon exits, which leaves the address empty.
    while (!m_daemon.canReadLine() && m_daemon.waitForReadyRead(startTimeoutMs)) {
    }
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    if (m_address.isEmpty())
        m_error = QStringLiteral("dbus-daemon gave no address: ") + m_daemon.errorString();
    return !m_address.isEmpty();
}

QString PrivateBus::address() const
{
    return m_address;
}

QString PrivateBus::errorText() const
{
    return m_error;
}
