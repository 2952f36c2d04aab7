#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;
class ScrcpyManager;

// The mirrored device of a mobile acquisition: makes Qt Quick render with
// OpenGL, registers the screen item for QML, owns the mirroring manager and
// publishes it as the context property "ScrcpyManager". Created by the
// acquisition controller before the mobile window is loaded; GUI thread.
class MobileController : public QObject
{
    Q_OBJECT

public:
    // videoDevicePath: empty when the acquisition is not recorded.
    MobileController(QQmlEngine *engine, const QString &deviceSerial,
                     const QString &videoDevicePath, QObject *parent = nullptr);
    ~MobileController() override;

    // Ends the mirroring of the acquisition's device.
    void disconnectFromDevice();
    // Writes the device's last frame to the path as PNG before it returns;
    // nothing when no device is connected or no frame came yet. The caller
    // checks the file.
    void screenshot(const QString &path);

private:
    ScrcpyManager *m_manager = nullptr;
};
