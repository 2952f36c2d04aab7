#pragma once

#include <QString>
#include <QtGlobal>

namespace qsc {

// What one connection to an Android device asks of the mirroring layer, in
// the order the manager fills it.
struct DeviceParams
{
    QString serial;
    // The server file on this computer and where it goes on the device.
    QString serverLocalPath;
    QString serverRemotePath = QStringLiteral("/data/local/tmp/scrcpy-server.jar");
    quint16 localPort = 27183;
    // Longest video side in pixels; 0 keeps the device's own size.
    quint16 maxSize = 720;
    quint32 bitRate = 8000000;
    // 0 leaves the frame rate to the device.
    quint32 maxFps = 0;
    bool useReverse = true;
    // 0: orientation not locked; 1: locked at captureOrientation degrees.
    int captureOrientationLock = 0;
    int captureOrientation = 0;
    bool stayAwake = false;
    QString serverVersion = QStringLiteral("4.0");
    QString logLevel = QStringLiteral("verbose");
    QString codecOptions;
    QString codecName;
    // Tells this connection's sockets apart on the device (1 to 9999).
    quint32 scid = 0;
    QString recordPath;
    QString recordFileFormat = QStringLiteral("mp4");
    bool recordFile = false;
    QString pushFilePath = QStringLiteral("/sdcard/");
    bool closeScreen = false;
    bool display = true;
    bool renderExpiredFrames = false;
    QString gameScript;
};

} // namespace qsc
