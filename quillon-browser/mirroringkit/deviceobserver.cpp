#include "mirroringkit/deviceobserver.h"

#include "mirroringkit/idevice.h"

namespace qsc {

DeviceObserver::~DeviceObserver()
{
    // Each deregistration takes the device off the list: a copy is walked.
    const QList<QPointer<IDevice>> devices = m_devices;
    for (const QPointer<IDevice> &device : devices) {
        if (device)
            device->deRegisterDeviceObserver(this);
    }
}

} // namespace qsc
