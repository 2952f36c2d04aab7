#include "mirroringkit/devicemanage.h"

#include "mirroringkit/device.h"
#include "mirroringkit/servercommand.h"

#include <QCoreApplication>
#include <QDebug>

namespace qsc {

namespace {

DeviceManage *theInstance = nullptr;

// Recordings are completed while the application still exists.
void endConnectionsAtExit()
{
    if (theInstance)
        theInstance->disconnectAll();
}

} // namespace

IDeviceManage &IDeviceManage::getInstance()
{
    if (!theInstance) {
        theInstance = new DeviceManage;
        qAddPostRoutine(endConnectionsAtExit);
    }
    return *theInstance;
}

DeviceManage::DeviceManage(QObject *parent)
    : IDeviceManage(parent)
{
}

DeviceManage::~DeviceManage()
{
    disconnectAll();
    if (theInstance == this)
        theInstance = nullptr;
}

bool DeviceManage::connectDevice(DeviceParams params)
{
    params.serial = params.serial.trimmed();
    if (refused(params))
        return false;
    auto *device = new Device(params, this);
    connect(device, &Device::connected, this, &DeviceManage::onDeviceConnected);
    connect(device, &Device::disconnected, this, &DeviceManage::onDeviceDisconnected);
    if (!device->start()) {
        delete device;
        return false;
    }
    m_devices.insert(params.serial, device);
    return true;
}

bool DeviceManage::disconnectDevice(const QString &serial)
{
    Device *device = m_devices.take(serial);
    if (!device)
        return false;
    device->disconnect(this);
    device->stop();
    // Later: this may be called from inside one of the device's signals.
    device->deleteLater();
    return true;
}

QPointer<IDevice> DeviceManage::getDevice(const QString &serial)
{
    return m_devices.value(serial);
}

void DeviceManage::disconnectAll()
{
    for (const QString &serial : m_devices.keys())
        disconnectDevice(serial);
}

bool DeviceManage::refused(const DeviceParams &params) const
{
    if (params.serial.isEmpty()) {
        qWarning() << "DeviceManage: a connection needs a serial";
        return true;
    }
    if (m_devices.contains(params.serial)) {
        qWarning() << "DeviceManage:" << params.serial << "is connected already";
        return true;
    }
    if (m_devices.size() >= MaxConnections) {
        qWarning() << "DeviceManage: more than" << MaxConnections << "connections refused";
        return true;
    }
    // These values reach the device's shell.
    const QStringList malformed = ServerCommand::malformedFields(params);
    if (!malformed.isEmpty()) {
        qWarning() << "DeviceManage: the connection of" << params.serial
                   << "is refused, these values have not their expected form:" << malformed;
        return true;
    }
    return false;
}

void DeviceManage::onDeviceConnected(bool success, const QString &serial,
                                     const QString &deviceName, const QSize &size)
{
    if (!success)
        forget(serial);
    emit deviceConnected(success, serial, deviceName, size);
}

void DeviceManage::onDeviceDisconnected(const QString &serial)
{
    forget(serial);
    emit deviceDisconnected(serial);
}

void DeviceManage::forget(const QString &serial)
{
    if (Device *device = m_devices.take(serial)) {
        device->disconnect(this);
        device->deleteLater();
    }
}

} // namespace qsc
