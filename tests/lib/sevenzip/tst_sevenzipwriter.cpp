/*
 * Runs SevenZipWriter against the 7-Zip program at /usr/bin/7zz and checks the archive, the error
 * and whatever is left on disk. A test puts its sources into a fresh temporary folder, queues them
 * on a writer and calls write() with a target in the "out" subfolder. The result is judged from
 * outside: readArchive() unpacks the contents, a 7-Zip listing shows methods and links, and
 * leftovers() shows what landed beside the archive. Where something must happen between the
 * writer's checks and the start of 7-Zip, a shell script takes the program's place, acts, and then
 * hands over to the real one.
 */
#include "foundation/ramstorage.h"
#include "sevenzip/sevenziplisting.h"
#include "sevenzip/sevenzipwriter.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

#include <memory>
#include <sstream>

#include <sys/stat.h>

using Format = SevenZipWriter::Format;
using Names = QMap<QString, QByteArray>; // entry name -> content

// Reads an archive with the real 7-Zip program, independently of the code under test.
static Names readArchive(const QString &archive, const QString &password = "-")
{
    QTemporaryDir out;
    QProcess process;
    process.start("/usr/bin/7zz", {"x", "-p" + password, "-bso0", "-o" + out.path(), "--",
                                   archive});
    // A password switch is passed on each run and the input is closed, so 7-Zip cannot sit at a
    // prompt until the timeout.
    process.closeWriteChannel();
    Names names;
    // A failure comes back as one made-up entry holding the error output, so the comparison in the
    // test shows the reason. An empty map would pass for a valid empty archive.
    if (!process.waitForFinished(60000) || process.exitCode() != 0)
        return {{"7-Zip failed", process.readAllStandardError()}};
    QDir root(out.path());
    const QStringList files = [&] {
        QStringList found;
        QList<QString> pending{out.path()};
        // Folders wait on a stack and are not recorded themselves, so an empty folder in an
        // archive goes unnoticed here.
        while (!pending.isEmpty()) {
            const QDir dir(pending.takeLast());
            for (const QFileInfo &info : dir.entryInfoList(QDir::AllEntries | QDir::Hidden
                                                           | QDir::NoDotAndDotDot)) {
                if (info.isDir())
                    pending.append(info.filePath());
                else
                    found.append(info.filePath());
            }
        }
        return found;
    }();
    for (const QString &file : files) {
        QFile in(file);
        in.open(QIODevice::ReadOnly);
        // Keys are relative to the extraction root, which makes them comparable with entry names
        // such as "sub/b.txt".
        names.insert(root.relativeFilePath(file), in.readAll());
    }
    return names;
}

class TestSevenZipWriter : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test calls this before each test function and again for each data row, so no row sees the
    // files of another.
    void init();

    void entryNames_data();
    void entryNames();
    void refusals_data();
    void refusals();
    void emptyArchive();
    void headerEncryptionHidesNames();
    void privateStaging_data();
    void privateStaging();
    void compressionLevel_data();
    void compressionLevel();
    void progressRisesToHundred();
    void cancelLeavesNothing();
    void vanishedSourceNamedInError();
    void sourceTurnedIntoLinkIsNotFollowed();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString writeFile(const QString &name, const QByteArray &content);
    QStringList leftovers() const;

    // Replacing or destroying this removes the previous folder with its contents.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestSevenZipWriter::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Only archives are written to "out"; sources, scripts and logs stay outside it, so
    // leftovers() can be compared with an exact list.
    QVERIFY(QDir(m_dir->path()).mkpath("out"));
}

QString TestSevenZipWriter::writeFile(const QString &name, const QByteArray &content)
{
    // Parent folders are created on the way, so names like "root/sub/b.txt" work directly. A
    // failed write gives an empty path.
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile out(path(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return {};
    return path(name);
}

// Nothing of the staging may stay beside the archive.
QStringList TestSevenZipWriter::leftovers() const
{
    // Hidden entries count too, because staging folders have names that begin with a dot.
    return QDir(path("out")).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot);
}

void TestSevenZipWriter::entryNames_data()
{
    QTest::addColumn<QString>("layout");
    QTest::addColumn<Names>("expected");

    // The spaces around "c" belong to the name and must survive the trip through 7-Zip.
    QTest::newRow("paths below one folder")
        << "root" << Names{{"a.txt", "A"}, {"sub/b.txt", "B"}, {"sub/deep/ c .txt", "C"}};
    QTest::newRow("bare file names") << "bare" << Names{{"a.txt", "A"}, {"x*y.txt", "X"}};
    QTest::newRow("renamed file") << "renamed" << Names{{"chosen name.bin", "R"}};
    QTest::newRow("memory and stream")
        << "memory" << Names{{"mem.txt", "memory"}, {"dir/stream.txt", "stream"}};
    QTest::newRow("folder files and a report")
        << "mixed" << Names{{"sub/b.txt", "B"}, {"report.json", "{}"}};
}

void TestSevenZipWriter::entryNames()
{
    QFETCH(QString, layout);
    QFETCH(Names, expected);

    SevenZipWriter writer("/usr/bin/7zz", Format::Zip);
    // The writer gets only a pointer to this stream, so it has to live until write() has returned.
    std::istringstream stream("stream");
    if (layout == "root") {
        for (auto it = expected.cbegin(); it != expected.cend(); ++it)
            writer.addFile(writeFile("root/" + it.key(), it.value()), it.key());
        // This file sits in the same folder as the listed ones and would turn up in the result if
        // the folder were packed as a whole.
        writeFile("root/not-listed.txt", "left out");
    } else if (layout == "bare") {
        writer.addFile(writeFile("one/a.txt", "A"), "a.txt");
        writer.addFile(writeFile("two/x*y.txt", "X"), "x*y.txt");
        // As a pattern, "x*y.txt" also covers "xzy.txt". If the star were expanded, the archive
        // would hold a second entry and the comparison would fail.
        writeFile("two/xzy.txt", "must not match a wildcard");
    } else if (layout == "renamed") {
        writer.addFile(writeFile("src/original.bin", "R"), "chosen name.bin");
    } else if (layout == "memory") {
        writer.addData("memory", "mem.txt");
        writer.addStream(&stream, "dir/stream.txt");
    } else {
        // A file from disk and data from memory have to end up in one archive, whichever way each
        // of them reaches 7-Zip.
        writer.addFile(writeFile("root/sub/b.txt", "B"), "sub/b.txt");
        writer.addData("{}", "report.json");
    }
    SevenZipError error;
    QVERIFY2(writer.write(path("out/a.zip"), {}, &error), qPrintable(error.message));
    QCOMPARE(readArchive(path("out/a.zip")), expected);
    QCOMPARE(leftovers(), QStringList{"a.zip"});
}

void TestSevenZipWriter::refusals_data()
{
    // The kind selects a setup in refusals(). A kind that matches no branch there, such as
    // "../x.txt", is used as the entry name itself.
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("reason");

    QTest::newRow("existing archive") << "existing" << "Archive already exists";
    // An existence check that follows links reports a dangling link as absent, so this row needs
    // the link itself to be noticed.
    QTest::newRow("dangling link as archive") << "archive link" << "Archive already exists";
    QTest::newRow("linked source") << "source link" << "Not a regular file";
    QTest::newRow("fifo source") << "fifo" << "Not a regular file";
    QTest::newRow("missing source") << "missing" << "Not a regular file";
    QTest::newRow("parent in name") << "../x.txt" << "Invalid entry name";
    QTest::newRow("absolute name") << "/x.txt" << "Invalid entry name";
    QTest::newRow("empty part") << "a//x.txt" << "Invalid entry name";
    QTest::newRow("accented zip password") << "password" << "printable ASCII";
}

void TestSevenZipWriter::refusals()
{
    QFETCH(QString, kind);
    QFETCH(QString, reason);

    const QString archive = path("out/r.zip");
    QString source = writeFile("in/plain.txt", "plain");
    QString name = "plain.txt";
    SevenZipWriter writer("/usr/bin/7zz", Format::Zip);
    // Each branch spoils one thing and leaves the rest valid, so the refusal can be traced to that
    // one cause.
    if (kind == "existing")
        writeFile("out/r.zip", "older");
    else if (kind == "archive link")
        QVERIFY(QFile::link(path("nowhere"), archive));
    else if (kind == "source link")
        QVERIFY(QFile::link(source, source = path("in/link.txt")));
    else if (kind == "fifo")
        QCOMPARE(::mkfifo(QFile::encodeName(source = path("in/fifo")).constData(), 0600), 0);
    else if (kind == "missing")
        source = path("in/missing.txt");
    else if (kind == "password")
        writer.setPassword(QString::fromUtf8("caf\xc3\xa9"), false);
    else
        name = kind;
    writer.addFile(source, name);
    SevenZipError error;
    QVERIFY(!writer.write(archive, {}, &error));
    // The rows give only a part of the message, so its other wording may change freely.
    QVERIFY2(error.message.contains(reason), qPrintable(error.message));
    QCOMPARE(error.code, SevenZipError::makeCode(SevenZipError::Refused));
    QFile kept(archive);
    // A refusal must leave an older archive byte for byte as it was and create none where there
    // was none. The dangling link is left out, since exists() would follow it to its absent target
    // and prove nothing.
    if (kind == "existing") {
        QVERIFY(kept.open(QIODevice::ReadOnly));
        QCOMPARE(kept.readAll(), QByteArray("older"));
    } else if (kind != "archive link") {
        QVERIFY(!QFileInfo::exists(archive));
    }
}

void TestSevenZipWriter::emptyArchive()
{
    // Writing without entries counts as success and has to give a file that 7-Zip can open. A
    // failed extraction would add an entry and so differ from the empty map.
    SevenZipWriter writer("/usr/bin/7zz", Format::Zip);
    SevenZipError error;
    QVERIFY2(writer.write(path("out/empty.zip"), {}, &error), qPrintable(error.message));
    QCOMPARE(readArchive(path("out/empty.zip")), Names());
    QCOMPARE(leftovers(), QStringList{"empty.zip"});
}

void TestSevenZipWriter::headerEncryptionHidesNames()
{
    SevenZipWriter writer("/usr/bin/7zz", Format::SevenZip);
    writer.setPassword(QString::fromUtf8("pässwörd with spaces"), true);
    writer.addData("secret content", "secret-name.txt");
    SevenZipError error;
    QVERIFY2(writer.write(path("out/s.7z"), {}, &error), qPrintable(error.message));
    QProcess list;
    // No password is given here, so with encrypted headers even listing must fail; 7-Zip reports
    // that as a fatal error with exit code 2.
    list.start("/usr/bin/7zz", {"l", "-slt", "-p", "--", path("out/s.7z")});
    list.closeWriteChannel();
    QVERIFY(list.waitForFinished());
    QCOMPARE(list.exitCode(), 2);
    QVERIFY(!list.readAll().contains("secret-name"));
    // Opening it with the right password shows that the failed listing came from the encryption
    // and not from a damaged archive. The extra parentheses keep the commas inside the braces from
    // splitting the macro's arguments.
    QCOMPARE(readArchive(path("out/s.7z"), QString::fromUtf8("pässwörd with spaces")),
             (Names{{"secret-name.txt", "secret content"}}));
}

void TestSevenZipWriter::privateStaging_data()
{
    QTest::addColumn<bool>("ramOffered");
    QTest::newRow("RAM-backed folder offered") << true;
    QTest::newRow("disk folders only") << false;
}

// Memory entries of a private write are staged in an owner-only folder on the
// RAM-backed storage, gone after the write; never beside the archive, and
// nowhere when no such storage is offered. 7-Zip is reached through a script
// that notes where it runs and what it finds there.
void TestSevenZipWriter::privateStaging()
{
    QFETCH(bool, ramOffered);
    // Without such storage both rows are skipped, including the one that would not offer it.
    const QString ramRoot = RamStorage::system().locate();
    if (ramRoot.isEmpty())
        QSKIP("no RAM-backed storage on this machine");
    QTemporaryDir ram(ramRoot + "/writer-test-XXXXXX");
    QVERIFY(ram.isValid());
    const QString log = path("staging.log");
    // The script logs four lines: working folder, file system type, folder mode and file mode. It
    // then replaces itself with 7-Zip through exec, so the writer sees the real exit code and
    // output, and "$@" passes the arguments on unchanged.
    const QString script = writeFile(
        "note-then-7zz.sh",
        "#!/bin/sh\n{ pwd; stat -f -c %T .; stat -c %a .; stat -c %a secret.txt; } > '"
            + log.toUtf8() + "'\nexec /usr/bin/7zz \"$@\"\n");
    // The script is created as an ordinary file, so it needs the execute right before the writer
    // can start it.
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    SevenZipWriter writer(script, Format::SevenZip);
    writer.setPassword("pw", true);
    // The ordinary folder comes first in the list, so the RAM-backed one is used only if the
    // unsuitable candidate is passed over.
    writer.setPrivateStaging(RamStorage(ramOffered ? QStringList{path("in"), ram.path()}
                                                   : QStringList{path("in")}));
    QVERIFY(QDir().mkpath(path("in")));
    writer.addData("plain secret", "secret.txt");
    SevenZipError error;
    const bool written = writer.write(path("out/p.7z"), {}, &error);
    if (!ramOffered) {
        QVERIFY(!written);
        QVERIFY2(error.message.contains("No private staging folder"), qPrintable(error.message));
        // The script writes the log before anything else, so a missing log means the program was
        // never started.
        QVERIFY(!QFileInfo::exists(log));
        QCOMPARE(leftovers(), QStringList());
        return;
    }
    QVERIFY2(written, qPrintable(error.message));
    QFile notes(log);
    QVERIFY(notes.open(QIODevice::ReadOnly));
    const QStringList seen = QString::fromUtf8(notes.readAll()).split('\n', Qt::SkipEmptyParts);
    QCOMPARE(seen.size(), 4);
    // The working folder may be reported with links resolved, so the expected prefix is made
    // canonical as well.
    QVERIFY2(seen.at(0).startsWith(QFileInfo(ram.path()).canonicalFilePath()
                                   + "/.sevenzip-staging-"),
             qPrintable(seen.at(0)));
    QVERIFY(seen.at(1) == "tmpfs" || seen.at(1) == "ramfs");
    // Folder and file must be open to their owner alone: 700 for the folder, 600 for secret.txt.
    QCOMPARE(seen.mid(2), (QStringList{"700", "600"}));
    QVERIFY(!QFileInfo::exists(seen.at(0)));
    QCOMPARE(leftovers(), QStringList{"p.7z"});
    QCOMPARE(readArchive(path("out/p.7z"), "pw"), (Names{{"secret.txt", "plain secret"}}));
}

void TestSevenZipWriter::compressionLevel_data()
{
    QTest::addColumn<Format>("format");
    QTest::addColumn<int>("level");
    QTest::addColumn<QString>("method");

    // Level 0 means no compression, which zip reports as "Store" and 7z as "Copy". Level -1 leaves
    // the choice to the default.
    QTest::newRow("zip stored") << Format::Zip << 0 << "Store";
    QTest::newRow("zip default") << Format::Zip << -1 << "Deflate";
    QTest::newRow("7z copy") << Format::SevenZip << 0 << "Copy";
    QTest::newRow("7z fast") << Format::SevenZip << 3 << "LZMA2";
}

void TestSevenZipWriter::compressionLevel()
{
    QFETCH(Format, format);
    QFETCH(int, level);
    QFETCH(QString, method);

    SevenZipWriter writer("/usr/bin/7zz", format);
    writer.setCompressionLevel(level);
    // 100000 equal bytes shrink easily, so a "Store" result must come from the level and not from
    // data that would not compress.
    writer.addFile(writeFile("in/text.txt", QByteArray(100000, 'a')), "text.txt");
    SevenZipError error;
    // The extension belongs to neither format, so the archive type has to come from the Format
    // given to the writer.
    QVERIFY2(writer.write(path("out/l.arc"), {}, &error), qPrintable(error.message));
    QProcess list;
    list.start("/usr/bin/7zz", {"l", "-slt", "--", path("out/l.arc")});
    QVERIFY(list.waitForFinished());
    const QList<SevenZipListing::Entry> entries =
        SevenZipListing::parse(SevenZipProcess::splitLines(list.readAllStandardOutput()));
    QCOMPARE(entries.size(), 1);
    // 7-Zip may add parameters to a method name, as in "LZMA2:17", so only the beginning is
    // compared.
    QVERIFY2(entries.first().method.startsWith(method), qPrintable(entries.first().method));
}

void TestSevenZipWriter::progressRisesToHundred()
{
    SevenZipWriter writer("/usr/bin/7zz", Format::Zip);
    // Random bytes barely compress and keep 7-Zip busy at level 9. The fixed seed gives the same
    // 16 MiB on each run.
    QByteArray data(16 * 1024 * 1024, Qt::Uninitialized);
    QRandomGenerator(7).fillRange(reinterpret_cast<quint32 *>(data.data()), data.size() / 4);
    writer.addFile(writeFile("in/big.bin", data), "big.bin");
    writer.setCompressionLevel(9);
    QList<quint64> seen;
    SevenZipError error;
    QVERIFY(writer.write(path("out/p.zip"), [&seen](quint64 percent) {
        seen.append(percent);
        return true;
    }, &error));
    QVERIFY(!seen.isEmpty());
    QCOMPARE(seen.last(), 100u);
    // Together the two checks demand strictly rising values: 0, 40, 40, 100 is sorted but fails
    // the second one for its repeated 40.
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QVERIFY(std::adjacent_find(seen.cbegin(), seen.cend()) == seen.cend());
}

void TestSevenZipWriter::cancelLeavesNothing()
{
    // One entry name matches the end of the source path and the other differs from it, so
    // cancelling is tried with and without a rename. Both rounds share the "out" folder.
    for (const QString &name : {QString("in/big.bin"), QString("renamed.bin")}) {
        SevenZipWriter writer("/usr/bin/7zz", Format::Zip);
        writer.addFile(writeFile("in/big.bin", QByteArray(64 * 1024 * 1024, 'c')), name);
        SevenZipError error;
        // Returning false from the progress callback asks for the cancel, so the very first report
        // ends the write.
        QVERIFY(!writer.write(path("out/c.zip"), [](quint64) { return false; }, &error));
        QVERIFY(error.isCancelled());
        QCOMPARE(leftovers(), QStringList());
    }
}

void TestSevenZipWriter::vanishedSourceNamedInError()
{
    // The program removes a source just before 7-Zip starts looking.
    const QString gone = writeFile("in/gone.txt", "gone");
    const QString script = writeFile("remove-then-7zz.sh", "#!/bin/sh\nrm -f '" + gone.toUtf8()
                                                               + "'\nexec /usr/bin/7zz \"$@\"\n");
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    SevenZipWriter writer(script, Format::Zip);
    writer.addFile(writeFile("in/kept.txt", "kept"), "kept.txt");
    writer.addFile(gone, "gone.txt");
    SevenZipError error;
    // One lost source fails the whole write, although kept.txt is still readable.
    QVERIFY(!writer.write(path("out/v.zip"), {}, &error));
    QCOMPARE(error.failedFiles.size(), 1);
    // The error names the source path on disk, not the entry name.
    QCOMPARE(error.failedFiles.first().path, gone);
    QVERIFY(error.failedFiles.first().whileScanning);
    QVERIFY(SevenZipError::isSourceReadError(error.failedFiles.first().code));
    QCOMPARE(leftovers(), QStringList());
}

void TestSevenZipWriter::sourceTurnedIntoLinkIsNotFollowed()
{
    // Between the checks and 7-Zip, a source is swapped for a link to another file.
    const QString source = writeFile("in/swapped.txt", "evidence");
    const QString outside = writeFile("outside.txt", "outside content");
    // The source already exists as a regular file when the script runs, so ln needs -f to replace
    // it.
    const QString script = writeFile("swap-then-7zz.sh", "#!/bin/sh\nln -sf '" + outside.toUtf8()
                                                             + "' '" + source.toUtf8() + "'\n"
                                                             "exec /usr/bin/7zz \"$@\"\n");
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    SevenZipWriter writer(script, Format::Zip);
    writer.addFile(source, "swapped.txt");
    SevenZipError error;
    QVERIFY(writer.write(path("out/l.zip"), {}, &error));
    QProcess list;
    list.start("/usr/bin/7zz", {"l", "-slt", "--", path("out/l.zip")});
    QVERIFY(list.waitForFinished());
    const QList<SevenZipListing::Entry> entries =
        SevenZipListing::parse(SevenZipProcess::splitLines(list.readAllStandardOutput()));
    QCOMPARE(entries.size(), 1);
    QVERIFY(entries.first().isSymLink);
    // A stored link has its target path as content. The size must therefore be the length of that
    // path, not the 15 bytes of "outside content".
    QCOMPARE(entries.first().size, qint64(outside.toUtf8().size()));
}

// No window is needed, so the test runs with a plain core application and without a display.
QTEST_GUILESS_MAIN(TestSevenZipWriter)
#include "tst_sevenzipwriter.moc"
