#pragma once

#include <cstdint>

namespace qsc {

// Receives the decoded frames of a device. Called on the GUI thread; the
// planes are valid only during the call.
class DeviceObserver
{
public:
    virtual ~DeviceObserver() = default;

    virtual void onFrame(int width, int height, uint8_t *dataY, uint8_t *dataU, uint8_t *dataV,
                         int linesizeY, int linesizeU, int linesizeV)
    {
        (void)width, (void)height, (void)dataY, (void)dataU, (void)dataV;
        (void)linesizeY, (void)linesizeU, (void)linesizeV;
    }
};

} // namespace qsc
