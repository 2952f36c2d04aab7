#pragma once

#include <QList>
#include <QPointer>

#include <cstdint>

namespace qsc {

class Device;
class IDevice;

// Receives the decoded frames of a device. Called on the GUI thread; the
// planes are valid only during the call. An observer destroyed while it is
// registered leaves its devices, so none of them calls it afterwards.
class DeviceObserver
{
public:
    DeviceObserver() = default;
    DeviceObserver(const DeviceObserver &) = delete;
    DeviceObserver &operator=(const DeviceObserver &) = delete;
    virtual ~DeviceObserver();

    virtual void onFrame(int width, int height, uint8_t *dataY, uint8_t *dataU, uint8_t *dataV,
                         int linesizeY, int linesizeU, int linesizeV)
    {
        (void)width, (void)height, (void)dataY, (void)dataU, (void)dataV;
        (void)linesizeY, (void)linesizeU, (void)linesizeV;
    }

private:
    // Kept by the devices as they register and deregister the observer.
    friend class Device;
    QList<QPointer<IDevice>> m_devices;
};

} // namespace qsc
