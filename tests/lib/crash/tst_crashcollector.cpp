/*
 * Runs the crash collector over folders made by CrashTestFolder and checks both sides of its work:
 * what the archive contains and what remains in the raw folder. Most tests add session records and
 * artifacts, call collect and treat an empty path as "nothing archived". The rule behind them is
 * that raw files disappear only once a verified archive has taken their place. Others hold or
 * forge the collector lock, or call the helpers for archive names, base names and directory trees
 * directly. The tests that build archives need a working 7-Zip program.
 */
#include "crashtestfolder.h"

#include "crash/crasharchive.h"
#include "crash/crashcollector.h"
#include "crash/crashfiles.h"
#include "crash/crashtree.h"
#include "sevenzip/sevenzipprocess.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QLockFile>
#include <QRegularExpression>
#include <QSysInfo>
#include <QTest>

#include <thread>

namespace {

// 139 is 128 plus 11, the way a shell reports a process ended by SIGSEGV. In the report it appears
// as 0x0000008B.
constexpr quint32 segvExitCode = 139;

// Collects as a caller that has no session of its own, so only the records in the raw folder
// decide what is ready. With the default timeout of 0 it does not wait for a lock that is held.
// Returns the archive's path, or an empty string when none was made.
QString collect(const CrashTestFolder &folder, int lockTimeoutMs = 0)
{
    return CrashCollector::collectCrashReports(folder.root(), 4242, segvExitCode, QString(),
                                               false, lockTimeoutMs);
}

} // namespace

// Each test builds its own temporary root, so the order of the slots does not matter. Settings
// shared by the whole process, such as the 7-Zip program path, must be put back by the test that
// changes them.
class TestCrashCollector : public QObject
{
    Q_OBJECT

private slots:
    void archivesDumpsNotesAndSessions();
    void collectableSessions_data();
    void collectableSessions();
    void currentSessionFollowsTheCaller();
    void coreOfAnUnwatchedRunIsKept();
    void emptyArtifactIsNeverStable();
    void failedArchiveKeepsTheRawFiles();
    void heldLockLeavesEverything();
    void concurrentCollectorsMakeOneArchive();
    void deadLockOwnerIsTakenOver();
    void lockedRunRemovesLeftoversAndRenamesLegacyArchive();
    void archiveNamesNeverCollide();
    void artifactBaseNames_data();
    void artifactBaseNames();
    void treeWalksRefuseLinks();
};

// Follows two runs through one collection: "one" has a dump and a note, "two" only a note. Both
// must land in a single archive, and then the raw files must be gone.
void TestCrashCollector::archivesDumpsNotesAndSessions()
{
    CrashTestFolder folder;
    // Earlier than the default start of run "two", which is 60 seconds ago, so the report's log
    // window has to come from this run.
    const QDateTime started = QDateTime::currentDateTimeUtc().addSecs(-120);
    folder.addSession(QStringLiteral("one"), {{"startedUtc", CrashTestFolder::isoUtc(started)}});
    const QString dump = folder.addArtifact(QStringLiteral("one"), QStringLiteral(".dmp"),
                                            QByteArray(4096, 'd'));
    const QString note = folder.addArtifact(QStringLiteral("one"),
                                            QStringLiteral(".dump-failed.txt"), "note\n");
    folder.addSession(QStringLiteral("two"));
    folder.addArtifact(QStringLiteral("two"), QStringLiteral(".dump-failed.txt"), "other\n");
    QDir().mkpath(folder.root() + QStringLiteral("/log"));
    QFile log(folder.root() + QStringLiteral("/log/sablonet.log"));
    QVERIFY(log.open(QIODevice::WriteOnly));
    log.write("a log line\n");
    // Closed before collecting, so that the line is written out and not left in the buffer of
    // QFile.
    log.close();

    const QString archive = collect(folder);
    QVERIFY(!archive.isEmpty());
    QCOMPARE(QFileInfo(archive).path(), folder.crashFolder());
    QVERIFY(CrashTestFolder::checksumFileMatches(archive));
    // The list is exact, so an extra file fails the test just as a missing one does. A log keeps
    // its path below the root: log/sablonet.log becomes logs/log/sablonet.log.
    QCOMPARE(CrashTestFolder::archiveEntries(archive),
             QStringList({"dumps/one.dmp", "dumps/one.dump-failed.txt", "dumps/two.dump-failed.txt",
                          "logs/log/sablonet.log", "report.json", "sessions/one.json",
                          "sessions/two.json"}));
    const QJsonObject report = CrashTestFolder::archiveReport(archive);
    QCOMPARE(report.value("exitCode").toString(), QStringLiteral("0x0000008B"));
    QCOMPARE(report.value("monitoredProcessId").toString(), QStringLiteral("4242"));
    QCOMPARE(report.value("reportFormatVersion").toInt(), 1);
    QCOMPARE(report.value("cpuArchitecture").toString(), QSysInfo::currentCpuArchitecture());
    QCOMPARE(report.value("domainRoot").toString(), folder.root());
    QVERIFY(report.value("privacyNotice").toString().startsWith("This archive may contain"));
    const QJsonObject hashes = report.value("fileSha256").toObject();
    // The same names as in the archive except report.json, which holds these hashes and so cannot
    // contain its own.
    QCOMPARE(hashes.keys(), QStringList({"dumps/one.dmp", "dumps/one.dump-failed.txt",
                                         "dumps/two.dump-failed.txt", "logs/log/sablonet.log",
                                         "sessions/one.json", "sessions/two.json"}));
    // Hashed here from the original bytes, so the report is checked against the source and not
    // against the archived copy.
    QCOMPARE(hashes.value("dumps/one.dmp").toString().toLatin1(),
             QCryptographicHash::hash(QByteArray(4096, 'd'), QCryptographicHash::Sha256).toHex());
    QStringList types;
    for (const QJsonValue crash : report.value("crashes").toArray()) {
        const QJsonObject entry = crash.toObject();
        types << entry.value("artifact").toString() + '=' + entry.value("artifactType").toString();
        QCOMPARE(entry.value("role").toString(), QStringLiteral("sablonet-browser"));
    }
    types.sort();
    QCOMPARE(types, QStringList({"one.dmp=full-memory-dump", "one.dump-failed.txt=dump-failure",
                                 "two.dump-failed.txt=dump-failure"}));
    const QJsonObject logs = report.value("logs").toObject();
    QCOMPARE(logs.value("mainLogFilesCopied").toInt(), 1);
    // The window opens 300 seconds before the earliest start: run "one" began 120 seconds ago, so
    // it reaches back 420 seconds. From run "two" it would be only 360.
    QCOMPARE(logs.value("fromUtc").toString(), CrashTestFolder::isoUtc(started.addSecs(-300)));
    QVERIFY(!QFileInfo::exists(dump));
    QVERIFY(!QFileInfo::exists(note));
    QVERIFY(!QFileInfo::exists(folder.rawFolder()));
    QVERIFY(QDir(folder.crashFolder())
                .entryList({QStringLiteral(".staging-*"), QStringLiteral("*.tmp-*")},
                           QDir::AllEntries | QDir::Hidden)
                .isEmpty());
}

void TestCrashCollector::collectableSessions_data()
{
    QTest::addColumn<QJsonObject>("keys");
    QTest::addColumn<bool>("collectable");
    // The test's own process id stands for a process that is certainly still running.
    const QString self = QString::number(QCoreApplication::applicationPid());
    // With no monitor recorded, the age of the run decides. 400 and 100 seconds lie on either side
    // of the limit, with enough room that a slow test run does not tip the result.
    const QString longAgo = CrashTestFolder::isoUtc(QDateTime::currentDateTimeUtc().addSecs(-400));
    const QString lately = CrashTestFolder::isoUtc(QDateTime::currentDateTimeUtc().addSecs(-100));
    QTest::newRow("process and monitor ended") << QJsonObject() << true;
    QTest::newRow("process still runs") << QJsonObject{{"processId", self}} << false;
    QTest::newRow("monitor still runs") << QJsonObject{{"monitorProcessId", self}} << false;
    QTest::newRow("unparsable process id") << QJsonObject{{"processId", "x"}} << false;
    // QJsonValue() is null, which makes addSession leave the key out of the record altogether.
    QTest::newRow("no monitor, started long ago")
        << QJsonObject{{"monitorProcessId", QJsonValue()}, {"startedUtc", longAgo}} << true;
    QTest::newRow("no monitor, started lately")
        << QJsonObject{{"monitorProcessId", QJsonValue()}, {"startedUtc", lately}} << false;
    // Without a start time the age cannot be known, and the run is left alone.
    QTest::newRow("no monitor, no start")
        << QJsonObject{{"monitorProcessId", QJsonValue()}, {"startedUtc", QJsonValue()}} << false;
}

void TestCrashCollector::collectableSessions()
{
    QFETCH(QJsonObject, keys);
    QFETCH(bool, collectable);
    CrashTestFolder folder;
    const QString session = folder.addSession(QStringLiteral("run"), keys);
    // Asks the rule directly first; the collection below must then reach the same decision through
    // its whole path.
    QCOMPARE(CrashCollector::isCollectableSession(session, QString(), false), collectable);
    const QString note =
        folder.addArtifact(QStringLiteral("run"), QStringLiteral(".dump-failed.txt"), "note\n");
    QCOMPARE(collect(folder).isEmpty(), !collectable);
    // The note is gone exactly when its run was collected, so a refused run keeps its files for a
    // later attempt.
    QCOMPARE(QFileInfo::exists(note), !collectable);
}

// An artifact without its record is collected only as the caller's own run.
void TestCrashCollector::currentSessionFollowsTheCaller()
{
    CrashTestFolder folder;
    const QString note =
        folder.addArtifact(QStringLiteral("run"), QStringLiteral(".dump-failed.txt"), "note\n");
    // Only names the record; the file is never created. What links the note to this session is the
    // shared base name "run".
    const QString session = folder.rawFolder() + QStringLiteral("/run.json");
    // Here the session is named but the flag that follows it is false, so the note stays. The
    // second call differs only in that flag.
    QVERIFY(CrashCollector::collectCrashReports(folder.root(), 1, 259, session, false, 0).isEmpty());
    QVERIFY(QFileInfo::exists(note));
    const QString archive =
        CrashCollector::collectCrashReports(folder.root(), 1, 259, session, true, 0);
    QVERIFY(!archive.isEmpty());
    const QJsonObject report = CrashTestFolder::archiveReport(archive);
    QCOMPARE(report.value("exitCode").toString(), QStringLiteral("0x00000103"));
    const QJsonObject entry = report.value("crashes").toArray().first().toObject();
    // With no record to read, the entry has just the facts taken from the artifact itself; role
    // and the other session keys are absent. QJsonObject returns its keys sorted, so the order is
    // fixed.
    QCOMPARE(entry.keys(), QStringList({"artifact", "artifactBytes", "artifactSha256",
                                        "artifactType"}));
}

// A run whose monitor never ran left its core in the run's core folder.
void TestCrashCollector::coreOfAnUnwatchedRunIsKept()
{
    CrashTestFolder folder;
    folder.addSession(QStringLiteral("run"));
    folder.addArtifact(QStringLiteral("run"), QStringLiteral(".dump-failed.txt"), "note\n");
    // Must come before addArtifact, which does not create folders. The core is then written to
    // raw/run.core/core and is expected in the archive as dumps/run.dmp.
    QVERIFY(QDir().mkpath(folder.rawFolder() + QStringLiteral("/run.core")));
    folder.addArtifact(QStringLiteral("run.core/core"), QString(), QByteArray(2048, 'c'));
    const QString archive = collect(folder);
    QVERIFY(!archive.isEmpty());
    QVERIFY(CrashTestFolder::archiveEntries(archive).contains(QStringLiteral("dumps/run.dmp")));
    QVERIFY(!QFileInfo::exists(folder.rawFolder()));
}

// The run itself is ready, as both its processes have ended, so the zero-byte dump alone holds the
// collection back. It must also stay where it is.
void TestCrashCollector::emptyArtifactIsNeverStable()
{
    CrashTestFolder folder;
    folder.addSession(QStringLiteral("run"));
    const QString dump = folder.addArtifact(QStringLiteral("run"), QStringLiteral(".dmp"), {});
    QVERIFY(collect(folder).isEmpty());
    QVERIFY(QFileInfo::exists(dump));
    QVERIFY(folder.archives().isEmpty());
}

void TestCrashCollector::failedArchiveKeepsTheRawFiles()
{
    CrashTestFolder folder;
    const QString session = folder.addSession(QStringLiteral("run"));
    const QString dump =
        folder.addArtifact(QStringLiteral("run"), QStringLiteral(".dmp"), QByteArray(512, 'd'));
    const QString program = SevenZipProcess::Program;
    // Points to a program that does not exist, so the collector gets as far as making the archive
    // and fails there.
    SevenZipProcess::Program = folder.root() + QStringLiteral("/no-7zz");
    // Both warnings have to be announced before collect runs. Qt Test also fails the test if an
    // announced message never arrives, so these lines check the warnings as well.
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral("^Crash archive creation failed:")));
    QTest::ignoreMessage(QtWarningMsg,
                         QRegularExpression(QStringLiteral(
                             "^Crash archive verification/publication failed; original dumps "
                             "retained: .*\\.zip$")));
    const QString archive = collect(folder);
    // Restored before the first check, because a failing QVERIFY leaves the function at once and
    // later tests would run with the broken path.
    SevenZipProcess::Program = program;
    QVERIFY(archive.isEmpty());
    QVERIFY(QFileInfo::exists(dump));
    QVERIFY(QFileInfo::exists(session));
    // Neither a half-written archive nor a staging folder may remain. Other files, such as a lock,
    // are not judged.
    QVERIFY(QDir(folder.crashFolder())
                .entryList(QDir::AllEntries | QDir::Hidden | QDir::NoDotAndDotDot)
                .filter(QRegularExpression(QStringLiteral("zip|staging")))
                .isEmpty());
    QVERIFY(!collect(folder).isEmpty()); // a later run starts again from the raw folder
}

void TestCrashCollector::heldLockLeavesEverything()
{
    CrashTestFolder folder;
    folder.addSession(QStringLiteral("run"));
    const QString note =
        folder.addArtifact(QStringLiteral("run"), QStringLiteral(".dump-failed.txt"), "note\n");
    // The lock belongs to this living process, so the collector cannot treat it as abandoned and
    // gives up after its 500 milliseconds.
    QLockFile held(folder.crashFolder() + QStringLiteral("/collector.lock"));
    QVERIFY(held.tryLock(0));
    QVERIFY(collect(folder, 500).isEmpty());
    QVERIFY(QFileInfo::exists(note));
    held.unlock();
    // The same folder is collected once the lock is free, which shows that the lock was the only
    // obstacle.
    QVERIFY(!collect(folder).isEmpty());
}

void TestCrashCollector::concurrentCollectorsMakeOneArchive()
{
    CrashTestFolder folder;
    for (const QString &base : {QStringLiteral("a"), QStringLiteral("b"), QStringLiteral("c")}) {
        folder.addSession(base);
        folder.addArtifact(base, QStringLiteral(".dmp"), QByteArray(1 << 16, 'x'));
    }
    QString first, second;
    // The long timeout lets the second collector wait for the first instead of giving up, so it
    // really looks at the folder afterwards. The results are read only after both joins, as the
    // threads write to them without a lock.
    std::thread one([&] { first = collect(folder, 30000); });
    std::thread two([&] { second = collect(folder, 30000); });
    one.join();
    two.join();
    // One collector archived everything; the other found nothing left.
    QVERIFY(first.isEmpty() != second.isEmpty());
    QCOMPARE(folder.archives().size(), 1);
    // Three crashes in the one archive show that the runs were not divided between the collectors.
    QCOMPARE(CrashTestFolder::archiveReport(folder.archives().first())
                 .value("crashes").toArray().size(),
             3);
    QVERIFY(!QFileInfo::exists(folder.rawFolder()));
}

void TestCrashCollector::deadLockOwnerIsTakenOver()
{
    CrashTestFolder folder;
    folder.addSession(QStringLiteral("run"));
    folder.addArtifact(QStringLiteral("run"), QStringLiteral(".dump-failed.txt"), "note\n");
    QFile lock(folder.crashFolder() + QStringLiteral("/collector.lock"));
    QVERIFY(lock.open(QIODevice::WriteOnly));
    // Written in the layout of a QLockFile: process id, application name, host name, one per line.
    // The host must be this machine, since a process id can only be checked where it was given
    // out; the id itself belongs to no process.
    lock.write(QByteArray::number(CrashTestFolder::deadProcessId) + "\ncrashchild\n"
               + QSysInfo::machineHostName().toUtf8() + "\n");
    lock.close();
    QVERIFY(!collect(folder).isEmpty());
}

void TestCrashCollector::lockedRunRemovesLeftoversAndRenamesLegacyArchive()
{
    CrashTestFolder folder;
    const QString crash = folder.crashFolder();
    // Remains of an interrupted collector: a staging folder with a subfolder and an archive under
    // its temporary name. Removing them needs no crash that is ready to collect.
    QVERIFY(QDir().mkpath(crash + QStringLiteral("/.staging-99/dumps")));
    QFile partial(crash + QStringLiteral("/20260101-000000000.zip.tmp-99"));
    QVERIFY(partial.open(QIODevice::WriteOnly));
    partial.close();
    QFile legacy(crash + QStringLiteral("/data.zip"));
    QVERIFY(legacy.open(QIODevice::WriteOnly));
    legacy.write("old");
    legacy.close();
    // Read before collecting, because the renamed archive takes its new name from this time and
    // the old path is gone afterwards.
    const QDateTime modified = QFileInfo(legacy).lastModified().toUTC();
    QVERIFY(collect(folder).isEmpty()); // nothing is ready
    QVERIFY(!QFileInfo::exists(crash + QStringLiteral("/.staging-99")));
    QVERIFY(!QFileInfo::exists(partial.fileName()));
    QVERIFY(!QFileInfo::exists(legacy.fileName()));
    QVERIFY(QFileInfo::exists(crash + QLatin1Char('/')
                              + modified.toString(QStringLiteral("yyyyMMdd-HHmmsszzz"))
                              + QStringLiteral(".zip")));
}

void TestCrashCollector::archiveNamesNeverCollide()
{
    QTemporaryDir folder;
    // A fixed time makes the names predictable: 18:00:01 and 2 milliseconds becomes 180001002.
    const QDateTime time(QDate(2026, 12, 17), QTime(18, 0, 1, 2), Qt::UTC);
    const QString first = CrashArchive::uniqueCrashArchivePath(folder.path(), time);
    QCOMPARE(QFileInfo(first).fileName(), QStringLiteral("20261217-180001002.zip"));
    // Asking for a path does not reserve it. Creating the file is what makes the next call move on
    // to -2, and then to -3.
    QVERIFY(QFile(first).open(QIODevice::WriteOnly));
    const QString second = CrashArchive::uniqueCrashArchivePath(folder.path(), time);
    QCOMPARE(QFileInfo(second).fileName(), QStringLiteral("20261217-180001002-2.zip"));
    QVERIFY(QFile(second).open(QIODevice::WriteOnly));
    QCOMPARE(QFileInfo(CrashArchive::uniqueCrashArchivePath(folder.path(), time)).fileName(),
             QStringLiteral("20261217-180001002-3.zip"));
}

void TestCrashCollector::artifactBaseNames_data()
{
    QTest::addColumn<QString>("fileName");
    QTest::addColumn<QString>("base");
    QTest::newRow("dump") << "x-1-2.dmp" << "x-1-2";
    // The whole ".dump-failed.txt" is removed; cutting only the last extension would leave
    // "x-1-2.dump-failed", which matches no session record.
    QTest::newRow("note") << "x-1-2.dump-failed.txt" << "x-1-2";
    QTest::newRow("upper-case dump") << "x-1-2.DMP" << "x-1-2";
    // For any other name only the last extension goes, so the inner dot stays.
    QTest::newRow("other") << "a.b.txt" << "a.b";
}

void TestCrashCollector::artifactBaseNames()
{
    QFETCH(QString, fileName);
    QFETCH(QString, base);
    QCOMPARE(CrashCollector::crashArtifactBaseName(fileName), base);
}

void TestCrashCollector::treeWalksRefuseLinks()
{
    QTemporaryDir root;
    const QString tree = root.filePath(QStringLiteral("tree"));
    const QString outside = root.filePath(QStringLiteral("outside"));
    QVERIFY(QDir().mkpath(tree + QStringLiteral("/sub")));
    QVERIFY(QDir().mkpath(outside));
    QFile kept(outside + QStringLiteral("/kept.txt"));
    QVERIFY(kept.open(QIODevice::WriteOnly));
    kept.close();
    QJsonObject hashes;
    // The tree passes while it has no link, so the refusal below can only be caused by the link.
    QVERIFY(CrashTree::hashDirectoryTree(tree, &hashes));
    // The link sits one level down, so a check of the top folder's entries alone would not find
    // it.
    QVERIFY(QFile::link(outside, tree + QStringLiteral("/sub/link")));
    QVERIFY(!CrashTree::hashDirectoryTree(tree, &hashes));
    QVERIFY(!CrashTree::removeTreeSafely(root.path(), tree));
    // Following the link during removal would have deleted this file, which lies outside the tree.
    QVERIFY(QFileInfo::exists(kept.fileName()));
    // The root is the boundary within which removal is allowed, and it may not be removed itself.
    QVERIFY(!CrashTree::removeTreeSafely(root.path(), root.path()));
}

// Runs on a QCoreApplication, so no display is needed. The moc file is included below because the
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_GUILESS_MAIN(TestCrashCollector)
#include "tst_crashcollector.moc"
