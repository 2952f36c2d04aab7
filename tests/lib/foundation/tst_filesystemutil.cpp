/*
 * Runs the FileSystemUtil functions on real files in a temporary tree that is new for each test.
 * The functions find their folders through static settings and the SystemVars singleton, so init()
 * points these into the tree before every test and cleanup() puts the install folder back. Tests
 * lay out files with writeFile(), call one function, and look at the disk with content() and
 * QFileInfo. Several plant symbolic links to a folder beside the tree under test, to prove that
 * copying, erasing and measuring do not follow them.
 */
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestFileSystemUtil : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Qt Test runs init() and cleanup() around every test function, and around every row of one
    // with data, so no row sees the files of another.
    void init();
    void cleanup();

    void pathsFollowTheLayout();
    void cacheDirectories();
    void temporaryDirectories();
    void eraseCacheDirsRemovesTreesNotLinkTargets();
    void copyDefaultUserFileNeverReplaces();
    void copyAndReplaceFolderContents();
    void copyAndReplaceFolderContentsKeepsOutsideSafe();
    void deleteDirFilesTopLevelOnly();
    void getDirSize();
    void readFile();
    void writeToFile();
    void writeFailureIsReported();
    void saveFileFilter_data();
    void saveFileFilter();
    void backup_data();
    void backup();
    void backupWithMissingFileLeavesNoArchive();

private:
    // Valid only after init() has created the folder.
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString writeFile(const QString &name, const QByteArray &content);
    // Returns a marker for a file that cannot be opened, so that a missing file is not taken for
    // an empty one.
    QByteArray content(const QString &file) const;
    // The user folder is UserDataDir followed by the domain name, both set in init().
    QString userFolder() const { return path("user/example.test"); }

    std::unique_ptr<QTemporaryDir> m_dir;
    QString m_installDataDir;
};

void TestFileSystemUtil::initTestCase()
{
    // Taken before the first init() overwrites it; cleanup() restores this value after every test.
    m_installDataDir = FileSystemUtil::InstallDataDir;
    QVERIFY(QDir::isAbsolutePath(m_installDataDir));
}

void TestFileSystemUtil::init()
{
    // The assignment also deletes the folder of the previous test, since QTemporaryDir removes its
    // folder when destroyed.
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    FileSystemUtil::AppDataDir = path("app");
    FileSystemUtil::UserDataDir = path("user");
    FileSystemUtil::InstallDataDir = path("install");
    SystemVars::GetInstance()->domainName = "example.test";
    // Clears the title that a row of backup() may have left in the singleton.
    SystemVars::GetInstance()->appTitle = QString();
}

void TestFileSystemUtil::cleanup()
{
    FileSystemUtil::InstallDataDir = m_installDataDir;
}

QString TestFileSystemUtil::writeFile(const QString &name, const QByteArray &bytes)
{
    // Takes a name relative to the temporary folder or an absolute path, and creates missing
    // parent folders. On failure it returns an empty string.
    const QString file = QDir::isAbsolutePath(name) ? name : path(name);
    QDir().mkpath(QFileInfo(file).absolutePath());
    QFile out(file);
    if (!out.open(QIODevice::WriteOnly) || out.write(bytes) != bytes.size())
        return {};
    return file;
}

QByteArray TestFileSystemUtil::content(const QString &file) const
{
    QFile in(file);
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<unreadable>");
}

void TestFileSystemUtil::pathsFollowTheLayout()
{
    QCOMPARE(FileSystemUtil::getUserFileName(FileSystemUtil::DatabaseFileName),
             userFolder() + "/db.sqlite");
    // Asking for a path must not create anything; the check on "app" below says the same of the
    // cache paths.
    QVERIFY(!QFileInfo::exists(userFolder()));
    QCOMPARE(FileSystemUtil::getInstallDirJsonPath("config.json"),
             path("install/jsons/config.json"));
    // The flag selects the branch: true gives "w", false gives "s".
    QCOMPARE(FileSystemUtil::GetCacheDirectory("site", true), path("app/example.test/w/site"));
    QCOMPARE(FileSystemUtil::GetCacheDirectory("site", false), path("app/example.test/s/site"));
    QVERIFY(!QFileInfo::exists(path("app")));
}

void TestFileSystemUtil::cacheDirectories()
{
    QCOMPARE(FileSystemUtil::CreateCacheDirectory(), path("app/example.test/cache"));
    QVERIFY(QFileInfo(path("app/example.test/cache")).isDir());
    // With true the second name is left out of the path and no folder is made for it; with false
    // it becomes a subfolder.
    QCOMPARE(FileSystemUtil::CreateCacheDirectory("tree", "unused", true),
             path("app/example.test/w/tree"));
    QVERIFY(QFileInfo(path("app/example.test/w/tree")).isDir());
    QVERIFY(!QFileInfo::exists(path("app/example.test/w/tree/unused")));
    QCOMPARE(FileSystemUtil::CreateCacheDirectory("flat", "sub", false),
             path("app/example.test/s/flat/sub"));
    QVERIFY(QFileInfo(path("app/example.test/s/flat/sub")).isDir());
}

void TestFileSystemUtil::temporaryDirectories()
{
    QCOMPARE(FileSystemUtil::CreateTempRootDirectory(), path("app/example.test/temp"));
    const QString temp = FileSystemUtil::CreateTempDirectory();
    QVERIFY(QFileInfo(temp).isDir());
    QCOMPARE(QFileInfo(temp).absolutePath(), path("app/example.test/temp"));
    // The anchors allow eight digits, a hyphen and nine digits, with nothing before or after.
    QVERIFY(QRegularExpression("^\\d{8}-\\d{9}$").match(QFileInfo(temp).fileName()).hasMatch());
}

void TestFileSystemUtil::eraseCacheDirsRemovesTreesNotLinkTargets()
{
    writeFile("app/example.test/w/a/b/c.txt", "c");
    writeFile("app/example.test/s/flat/sub/.hidden", "h");
    writeFile("app/example.test/cache/keep.txt", "k");
    // Both branches go with all they hold, hidden files included, while the "cache" folder next to
    // them stays.
    FileSystemUtil::EraseCacheDirs();
    QVERIFY(!QFileInfo::exists(path("app/example.test/w")));
    QVERIFY(!QFileInfo::exists(path("app/example.test/s")));
    QVERIFY(QFileInfo::exists(path("app/example.test/cache/keep.txt")));

    // Links, the cache folder itself or inside it: they go, what they point to stays.
    const QString outside = writeFile("outside/precious.txt", "p");
    // The first erase removed "w", so a link can now take its name.
    QVERIFY(QFile::link(path("outside"), path("app/example.test/w")));
    writeFile("app/example.test/s/x/file.txt", "x");
    QVERIFY(QFile::link(path("outside"), path("app/example.test/s/x/inner-link")));
    FileSystemUtil::EraseCacheDirs();
    QVERIFY(!QFileInfo::exists(path("app/example.test/s")));
    // isSymLink() looks at the entry itself, whereas exists() follows a link to its target.
    QVERIFY(!QFileInfo(path("app/example.test/w")).isSymLink());
    QCOMPARE(content(outside), QByteArray("p"));
}

void TestFileSystemUtil::copyDefaultUserFileNeverReplaces()
{
    writeFile("install/jsons/config.json", "{\"default\":true}");
    writeFile("install/jsons/db.sqlite", "default db");
    // The user folder does not exist yet, so the call has to create it as well.
    FileSystemUtil::copyDefaultUserFiles();
    QCOMPARE(content(userFolder() + "/config.json"), QByteArray("{\"default\":true}"));
    QCOMPARE(content(userFolder() + "/db.sqlite"), QByteArray("default db"));

    writeFile("user/example.test/config.json", "mine");
    writeFile("install/jsons/config.json", "newer default");
    // The user's file and the default now both differ from the first copy, so finding "mine"
    // proves that an existing file wins over a newer default.
    FileSystemUtil::copyDefaultUserFile("config.json");
    QCOMPARE(content(userFolder() + "/config.json"), QByteArray("mine"));
}

void TestFileSystemUtil::copyAndReplaceFolderContents()
{
    writeFile("src/top.txt", "new top");
    writeFile("src/a/b/deep.txt", "deep");
    writeFile("src/.hidden", "hidden");
    // A folder without files must be mirrored too, though no file copy would create it.
    QDir().mkpath(path("src/empty"));
    writeFile("dst/top.txt", "old top");
    writeFile("dst/other.txt", "untouched");

    // The last argument says whether the source is removed afterwards; with false it stays.
    FileSystemUtil::copyAndReplaceFolderContents(path("src"), path("dst"), false);
    QCOMPARE(content(path("dst/top.txt")), QByteArray("new top"));
    QCOMPARE(content(path("dst/a/b/deep.txt")), QByteArray("deep"));
    QCOMPARE(content(path("dst/other.txt")), QByteArray("untouched"));
    QVERIFY(QFileInfo(path("dst/empty")).isDir());
    QVERIFY(!QFileInfo::exists(path("dst/.hidden")));
    // The exact list shows that nothing unexpected was added. entryList() sorts by name and leaves
    // out folders and hidden files, hence the separate checks above.
    QCOMPARE(QDir(path("dst")).entryList(QDir::Files), (QStringList{"other.txt", "top.txt"}));
    QVERIFY(QFileInfo::exists(path("src/top.txt")));

    // Here the parent of the destination is missing as well. The source must go entirely,
    // including the hidden file that the copy passes over.
    FileSystemUtil::copyAndReplaceFolderContents(path("src"), path("fresh/dst"), true);
    QCOMPARE(content(path("fresh/dst/a/b/deep.txt")), QByteArray("deep"));
    QVERIFY(!QFileInfo::exists(path("src")));
}

void TestFileSystemUtil::copyAndReplaceFolderContentsKeepsOutsideSafe()
{
    const QString precious = writeFile("outside/precious.txt", "precious");
    writeFile("src/file.txt", "file");
    writeFile("src/inner/x.txt", "x");
    QVERIFY(QFile::link(path("outside"), path("src/linked-dir")));
    QVERIFY(QFile::link(precious, path("src/linked-file")));
    // Expected messages have to be announced before the call that logs them, and the test fails if
    // one does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("skipped linked entry"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept the source"));
    FileSystemUtil::copyAndReplaceFolderContents(path("src"), path("dst"), true);
    QCOMPARE(content(precious), QByteArray("precious"));
    QVERIFY(!QFileInfo::exists(path("dst/linked-dir/precious.txt")));
    QVERIFY(!QFileInfo::exists(path("dst/linked-file")));
    // The skipped links stop neither the rest of the mirror nor keep it whole.
    QCOMPARE(content(path("dst/file.txt")), QByteArray("file"));
    QCOMPARE(content(path("dst/inner/x.txt")), QByteArray("x"));
    // Removal was asked for, but the links were not copied, so the source is kept rather than
    // losing entries that exist nowhere else.
    QVERIFY(QFileInfo::exists(path("src/file.txt")));

    // A link inside the destination must not carry files elsewhere.
    QDir().mkpath(path("elsewhere"));
    writeFile("src2/inner/x.txt", "x");
    QVERIFY(QDir().mkpath(path("dst2")));
    // The link has the name of a source subfolder, so writing to dst2/inner/x.txt would really put
    // the file into "elsewhere".
    QVERIFY(QFile::link(path("elsewhere"), path("dst2/inner")));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused target"));
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("kept the source"));
    FileSystemUtil::copyAndReplaceFolderContents(path("src2"), path("dst2"), true);
    QVERIFY(QDir(path("elsewhere")).isEmpty());
    // The refused file was not copied, so its source must survive although removal was requested.
    QVERIFY(QFileInfo::exists(path("src2/inner/x.txt")));
}

void TestFileSystemUtil::deleteDirFilesTopLevelOnly()
{
    writeFile("dir/a.txt", "a");
    writeFile("dir/b.bin", "b");
    writeFile("dir/.hidden", "h");
    writeFile("dir/sub/kept.txt", "k");
    // Removes the visible files directly in the folder; hidden files and subfolders stay.
    FileSystemUtil::deleteDirFiles(path("dir"));
    QVERIFY(!QFileInfo::exists(path("dir/a.txt")));
    QVERIFY(!QFileInfo::exists(path("dir/b.bin")));
    QVERIFY(QFileInfo::exists(path("dir/.hidden")));
    QVERIFY(QFileInfo::exists(path("dir/sub/kept.txt")));
}

void TestFileSystemUtil::getDirSize()
{
    // Each size fills its own decimal place: 10 + 200 + 3000 + 40000 = 43210, so a wrong sum tells
    // which file was missed. Counting the hidden file would give 43217, and following a link would
    // add 500000.
    writeFile("size/one.bin", QByteArray(10, '1'));
    writeFile("size/a/two.bin", QByteArray(200, '2'));
    writeFile("size/a/b/c/three.bin", QByteArray(3000, '3'));
    writeFile("size/a/b/c/zzz-last.bin", QByteArray(40000, '4'));
    writeFile("size/.hidden.bin", QByteArray(7, 'h'));
    writeFile("outside/huge.bin", QByteArray(500000, 'o'));
    QVERIFY(QFile::link(path("outside"), path("size/a/linked-dir")));
    QVERIFY(QFile::link(path("outside/huge.bin"), path("size/linked-file")));
    QCOMPARE(FileSystemUtil::getDirSize(path("size")), 43210);
    // A missing folder counts as 0, just like an empty one.
    QCOMPARE(FileSystemUtil::getDirSize(path("missing")), 0);
    QVERIFY(QDir().mkpath(path("empty")));
    QCOMPARE(FileSystemUtil::getDirSize(path("empty")), 0);
}

void TestFileSystemUtil::readFile()
{
    // The length is given because the data begins with a zero byte, at which a plain C string
    // would end. The line ending and the byte 0xff must come back unchanged, so the file cannot be
    // read as text.
    const QByteArray bytes("\x00\x01\r\n\xff", 5);
    QCOMPARE(FileSystemUtil::readFile(writeFile("bytes.bin", bytes)), bytes);
    const QString missing = path("missing.json");
    QTest::ignoreMessage(QtCriticalMsg, qPrintable("Couldn't find file " + missing));
    QVERIFY(FileSystemUtil::readFile(missing).isEmpty());
}

void TestFileSystemUtil::writeToFile()
{
    const QString file = path("out.txt");
    // The last argument chooses between replacing (false) and appending (true). The text is stored
    // as UTF-8, so the accented letter takes the two bytes c3 a9.
    QVERIFY(FileSystemUtil::writeToFile(file, QString::fromUtf8("caf\xc3\xa9\n"), false));
    QVERIFY(FileSystemUtil::writeToFile(file, "second\n", true));
    QCOMPARE(content(file), QByteArray("caf\xc3\xa9\nsecond\n"));
    QVERIFY(FileSystemUtil::writeToFile(file, "replaced", false));
    QCOMPARE(content(file), QByteArray("replaced"));

    const QByteArray binary("\x00\r\n\x1a", 4);
    // Replaces the text written above; the second call appends, leaving the same four bytes twice.
    QVERIFY(FileSystemUtil::writeToBinFile(file, binary, false));
    QVERIFY(FileSystemUtil::writeToBinFile(file, binary, true));
    QCOMPARE(content(file), binary + binary);
}

void TestFileSystemUtil::writeFailureIsReported()
{
    // The parent folder is missing and is not created by the write, so opening fails.
    const QString nowhere = path("no-such-folder/out.txt");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Couldn't write file .*out.txt"));
    QVERIFY(!FileSystemUtil::writeToFile(nowhere, "x", false));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Couldn't write file .*out.txt"));
    QVERIFY(!FileSystemUtil::writeToBinFile(nowhere, "x", true));
    // On Linux /dev/full opens normally but refuses every write as if the disk were full, so this
    // covers a failure after a successful open. Other systems may lack it.
    if (QFileInfo::exists("/dev/full")) {
        QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Couldn't write file /dev/full"));
        QVERIFY(!FileSystemUtil::writeToBinFile("/dev/full", QByteArray(70000, 'x'), true));
    }
}

void TestFileSystemUtil::saveFileFilter_data()
{
    QTest::addColumn<QString>("suggested");
    QTest::addColumn<QString>("filter");
    QTest::newRow("pdf") << "report.pdf" << "PDF (*.pdf)";
    QTest::newRow("last suffix") << "report.tar.gz" << "GZ (*.gz)";
    // The label is put in upper case, while the pattern keeps the case of the name.
    QTest::newRow("mixed case kept") << "Case.Zip" << "ZIP (*.Zip)";
    // Without a suffix there is nothing to filter by; a dot at the very end counts as none.
    QTest::newRow("no dot") << "README" << "";
    QTest::newRow("trailing dot") << "name." << "";
}

void TestFileSystemUtil::saveFileFilter()
{
    QFETCH(QString, suggested);
    QFETCH(QString, filter);
    QCOMPARE(FileSystemUtil::saveFileFilter(suggested), filter);
}

void TestFileSystemUtil::backup_data()
{
    QTest::addColumn<QString>("title");
    QTest::addColumn<QString>("nameTitle");
    // A title of blanks only is treated as empty and replaced by a fixed word.
    QTest::newRow("empty title") << "  " << "Application";
    // Outer blanks are trimmed and inner ones kept, and each reserved character becomes one
    // underscore: "Case/Manager: 2" gives "Case_Manager_ 2".
    QTest::newRow("slash and colon") << " Case/Manager: 2 " << "Case_Manager_ 2";
    QTest::newRow("every reserved character") << "a\\b*c?d\"e<f>g|h" << "a_b_c_d_e_f_g_h";
}

void TestFileSystemUtil::backup()
{
    QFETCH(QString, title);
    QFETCH(QString, nameTitle);

    SystemVars::GetInstance()->appTitle = title;
    // Both files are needed; with only the first, the backup fails, as the next test shows.
    writeFile("user/example.test/config.json", "{\"k\":1}");
    writeFile("user/example.test/db.sqlite", QByteArray(5000, 'd'));
    FileSystemUtil::backup();

    const QStringList archives = QDir(userFolder() + "/Backup").entryList(QDir::Files);
    QCOMPARE(archives.size(), 1);
    // The digits in front depend on the time of the run and are matched by shape only. The title
    // is escaped, so its characters are taken literally.
    const QRegularExpression form("^\\d{8}-\\d{6}-" + QRegularExpression::escape(nameTitle)
                                  + "-Backup\\.zip$");
    QVERIFY2(form.match(archives.first()).hasMatch(), qPrintable(archives.first()));

    QProcess test;
    // Needs 7zz on the search path; if it cannot start, waitForFinished() returns false. The "--"
    // ends the switches, so the archive path cannot be read as one.
    test.start("7zz", {"l", "-slt", "-tzip", "--", userFolder() + "/Backup/" + archives.first()});
    QVERIFY(test.waitForFinished());
    QCOMPARE(test.exitCode(), 0);
    const QByteArray listing = test.readAllStandardOutput();
    // The bare name shows that the file lies at the top of the archive, without the user folder in
    // front.
    QVERIFY(listing.contains("Path = config.json\n"));
    QVERIFY(listing.contains("Path = db.sqlite\n"));
    // Listing reads only the directory of the archive; this run unpacks the data and checks it.
    test.start("7zz", {"t", "-tzip", "--", userFolder() + "/Backup/" + archives.first()});
    QVERIFY(test.waitForFinished());
    QCOMPARE(test.exitCode(), 0);
}

void TestFileSystemUtil::backupWithMissingFileLeavesNoArchive()
{
    // db.sqlite is left out on purpose, which makes the compression fail.
    writeFile("user/example.test/config.json", "{}");
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^Bit7zWrapper::compressFiles error"));
    QTest::ignoreMessage(QtCriticalMsg, QRegularExpression("^FileSystemUtil::backup failed"));
    FileSystemUtil::backup();
    QVERIFY(QFileInfo(userFolder() + "/Backup").isDir());
    // The folder is created before compressing and stays, but no partial archive may remain in it
    // that could pass for a good backup.
    QVERIFY(QDir(userFolder() + "/Backup").isEmpty());
}

QTEST_GUILESS_MAIN(TestFileSystemUtil)
#include "tst_filesystemutil.moc"
