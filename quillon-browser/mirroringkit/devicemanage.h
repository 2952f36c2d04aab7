#pragma once

#include "mirroringkit/idevicemanage.h"

#include <QMap>
#include <QPointer>
#include <QString>

namespace qsc {

class Device;

// The process's connections to Android devices, one per serial; the instance
// IDeviceManage::getInstance() gives. Used on the GUI thread.
class DeviceManage : public IDeviceManage
{
    Q_OBJECT

public:
    static constexpr int MaxConnections = 1000;

    explicit DeviceManage(QObject *parent = nullptr);
    ~DeviceManage() override;

    bool connectDevice(DeviceParams params) override;
    bool disconnectDevice(const QString &serial) override;
    QPointer<IDevice> getDevice(const QString &serial) override;

    // Ends every connection, completing their recordings.
    void disconnectAll();

private:
    bool refused(const DeviceParams &params) const;
    void onDeviceConnected(bool success, const QString &serial, const QString &deviceName,
                           const QSize &size);
    void onDeviceDisconnected(const QString &serial);
    void forget(const QString &serial);

    QMap<QString, Device *> m_devices;
};

} // namespace qsc
