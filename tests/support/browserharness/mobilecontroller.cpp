#include "acquisitionkinds/mobilecontroller.h"

#include "browserharness.h"

#include <QQmlContext>
#include <QQmlEngine>

MobileController::MobileController(QQmlEngine *engine, const QString &deviceSerial,
                                   const QString &videoDevicePath, QObject *parent)
    : QObject(parent)
{
    if (engine)
        engine->rootContext()->setContextProperty(QStringLiteral("ScrcpyManager"), this);
    BrowserHarness &harness = BrowserHarness::instance();
    harness.mobileControllers.append(this);
    harness.record(QStringLiteral("MobileController"), {deviceSerial, videoDevicePath});
}

MobileController::~MobileController() = default;

void MobileController::disconnectFromDevice()
{
    ++BrowserHarness::instance().mobileDisconnects;
}

void MobileController::screenshot(const QString &path)
{
    BrowserHarness::instance().record(QStringLiteral("MobileController::screenshot"), {path});
}
