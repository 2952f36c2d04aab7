/*
 * Encodes generated bytes as base64, feeds the text to a Base64ChunkDecoder in pieces of various
 * sizes and compares what comes out with the input. The tests share one helper, which feeds until
 * a piece is refused, then finishes, and keeps the chunks and the verdict.
 */
#include "enginebridge/base64chunkdecoder.h"

#include <QTest>

namespace {

QByteArray pattern(int size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    // 131 is odd, so the values (17, 148, 23, ...) repeat only after 256 bytes, and a lost or
    // swapped neighbour shows up in the comparison.
    for (int i = 0; i < size; ++i)
        bytes[i] = char((i * 131 + 17) % 256);
    return bytes;
}

struct Decoded
{
    QList<QByteArray> chunks;
    bool ok = false;
};

// Feeds the text in pieces of the given size.
Decoded decode(const QByteArray &text, qsizetype pieceSize, qsizetype chunkSize)
{
    Decoded result;
    // The callback writes into result by reference, so result is declared first and outlives the
    // decoder.
    Base64ChunkDecoder decoder(chunkSize, [&](const QByteArray &chunk) { result.chunks.append(chunk); });
    bool ok = true;
    for (qsizetype offset = 0; offset < text.size() && ok; offset += pieceSize)
        ok = decoder.feed(text.constData() + offset, qMin(pieceSize, text.size() - offset));
    // After a refused piece finish() is not called; empty text goes straight to it.
    result.ok = ok && decoder.finish();
    return result;
}

} // namespace

class tst_Base64ChunkDecoder : public QObject
{
    Q_OBJECT

private slots:
    // Split anywhere, even inside a group of four, the bytes come out whole and in
    // chunks of the given size, the last one shorter.
    void splitTextDecodesExactly_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("pieceSize");
        // 200001 bytes make three full chunks and a tail of 3393; 65536 fills exactly one.
        for (int size : {0, 1, 2, 3, 4, 1000, 65536, 200001}) {
            for (int piece : {1, 3, 5, 4096, 1 << 20})
                QTest::addRow("%d bytes, pieces of %d", size, piece) << size << piece;
        }
    }

    void splitTextDecodesExactly()
    {
        QFETCH(int, size);
        QFETCH(int, pieceSize);
        const QByteArray bytes = pattern(size);
        const Decoded decoded = decode(bytes.toBase64(), pieceSize, 65536);
        QVERIFY(decoded.ok);
        QByteArray joined;
        for (int i = 0; i < decoded.chunks.size(); ++i) {
            // An input that ends on a chunk boundary must not produce an extra empty chunk.
            QVERIFY(!decoded.chunks.at(i).isEmpty());
            if (i + 1 < decoded.chunks.size())
                QCOMPARE(decoded.chunks.at(i).size(), 65536);
            joined += decoded.chunks.at(i);
        }
        QCOMPARE(joined, bytes);
    }

    void unpaddedTailDecodes()
    {
        const QByteArray bytes = pattern(5);
        const Decoded decoded =
            decode(bytes.toBase64(QByteArray::OmitTrailingEquals), 1, 65536);
        QVERIFY(decoded.ok);
        // value(0) yields an empty array when no chunk arrived, so the comparison fails without an
        // out-of-range access.
        QCOMPARE(decoded.chunks.value(0), bytes);
    }

    // What is not base64 stops the decoder instead of yielding other bytes.
    void invalidTextFails_data()
    {
        QTest::addColumn<QByteArray>("text");
        QTest::newRow("space") << QByteArray("QUJD REVG");
        QTest::newRow("newline") << QByteArray("QUJD\nREVG");
        QTest::newRow("url alphabet") << QByteArray("QUJD-_VG");
        QTest::newRow("data after padding") << QByteArray("QQ==QUJD");
        // The fifth character carries only six bits, too few for a byte.
        QTest::newRow("lone character") << QByteArray("QUJDR");
        QTest::newRow("padding too early") << QByteArray("Q===");
        QTest::newRow("too much padding") << QByteArray("QUI==");
        QTest::newRow("text") << QByteArray("<html>");
    }

    void invalidTextFails()
    {
        QFETCH(QByteArray, text);
        // 100 exceeds every text here, so that run feeds it in one call.
        for (int piece : {1, 2, 100})
            QVERIFY2(!decode(text, piece, 65536).ok, qPrintable(QString::number(piece)));
    }
};

QTEST_GUILESS_MAIN(tst_Base64ChunkDecoder)
#include "tst_base64chunkdecoder.moc"
