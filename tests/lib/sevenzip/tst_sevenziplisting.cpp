/*
 * Feeds SevenZipListing both hand-written lines and real `7zz l -slt` output, and checks the
 * entries and attribute decoding that come back. The hand-written cases pin down the block
 * grammar: a dashed separator ends the header, blank lines end blocks, and each line is split into
 * a name and a value. Table-driven cases check how the two attribute helpers read one text. The
 * last two tests run `7zz` in a temporary folder, turn its standard output into lines with
 * SevenZipProcess::splitLines and parse those, so they need the tool on the PATH.
 */
#include "sevenzip/sevenziplisting.h"
#include "sevenzip/sevenzipprocess.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

class TestSevenZipListing : public QObject
{
    Q_OBJECT

private slots:
    void parsesBlocks();
    void withoutSeparatorNothing();
    void blocksWithoutPathAreNotEntries();
    void attributesDescribeLink_data();
    void attributesDescribeLink();
    void modeAndHardLink();
    void unixMode_data();
    void unixMode();
    void parsesRealListing();
    void realLinkEncryptionAndChecksum();
};

void TestSevenZipListing::parsesBlocks()
{
    // The header block before the dashes also has a Path, naming the archive itself, yet only
    // three entries are expected. The final block has no blank line after it, so the end of input
    // must close a block too.
    const QStringList lines{
        "Listing archive: /x.zip", "", "--", "Path = /x.zip", "Type = zip", "",
        "----------", "Path = dir", "Folder = +", "Size = 0", "",
        "Path = dir/a = b.txt", "Folder = -", "Size = 12", "Attributes = -rw-r--r--", "",
        "Path = last.bin", "Folder = -", "Size = 5000000000"};
    const QList<SevenZipListing::Entry> entries = SevenZipListing::parse(lines);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).path, QString("dir"));
    QVERIFY(entries.at(0).isDirectory);
    // The value runs from the first " = " to the end of the line, so a file name may itself
    // contain " = ".
    QCOMPARE(entries.at(1).path, QString("dir/a = b.txt"));
    QVERIFY(!entries.at(1).isDirectory);
    QCOMPARE(entries.at(1).size, 12);
    QCOMPARE(entries.at(1).index, 1u);
    // 5000000000 is above 4294967295, the largest unsigned 32-bit value, so sizes must be kept in
    // 64 bits.
    QCOMPARE(entries.at(2).size, Q_INT64_C(5000000000));
    // Indexes count entries from zero in listing order, and the header block takes no number: dir
    // is 0, the text file 1 and last.bin 2.
    QCOMPARE(entries.at(2).index, 2u);
}

void TestSevenZipListing::withoutSeparatorNothing()
{
    // Until the separator has been seen, lines belong to the header, so even a complete-looking
    // block gives no entry.
    QVERIFY(SevenZipListing::parse({"Path = x", "Folder = -"}).isEmpty());
}

void TestSevenZipListing::blocksWithoutPathAreNotEntries()
{
    // Trailing summary text must not become entries. The "Warnings: 1" block has no Path at all;
    // the "Errors = 2" block does have one, but not as its first line, and still does not count.
    const QStringList lines{"----------", "Path = a.txt", "Size = 3", "Encrypted = +", "",
                            "Warnings: 1", "", "Errors = 2", "Path = late", ""};
    const QList<SevenZipListing::Entry> entries = SevenZipListing::parse(lines);
    QCOMPARE(entries.size(), 1);
    QVERIFY(entries.first().isEncrypted);
}

void TestSevenZipListing::attributesDescribeLink_data()
{
    QTest::addColumn<QString>("attributes");
    QTest::addColumn<bool>("link");

    QTest::newRow("unix link") << "lrwxrwxrwx" << true;
    QTest::newRow("unix file") << "-rw-r--r--" << false;
    QTest::newRow("windows and unix file") << "A -rw-r--r--" << false;
    QTest::newRow("directory") << "D drwxr-xr-x" << false;
    QTest::newRow("reparse point") << "AL" << true;
    // Raw attributes carry the Unix mode in their upper 16 bits. Here that is A1FF, octal 120777,
    // whose leading 12 marks a symbolic link; the text after it starts with 0 and names no type.
    // In the next row 0180 is octal 0600, which has no type bits, so it is no link.
    QTest::newRow("raw mode of a link") << "V A1FF0000 0rwxrwxrwx" << true;
    QTest::newRow("raw mode of a file") << "V 01800000 0rw-------" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("letters without L") << "RHSA" << false;
}

void TestSevenZipListing::attributesDescribeLink()
{
    QFETCH(QString, attributes);
    QFETCH(bool, link);
    QCOMPARE(SevenZipListing::attributesDescribeLink(attributes), link);
}

void TestSevenZipListing::modeAndHardLink()
{
    // As 7-Zip lists a tar archive, whose items carry a POSIX mode of their own.
    const QStringList lines{"----------", "Path = a", "Folder = -", "Size = 5",
                            "Mode = -rw-r--r--", "Symbolic Link = ", "Hard Link = ", "",
                            "Path = b", "Folder = -", "Size = 0", "Mode = -rwxr-xr-x",
                            "Symbolic Link = ", "Hard Link = a", ""};
    const QList<SevenZipListing::Entry> entries = SevenZipListing::parse(lines);
    QCOMPARE(entries.size(), 2);
    QCOMPARE(entries.at(0).mode, QString("-rw-r--r--"));
    // "Hard Link = " with nothing after it must read as no link target, which is how the first
    // item differs from the second.
    QCOMPARE(entries.at(0).hardLink, QString());
    QCOMPARE(entries.at(1).mode, QString("-rwxr-xr-x"));
    QCOMPARE(entries.at(1).hardLink, QString("a"));
}

void TestSevenZipListing::unixMode_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<uint>("mode");

    QTest::newRow("regular file") << " -rw-r--r--" << 0100644u;
    QTest::newRow("executable") << "-rwxr-xr-x" << 0100755u;
    QTest::newRow("folder with letters") << "D drwxr-xr-x" << 040755u;
    QTest::newRow("link") << "lrwxrwxrwx" << 0120777u;
    // A lower-case s is set-user-ID with execute; upper-case S and T set the special bit without
    // execute. The triplets give 7, 4 and 4 and the special bits 4+2+1 = 7, so with the
    // regular-file type the result is 0107744.
    QTest::newRow("set-id and sticky bits") << "-rwsr-Sr-T" << 0107744u;
    QTest::newRow("permissions without a type") << "V 01A40000 0rw-r--r--" << 0644u;
    QTest::newRow("no Unix mode") << "V 0---------" << 0u;
    // With no permission text the mode comes from the upper half of the hex number: 81A4 is octal
    // 100644. The row with 01A40000 yields plain 0644 because no type bits are set there.
    QTest::newRow("raw attributes only") << " 81A40000" << 0100644u;
    QTest::newRow("Windows letters only") << "A" << 0u;
    QTest::newRow("empty") << "" << 0u;
}

void TestSevenZipListing::unixMode()
{
    QFETCH(QString, text);
    QFETCH(uint, mode);
    QCOMPARE(SevenZipListing::unixMode(text), quint32(mode));
}

void TestSevenZipListing::parsesRealListing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("in/empty"));
    QFile file(dir.filePath("in/data one.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("0123456789"), 10);
    // Closing flushes the buffered bytes to disk before the child process reads the file.
    file.close();
    QProcess create;
    create.setWorkingDirectory(dir.filePath("in"));
    create.start("7zz", {"a", "-tzip", "-bso0", dir.filePath("out.zip"), "data one.txt", "empty"});
    QVERIFY(create.waitForFinished());
    QCOMPARE(create.exitCode(), 0);

    QProcess list;
    list.start("7zz", {"l", "-slt", "-bso1", "-tzip", "--", dir.filePath("out.zip")});
    QVERIFY(list.waitForFinished());
    QCOMPARE(list.exitCode(), 0);
    QList<SevenZipListing::Entry> entries =
        SevenZipListing::parse(SevenZipProcess::splitLines(list.readAllStandardOutput()));
    QCOMPARE(entries.size(), 2);
    // Sorting by path keeps the checks independent of the order in which the tool stored the
    // items.
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.path < b.path; });
    QCOMPARE(entries.at(0).path, QString("data one.txt"));
    QCOMPARE(entries.at(0).size, 10);
    QVERIFY(!entries.at(0).isDirectory);
    QCOMPARE(entries.at(1).path, QString("empty"));
    QVERIFY(entries.at(1).isDirectory);
}

void TestSevenZipListing::realLinkEncryptionAndChecksum()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("in"));
    QFile file(dir.filePath("in/plain.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("hello\n"), 6);
    file.close();
    QVERIFY(QFile::link("/etc/hostname", dir.filePath("in/link")));
    QProcess create;
    create.setWorkingDirectory(dir.filePath("in"));
    // `-snl` stores the link as a link instead of the file it points to. The listing below is made
    // without a password, since zip encryption covers the contents and not the names.
    create.start("7zz", {"a", "-tzip", "-snl", "-psecret", "-bso0", dir.filePath("out.zip"),
                         "plain.txt", "link"});
    QVERIFY(create.waitForFinished());
    QCOMPARE(create.exitCode(), 0);

    QProcess list;
    list.start("7zz", {"l", "-slt", "-bso1", "-tzip", "--", dir.filePath("out.zip")});
    QVERIFY(list.waitForFinished());
    QList<SevenZipListing::Entry> entries =
        SevenZipListing::parse(SevenZipProcess::splitLines(list.readAllStandardOutput()));
    QCOMPARE(entries.size(), 2);
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.path < b.path; });
    QCOMPARE(entries.at(0).path, QString("link"));
    QVERIFY(entries.at(0).isSymLink);
    QCOMPARE(entries.at(1).path, QString("plain.txt"));
    QVERIFY(!entries.at(1).isSymLink);
    QVERIFY(entries.at(1).isEncrypted);
    // This is the CRC-32 of the six bytes "hello\n", so the value belongs to the plain content and
    // not to the encrypted bytes.
    QCOMPARE(entries.at(1).crc, QString("363A3020"));
    QCOMPARE(entries.at(1).method, QString("ZipCrypto Store"));
    QVERIFY(entries.at(1).packedSize > 0);
}

QTEST_GUILESS_MAIN(TestSevenZipListing)
#include "tst_sevenziplisting.moc"
