/*
 * Checks how SevenZipError turns the result of a 7-Zip run into an error code, a message and a
 * list of failed files. Most of it is table-driven: prepared output, single messages and numeric
 * codes go in, and the expected values stand beside them. Two tests run the installed 7zz on files
 * that are missing or unreadable, which ties the prepared lines to what the program really prints.
 * Codes are compared as std::error_code, so the category must agree as well as the number.
 */
#include "sevenzip/sevenziperror.h"
#include "sevenzip/sevenzipprocess.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTest>

#include <cerrno>
#include <unistd.h>

using Code = std::error_code;

// The two "real" tests need /usr/bin/7zz and POSIX permissions; the others work on data alone.
class TestSevenZipError : public QObject
{
    Q_OBJECT

private slots:
    void fromResult_data();
    void fromResult();
    void realMissingSource();
    void realUnreadableSource();
    void codeForMessage_data();
    void codeForMessage();
    void isSourceReadError_data();
    void isSourceReadError();
    void errnoForWindowsCode_data();
    void errnoForWindowsCode();
};

// Each row gives the error lines, the normal output and the exit code of a run, then the expected
// code, the failed paths in order and whether they failed during the scan.
void TestSevenZipError::fromResult_data()
{
    QTest::addColumn<QStringList>("errors");
    QTest::addColumn<QStringList>("output");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<Code>("code");
    QTest::addColumn<QStringList>("failedPaths");
    QTest::addColumn<bool>("scanned");

    // Expected in the generic category: the same number in another category would not compare
    // equal.
    const Code denied(EACCES, std::generic_category()), missing(ENOENT, std::generic_category());
    // Lines as 7zz 26 writes them.
    QTest::newRow("unreadable while reading")
        << QStringList{"WARNING: errno=13 : Permission denied", "locked.txt"}
        << QStringList{"WARNINGS for files:", "", "locked.txt : errno=13 : Permission denied",
                       "----------------", "WARNING: Cannot open 1 file"}
        << 1 << denied << QStringList{"/root/dir/locked.txt"} << false;
    // The heading "Scan WARNINGS" in the output marks a failure found while listing the sources,
    // so whileScanning is expected to be true. The relative name is joined to the directory:
    // "sub/gone.txt" becomes "/root/dir/sub/gone.txt".
    QTest::newRow("vanished before scanning")
        << QStringList{"WARNING: errno=2 : No such file or directory", "sub/gone.txt"}
        << QStringList{"Scan WARNINGS for files and folders:", "",
                       "sub/gone.txt : errno=2 : No such file or directory", "----------------"}
        << 1 << missing << QStringList{"/root/dir/sub/gone.txt"} << true;
    // The first failure sets the overall code, here 13 and not 2, while both files are listed. A
    // path that is already absolute stays as it is.
    QTest::newRow("two files")
        << QStringList{"WARNING: errno=13 : Permission denied", "a.txt",
                       "WARNING: errno=2 : No such file or directory", "/abs/b.txt"}
        << QStringList{} << 1 << denied << QStringList{"/root/dir/a.txt", "/abs/b.txt"} << false;
    // Everything after the error text is the path, even when it contains the separator " : "
    // itself.
    QTest::newRow("output file with path on the line")
        << QStringList{"ERROR: Cannot open output file : errno=13 : Permission denied : "
                       "/out/a : b.txt"}
        << QStringList{} << 2 << denied << QStringList{"/out/a : b.txt"} << false;
    // The line names the archive, but no source file failed, so the list stays empty.
    QTest::newRow("wrong password")
        << QStringList{"ERROR: x.7z : Cannot open encrypted archive. Wrong password?"}
        << QStringList{} << 2 << SevenZipError::makeCode(SevenZipError::WrongPassword)
        << QStringList{} << false;
    QTest::newRow("not an archive")
        << QStringList{"ERROR: /tmp/a.txt", "/tmp/a.txt",
                       "Open ERROR: Cannot open the file as [zip] archive"}
        << QStringList{} << 2 << SevenZipError::makeCode(SevenZipError::NotArchive)
        << QStringList{} << false;
    // Nothing was written as an error, so the cause has to be found in the output, in the line
    // that follows "ERRORS:".
    QTest::newRow("damage noted in a listing")
        << QStringList{}
        << QStringList{"Path = cut.zip", "Type = zip", "ERRORS:", "Unexpected end of archive",
                       "Physical Size = 60"}
        << 2 << SevenZipError::makeCode(SevenZipError::UnexpectedEnd) << QStringList{} << false;
    // The same words as a "Path = " value are the name of an item. With no other cause the exit
    // code decides, and 2 gives Fatal.
    QTest::newRow("an item named like damage is no damage")
        << QStringList{} << QStringList{"Path = Unexpected end of archive", "Size = 3"} << 2
        << SevenZipError::makeCode(SevenZipError::Fatal) << QStringList{} << false;
    // Without any text the exit code is all there is: 8 gives OutOfMemory.
    QTest::newRow("silent failure keeps the exit code")
        << QStringList{} << QStringList{} << 8
        << SevenZipError::makeCode(SevenZipError::OutOfMemory) << QStringList{} << false;
}

void TestSevenZipError::fromResult()
{
    QFETCH(QStringList, errors);
    QFETCH(QStringList, output);
    QFETCH(int, exitCode);
    QFETCH(Code, code);
    QFETCH(QStringList, failedPaths);
    QFETCH(bool, scanned);

    SevenZipProcess::Result result;
    result.started = true;
    result.exitCode = exitCode;
    result.errors = errors;
    result.output = output;
    result.error = errors.join(' ');
    // The directory stands for the working directory of the run, against which relative names are
    // resolved.
    const SevenZipError error = SevenZipError::fromResult(result, "/root/dir");
    QCOMPARE(error.code, code);
    QCOMPARE(error.message, result.error);
    QStringList paths;
    for (const SevenZipError::FailedFile &failed : error.failedFiles) {
        paths.append(failed.path);
        // One flag covers all failed files of a row; rows without failed files do not test it.
        QCOMPARE(failed.whileScanning, scanned);
    }
    QCOMPARE(paths, failedPaths);
}

// One source exists and one does not, so 7-Zip finishes with exit code 1, its code for warnings.
// The run must still count as not ok.
void TestSevenZipError::realMissingSource()
{
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile present(dir.filePath("present.txt"));
    QVERIFY(present.open(QIODevice::WriteOnly));
    present.write("here");
    present.close();
    SevenZipProcess::Options options;
    // The sources are given as bare names, so the run and fromResult have to use the same
    // directory for the path to come out right.
    options.workingDirectory = dir.path();
    const SevenZipProcess::Result result = SevenZipProcess("/usr/bin/7zz").run(
        SevenZipProcess::buildArguments("a", {"-tzip", "-spd"},
                                        {dir.filePath("out.zip"), "present.txt", "absent.txt"},
                                        SevenZipProcess::Output::Messages),
        options);
    QVERIFY(!result.ok);
    QCOMPARE(result.exitCode, 1);
    const SevenZipError error = SevenZipError::fromResult(result, dir.path());
    QCOMPARE(error.failedFiles.size(), 1);
    QCOMPARE(error.failedFiles.first().path, dir.filePath("absent.txt"));
    QVERIFY(error.failedFiles.first().whileScanning);
    // Compared with an error condition, which also matches an equivalent code of another category.
    QVERIFY(error.failedFiles.first().code == std::errc::no_such_file_or_directory);
    QVERIFY(SevenZipError::isSourceReadError(error.code));
}

void TestSevenZipError::realUnreadableSource()
{
    // Root reads anything: 7-Zip then runs as nobody, as an ordinary user would.
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    // When the test runs as root, nobody is neither owner nor group of this directory, so the
    // rights for others let 7-Zip enter it and write the archive there.
    QVERIFY(QFile::setPermissions(dir.path(), QFile::ReadOwner | QFile::WriteOwner
                                                  | QFile::ExeOwner | QFile::ReadOther
                                                  | QFile::ExeOther | QFile::WriteOther));
    QFile locked(dir.filePath("locked.txt"));
    QVERIFY(locked.open(QIODevice::WriteOnly));
    locked.write("secret");
    locked.close();
    // No rights at all: the file can still be found and listed, but not opened.
    QVERIFY(QFile::setPermissions(locked.fileName(), QFileDevice::Permissions()));
    QString program = "/usr/bin/7zz";
    if (::geteuid() == 0) {
        program = dir.filePath("as-nobody.sh");
        QFile script(program);
        QVERIFY(script.open(QIODevice::WriteOnly));
        // With exec the script is replaced by 7-Zip, so its exit code reaches the caller
        // unchanged. The quoted "$@" keeps arguments with blanks whole.
        script.write("#!/bin/sh\nexec setpriv --reuid=nobody --regid=nogroup --clear-groups "
                     "/usr/bin/7zz \"$@\"\n");
        // Must be closed before the run: Linux refuses to execute a file that is open for writing.
        script.close();
        QVERIFY(QFile::setPermissions(program, QFile::ReadOwner | QFile::ExeOwner));
    }
    // Runs once with -ssw, which changes how 7-Zip opens its sources, and once without it. The
    // failure must be reported alike both times.
    for (const QString &sharing : {QString("-ssw"), QString("-bb0")}) {
        SevenZipProcess::Options options;
        options.workingDirectory = dir.path();
        // The switch is part of the name, as in "out-ssw.zip", so the second run does not meet the
        // archive of the first.
        const QString archive = dir.filePath("out" + sharing + ".zip");
        const SevenZipProcess::Result result = SevenZipProcess(program).run(
            SevenZipProcess::buildArguments("a", {"-tzip", "-spd", sharing},
                                            {archive, "locked.txt"},
                                            SevenZipProcess::Output::Messages),
            options);
        QVERIFY2(!result.ok, qPrintable(sharing));
        const SevenZipError error = SevenZipError::fromResult(result, dir.path());
        QCOMPARE(error.failedFiles.size(), 1);
        QCOMPARE(error.failedFiles.first().path, dir.filePath("locked.txt"));
        QVERIFY(error.failedFiles.first().code == std::errc::permission_denied);
        // The scan succeeds because the directory is readable; the failure comes when the file is
        // opened.
        QVERIFY(!error.failedFiles.first().whileScanning);
        QVERIFY(SevenZipError::isSourceReadError(error.failedFiles.first().code));
    }
}

void TestSevenZipError::codeForMessage_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<Code>("code");

    // The text speaks of a data error and of a password; the password must win over DataError.
    QTest::newRow("encrypted data")
        << "ERROR: Data Error in encrypted file. Wrong password? : a.txt"
        << SevenZipError::makeCode(SevenZipError::WrongPassword);
    QTest::newRow("archive warning") << "WARNING: Cannot open the file as archive"
                                     << SevenZipError::makeCode(SevenZipError::NotArchive);
    QTest::newRow("crc") << "ERROR: CRC Failed : x.bin"
                         << SevenZipError::makeCode(SevenZipError::DataError);
    QTest::newRow("truncated") << "Unexpected end of archive"
                               << SevenZipError::makeCode(SevenZipError::UnexpectedEnd);
    QTest::newRow("denied") << "Permission denied" << Code(EACCES, std::generic_category());
    // No cause is given, so the general EIO is expected. The lower-case spelling must be
    // recognised too.
    QTest::newRow("cannot open file") << "WARNING: cannot open file"
                                      << Code(EIO, std::generic_category());
    // The number stays in its own category and is not translated to an errno. Cast to int it is
    // negative, -2147024864.
    QTest::newRow("hresult") << "ERROR: 0x80070020"
                             << Code(int(0x80070020u), SevenZipError::hresultCategory());
    // A line without a known message gives the default code, which is zero in the system category.
    QTest::newRow("a plain path") << "/tmp/evidence/a.txt" << Code();
}

void TestSevenZipError::codeForMessage()
{
    QFETCH(QString, text);
    QFETCH(Code, code);
    QCOMPARE(SevenZipError::codeForMessage(text), code);
}

// True is expected where the source file itself could not be found, opened or read. Other
// failures, such as a full disk or a wrong password, give false.
void TestSevenZipError::isSourceReadError_data()
{
    QTest::addColumn<Code>("code");
    QTest::addColumn<bool>("readError");

    const auto generic = [](int value) { return Code(value, std::generic_category()); };
    const auto hresult = [](quint32 value) {
        return Code(int(value), SevenZipError::hresultCategory());
    };
    QTest::newRow("missing") << generic(ENOENT) << true;
    QTest::newRow("denied") << generic(EACCES) << true;
    QTest::newRow("busy") << generic(EBUSY) << true;
    QTest::newRow("io") << generic(EIO) << true;
    QTest::newRow("name too long") << generic(ENAMETOOLONG) << true;
    QTest::newRow("not a directory") << generic(ENOTDIR) << true;
    // The same errno in the system category has to give the same answer.
    QTest::newRow("system category") << Code(EACCES, std::system_category()) << true;
    QTest::newRow("no space") << generic(ENOSPC) << false;
    QTest::newRow("too many files") << generic(EMFILE) << false;
    // The low 16 bits carry the Windows code: 0x80070020 ends in 0x20, which is 32, the sharing
    // violation listed in errnoForWindowsCode_data.
    QTest::newRow("sharing violation") << hresult(0x80070020u) << true;
    QTest::newRow("lock violation") << hresult(0x80070021u) << true;
    QTest::newRow("access denied") << hresult(0x80070005u) << true;
    QTest::newRow("unspecified") << hresult(0x80004005u) << false;
    QTest::newRow("disk full") << hresult(0x80070070u) << false;
    QTest::newRow("wrong password") << SevenZipError::makeCode(SevenZipError::WrongPassword)
                                    << false;
}

void TestSevenZipError::isSourceReadError()
{
    QFETCH(Code, code);
    QFETCH(bool, readError);
    QCOMPARE(SevenZipError::isSourceReadError(code), readError);
}

// Several Windows codes share one errno: 2 and 3 give ENOENT, 32 and 33 give EBUSY. The nonzero
// results here are among the values that isSourceReadError_data expects to be read errors.
void TestSevenZipError::errnoForWindowsCode_data()
{
    QTest::addColumn<int>("windows");
    QTest::addColumn<int>("expected");

    QTest::newRow("file not found") << 2 << ENOENT;
    QTest::newRow("path not found") << 3 << ENOENT;
    QTest::newRow("access denied") << 5 << EACCES;
    QTest::newRow("crc") << 23 << EIO;
    QTest::newRow("sharing violation") << 32 << EBUSY;
    QTest::newRow("lock violation") << 33 << EBUSY;
    QTest::newRow("end of file") << 38 << EIO;
    QTest::newRow("name too long") << 206 << ENAMETOOLONG;
    // Zero means that there is no matching errno; a full disk does not count as a source failure.
    QTest::newRow("disk full") << 112 << 0;
}

void TestSevenZipError::errnoForWindowsCode()
{
    QFETCH(int, windows);
    QFETCH(int, expected);
    QCOMPARE(SevenZipError::errnoForWindowsCode(windows), expected);
}

QTEST_GUILESS_MAIN(TestSevenZipError)
#include "tst_sevenziperror.moc"
