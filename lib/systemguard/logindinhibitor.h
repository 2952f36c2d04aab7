#pragma once

#include <QDBusUnixFileDescriptor>
#include <QHash>
#include <QObject>
#include <QString>

// The Linux layer of the acquisition system guard: inhibitor locks of logind
// (org.freedesktop.login1) on a D-Bus bus, and logind's shutdown and sleep
// signals. A lock lasts while its file descriptor is open. Main thread only.
class LogindInhibitor : public QObject
{
    Q_OBJECT

public:
    // An empty address means the system bus.
    explicit LogindInhibitor(const QString &busAddress, QObject *parent = nullptr);
    ~LogindInhibitor() override;

    // Takes a blocking lock for what ("shutdown", "idle:sleep", ...) with the
    // reason; a handle above 0, or 0 when logind refused or is absent (logged).
    quint64 inhibit(const QString &what, const QString &why);
    // Ends the lock of that handle; an unknown handle is ignored.
    void release(quint64 handle);

signals:
    // logind's PrepareForShutdown and PrepareForSleep.
    void shutdownPrepared(bool active);
    void sleepPrepared(bool active);

private slots:
    void onPrepareForShutdown(bool active);
    void onPrepareForSleep(bool active);

private:
    QString connectionName;
    QHash<quint64, QDBusUnixFileDescriptor> locks;
    quint64 lastHandle = 0;
};
