#include "systemguard/logindinhibitor.h"

#include "systemguard/systemguardlog.h"

#include <QCoreApplication>
#include <QDBusConnection>
#include <QDBusMessage>
#include <QDBusMetaType>

namespace {

const QString service = QStringLiteral("org.freedesktop.login1");
const QString path = QStringLiteral("/org/freedesktop/login1");
const QString manager = QStringLiteral("org.freedesktop.login1.Manager");
constexpr int callTimeoutMs = 5000;

// Errors that say logind is not there at all, rather than that it refused.
bool isAbsence(const QString &errorName)
{
    static const QStringList absent{QStringLiteral("org.freedesktop.DBus.Error.ServiceUnknown"),
                                    QStringLiteral("org.freedesktop.DBus.Error.NameHasNoOwner"),
                                    QStringLiteral("org.freedesktop.DBus.Error.NoServer"),
                                    QStringLiteral("org.freedesktop.DBus.Error.Disconnected"),
                                    QStringLiteral("org.freedesktop.DBus.Error.UnknownObject"),
                                    QStringLiteral("org.freedesktop.DBus.Error.UnknownMethod")};
    return absent.contains(errorName);
}

QString nextConnectionName()
{
    static int connections = 0;
    return QStringLiteral("sablonet-logind-%1").arg(++connections);
}

} // namespace

LogindInhibitor::LogindInhibitor(const QString &busAddress, QObject *parent)
    : QObject(parent), connectionName(nextConnectionName())
{
    QDBusConnection bus =
        busAddress.isEmpty()
            ? QDBusConnection::connectToBus(QDBusConnection::SystemBus, connectionName)
            : QDBusConnection::connectToBus(busAddress, connectionName);
    bus.connect(service, path, manager, QStringLiteral("PrepareForShutdown"), this,
                SLOT(onPrepareForShutdown(bool)));
    bus.connect(service, path, manager, QStringLiteral("PrepareForSleep"), this,
                SLOT(onPrepareForSleep(bool)));
}

LogindInhibitor::~LogindInhibitor()
{
    locks.clear();
    QDBusConnection::disconnectFromBus(connectionName);
}

quint64 LogindInhibitor::inhibit(const QString &what, const QString &why)
{
    const QDBusConnection bus(connectionName);
    if (!bus.isConnected()) {
        qCInfo(lcSystemGuard).noquote() << "No message bus with logind; no" << what
                                        << "inhibitor lock is held";
        return 0;
    }
    QDBusMessage call = QDBusMessage::createMethodCall(service, path, manager,
                                                       QStringLiteral("Inhibit"));
    call << what << QCoreApplication::applicationName() << why << QStringLiteral("block");
    const QDBusMessage reply = bus.call(call, QDBus::Block, callTimeoutMs);
    if (reply.type() == QDBusMessage::ErrorMessage) {
        if (isAbsence(reply.errorName()))
            qCInfo(lcSystemGuard).noquote() << "logind is not available; no" << what
                                            << "inhibitor lock is held";
        else
            qCWarning(lcSystemGuard).noquote() << "logind refused the" << what << "inhibitor lock:"
                                               << reply.errorName() << reply.errorMessage();
        return 0;
    }
    const auto descriptor = qdbus_cast<QDBusUnixFileDescriptor>(reply.arguments().value(0));
    if (!descriptor.isValid()) {
        qCWarning(lcSystemGuard).noquote() << "logind gave no descriptor for the" << what
                                           << "inhibitor lock";
        return 0;
    }
    locks.insert(++lastHandle, descriptor);
    return lastHandle;
}

void LogindInhibitor::release(quint64 handle)
{
    // The lock ends when the last copy of its descriptor is closed.
    locks.remove(handle);
}

void LogindInhibitor::onPrepareForShutdown(bool active)
{
    emit shutdownPrepared(active);
}

void LogindInhibitor::onPrepareForSleep(bool active)
{
    emit sleepPrepared(active);
}
