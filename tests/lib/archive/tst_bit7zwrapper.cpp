/*
 * Runs Bit7zWrapper against a real 7-Zip program and checks the archives, log lines, progress
 * reports and leftovers on disk. Each test works in a fresh temporary directory made by init, and
 * helpers build input files and archives there. Results are mostly checked by calling 7-Zip
 * separately from the wrapper, so a fault in the wrapper's own reading code cannot hide one in its
 * writing code. The static SevenZipProcess::Program is shared by the whole process; some tests
 * point it at a script or a path that does not exist, and init and cleanup put it back to "7zz".
 * Expected log messages are registered before the call that produces them.
 */
#include "archive/bit7zwrapper.h"
#include "testfiles.h"
#include "sevenzip/sevenziplisting.h"
#include "sevenzip/sevenzipprocess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

#include <sys/stat.h>

class TestBit7zWrapper : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void compressFilesStoresFileNamesOnly();
    void compressFilesWithPassword();
    void compressFilesRefusesBadInput_data();
    void compressFilesRefusesBadInput();
    void compressFilesKeepsExistingArchive();
    void duplicateNamesLeaveNoArchive();
    void cancelDeletesPartialArchive();
    void emptyInputNeverReportsProgress();

    void compressDirectory_data();
    void compressDirectory();
    void compressDirectoryRefusesFolder_data();
    void compressDirectoryRefusesFolder();
    void compressDirectoryFailureLeavesNothing_data();
    void compressDirectoryFailureLeavesNothing();
    void compressDirectoryProgress();
    void zipByteArray_data();
    void zipByteArray();

    void testArchive_data();
    void testArchive();
    void getFileList();

    void missingProgramFailsCleanly();
    void cancelCheckStopsASilentSevenZip_data();
    void cancelCheckStopsASilentSevenZip();

    void collectFsStatsCountsWithoutFollowingLinks();
    void collectFsStatsOfFileLinkAndMissing();

private:
    // Resolves a name inside the current test's directory. It dereferences m_dir, so it works only
    // after init has run; the _data functions run before init and therefore must not call it.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString writeFile(const QString &name, const QByteArray &content);
    QString makeZip(const QString &name, const QStringList &files, const QString &password = {});
    QString makeDirectoryOnlyZip();
    QStringList listZip(const QString &zip);

    // Replaced by init for each test or data row. Assigning the new directory destroys the old
    // QTemporaryDir, which removes its files, so nothing carries over from one row to the next.
    std::unique_ptr<QTemporaryDir> m_dir;
};

void TestBit7zWrapper::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // Set before the test body because a wrapper built there already checks the program while it
    // is constructed.
    SevenZipProcess::Program = "7zz";
}

void TestBit7zWrapper::cleanup()
{
    // QtTest calls cleanup even after a failed check, so a test that swapped the program cannot
    // affect the one that follows.
    SevenZipProcess::Program = "7zz";
}

// Creates missing parent folders, then writes the content, replacing a file of the same name. It
// returns the full path, or an empty string on failure, so callers can check the result and pass
// it on as an input path.
QString TestBit7zWrapper::writeFile(const QString &name, const QByteArray &content)
{
    const QString file = path(name);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return {};
    return file;
}

// Builds an archive through the wrapper itself and returns its path, or an empty string if
// compression failed. The wrapper uses whatever SevenZipProcess::Program holds at that time, so a
// test that wants a real archive calls this before switching to a fake program.
QString TestBit7zWrapper::makeZip(const QString &name, const QStringList &files,
                                  const QString &password)
{
    Bit7zWrapper wrapper("test");
    return wrapper.compressFiles(path(name), files, password, {}) ? path(name) : QString();
}

// Calls 7-Zip directly to get an archive that holds folders and no files, since compressDirectory
// leaves empty folders out. The result serves as input for testArchive.
QString TestBit7zWrapper::makeDirectoryOnlyZip()
{
    QDir().mkpath(path("tree/only/dirs"));
    const QString zip = path("dirs.zip");
    QProcess create;
    // Running inside "tree" lets the folder be given by its relative name, so the stored paths
    // start at "only" and not at the temporary directory.
    create.setWorkingDirectory(path("tree"));
    create.start("/usr/bin/7zz", {"a", "-tzip", zip, "only"});
    create.waitForFinished();
    return create.exitCode() == 0 ? zip : QString();
}

// Returns the stored paths in sorted order, so comparisons do not depend on the order in which
// 7-Zip added them.
QStringList TestBit7zWrapper::listZip(const QString &zip)
{
    QByteArray listing;
    if (sevenZip({"l", "-slt", "-tzip", "--", zip}, &listing) != 0)
        return {"<not a zip>"};
    QStringList names;
    for (const SevenZipListing::Entry &entry :
         SevenZipListing::parse(SevenZipProcess::splitLines(listing)))
        names.append(entry.path);
    names.sort();
    return names;
}

void TestBit7zWrapper::compressFilesStoresFileNamesOnly()
{
    // The names are chosen to be misread on a command line: a leading dash looks like a switch, a
    // leading @ like a list file, and a star like a wildcard. The parent folders differ so that it
    // shows when a folder name leaks into the archive.
    const QStringList files{writeFile("a/plain.txt", "plain\n"),
                            writeFile("b/with space.txt", "spaced"),
                            writeFile("c/-dash.txt", "dash"),
                            writeFile("c/@list.txt", "at"),
                            writeFile("d/star*.txt", "star")};
    // If "star*.txt" were treated as a pattern it would match this file too, and the name list
    // below would gain a sixth entry.
    writeFile("d/starlet.txt", "must not be picked by a wildcard");
    QVERIFY(!files.contains(QString()));
    const QString zip = path("out/files.zip");
    QDir().mkpath(path("out"));
    Bit7zWrapper wrapper("test");
    // The byte count is the sum of the five contents: 6 for "plain" with its newline, 6 for
    // "spaced", 4 for "dash", 2 for "at" and 4 for "star" make 22. starlet.txt is not an input and
    // adds nothing.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Bit7zWrapper::compressFiles start .*fileCount 5 "
                                            "inputBytes 22 passwordProtected false$"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("^Bit7zWrapper::compressFiles done"));
    QVERIFY(wrapper.compressFiles(zip, files, QString(), {}));

    QByteArray listing;
    QCOMPARE(sevenZip({"l", "-slt", "-tzip", "--", zip}, &listing), 0);
    QStringList names;
    for (const SevenZipListing::Entry &entry :
         SevenZipListing::parse(SevenZipProcess::splitLines(listing)))
        names.append(entry.path);
    names.sort();
    QCOMPARE(names, (QStringList{"-dash.txt", "@list.txt", "plain.txt", "star*.txt",
                                 "with space.txt"}));
    // Extracts into a separate folder and compares bytes, because a correct name list alone would
    // not show that each name holds the right content.
    QCOMPARE(sevenZip({"x", "-tzip", "-o" + path("x"), "--", zip}), 0);
    for (const QString &file : files) {
        QFile original(file), extracted(path("x/") + QFileInfo(file).fileName());
        QVERIFY(original.open(QIODevice::ReadOnly) && extracted.open(QIODevice::ReadOnly));
        QCOMPARE(extracted.readAll(), original.readAll());
    }
}

void TestBit7zWrapper::compressFilesWithPassword()
{
    // The program is reached through a recorder of every command line it gets.
    const QString recorder = writeFile(
        "7zz-recorder", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.args\"\n"
                        "exec /usr/bin/7zz \"$@\"\n");
    QVERIFY(QFile::setPermissions(recorder, QFile::ReadOwner | QFile::ExeOwner));
    SevenZipProcess::Program = recorder;
    // The space and the colon check that the password reaches 7-Zip unaltered.
    const QString password = "Pa ss:1";
    const QString zip = makeZip("enc.zip", {writeFile("secret.txt", "evidence")}, password);
    QVERIFY(!zip.isEmpty());
    Bit7zWrapper wrapper("test");
    QVERIFY(wrapper.testArchive(zip, password));

    QFile recorded(recorder + ".args");
    QVERIFY(recorded.open(QIODevice::ReadOnly));
    const QByteArray commandLines = recorded.readAll();
    // A bare -p makes 7-Zip ask for the password, so the secret stays out of the argument list,
    // where other processes could see it.
    QVERIFY(commandLines.contains("\n-p\n"));
    // The recording was read before the two direct calls below, which do put a password in their
    // arguments.
    QVERIFY(!commandLines.contains(password.toUtf8()));
    // 7-Zip ends with code 2 on a fatal error. The wrong password has to fail, or the next check
    // would also pass for an archive that is not encrypted.
    QCOMPARE(sevenZip({"t", "-tzip", "-pwrong", "--", zip}), 2);
    QCOMPARE(sevenZip({"t", "-tzip", "-p" + password, "--", zip}), 0);
}

// A leading @ marks a name that the test body turns into a path in the temporary directory, which
// does not exist yet when the rows are built.
void TestBit7zWrapper::compressFilesRefusesBadInput_data()
{
    QTest::addColumn<QStringList>("files");
    QTest::addColumn<QString>("password");
    QTest::addColumn<QString>("reason");

    QTest::newRow("no files") << QStringList{} << "" << "No files to compress";
    QTest::newRow("missing file") << QStringList{"@missing.txt"} << "" << "Not a regular file";
    QTest::newRow("directory") << QStringList{"@folder"} << "" << "Not a regular file";
    QTest::newRow("accented password")
        << QStringList{"@present.txt"} << QString::fromUtf8("caf\xc3\xa9")
        << "printable ASCII";
}

void TestBit7zWrapper::compressFilesRefusesBadInput()
{
    QFETCH(QStringList, files);
    QFETCH(QString, password);
    QFETCH(QString, reason);

    writeFile("present.txt", "x");
    QDir().mkpath(path("folder/inner"));
    writeFile("folder/inner/file.txt", "inner");
    // Drops the @ and resolves the rest: "@folder" becomes the full path of the folder created
    // above. The "no files" row skips this loop.
    for (QString &file : files)
        file = path(file.mid(1));
    const QString zip = path("refused.zip");
    Bit7zWrapper wrapper("test");
    // The reason is escaped because it is plain text placed in a pattern.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Bit7zWrapper::compressFiles error zip .*"
                                            "elapsedMs \\d+ .*"
                                            + QRegularExpression::escape(reason)));
    QVERIFY(!wrapper.compressFiles(zip, files, password, {}));
    // A refusal must not leave an archive behind, not even an empty one.
    QVERIFY(!QFileInfo::exists(zip));
}

void TestBit7zWrapper::compressFilesKeepsExistingArchive()
{
    // The existing file is not an archive, so its unchanged text proves that it was neither
    // overwritten, nor appended to, nor deleted as part of cleaning up after the error.
    const QString zip = writeFile("existing.zip", "older content");
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("Archive already exists"));
    QVERIFY(!wrapper.compressFiles(zip, {writeFile("new.txt", "new")}, QString(), {}));
    QFile kept(zip);
    QVERIFY(kept.open(QIODevice::ReadOnly));
    QCOMPARE(kept.readAll(), QByteArray("older content"));
}

void TestBit7zWrapper::duplicateNamesLeaveNoArchive()
{
    // Names are stored without folders, so both files would become "same.txt" in the archive. The
    // call has to fail as a whole instead of keeping just one of them.
    const QStringList files{writeFile("one/same.txt", "1"), writeFile("two/same.txt", "2")};
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Bit7zWrapper::compressFiles error .*"
                                                           "Duplicate filename"));
    QVERIFY(!wrapper.compressFiles(path("dup.zip"), files, QString(), {}));
    QVERIFY(!QFileInfo::exists(path("dup.zip")));
}

void TestBit7zWrapper::cancelDeletesPartialArchive()
{
    // Large enough that 7-Zip reports progress before it is done.
    const QString big = writeFile("big.bin", QByteArray(64 * 1024 * 1024, 'b'));
    QVERIFY(!big.isEmpty());
    QList<quint64> seen;
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Bit7zWrapper::compressFiles error .*"
                                                           "Operation cancelled"));
    // Returning false from the progress callback asks for the operation to stop.
    QVERIFY(!wrapper.compressFiles(path("cancel.zip"), {big}, QString(), [&seen](quint64 p) {
        seen.append(p);
        return false;
    }));
    // One call exactly: after the first refusal the callback must not be asked again.
    QCOMPARE(seen.size(), 1);
    QVERIFY(!QFileInfo::exists(path("cancel.zip")));
}

// With zero input bytes there is no share of work to report, so the callback stays unused while
// the call still succeeds and leaves a valid archive.
void TestBit7zWrapper::emptyInputNeverReportsProgress()
{
    int calls = 0;
    Bit7zWrapper wrapper("test");
    QVERIFY(wrapper.compressFiles(path("empty.zip"), {writeFile("empty.txt", "")}, QString(),
                                  [&calls](quint64) {
                                      ++calls;
                                      return true;
                                  }));
    QCOMPARE(calls, 0);
    QCOMPARE(sevenZip({"t", "-tzip", "--", path("empty.zip")}), 0);
}

void TestBit7zWrapper::compressDirectory_data()
{
    QTest::addColumn<QString>("excluded");
    QTest::addColumn<QStringList>("expected");
    QTest::addColumn<QStringList>("warnings");

    // Files only, in the sorted order listZip gives, where capital letters come before small ones.
    // The empty folder and the archive itself are absent on purpose.
    const QStringList all{".hidden", "Evidences/e1.txt", "Evidences/sub/e2.txt", "a.txt",
                          "sub/b.txt"};
    QTest::newRow("everything") << "" << all
                                << QStringList{"skipped linked entry .*tree/sub/link-out",
                                               "skipped linked entry .*tree/file-link",
                                               "skipped special entry .*tree/fifo"};
    QTest::newRow("folder filtered")
        << "Evidences" << QStringList{".hidden", "a.txt", "sub/b.txt"}
        << QStringList{"skipped linked entry .*link-out", "skipped linked entry .*file-link",
                       "skipped special entry .*fifo"};
    // A filtered entry is dropped before the check for links and special files, so no skip
    // warnings are expected here although the same links and fifo exist.
    QTest::newRow("links filtered, no line for them")
        << "sub/link-out|file-link|fifo" << all << QStringList{};
}

void TestBit7zWrapper::compressDirectory()
{
    QFETCH(QString, excluded);
    QFETCH(QStringList, expected);
    QFETCH(QStringList, warnings);

    writeFile("tree/a.txt", "a");
    writeFile("tree/.hidden", "h");
    writeFile("tree/sub/b.txt", "b");
    writeFile("tree/Evidences/e1.txt", "e1");
    writeFile("tree/Evidences/sub/e2.txt", "e2");
    QDir().mkpath(path("tree/empty"));
    writeFile("outside/secret.txt", "outside");
    // One link to a folder and one to a file, both leading out of the tree. Following either would
    // bring outside/secret.txt into the archive.
    QVERIFY(QFile::link(path("outside"), path("tree/sub/link-out")));
    QVERIFY(QFile::link(path("outside/secret.txt"), path("tree/file-link")));
    // Opening a fifo for reading blocks until a writer appears, so an attempt to pack it could
    // hang the run.
    QCOMPARE(::mkfifo(QFile::encodeName(path("tree/fifo")).constData(), 0600), 0);
    // The archive is written inside the folder it packs, and never into itself.
    const QString zip = path("tree/sub/out.zip");
    QStringList seen;
    // Receives paths relative to the packed folder and returns true to leave an entry out. The
    // anchors demand a full match, so "Evidences" does not match "Evidences/e1.txt" by itself.
    const auto filter = [&excluded, &seen](const QString &relative) {
        seen.append(relative);
        return QRegularExpression("^(" + excluded + ")$").match(relative).hasMatch();
    };
    for (const QString &warning : warnings)
        QTest::ignoreMessage(QtWarningMsg, QRegularExpression(warning));
    Bit7zWrapper wrapper("test");
    // The "everything" row passes an empty filter, so seen stays empty there and the case without
    // a filter is covered as well.
    QVERIFY(wrapper.compressDirectory(path("tree"), zip, QString(), {},
                                      excluded.isEmpty() ? Bit7zWrapper::EntryFilter() : filter));
    QCOMPARE(listZip(zip), expected);
    // Dropping a folder must stop the walk there. With "Evidences" excluded, the filter may never
    // be asked about Evidences/sub/e2.txt; with the links excluded, it must be. Without a filter
    // the first half of the condition holds.
    QVERIFY(seen.isEmpty() || seen.contains("Evidences/sub/e2.txt") != (excluded == "Evidences"));
}

// The link points to a real folder with a file in it, so the refusal is due to the link itself and
// not to a missing or empty target.
void TestBit7zWrapper::compressDirectoryRefusesFolder_data()
{
    QTest::addColumn<QString>("folder");

    QTest::newRow("missing") << "missing";
    QTest::newRow("a file") << "file.txt";
    QTest::newRow("a link to a folder") << "linked";
}

void TestBit7zWrapper::compressDirectoryRefusesFolder()
{
    QFETCH(QString, folder);

    writeFile("real/x.txt", "x");
    writeFile("file.txt", "f");
    QVERIFY(QFile::link(path("real"), path("linked")));
    Bit7zWrapper wrapper("test");
    // All three rows expect the same log line; the refusal comes before any archive is created.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Bit7zWrapper::compressDirectory "
                                                           "refused unsafe input"));
    QVERIFY(!wrapper.compressDirectory(path(folder), path("out.zip"), QString(), {}));
    QVERIFY(!QFileInfo::exists(path("out.zip")));
}

void TestBit7zWrapper::compressDirectoryFailureLeavesNothing_data()
{
    QTest::addColumn<QString>("password");
    QTest::addColumn<int>("cancelAt");
    QTest::addColumn<QString>("reason");

    QTest::newRow("accented password") << QString::fromUtf8("sÃ©same") << -1
                                       << "printable ASCII";
    // cancelAt is the percentage from which the callback answers false; a negative value means it
    // never cancels.
    QTest::newRow("cancelled at 40") << "" << 40 << "Operation cancelled";
}

void TestBit7zWrapper::compressDirectoryFailureLeavesNothing()
{
    QFETCH(QString, password);
    QFETCH(int, cancelAt);
    QFETCH(QString, reason);

    // Eight files of 16 MiB make 128 MiB, enough work for progress to be reported on the way.
    for (int i = 0; i < 8; ++i)
        writeFile(QString("tree/part%1.bin").arg(i), QByteArray(16 * 1024 * 1024, char('a' + i)));
    Bit7zWrapper wrapper("test");
    // Two critical lines are expected from one failing call: one giving the reason, the other an
    // errorCode. Both must appear.
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Bit7zWrapper::compressDirectory "
                                                           "error .*" + reason));
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Bit7zWrapper::compressDirectory .*errorCode"));
    QList<quint64> seen;
    QVERIFY(!wrapper.compressDirectory(path("tree"), path("out.zip"), password,
                                       [&](quint64 percent) {
                                           seen.append(percent);
                                           // At 40, a report of 39 continues and one of 40 or more
                                           // stops.
                                           return int(percent) < cancelAt || cancelAt < 0;
                                       }));
    QVERIFY(!QFileInfo::exists(path("out.zip")));
    if (cancelAt > 0)
        QVERIFY(seen.last() >= 40);
}

void TestBit7zWrapper::compressDirectoryProgress()
{
    for (int i = 0; i < 4; ++i)
        writeFile(QString("tree/part%1.bin").arg(i), QByteArray(8 * 1024 * 1024, 'p'));
    writeFile("zero/empty.txt", "");
    QList<quint64> seen;
    const auto record = [&seen](quint64 percent) {
        seen.append(percent);
        return true;
    };
    Bit7zWrapper wrapper("test");
    // The folder with just an empty file goes first, while seen is still empty, so any report it
    // caused would be noticed.
    QVERIFY(wrapper.compressDirectory(path("zero"), path("zero.zip"), QString(), record));
    QCOMPARE(seen, QList<quint64>());
    QVERIFY(wrapper.compressDirectory(path("tree"), path("tree.zip"), QString(), record));
    QCOMPARE(seen.last(), 100u);
    // Sorted and without equal neighbours together mean strictly rising: 10, 25, 100 passes, while
    // 10, 10, 100 does not.
    QVERIFY(std::is_sorted(seen.cbegin(), seen.cend()));
    QVERIFY(std::adjacent_find(seen.cbegin(), seen.cend()) == seen.cend());
    QCOMPARE(listZip(path("zero.zip")), QStringList{"empty.txt"});
}

void TestBit7zWrapper::zipByteArray_data()
{
    QTest::addColumn<QString>("password");

    QTest::newRow("plain") << "";
    QTest::newRow("with password") << "pw";
}

void TestBit7zWrapper::zipByteArray()
{
    QFETCH(QString, password);

    QDir().mkpath(path("out"));
    Bit7zWrapper wrapper("test");
    // No result is used here; success is judged from what appears in the output folder.
    wrapper.zipByteArray("page text", password, path("out/page.source.html"));
    const QStringList made = QDir(path("out")).entryList(QDir::Files | QDir::Hidden);
    QCOMPARE(made.size(), 1);
    // The archive is named after a UTC stamp of eight and nine digits plus the part of the file
    // name before its first dot, so "page.source.html" gives "-page.7z". The entry inside keeps
    // the full name.
    QVERIFY2(QRegularExpression("^\\d{8}-\\d{9}UTC-page\\.7z$").match(made.first()).hasMatch(),
             qPrintable(made.first()));
    const QString zip = path("out/" + made.first());
    QCOMPARE(listZip(zip), QStringList{"page.source.html"});
    QByteArray content;
    // The archive is opened as zip in spite of its .7z suffix. An unencrypted archive ignores the
    // password, so "x" stands in for an empty one; a bare -p would make 7-Zip ask for input.
    QCOMPARE(sevenZip({"e", "-so", "-tzip", "-p" + (password.isEmpty() ? "x" : password), "--",
                       zip},
                      &content),
             0);
    QCOMPARE(content, QByteArray("page text"));
}

// The line column is a fragment of the expected log message, which separates input turned away at
// once ("invalid input") from an archive that 7-Zip examined and rejected ("failed").
void TestBit7zWrapper::testArchive_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("expected");
    QTest::addColumn<QString>("line");

    QTest::newRow("good") << "good" << "" << true << "testArchive verified";
    QTest::newRow("good, password not needed") << "good" << "x" << true << "testArchive verified";
    QTest::newRow("encrypted, right password") << "encrypted" << "pw" << true << "verified";
    QTest::newRow("encrypted, wrong password") << "encrypted" << "bad" << false << "failed";
    QTest::newRow("encrypted, empty password") << "encrypted" << "" << false << "failed";
    QTest::newRow("corrupted") << "corrupted" << "" << false << "testArchive failed";
    QTest::newRow("empty file") << "empty" << "" << false << "testArchive invalid input";
    QTest::newRow("folder") << "folder" << "" << false << "testArchive invalid input";
    QTest::newRow("missing") << "missing" << "" << false << "testArchive invalid input";
    // An archive without files counts as a failure although 7-Zip can read it, since there is
    // nothing in it to check.
    QTest::newRow("directories only") << "dirs" << "" << false << "contains no files";
    QTest::newRow("not a zip") << "text" << "" << false << "testArchive failed";
}

void TestBit7zWrapper::testArchive()
{
    QFETCH(QString, kind);
    QFETCH(QString, password);
    QFETCH(bool, expected);
    QFETCH(QString, line);

    // A long run of one byte is easy to find in the archive and leaves room for the damage done
    // below.
    const QByteArray content(4096, 'e');
    QString archive;
    if (kind == "good" || kind == "corrupted")
        archive = makeZip("good.zip", {writeFile("data.bin", content)});
    else if (kind == "encrypted")
        archive = makeZip("enc.zip", {writeFile("data.bin", content)}, "pw");
    else if (kind == "empty")
        archive = writeFile("empty.zip", "");
    else if (kind == "folder")
        archive = QDir(path("folder.zip")).mkpath(".") ? path("folder.zip") : QString();
    else if (kind == "missing")
        archive = path("missing.zip");
    else if (kind == "dirs")
        archive = makeDirectoryOnlyZip();
    else
        archive = writeFile("note.zip", "not an archive at all");
    QVERIFY(!archive.isEmpty());
    if (kind == "corrupted") {
        // Flip stored bytes inside the entry's data: only the checksum can tell.
        QFile file(archive);
        QVERIFY(file.open(QIODevice::ReadWrite));
        QByteArray bytes = file.readAll();
        // Finds the data through its first 64 bytes, which works because the archive holds them
        // uncompressed. The position is above zero since a zip entry's header comes before its
        // data.
        const qsizetype at = bytes.indexOf(content.left(64));
        QVERIFY(at > 0);
        // Offsets 100 and 101 lie well inside the 4096 data bytes, so headers and sizes stay
        // intact and the archive still opens.
        bytes[at + 100] = 'X';
        bytes[at + 101] = 'Y';
        QVERIFY(file.seek(0));
        QCOMPARE(file.write(bytes), bytes.size());
    }
    Bit7zWrapper wrapper("test");
    // Success is logged as a warning and failure as critical, so the expected level follows the
    // expected result. It is registered after the archive is built, so messages from makeZip
    // cannot use it up.
    QTest::ignoreMessage(expected ? QtWarningMsg : QtCriticalMsg,
                         QRegularExpression(QRegularExpression::escape(line)));
    QCOMPARE(wrapper.testArchive(archive, password), expected);
}

void TestBit7zWrapper::getFileList()
{
    writeFile("tree/a.txt", "a");
    writeFile("tree/sub/b.txt", "b");
    Bit7zWrapper wrapper("test");
    QVERIFY(wrapper.compressDirectory(path("tree"), path("t.zip"), QString(), {}));
    Bit7zWrapper::FileList list = wrapper.getFileList(path("t.zip"));
    QCOMPARE(list.size(), 2);
    // The second member of each pair is the entry's index, checked before sorting because sorting
    // breaks the link between position and index.
    for (qsizetype i = 0; i < list.size(); ++i)
        QCOMPARE(list.at(i).second, quint32(i));
    std::sort(list.begin(), list.end());
    QCOMPARE(list.first().first, QString("a.txt"));
    QCOMPARE(list.last().first, QString("sub/b.txt"));

    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^getFileList: .*Cannot open"));
    // A file that is no archive gives an empty list and an error line.
    QVERIFY(wrapper.getFileList(writeFile("note.zip", "not an archive")).isEmpty());
}

// Each row name is also the operation to run, and the test body picks the matching call from it.
void TestBit7zWrapper::cancelCheckStopsASilentSevenZip_data()
{
    QTest::addColumn<QString>("operation");

    for (const char *operation :
         {"extractDirectory", "extractFile", "extractFiles", "getFileList", "testArchive"})
        QTest::newRow(operation) << operation;
}

// 7-Zip printing nothing, as a listing or a stalled run does, asks no progress callback: the
// cancel check alone ends it, long before it would have ended of itself.
void TestBit7zWrapper::cancelCheckStopsASilentSevenZip()
{
    QFETCH(QString, operation);
    // Built while the real program is still set; the fake one below never writes an archive.
    const QString zip = makeZip("real.zip", {writeFile("in.txt", "evidence")});
    QVERIFY(!zip.isEmpty());
    const QString started = path("silent.started");
    const QString finished = path("silent.finished");
    // The script prints nothing. It creates the "started" file, sleeps 1200 times 0.05 seconds,
    // about a minute, and creates "finished" only if it gets to the end.
    const QString silent = writeFile(
        "silent-7zz", "#!/bin/sh\n: > '" + started.toUtf8()
                          + "'\ni=0\nwhile [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n: > '"
                          + finished.toUtf8() + "'\n");
    QVERIFY(QFile::setPermissions(silent, QFile::ReadOwner | QFile::ExeOwner));
    SevenZipProcess::Program = silent;
    Bit7zWrapper wrapper("test");
    // Asks to cancel once the script has proved that it is running, so the test covers stopping a
    // live process and not a refusal to start one.
    wrapper.setCancelCheck([&started] { return QFile::exists(started); });

    const QString out = path("out");
    // Starts as true so that the check below passes only if the chosen call reports failure. For
    // getFileList, an empty list counts as failure.
    bool done = true;
    if (operation == "extractDirectory")
        done = wrapper.extractDirectory(zip, out, QString(), {});
    else if (operation == "extractFile")
        done = wrapper.extractFile(zip, "in.txt", out, QString(), {});
    else if (operation == "extractFiles")
        done = wrapper.extractFiles(zip, {0}, out, QString(), {});
    else if (operation == "getFileList")
        done = !wrapper.getFileList(zip).isEmpty();
    else
        done = wrapper.testArchive(zip, QString());
    QVERIFY(!done);
    QVERIFY(QFile::exists(started));
    // A missing "finished" file shows that the call returned before the script had run its full
    // length.
    QVERIFY(!QFile::exists(finished));
}

void TestBit7zWrapper::missingProgramFailsCleanly()
{
    // Has to be set before the wrapper is constructed, because the constructor logs the failure.
    // It does not throw, and later calls on the object fail one by one.
    SevenZipProcess::Program = path("no-such-dir/7zz");
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression("^Bit7zWrapper initialization failed: .*7zz"));
    Bit7zWrapper wrapper("test");
    const QString file = writeFile("in.txt", "in");
    QTest::ignoreMessage(QtDebugMsg, "Bit7zWrapper not initialized");
    QVERIFY(!wrapper.compressFiles(path("x.zip"), {file}, QString(), {}));
    QVERIFY(!QFileInfo::exists(path("x.zip")));
    // The input is an existing regular file, which the log confirms with "isFile true", so the
    // refusal comes from the missing program.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^Bit7zWrapper::testArchive invalid input .*"
                                            "libraryReady false isFile true"));
    QVERIFY(!wrapper.testArchive(file, QString()));
}

void TestBit7zWrapper::collectFsStatsCountsWithoutFollowingLinks()
{
    writeFile("root/a.txt", "12345");
    writeFile("root/.hidden", "12");
    writeFile("root/sub/deeper/b.txt", "123");
    QDir().mkpath(path("root/emptydir"));
    writeFile("outside/big.bin", QByteArray(1000, 'o'));
    QVERIFY(QFile::link(path("outside"), path("root/sub/to-outside")));
    QVERIFY(QFile::link(path("outside/big.bin"), path("root/big-link")));
    // Each link is reported as skipped, whether it leads to a folder or to a file.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped linked entry .*to-outside"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped linked entry .*big-link"));
    const Bit7zWrapper::FsStats stats = Bit7zWrapper::collectFsStats(path("root"));
    QCOMPARE(stats.files, 3u);
    // The folders are sub, sub/deeper and emptydir; the root itself is not counted.
    QCOMPARE(stats.dirs, 3u);
    // 5 + 2 + 3 bytes, with the hidden file included. Following either link would add the 1000
    // bytes of big.bin.
    QCOMPARE(stats.bytes, 10);
}

void TestBit7zWrapper::collectFsStatsOfFileLinkAndMissing()
{
    const QString file = writeFile("single.bin", QByteArray(77, 's'));
    // A path to a single file is accepted as well and counts as one file with its size.
    Bit7zWrapper::FsStats stats = Bit7zWrapper::collectFsStats(file);
    QCOMPARE(stats.files, 1u);
    QCOMPARE(stats.bytes, 77);

    QDir().mkpath(path("real"));
    QVERIFY(QFile::link(path("real"), path("linked")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped linked path"));
    // A link given as the starting path is not followed either: the real folder behind it would
    // have counted if it were treated like an ordinary root.
    stats = Bit7zWrapper::collectFsStats(path("linked"));
    QCOMPARE(stats.files + stats.dirs, 0u);

    // A missing path yields zero counts instead of an error, so the result alone does not tell it
    // from an empty folder.
    stats = Bit7zWrapper::collectFsStats(path("nothing-here"));
    QCOMPARE(stats.files + stats.dirs, 0u);
    QCOMPARE(stats.bytes, 0);
}

QTEST_GUILESS_MAIN(TestBit7zWrapper)
#include "tst_bit7zwrapper.moc"
