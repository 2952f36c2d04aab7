#pragma once

#include <QProcess>
#include <QString>
#include <QTemporaryDir>

// A dbus-daemon of the test's own, listening on a socket in a temporary folder
// and allowing everyone everything; ended with the object.
class PrivateBus
{
public:
    PrivateBus();
    ~PrivateBus();

    // Starts the daemon and reads its address; false (with errorText) on failure.
    bool start();
    QString address() const;
    QString errorText() const;

private:
    Q_DISABLE_COPY_MOVE(PrivateBus)

    QTemporaryDir m_dir;
    QProcess m_daemon;
    QString m_address;
    QString m_error;
};
