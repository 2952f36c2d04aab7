/*
 * Checks the MD5, SHA-2, SHA-3 and CRC-32 results of FileDigests against fixed vectors and against
 * QCryptographicHash. The data is sized around BlockSize, because a file is read in blocks and
 * larger ones are digested on threads, so errors would show at the block edges. Further tests
 * cover a subset of algorithms, files that cannot be read, and a callback that can end the reading
 * early. The tests write their input into one temporary folder that lasts as long as the test
 * object.
 */
#include "foundation/filedigests.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QFile>
#include <QRandomGenerator>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <vector>

namespace {

QByteArray randomBytes(qint64 size, quint32 seed)
{
    // Rounds up to whole words: 5 bytes need 5 / 4 + 1 = 2 words, of which the first five bytes
    // are used. Size 0 still gets one word, so data() points to real storage.
    std::vector<quint32> words(size_t(size / 4 + 1));
    // A fixed seed gives the same bytes on every run, so a failure can be repeated.
    QRandomGenerator(seed).fillRange(words.data(), qsizetype(words.size()));
    // This constructor copies the bytes, which it must, as the vector is gone after the return.
    return QByteArray(reinterpret_cast<const char *>(words.data()), size);
}

// toHex() writes lower-case digits, so the results compared with it must be lower case too.
QString qtHex(const QByteArray &bytes, QCryptographicHash::Algorithm algorithm)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, algorithm).toHex());
}

} // namespace

class TestFileDigests : public QObject
{
    Q_OBJECT

private:
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        return writeTestFile(m_dir, name, bytes);
    }

    QTemporaryDir m_dir;

private slots:
    void knownVectors_data();
    void knownVectors();
    void matchQt_data();
    void matchQt();
    void onlyRequested();
    void failures_data();
    void failures();
    void blockCallback_data();
    void blockCallback();
};

void TestFileDigests::knownVectors_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("md5");
    QTest::addColumn<QString>("sha2");
    QTest::addColumn<QString>("sha3");
    QTest::addColumn<quint32>("crc32");
    // The CRC is wrapped in quint32 because Qt Test requires the type of a value to match its
    // column exactly; a plain 0 would be an int.
    QTest::newRow("empty")
        << QByteArray() << "d41d8cd98f00b204e9800998ecf8427e"
        << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855"
        << "a7ffc6f8bf1ed76651c14756a061d662f580ff4de43b49fa82d80a4b80f8434a" << quint32(0);
    QTest::newRow("abc")
        << QByteArray("abc") << "900150983cd24fb0d6963f7d28e17f72"
        << "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad"
        << "3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532"
        << quint32(0x352441c2);
    QTest::newRow("a million a")
        << QByteArray(1000000, 'a') << "7707d6ae4e027c70eea2a935c2296f21"
        << "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0"
        << "5c8875ae474a3634ba4fd55ec85bffd661f32aca75c6d699d0cdcb6c115891c1"
        << quint32(0xdc25bfbc);
}

void TestFileDigests::knownVectors()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, md5);
    QFETCH(QString, sha2);
    QFETCH(QString, sha3);
    QFETCH(quint32, crc32);
    const QString path = writeFile(QStringLiteral("vector.bin"), bytes);
    const auto all = FileDigests::AllAlgorithms | FileDigests::Crc32;
    // The same bytes go through memory and through a file, and both ways must give the same four
    // values.
    for (const FileDigests::Result &result :
         {FileDigests::ofBytes(bytes, all), FileDigests::ofFile(path, all)}) {
        QVERIFY2(result.ok, qPrintable(result.error));
        QCOMPARE(result.md5, md5);
        QCOMPARE(result.sha2_256, sha2);
        QCOMPARE(result.sha3_256, sha3);
        QCOMPARE(result.crc32, crc32);
    }
}

void TestFileDigests::matchQt_data()
{
    QTest::addColumn<qint64>("size");
    QTest::newRow("0 bytes") << qint64(0);
    QTest::newRow("1 byte") << qint64(1);
    // The three sizes around one block end in a block that is one byte short, in a full block, and
    // in a second block of a single byte.
    QTest::newRow("1 MiB - 1") << FileDigests::BlockSize - 1;
    QTest::newRow("exactly 1 MiB") << FileDigests::BlockSize;
    QTest::newRow("1 MiB + 1") << FileDigests::BlockSize + 1;
    // More blocks than the reader may hold ahead of the digests.
    QTest::newRow("19 MiB + 7") << 19 * FileDigests::BlockSize + 7;
}

void TestFileDigests::matchQt()
{
    QFETCH(qint64, size);
    // Seeding with the size gives each row its own bytes.
    const QByteArray bytes = randomBytes(size, quint32(size));
    const FileDigests::Result result =
        FileDigests::ofFile(writeFile(QStringLiteral("random.bin"), bytes));
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(result.error.isEmpty());
    QCOMPARE(result.md5, qtHex(bytes, QCryptographicHash::Md5));
    QCOMPARE(result.sha2_256, qtHex(bytes, QCryptographicHash::Sha256));
    QCOMPARE(result.sha3_256, qtHex(bytes, QCryptographicHash::Sha3_256));
}

void TestFileDigests::onlyRequested()
{
    const QByteArray bytes = randomBytes(3 * FileDigests::BlockSize, 7);
    const QString path = writeFile(QStringLiteral("subset.bin"), bytes);
    const FileDigests::Result sha3 = FileDigests::ofFile(path, FileDigests::Sha3_256);
    QVERIFY(sha3.ok);
    QCOMPARE(sha3.sha3_256, qtHex(bytes, QCryptographicHash::Sha3_256));
    // A digest that was not requested stays an empty string, which a caller can tell from a
    // computed one: even an empty file has a digest of full length.
    QVERIFY(sha3.md5.isEmpty());
    QVERIFY(sha3.sha2_256.isEmpty());
    const FileDigests::Result two =
        FileDigests::ofFile(path, FileDigests::Md5 | FileDigests::Sha2_256);
    QCOMPARE(two.md5, qtHex(bytes, QCryptographicHash::Md5));
    QCOMPARE(two.sha2_256, qtHex(bytes, QCryptographicHash::Sha256));
    QVERIFY(two.sha3_256.isEmpty());
}

void TestFileDigests::failures_data()
{
    QTest::addColumn<QString>("path");
    QTest::addColumn<QString>("error");
    QTest::newRow("missing") << QStringLiteral("missing.bin") << QStringLiteral("cannot open");
    // An empty name makes filePath() below return the temporary folder itself.
    QTest::newRow("folder") << QString() << QStringLiteral("is a folder");
    // Reading address 0 of the process's memory fails on the first block.
    QTest::newRow("read error") << QStringLiteral("/proc/self/mem")
                                << QStringLiteral("read error");
}

void TestFileDigests::failures()
{
    QFETCH(QString, path);
    QFETCH(QString, error);
    // QTemporaryDir::filePath() takes relative names only, so an absolute path such as
    // /proc/self/mem is used as it is.
    const QString target = path.startsWith(QLatin1Char('/')) ? path : m_dir.filePath(path);
    // Must be set before the call. It also makes the warning compulsory: the test fails if no
    // matching message arrives.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^FileDigests::ofFile ")));
    const FileDigests::Result result = FileDigests::ofFile(target);
    QVERIFY(!result.ok);
    QVERIFY2(result.error.contains(error), qPrintable(result.error));
    // A failed run hands out no digest at all, not even of the part already read.
    QVERIFY(result.md5.isEmpty() && result.sha2_256.isEmpty() && result.sha3_256.isEmpty());
}

void TestFileDigests::blockCallback_data()
{
    QTest::addColumn<qint64>("size");
    QTest::addColumn<int>("stopAfter"); // blocks; 0 never stops
    QTest::newRow("one block, inline") << FileDigests::BlockSize - 3 << 0;
    // The 5 bytes over make a fourth, short block, so the callback is expected four times.
    QTest::newRow("three blocks, threads") << 3 * FileDigests::BlockSize + 5 << 0;
    // The callback returns false on the last block, when all 10 bytes have been read; this still
    // counts as stopped and gives no digest.
    QTest::newRow("stopped after one of one") << qint64(10) << 1;
    QTest::newRow("stopped after two of four") << 4 * FileDigests::BlockSize << 2;
}

// The callback sees the bytes read so far after every block; false ends the
// reading with no digest and no warning.
void TestFileDigests::blockCallback()
{
    QFETCH(qint64, size);
    QFETCH(int, stopAfter);
    const QByteArray bytes = randomBytes(size, 11);
    const QString path = writeFile(QStringLiteral("watched.bin"), bytes);
    QList<qint64> seen;
    const FileDigests::Result result =
        FileDigests::ofFile(path, FileDigests::AllAlgorithms, [&](qint64 read) {
            // The list is filled without a lock, so the test relies on the calls coming one after
            // another and being over when ofFile() returns.
            seen << read;
            // The current block is already in the list: with stopAfter 2 the first call gives 1 <
            // 2 and goes on, the second gives 2 < 2 and stops.
            return stopAfter == 0 || seen.size() < stopAfter;
        });
    QList<qint64> expected;
    // Rounds up, so that a short last block counts: 3 blocks and 5 bytes give 4.
    const int blocks =
        stopAfter ? stopAfter : int((size + FileDigests::BlockSize - 1) / FileDigests::BlockSize);
    // qMin() cuts the last step to the file size, as a short block adds less than BlockSize.
    for (int n = 1; n <= blocks; ++n)
        expected << qMin(size, n * FileDigests::BlockSize);
    QCOMPARE(seen, expected);
    QCOMPARE(result.ok, stopAfter == 0);
    QCOMPARE(result.stopped, stopAfter != 0);
    QCOMPARE(result.sha2_256, stopAfter ? QString() : qtHex(bytes, QCryptographicHash::Sha256));
    // Stopping is the caller's choice and not an error, so the message is empty in the stopped
    // rows too.
    QVERIFY(result.error.isEmpty());
}

QTEST_GUILESS_MAIN(TestFileDigests)
#include "tst_filedigests.moc"
