/*
 * Publishes itself to QML and logs what the mobile window asks of the device. Screenshots are
 * served from image bytes that the test places in BrowserHarness.
 */
#include "acquisitionkinds/mobilecontroller.h"

#include "browserharness.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>

MobileController::MobileController(QQmlEngine *engine, const QString &deviceSerial,
                                   const QString &videoDevicePath, QObject *parent)
    : QObject(parent)
{
    // Without an engine there is no context to publish in, and only the harness entries are made.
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

// As the mirroring front end: the file is written, or not, before the call returns.
void MobileController::screenshot(const QString &path)
{
    BrowserHarness &harness = BrowserHarness::instance();
    harness.record(QStringLiteral("MobileController::screenshot"), {path});
    // With no image set, the path is left untouched. An image that is set but empty still creates
    // the file, or cuts an existing one to zero bytes.
    if (!harness.deviceScreenshot)
        return;
    QFile file(path);
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(*harness.deviceScreenshot);
}
