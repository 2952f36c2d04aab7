#pragma once

#include <QByteArray>
#include <QPoint>
#include <QSize>

namespace qsc {

// The messages of the control socket, serialised big-endian as the server
// reads them.
class ControlMessage
{
public:
    enum Action : quint8 { Down = 0, Up = 1, Move = 2 };

    static constexpr quint64 MousePointerId = 0xFFFFFFFFFFFFFFFFULL;
    static constexpr quint16 PressedPressure = 0xFFFF;

    static QByteArray injectKeycode(Action action, quint32 keycode, quint32 repeat,
                                    quint32 metaState);
    static QByteArray injectTouch(Action action, quint64 pointerId, const QPoint &position,
                                  const QSize &frameSize, quint16 pressure, quint32 actionButton,
                                  quint32 buttons);
    // The scroll amounts are fractions of a full scroll, -1 to 1.
    static QByteArray injectScroll(const QPoint &position, const QSize &frameSize,
                                   double horizontal, double vertical, quint32 buttons);
    static QByteArray backOrScreenOn(Action action);
};

} // namespace qsc
