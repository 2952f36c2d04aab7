#include "sessionbus.h"

SessionBus::~SessionBus()
{
    if (m_daemon.state() != QProcess::NotRunning) {
        m_daemon.kill();
        m_daemon.waitForFinished();
    }
    if (!m_address.isEmpty())
        qputenv("DBUS_SESSION_BUS_ADDRESS", m_previous);
}

bool SessionBus::start()
{
    if (!m_dir.isValid())
        return false;
    const QString address = QStringLiteral("unix:path=") + m_dir.filePath(QStringLiteral("bus"));
    m_daemon.start(QStringLiteral("dbus-daemon"),
                   {QStringLiteral("--session"), QStringLiteral("--nofork"), QStringLiteral("--nopidfile"),
                    QStringLiteral("--address=") + address, QStringLiteral("--print-address")});
    // The daemon prints its address once it accepts connections.
    if (!m_daemon.waitForReadyRead(10000))
        return false;
    m_previous = qgetenv("DBUS_SESSION_BUS_ADDRESS");
    m_address = QString::fromUtf8(m_daemon.readLine()).trimmed();
    qputenv("DBUS_SESSION_BUS_ADDRESS", m_address.toUtf8());
    return !m_address.isEmpty();
}
