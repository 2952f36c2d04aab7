#pragma once

#include "platform/devices/device.h"

#include "adb/adbprocess.h"

#include <QList>
#include <QObject>

// The Android devices of the last successful "adb devices" listing, in adb's
// order, for the mobile acquisition form: a combo box over `devices` (text role
// "name") writes the chosen one into `device`. Main thread only.
class DeviceManager : public QObject
{
    Q_OBJECT
    Q_PROPERTY(Device *device READ device WRITE setDevice NOTIFY deviceChanged)
    Q_PROPERTY(QList<Device *> devices READ devices NOTIFY devicesChanged)

public:
    explicit DeviceManager(QObject *parent = nullptr);

    Device *device() const { return m_device; }
    // Stores the choice without notice: the form that chose it knows.
    void setDevice(Device *device) { m_device = device; }
    QList<Device *> devices() const { return m_devices; }

public slots:
    // Forgets the list and the choice (without notice) and lists anew;
    // devicesChanged follows only when the listing succeeds.
    void getDevices();

signals:
    void deviceChanged();
    void devicesChanged();

private:
    void onAdbResult(qsc::AdbProcess::ADB_EXEC_RESULT result);
    void takeListing();

    qsc::AdbProcess m_adb; // also a child, so it can be found as the manager's
    QList<Device *> m_devices; // children of the manager
    Device *m_device = nullptr; // not owned
};
