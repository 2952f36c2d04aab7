#pragma once

#include <QString>

// The mirrored device of a mobile acquisition as the acquisition drives it.
// GUI thread.
class DeviceMirror
{
public:
    // Ends the mirroring of the acquisition's device.
    virtual void disconnectFromDevice() = 0;
    // Writes the device's last frame to the path as PNG before it returns;
    // nothing when no device is connected or no frame came yet. The caller
    // checks the file.
    virtual void screenshot(const QString &path) = 0;

protected:
    ~DeviceMirror() = default;
};
