#pragma once

#include <QDBusUnixFileDescriptor>
#include <QList>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>

#include <memory>

// One inhibitor lock handed out by the stand-in.
struct Login1Lock
{
    QString what;
    QString who;
    QString why;
    QString mode;
    bool released = false; // every copy of its descriptor was closed
};

// logind's Manager object as the guard uses it. It lives in a thread of its
// own, so that the guard's blocking calls from the test's thread are answered.
class Login1Manager : public QObject
{
    Q_OBJECT
    Q_CLASSINFO("D-Bus Interface", "org.freedesktop.login1.Manager")

public:
    QList<Login1Lock> locks() const;

public slots:
    // Hands out the write end of a pipe; the lock ends when its reader sees
    // the end of the pipe, as with logind.
    QDBusUnixFileDescriptor Inhibit(const QString &what, const QString &who, const QString &why,
                                    const QString &mode);

signals:
    void locksChanged();

private:
    void watchRelease(int readEnd, int index);

    mutable QMutex m_mutex;
    QList<Login1Lock> m_locks;
};

// Owns the stand-in's thread and its connection to the bus, on which it holds
// the name org.freedesktop.login1.
class Login1StandIn
{
public:
    explicit Login1StandIn(const QString &busAddress);
    ~Login1StandIn();

    bool isRegistered() const;
    Login1Manager *manager() const;
    QList<Login1Lock> locks() const;
    // The locks of that kind not yet released.
    int heldLocks(const QString &what) const;
    // Sends logind's PrepareForShutdown or PrepareForSleep.
    void sendSignal(const QString &name, bool active) const;

private:
    Q_DISABLE_COPY_MOVE(Login1StandIn)

    QThread m_thread;
    std::unique_ptr<Login1Manager> m_manager;
    QString m_connectionName;
    bool m_registered = false;
};
