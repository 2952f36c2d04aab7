// The device's video socket: its name, the codec meta data and the packets,
// read as they arrive in pieces. The input's first byte says how many cuts
// follow (modulo 16), each the length of one piece; the rest is the stream and
// its last piece. The pieces must give what the whole stream gives, every
// packet must write back to the bytes it was read from, and once the reader
// refused the stream it takes nothing more.
#include "fuzzinput.h"

#include "mirroringkit/videostreamreader.h"

#include <QtEndian>

#include <algorithm>
#include <cstdlib>

using qsc::VideoPacket;
using qsc::VideoStreamReader;

namespace {

// The device name takes 64 bytes and the codec meta data 12. The width is checked at offset 68,
// the height at 72, and the first packet starts at 76.
constexpr qsizetype HeaderLength = 64 + 12;
// The two flags are the top bits of the 64-bit word that also holds the pts, which leaves the pts
// 62 bits.
constexpr quint64 ConfigFlag = quint64(1) << 63;
constexpr quint64 KeyFrameFlag = quint64(1) << 62;

void check(bool condition)
{
    if (!condition)
        std::abort();
}

// All that one reader gave over a stream, gathered so that two ways of cutting the same bytes can
// be compared.
struct Reading
{
    QList<VideoPacket> packets;
    bool hasHeader = false;
    QString deviceName;
    QSize frameSize;
    QString error;
};

bool samePackets(const QList<VideoPacket> &a, const QList<VideoPacket> &b)
{
    // With both ends given, lists of different length are unequal, so a packet lost at the end
    // shows.
    return std::equal(a.cbegin(), a.cend(), b.cbegin(), b.cend(),
                      [](const VideoPacket &x, const VideoPacket &y) {
                          return x.data == y.data && x.pts == y.pts && x.config == y.config
                                 && x.keyFrame == y.keyFrame;
                      });
}

// Feeds one piece and drains its packets at once. The piece that brings the refusal may still
// yield packets, and these are kept; only later pieces must yield none and leave the error as it
// was.
void feedChecked(VideoStreamReader &reader, const QByteArray &piece, Reading &reading)
{
    const QString errorBefore = reader.error();
    const bool taken = reader.feed(piece);
    const QList<VideoPacket> packets = reader.takePackets();
    check(taken == reader.error().isEmpty());
    if (!errorBefore.isEmpty())
        check(!taken && packets.isEmpty() && reader.error() == errorBefore);
    reading.packets += packets;
}

Reading readPieces(const QList<QByteArray> &pieces)
{
    VideoStreamReader reader;
    Reading reading;
    for (const QByteArray &piece : pieces)
        feedChecked(reader, piece, reading);
    // Bytes after a refusal change nothing.
    if (!reader.error().isEmpty())
        feedChecked(reader, QByteArray(HeaderLength, '\0'), reading);
    reading.hasHeader = reader.hasHeader();
    reading.deviceName = reader.deviceName();
    reading.frameSize = reader.frameSize();
    reading.error = reader.error();
    return reading;
}

// Rebuilds the 12 bytes before a packet's data: a key frame with pts 5 and 3 bytes of data gives
// 40 00 00 00 00 00 00 05, then 00 00 00 03.
QByteArray packetHeader(const VideoPacket &packet)
{
    // A pts that reached bit 62 would mix with the flags in the OR below.
    check(packet.pts >= 0 && quint64(packet.pts) < KeyFrameFlag);
    const quint64 ptsAndFlags = quint64(packet.pts) | (packet.config ? ConfigFlag : 0)
                                | (packet.keyFrame ? KeyFrameFlag : 0);
    QByteArray header(12, '\0');
    qToBigEndian(ptsAndFlags, header.data());
    qToBigEndian(quint32(packet.data.size()), header.data() + 8);
    return header;
}

// Needs the uncut stream, since offsets count from its start. Bytes after the last packet are not
// compared.
void checkBounds(const Reading &reading, const QByteArray &stream)
{
    if (!reading.hasHeader) {
        check(reading.packets.isEmpty() && !reading.frameSize.isValid());
        return;
    }
    check(reading.deviceName.size() <= 64 && !reading.deviceName.contains(QChar(0)));
    const QSize side = reading.frameSize;
    check(side.width() >= 1 && side.width() <= VideoStreamReader::MaxSide && side.height() >= 1
          && side.height() <= VideoStreamReader::MaxSide);
    check(qFromBigEndian<quint32>(stream.constData() + 68) == quint32(side.width())
          && qFromBigEndian<quint32>(stream.constData() + 72) == quint32(side.height()));
    qsizetype at = HeaderLength;
    for (const VideoPacket &packet : reading.packets) {
        check(!packet.data.isEmpty() && quint64(packet.data.size()) <= VideoStreamReader::MaxPacketSize);
        const QByteArray written = packetHeader(packet) + packet.data;
        // Near the end mid() returns fewer bytes, so a packet longer than the stream fails the
        // comparison.
        check(stream.mid(at, written.size()) == written);
        at += written.size();
    }
}

// Input 02 01 03 AA BB CC has two cuts, of 1 and 3 bytes, and gives AA, then BB CC, then an empty
// last piece.
QList<QByteArray> piecesOf(const QByteArray &input)
{
    if (input.isEmpty())
        return {};
    // The limit keeps every cut length inside a short input.
    const qsizetype cuts = qMin<qsizetype>(quint8(input.at(0)) % 16, input.size() - 1);
    QByteArray stream = input.mid(1 + cuts);
    QList<QByteArray> pieces;
    for (qsizetype i = 1; i <= cuts; ++i) {
        const qsizetype length = quint8(input.at(i));
        pieces.append(stream.left(length));
        stream.remove(0, length);
    }
    pieces.append(stream);
    return pieces;
}

} // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    FuzzInput::silenceLogs();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const QList<QByteArray> pieces = piecesOf(FuzzInput::bytes(data, size));
    const QByteArray stream = pieces.join();
    // For empty input this feeds one empty piece and the cut reading feeds none; both must still
    // agree.
    const Reading whole = readPieces({stream});
    checkBounds(whole, stream);
    const Reading cut = readPieces(pieces);
    check(samePackets(cut.packets, whole.packets) && cut.hasHeader == whole.hasHeader
          && cut.deviceName == whole.deviceName && cut.frameSize == whole.frameSize
          && cut.error == whole.error);
    return 0;
}
