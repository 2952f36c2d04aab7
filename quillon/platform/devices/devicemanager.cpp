#include "platform/devices/devicemanager.h"

#include <QDebug>

namespace {

const QString DevicesCommand = QStringLiteral("devices");

} // namespace

DeviceManager::DeviceManager(QObject *parent) : QObject(parent), m_adb(this)
{
    // QML iterates the list through these.
    qRegisterMetaType<Device *>();
    qRegisterMetaType<QList<Device *>>();
    connect(&m_adb, &qsc::AdbProcess::adbProcessResult, this, &DeviceManager::onAdbResult);
}

void DeviceManager::getDevices()
{
    m_device = nullptr;
    for (Device *device : std::as_const(m_devices))
        device->deleteLater();
    m_devices.clear();
    m_adb.execute(QString(), {DevicesCommand});
}

void DeviceManager::onAdbResult(qsc::AdbProcess::ADB_EXEC_RESULT result)
{
    switch (result) {
    case qsc::AdbProcess::AdbSucceeded:
        takeListing();
        break;
    case qsc::AdbProcess::AdbProcessError:
    case qsc::AdbProcess::AdbFailed:
        qWarning() << "[DeviceManager] ADB command error.";
        break;
    case qsc::AdbProcess::AdbNotStarted:
        qWarning() << "[DeviceManager] ADB not found!";
        break;
    case qsc::AdbProcess::AdbStarted:
        break;
    }
}

void DeviceManager::takeListing()
{
    // The result of another command leaves the list alone.
    if (!m_adb.arguments().contains(DevicesCommand))
        return;
    for (const QString &serial : m_adb.deviceSerials())
        m_devices.append(new Device(serial, this));
    emit devicesChanged();
}
