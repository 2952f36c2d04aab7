#pragma once

#include <QObject>
#include <QString>

class QQmlEngine;

// The mirrored device of a mobile acquisition: registers the mirroring item
// and publishes itself to QML as the context property "ScrcpyManager".
class MobileController : public QObject
{
    Q_OBJECT

public:
    // videoDevicePath: empty when the acquisition is not recorded.
    MobileController(QQmlEngine *engine, const QString &deviceSerial,
                     const QString &videoDevicePath, QObject *parent = nullptr);
    ~MobileController() override;

    void disconnectFromDevice();
    // Asks the device's front end to write a PNG screenshot to the path; the
    // caller checks the file afterwards.
    void screenshot(const QString &path);
};
