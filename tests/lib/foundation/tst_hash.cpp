/*
 * Pins the text CRC and the byte and file checksums to exact strings. CRC and byte checksums are
 * compared with literals, while the file test compares FileChecksum with Checksum over the same
 * bytes and so leans on the checksum test. The failure cases expect an empty string and no other
 * signal. Tests that need files share one temporary folder, which lives as long as the test
 * object.
 */
#include "foundation/hash.h"

#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <unistd.h>

using Algorithm = QCryptographicHash::Algorithm;

class TestHash : public QObject
{
    Q_OBJECT

private slots:
    void crc_data();
    void crc();
    void checksum_data();
    void checksum();
    void fileChecksumMatchesContent_data();
    void fileChecksumMatchesContent();
    void fileChecksumUnreadable();

private:
    QTemporaryDir m_dir;
};

void TestHash::crc_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("expected");
    QTest::newRow("abc") << "abc" << "352441c2";
    QTest::newRow("check value") << "123456789" << "cbf43926";
    // The number is written without padding: empty text gives one digit, not eight zeros, and "c"
    // below gives seven digits, not 06b9df6f.
    QTest::newRow("empty") << "" << "0";
    QTest::newRow("no leading zero") << "c" << "6b9df6f";
    // One character but two bytes, C3 A9; hashing the single Latin-1 byte E9 would give another
    // value.
    QTest::newRow("UTF-8 bytes") << QString::fromUtf8("\xc3\xa9") << "e048d3e";
    QTest::newRow("sentence") << "The quick brown fox jumps over the lazy dog" << "414fa339";
}

void TestHash::crc()
{
    QFETCH(QString, text);
    QFETCH(QString, expected);
    QCOMPARE(Hash::crc(text), expected);
}

void TestHash::checksum_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<Algorithm>("algorithm");
    QTest::addColumn<QString>("expected");
    QTest::newRow("md5 empty") << QByteArray() << QCryptographicHash::Md5
                               << "d41d8cd98f00b204e9800998ecf8427e";
    QTest::newRow("sha256 empty")
        << QByteArray() << QCryptographicHash::Sha256
        << "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855";
    QTest::newRow("sha1 abc") << QByteArray("abc") << QCryptographicHash::Sha1
                              << "a9993e364706816aba3e25717850c26c9cd0d89d";
    // The length is given because the second byte is zero; without it the array would end after
    // the first byte.
    QTest::newRow("md5 high bytes") << QByteArray("\xff\x00\x80", 3) << QCryptographicHash::Md5
                                    << "60cdccd4000580a3c394b8ad6ea9b899";
}

void TestHash::checksum()
{
    QFETCH(QByteArray, bytes);
    QFETCH(Algorithm, algorithm);
    QFETCH(QString, expected);
    QCOMPARE(Hash::Checksum(bytes, algorithm), expected);
}

void TestHash::fileChecksumMatchesContent_data()
{
    QTest::addColumn<QByteArray>("content");
    // 3145735 bytes, an odd number, so reading in blocks of any power of two above 1 ends with a
    // partly filled block.
    QByteArray large(3 * 1024 * 1024 + 7, Qt::Uninitialized);
    // A fixed seed gives the same bytes on each run, so a failure can be repeated.
    QRandomGenerator generator(42);
    for (char &byte : large)
        byte = static_cast<char>(generator.bounded(256));
    QTest::newRow("empty file") << QByteArray();
    // The 16 bytes hold a line end and a zero in the middle, so a read that translates line ends
    // or stops at zero gives another digest.
    QTest::newRow("text") << QByteArray("evidence\r\n\0tail", 16);
    QTest::newRow("several blocks") << large;
}

void TestHash::fileChecksumMatchesContent()
{
    QFETCH(QByteArray, content);
    QVERIFY(m_dir.isValid());
    // The row's name becomes the file name, which keeps the rows apart in the shared folder.
    const QString path = m_dir.filePath(QString::fromLatin1(QTest::currentDataTag()));
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(content), content.size());
    file.close();
    for (const Algorithm algorithm : {QCryptographicHash::Md5, QCryptographicHash::Sha256}) {
        const QString digest = Hash::FileChecksum(path, algorithm);
        // Empty means failure, so it is ruled out before the comparison.
        QVERIFY(!digest.isEmpty());
        QCOMPARE(digest, Hash::Checksum(content, algorithm));
    }
}

void TestHash::fileChecksumUnreadable()
{
    QVERIFY(m_dir.isValid());
    const auto md5 = QCryptographicHash::Md5;
    QCOMPARE(Hash::FileChecksum(m_dir.filePath(QStringLiteral("missing")), md5), QString());
    QCOMPARE(Hash::FileChecksum(m_dir.path(), md5), QString());
    QCOMPARE(Hash::FileChecksum(QString(), md5), QString());
    // Opens, but the first read fails (address 0 is not mapped).
    QFile memory(QStringLiteral("/proc/self/mem"));
    QVERIFY(memory.open(QIODevice::ReadOnly));
    memory.close();
    QCOMPARE(Hash::FileChecksum(memory.fileName(), md5), QString());
    // Stays below the cases that hold for root too, since QSKIP leaves the function at once.
    if (getuid() == 0)
        QSKIP("root reads files without read permission");
    const QString locked = m_dir.filePath(QStringLiteral("locked"));
    QFile file(locked);
    QVERIFY(file.open(QIODevice::WriteOnly));
    file.write("secret");
    file.close();
    QVERIFY(file.setPermissions(QFileDevice::WriteOwner));
    QCOMPARE(Hash::FileChecksum(locked, md5), QString());
}

QTEST_GUILESS_MAIN(TestHash)
#include "tst_hash.moc"
