/*
 * Checks the scrambled format of SimpleCrypt from both sides, then the Password class that builds
 * on it. Free helpers scramble and unscramble by hand, so that stored bytes can be compared with
 * an independent reading and hand-made input can be fed to the class. Further tests cover round
 * trips, damaged input, text and file forms, and the messages that reach the log. The default key
 * is static state shared by all instances, so cleanup() puts it back between tests.
 */
#include "foundation/password.h"
#include "foundation/simplecrypt.h"

#include "logcapture.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

// Eight different bytes, so that a wrong byte order or a wrong index into the key shows up in the
// result.
constexpr quint64 TestKey = Q_UINT64_C(0x0102030405060708);
// Must equal the logged message exactly, since ignoreMessage() compares a plain string as a whole.
const char *const InvalidVersionWarning = "Invalid version or not a cyphertext.";

// Takes the key bytes from the lowest up and starts again after eight: with TestKey, index 0 gives
// 0x08, index 7 gives 0x01 and index 8 gives 0x08 again.
char keyPart(quint64 key, qsizetype index)
{
    return static_cast<char>((key >> (8 * (index % 8))) & 0xFF);
}

// The scrambled form built step by step as the stored format defines it, so
// that the class is checked against a reading of the format of its own.
QByteArray scrambleByHand(quint64 key, char flags, char random, const QByteArray &integrity,
                          const QByteArray &payload)
{
    // The random byte comes first, so through the chaining it influences all the bytes after it.
    const QByteArray body = QByteArray(1, random) + integrity + payload;
    QByteArray scrambled;
    scrambled.append('\x03');
    scrambled.append(flags);
    char previous = 0;
    for (qsizetype i = 0; i < body.size(); ++i) {
        // Each output byte feeds the next one. With TestKey and a body starting 0x5a 0x90, the
        // first output is 0x5a ^ 0x08 ^ 0 = 0x52 and the second is 0x90 ^ 0x07 ^ 0x52 = 0xc5.
        previous = static_cast<char>(body.at(i) ^ keyPart(key, i) ^ previous);
        scrambled.append(previous);
    }
    return scrambled;
}

// The body (random byte, integrity block, payload) of a scrambled array.
QByteArray unscrambleByHand(quint64 key, const QByteArray &scrambled)
{
    QByteArray body;
    char previous = 0;
    // Version and flags are stored in the clear and skipped, while the key index counts from the
    // start of the body, hence i - 2. Input of two bytes or fewer gives an empty body.
    for (qsizetype i = 2; i < scrambled.size(); ++i) {
        body.append(static_cast<char>(scrambled.at(i) ^ previous ^ keyPart(key, i - 2)));
        // The chain runs over the scrambled bytes, not over the recovered ones.
        previous = scrambled.at(i);
    }
    return body;
}

QByteArray bigEndian16(quint16 value)
{
    QByteArray bytes(2, Qt::Uninitialized);
    qToBigEndian(value, bytes.data());
    return bytes;
}

// The same seed gives the same bytes on every run, so a failing row can be repeated.
QByteArray randomBytes(qsizetype size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &byte : bytes)
        byte = static_cast<char>(generator.bounded(256));
    return bytes;
}

} // namespace

class TestSimpleCrypt : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after each test function and each data row, even a failed one, so a test
    // that stops halfway cannot leave its own default key to the next.
    void cleanup();

    void defaultKeySetting();
    void storedLayout();
    void readsHandMadeTexts_data();
    void readsHandMadeTexts();
    void roundTrip_data();
    void roundTrip();
    void tamperedTextRefused_data();
    void tamperedTextRefused();
    void shortInputLeavesLastError_data();
    void shortInputLeavesLastError();
    void zeroKeyStillChains();
    void randomByteVariesTheText();
    void defaultKeyChangeLocksOutOldTexts();
    void textForms();
    void fileRoundTrip_data();
    void fileRoundTrip();
    void fileFailuresKeepOutput_data();
    void fileFailuresKeepOutput();

    void passwordFromScrambledText();
    void passwordFromUnreadableText_data();
    void passwordFromUnreadableText();
    void passwordSetters();
    void passwordNeverLogged();

private:
    // Lives as long as the test object. The file tests reuse fixed names in it from row to row, so
    // files of an earlier row may still be there.
    QTemporaryDir m_dir;
};

void TestSimpleCrypt::cleanup()
{
    SimpleCrypt::setDefaultKey(SimpleCrypt::BuiltInDefaultKey);
}

void TestSimpleCrypt::defaultKeySetting()
{
    // The number is written out so that a changed built-in key fails here: texts scrambled with
    // the old one would no longer be readable.
    QCOMPARE(SimpleCrypt::defaultKey(), Q_UINT64_C(0x7e52f08d3b6c9a47));
    const SimpleCrypt scrambler;
    QVERIFY(scrambler.hasKey());
    QCOMPARE(scrambler.compressionMode(), SimpleCrypt::CompressionAuto);
    QCOMPARE(scrambler.integrityProtectionMode(), SimpleCrypt::ProtectionChecksum);
    QCOMPARE(scrambler.lastError(), SimpleCrypt::ErrorNoError);
    const SimpleCrypt binary = SimpleCrypt::CreateForBinary();
    QCOMPARE(binary.compressionMode(), SimpleCrypt::CompressionAlways);
    QCOMPARE(binary.integrityProtectionMode(), SimpleCrypt::ProtectionHash);
}

// Version byte, flags, then the chained random byte, the big-endian X.25 CRC
// ("123456789" has the check value 0x906E) and the payload.
void TestSimpleCrypt::storedLayout()
{
    SimpleCrypt scrambler(TestKey);
    scrambler.setCompressionMode(SimpleCrypt::CompressionNever);
    const QByteArray scrambled = scrambler.encryptToByteArray(QByteArray("123456789"));
    // Version and flags, the random byte, the two checksum bytes and the nine characters make 14
    // bytes. Compression is off, so the payload keeps its length.
    QCOMPARE(scrambled.size(), 2 + 1 + 2 + 9);
    QCOMPARE(scrambled.at(0), '\x03');
    QCOMPARE(scrambled.at(1), '\x02');
    const QByteArray body = unscrambleByHand(TestKey, scrambled);
    // Byte 0 of the body is the random byte, which differs from call to call and is therefore not
    // compared.
    QCOMPARE(body.mid(1, 2), QByteArray("\x90\x6e"));
    QCOMPARE(body.mid(3), QByteArray("123456789"));

    // Compressed payloads are Qt's form: big-endian length, then a zlib stream.
    const QByteArray plain(1000, 'a');
    scrambler.setCompressionMode(SimpleCrypt::CompressionAlways);
    scrambler.setIntegrityProtectionMode(SimpleCrypt::ProtectionNone);
    const QByteArray compressedBody =
        unscrambleByHand(TestKey, scrambler.encryptToByteArray(plain));
    // Without an integrity block the payload follows the random byte directly, so the length
    // starts at offset 1.
    QCOMPARE(qFromBigEndian<quint32>(compressedBody.constData() + 1), quint32(plain.size()));
    // Comparing whole streams only works with the same compression level on both sides, here 9.
    QCOMPARE(compressedBody.mid(1), qCompress(plain, 9));
}

void TestSimpleCrypt::readsHandMadeTexts_data()
{
    QTest::addColumn<QByteArray>("scrambled");
    QTest::addColumn<QByteArray>("plain");
    const QByteArray plain("123456789");
    // In the flags 0x01 marks a compressed payload, 0x02 a checksum and 0x04 a SHA-1 hash. The
    // random byte differs between the rows, since reading must not depend on its value.
    QTest::newRow("checksum") << scrambleByHand(TestKey, 0x02, 0x5a, "\x90\x6e", plain) << plain;
    QTest::newRow("sha-1") << scrambleByHand(TestKey, 0x04, '\x00',
                                             QCryptographicHash::hash(plain,
                                                                      QCryptographicHash::Sha1),
                                             plain)
                           << plain;
    QTest::newRow("no integrity") << scrambleByHand(TestKey, 0x00, '\xff', {}, plain) << plain;
    const QByteArray compressed = qCompress(QByteArray(500, 'z'), 9);
    // The checksum is taken over the compressed bytes as stored, not over the 500 plain ones, so
    // it can be checked before anything is unpacked.
    QTest::newRow("compressed with checksum")
        << scrambleByHand(TestKey, 0x03, 0x11, bigEndian16(qChecksum(compressed)), compressed)
        << QByteArray(500, 'z');
    // The smallest text with a checksum: five bytes in all, which must read as valid and empty,
    // not as too short.
    QTest::newRow("empty payload") << scrambleByHand(TestKey, 0x02, 0x01,
                                                     bigEndian16(qChecksum(QByteArray())), {})
                                   << QByteArray();
}

void TestSimpleCrypt::readsHandMadeTexts()
{
    QFETCH(QByteArray, scrambled);
    QFETCH(QByteArray, plain);
    SimpleCrypt scrambler(TestKey);
    QCOMPARE(scrambler.decryptToByteArray(scrambled), plain);
    QCOMPARE(scrambler.lastError(), SimpleCrypt::ErrorNoError);
}

void TestSimpleCrypt::roundTrip_data()
{
    // The modes are given as the numbers of their enumerators: for compression 0 is auto, 1 always
    // and 2 never; for integrity 0 is none, 1 checksum and 2 hash. Reordering either enum changes
    // what these rows test.
    QTest::addColumn<int>("compression");
    QTest::addColumn<int>("integrity");
    QTest::addColumn<QByteArray>("plain");
    QTest::addColumn<int>("flags");
    const QByteArray repetitive = QByteArray("evidence ").repeated(200);
    QByteArray allBytes;
    for (int i = 0; i < 256; ++i)
        allBytes.append(static_cast<char>(i));
    // In auto mode compression is used only where it pays. Two bytes would grow, as Qt's form
    // alone puts a four-byte length in front, so bit 0x01 stays clear.
    QTest::newRow("short text stays uncompressed") << 0 << 1 << QByteArray("pw") << 0x02;
    QTest::newRow("long text is compressed") << 0 << 1 << repetitive << 0x03;
    // All 256 byte values once each offer no repetition to compress, so auto mode keeps them
    // plain.
    QTest::newRow("incompressible bytes") << 0 << 1 << allBytes << 0x02;
    QTest::newRow("empty, auto") << 0 << 0 << QByteArray() << 0x00;
    QTest::newRow("empty, always compressed") << 1 << 1 << QByteArray() << 0x03;
    QTest::newRow("always, sha-1") << 1 << 2 << QByteArray("pw") << 0x05;
    QTest::newRow("never, none") << 2 << 0 << repetitive << 0x00;
    // Four repeats would compress well, but the mode forbids it and only the hash bit is set.
    QTest::newRow("never, sha-1") << 2 << 2 << allBytes.repeated(4) << 0x04;
    QTest::newRow("utf-8") << 0 << 1 << QString::fromUtf8("p\xc3\xa4ss \xe2\x82\xac").toUtf8()
                           << 0x02;
    QTest::newRow("random megabyte") << 1 << 2 << randomBytes(1 << 20, 7) << 0x05;
}

// Any scrambler with the same key reads the result, whatever its own modes:
// reading follows the stored flags.
void TestSimpleCrypt::roundTrip()
{
    QFETCH(int, compression);
    QFETCH(int, integrity);
    QFETCH(QByteArray, plain);
    QFETCH(int, flags);
    SimpleCrypt scrambler(TestKey);
    scrambler.setCompressionMode(static_cast<SimpleCrypt::CompressionMode>(compression));
    scrambler.setIntegrityProtectionMode(
        static_cast<SimpleCrypt::IntegrityProtectionMode>(integrity));
    const QByteArray scrambled = scrambler.encryptToByteArray(plain);
    QCOMPARE(scrambler.lastError(), SimpleCrypt::ErrorNoError);
    QCOMPARE(int(scrambled.at(1)), flags);
    QCOMPARE(scrambler.decryptToByteArray(scrambled), plain);
    SimpleCrypt reader(TestKey);
    reader.setIntegrityProtectionMode(SimpleCrypt::ProtectionNone);
    reader.setCompressionMode(SimpleCrypt::CompressionNever);
    QCOMPARE(reader.decryptToByteArray(scrambled), plain);
    QCOMPARE(reader.lastError(), SimpleCrypt::ErrorNoError);
}

void TestSimpleCrypt::tamperedTextRefused_data()
{
    QTest::addColumn<QByteArray>("scrambled");
    QTest::addColumn<int>("error");
    SimpleCrypt standard(TestKey);
    const QByteArray text = standard.encryptToByteArray(QByteArray("secret password"));
    // Works on its own copy and flips the lowest bit of one byte, so the same source array serves
    // several rows.
    auto changed = [](QByteArray bytes, qsizetype position) {
        bytes[position] = static_cast<char>(bytes.at(position) ^ 0x01);
        return bytes;
    };
    // Turns version 3 into 2, which is refused as unknown.
    QTest::newRow("version byte") << changed(text, 0) << int(SimpleCrypt::ErrorUnknownVersion);
    QTest::newRow("last byte") << changed(text, text.size() - 1)
                               << int(SimpleCrypt::ErrorIntegrityFailed);
    // Unscrambling uses each stored byte twice, for itself and for the one after it. A changed
    // random byte therefore also spoils the first checksum byte and does not go unnoticed.
    QTest::newRow("random byte") << changed(text, 2) << int(SimpleCrypt::ErrorIntegrityFailed);
    // Leaves version, flags, the random byte and one of the two checksum bytes.
    QTest::newRow("checksum cut short") << text.left(4) << int(SimpleCrypt::ErrorIntegrityFailed);
    SimpleCrypt binary = SimpleCrypt::CreateForBinary();
    binary.setKey(TestKey);
    const QByteArray hashed = binary.encryptToByteArray(QByteArray("secret password"));
    QTest::newRow("sha-1, last byte") << changed(hashed, hashed.size() - 1)
                                      << int(SimpleCrypt::ErrorIntegrityFailed);
    // Only seven of the 20 hash bytes are left after the version, flags and random byte.
    QTest::newRow("sha-1 cut short") << hashed.left(10) << int(SimpleCrypt::ErrorIntegrityFailed);
    // Without an integrity block the damaged zlib stream must still be refused.
    SimpleCrypt unprotected(TestKey);
    unprotected.setCompressionMode(SimpleCrypt::CompressionAlways);
    unprotected.setIntegrityProtectionMode(SimpleCrypt::ProtectionNone);
    const QByteArray compressed = unprotected.encryptToByteArray(QByteArray(300, 'x'));
    // The last byte belongs to the Adler-32 sum that closes a zlib stream, so unpacking itself
    // finds the damage.
    QTest::newRow("unprotected zlib stream") << changed(compressed, compressed.size() - 1)
                                             << int(SimpleCrypt::ErrorIntegrityFailed);
    // Version and flags are not scrambled with the key, so a wrong key gets past them and is found
    // by the checksum. The inverted key differs from TestKey in all eight bytes.
    QTest::newRow("other key") << SimpleCrypt(~TestKey).encryptToByteArray(QByteArray("pw"))
                               << int(SimpleCrypt::ErrorIntegrityFailed);
}

void TestSimpleCrypt::tamperedTextRefused()
{
    QFETCH(QByteArray, scrambled);
    QFETCH(int, error);
    // The expected warning has to be announced before the call that logs it. One announcement
    // covers one message, so it is repeated for the second read below.
    if (error == SimpleCrypt::ErrorUnknownVersion)
        QTest::ignoreMessage(QtWarningMsg, InvalidVersionWarning);
    SimpleCrypt scrambler(TestKey);
    QVERIFY(scrambler.decryptToByteArray(scrambled).isEmpty());
    QCOMPARE(int(scrambler.lastError()), error);
    if (error == SimpleCrypt::ErrorUnknownVersion)
        QTest::ignoreMessage(QtWarningMsg, InvalidVersionWarning);
    // The Base64 form has to end in the same error as the raw bytes.
    QVERIFY(scrambler.decryptToString(QString::fromLatin1(scrambled.toBase64())).isEmpty());
    QCOMPARE(int(scrambler.lastError()), error);
}

void TestSimpleCrypt::shortInputLeavesLastError_data()
{
    QTest::addColumn<QString>("text");
    QTest::newRow("empty") << QString();
    QTest::newRow("one byte") << QStringLiteral("AA==");
    // Decodes to 0x03 0x02, a valid version and flags with no body after them.
    QTest::newRow("two bytes") << QStringLiteral("AwI=");
    QTest::newRow("no Base64 at all") << QStringLiteral("!!");
}

void TestSimpleCrypt::shortInputLeavesLastError()
{
    QFETCH(QString, text);
    SimpleCrypt scrambler(TestKey);
    QTest::ignoreMessage(QtWarningMsg, InvalidVersionWarning);
    // Sets a known error first, using the unknown version 7. The length is passed explicitly
    // because the array holds zero bytes, at which a plain C string would end.
    scrambler.decryptToByteArray(QByteArray("\x07\x02\x00\x00", 4));
    QCOMPARE(scrambler.lastError(), SimpleCrypt::ErrorUnknownVersion);
    QCOMPARE(scrambler.decryptToString(text), QString());
    // Input too short to hold a body gives an empty result without touching the last error. An
    // empty result after such input therefore cannot be judged by lastError(), which may stem from
    // an earlier call.
    QCOMPARE(scrambler.lastError(), SimpleCrypt::ErrorUnknownVersion);
}

void TestSimpleCrypt::zeroKeyStillChains()
{
    SimpleCrypt scrambler(0);
    QVERIFY(scrambler.hasKey());
    scrambler.setCompressionMode(SimpleCrypt::CompressionNever);
    scrambler.setIntegrityProtectionMode(SimpleCrypt::ProtectionNone);
    const QByteArray scrambled = scrambler.encryptToByteArray(QByteArray("aaaa"));
    // Two header bytes, the random byte and four characters, with neither compression nor an
    // integrity block.
    QCOMPARE(scrambled.size(), 7);
    // With zero key parts each byte is the plain byte XOR the previous output.
    for (qsizetype i = 3; i < scrambled.size(); ++i)
        QCOMPARE(scrambled.at(i), static_cast<char>('a' ^ scrambled.at(i - 1)));
    QCOMPARE(scrambler.decryptToByteArray(scrambled), QByteArray("aaaa"));
}

void TestSimpleCrypt::randomByteVariesTheText()
{
    SimpleCrypt scrambler;
    QSet<QString> texts;
    for (int i = 0; i < 16; ++i) {
        const QString text = scrambler.encryptToString(QStringLiteral("same password"));
        QCOMPARE(scrambler.decryptToString(text), QStringLiteral("same password"));
        texts.insert(text);
    }
    // More than one distinct text is enough. The random part is a single byte with 256 values, so
    // demanding 16 different texts would fail now and then by pure chance.
    QVERIFY(texts.size() > 1);
}

void TestSimpleCrypt::defaultKeyChangeLocksOutOldTexts()
{
    const QString old = SimpleCrypt().encryptToString(QStringLiteral("pw"));
    SimpleCrypt::setDefaultKey(TestKey);
    // Created after the change, so it picks up the new default key.
    SimpleCrypt scrambler;
    QCOMPARE(scrambler.decryptToString(old), QString());
    QCOMPARE(scrambler.lastError(), SimpleCrypt::ErrorIntegrityFailed);
    QCOMPARE(scrambler.decryptToString(SimpleCrypt(TestKey).encryptToString(QStringLiteral("pw"))),
             QStringLiteral("pw"));
    SimpleCrypt::setDefaultKey(SimpleCrypt::BuiltInDefaultKey);
    // The old text was never altered: with the former key back in place it can be read again.
    QCOMPARE(SimpleCrypt().decryptToString(old), QStringLiteral("pw"));
}

void TestSimpleCrypt::textForms()
{
    SimpleCrypt scrambler;
    const QString plain = QString::fromUtf8("p\xc3\xa4ss \xe2\x82\xac");
    const QString text = scrambler.encryptToString(plain);
    // Decodes strictly, so a character outside the Base64 alphabet makes the result false instead
    // of being skipped.
    const QByteArray::FromBase64Result decoded =
        QByteArray::fromBase64Encoding(text.toLatin1(), QByteArray::AbortOnBase64DecodingErrors);
    QVERIFY(decoded);
    // Encoding the bytes again must give the identical text, which rules out line breaks and a
    // different alphabet or padding.
    QCOMPARE(QString::fromLatin1(decoded.decoded.toBase64()), text);
    // From here on the string and byte-array overloads are mixed. They agree because strings go
    // through UTF-8, which the non-ASCII characters in the sample put to the test.
    QCOMPARE(scrambler.decryptToByteArray(text), plain.toUtf8());
    QCOMPARE(scrambler.decryptToString(decoded.decoded), plain);
    QCOMPARE(scrambler.decryptToString(scrambler.encryptToByteArray(plain)), plain);
    QCOMPARE(scrambler.decryptToString(scrambler.encryptToString(plain.toUtf8())), plain);
}

void TestSimpleCrypt::fileRoundTrip_data()
{
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<bool>("binary");
    QTest::newRow("empty") << QByteArray() << false;
    // The explicit length of 24 keeps the zero byte and the tail behind it in the array. Line ends
    // must come back unchanged too.
    QTest::newRow("text, default modes") << QByteArray("line one\r\nline two\n\0tail", 24)
                                         << false;
    QTest::newRow("random, binary scrambler") << randomBytes(3 * 1024 * 1024 + 5, 11) << true;
}

// The file holds the scrambled bytes of one data-stream byte array: a
// big-endian length, then the content.
void TestSimpleCrypt::fileRoundTrip()
{
    QFETCH(QByteArray, content);
    QFETCH(bool, binary);
    const QString input = m_dir.filePath(QStringLiteral("plain.bin"));
    const QString scrambledPath = m_dir.filePath(QStringLiteral("scrambled.bin"));
    const QString output = m_dir.filePath(QStringLiteral("restored.bin"));
    QVERIFY(writeFile(input, content));
    SimpleCrypt scrambler = binary ? SimpleCrypt::CreateForBinary() : SimpleCrypt();
    QVERIFY(scrambler.encryptFile(input, scrambledPath));
    // A default scrambler also reads what the binary one wrote: both use the default key, and
    // reading follows the stored flags.
    const QByteArray serialised = SimpleCrypt().decryptToByteArray(readFile(scrambledPath));
    // An empty file must be stored with length 0. QDataStream writes 0xffffffff for a null byte
    // array, so the two cases differ in the file.
    QCOMPARE(qFromBigEndian<quint32>(serialised.constData()), quint32(content.size()));
    QCOMPARE(serialised.mid(4), content);
    QVERIFY(SimpleCrypt().decryptFile(scrambledPath, output));
    QCOMPARE(readFile(output), content);
}

void TestSimpleCrypt::fileFailuresKeepOutput_data()
{
    QTest::addColumn<QByteArray>("input");
    QTest::addColumn<bool>("inputExists");
    SimpleCrypt scrambler;
    QByteArray tampered = scrambler.encryptToByteArray(QByteArray(40, 'e'));
    tampered[tampered.size() - 1] = static_cast<char>(tampered.back() ^ 0x10);
    QTest::newRow("missing input") << QByteArray() << false;
    QTest::newRow("tampered") << tampered << true;
    // Starts with the valid version byte 3, so the version alone is no reason to refuse it.
    QTest::newRow("plain file") << QByteArray("\x03 just text") << true;
    QTest::newRow("too short") << QByteArray("\x03") << true;
    // Unscrambles without error, but two bytes cannot hold the four-byte length that opens the
    // data-stream form.
    QTest::newRow("no data stream inside") << scrambler.encryptToByteArray(QByteArray("ab"))
                                           << true;
}

void TestSimpleCrypt::fileFailuresKeepOutput()
{
    QFETCH(QByteArray, input);
    QFETCH(bool, inputExists);
    const QString inputPath = m_dir.filePath(QStringLiteral("input.bin"));
    const QString outputPath = m_dir.filePath(QStringLiteral("existing.bin"));
    // An earlier row may have left its input in the shared folder, which would make the missing
    // file exist.
    QFile::remove(inputPath);
    if (inputExists)
        QVERIFY(writeFile(inputPath, input));
    QVERIFY(writeFile(outputPath, "earlier evidence"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SimpleCrypt::decryptFile "));
    QVERIFY(!SimpleCrypt().decryptFile(inputPath, outputPath));
    // A failed run must leave an existing output file exactly as it was, neither emptied nor
    // partly written.
    QCOMPARE(readFile(outputPath), QByteArray("earlier evidence"));
    if (!inputExists) {
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^SimpleCrypt::encryptFile "));
        QVERIFY(!SimpleCrypt().encryptFile(inputPath, outputPath));
        QCOMPARE(readFile(outputPath), QByteArray("earlier evidence"));
    }
}

void TestSimpleCrypt::passwordFromScrambledText()
{
    const QString text = SimpleCrypt().encryptToString(QStringLiteral("p@ss word"));
    QObject parent;
    // Owned by parent, which deletes it at the end of the function, so it must not be deleted
    // here.
    const auto *password = new Password(text, &parent);
    QCOMPARE(password->parent(), &parent);
    QCOMPARE(password->plainPassword(), QStringLiteral("p@ss word"));
    // The stored text is handed back as it came. Scrambling the password again could give another
    // text, because of the random byte.
    QCOMPARE(password->encryptedPassword(), text);
}

void TestSimpleCrypt::passwordFromUnreadableText_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("warns");
    QString tampered = SimpleCrypt().encryptToString(QStringLiteral("p@ss word"));
    // Nine characters make 14 bytes, or 20 Base64 characters ending in one padding sign. The third
    // from the end uses all its six bits, so swapping it surely changes the bytes; in the
    // character before the padding two bits are unused and a change there could go unnoticed.
    tampered[tampered.size() - 3] = tampered.at(tampered.size() - 3) == u'A' ? u'B' : u'A';
    QTest::newRow("empty") << QString() << false;
    // The letters happen to be valid Base64 and decode to bytes starting with 0xa6, not with
    // version 3, hence the warning. The rows below keep a valid version and fail the integrity
    // check silently.
    QTest::newRow("not scrambled") << QStringLiteral("plain words") << true;
    QTest::newRow("tampered") << tampered << false;
    QTest::newRow("other key") << SimpleCrypt(TestKey).encryptToString(QStringLiteral("pw"))
                               << false;
}

void TestSimpleCrypt::passwordFromUnreadableText()
{
    QFETCH(QString, text);
    QFETCH(bool, warns);
    if (warns)
        QTest::ignoreMessage(QtWarningMsg, InvalidVersionWarning);
    const Password password(text);
    QCOMPARE(password.plainPassword(), QString());
    // A text that cannot be read is still kept, so storing the object again does not lose it.
    QCOMPARE(password.encryptedPassword(), text);
}

void TestSimpleCrypt::passwordSetters()
{
    // The braces matter: with round brackets the line would declare a function instead of an
    // object.
    Password password{QString()};
    QSignalSpy changed(&password, &Password::plainPasswordChanged);
    password.setPlainPassword(QStringLiteral("first"));
    QCOMPARE(changed.size(), 1);
    QCOMPARE(password.plainPassword(), QStringLiteral("first"));
    QCOMPARE(SimpleCrypt().decryptToString(password.encryptedPassword()), QStringLiteral("first"));

    // The empty password is stored as a real scrambled text.
    password.setPlainPassword(QString());
    QCOMPARE(changed.size(), 2);
    QVERIFY(!password.encryptedPassword().isEmpty());
    SimpleCrypt reader;
    // An empty string is also what a failed read returns, so only the error check that follows
    // tells an empty password from an unreadable text.
    QCOMPARE(reader.decryptToString(password.encryptedPassword()), QString());
    QCOMPARE(reader.lastError(), SimpleCrypt::ErrorNoError);

    // Called by name through the meta-object, which works only as long as the method is known to
    // it under this name and parameter type.
    QVERIFY(QMetaObject::invokeMethod(&password, "setPassword",
                                      Q_ARG(QString, QStringLiteral("by slot"))));
    QCOMPARE(password.property("plainPassword").toString(), QStringLiteral("by slot"));
    QVERIFY(password.setProperty("plainPassword", QStringLiteral("by property")));
    QCOMPARE(password.plainPassword(), QStringLiteral("by property"));
    // One signal for each of the four changes so far: two direct calls, the slot and the property.
    QCOMPARE(changed.size(), 4);

    const QString stored = SimpleCrypt().encryptToString(QStringLiteral("stored"));
    password.setEncryptedPassword(stored);
    // Setting the scrambled text changes the plain password without emitting plainPasswordChanged,
    // so the count stays at four.
    QCOMPARE(changed.size(), 4);
    QCOMPARE(password.plainPassword(), QStringLiteral("stored"));
    QCOMPARE(password.encryptedPassword(), stored);
}

void TestSimpleCrypt::passwordNeverLogged()
{
    const QString secret = QStringLiteral("Tr0ub4dor&3-never-logged");
    // Created before the first Password, so that messages from the constructor are captured too.
    const LogCapture capture;
    Password password(QStringLiteral("not a scrambled text"));
    password.setPlainPassword(secret);
    // Six Base64 characters hold four bytes, which cut the text off in the middle of its checksum,
    // so a failed read of the secret is covered as well.
    password.setEncryptedPassword(password.encryptedPassword().left(6));
    const Password copy(SimpleCrypt().encryptToString(secret));
    QCOMPARE(copy.plainPassword(), secret);
    // The unreadable text given to the constructor must have logged something. With nothing
    // captured, the search for the secret below would pass without proving anything.
    QVERIFY(!capture.messages().isEmpty());
    QCOMPARE(capture.messagesContaining(secret), QStringList());
}

QTEST_GUILESS_MAIN(TestSimpleCrypt)
#include "tst_simplecrypt.moc"
