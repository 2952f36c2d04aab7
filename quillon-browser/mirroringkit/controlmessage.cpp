#include "mirroringkit/controlmessage.h"

#include <QDataStream>
#include <QIODevice>

#include <algorithm>

namespace qsc {

namespace {

enum Type : quint8 { InjectKeycode = 0, InjectTouch = 2, InjectScroll = 3, BackOrScreenOn = 4 };

// QDataStream writes big-endian by default, as the server reads.
class Writer
{
public:
    Writer() : m_stream(&m_bytes, QIODevice::WriteOnly) {}

    template <typename T> Writer &operator<<(T value)
    {
        m_stream << value;
        return *this;
    }
    Writer &position(const QPoint &position, const QSize &frameSize)
    {
        m_stream << qint32(position.x()) << qint32(position.y())
                 << clampedU16(frameSize.width()) << clampedU16(frameSize.height());
        return *this;
    }
    QByteArray bytes() const { return m_bytes; }

private:
    static quint16 clampedU16(int value) { return quint16(std::clamp(value, 0, 0xFFFF)); }

    QByteArray m_bytes;
    QDataStream m_stream;
};

// A fraction of -1 to 1 in 16-bit fixed point, rounded toward zero.
qint16 fixedPoint(double fraction)
{
    return qint16(std::clamp(fraction, -1.0, 1.0) * 0x7FFF);
}

} // namespace

QByteArray ControlMessage::injectKeycode(Action action, quint32 keycode, quint32 repeat,
                                         quint32 metaState)
{
    return (Writer() << quint8(InjectKeycode) << quint8(action) << keycode << repeat << metaState)
        .bytes();
}

QByteArray ControlMessage::injectTouch(Action action, quint64 pointerId, const QPoint &position,
                                       const QSize &frameSize, quint16 pressure,
                                       quint32 actionButton, quint32 buttons)
{
    Writer writer;
    writer << quint8(InjectTouch) << quint8(action) << pointerId;
    writer.position(position, frameSize) << pressure << actionButton << buttons;
    return writer.bytes();
}

QByteArray ControlMessage::injectScroll(const QPoint &position, const QSize &frameSize,
                                        double horizontal, double vertical, quint32 buttons)
{
    Writer writer;
    writer << quint8(InjectScroll);
    writer.position(position, frameSize) << fixedPoint(horizontal) << fixedPoint(vertical)
                                         << buttons;
    return writer.bytes();
}

QByteArray ControlMessage::backOrScreenOn(Action action)
{
    return (Writer() << quint8(BackOrScreenOn) << quint8(action)).bytes();
}

} // namespace qsc
