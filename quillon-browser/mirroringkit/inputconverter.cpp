#include "mirroringkit/inputconverter.h"

#include "mirroringkit/controlmessage.h"

#include <QKeyEvent>
#include <QMouseEvent>
#include <QWheelEvent>

namespace qsc {

namespace {

// Android's motion event buttons and meta state bits.
constexpr quint32 ButtonPrimary = 1;
constexpr quint32 ButtonSecondary = 2;
constexpr quint32 ButtonTertiary = 4;
constexpr quint32 MetaShiftOn = 0x1;
constexpr quint32 MetaAltOn = 0x2;
constexpr quint32 MetaCtrlOn = 0x1000;
constexpr quint32 MetaMetaOn = 0x10000;

// One wheel notch is a sixteenth of a full scroll.
constexpr double NotchesPerScroll = 16.0;
constexpr double AnglePerNotch = 120.0;

quint32 androidButtons(Qt::MouseButtons buttons)
{
    quint32 android = 0;
    if (buttons & Qt::LeftButton)
        android |= ButtonPrimary;
    if (buttons & Qt::RightButton)
        android |= ButtonSecondary;
    if (buttons & Qt::MiddleButton)
        android |= ButtonTertiary;
    return android;
}

quint32 metaState(Qt::KeyboardModifiers modifiers)
{
    quint32 state = 0;
    if (modifiers & Qt::ShiftModifier)
        state |= MetaShiftOn;
    if (modifiers & Qt::AltModifier)
        state |= MetaAltOn;
    if (modifiers & Qt::ControlModifier)
        state |= MetaCtrlOn;
    if (modifiers & Qt::MetaModifier)
        state |= MetaMetaOn;
    return state;
}

bool touchAction(const QMouseEvent &event, ControlMessage::Action *action)
{
    switch (event.type()) {
    case QEvent::MouseButtonPress:
        *action = ControlMessage::Down;
        return true;
    case QEvent::MouseButtonRelease:
        *action = ControlMessage::Up;
        return true;
    case QEvent::MouseMove:
        *action = ControlMessage::Move;
        return event.buttons() & Qt::LeftButton;
    default:
        return false;
    }
}

} // namespace

QPoint InputConverter::framePosition(const QPointF &position, const QSize &frameSize,
                                     const QSize &showSize)
{
    return QPoint(int(position.x() * frameSize.width() / showSize.width()),
                  int(position.y() * frameSize.height() / showSize.height()));
}

QByteArray InputConverter::mouse(const QMouseEvent &event, const QSize &frameSize,
                                 const QSize &showSize)
{
    ControlMessage::Action action = ControlMessage::Move;
    if (showSize.isEmpty() || frameSize.isEmpty() || !touchAction(event, &action))
        return {};
    const quint16 pressure = action == ControlMessage::Up ? 0 : ControlMessage::PressedPressure;
    const quint32 actionButton =
        action == ControlMessage::Move ? 0 : androidButtons(event.button());
    return ControlMessage::injectTouch(action, ControlMessage::MousePointerId,
                                       framePosition(event.position(), frameSize, showSize),
                                       frameSize, pressure, actionButton,
                                       androidButtons(event.buttons()));
}

QByteArray InputConverter::wheel(const QWheelEvent &event, const QSize &frameSize,
                                 const QSize &showSize)
{
    if (showSize.isEmpty() || frameSize.isEmpty())
        return {};
    const QPoint angle = event.angleDelta();
    return ControlMessage::injectScroll(framePosition(event.position(), frameSize, showSize),
                                        frameSize, angle.x() / AnglePerNotch / NotchesPerScroll,
                                        angle.y() / AnglePerNotch / NotchesPerScroll,
                                        androidButtons(event.buttons()));
}

QByteArray InputConverter::key(const QKeyEvent &event)
{
    const quint32 keycode = androidKeycode(event.key());
    if (keycode == 0)
        return {};
    const ControlMessage::Action action =
        event.type() == QEvent::KeyRelease ? ControlMessage::Up : ControlMessage::Down;
    const quint32 repeat = event.isAutoRepeat() ? quint32(event.count()) : 0;
    return ControlMessage::injectKeycode(action, keycode, repeat, metaState(event.modifiers()));
}

quint32 InputConverter::androidKeycode(int qtKey)
{
    if (qtKey >= Qt::Key_A && qtKey <= Qt::Key_Z)
        return 29 + quint32(qtKey - Qt::Key_A);
    if (qtKey >= Qt::Key_0 && qtKey <= Qt::Key_9)
        return 7 + quint32(qtKey - Qt::Key_0);
    switch (qtKey) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        return 66;
    case Qt::Key_Backspace:
        return 67;
    case Qt::Key_Tab:
        return 61;
    case Qt::Key_Escape:
        return 111;
    case Qt::Key_Up:
        return 19;
    case Qt::Key_Down:
        return 20;
    case Qt::Key_Left:
        return 21;
    case Qt::Key_Right:
        return 22;
    case Qt::Key_Space:
        return 62;
    case Qt::Key_Delete:
        return 112;
    default:
        return 0;
    }
}

} // namespace qsc
