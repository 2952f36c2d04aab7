#include "mirroring/scrcpyitem.h"

#include "mirroring/scrcpyitemrenderer.h"
#include "mirroringkit/idevice.h"
#include "mirroringkit/idevicemanage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QQuickWindow>
#include <QScreen>
#include <QWheelEvent>

namespace {

// A copy of rows × linesize bytes, or nothing for a plane that cannot hold one.
QByteArray planeCopy(const quint8 *data, uint linesize, int rows)
{
    if (!data || linesize == 0 || rows <= 0)
        return {};
    return QByteArray(reinterpret_cast<const char *>(data), qsizetype(linesize) * rows);
}

} // namespace

ScrcpyItem::ScrcpyItem(QQuickItem *parent)
    : QQuickFramebufferObject(parent)
{
    setMirrorVertically(false);
    setTextureFollowsItemSize(true);
    setAcceptTouchEvents(true);
    setAcceptedMouseButtons(Qt::AllButtons);
    setFlag(ItemAcceptsInputMethod);
    setActiveFocusOnTab(true);
    setFocus(true);
}

ScrcpyItem::~ScrcpyItem()
{
    if (const QPointer<qsc::IDevice> found = device())
        found->deRegisterDeviceObserver(this);
}

QSize ScrcpyItem::frameSize() const
{
    return m_frameSize;
}

void ScrcpyItem::setFrameSize(const QSize &size)
{
    if (m_frameSize == size)
        return;
    m_frameSize = size;
    emit frameSizeChanged();
    update();
}

void ScrcpyItem::updateTextures(quint8 *dataY, quint8 *dataU, quint8 *dataV, uint linesizeY,
                                uint linesizeU, uint linesizeV)
{
    const int rows = m_frameSize.height();
    const int chromaRows = (rows + 1) / 2;
    m_planes.y = planeCopy(dataY, linesizeY, rows);
    m_planes.u = planeCopy(dataU, linesizeU, chromaRows);
    m_planes.v = planeCopy(dataV, linesizeV, chromaRows);
    m_planes.linesizeY = int(linesizeY);
    m_planes.linesizeU = int(linesizeU);
    m_planes.linesizeV = int(linesizeV);
    m_newData = true;
    update();
}

void ScrcpyItem::onFrame(int width, int height, uint8_t *dataY, uint8_t *dataU, uint8_t *dataV,
                         int linesizeY, int linesizeU, int linesizeV)
{
    setFrameSize(QSize(width, height));
    // A negative line size (a bottom-up plane) is not one the copies can follow.
    updateTextures(dataY, dataU, dataV, uint(qMax(linesizeY, 0)), uint(qMax(linesizeU, 0)),
                   uint(qMax(linesizeV, 0)));
}

QString ScrcpyItem::deviceSerial() const
{
    return m_deviceSerial;
}

void ScrcpyItem::setDeviceSerial(const QString &serial)
{
    m_deviceSerial = serial;
}

QSize ScrcpyItem::showSize() const
{
    return m_showSize;
}

QSize ScrcpyItem::showOffset() const
{
    return m_showOffset;
}

QQuickFramebufferObject::Renderer *ScrcpyItem::createRenderer() const
{
    return new ScrcpyItemRenderer(const_cast<ScrcpyItem *>(this));
}

bool ScrcpyItem::takePlanes(Planes *planes)
{
    if (!m_newData)
        return false;
    *planes = m_planes;
    m_newData = false;
    return true;
}

void ScrcpyItem::setShownRectangle(const QSize &size, const QSize &offset)
{
    m_showSize = size;
    m_showOffset = offset;
}

void ScrcpyItem::keyPressEvent(QKeyEvent *event)
{
    keyEventToDevice(event);
}

void ScrcpyItem::keyReleaseEvent(QKeyEvent *event)
{
    keyEventToDevice(event);
}

void ScrcpyItem::mousePressEvent(QMouseEvent *event)
{
    forceActiveFocus(Qt::MouseFocusReason);
    const QPointer<qsc::IDevice> found = device();
    if (found && handledAsButtonAction(event, found))
        return;
    const bool inside = boundingRect().contains(event->position());
    if (inside && found) {
        forwardMouse(event, event->position(), found);
        event->accept();
        return;
    }
    event->setAccepted(!inside && event->button() == Qt::LeftButton);
}

void ScrcpyItem::mouseMoveEvent(QMouseEvent *event)
{
    const QPointer<qsc::IDevice> found = device();
    if (found && boundingRect().contains(event->position()))
        forwardMouse(event, event->position(), found);
}

void ScrcpyItem::mouseReleaseEvent(QMouseEvent *event)
{
    const QPointer<qsc::IDevice> found = device();
    // The press of that button was Home or Back, no touch: its release ends none.
    if (!found || isButtonAction(event->button(), found))
        return;
    // A release dragged off the item ends the touch at the nearest edge.
    const QPointF limited(qBound(0.0, event->position().x(), width()),
                          qBound(0.0, event->position().y(), height()));
    forwardMouse(event, limited, found);
}

void ScrcpyItem::mouseDoubleClickEvent(QMouseEvent *event)
{
    const QPointer<qsc::IDevice> found = device();
    if (!found)
        return;
    if (event->button() == Qt::RightButton && !found->isCurrentCustomKeymap())
        found->backOrScreenOn(event->type() == QEvent::MouseButtonPress);
    if (boundingRect().contains(event->position()))
        forwardMouse(event, event->position(), found);
}

void ScrcpyItem::wheelEvent(QWheelEvent *event)
{
    const QPointer<qsc::IDevice> found = device();
    if (!found || !boundingRect().contains(event->position()))
        return;
    const QWheelEvent mapped(mapToFrame(event->position()), event->globalPosition(),
                             event->pixelDelta(), event->angleDelta(), event->buttons(),
                             event->modifiers(), event->phase(), event->inverted());
    found->wheelEvent(&mapped, m_frameSize, m_showSize);
}

QPointer<qsc::IDevice> ScrcpyItem::device() const
{
    if (m_deviceSerial.isEmpty())
        return nullptr;
    return qsc::IDeviceManage::getInstance().getDevice(m_deviceSerial);
}

bool ScrcpyItem::isButtonAction(Qt::MouseButton button, const qsc::IDevice *device)
{
    return (button == Qt::MiddleButton || button == Qt::RightButton)
           && !device->isCurrentCustomKeymap();
}

bool ScrcpyItem::handledAsButtonAction(QMouseEvent *event, qsc::IDevice *device)
{
    if (!isButtonAction(event->button(), device))
        return false;
    if (event->button() == Qt::MiddleButton)
        device->goHome();
    else
        device->goBack();
    event->accept();
    return true;
}

void ScrcpyItem::keyEventToDevice(QKeyEvent *event)
{
    const QPointer<qsc::IDevice> found = device();
    if (!found)
        return;
    found->keyEvent(event, m_frameSize, size().toSize());
    event->accept();
}

qreal ScrcpyItem::screenRatio() const
{
    const QQuickWindow *shown = window();
    return shown && shown->screen() ? shown->screen()->devicePixelRatio() : 1.0;
}

QPointF ScrcpyItem::mapToFrame(const QPointF &position) const
{
    const qreal ratio = screenRatio();
    return QPointF(ratio * position.x() - m_showOffset.width(),
                   ratio * position.y() - m_showOffset.height());
}

void ScrcpyItem::forwardMouse(const QMouseEvent *event, const QPointF &position,
                              qsc::IDevice *device)
{
    const QMouseEvent mapped(event->type(), mapToFrame(position), event->globalPosition(),
                             event->button(), event->buttons(), event->modifiers());
    device->mouseEvent(&mapped, m_frameSize, m_showSize);
}
