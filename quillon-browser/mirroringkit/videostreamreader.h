#pragma once

#include "mirroringkit/videopacket.h"

#include <QByteArray>
#include <QList>
#include <QSize>
#include <QString>

namespace qsc {

// Reads the device's video socket as it arrives: the device name, the codec
// meta data, then packets. The device is outside input: sizes are checked
// before anything is allocated for them. Used on one thread.
class VideoStreamReader
{
public:
    static constexpr quint32 H264CodecId = 0x68323634;
    static constexpr int MaxSide = 8192;
    static constexpr quint32 MaxPacketSize = 16 * 1024 * 1024;

    // Takes the next bytes of the stream; false once the stream broke a bound
    // (error() says which), after which it takes nothing more.
    bool feed(const QByteArray &bytes);

    // True once the device name and the codec meta data were read.
    bool hasHeader() const;
    QString deviceName() const;
    QSize frameSize() const;

    // The packets completed since the last call, in stream order.
    QList<VideoPacket> takePackets();

    QString error() const;

private:
    bool readHeader();
    bool readPacketHeader();
    bool readPacketBody();
    bool fail(const QString &error);
    qsizetype available() const;
    QByteArray take(qsizetype length);

    QByteArray m_buffer;
    qsizetype m_offset = 0;
    bool m_hasHeader = false;
    QString m_deviceName;
    QSize m_frameSize;
    bool m_inPacket = false;
    VideoPacket m_packet;
    quint32 m_packetSize = 0;
    QList<VideoPacket> m_packets;
    QString m_error;
};

} // namespace qsc
