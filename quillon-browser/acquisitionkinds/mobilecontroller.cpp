#include "acquisitionkinds/mobilecontroller.h"

#include "mirroring/scrcpyitem.h"
#include "mirroring/scrcpymanager.h"
#include "mirroringkit/idevice.h"
#include "mirroringkit/idevicemanage.h"

#include <QQmlContext>
#include <QQmlEngine>
#include <QQuickWindow>

MobileController::MobileController(QQmlEngine *engine, const QString &deviceSerial,
                                   const QString &videoDevicePath, QObject *parent)
    : QObject(parent)
{
    // Before any window: the screen item draws with OpenGL only.
    QQuickWindow::setGraphicsApi(QSGRendererInterface::OpenGL);
    qmlRegisterType<ScrcpyItem>("ScrcpyItem", 1, 0, "ScrcpyItem");
    m_manager = new ScrcpyManager(deviceSerial, videoDevicePath, this);
    if (engine)
        engine->rootContext()->setContextProperty(QStringLiteral("ScrcpyManager"), m_manager);
}

MobileController::~MobileController() = default;

// The serial the manager connected, which differs from the configured one when
// that had blanks around it or was empty and the one listed device was taken.
void MobileController::disconnectFromDevice()
{
    m_manager->disconnectFromDevice(m_manager->connectionSerial());
}

void MobileController::screenshot(const QString &path)
{
    if (const QPointer<qsc::IDevice> device =
            qsc::IDeviceManage::getInstance().getDevice(m_manager->connectionSerial()))
        device->screenshot(path);
}
