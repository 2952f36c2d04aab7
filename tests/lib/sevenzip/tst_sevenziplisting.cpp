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
    void parsesRealListing();
};

void TestSevenZipListing::parsesBlocks()
{
    const QStringList lines{
        "Listing archive: /x.zip", "", "--", "Path = /x.zip", "Type = zip", "",
        "----------", "Path = dir", "Folder = +", "Size = 0", "",
        "Path = dir/a = b.txt", "Folder = -", "Size = 12", "Attributes = -rw-r--r--", "",
        "Path = last.bin", "Folder = -", "Size = 5000000000"};
    const QList<SevenZipListing::Entry> entries = SevenZipListing::parse(lines);
    QCOMPARE(entries.size(), 3);
    QCOMPARE(entries.at(0).path, QString("dir"));
    QVERIFY(entries.at(0).isDirectory);
    QCOMPARE(entries.at(1).path, QString("dir/a = b.txt"));
    QVERIFY(!entries.at(1).isDirectory);
    QCOMPARE(entries.at(1).size, 12);
    QCOMPARE(entries.at(1).index, 1u);
    QCOMPARE(entries.at(2).size, Q_INT64_C(5000000000));
    QCOMPARE(entries.at(2).index, 2u);
}

void TestSevenZipListing::withoutSeparatorNothing()
{
    QVERIFY(SevenZipListing::parse({"Path = x", "Folder = -"}).isEmpty());
}

void TestSevenZipListing::parsesRealListing()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QVERIFY(QDir(dir.path()).mkpath("in/empty"));
    QFile file(dir.filePath("in/data one.txt"));
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write("0123456789"), 10);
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
    std::sort(entries.begin(), entries.end(),
              [](const auto &a, const auto &b) { return a.path < b.path; });
    QCOMPARE(entries.at(0).path, QString("data one.txt"));
    QCOMPARE(entries.at(0).size, 10);
    QVERIFY(!entries.at(0).isDirectory);
    QCOMPARE(entries.at(1).path, QString("empty"));
    QVERIFY(entries.at(1).isDirectory);
}

QTEST_GUILESS_MAIN(TestSevenZipListing)
#include "tst_sevenziplisting.moc"
