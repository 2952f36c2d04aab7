/*
 * Builds small zip archives with SevenZipWriter and reads them back through SevenZipReader with
 * the real `7zz`. Each test opens the reader first, which loads the item list, and then tests or
 * extracts, comparing files on disk, bytes in memory and the error code. Passwords, damage,
 * wildcards, callbacks that stop a run and files already in the way are covered. init gives each
 * test, and each row of a table, a new folder, so no result depends on an earlier one.
 */
#include "sevenzip/sevenzipreader.h"
#include "sevenzip/sevenzipwriter.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Format = SevenZipReader::Format;
using Mode = SevenZipReader::OverwriteMode;

class TestSevenZipReader : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void listsItemProperties();
    void testOutcomes_data();
    void testOutcomes();
    void extractAll();
    void extractPathsTakesNamesLiterally();
    void extractMatching_data();
    void extractMatching();
    void extractToMemory();
    void extractToCallbackStops();
    void overwriteModes_data();
    void overwriteModes();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString writeFile(const QString &name, const QByteArray &content);
    QByteArray readFile(const QString &name) const;
    QString makeArchive(const QString &password = {});

    // Held by pointer so that init can replace it; assigning a new folder destroys the old one and
    // removes its files. It is null until init has run, and path() relies on it.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSevenZipReader::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

QString TestSevenZipReader::writeFile(const QString &name, const QByteArray &content)
{
    // Creates the missing parent folders, so names such as "out/a.txt" work before "out" exists.
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile out(path(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return {};
    return path(name);
}

QByteArray TestSevenZipReader::readFile(const QString &name) const
{
    QFile in(path(name));
    // The marker text keeps a missing file distinct from an empty one in comparisons.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// a.txt, sub/b.txt, sub/c.log, x*y.txt and a 1 MiB big.bin.
QString TestSevenZipReader::makeArchive(const QString &password)
{
    SevenZipWriter writer("/usr/bin/7zz", Format::Zip);
    writer.setPassword(password, false);
    writer.addData("alpha", "a.txt");
    writer.addData("bravo", "sub/b.txt");
    writer.addData("charlie", "sub/c.log");
    writer.addData("star", "x*y.txt");
    writer.addData(QByteArray(1024 * 1024, 'z'), "big.bin");
    SevenZipError error;
    // A null string reports failure. Callers that pass the result straight to a reader notice it
    // when open fails.
    return writer.write(path("test.zip"), {}, &error) ? path("test.zip") : QString();
}

void TestSevenZipReader::listsItemProperties()
{
    const QString archive = makeArchive("pw");
    QVERIFY(!archive.isEmpty());
    // Opened without a password on purpose: item names and properties are readable although the
    // contents are encrypted.
    SevenZipReader reader("/usr/bin/7zz", archive, Format::Zip, QString());
    SevenZipError error;
    QVERIFY2(reader.open(&error), qPrintable(error.message));
    QStringList paths;
    for (const SevenZipListing::Entry &item : reader.items()) {
        paths.append(item.path);
        // The index has to equal the item's position in the list, since extractTo and
        // extractToMemory select by it.
        QCOMPARE(item.index, quint32(paths.size() - 1));
        QCOMPARE(item.isEncrypted, !item.isDirectory);
        QVERIFY(!item.isSymLink);
    }
    paths.sort();
    QCOMPARE(paths, (QStringList{"a.txt", "big.bin", "sub/b.txt", "sub/c.log", "x*y.txt"}));
    // The sum of the five contents: alpha 5, bravo 5, charlie 7, star 4 and 1048576 for big.bin,
    // together 1048597.
    QCOMPARE(reader.unpackedSize(), 5 + 5 + 7 + 4 + 1024 * 1024);
}

void TestSevenZipReader::testOutcomes_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("damage");
    QTest::addColumn<int>("code");

    // Code 0 stands for success; the other rows hold the SevenZipError value that test must
    // report.
    QTest::newRow("right password") << "pw" << false << 0;
    QTest::newRow("wrong password") << "nope" << false << int(SevenZipError::WrongPassword);
    QTest::newRow("no password") << "" << false << int(SevenZipError::WrongPassword);
    QTest::newRow("damaged data") << "pw" << true << int(SevenZipError::WrongPassword);
}

void TestSevenZipReader::testOutcomes()
{
    QFETCH(QString, password);
    QFETCH(bool, damage);
    QFETCH(int, code);

    const QString archive = makeArchive("pw");
    if (damage) {
        // Encrypted data gives no way to tell a bad byte from a bad password.
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QVERIFY(file.seek(file.size() / 2));
        QCOMPARE(file.write("XXXX"), 4);
    }
    SevenZipReader reader("/usr/bin/7zz", archive, Format::Zip, password);
    SevenZipError error;
    // Opening succeeds in each row, even with a wrong password or damaged contents. The fault
    // appears only when test reads the data.
    QVERIFY(reader.open(&error));
    QCOMPARE(reader.test({}, &error), code == 0);
    if (code != 0)
        QCOMPARE(error.code, SevenZipError::makeCode(SevenZipError::Code(code)));
}

void TestSevenZipReader::extractAll()
{
    SevenZipReader reader("/usr/bin/7zz", makeArchive(), Format::Zip, QString());
    SevenZipError error;
    QVERIFY(reader.open(&error));
    QList<quint64> seen;
    QVERIFY(reader.extractAll(path("out"), Mode::Overwrite, [&seen](quint64 percent) {
        seen.append(percent);
        return true;
    }, &error));
    QCOMPARE(readFile("out/sub/c.log"), QByteArray("charlie"));
    QCOMPARE(readFile("out/big.bin").size(), 1024 * 1024);
    QCOMPARE(seen.last(), 100u);
}

void TestSevenZipReader::extractPathsTakesNamesLiterally()
{
    SevenZipReader reader("/usr/bin/7zz", makeArchive(), Format::Zip, QString());
    SevenZipError error;
    QVERIFY(reader.open(&error));
    QVERIFY(reader.extractPaths({"x*y.txt", "sub/b.txt"}, path("out"), Mode::Overwrite, {},
                                &error));
    QStringList found = QDir(path("out")).entryList(QDir::AllEntries | QDir::NoDotAndDotDot);
    // Exactly the two named items may appear: x*y.txt is taken as a name although it contains a
    // wildcard character, and sub holds b.txt without its neighbour c.log.
    QCOMPARE(found, (QStringList{"sub", "x*y.txt"}));
    QCOMPARE(QDir(path("out/sub")).entryList(QDir::Files), QStringList{"b.txt"});
    // An empty list has to be refused. Passed on to the tool, a command without names would
    // extract the whole archive.
    QVERIFY(!reader.extractPaths({}, path("out"), Mode::Overwrite, {}, &error));
    QVERIFY(error.message.startsWith("Cannot extract items"));
}

void TestSevenZipReader::extractMatching_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("files");

    QTest::newRow("one name") << "a.txt" << QStringList{"a.txt"};
    QTest::newRow("folder wildcard") << "sub/*" << QStringList{"sub/b.txt", "sub/c.log"};
    QTest::newRow("question mark") << "sub/?.txt" << QStringList{"sub/b.txt"};
    QTest::newRow("no match") << "nothing*" << QStringList{};
    // An empty pattern selects nothing and fails, instead of meaning everything.
    QTest::newRow("empty") << "" << QStringList{};
}

void TestSevenZipReader::extractMatching()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, files);

    SevenZipReader reader("/usr/bin/7zz", makeArchive(), Format::Zip, QString());
    SevenZipError error;
    QVERIFY(reader.open(&error));
    // Matching no item counts as failure, so the expected result follows from whether the row
    // lists any files.
    QCOMPARE(reader.extractMatching(pattern, path("out"), Mode::Overwrite, {}, &error),
             !files.isEmpty());
    QStringList found;
    // Probing the names in this fixed order gives the found list the same order as the table rows,
    // so no sorting is needed.
    for (const char *name : {"a.txt", "sub/b.txt", "sub/c.log", "x*y.txt", "big.bin"}) {
        if (QFileInfo::exists(path(QString("out/") + name)))
            found.append(name);
    }
    QCOMPARE(found, files);
}

void TestSevenZipReader::extractToMemory()
{
    SevenZipReader reader("/usr/bin/7zz", makeArchive("pw"), Format::Zip, "pw");
    SevenZipError error;
    QVERIFY(reader.open(&error));
    for (const SevenZipListing::Entry &item : reader.items()) {
        QByteArray data;
        if (item.path == "sub/c.log") {
            QVERIFY(reader.extractToMemory(item.index, &data, &error));
            QCOMPARE(data, QByteArray("charlie"));
        } else if (item.isDirectory) {
            QVERIFY(!reader.extractToMemory(item.index, &data, &error));
        }
    }
    QByteArray data;
    // The archive has five items, so index 99 is out of range and must give Refused.
    QVERIFY(!reader.extractToMemory(99, &data, &error));
    QCOMPARE(error.code, SevenZipError::makeCode(SevenZipError::Refused));
}

void TestSevenZipReader::extractToCallbackStops()
{
    SevenZipWriter writer("/usr/bin/7zz", Format::Zip);
    writer.addData(QByteArray(40 * 1024 * 1024, 'q'), "large.bin");
    SevenZipError error;
    QVERIFY(writer.write(path("large.zip"), {}, &error));
    SevenZipReader reader("/usr/bin/7zz", path("large.zip"), Format::Zip, QString());
    QVERIFY(reader.open(&error));
    qint64 received = 0;
    // The first pass accepts each chunk and must deliver all 41943040 bytes. The only item has
    // index 0.
    QVERIFY(reader.extractTo(0, [&received](const QByteArray &chunk) {
        received += chunk.size();
        return true;
    }, &error));
    QCOMPARE(received, 40 * 1024 * 1024);
    received = 0;
    QVERIFY(!reader.extractTo(0, [&received](const QByteArray &chunk) {
        received += chunk.size();
        // The second pass declines once 1 MiB has arrived, far below the 40 MiB total. That must
        // be reported as a cancel and not as a damaged archive.
        return received < 1024 * 1024;
    }, &error));
    QVERIFY(error.isCancelled());
}

void TestSevenZipReader::overwriteModes_data()
{
    QTest::addColumn<Mode>("mode");
    QTest::addColumn<QString>("inTheWay");
    QTest::addColumn<bool>("ok");
    QTest::addColumn<QByteArray>("content");

    QTest::newRow("none, free") << Mode::None << "" << true << QByteArray("alpha");
    QTest::newRow("none, taken") << Mode::None << "file" << false << QByteArray("older");
    QTest::newRow("overwrite") << Mode::Overwrite << "file" << true << QByteArray("alpha");
    // The link leads to victim.txt. Overwriting has to replace the link itself; writing through it
    // would change the file it points to.
    QTest::newRow("overwrite a link") << Mode::Overwrite << "link" << true << QByteArray("alpha");
    // Skip succeeds although a.txt keeps its old content, because the remaining items are still
    // extracted.
    QTest::newRow("skip") << Mode::Skip << "file" << true << QByteArray("older");
}

void TestSevenZipReader::overwriteModes()
{
    QFETCH(Mode, mode);
    QFETCH(QString, inTheWay);
    QFETCH(bool, ok);
    QFETCH(QByteArray, content);

    const QString victim = writeFile("victim.txt", "older");
    if (inTheWay == "file")
        writeFile("out/a.txt", "older");
    else if (inTheWay == "link")
        QVERIFY(QDir().mkpath(path("out")) && QFile::link(victim, path("out/a.txt")));
    SevenZipReader reader("/usr/bin/7zz", makeArchive(), Format::Zip, QString());
    SevenZipError error;
    QVERIFY(reader.open(&error));
    QCOMPARE(reader.extractAll(path("out"), mode, {}, &error), ok);
    QCOMPARE(readFile("out/a.txt"), content);
    // Holds for all rows, but matters for the link row: content meant for out/a.txt must not end
    // up in the link's target.
    QCOMPARE(readFile("victim.txt"), QByteArray("older"));
    // A refusal comes before anything is written.
    QCOMPARE(QFileInfo::exists(path("out/big.bin")), ok);
}

QTEST_GUILESS_MAIN(TestSevenZipReader)
#include "tst_sevenzipreader.moc"
