/*
 * Drives the decoder through feed() for each piece of text and one closing finish(), and checks
 * the verdict, the bytes written to the device and the two bounded previews. The constructor takes
 * the output device, which may be null, then the limit of the decoded preview and that of the
 * base64 preview. Some errors surface in feed() and others only in finish(), so a text counts as
 * valid only after both have succeeded.
 */
#include "traffic/har/base64bodydecoder.h"

#include <QBuffer>
#include <QTest>

// The streaming base64 decoder: which texts are valid, whatever the pieces
// they arrive in, and what it writes and keeps.
class tst_Base64BodyDecoder : public QObject
{
    Q_OBJECT

private slots:
    void validity_data();
    void validity();
    void largeBodyIsWrittenWhole();
    void previewsAreBounded();
    void invalidUtf8IsNotBase64();
    void shortWriteIsReported();
};

namespace {
// Feeds text in pieces of the given size, then finishes.
bool decodeInPieces(Base64BodyDecoder &decoder, const QByteArray &text, qsizetype piece,
                    QString *error)
{
    // The last piece may be shorter: 8 characters in pieces of 3 arrive as 3, 3 and 2. Empty text
    // is never fed and goes straight to finish(). The piece size must be above zero, or the loop
    // would not advance.
    for (qsizetype at = 0; at < text.size(); at += piece) {
        if (!decoder.feed(QByteArrayView(text).sliced(at, std::min(piece, text.size() - at)),
                          error)) {
            return false;
        }
    }
    return decoder.finish(error);
}

const QString InvalidMessage =
    QStringLiteral("The selected HAR response body is not valid base64.");
} // namespace

// Padding may be left out, but if present it must fill the group of four exactly. "QQ" carries 12
// bits, of which the first 8 are "A"; "QUI" carries 18 bits and gives "AB".
void tst_Base64BodyDecoder::validity_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<bool>("valid");
    QTest::addColumn<QByteArray>("decoded");
    QTest::newRow("empty") << QByteArray() << true << QByteArray();
    QTest::newRow("padded") << QByteArray("QUJD") << true << QByteArray("ABC");
    QTest::newRow("two without padding") << QByteArray("QQ") << true << QByteArray("A");
    QTest::newRow("three without padding") << QByteArray("QUI") << true << QByteArray("AB");
    QTest::newRow("two with two padding") << QByteArray("QQ==") << true << QByteArray("A");
    QTest::newRow("three with one padding") << QByteArray("QUI=") << true << QByteArray("AB");
    // The blanks also fall inside a group: without them the text reads QUJD REVG Rw==, which is
    // ABC, DEF and G.
    QTest::newRow("breaks and blanks") << QByteArray(" QUJD\r\nRE VG\tRw==\n") << true
                                       << QByteArray("ABCDEFG");
    // The fifth character alone holds 6 bits, too few for a byte.
    QTest::newRow("single character") << QByteArray("QUJDR") << false << QByteArray();
    QTest::newRow("two with one padding") << QByteArray("QQ=") << false << QByteArray();
    QTest::newRow("third padding") << QByteArray("QQ===") << false << QByteArray();
    QTest::newRow("character after padding") << QByteArray("QQ==QQ==") << false << QByteArray();
    QTest::newRow("three with two padding") << QByteArray("QUI==") << false << QByteArray();
    QTest::newRow("padding first") << QByteArray("==") << false << QByteArray();
    QTest::newRow("url alphabet") << QByteArray("QU-_") << false << QByteArray();
    // Well-formed UTF-8 for one letter outside the alphabet, so it is the character that is
    // refused, not the encoding.
    QTest::newRow("non-ASCII") << QByteArray("QU\xc3\xa9I") << false << QByteArray();
}

void tst_Base64BodyDecoder::validity()
{
    QFETCH(QByteArray, text);
    QFETCH(bool, valid);
    QFETCH(QByteArray, decoded);
    const qsizetype whole = std::max<qsizetype>(1, text.size());
    // The verdict and the message must not depend on how the text is cut; a piece of 1 splits
    // every group and every multi-byte character.
    for (const qsizetype piece : {qsizetype(1), qsizetype(3), whole}) {
        QBuffer output;
        output.open(QIODevice::WriteOnly);
        Base64BodyDecoder decoder(&output, 0, 0);
        QString error;
        QCOMPARE(decodeInPieces(decoder, text, piece, &error), valid);
        if (valid)
            QCOMPARE(output.data(), decoded);
        else
            QCOMPARE(error, InvalidMessage);
    }
}

// More than one block, in pieces that cut both groups and UTF-8 sequences.
void tst_Base64BodyDecoder::largeBodyIsWrittenWhole()
{
    QByteArray body;
    // 131 is odd, so each run of 256 bytes holds every byte value once.
    for (int i = 0; i < 300000; ++i)
        body.append(char((i * 131) % 256));
    QByteArray text = body.toBase64();
    // Lines of 76 characters with a break after each. The first piece of 65533 holds 851 whole
    // lines of 77 and 6 characters more, so it ends in the middle of a group.
    for (qsizetype at = 76; at < text.size(); at += 77)
        text.insert(at, '\n');
    QBuffer output;
    output.open(QIODevice::WriteOnly);
    Base64BodyDecoder decoder(&output, 0, 0);
    QString error;
    QVERIFY2(decodeInPieces(decoder, text, 65533, &error), qPrintable(error));
    QCOMPARE(output.data(), body);
}

void tst_Base64BodyDecoder::previewsAreBounded()
{
    const QByteArray body(1000, 'x');
    const QByteArray text = body.toBase64();
    // With no device the decoder still checks the text and fills its previews. The 1000 bytes make
    // 1336 base64 characters, far past both limits.
    Base64BodyDecoder decoder(nullptr, 10, 12);
    QString error;
    QVERIFY(decodeInPieces(decoder, text, 7, &error));
    QCOMPARE(decoder.decodedPreview(), QByteArray(10, 'x'));
    QVERIFY(decoder.decodedPreviewTruncated());
    QCOMPARE(decoder.base64Preview(), text.left(12));
    QVERIFY(decoder.base64PreviewTruncated());

    // Limits equal to the exact sizes: a preview that is just full does not count as truncated.
    Base64BodyDecoder whole(nullptr, 1000, text.size());
    QVERIFY(decodeInPieces(whole, text, 7, &error));
    QCOMPARE(whole.decodedPreview(), body);
    QVERIFY(!whole.decodedPreviewTruncated());
    QCOMPARE(whole.base64Preview(), text);
    QVERIFY(!whole.base64PreviewTruncated());
}

void tst_Base64BodyDecoder::invalidUtf8IsNotBase64()
{
    Base64BodyDecoder broken(nullptr, 0, 0);
    QString error;
    // 0xff occurs nowhere in UTF-8, so feed() can refuse it at once.
    QVERIFY(!broken.feed("QU\xff", &error));
    QCOMPARE(error, InvalidMessage);

    // A sequence left open at the end of the text.
    Base64BodyDecoder open(nullptr, 0, 0);
    // Cleared because the text left by the first decoder would satisfy the comparison below.
    error.clear();
    // The first two bytes of a three-byte sequence. More could follow, so feed() accepts them and
    // only finish() can tell that the sequence stays open.
    QVERIFY(open.feed("QUJD\xe2\x82", &error));
    QVERIFY(!open.finish(&error));
    QCOMPARE(error, InvalidMessage);
}

void tst_Base64BodyDecoder::shortWriteIsReported()
{
    QBuffer readOnly;
    readOnly.open(QIODevice::ReadOnly);
    Base64BodyDecoder decoder(&readOnly, 0, 0);
    QString error;
    // Succeeds although the device cannot be written: four characters are held back until
    // finish(), which is where the failed write is reported.
    QVERIFY(decoder.feed("QUJD", &error));
    QVERIFY(!decoder.finish(&error));
    QVERIFY2(error.startsWith(QLatin1String("Could not write the complete response body: ")),
             qPrintable(error));
}

QTEST_GUILESS_MAIN(tst_Base64BodyDecoder)
#include "tst_base64bodydecoder.moc"
