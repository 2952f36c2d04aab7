/*
 * Checks that a comment is appended in place to a finished ZIP, and that a refused or failed
 * attempt leaves the archive's bytes as they were or says that it could not. The helpers build a
 * small archive, then change its last 22 bytes or re-end it with a ZIP64 footer, so that each data
 * row feeds one footer shape to the writer. The tests compare files byte for byte, read them back
 * with 7zz and unzip, and drive appendToDevice() with flush and truncate steps that fail on
 * demand. All tests share one temporary folder and therefore use distinct file names.
 */
#include "cases/casepackage/casezipcomment.h"

#include "testarchive.h"
#include "testfiles.h"

#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

namespace {

const QString Restored =
    QStringLiteral("Could not add ZIP comment; the original archive was restored and verified.");

// Ends in a bare 22-byte EOCD record, which the footer helpers count back from. Repeated calls
// must give the same bytes, since refusesLinkAndFolder() compares a file with a second build.
QByteArray storedZip()
{
    TestArchive::Member a = TestArchive::Member::file(QStringLiteral("a.txt"), "alpha");
    a.method = QStringLiteral("stored");
    return TestArchive::zip({a, TestArchive::Member::file(QStringLiteral("b/c.txt"), "gamma")});
}

// ZIP fields are little-endian whatever the host is: 300 becomes the bytes 2C 01.
QByteArray le16(quint16 value)
{
    QByteArray bytes(2, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le32(quint32 value)
{
    QByteArray bytes(4, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

QByteArray le64(quint64 value)
{
    QByteArray bytes(8, '\0');
    qToLittleEndian(value, bytes.data());
    return bytes;
}

// The ZIP with its classic footer field at `at` (from the EOCD's start) replaced.
QByteArray withEocdField(QByteArray zip, int at, const QByteArray &value)
{
    // Counting back 22 bytes finds the record only while the ZIP has no comment. As many bytes are
    // replaced as the value holds, so the size stays the same.
    zip.replace(zip.size() - 22 + at, value.size(), value);
    return zip;
}

// What the ZIP64 rows vary. The defaults give a footer that the writer accepts.
struct Zip64Shape
{
    quint32 totalDisks = 1;
    QByteArray gapBeforeLocator;
};

// The ZIP re-ended the way ZIP64 writers end it: record, locator, and a
// classic record holding only escape values.
QByteArray withZip64Footer(const QByteArray &zip, const Zip64Shape &shape = {})
{
    const QByteArray eocd = zip.right(22);
    const quint16 entries = qFromLittleEndian<quint16>(eocd.constData() + 10);
    const quint32 size = qFromLittleEndian<quint32>(eocd.constData() + 12);
    const quint32 offset = qFromLittleEndian<quint32>(eocd.constData() + 16);
    QByteArray out = zip.left(zip.size() - 22);
    // Taken before the record is appended, so it is the position where the record starts.
    const quint64 recordOffset = quint64(out.size());
    // The record is 56 bytes long, and its length field leaves out the signature and itself: 56 -
    // 4 - 8 = 44. The values of the classic record are widened to 64 bits.
    out += le32(0x06064b50) + le64(44) + le16(45) + le16(45) + le32(0) + le32(0) + le64(entries)
           + le64(entries) + le64(size) + le64(offset);
    // The locator still points at the record's start, so a gap of four bytes leaves the record
    // ending four bytes short of the locator.
    out += shape.gapBeforeLocator;
    out += le32(0x07064b50) + le32(0) + le64(recordOffset) + le32(shape.totalDisks);
    out += le32(0x06054b50) + le16(0) + le16(0) + le16(0xFFFF) + le16(0xFFFF) + le32(0xFFFFFFFF)
           + le32(0xFFFFFFFF) + le16(0);
    return out;
}

QByteArray run(const QString &program, const QStringList &arguments)
{
    QProcess process;
    process.start(program, arguments);
    // A program that does not start, runs over 60 seconds or exits with an error gives an empty
    // result, which then fails the caller's comparison.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {};
    return process.readAllStandardOutput();
}

// Entry names as "7zz l -slt" lists them, folders included.
QStringList sevenZipEntries(const QString &path)
{
    QByteArray listing;
    if (sevenZip({QStringLiteral("l"), QStringLiteral("-slt"), path}, &listing) != 0)
        return {};
    QStringList names;
    const QList<QByteArray> lines = listing.split('\n');
    bool entries = false;
    for (const QByteArray &line : lines) {
        // The listing first has a Path line for the archive itself, so names count only after the
        // dashed line.
        entries = entries || line.startsWith("----------");
        if (entries && line.startsWith("Path = "))
            names << QString::fromUtf8(line.mid(7));
    }
    names.sort();
    return names;
}

QStringList unzipEntries(const QString &path)
{
    QStringList names;
    const QList<QByteArray> lines = run(QStringLiteral("unzip"), {QStringLiteral("-Z1"), path})
                                        .split('\n');
    for (const QByteArray &line : lines) {
        // unzip ends a folder's name with a slash and 7zz does not, so "files/" becomes "files"
        // here. The empty piece after the last line feed is skipped.
        if (!line.isEmpty())
            names << QString::fromUtf8(line.endsWith('/') ? line.chopped(1) : line);
    }
    names.sort();
    return names;
}

} // namespace

// Qt Test runs the private slots as tests; a slot ending in _data fills the rows for its namesake.
class tst_CaseZipComment : public QObject
{
    Q_OBJECT

private slots:
    void refusesBeforeWriting_data();
    void refusesBeforeWriting();
    void writesComment_data();
    void writesComment();
    void readersSeeCommentAndSameEntries();
    void restoresAfterFailedStep_data();
    void restoresAfterFailedStep();
    void refusesLinkAndFolder();

private:
    QTemporaryDir m_dir;
};

void tst_CaseZipComment::refusesBeforeWriting_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<int>("commentSize");
    QTest::addColumn<QString>("error");
    const QByteArray zip = storedZip();
    const QString footer = QStringLiteral("Candidate ZIP has an invalid or multi-disk footer.");
    // The footer's comment length is a 16-bit field, so 65535 is the most it can state.
    QTest::newRow("comment of 65536 bytes") << zip << 65536
                                            << QStringLiteral("ZIP comment exceeds the 65,535-byte limit.");
    QTest::newRow("under 22 bytes") << zip.right(21) << 10
                                    << QStringLiteral("Invalid candidate ZIP size.");
    // The three comment bytes move the EOCD record away from the end, so the last 22 bytes no
    // longer begin with its signature.
    QTest::newRow("already commented")
        << TestArchive::zip({TestArchive::Member::file(QStringLiteral("a.txt"), "alpha")}, "old")
        << 10 << QStringLiteral("Candidate ZIP must end with an uncommented EOCD record.");
    // Only the last byte changes. It is the high byte of the comment length, which then reads
    // 0x7800, or 30720, instead of zero.
    QTest::newRow("no end record") << zip.left(zip.size() - 1) + "x" << 10
                                   << QStringLiteral("Candidate ZIP must end with an uncommented EOCD record.");
    QTest::newRow("disk 1") << withEocdField(zip, 4, le16(1)) << 10 << footer;
    QTest::newRow("directory on disk 1") << withEocdField(zip, 6, le16(1)) << 10 << footer;
    // Offset 8 counts the entries on this disk and offset 10 all entries: 1 against 2.
    QTest::newRow("unequal counts") << withEocdField(zip, 8, le16(1)) << 10 << footer;
    QTest::newRow("directory past the end record")
        << withEocdField(zip, 16, le32(quint32(zip.size()))) << 10 << footer;
    // An escaped directory size refers the reader to a ZIP64 record, and this ZIP has none.
    QTest::newRow("escape values without locator")
        << withEocdField(zip, 12, le32(0xFFFFFFFF)) << 10 << footer;
    QTest::newRow("ZIP64 over two disks") << withZip64Footer(zip, {2, {}}) << 10 << footer;
    QTest::newRow("ZIP64 record not ending at the locator")
        << withZip64Footer(zip, {1, QByteArray(4, '\0')}) << 10 << footer;
}

void tst_CaseZipComment::refusesBeforeWriting()
{
    QFETCH(QByteArray, zip);
    QFETCH(int, commentSize);
    QFETCH(QString, error);
    const QString path = writeTestFile(m_dir, QStringLiteral("refused.zip"), zip);
    QString text;
    // Starts as the opposite of the expected value, so the check proves that the call set it. True
    // means that the file holds its original bytes, even if nothing had to be undone.
    bool restored = false;
    QVERIFY(!CaseZipComment::appendToFreshArchive(path, QByteArray(commentSize, 'c'), &text,
                                                  &restored));
    QCOMPARE(text, error);
    QVERIFY(restored);
    QCOMPARE(readFile(path), zip);
}

void tst_CaseZipComment::writesComment_data()
{
    QTest::addColumn<QByteArray>("zip");
    QTest::addColumn<int>("commentSize");
    QTest::newRow("classic footer") << storedZip() << 300;
    QTest::newRow("65535 bytes, the largest") << storedZip() << 65535;
    QTest::newRow("ZIP64 locator and record") << withZip64Footer(storedZip()) << 300;
    QTest::newRow("empty comment writes nothing") << storedZip() << 0;
}

void tst_CaseZipComment::writesComment()
{
    QFETCH(QByteArray, zip);
    QFETCH(int, commentSize);
    const QString path = writeTestFile(m_dir, QStringLiteral("commented.zip"), zip);
    QByteArray comment(commentSize, 'c');
    // A distinct first byte would expose a comment written out of place.
    if (!comment.isEmpty())
        comment[0] = 'S';
    QString text = QStringLiteral("stale");
    bool restored = true;
    QVERIFY(CaseZipComment::appendToFreshArchive(path, comment, &text, &restored));
    QVERIFY(text.isEmpty());
    // False after a real write; true for the empty comment, which leaves the file as it was.
    QCOMPARE(restored, comment.isEmpty());
    const QByteArray written = readFile(path);
    QCOMPARE(written.size(), zip.size() + comment.size());
    // Only the EOCD's last two bytes, the comment length, may change. A ZIP64 file ends in the
    // classic record too, so the same offsets hold.
    QCOMPARE(written.left(zip.size() - 2), zip.left(zip.size() - 2));
    QCOMPARE(written.mid(zip.size() - 2, 2), le16(quint16(comment.size())));
    QCOMPARE(written.mid(zip.size()), comment);
}

void tst_CaseZipComment::readersSeeCommentAndSameEntries()
{
    const QString folder = m_dir.filePath(QStringLiteral("content"));
    QVERIFY(putFile(folder + QStringLiteral("/report.pdf"), "%PDF-1.4 report"));
    QVERIFY(putFile(folder + QStringLiteral("/files/note.txt"), "note"));
    const QString path = m_dir.filePath(QStringLiteral("package.zip"));
    // The 7zz command "a" adds to an archive that already exists, so the path must be free.
    QFile::remove(path);
    QCOMPARE(sevenZip({QStringLiteral("a"), QStringLiteral("-tzip"), path, folder + "/*"}), 0);
    const QStringList before = sevenZipEntries(path);
    QCOMPARE(before, QStringList({QStringLiteral("files"), QStringLiteral("files/note.txt"),
                                  QStringLiteral("report.pdf")}));
    const QByteArray comment = "Case id: C-1\nEvidence count: 3\n";
    QVERIFY(CaseZipComment::appendToFreshArchive(path, comment));
    QCOMPARE(run(QStringLiteral("unzip"), {QStringLiteral("-z"), path}),
             "Archive:  " + path.toUtf8() + "\n" + comment);
    QCOMPARE(sevenZipEntries(path), before);
    QCOMPARE(unzipEntries(path), before);
    QCOMPARE(sevenZip({QStringLiteral("t"), path}), 0);
}

void tst_CaseZipComment::restoresAfterFailedStep_data()
{
    QTest::addColumn<int>("failingFlushes"); // bit n: the flush call n + 1 fails
    QTest::addColumn<bool>("truncateWorks");
    QTest::addColumn<bool>("restored");
    QTest::addColumn<QString>("error");
    // Mask 1 is binary 01: the first flush fails and the one made during the rollback works. Mask
    // 3 is binary 11: the second fails as well, so the restore cannot be claimed.
    QTest::newRow("flush fails, restored and verified") << 1 << true << true << Restored;
    QTest::newRow("flush fails, truncation too")
        << 1 << false << false
        << QStringLiteral("Could not add ZIP comment or verify rollback; do not publish this candidate.");
    QTest::newRow("both flushes fail") << 3 << true << false
        << QStringLiteral("Could not add ZIP comment or verify rollback; do not publish this candidate.");
}

void tst_CaseZipComment::restoresAfterFailedStep()
{
    QFETCH(int, failingFlushes);
    QFETCH(bool, truncateWorks);
    QFETCH(bool, restored);
    QFETCH(QString, error);
    const QByteArray zip = storedZip();
    const QString path = writeTestFile(m_dir, QStringLiteral("flush.zip"), zip);
    QFile file(path);
    QVERIFY(file.open(QIODevice::ReadWrite | QIODevice::Unbuffered));
    int flushes = 0;
    // Each call reads the next bit of the mask, and calls beyond its set bits succeed.
    const auto flush = [&] { return ((failingFlushes >> flushes++) & 1) == 0; };
    const auto truncate = [&](qint64 size) { return truncateWorks && file.resize(size); };
    QString text;
    bool wasRestored = !restored;
    QVERIFY(!CaseZipComment::appendToDevice(&file, QByteArray(100, 'c'), truncate, flush, &text,
                                            &wasRestored));
    file.close();
    QCOMPARE(text, error);
    QCOMPARE(wasRestored, restored);
    // An unconfirmed restore promises nothing about the content, so the file is compared only
    // after a confirmed one.
    if (restored) {
        QCOMPARE(readFile(path), zip);
        QCOMPARE(sevenZip({QStringLiteral("t"), path}), 0);
    }
}

void tst_CaseZipComment::refusesLinkAndFolder()
{
    const QString target = writeTestFile(m_dir, QStringLiteral("target.zip"), storedZip());
    const QString link = m_dir.filePath(QStringLiteral("link.zip"));
    QVERIFY(QFile::link(target, link));
    // The link leads to a valid ZIP, so it is refused for being a link and not for its content.
    for (const QString &path : {link, m_dir.path()}) {
        QString text;
        bool restored = false;
        QVERIFY(!CaseZipComment::appendToFreshArchive(path, "comment", &text, &restored));
        QCOMPARE(text, QStringLiteral("Could not open the fresh ZIP candidate for its comment: ")
                           + path);
        QVERIFY(restored);
    }
    QCOMPARE(readFile(target), storedZip());
}

// The class is declared in a .cpp file, so its moc output has to be included below.
QTEST_GUILESS_MAIN(tst_CaseZipComment)
#include "tst_casezipcomment.moc"
