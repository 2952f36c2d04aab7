/*
 * Acts as a mirrored device whose connection is only counted and logged, with a screenshot
 * supplied by the test through BrowserHarness.
 */
#include "recordingdevicemirror.h"

#include "browserharness.h"

#include <QFile>
#include <QQmlContext>
#include <QQmlEngine>

RecordingDeviceMirror::RecordingDeviceMirror(QQmlEngine *engine, const QString &deviceSerial,
                                             const QString &videoDevicePath, QObject *parent)
    : QObject(parent)
{
    if (engine)
        engine->rootContext()->setContextProperty(QStringLiteral("ScrcpyManager"), this);
    BrowserHarness &harness = BrowserHarness::instance();
    harness.mobileControllers.append(this);
    // The entries carry the MobileController name, so a test has to look for that name and not for
    // this class's.
    harness.record(QStringLiteral("MobileController"), {deviceSerial, videoDevicePath});
}

void RecordingDeviceMirror::disconnectFromDevice()
{
    ++BrowserHarness::instance().mobileDisconnects;
}

void RecordingDeviceMirror::screenshot(const QString &path)
{
    BrowserHarness &harness = BrowserHarness::instance();
    harness.record(QStringLiteral("MobileController::screenshot"), {path});
    if (!harness.deviceScreenshot)
        return;
    QFile file(path);
    // Truncate keeps the tail of a longer, older image from surviving behind a shorter one. If the
    // open fails, nothing is written and the caller gets no report.
    if (file.open(QIODevice::WriteOnly | QIODevice::Truncate))
        file.write(*harness.deviceScreenshot);
}
