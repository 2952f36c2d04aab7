/*
 * Plays the login1 manager on a given bus and records the inhibitor locks that clients take. Each
 * lock is a pipe: the client gets the write end, and the read end is watched until it reports end
 * of file, which marks the lock as released. The manager lives in its own thread, so it can answer
 * while the test's thread is blocked, and a mutex guards the list of locks that both threads read.
 */
#include "login1standin.h"

#include <QDBusConnection>
#include <QDBusMessage>
#include <QMetaObject>
#include <QMutexLocker>
#include <QSocketNotifier>

#include <fcntl.h>
#include <unistd.h>

namespace {

const QString path = QStringLiteral("/org/freedesktop/login1");
const QString interfaceName = QStringLiteral("org.freedesktop.login1.Manager");

} // namespace

QList<Login1Lock> Login1Manager::locks() const
{
    const QMutexLocker lock(&m_mutex);
    return m_locks;
}

QDBusUnixFileDescriptor Login1Manager::Inhibit(const QString &what, const QString &who,
                                               const QString &why, const QString &mode)
{
    int ends[2];
    if (::pipe2(ends, O_CLOEXEC) != 0)
        return QDBusUnixFileDescriptor();
    // Our own write end must be closed, or the pipe would never report its end after the client
    // lets go.
    const QDBusUnixFileDescriptor handed(ends[1]); // a copy of its own
    ::close(ends[1]);
    int index = 0;
    {
        const QMutexLocker lock(&m_mutex);
        m_locks.append({what, who, why, mode, false});
        index = int(m_locks.size()) - 1;
    }
    watchRelease(ends[0], index);
    // Emitted with the mutex free, so a directly connected slot can call locks() without a
    // deadlock.
    emit locksChanged();
    return handed;
}

void Login1Manager::watchRelease(int readEnd, int index)
{
    auto *notifier = new QSocketNotifier(readEnd, QSocketNotifier::Read, this);
    connect(notifier, &QSocketNotifier::activated, this, [this, notifier, readEnd, index] {
        char byte = 0;
        // Data sent through the pipe does not release the lock; only its end does.
        if (::read(readEnd, &byte, 1) > 0)
            return;
        // The notifier must stop watching before the descriptor is closed. It is deleted later
        // because its own signal is still being handled.
        notifier->setEnabled(false);
        notifier->deleteLater();
        ::close(readEnd);
        {
            const QMutexLocker lock(&m_mutex);
            m_locks[index].released = true;
        }
        emit locksChanged();
    });
}

Login1StandIn::Login1StandIn(const QString &busAddress)
    : m_manager(std::make_unique<Login1Manager>()),
      m_connectionName(QStringLiteral("login1-stand-in"))
{
    m_manager->moveToThread(&m_thread);
    m_thread.start();
    QDBusConnection bus = QDBusConnection::connectToBus(busAddress, m_connectionName);
    // The service name is claimed only once the object is registered, so a client that finds the
    // name also finds the object.
    m_registered = bus.registerObject(path, m_manager.get(), QDBusConnection::ExportAllSlots)
                   && bus.registerService(QStringLiteral("org.freedesktop.login1"));
}

Login1StandIn::~Login1StandIn()
{
    QDBusConnection::disconnectFromBus(m_connectionName);
    // The manager and its notifiers end in their own thread.
    QMetaObject::invokeMethod(m_manager.release(), &QObject::deleteLater);
    m_thread.quit();
    // A QThread must not be destroyed while it is still running.
    m_thread.wait();
}

bool Login1StandIn::isRegistered() const
{
    return m_registered;
}

Login1Manager *Login1StandIn::manager() const
{
    return m_manager.get();
}

QList<Login1Lock> Login1StandIn::locks() const
{
    return m_manager->locks();
}

int Login1StandIn::heldLocks(const QString &what) const
{
    const QList<Login1Lock> all = locks();
    return int(std::count_if(all.cbegin(), all.cend(), [&what](const Login1Lock &lock) {
        // The text is compared whole, so a lock on "sleep:idle" does not count as one on "sleep".
        return lock.what == what && !lock.released;
    }));
}

void Login1StandIn::sendSignal(const QString &name, bool active) const
{
    QDBusMessage signal = QDBusMessage::createSignal(path, interfaceName, name);
    signal << active;
    QDBusConnection(m_connectionName).send(signal);
}
