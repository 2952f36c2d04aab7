#include "mirroringkit/videostreamreader.h"

#include <QTest>
#include <QtEndian>

using qsc::VideoPacket;
using qsc::VideoStreamReader;

namespace {

constexpr quint32 H264 = 0x68323634;

QByteArray u32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray u64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToBigEndian(value, bytes.data());
    return bytes;
}

QByteArray header(const QByteArray &name, quint32 codec, quint32 width, quint32 height)
{
    QByteArray padded = name;
    padded.resize(64, '\0');
    return padded + u32(codec) + u32(width) + u32(height);
}

QByteArray packetHeader(quint64 ptsAndFlags, quint32 size)
{
    return u64(ptsAndFlags) + u32(size);
}

QByteArray packet(quint64 ptsAndFlags, const QByteArray &data)
{
    return packetHeader(ptsAndFlags, quint32(data.size())) + data;
}

} // namespace

class TestVideoStreamReader : public QObject
{
    Q_OBJECT

private slots:
    void readsInAnyChunks_data();
    void readsInAnyChunks();
    void boundsEndTheStream_data();
    void boundsEndTheStream();
    void largestPacketIsAccepted();
};

void TestVideoStreamReader::readsInAnyChunks_data()
{
    QTest::addColumn<int>("chunk");
    QTest::newRow("byte by byte") << 1;
    QTest::newRow("7 bytes") << 7;
    QTest::newRow("100 bytes") << 100;
    QTest::newRow("whole") << 1000000;
}

// The socket delivers any split; the packets come out whole, flags and time
// stamps as sent, the name up to its first NUL.
void TestVideoStreamReader::readsInAnyChunks()
{
    QFETCH(int, chunk);
    const QByteArray config("\x00\x00\x00\x01\x67\x42", 6);
    const QByteArray key(300, 'k');
    const QByteArray other("\x00\x00\x01\x41\x9a", 5);
    const QByteArray stream = header("Pixel \xc3\xa9", H264, 1080, 2400)
                              + packet(quint64(1) << 63, config)
                              + packet((quint64(1) << 62) | 1000, key) + packet(34333, other);
    VideoStreamReader reader;
    QList<VideoPacket> packets;
    for (qsizetype at = 0; at < stream.size(); at += chunk) {
        QVERIFY(reader.feed(stream.mid(at, chunk)));
        packets += reader.takePackets();
    }
    QVERIFY(reader.hasHeader());
    QCOMPARE(reader.deviceName(), QStringLiteral("Pixel é"));
    QCOMPARE(reader.frameSize(), QSize(1080, 2400));
    QCOMPARE(packets.size(), 3);
    QVERIFY(packets.at(0).config);
    QVERIFY(!packets.at(0).keyFrame);
    QCOMPARE(packets.at(0).data, config);
    QVERIFY(!packets.at(1).config);
    QVERIFY(packets.at(1).keyFrame);
    QCOMPARE(packets.at(1).pts, 1000);
    QCOMPARE(packets.at(1).data, key);
    QVERIFY(!packets.at(2).keyFrame);
    QCOMPARE(packets.at(2).pts, 34333);
    QCOMPARE(packets.at(2).data, other);
}

void TestVideoStreamReader::boundsEndTheStream_data()
{
    QTest::addColumn<QByteArray>("stream");
    QTest::addColumn<QString>("error");
    const QByteArray good = header("d", H264, 720, 1280);
    QTest::newRow("width 0") << header("d", H264, 0, 1280) << "frame size 0 x 1280";
    QTest::newRow("height 0") << header("d", H264, 720, 0) << "frame size 720 x 0";
    QTest::newRow("width 8193") << header("d", H264, 8193, 100) << "frame size 8193 x 100";
    QTest::newRow("height 2^32-1") << header("d", H264, 100, 0xFFFFFFFF) << "out of bounds";
    QTest::newRow("codec h265") << header("d", 0x68323635, 720, 1280) << "not H.264";
    QTest::newRow("packet size 0") << good + packetHeader(0, 0) << "size of 0 bytes";
    QTest::newRow("packet size 16 MiB + 1")
        << good + packetHeader(0, 16 * 1024 * 1024 + 1) << "size of 16777217 bytes";
    QTest::newRow("packet size 4 GiB - 1")
        << good + packetHeader(0, 0xFFFFFFFF) << "size of 4294967295 bytes";
}

// A device announcing a size out of bounds ends the stream at the announcement,
// before anything is allocated for it; nothing more is taken afterwards.
void TestVideoStreamReader::boundsEndTheStream()
{
    QFETCH(QByteArray, stream);
    QFETCH(QString, error);
    VideoStreamReader reader;
    QVERIFY(!reader.feed(stream));
    QVERIFY2(reader.error().contains(error), qPrintable(reader.error()));
    QVERIFY(reader.takePackets().isEmpty());
    QVERIFY(!reader.feed(packet(0, "x")));
}

void TestVideoStreamReader::largestPacketIsAccepted()
{
    const quint32 largest = 16 * 1024 * 1024;
    VideoStreamReader reader;
    QVERIFY(reader.feed(header("d", H264, 8192, 8192) + packetHeader(7, largest)));
    QVERIFY(reader.takePackets().isEmpty());
    QVERIFY(reader.feed(QByteArray(largest, 'p')));
    const QList<VideoPacket> packets = reader.takePackets();
    QCOMPARE(packets.size(), 1);
    QCOMPARE(packets.at(0).data.size(), qsizetype(largest));
    QCOMPARE(packets.at(0).pts, 7);
}

QTEST_GUILESS_MAIN(TestVideoStreamReader)
#include "tst_videostreamreader.moc"
