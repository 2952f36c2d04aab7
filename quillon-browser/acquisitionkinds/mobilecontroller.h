#pragma once

#include "acquisitionkinds/devicemirror.h"

#include <QObject>
#include <QString>

class QQmlEngine;
class ScrcpyManager;

// The mirrored device of a mobile acquisition: makes Qt Quick render with
// OpenGL, registers the screen item for QML, owns the mirroring manager and
// publishes it as the context property "ScrcpyManager". Created by the
// acquisition controller before the mobile window is loaded; GUI thread.
class MobileController : public QObject, public DeviceMirror
{
    Q_OBJECT

public:
    // videoDevicePath: empty when the acquisition is not recorded.
    MobileController(QQmlEngine *engine, const QString &deviceSerial,
                     const QString &videoDevicePath, QObject *parent = nullptr);
    ~MobileController() override;

    void disconnectFromDevice() override;
    void screenshot(const QString &path) override;

private:
    ScrcpyManager *m_manager = nullptr;
};
