/*
 * Creates password-protected 7z archives from memory or from a file, checks their password and
 * exports their content again, all through Bit7zWrapper. The tests cover the round trip as well as
 * what must not happen: a password on a command line, plain data on disk, a changed target after a
 * refusal, or a partial archive left behind. Progress callbacks receive byte counts and end with a
 * call of 0, the final confirmation, which can still turn the result down. Scripts set as
 * SevenZipProcess::Program record how 7-Zip is run, and cleanup() puts the normal program back.
 */
#include "archive/bit7zwrapper.h"
#include "foundation/ramstorage.h"
#include "testfiles.h"
#include "sevenzip/sevenzipprocess.h"

#include <QDateTime>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

class TestSecureArchive : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void passwordNeverOnCommandLine();
    void dataStagedOnlyInRam();

    void roundTrip_data();
    void roundTrip();
    void creationRefusals_data();
    void creationRefusals();
    void refusedFinalConfirmationRemovesArchive();
    void checkPassword_data();
    void checkPassword();
    void exportRefusals_data();
    void exportRefusals();
    void exportStoppedLeavesTarget();

private:
    QString path(const QString &name) const { return m_dir->filePath(name); }
    QString writeFile(const QString &name, const QByteArray &content);
    QByteArray readFile(const QString &name) const;
    QString makeSecure(const QByteArray &content = "secret download");
    QString makeWith7Zip(const QString &name, const QStringList &switches,
                         const QStringList &files);

    std::unique_ptr<QTemporaryDir> m_dir;
};

// Gives each test and each data row an empty folder of its own, so a file found there later was
// made by that case.
void TestSecureArchive::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
}

void TestSecureArchive::cleanup()
{
    SevenZipProcess::Program = "7zz";
}

void TestSecureArchive::passwordNeverOnCommandLine()
{
    // The program is reached through a recorder of every command line it gets.
    const QString recorder = writeFile(
        "7zz-recorder", "#!/bin/sh\nprintf '%s\\n' \"$@\" >> \"$0.args\"\n"
                        "exec /usr/bin/7zz \"$@\"\n");
    // The script appends its arguments, one per line, to a file named after itself with ".args"
    // added. Appending matters because the calls below start the program several times.
    QVERIFY(QFile::setPermissions(recorder, QFile::ReadOwner | QFile::ExeOwner));
    SevenZipProcess::Program = recorder;
    const QString password = "Very-Secret 42";
    Bit7zWrapper wrapper("test");
    QVERIFY(wrapper.compressSecureData(path("s.7z"), "data", "d.txt", password, {}));
    QVERIFY(wrapper.checkSecureFilePassword(path("s.7z"), password));
    // The wrong password holds "Secret" too, so the search at the end covers the failed attempt as
    // well.
    QVERIFY(!wrapper.checkSecureFilePassword(path("s.7z"), password + "x"));
    QVERIFY(wrapper.exportSecureFile(path("s.7z"), path("d.txt"), password, {}));
    const QByteArray commandLines = readFile("7zz-recorder.args");
    // Proves that the recorder was used. Otherwise readFile() would give "<missing>", and the
    // check for the password would pass without having seen a command line.
    QVERIFY(commandLines.contains("-mhe=on"));
    // Looks for one word of the password, so it is also found if the space had split it over two
    // arguments.
    QVERIFY(!commandLines.contains("Secret"));
}

// The plain data of a secure archive never lies beside the archive, on disk:
// 7-Zip reads it from an owner-only file in a RAM-backed folder, gone after.
void TestSecureArchive::dataStagedOnlyInRam()
{
    if (RamStorage::system().locate().isEmpty())
        QSKIP("no RAM-backed storage on this machine");
    // The time makes the marker differ from run to run, so a match of grep comes from the data
    // packed here.
    const QByteArray marker =
        "plain-marker-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    // The script and its log need a folder of their own. The script contains the marker as its
    // search text, so grep would find it beside the archive, and the listing of that folder below
    // would show it too.
    QTemporaryDir tools;
    QVERIFY(tools.isValid());
    const QString log = tools.filePath("runs.log");
    // While 7-Zip packs: where it runs, the file system, the modes, and any
    // file of the archive's folder that holds the plain data.
    const QString recorder = tools.filePath("7zz-recorder");
    QFile script(recorder);
    QVERIFY(script.open(QIODevice::WriteOnly));
    // Only the "a" command, which adds files, is logged. It yields the working folder, the file
    // system type, the mode of the folder, the mode of d.txt and the result of grep, where "clean"
    // stands for no match.
    script.write("#!/bin/sh\nif [ \"$1\" = a ]; then { pwd; stat -f -c %T .; stat -c %a . d.txt;"
                 " grep -rlF '" + marker + "' '" + m_dir->path().toUtf8() + "' || echo clean; } >> '"
                 + log.toUtf8() + "'; fi\nexec /usr/bin/7zz \"$@\"\n");
    script.close();
    QVERIFY(QFile::setPermissions(recorder, QFile::ReadOwner | QFile::ExeOwner));
    SevenZipProcess::Program = recorder;
    Bit7zWrapper wrapper("test");
    QVERIFY(wrapper.compressSecureData(path("s.7z"), marker, "d.txt", "pw", {}));
    QFile runs(log);
    QVERIFY(runs.open(QIODevice::ReadOnly));
    const QStringList seen = QString::fromUtf8(runs.readAll()).split('\n', Qt::SkipEmptyParts);
    // One line for each of the five values. More than one file with the plain data would add lines
    // and fail here.
    QCOMPARE(seen.size(), 5);
    // Asks about the parent, because the staging folder itself must be gone once the call has
    // returned.
    QVERIFY(RamStorage::isRamBacked(QFileInfo(seen.at(0)).absolutePath()));
    QVERIFY(seen.at(1) == "tmpfs" || seen.at(1) == "ramfs");
    // 700 and 600 give the folder and the file to their owner alone.
    QCOMPARE(seen.mid(2), (QStringList{"700", "600", "clean"}));
    QVERIFY(!QFileInfo::exists(seen.at(0)));
    // Hidden names are listed too, so a leftover that starts with a dot is noticed.
    QCOMPARE(
        QDir(m_dir->path()).entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot),
        QStringList{"s.7z"});
    QVERIFY(wrapper.exportSecureFile(path("s.7z"), path("out.txt"), "pw", {}));
    QCOMPARE(readFile("out.txt"), marker);
}

// An empty result stands for failure, as in makeSecure() and makeWith7Zip(), so a caller can check
// each of them with isEmpty().
QString TestSecureArchive::writeFile(const QString &name, const QByteArray &content)
{
    QDir().mkpath(QFileInfo(path(name)).absolutePath());
    QFile out(path(name));
    if (!out.open(QIODevice::WriteOnly) || out.write(content) != content.size())
        return {};
    return path(name);
}

QByteArray TestSecureArchive::readFile(const QString &name) const
{
    QFile in(path(name));
    // The marker keeps an absent file apart from an empty one, which matters for the round trip
    // with no content.
    return in.open(QIODevice::ReadOnly) ? in.readAll() : QByteArray("<missing>");
}

// The password is fixed to "pass word", and the callers have to repeat it. The space in it lets a
// row try a near miss with two spaces.
QString TestSecureArchive::makeSecure(const QByteArray &content)
{
    Bit7zWrapper wrapper("test");
    return wrapper.compressSecureData(path("secure.7z"), content, "download.pdf", "pass word", {})
               ? path("secure.7z")
               : QString();
}

// Calls 7-Zip directly to build archives with a readable entry list, several files or a folder,
// for the rows that must be refused. The "--" ends the switches, so a path is not taken for one.
QString TestSecureArchive::makeWith7Zip(const QString &name, const QStringList &switches,
                                        const QStringList &files)
{
    const QStringList arguments = QStringList{"a", "-t7z", "-bso0"} + switches
                                  + QStringList{"--", path(name)} + files;
    return sevenZip(arguments) == 0 ? path(name) : QString();
}

void TestSecureArchive::roundTrip_data()
{
    QTest::addColumn<bool>("fromFile");
    QTest::addColumn<QByteArray>("content");
    QTest::addColumn<QString>("password");

    // The 11 extra bytes keep the size from being a multiple of a usual block size.
    QByteArray large(3 * 1024 * 1024 + 11, Qt::Uninitialized);
    // Keeps the low byte of each number: index 1 gives 7919 >> 3 = 989, which leaves 221. The
    // pattern repeats after 2048 bytes, so a shifted or lost piece shows up unless its length is a
    // multiple of that. The product reaches about 24.9 billion, too much for 32 bits.
    for (qsizetype i = 0; i < large.size(); ++i)
        large[i] = char((i * 7919) >> 3);
    QTest::newRow("memory") << false << QByteArray("evidence bytes") << "pw";
    QTest::newRow("memory, empty") << false << QByteArray() << "pw";
    // Characters outside ASCII must reach 7-Zip in the same form for packing, checking and
    // exporting.
    QTest::newRow("file, large") << true << large << QString::fromUtf8("pässwörd ü");
    // Both kinds of line ending must come back unchanged, which a text mode conversion would
    // break.
    QTest::newRow("file with a line break in it") << true << QByteArray("a\nb\r\n") << "x";
}

void TestSecureArchive::roundTrip()
{
    QFETCH(bool, fromFile);
    QFETCH(QByteArray, content);
    QFETCH(QString, password);

    const QString archive = path("s.7z");
    QList<quint64> seen;
    // Stores each count and answers true, so neither packing nor export is stopped.
    const auto record = [&seen](quint64 bytes) {
        seen.append(bytes);
        return true;
    };
    Bit7zWrapper wrapper("test");
    if (fromFile) {
        const QString source = writeFile("source.bin", content);
        QVERIFY(wrapper.compressSecureFile(archive, source, "stored name.bin", password, record));
        // Packing must leave the source file as it was.
        QCOMPARE(readFile("source.bin"), content);
    } else {
        QVERIFY(wrapper.compressSecureData(archive, content, "stored name.bin", password,
                                           record));
    }
    QCOMPARE(seen.last(), 0u); // the final confirmation
    // Nothing can be read without the password, not even the name.
    QByteArray listing;
    // Exit code 2 is 7-Zip's fatal error. The entry list is encrypted as well, so the listing
    // fails as a whole and does not show the name.
    QCOMPARE(sevenZip({"l", "-slt", "-p", "--", archive}, &listing), 2);
    QVERIFY(!listing.contains("stored name"));
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Hidden | QDir::AllEntries | QDir::NoDotAndDotDot)
                 .filter("staging"),
             QStringList());

    QVERIFY(wrapper.checkSecureFilePassword(archive, password));
    // The counts from packing are dropped, so the checks below see those of the export alone.
    seen.clear();
    QVERIFY(wrapper.exportSecureFile(archive, path("exported.bin"), password, record));
    QCOMPARE(readFile("exported.bin"), content);
    QCOMPARE(seen.last(), 0u);
    // The call before the confirmation carries the full size: "evidence bytes" gives 14 and then
    // 0. With empty content the size is 0 itself and there may be no earlier call, so the index
    // could fall below zero.
    if (!content.isEmpty())
        QCOMPARE(seen.at(seen.size() - 2), quint64(content.size()));
}

void TestSecureArchive::creationRefusals_data()
{
    QTest::addColumn<QString>("entryName");
    QTest::addColumn<QString>("password");
    // Chooses the source in creationRefusals(). The name and password rows leave it empty and get
    // a valid file.
    QTest::addColumn<QString>("source");

    // An entry name must be a single plain file name. Separators, a drive prefix or a dot name
    // could lead an unpacked file to another folder.
    QTest::newRow("name with folder") << "a/b.txt" << "pw" << "";
    QTest::newRow("name with backslash") << "a\\b.txt" << "pw" << "";
    QTest::newRow("drive name") << "c:x" << "pw" << "";
    QTest::newRow("parent") << ".." << "pw" << "";
    QTest::newRow("dot") << "." << "pw" << "";
    QTest::newRow("empty name") << "" << "pw" << "";
    // The null character is added as a QChar, because a C string literal would end there.
    QTest::newRow("nul in name") << QString("a") + QChar(0) + "b" << "pw" << "";
    QTest::newRow("empty password") << "ok.txt" << "" << "";
    QTest::newRow("nul in password") << "ok.txt" << QString("p") + QChar(0) << "";
    QTest::newRow("existing archive") << "ok.txt" << "pw" << "existing";
    QTest::newRow("missing source") << "ok.txt" << "pw" << "missing";
    QTest::newRow("linked source") << "ok.txt" << "pw" << "link";
    QTest::newRow("folder source") << "ok.txt" << "pw" << "folder";
}

void TestSecureArchive::creationRefusals()
{
    QFETCH(QString, entryName);
    QFETCH(QString, password);
    QFETCH(QString, source);

    const QString archive = path("s.7z");
    if (source == "existing")
        writeFile("s.7z", "older");
    const QString plain = writeFile("plain.txt", "plain");
    QVERIFY(QFile::link(plain, path("link.txt")));
    // The "existing" row gets a valid source, so the archive already in place is the one reason
    // left for its refusal.
    const QMap<QString, QString> sources{{"", plain},           {"existing", plain},
                                         {"missing", path("no")}, {"link", path("link.txt")},
                                         {"folder", m_dir->path()}};
    Bit7zWrapper wrapper("test");
    // The remaining rows spoil only the source file. The variant that takes data from memory has
    // none and would succeed, so it is skipped for them.
    if (source.isEmpty() || source == "existing")
        QVERIFY(!wrapper.compressSecureData(archive, "data", entryName, password, {}));
    QVERIFY(!wrapper.compressSecureFile(archive, sources.value(source), entryName, password, {}));
    // An older archive keeps its content, and in the other rows no file may appear under that
    // name.
    QCOMPARE(readFile("s.7z"), QByteArray(source == "existing" ? "older" : "<missing>"));
}

void TestSecureArchive::refusedFinalConfirmationRemovesArchive()
{
    Bit7zWrapper wrapper("test");
    // Accepts every count but 0, so the packing can finish and is turned down only at the final
    // confirmation.
    QVERIFY(!wrapper.compressSecureData(path("s.7z"), "data", "d.txt", "pw",
                                        [](quint64 bytes) { return bytes != 0; }));
    QVERIFY(!QFileInfo::exists(path("s.7z")));
    // Uses the same name again, which works because the first try left nothing there. Here the
    // very first call is refused.
    QVERIFY(!wrapper.compressSecureData(path("s.7z"), QByteArray(8 * 1024 * 1024, 'x'), "d.txt",
                                        "pw", [](quint64) { return false; }));
    QVERIFY(!QFileInfo::exists(path("s.7z")));
}

void TestSecureArchive::checkPassword_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<QString>("password");
    QTest::addColumn<bool>("accepted");

    QTest::newRow("right") << "secure" << "pass word" << true;
    QTest::newRow("wrong") << "secure" << "pass  word" << false;
    QTest::newRow("empty") << "secure" << "" << false;
    // The password is right in this row and the two after it. The archive is refused for its form:
    // names readable without a password, or content other than one file.
    QTest::newRow("readable entry list") << "no header encryption" << "pw" << false;
    QTest::newRow("two files") << "two files" << "pw" << false;
    QTest::newRow("a folder") << "folder" << "pw" << false;
    QTest::newRow("not an archive") << "text" << "pw" << false;
}

void TestSecureArchive::checkPassword()
{
    QFETCH(QString, kind);
    QFETCH(QString, password);
    QFETCH(bool, accepted);

    const QString a = writeFile("in/a.txt", "a");
    const QString b = writeFile("in/b.txt", "b");
    QString archive;
    // Without -mhe=on the -p switch encrypts the content but leaves the entry names readable. The
    // two archives after that one encrypt both, so they differ from an accepted archive by their
    // entries alone.
    if (kind == "secure")
        archive = makeSecure();
    else if (kind == "no header encryption")
        archive = makeWith7Zip("plain.7z", {"-ppw"}, {a});
    else if (kind == "two files")
        archive = makeWith7Zip("two.7z", {"-ppw", "-mhe=on"}, {a, b});
    else if (kind == "folder")
        archive = makeWith7Zip("dir.7z", {"-ppw", "-mhe=on"}, {path("in")});
    else
        archive = writeFile("text.7z", "not an archive");
    // If an archive could not be built, the refusals below would come from a missing file and the
    // row would pass for the wrong reason.
    QVERIFY(!archive.isEmpty());
    Bit7zWrapper wrapper("test");
    QCOMPARE(wrapper.checkSecureFilePassword(archive, password), accepted);
    // Export must take the same decision as the password check, and a refusal must not leave even
    // an empty target.
    QCOMPARE(wrapper.exportSecureFile(archive, path("out.bin"), password, {}), accepted);
    QCOMPARE(QFileInfo::exists(path("out.bin")), accepted);
}

void TestSecureArchive::exportRefusals_data()
{
    QTest::addColumn<QString>("target");

    QTest::newRow("the archive itself") << "secure.7z";
    QTest::newRow("through another name") << "again.7z";
    QTest::newRow("a link") << "link.bin";
    QTest::newRow("empty") << "";
}

void TestSecureArchive::exportRefusals()
{
    QFETCH(QString, target);

    const QString archive = makeSecure();
    // QFile::link() makes a symbolic link on Unix, so the two names lead to the same file.
    // Exporting to either would overwrite the archive while it is being read.
    QVERIFY(QFile::link(archive, path("again.7z")));
    QVERIFY(QFile::link(writeFile("victim.bin", "victim"), path("link.bin")));
    const QByteArray before = readFile("secure.7z");
    Bit7zWrapper wrapper("test");
    // An empty name skips path(), which would otherwise return the temporary folder itself.
    QVERIFY(!wrapper.exportSecureFile(archive, target.isEmpty() ? QString() : path(target),
                                      "pass word", {}));
    QCOMPARE(readFile("secure.7z"), before);
    // Shows that the link was not followed to the file behind it.
    QCOMPARE(readFile("victim.bin"), QByteArray("victim"));
    QVERIFY(wrapper.checkSecureFilePassword(archive, "pass word"));
}

void TestSecureArchive::exportStoppedLeavesTarget()
{
    // 6 MiB lets the byte count pass the 1 MiB limit below well before the end.
    const QString archive = makeSecure(QByteArray(6 * 1024 * 1024, 's'));
    writeFile("target.bin", "previous content");
    Bit7zWrapper wrapper("test");
    QTest::ignoreMessage(QtWarningMsg, "Secure download export failed");
    // Stops in the middle of the export, at the first count of 1 MiB or more. The target must keep
    // its old content and not hold a partial file.
    QVERIFY(!wrapper.exportSecureFile(archive, path("target.bin"), "pass word",
                                      [](quint64 bytes) { return bytes < 1024 * 1024; }));
    QCOMPARE(readFile("target.bin"), QByteArray("previous content"));
    // Lets all the content through and refuses just the final 0. The target may be replaced only
    // after that last answer.
    QVERIFY(!wrapper.exportSecureFile(archive, path("target.bin"), "pass word",
                                      [](quint64 bytes) { return bytes != 0; }));
    QCOMPARE(readFile("target.bin"), QByteArray("previous content"));
    // The two files are secure.7z and target.bin. A temporary file left by either stopped export
    // would make it three.
    QCOMPARE(QDir(m_dir->path()).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

QTEST_GUILESS_MAIN(TestSecureArchive)
#include "tst_securearchive.moc"
