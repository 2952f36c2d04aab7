/*
 * Cuts a byte stream that arrives in pieces of any size into a header and packets. feed() appends
 * the bytes and runs the step that fits the state: the stream header once, then a packet header
 * and a packet body in turn. A step takes its whole unit or nothing, so a unit split over several
 * calls just waits in m_buffer. The first broken bound sets m_error, which ends the reading for
 * good.
 */
#include "mirroringkit/videostreamreader.h"

#include <QtEndian>

namespace qsc {

namespace {

constexpr qsizetype DeviceNameLength = 64;
constexpr qsizetype CodecMetaLength = 12;
constexpr qsizetype PacketHeaderLength = 12;
constexpr quint64 ConfigFlag = quint64(1) << 63;
constexpr quint64 KeyFrameFlag = quint64(1) << 62;
// The 62 bits below the two flags.
constexpr quint64 PtsMask = KeyFrameFlag - 1;

// The caller must have made sure that four bytes are there.
quint32 u32At(const QByteArray &bytes, qsizetype at)
{
    return qFromBigEndian<quint32>(bytes.constData() + at);
}

} // namespace

bool VideoStreamReader::feed(const QByteArray &bytes)
{
    if (!m_error.isEmpty())
        return false;
    m_buffer.append(bytes);
    for (;;) {
        bool progressed = false;
        if (!m_hasHeader)
            progressed = readHeader();
        else if (!m_inPacket)
            progressed = readPacketHeader();
        else
            progressed = readPacketBody();
        // Checked before progressed, since a step returns false both when it fails and when it
        // needs more bytes.
        if (!m_error.isEmpty())
            return false;
        if (!progressed)
            break;
    }
    // Keep only what is not read yet, so the buffer never grows past one packet.
    m_buffer.remove(0, m_offset);
    m_offset = 0;
    return true;
}

bool VideoStreamReader::hasHeader() const
{
    return m_hasHeader;
}

QString VideoStreamReader::deviceName() const
{
    return m_deviceName;
}

QSize VideoStreamReader::frameSize() const
{
    return m_frameSize;
}

QList<VideoPacket> VideoStreamReader::takePackets()
{
    return std::exchange(m_packets, {});
}

QString VideoStreamReader::error() const
{
    return m_error;
}

bool VideoStreamReader::readHeader()
{
    // The name and the meta data are read together, so nothing is taken before all 76 bytes are
    // there.
    if (available() < DeviceNameLength + CodecMetaLength)
        return false;
    const QByteArray name = take(DeviceNameLength);
    const QByteArray meta = take(CodecMetaLength);
    // The name ends at its first zero byte; without one all 64 bytes count.
    const qsizetype end = name.indexOf('\0');
    m_deviceName = QString::fromUtf8(end < 0 ? name : name.left(end));
    const quint32 codec = u32At(meta, 0);
    const quint32 width = u32At(meta, 4);
    const quint32 height = u32At(meta, 8);
    if (codec != H264CodecId)
        return fail(QStringLiteral("the codec 0x%1 is not H.264").arg(codec, 8, 16, QLatin1Char('0')));
    // The upper bound also makes the casts to int below exact.
    if (width < 1 || width > MaxSide || height < 1 || height > MaxSide)
        return fail(QStringLiteral("the frame size %1 x %2 is out of bounds").arg(width).arg(height));
    m_frameSize = QSize(int(width), int(height));
    m_hasHeader = true;
    return true;
}

bool VideoStreamReader::readPacketHeader()
{
    if (available() < PacketHeaderLength)
        return false;
    const QByteArray header = take(PacketHeaderLength);
    const quint64 ptsAndFlags = qFromBigEndian<quint64>(header.constData());
    m_packetSize = u32At(header, 8);
    // Tested before the body is awaited, so an oversized packet is refused after its 12-byte
    // header and not collected first.
    if (m_packetSize < 1 || m_packetSize > MaxPacketSize)
        return fail(QStringLiteral("a packet size of %1 bytes is out of bounds").arg(m_packetSize));
    m_packet = VideoPacket();
    // A first field of 0x4000000000000005 is a key frame with a pts of 5.
    m_packet.config = (ptsAndFlags & ConfigFlag) != 0;
    m_packet.keyFrame = (ptsAndFlags & KeyFrameFlag) != 0;
    m_packet.pts = qint64(ptsAndFlags & PtsMask);
    m_inPacket = true;
    return true;
}

bool VideoStreamReader::readPacketBody()
{
    // If 400 bytes of a 1000-byte packet are there, they stay in the buffer and the next feed()
    // comes back to this step.
    if (available() < qsizetype(m_packetSize))
        return false;
    m_packet.data = take(m_packetSize);
    m_packets.append(std::move(m_packet));
    m_inPacket = false;
    return true;
}

// Drops the unread bytes but not m_packets, so packets completed before the error can still be
// taken.
bool VideoStreamReader::fail(const QString &error)
{
    m_error = error;
    m_buffer.clear();
    m_offset = 0;
    return false;
}

qsizetype VideoStreamReader::available() const
{
    return m_buffer.size() - m_offset;
}

// Copies the bytes out, so they outlive the buffer's clean-up in feed(). Check available() first:
// mid() returns fewer bytes when the buffer is short.
QByteArray VideoStreamReader::take(qsizetype length)
{
    const QByteArray bytes = m_buffer.mid(m_offset, length);
    m_offset += length;
    return bytes;
}

} // namespace qsc
