/*
 * Compares digests computed ahead for a list of paths with digests computed fresh from the same
 * paths. Each test builds the set with ofFiles(), changes the disk afterwards, and then checks
 * what of() returns against FileDigests::ofFile(). Size and modification time are varied
 * separately, since either one changing must make of() read the file again.
 */
#include "foundation/digestedfiles.h"

#include <QDateTime>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

namespace {

bool writeFile(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    // A short write counts as a failure too. The file closes when it leaves scope, so
    // setModified() can set the time after the last byte has been written.
    return file.open(QIODevice::WriteOnly | QIODevice::Truncate)
           && file.write(bytes) == bytes.size();
}

bool setModified(const QString &path, const QDateTime &time)
{
    QFile file(path);
    // ReadWrite does not truncate, so the content stays while the time changes.
    return file.open(QIODevice::ReadWrite)
           && file.setFileTime(time, QFileDevice::FileModificationTime);
}

} // namespace

class TestDigestedFiles : public QObject
{
    Q_OBJECT

private slots:
    void digestTakenAheadHoldsWhileTheFileIsUnchanged_data();
    void digestTakenAheadHoldsWhileTheFileIsUnchanged();
    void unknownOrMissingFileIsDigestedOnUse();
};

void TestDigestedFiles::digestTakenAheadHoldsWhileTheFileIsUnchanged_data()
{
    QTest::addColumn<QByteArray>("rewritten");  // the content written after the digest
    QTest::addColumn<bool>("sameModification"); // its modification time put back
    QTest::addColumn<bool>("aheadUsed");

    // Same size and time: the file counts as the one digested (what yt-dlp
    // left is not rewritten in place), so the digest taken ahead is used.
    QTest::newRow("same size and time") << QByteArray("second") << true << true;
    // "second" has six bytes, like the "first!" it replaces, so here only the time differs.
    // "longer text" has eleven, so in the next row the size grows by five.
    QTest::newRow("same size, later time") << QByteArray("second") << false << false;
    QTest::newRow("other size, same time") << QByteArray("longer text") << true << false;
}

void TestDigestedFiles::digestTakenAheadHoldsWhileTheFileIsUnchanged()
{
    QFETCH(QByteArray, rewritten);
    QFETCH(bool, sameModification);
    QFETCH(bool, aheadUsed);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString path = dir.filePath(QStringLiteral("video.mp4"));
    // A file larger than one block, so that the digests run on their threads.
    const QByteArray first = QByteArray(3 * FileDigests::BlockSize + 17, 'v') + "first!";
    QVERIFY(writeFile(path, first));
    // An explicit time can be put back exactly after the rewrite, which would otherwise move it.
    const QDateTime modified = QDateTime::currentDateTimeUtc().addSecs(-60);
    QVERIFY(setModified(path, modified));
    const DigestedFiles digested = DigestedFiles::ofFiles({path});
    const FileDigests::Result before = FileDigests::ofFile(path);
    QVERIFY(before.ok);

    const QByteArray second = first.left(first.size() - 6) + rewritten;
    QVERIFY(writeFile(path, second));
    QVERIFY(setModified(path, sameModification ? modified : modified.addSecs(30)));
    const FileDigests::Result now = FileDigests::ofFile(path);
    const FileDigests::Result used = digested.of(path);

    QVERIFY(used.ok);
    // The content differs in every row, so before and now differ as well and the comparison shows
    // which of the two was returned.
    const FileDigests::Result &expected = aheadUsed ? before : now;
    QCOMPARE(used.md5, expected.md5);
    QCOMPARE(used.sha2_256, expected.sha2_256);
    QCOMPARE(used.sha3_256, expected.sha3_256);
}

void TestDigestedFiles::unknownOrMissingFileIsDigestedOnUse()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QString missing = dir.filePath(QStringLiteral("gone.mp4"));
    const QString later = dir.filePath(QStringLiteral("later.json"));
    // The only path given does not exist yet, and the other is never given, so neither has a
    // usable digest ahead.
    const DigestedFiles digested = DigestedFiles::ofFiles({missing});
    QVERIFY(writeFile(later, "{}"));

    QVERIFY(!digested.of(missing).ok);
    const FileDigests::Result expected = FileDigests::ofFile(later);
    QVERIFY(expected.ok);
    QCOMPARE(digested.of(later).sha2_256, expected.sha2_256);
    // The failure met ahead must not stick: once the file exists, of() has to digest it.
    QVERIFY(writeFile(missing, "now here"));
    QCOMPARE(digested.of(missing).sha3_256, FileDigests::ofFile(missing).sha3_256);
}

QTEST_GUILESS_MAIN(TestDigestedFiles)
#include "tst_digestedfiles.moc"
