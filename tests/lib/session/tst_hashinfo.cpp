/*
 * Checks how HashInfo computes, stores and announces the digests of some content. Tests attach
 * recordSignals to a fresh object, load bytes or a file or call a setter, and then compare both
 * the digests and the exact order of the signals. The truncated SHA-256 is derived from the full
 * one, so its signal is tied to that digest. A failed load and a repeated value must both leave
 * the object silent.
 */
#include "session/hashinfo.h"
#include "testfiles.h"

#include <QFile>
#include <QRegularExpression>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Md5Abc = QStringLiteral("900150983cd24fb0d6963f7d28e17f72");
const QString Sha2Abc =
    QStringLiteral("ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
const QString Sha3Abc =
    QStringLiteral("3a985da74fe225b2045c172d6bd390bd855f086e3e9d525b46bfe24511431532");

// Appends the names of the object's signals in emission order; names must outlive it.
void recordSignals(HashInfo *hashInfo, QStringList *names)
{
    QObject::connect(hashInfo, &HashInfo::sha2_256Changed,
                     [names] { *names << QStringLiteral("sha2_256Changed"); });
    QObject::connect(hashInfo, &HashInfo::sha3_256Changed,
                     [names] { *names << QStringLiteral("sha3_256Changed"); });
    QObject::connect(hashInfo, &HashInfo::md5Changed,
                     [names] { *names << QStringLiteral("md5Changed"); });
    QObject::connect(hashInfo, &HashInfo::sha2_256TruncatedChanged,
                     [names] { *names << QStringLiteral("sha2_256TruncatedChanged"); });
}

} // namespace

// Files are created through writeFile in a folder that the test object owns and that disappears
// with it.
class TestHashInfo : public QObject
{
    Q_OBJECT

private:
    QString writeFile(const QString &name, const QByteArray &bytes)
    {
        return writeTestFile(m_dir, name, bytes);
    }

    QTemporaryDir m_dir;

private slots:
    void loadFailureKeepsDigests_data();
    void loadFailureKeepsDigests();
    void loadSignals();
    void setterSignals();
    void sha2_256Truncated_data();
    void sha2_256Truncated();
    void setSha2_256TruncatedOnlyLogs();
};

void TestHashInfo::loadFailureKeepsDigests_data()
{
    QTest::addColumn<QString>("name");
    QTest::newRow("missing file") << QStringLiteral("absent.bin");
    // With an empty name, filePath() returns the temporary folder itself, which exists but cannot
    // be read as a file.
    QTest::newRow("folder") << QString();
}

// A failed load must not leave the object half changed: all three digests of the earlier content
// stay, and no signal suggests otherwise.
void TestHashInfo::loadFailureKeepsDigests()
{
    QFETCH(QString, name);
    QStringList names;
    HashInfo hashInfo;
    QVERIFY(hashInfo.load(QByteArray("abc")));
    // Connected after the successful load, so that its signals do not end up in the list that must
    // stay empty.
    recordSignals(&hashInfo, &names);
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^FileDigests::ofFile ")));
    QVERIFY(!hashInfo.load(QFileInfo(m_dir.filePath(name))));
    QCOMPARE(hashInfo.md5(), Md5Abc);
    QCOMPARE(hashInfo.sha2_256(), Sha2Abc);
    QCOMPARE(hashInfo.sha3_256(), Sha3Abc);
    QVERIFY(names.isEmpty());
}

// The first load changes all digests and fixes the order: MD5, SHA3-256, the truncated text, and
// the full SHA-256 last.
void TestHashInfo::loadSignals()
{
    QStringList names;
    HashInfo hashInfo;
    recordSignals(&hashInfo, &names);
    QVERIFY(hashInfo.load(QByteArray("abc")));
    const QStringList order = {QStringLiteral("md5Changed"), QStringLiteral("sha3_256Changed"),
                               QStringLiteral("sha2_256TruncatedChanged"),
                               QStringLiteral("sha2_256Changed")};
    QCOMPARE(names, order);
    QCOMPARE(hashInfo.md5(), Md5Abc);
    QCOMPARE(hashInfo.sha2_256(), Sha2Abc);
    QCOMPARE(hashInfo.sha3_256(), Sha3Abc);

    // The same content from a file changes nothing, so nothing is emitted.
    names.clear();
    QVERIFY(hashInfo.load(QFileInfo(writeFile(QStringLiteral("abc.txt"), "abc"))));
    QVERIFY(names.isEmpty());

    // An empty file is valid input: the load succeeds and yields the digests of zero bytes, which
    // are not empty texts. They differ from those of "abc", so the full series of signals comes
    // again.
    QVERIFY(hashInfo.load(QFileInfo(writeFile(QStringLiteral("empty.txt"), QByteArray()))));
    QCOMPARE(names, order);
    QCOMPARE(hashInfo.md5(), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
}

// Each setter ignores the value it already holds. A new SHA-256 announces the truncated text first
// and then the digest itself.
void TestHashInfo::setterSignals()
{
    QStringList names;
    HashInfo hashInfo;
    recordSignals(&hashInfo, &names);
    QSignalSpy sha2Spy(&hashInfo, &HashInfo::sha2_256Changed);
    hashInfo.setSha2_256(Sha2Abc);
    QCOMPARE(names, QStringList({QStringLiteral("sha2_256TruncatedChanged"),
                                  QStringLiteral("sha2_256Changed")}));
    hashInfo.setSha2_256(Sha2Abc);
    QCOMPARE(sha2Spy.count(), 1);

    names.clear();
    hashInfo.setMd5(Md5Abc);
    hashInfo.setMd5(Md5Abc);
    hashInfo.setSha3_256(Sha3Abc);
    hashInfo.setSha3_256(Sha3Abc);
    QCOMPARE(names,
             QStringList({QStringLiteral("md5Changed"), QStringLiteral("sha3_256Changed")}));
}

// Up to eight characters are shown whole. Beyond that the first four and last four are joined by
// three dots: "123456789" becomes "1234...6789", which drops just the 5.
void TestHashInfo::sha2_256Truncated_data()
{
    QTest::addColumn<QString>("digest");
    QTest::addColumn<QString>("truncated");
    QTest::newRow("empty") << QString() << QString();
    QTest::newRow("eight characters") << "12345678" << "12345678";
    QTest::newRow("nine characters") << "123456789" << "1234...6789";
    QTest::newRow("full digest") << Sha2Abc << "ba78...15ad";
}

void TestHashInfo::sha2_256Truncated()
{
    QFETCH(QString, digest);
    QFETCH(QString, truncated);
    HashInfo hashInfo;
    hashInfo.setSha2_256(digest);
    QCOMPARE(hashInfo.sha2_256Truncated(), truncated);
    // Read by name through the property system as well, the way QML gets at the value.
    QCOMPARE(hashInfo.property("sha2_256Truncated").toString(), truncated);
}

// The truncated text cannot be set, as four characters from each end do not determine a digest.
// The call logs a critical message and changes nothing.
void TestHashInfo::setSha2_256TruncatedOnlyLogs()
{
    QStringList names;
    HashInfo hashInfo;
    hashInfo.setSha2_256(Sha2Abc);
    recordSignals(&hashInfo, &names);
    QTest::ignoreMessage(QtCriticalMsg, "HashInfo::setSha2_256Truncated use setSha2_256");
    hashInfo.setSha2_256Truncated(QStringLiteral("abcd...ef01"));
    QCOMPARE(hashInfo.sha2_256(), Sha2Abc);
    QVERIFY(names.isEmpty());
}

QTEST_GUILESS_MAIN(TestHashInfo)
#include "tst_hashinfo.moc"
