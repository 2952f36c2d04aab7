/*
 * Tests the file helpers beneath crash reporting: path containment, process liveness, private
 * copies, JSON records, and the wording derived from the kernel's core pattern. Qt Test runs a
 * slot once for each row that the slot of the same name ending in _data adds, and QFETCH reads
 * that row's columns by name. A test that writes files makes its own temporary folder, so nothing
 * carries over from one test to the next.
 */
#include "crashtestfolder.h"
#include "fullfilesystem.h"

#include "crash/coredumppolicy.h"
#include "crash/crashfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <sys/stat.h>

class TestCrashFiles : public QObject
{
    Q_OBJECT

private slots:
    void safePaths_data();
    void safePaths();
    void processLiveness_data();
    void processLiveness();
    void copiesAreSafeAndOwnerOnly();
    void jsonFilesAreAtomicAndOwnerOnly();
    void fullDiskKeepsFormerFile();
    void coreDestinations_data();
    void coreDestinations();
};

void TestCrashFiles::safePaths_data()
{
    QTest::addColumn<QString>("root");
    QTest::addColumn<QString>("path");
    QTest::addColumn<bool>("safe");
    QTest::newRow("root itself") << "root" << "root" << true;
    QTest::newRow("below") << "root" << "root/crashlog/raw" << true;
    // Nothing creates "none", yet the path counts as below the root, so a path can be checked
    // before its file exists.
    QTest::newRow("missing below") << "root" << "root/none/x.json" << true;
    // "rootx/a" starts with the text "root", so a bare prefix comparison would accept it. The
    // match has to end at a path separator.
    QTest::newRow("sibling with the root's prefix") << "root" << "rootx/a" << false;
    QTest::newRow("climbs out") << "root" << "root/../outside" << false;
    // The link leads to "outside", which has no "raw" in it. The link has to be noticed on the way
    // down, even though the whole path does not exist.
    QTest::newRow("through a link") << "root" << "root/link/raw" << false;
    // The path does lie below the given root and the folder exists behind the link. That the root
    // itself is a link is enough to refuse it.
    QTest::newRow("root is a link") << "link-to-root" << "link-to-root/crashlog" << false;
}

void TestCrashFiles::safePaths()
{
    QFETCH(QString, root);
    QFETCH(QString, path);
    QFETCH(bool, safe);
    QTemporaryDir base;
    QVERIFY(QDir().mkpath(base.filePath("root/crashlog/raw")));
    QVERIFY(QDir().mkpath(base.filePath("outside")));
    QVERIFY(QFile::link(base.filePath("outside"), base.filePath("root/link")));
    QVERIFY(QFile::link(base.filePath("root"), base.filePath("link-to-root")));
    QCOMPARE(CrashFiles::isSafePathUnder(base.filePath(root), base.filePath(path)), safe);
}

void TestCrashFiles::processLiveness_data()
{
    QTest::addColumn<quint64>("processId");
    QTest::addColumn<bool>("exited");
    QTest::newRow("zero") << quint64(0) << false;
    QTest::newRow("this process") << quint64(QCoreApplication::applicationPid()) << false;
    // An ordinary user may not signal process 1, but a refusal for lack of permission proves that
    // the process exists, so it must not be read as an exit.
    QTest::newRow("init, not ours to signal") << quint64(1) << false;
    QTest::newRow("no such process") << quint64(2147483647) << true;
    // Cut to a signed 32-bit id this is -16, and kill() takes a negative id as a process group. It
    // has to be reported as exited without that mix-up.
    QTest::newRow("beyond any pid") << quint64(0xFFFFFFF0u) << true;
    // The low 32 bits are all zero, so a plain cast would turn this into process 0. Like 0 itself,
    // it is not reported as exited.
    QTest::newRow("beyond 32 bits") << quint64(0x100000000ull) << false;
}

void TestCrashFiles::processLiveness()
{
    QFETCH(quint64, processId);
    QFETCH(bool, exited);
    QCOMPARE(CrashFiles::hasProcessExited(processId), exited);
}

void TestCrashFiles::copiesAreSafeAndOwnerOnly()
{
    QTemporaryDir base;
    QFile source(base.filePath("source.log"));
    QVERIFY(source.open(QIODevice::WriteOnly));
    source.write("content");
    source.close();
    // The source becomes readable by others (0604), so the 0600 expected of the copy shows that
    // the mode is not carried over from the source.
    QVERIFY(source.setPermissions(QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                  | QFileDevice::ReadOther));
    // Neither "staging" nor "logs" exists yet: the copy has to create its parent folders.
    const QString copy = base.filePath("staging/logs/copy.log");
    QVERIFY(CrashFiles::copyFileSafely(source.fileName(), copy));
    QCOMPARE(CrashFiles::fileSha256Hex(copy), CrashFiles::fileSha256Hex(source.fileName()));
    QCOMPARE(CrashTestFolder::permissions(copy), 0600);
    QVERIFY(!CrashFiles::copyFileSafely(source.fileName(), copy)); // never overwrites
    QVERIFY(QFile::link(source.fileName(), base.filePath("link.log")));
    QVERIFY(!CrashFiles::copyFileSafely(base.filePath("link.log"), base.filePath("other.log")));
    QVERIFY(!CrashFiles::copyFileSafely(base.path(), base.filePath("folder-copy")));
    // A missing file gives an empty hash, so the hashes of two missing files would compare equal.
    // Check for emptiness before relying on a match.
    QVERIFY(CrashFiles::fileSha256Hex(base.filePath("missing")).isEmpty());
}

void TestCrashFiles::jsonFilesAreAtomicAndOwnerOnly()
{
    QTemporaryDir base;
    const QString path = base.filePath("raw/run.json");
    QVERIFY(CrashFiles::writeJsonFileAtomically(path, {{"processId", "12"}}));
    QCOMPARE(CrashFiles::readJsonObjectFile(path).value("processId").toString(), "12");
    QCOMPARE(CrashTestFolder::permissions(path), 0600);
    QFile broken(base.filePath("broken.json"));
    QVERIFY(broken.open(QIODevice::WriteOnly));
    // This is valid JSON, but an array and not an object. The reader answers with an empty object.
    broken.write("[1, 2]");
    broken.close();
    QVERIFY(CrashFiles::readJsonObjectFile(broken.fileName()).isEmpty());
    QVERIFY(CrashFiles::makeOwnerOnlyFolder(base.filePath("crashlog")));
    QCOMPARE(CrashTestFolder::permissions(base.filePath("crashlog")), 0700);
}

// A record small enough to wait in the file's buffer meets the full disk only
// when flushed: the write fails and the former record stays.
void TestCrashFiles::fullDiskKeepsFormerFile()
{
    FullFileSystem full;
    if (!full.available())
        QSKIP(qPrintable(full.reason()));
    const QString path = full.filePath("run.json");
    QVERIFY(CrashFiles::writeJsonFileAtomically(path, {{"processId", "12"}}));
    QVERIFY(full.fill(0));
    QVERIFY(!CrashFiles::writeJsonFileAtomically(path, {{"processId", "13"}}));
    QCOMPARE(CrashFiles::readJsonObjectFile(path).value("processId").toString(), "12");
    // The failed write must also leave no temporary file beside the record.
    QCOMPARE(full.entries(), QStringList{"run.json"});
}

void TestCrashFiles::coreDestinations_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<int>("destination");
    QTest::addColumn<QString>("statementStart");
    using D = CoreDumpPolicy::Destination;
    // A pattern without a slash is relative to the working folder of the crashing process. The
    // statement quotes the core path handed to it, here /r/run.core, and not the pattern.
    QTest::newRow("plain name") << "core" << true << int(D::CoreFolder)
                                << "A core dump was requested in \"/r/run.core\"";
    QTest::newRow("named with specifiers") << "core.%e.%p" << true << int(D::CoreFolder)
                                           << "A core dump was requested";
    // The kernel treats a leading "|" as a program to pipe the core into, so no core file appears
    // by itself and the statement quotes the pattern.
    QTest::newRow("piped") << "|/usr/lib/systemd/systemd-coredump %P" << true << int(D::Piped)
                           << "Core dumps are piped to \"|/usr/lib/systemd/systemd-coredump %P\"";
    QTest::newRow("absolute path") << "/var/crash/core.%p" << true << int(D::Elsewhere)
                                   << "Core dumps are written to \"/var/crash/core.%p\"";
    // A core limit of 0 wins over a pattern that would otherwise give a core file.
    QTest::newRow("limit 0") << "core" << false << int(D::Disabled) << "Core dumps are disabled";
    QTest::newRow("empty pattern") << "" << true << int(D::Disabled) << "Core dumps are disabled";
}

void TestCrashFiles::coreDestinations()
{
    QFETCH(QString, pattern);
    QFETCH(bool, enabled);
    QFETCH(int, destination);
    QFETCH(QString, statementStart);
    const CoreDumpPolicy::Destination found = CoreDumpPolicy::destination(pattern, enabled);
    QCOMPARE(int(found), destination);
    const QByteArray statement = CoreDumpPolicy::statement(
        found, pattern, QStringLiteral("/r/run.core"), QStringLiteral("/r/run.dmp"));
    // Only the start is compared; on failure the whole statement is printed.
    QVERIFY2(statement.startsWith(statementStart.toUtf8()), statement.constData());
    QVERIFY(statement.endsWith('\n'));
}

QTEST_GUILESS_MAIN(TestCrashFiles)
#include "tst_crashfiles.moc"
