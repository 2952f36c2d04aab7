#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A session D-Bus of the test's own (dbus-daemon), made the process's
// session bus while this object lives. Start it before the first use of
// QDBusConnection::sessionBus(): Qt connects once.
class SessionBus
{
public:
    SessionBus() = default;
    ~SessionBus();

    bool start();
    QString address() const { return m_address; }

private:
    Q_DISABLE_COPY_MOVE(SessionBus)

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QByteArray m_previous;
};
