#pragma once

#include <QObject>
#include <QSize>
#include <QString>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace qsc {

class DeviceObserver;

// One mirrored device: its frames go to the registered observers, input goes
// back to it. Used on the GUI thread.
class IDevice : public QObject
{
    Q_OBJECT

public:
    using QObject::QObject;

    virtual QString getSerial() const = 0;

    // An opaque pointer the caller keeps with the device.
    virtual void setUserData(void *data) = 0;
    virtual void *getUserData() const = 0;

    virtual void registerDeviceObserver(DeviceObserver *observer) = 0;
    virtual void deRegisterDeviceObserver(DeviceObserver *observer) = 0;

    // Writes the last decoded frame to the path as PNG before returning;
    // nothing when no frame was decoded yet.
    virtual void screenshot(const QString &path) = 0;

    // Pointer positions are in the shown rectangle of showSize pixels and are
    // scaled to frameSize. Presses, moves with the left button held and
    // releases become touches; other mouse events do nothing.
    virtual void mouseEvent(const QMouseEvent *from, const QSize &frameSize, const QSize &showSize) = 0;
    virtual void wheelEvent(const QWheelEvent *from, const QSize &frameSize, const QSize &showSize) = 0;
    virtual void keyEvent(const QKeyEvent *from, const QSize &frameSize, const QSize &showSize) = 0;

    virtual void goHome() = 0;
    virtual void goBack() = 0;
    // Back, or the screen turned on when it is off.
    virtual void backOrScreenOn(bool down) = 0;

    // True while input goes through a custom key map (never, here: no key
    // maps are loaded).
    virtual bool isCurrentCustomKeymap() const = 0;

    virtual void installApkRequest(const QString &apkFile) = 0;
    virtual void pushFileRequest(const QString &file, const QString &devicePath) = 0;
};

} // namespace qsc
