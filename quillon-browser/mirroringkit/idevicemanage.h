#pragma once

#include "mirroringkit/deviceparams.h"

#include <QObject>
#include <QPointer>
#include <QSize>
#include <QString>

namespace qsc {

class IDevice;

// The process's connections to Android devices, one per serial. Used on the
// GUI thread, where its signals arrive.
class IDeviceManage : public QObject
{
    Q_OBJECT

public:
    // The one instance, created on first use.
    static IDeviceManage &getInstance();

    // True when a connection for the serial was created and its start begun;
    // its outcome arrives through deviceConnected. False for an empty serial,
    // a serial already connected, more than 1000 connections or a start that
    // failed at once.
    virtual bool connectDevice(DeviceParams params) = 0;
    // True when a connection for the serial existed and was ended.
    virtual bool disconnectDevice(const QString &serial) = 0;
    // Null when the serial has no connection.
    virtual QPointer<IDevice> getDevice(const QString &serial) = 0;

signals:
    void deviceConnected(bool success, const QString &serial, const QString &deviceName,
                         const QSize &size);
    void deviceDisconnected(QString serial);

protected:
    using QObject::QObject;
};

} // namespace qsc
