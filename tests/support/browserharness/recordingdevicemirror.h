#pragma once

#include "acquisitionkinds/devicemirror.h"

#include <QObject>

class QQmlEngine;

// A mirrored device without a device: it publishes itself as the context
// property "ScrcpyManager", records in BrowserHarness what it was asked and
// writes the harness's device screenshot.
class RecordingDeviceMirror final : public QObject, public DeviceMirror
{
    Q_OBJECT

public:
    RecordingDeviceMirror(QQmlEngine *engine, const QString &deviceSerial,
                          const QString &videoDevicePath, QObject *parent);

    void disconnectFromDevice() override;
    // As the mirroring front end: the file is written, or not, before the call returns.
    void screenshot(const QString &path) override;
};
