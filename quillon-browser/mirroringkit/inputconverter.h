#pragma once

#include <QByteArray>
#include <QPoint>
#include <QPointF>
#include <QSize>

class QKeyEvent;
class QMouseEvent;
class QWheelEvent;

namespace qsc {

// Turns the events of the shown device screen into control messages; an
// empty message means the event sends nothing.
class InputConverter
{
public:
    // A position in the shown rectangle of showSize, scaled to frameSize.
    static QPoint framePosition(const QPointF &position, const QSize &frameSize,
                                const QSize &showSize);

    // Presses, moves with the left button held and releases become touches.
    static QByteArray mouse(const QMouseEvent &event, const QSize &frameSize,
                            const QSize &showSize);
    static QByteArray wheel(const QWheelEvent &event, const QSize &frameSize,
                            const QSize &showSize);
    static QByteArray key(const QKeyEvent &event);

    // The Android key code of a Qt key; 0 for a key that has none here.
    static quint32 androidKeycode(int qtKey);
};

} // namespace qsc
