#pragma once

#include "mirroringkit/deviceobserver.h"

#include <QByteArray>
#include <QPointer>
#include <QQuickFramebufferObject>
#include <QSize>
#include <QString>
#include <QtQml/qqmlregistration.h>

class QMouseEvent;

namespace qsc {
class IDevice;
}

// The mirrored Android screen: keeps a copy of the last frame its device
// decoded, which the renderer draws, and sends the input it receives back to
// the device found for the recorded serial. Used on the GUI thread; the
// renderer reads it only in synchronize, while the GUI thread is blocked.
class ScrcpyItem : public QQuickFramebufferObject, public qsc::DeviceObserver
{
    Q_OBJECT
    QML_ELEMENT
    Q_PROPERTY(QSize frameSize READ frameSize WRITE setFrameSize NOTIFY frameSizeChanged)

public:
    // The plane copies of one frame and their bytes per row.
    struct Planes
    {
        QByteArray y, u, v;
        int linesizeY = 0, linesizeU = 0, linesizeV = 0;
    };

    explicit ScrcpyItem(QQuickItem *parent = nullptr);
    // Leaves the observers of the recorded device, which would otherwise call
    // a destroyed item with its next frame.
    ~ScrcpyItem() override;

    QSize frameSize() const;
    void setFrameSize(const QSize &size);

    // Copies the planes of a frame of the current frame size; a plane that is
    // null, has no line size or no rows gives an empty copy.
    Q_INVOKABLE void updateTextures(quint8 *dataY, quint8 *dataU, quint8 *dataV, uint linesizeY,
                                    uint linesizeU, uint linesizeV);

    void onFrame(int width, int height, uint8_t *dataY, uint8_t *dataU, uint8_t *dataV,
                 int linesizeY, int linesizeU, int linesizeV) override;

    QString deviceSerial() const;
    void setDeviceSerial(const QString &serial);

    // The rectangle, in physical pixels of the framebuffer, where the frame was
    // last drawn; invalid before the first drawn frame.
    QSize showSize() const;
    QSize showOffset() const;

    Renderer *createRenderer() const override;

    // For the renderer's synchronize: hands the waiting plane copies over (none
    // when nothing new arrived) and records where the frame is drawn.
    bool takePlanes(Planes *planes);
    void setShownRectangle(const QSize &size, const QSize &offset);

signals:
    void frameSizeChanged();

protected:
    void keyPressEvent(QKeyEvent *event) override;
    void keyReleaseEvent(QKeyEvent *event) override;
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;
    void mouseReleaseEvent(QMouseEvent *event) override;
    void mouseDoubleClickEvent(QMouseEvent *event) override;
    void wheelEvent(QWheelEvent *event) override;

private:
    QPointer<qsc::IDevice> device() const;
    // Home on the middle button, Back on the right one, unless a key map has them.
    static bool isButtonAction(Qt::MouseButton button, const qsc::IDevice *device);
    bool handledAsButtonAction(QMouseEvent *event, qsc::IDevice *device);
    void keyEventToDevice(QKeyEvent *event);
    qreal screenRatio() const;
    QPointF mapToFrame(const QPointF &position) const;
    void forwardMouse(const QMouseEvent *event, const QPointF &position, qsc::IDevice *device);

    QSize m_frameSize;
    bool m_newData = false;
    Planes m_planes;
    QString m_deviceSerial;
    QSize m_showSize;
    QSize m_showOffset;
};
