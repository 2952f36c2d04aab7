/*
 * Builds evidence folders in temporary directories, archives them and checks what ends up on disk.
 * The folder tests go through Bit7zWrapper, which hands back digests along with the archive, while
 * the cancel, link and ZIP64 tests drive StoredZipWriter directly: addFile first, then write. A
 * good archive is compared with the output of external programs, so 7zz, openssl and the checksum
 * tools must be installed. A write that fails or is cancelled has to leave nothing new at the
 * archive path.
 */
#include "archive/bit7zwrapper.h"
#include "archive/storedzipwriter.h"
#include "foundation/digestedfiles.h"
#include "sevenzip/sevenzipprocess.h"

#include "testfiles.h"

#include <QDir>
#include <QFile>
#include <QRandomGenerator>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>

#include <algorithm>
#include <functional>

#include <fcntl.h>
#include <sys/stat.h>

// The stored ZIP written front to back, against the 7-Zip program writing
// the same folder, and its digests against the digest tools over the file.
class tst_StoredZipWriter : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void matchesSevenZip_data();
    void matchesSevenZip();
    void takesTheCrcFromTheHashing();
    void reportsRisingPercentages();
    void cancelLeavesNoArchive();
    void refusesExistingArchive();
    void refusesWhatIsNotARegularFile();
    void refusesWhatNeedsZip64();
};

namespace {

using Layout = std::function<bool(const QString &folder)>;

// The same size and seed give the same bytes on every run, so a failure can be repeated. A
// different seed gives other content of the same length, which the stale CRC test relies on.
QByteArray randomBytes(qint64 size, quint32 seed)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(seed);
    for (char &c : bytes)
        c = char(generator.bounded(256));
    return bytes;
}

// Modification time to the nanosecond, as a capture leaves it.
bool setTime(const QString &path, time_t seconds, long nanoseconds)
{
    // The first element is the access time and the second the modification time; both get the same
    // value. The nanoseconds matter because some layouts use fractions of a second that a coarser
    // time format would round.
    const struct timespec times[2] = {{seconds, nanoseconds}, {seconds, nanoseconds}};
    return ::utimensat(AT_FDCWD, QFile::encodeName(path).constData(), times, 0) == 0;
}

// The time is set last, since writing the bytes would move the modification time to now. When the
// file cannot be written, the time is not touched and the layout reports failure.
bool putTimed(const QString &path, const QByteArray &bytes, time_t seconds, long nanoseconds)
{
    return putFile(path, bytes) && setTime(path, seconds, nanoseconds);
}

// 2026-12-17 12:00:00 UTC.
constexpr time_t Noon = 1797508800;

struct Written
{
    bool ok = false;
    FileDigests::Result digests;
};

// Through the wrapper, which walks the folder as compressDirectory does.
Written writeFolder(const QString &folder, const QString &archive,
                    const Bit7zWrapper::ProgressCallback &progress = {})
{
    // Braces are needed here: with parentheses the line would declare a function that returns a
    // Bit7zWrapper.
    Bit7zWrapper wrapper{QString()};
    Written written;
    written.ok = wrapper.compressDirectoryDigested(folder, archive, progress, &written.digests);
    return written;
}

QString openSslSha3(const QString &path)
{
    // With -r openssl prints the digest before the file name, the same order md5sum uses.
    return toolDigest(QStringLiteral("openssl"),
                      {QStringLiteral("dgst"), QStringLiteral("-sha3-256"), QStringLiteral("-r")},
                      path);
}

} // namespace

// Qt Test runs this before the other slots. Program is a static setting, so the one assignment
// holds for every wrapper the tests create.
void tst_StoredZipWriter::initTestCase()
{
    SevenZipProcess::Program = QStringLiteral("7zz");
}

// Each row carries a function that fills the folder, not a finished folder, so matchesSevenZip can
// run it inside its own temporary directory. The lambdas are wrapped in Layout because the value
// must have exactly the type of the column.
void tst_StoredZipWriter::matchesSevenZip_data()
{
    QTest::addColumn<Layout>("layout");
    QTest::newRow("files in subfolders across blocks") << Layout([](const QString &folder) {
        // 3 MiB plus 17 bytes is 3145745 bytes, so the file ends in the middle of a block for any
        // even block size. The odd seconds and the nanoseconds beside it test how times are
        // rounded, as a DOS time counts in steps of two seconds.
        return putTimed(folder + "/capture.png", randomBytes(3 * 1024 * 1024 + 17, 1), Noon, 0)
               && putTimed(folder + "/sub/notes.txt", "notes\n", Noon + 3, 987654321)
               && putTimed(folder + "/sub/deeper/page.html", randomBytes(70000, 2), Noon + 5, 1);
    });
    QTest::newRow("one empty file") << Layout([](const QString &folder) {
        // Here the archive holds no file data at all, only headers, and those still have to equal
        // what 7-Zip writes.
        return putTimed(folder + "/empty.bin", QByteArray(), Noon + 1, 500);
    });
    QTest::newRow("empty file among others") << Layout([](const QString &folder) {
        return putTimed(folder + "/a.txt", "a", Noon, 0)
               && putTimed(folder + "/b-empty", QByteArray(), Noon + 2, 0)
               && putTimed(folder + "/c.txt", "c", Noon + 4, 999999999);
    });
    QTest::newRow("names beyond ASCII and dot files") << Layout([](const QString &folder) {
        return putTimed(folder + QStringLiteral("/é名.txt"), "x\n", Noon, 0)
               && putTimed(folder + "/.hidden", "h", Noon, 0)
               && putTimed(folder + QStringLiteral("/Größe/ü"), "u", Noon, 0);
    });
    QTest::newRow("letter case and separators in the order") << Layout([](const QString &folder) {
        // The names separate the likely sort orders. By bytes, space (0x20) and '-' (0x2D) come
        // before '/' (0x2F), and 'B' (0x42) and '_' (0x5F) before 'a' (0x61); ignoring case moves
        // B behind the names that start with a. A writer that sorts unlike 7-Zip puts its entries
        // in another order and fails the byte comparison.
        return putTimed(folder + "/a/x", "1", Noon, 0) && putTimed(folder + "/a-b", "2", Noon, 0)
               && putTimed(folder + "/B", "3", Noon, 0)
               && putTimed(folder + "/a b/c", "4", Noon, 0)
               && putTimed(folder + "/_z", "5", Noon, 0);
    });
    QTest::newRow("read-only file and old time") << Layout([](const QString &folder) {
        const QString path = folder + "/readonly.txt";
        // 315532799 is one second before 1980-01-01 00:00:00 UTC, where DOS times begin. The mode
        // is changed only after putTimed, because a file with mode 0444 could not be opened for
        // writing by an ordinary user.
        return putTimed(path, "r", 315532799, 0) // before the DOS epoch
               && ::chmod(QFile::encodeName(path).constData(), 0444) == 0
               && putTimed(folder + "/late.txt", "l", Noon, 0);
    });
}

// Byte for byte what 7-Zip writes for the folder, and digests that are the
// file's own.
void tst_StoredZipWriter::matchesSevenZip()
{
    QFETCH(Layout, layout);
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("evidence"));
    QVERIFY(layout(folder));
    const QString mine = dir.filePath(QStringLiteral("mine.zip"));
    const QString theirs = dir.filePath(QStringLiteral("theirs.zip"));

    const Written written = writeFolder(folder, mine);
    QVERIFY(written.ok);
    Bit7zWrapper wrapper{QString()};
    // 7-Zip archives the very same files, so names, times and modes are equal on both sides and
    // any difference comes from the writing.
    QVERIFY(wrapper.compressDirectory(folder, theirs, QString(), {}));

    QCOMPARE(readFile(mine).toHex(), readFile(theirs).toHex());
    // The digests came back from the write itself, while the tools read the finished file. They
    // agree only if every byte was digested in its final form and in file order.
    QCOMPARE(written.digests.sha2_256, sha256sum(mine));
    QCOMPARE(written.digests.md5, toolDigest(QStringLiteral("md5sum"), {}, mine));
    QCOMPARE(written.digests.sha3_256, openSslSha3(mine));
    QVERIFY(wrapper.testArchive(mine, QString()));
}

// A CRC taken while the file was hashed gives the same archive without a read
// of its own; one the file does not match fails the write.
void tst_StoredZipWriter::takesTheCrcFromTheHashing()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("evidence"));
    const QString file = folder + QStringLiteral("/capture.bin");
    QVERIFY(putTimed(file, randomBytes(2 * 1024 * 1024 + 3, 5), Noon, 0));
    DigestedFiles taken;
    // Crc32 is requested explicitly beside AllAlgorithms, and the next check proves that the value
    // can be fetched again by path.
    QVERIFY(taken.add(file, FileDigests::AllAlgorithms | FileDigests::Crc32).ok);
    QVERIFY(taken.takenCrc32(file).has_value());
    Bit7zWrapper wrapper{QString()};
    FileDigests::Result digests;
    const QString mine = dir.filePath(QStringLiteral("mine.zip"));
    QVERIFY(wrapper.compressDirectoryDigested(folder, mine, {}, &digests, taken));
    QVERIFY(wrapper.compressDirectory(folder, dir.filePath(QStringLiteral("theirs.zip")),
                                      QString(), {}));
    QCOMPARE(readFile(mine), readFile(dir.filePath(QStringLiteral("theirs.zip"))));
    QCOMPARE(digests.sha2_256, sha256sum(mine));

    StoredZipWriter writer;
    // Flipping the lowest bit guarantees a CRC that differs from the real one. The optional can be
    // dereferenced because the QVERIFY above has already ended the test if it were empty.
    writer.addFile(file, QStringLiteral("capture.bin"), *taken.takenCrc32(file) ^ 1U);
    const QString stale = dir.filePath(QStringLiteral("stale.zip"));
    QString error;
    QCOMPARE(int(writer.write(stale, {}, &digests, &error)),
             int(StoredZipWriter::Outcome::Failed));
    QVERIFY2(error.contains(QStringLiteral("changed since its CRC was taken")),
             qPrintable(error));
    QVERIFY(!QFileInfo::exists(stale));
    // The same digests object still held the result of the successful write, so a failed write
    // must reset it rather than leave it alone.
    QVERIFY(!digests.ok);

    // Other bytes under the same size and time: the taken CRC still applies,
    // and the archive is refused rather than announcing the old bytes.
    QVERIFY(putTimed(file, randomBytes(2 * 1024 * 1024 + 3, 6), Noon, 0));
    QVERIFY(taken.takenCrc32(file).has_value());
    QVERIFY(!wrapper.compressDirectoryDigested(folder, stale, {}, &digests, taken));
    QVERIFY(!QFileInfo::exists(stale));
}

void tst_StoredZipWriter::reportsRisingPercentages()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("evidence"));
    QVERIFY(putFile(folder + "/big.bin", randomBytes(5 * 1024 * 1024, 3)));
    QVERIFY(putFile(folder + "/small.bin", "s"));
    QList<quint64> seen;
    const Written written =
        writeFolder(folder, dir.filePath(QStringLiteral("a.zip")), [&seen](quint64 percent) {
            seen << percent;
            return true;
        });
    QVERIFY(written.ok);
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last(), quint64(100));
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    // Sorted and without repeats means strictly rising: a list such as 10, 10, 20 would pass the
    // check above but shrink to two values in the set.
    QCOMPARE(QSet<quint64>(seen.cbegin(), seen.cend()).size(), seen.size());

    // Files of no bytes have no percentages to give.
    const QString empty = dir.filePath(QStringLiteral("empty"));
    QVERIFY(putFile(empty + "/none", QByteArray()));
    seen.clear();
    QVERIFY(writeFolder(empty, dir.filePath(QStringLiteral("b.zip")), [&seen](quint64 percent) {
                seen << percent;
                return true;
            }).ok);
    QVERIFY(seen.isEmpty());
}

void tst_StoredZipWriter::cancelLeavesNoArchive()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("evidence"));
    QVERIFY(putFile(folder + "/big.bin", randomBytes(4 * 1024 * 1024, 4)));
    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    StoredZipWriter writer;
    writer.addFile(folder + "/big.bin", QStringLiteral("big.bin"));
    FileDigests::Result digests;
    QString error;
    const auto outcome = writer.write(
        archive, [](quint64 percent) { return percent < 40; }, &digests, &error);
    QCOMPARE(int(outcome), int(StoredZipWriter::Outcome::Cancelled));
    QVERIFY(!QFileInfo::exists(archive));
    QVERIFY(!digests.ok);
    // No digest of the partial data may be handed out, even beside ok being false.
    QVERIFY(digests.sha2_256.isEmpty());
}

void tst_StoredZipWriter::refusesExistingArchive()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("evidence"));
    QVERIFY(putFile(folder + "/a.txt", "a"));
    const QString archive = dir.filePath(QStringLiteral("a.zip"));
    // The file exists before the write starts. Besides the refusal, its content must survive, so
    // the cleanup after a failure may not delete a file the writer did not create.
    QVERIFY(putFile(archive, "someone else's"));
    const Written written = writeFolder(folder, archive);
    QVERIFY(!written.ok);
    QVERIFY(!written.digests.ok);
    QCOMPARE(readFile(archive), QByteArray("someone else's"));
}

// A link or a FIFO is never read through: it would name a file elsewhere, or
// block.
void tst_StoredZipWriter::refusesWhatIsNotARegularFile()
{
    QTemporaryDir dir;
    QVERIFY(putFile(dir.filePath(QStringLiteral("outside.txt")), "outside"));
    const QString link = dir.filePath(QStringLiteral("link"));
    // The link points to a readable regular file, so the write fails only if the link itself is
    // examined and not its target.
    QVERIFY(QFile::link(dir.filePath(QStringLiteral("outside.txt")), link));
    const QString fifo = dir.filePath(QStringLiteral("fifo"));
    // Nothing ever opens the other end of this FIFO, so a plain open for reading would hang the
    // test instead of failing it.
    QCOMPARE(::mkfifo(QFile::encodeName(fifo).constData(), 0600), 0);
    for (const QString &source : {link, fifo}) {
        StoredZipWriter writer;
        writer.addFile(source, QStringLiteral("entry"));
        const QString archive = dir.filePath(QStringLiteral("a.zip"));
        FileDigests::Result digests;
        QString error;
        QCOMPARE(int(writer.write(archive, {}, &digests, &error)),
                 int(StoredZipWriter::Outcome::Failed));
        QVERIFY2(error.contains(QStringLiteral("Not a regular file")), qPrintable(error));
        QVERIFY(!QFileInfo::exists(archive));
    }
}

// A file of 4 GiB needs ZIP64 fields, which this writer does not write: it
// says so before anything is written (the wrapper then lets 7-Zip write).
void tst_StoredZipWriter::refusesWhatNeedsZip64()
{
    QTemporaryDir dir;
    const QString folder = dir.filePath(QStringLiteral("evidence"));
    const QString sparse = folder + QStringLiteral("/sparse.bin");
    QVERIFY(putFile(sparse, QByteArray()));
    // Growing the empty file sets its length without writing data, so on file systems with sparse
    // files it takes almost no space. 0x100000000 is 4294967296, one more than the largest value a
    // 32-bit size field can hold.
    QVERIFY(QFile::resize(sparse, 0x100000000LL));
    StoredZipWriter writer;
    writer.addFile(sparse, QStringLiteral("sparse.bin"));
    // fits answers before any write, and write has to refuse by itself as well when a caller did
    // not ask.
    QVERIFY(!writer.fits());
    FileDigests::Result digests;
    QString error;
    QCOMPARE(int(writer.write(dir.filePath(QStringLiteral("a.zip")), {}, &digests, &error)),
             int(StoredZipWriter::Outcome::Failed));
    QVERIFY(!QFileInfo::exists(dir.filePath(QStringLiteral("a.zip"))));
}

QTEST_GUILESS_MAIN(tst_StoredZipWriter)
#include "tst_storedzipwriter.moc"
