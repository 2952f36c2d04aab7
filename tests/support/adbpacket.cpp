/*
 * Turns adb transport messages into bytes and takes them back out of a receive buffer. A reader
 * appends what arrives and calls take until it returns nothing, since one read may bring several
 * packets or a part of one.
 */
#include "adbpacket.h"

#include <QtEndian>

namespace {

quint32 wordAt(const QByteArray &bytes, int index)
{
    return qFromLittleEndian<quint32>(bytes.constData() + 4 * index);
}

void appendWord(QByteArray &bytes, quint32 word)
{
    char little[4];
    qToLittleEndian(word, little);
    bytes.append(little, 4);
}

} // namespace

QByteArray AdbPacket::encoded() const
{
    quint32 sum = 0;
    // char may be signed, so the cast makes a byte 0xff add 255 instead of subtracting 1.
    for (const char byte : payload)
        sum += static_cast<quint8>(byte);
    QByteArray bytes;
    bytes.reserve(HeaderSize + payload.size());
    for (const quint32 word : {command, arg0, arg1, quint32(payload.size()), sum, ~command})
        appendWord(bytes, word);
    return bytes + payload;
}

std::optional<AdbPacket> AdbPacket::take(QByteArray &buffer, bool &error)
{
    error = false;
    if (buffer.size() < HeaderSize)
        return std::nullopt;
    const quint32 length = wordAt(buffer, 3);
    // Checked before waiting for the payload, because a corrupt length would keep the reader
    // waiting for bytes that never come.
    if (wordAt(buffer, 5) != ~wordAt(buffer, 0) || length > MaximumPayload) {
        error = true;
        return std::nullopt;
    }
    // The buffer stays untouched until all is there: a 10-byte payload needs 34 bytes.
    if (buffer.size() < HeaderSize + qsizetype(length))
        return std::nullopt;
    AdbPacket packet{wordAt(buffer, 0), wordAt(buffer, 1), wordAt(buffer, 2),
                     buffer.mid(HeaderSize, length)};
    buffer.remove(0, HeaderSize + length);
    return packet;
}
