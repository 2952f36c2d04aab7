/*
 * Runs crash reporting end to end with real processes. The CRASHCHILD program opens a session,
 * prints the path of its record and waits; once told to go on it crashes or exits, and a separate
 * monitor process then archives or clears what it left. runChild() drives the child through its
 * pipes, and monitorEnded() has to be awaited before the archives and the raw folder are
 * inspected. Other tests start the same program directly as a monitor, on sessions that
 * CrashTestFolder lays out, and each test has a folder of its own.
 */
#include "crashtestfolder.h"

#include "crash/crashfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QProcess>
#include <QTest>

#include <memory>
#include <vector>

namespace {

// This limits each single wait, not a whole test, so a test with several waits can take longer.
constexpr int processTimeoutMs = 60000;

// One run of the crash child: started, ready, told to go on, finished.
struct ChildRun
{
    // Stays empty when the child never printed its READY line.
    QString sessionPath;
    QJsonObject record; // as it was before the child went on
    int recordPermissions = -1;
    int sessionCount = 0; // records in the raw folder while the child runs
    QString errors;
    // A child that failed to start also leaves NormalExit here, so this value alone does not prove
    // a good run; check the record as well.
    QProcess::ExitStatus exitStatus = QProcess::NormalExit;
};

// Returns the kernel's pattern without its newline. An unreadable file and an empty pattern both
// give an empty result, and the crash test skips its core row for either.
QByteArray corePattern()
{
    QFile pattern(QStringLiteral("/proc/sys/kernel/core_pattern"));
    return pattern.open(QIODevice::ReadOnly) ? pattern.readAll().trimmed() : QByteArray();
}

} // namespace

class TestCrashReporter : public QObject
{
    Q_OBJECT

private slots:
    void crashLeavesVerifiedArchive_data();
    void crashLeavesVerifiedArchive();
    void foreignCorePatternIsStatedInTheNote_data();
    void foreignCorePatternIsStatedInTheNote();
    void normalExitLeavesNothing();
    void sessionRecordDescribesTheRun();
    void unusableRootTurnsReportingOff();
    void monitorRefusesBadArguments_data();
    void monitorRefusesBadArguments();
    void monitorArchivesWhatAGoneParentLeft();
    void concurrentMonitorsArchiveEachCrashOnce();

private:
    // The wrapper is an optional command that is put in front of the child and is expected to run
    // it in the end.
    static ChildRun runChild(const QString &root, const QStringList &arguments,
                             const QStringList &wrapper = QStringList());
    static bool monitorEnded(const QJsonObject &record);
    static int runMonitor(const QStringList &arguments);
    static QStringList monitorArguments(const CrashTestFolder &folder, const QString &base);
};

ChildRun TestCrashReporter::runChild(const QString &root, const QStringList &arguments,
                                     const QStringList &wrapper)
{
    ChildRun run;
    QProcess child;
    // A plain core pattern is relative to the working folder, so the child starts in the temporary
    // root and not in the folder the tests were started from.
    child.setWorkingDirectory(root);
    const QStringList all = QStringList{QStringLiteral(CRASHCHILD), root} + arguments;
    // Without a wrapper the child is the program and the rest its arguments. With a wrapper such
    // as "unshare -Urm sh", unshare is the program and gets "-Urm sh", then the child's path and
    // its arguments.
    child.start(wrapper.isEmpty() ? all.first() : wrapper.first(),
                wrapper.isEmpty() ? all.mid(1) : wrapper.mid(1) + all);
    if (!child.waitForStarted(processTimeoutMs))
        return run;
    // Output may arrive in pieces, so this waits until a whole line is there. waitForReadyRead()
    // returns false on a timeout or when the child ends, which also ends the loop.
    while (!child.canReadLine() && child.waitForReadyRead(processTimeoutMs)) {
    }
    const QString line = QString::fromLocal8Bit(child.readLine()).trimmed();
    // "READY " is six characters long: "READY /t/run.json" gives "/t/run.json".
    if (line.startsWith(QLatin1String("READY ")))
        run.sessionPath = line.mid(6);
    // The record, its mode and the raw folder are read while the child still waits for "go". Later
    // the monitor may already have removed them.
    if (!run.sessionPath.isEmpty())
        run.record = CrashFiles::readJsonObjectFile(run.sessionPath);
    run.recordPermissions = CrashTestFolder::permissions(run.sessionPath);
    run.sessionCount =
        int(QDir(root + QStringLiteral("/crashlog/raw"))
                .entryList({QStringLiteral("*.json")}, QDir::Files).size());
    child.write("go\n");
    // The channel closes only after the pending "go" line is written; the child then sees the end
    // of its input.
    child.closeWriteChannel();
    child.waitForFinished(processTimeoutMs);
    run.errors = QString::fromLocal8Bit(child.readAllStandardError());
    run.exitStatus = child.exitStatus();
    return run;
}

// The monitor is no child of ours: its end is seen through its process id.
bool TestCrashReporter::monitorEnded(const QJsonObject &record)
{
    bool parsed = false;
    const quint64 monitor =
        record.value(QStringLiteral("monitorProcessId")).toString().toULongLong(&parsed);
    // A missing id is an empty string, which does not parse. Without this return the loop would
    // wait for process 0, which never counts as exited, until the time ran out.
    if (!parsed)
        return false;
    QDeadlineTimer deadline(processTimeoutMs);
    while (!CrashFiles::hasProcessExited(monitor) && !deadline.hasExpired())
        QTest::qWait(100);
    // Asked once more, so that an end between the last poll and the deadline still counts.
    return CrashFiles::hasProcessExited(monitor);
}

// Starts CRASHCHILD in its monitor role and returns its exit code. A failed start, a timeout and a
// crash all give -1, which cannot be mistaken for the codes 0 and 2 that the tests expect.
int TestCrashReporter::runMonitor(const QStringList &arguments)
{
    QProcess monitor;
    monitor.start(QStringLiteral(CRASHCHILD),
                  QStringList{QStringLiteral("--norva-crash-monitor")} + arguments);
    if (!monitor.waitForFinished(processTimeoutMs) || monitor.exitStatus() != QProcess::NormalExit)
        return -1;
    return monitor.exitCode();
}

void TestCrashReporter::crashLeavesVerifiedArchive_data()
{
    QTest::addColumn<QString>("action");
    QTest::addColumn<bool>("withCore");
    QTest::addColumn<QString>("firstNoteLine");
    QTest::addColumn<QString>("exitCode");
    // Exit codes follow the shell's convention of 128 plus the signal: 128 + 11 = 139 = 0x8B for
    // SIGSEGV, and 128 + 6 = 134 = 0x86 for SIGABRT.
    QTest::newRow("invalid access, core")
        << "segv" << true << "The process ended with fatal signal 11 (SIGSEGV)." << "0x0000008B";
    QTest::newRow("invalid access, cores off")
        << "segv" << false << "The process ended with fatal signal 11 (SIGSEGV)." << "0x0000008B";
    QTest::newRow("abort")
        << "abort" << false << "The process ended with fatal signal 6 (SIGABRT)." << "0x00000086";
    // By default std::terminate calls abort(), so this row expects the same signal and code as the
    // one above.
    QTest::newRow("std::terminate")
        << "terminate" << false << "The process ended with fatal signal 6 (SIGABRT)."
        << "0x00000086";
}

void TestCrashReporter::crashLeavesVerifiedArchive()
{
    QFETCH(QString, action);
    QFETCH(bool, withCore);
    QFETCH(QString, firstNoteLine);
    QFETCH(QString, exitCode);
    const QByteArray pattern = corePattern();
    // A slash means an absolute path or a pipe to a program given by its path. In both cases no
    // core lands in the crash folder, so the row that needs one is skipped.
    if (withCore && (pattern.isEmpty() || pattern.contains('/')))
        QSKIP("kernel.core_pattern does not write plain cores on this machine");
    CrashTestFolder folder;
    QStringList arguments{QStringLiteral("sablonet-browser"), action, QStringLiteral("--no-dialog")};
    if (!withCore)
        arguments << QStringLiteral("--no-core");
    const ChildRun run = runChild(folder.root(), arguments);
    // The child has to die from the signal itself: handling the crash must not turn it into a
    // normal exit.
    QCOMPARE(run.exitStatus, QProcess::CrashExit);
    QVERIFY(run.record.value(QStringLiteral("monitorReady")).toBool());
    // The monitor writes the archive after the child's death, so looking for it earlier would be a
    // race.
    QVERIFY(monitorEnded(run.record));

    const QStringList archives = folder.archives();
    QCOMPARE(archives.size(), 1);
    const QString archive = archives.first();
    QVERIFY(CrashTestFolder::checksumFileMatches(archive));
    // The files of one run share this base name. For "x.json" it is "x", which gives "x.dmp" and
    // "x.dump-failed.txt".
    const QString base = QFileInfo(run.sessionPath).completeBaseName();
    const QString note = QStringLiteral("dumps/") + base + QStringLiteral(".dump-failed.txt");
    // The note is expected in every row, even when a core was captured; the .dmp entry is added
    // only for the row with a core.
    QStringList expected{note, QStringLiteral("report.json"),
                         QStringLiteral("sessions/") + base + QStringLiteral(".json")};
    if (withCore)
        expected << QStringLiteral("dumps/") + base + QStringLiteral(".dmp");
    // QCOMPARE on lists also compares the order, and the base name contains a process id, so the
    // expected names are sorted here.
    expected.sort();
    QCOMPARE(CrashTestFolder::archiveEntries(archive), expected);
    const QStringList noteLines =
        QString::fromUtf8(CrashTestFolder::archiveFile(archive, note)).split(QLatin1Char('\n'));
    QCOMPARE(noteLines.first(), firstNoteLine);
    // Exactly one line of the note may state what became of the core dump.
    QVERIFY(noteLines.filter(withCore ? QStringLiteral("A core dump was requested in")
                                      : QStringLiteral("Core dumps are disabled"))
                .size()
            == 1);

    const QJsonObject report = CrashTestFolder::archiveReport(archive);
    QCOMPARE(report.value(QStringLiteral("exitCode")).toString(), exitCode);
    // The report lists an entry for each artifact and not for each process, so a run with a core
    // has two, the dump and the note.
    QCOMPARE(report.value(QStringLiteral("crashes")).toArray().size(), withCore ? 2 : 1);
    QCOMPARE(report.value(QStringLiteral("monitoredProcessId")).toString(),
             run.record.value(QStringLiteral("processId")).toString());
    // Only a verified archive empties the raw folder.
    QVERIFY(!QFileInfo::exists(folder.rawFolder()));
    QCOMPARE(CrashTestFolder::permissions(folder.crashFolder()), 0700);
    QCOMPARE(CrashTestFolder::permissions(archive), 0600);
    QCOMPARE(CrashTestFolder::permissions(archive + QStringLiteral(".sha256")), 0600);
}

void TestCrashReporter::foreignCorePatternIsStatedInTheNote_data()
{
    QTest::addColumn<QByteArray>("pattern");
    QTest::addColumn<QString>("statement");
    // The expected text stops after %P although the pattern goes on, as the note is only searched
    // for this part.
    QTest::newRow("piped") << QByteArray("|/usr/lib/systemd/systemd-coredump %P %u %g %s %t")
                           << "Core dumps are piped to \"|/usr/lib/systemd/systemd-coredump %P";
    QTest::newRow("absolute path") << QByteArray("/var/crash/core.%e.%p")
                                   << "Core dumps are written to \"/var/crash/core.%e.%p\"";
}

// A user namespace shows the child another pattern without touching the system.
void TestCrashReporter::foreignCorePatternIsStatedInTheNote()
{
    QFETCH(QByteArray, pattern);
    QFETCH(QString, statement);
    CrashTestFolder folder;
    const QString fakePattern = folder.root() + QStringLiteral("/core_pattern");
    QFile file(fakePattern);
    QVERIFY(file.open(QIODevice::WriteOnly));
    // The newline imitates the real file, which ends in one when read.
    file.write(pattern + '\n');
    file.close();
    QProcess probe;
    // A trial run of the same unshare options with a command that does nothing. If unshare is
    // missing or the system forbids user namespaces, the test is skipped instead of failing.
    probe.start(QStringLiteral("unshare"), {QStringLiteral("-Urm"), QStringLiteral("true")});
    if (!probe.waitForFinished(processTimeoutMs) || probe.exitStatus() != QProcess::NormalExit
        || probe.exitCode() != 0)
        QSKIP("unprivileged user namespaces are not available");
    // For "sh -c" the first argument after the script becomes $0, here the fake pattern file, and
    // the rest become "$@", the child's command line. The && keeps the child from running if the
    // mount failed. Without exec the shell would stay in between and turn the child's death by
    // signal into an ordinary exit code.
    const QString script = QStringLiteral("mount --bind \"$0\" /proc/sys/kernel/core_pattern "
                                          "&& exec \"$@\"");
    const ChildRun run = runChild(
        folder.root(),
        {QStringLiteral("sablonet-browser"), QStringLiteral("segv"), QStringLiteral("--no-dialog")},
        {QStringLiteral("unshare"), QStringLiteral("-Urm"), QStringLiteral("sh"),
         QStringLiteral("-c"), script, fakePattern});
    QCOMPARE(run.exitStatus, QProcess::CrashExit); // sh ran it with exec
    QVERIFY(monitorEnded(run.record));
    const QStringList archives = folder.archives();
    QCOMPARE(archives.size(), 1);
    const QString base = QFileInfo(run.sessionPath).completeBaseName();
    // The bind mount changes only what is read from the file; the kernel goes on using its real
    // pattern. Even so, a pattern that sends cores elsewhere must leave no dump in the archive.
    QVERIFY(!CrashTestFolder::archiveEntries(archives.first())
                 .contains(QStringLiteral("dumps/") + base + QStringLiteral(".dmp")));
    const QString note = QString::fromUtf8(CrashTestFolder::archiveFile(
        archives.first(), QStringLiteral("dumps/") + base + QStringLiteral(".dump-failed.txt")));
    QVERIFY2(note.contains(statement), qPrintable(note));
}

void TestCrashReporter::normalExitLeavesNothing()
{
    CrashTestFolder folder;
    const ChildRun run = runChild(folder.root(), {QStringLiteral("sablonet-browser"),
                                                  QStringLiteral("exit")});
    QCOMPARE(run.exitStatus, QProcess::NormalExit);
    // Read while the child ran: once it has exited, its monitor may already have cleaned up.
    QVERIFY(!run.record.isEmpty());
    // The record was read before the child exited, so its monitor id is still at hand although the
    // file may be gone by now.
    QVERIFY(monitorEnded(run.record));
    QVERIFY(folder.archives().isEmpty());
    QVERIFY(!QFileInfo::exists(run.sessionPath));
    // After a normal exit the emptied raw folder goes too, not just the session record.
    QVERIFY(!QFileInfo::exists(folder.rawFolder()));
}

void TestCrashReporter::sessionRecordDescribesTheRun()
{
    CrashTestFolder folder;
    // The role holds a space and a slash, which do not belong in a file name. The name uses
    // "a_b_c" while the record keeps "a b/c".
    const ChildRun run = runChild(folder.root(), {QStringLiteral("a b/c"), QStringLiteral("exit"),
                                                  QStringLiteral("--twice")});
    QCOMPARE(run.sessionCount, 1); // a second call changes nothing
    QVERIFY(monitorEnded(run.record));
    const QString pid = run.record.value(QStringLiteral("processId")).toString();
    // The name is built from the role, the process id and a further part after the second dash,
    // which is left unchecked here.
    QVERIFY(QFileInfo(run.sessionPath).fileName().startsWith(QStringLiteral("a_b_c-") + pid + "-"));
    QCOMPARE(run.record.value(QStringLiteral("role")).toString(), QStringLiteral("a b/c"));
    // Neither the version nor the workspace path is passed in by this test, so the expected values
    // have to match those that the child program sets itself.
    QCOMPARE(run.record.value(QStringLiteral("applicationVersion")).toString(),
             QStringLiteral("6.4.6110.4"));
    // The expected path is canonical, so links in the build path are resolved before the
    // comparison.
    QCOMPARE(run.record.value(QStringLiteral("executable")).toString(),
             QFileInfo(QStringLiteral(CRASHCHILD)).canonicalFilePath());
    QCOMPARE(run.record.value(QStringLiteral("workspacePath")).toString(),
             QStringLiteral("/tmp/workspace"));
    // The start time differs in each run, so only its format is checked.
    QVERIFY(QDateTime::fromString(run.record.value(QStringLiteral("startedUtc")).toString(),
                                  Qt::ISODateWithMs)
                .isValid());
    QVERIFY(run.record.value(QStringLiteral("monitorReady")).toBool());
    QCOMPARE(run.recordPermissions, 0600);
    QCOMPARE(CrashTestFolder::permissions(folder.crashFolder()), 0700);
}

void TestCrashReporter::unusableRootTurnsReportingOff()
{
    CrashTestFolder folder;
    const QString linked = folder.root() + QStringLiteral("/linked");
    // The link leads to a usable folder, so reporting has to be refused because of the link and
    // not because the target is missing.
    QVERIFY(QFile::link(folder.root(), linked));
    const ChildRun run = runChild(linked, {QStringLiteral("sablonet-browser"),
                                           QStringLiteral("exit")});
    // The child may print no path at all or one whose file was never made. Either way no record
    // may exist.
    QVERIFY(run.sessionPath.isEmpty() || !QFileInfo::exists(run.sessionPath));
    QVERIFY2(run.errors.contains(QStringLiteral("Crash reporter directory is unavailable:")),
             qPrintable(run.errors));
}

void TestCrashReporter::monitorRefusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<int>("exitCode");
    // Rows are built before the test's folder exists, so ROOT stands for its path and is replaced
    // in each argument once the folder is known.
    const QString raw = QStringLiteral("ROOT/crashlog/raw/");
    const QString pid = QString::number(CrashTestFolder::deadProcessId);
    const auto arguments = [&](const QString &parent, const QString &dump, const QString &session) {
        return QStringList{QStringLiteral("--parent-pid"), parent,
                           QStringLiteral("--domain-root"), QStringLiteral("ROOT"),
                           QStringLiteral("--dump-path"), dump,
                           QStringLiteral("--session-path"), session};
    };
    QTest::newRow("no parent") << arguments(QString(), raw + "run.dmp", raw + "run.json") << 2;
    QTest::newRow("parent 0") << arguments("0", raw + "run.dmp", raw + "run.json") << 2;
    // The dump must lie in the raw folder itself; one level up, though still inside the crash
    // folder, is refused.
    QTest::newRow("dump elsewhere")
        << arguments(pid, "ROOT/crashlog/run.dmp", raw + "run.json") << 2;
    // The suffix is compared with regard to case, so .DMP does not pass for .dmp.
    QTest::newRow("upper-case suffix") << arguments(pid, raw + "run.DMP", raw + "run.json") << 2;
    // Dump and session have to share one base name; "run" with "other" is refused.
    QTest::newRow("other session") << arguments(pid, raw + "run.dmp", raw + "other.json") << 2;
    // The paths are right, but the id is one less than the one the accepted row uses, so it does
    // not fit the session.
    QTest::newRow("other process")
        << arguments(QString::number(CrashTestFolder::deadProcessId - 1), raw + "run.dmp",
                     raw + "run.json")
        << 2;
    // Keeps seven of the eight arguments, so --session-path comes last and has no value.
    QTest::newRow("value missing at the end")
        << (arguments(pid, raw + "run.dmp", raw + "run.json").mid(0, 7)) << 2;
    // The form --name=value is accepted as well as a name followed by its value. This is the only
    // row that expects success.
    QTest::newRow("joined values")
        << QStringList{"--parent-pid=" + pid, "--domain-root=ROOT", "--dump-path=" + raw + "run.dmp",
                       "--session-path=" + raw + "run.json", "--no-dialog"}
        << 0;
}

void TestCrashReporter::monitorRefusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(int, exitCode);
    CrashTestFolder folder;
    folder.addSession(QStringLiteral("run"));
    arguments.replaceInStrings(QStringLiteral("ROOT"), folder.root());
    QCOMPARE(runMonitor(arguments), exitCode);
    // A refused call must leave the session untouched. An accepted one removes it, since the
    // session has no artifact to archive.
    QCOMPARE(QFileInfo::exists(folder.rawFolder() + QStringLiteral("/run.json")), exitCode != 0);
}

// A parent gone before its monitor attached still gets its note archived.
void TestCrashReporter::monitorArchivesWhatAGoneParentLeft()
{
    CrashTestFolder folder;
    // The session and its note are in place before the monitor starts, so the monitor meets a
    // process that is already gone.
    folder.addSession(QStringLiteral("run"));
    folder.addArtifact(QStringLiteral("run"), QStringLiteral(".dump-failed.txt"),
                       "The process ended with fatal signal 11 (SIGSEGV).\n");
    QCOMPARE(runMonitor(monitorArguments(folder, QStringLiteral("run"))), 0);
    const QStringList archives = folder.archives();
    QCOMPARE(archives.size(), 1);
    // The exit status of a parent that was gone is unknown.
    QCOMPARE(CrashTestFolder::archiveReport(archives.first()).value(QStringLiteral("exitCode")),
             QStringLiteral("0x00000103"));
}

// Builds a valid command line for a process that no longer exists. Both paths come from the same
// base, as the monitor refuses a dump and a session that differ in name.
QStringList TestCrashReporter::monitorArguments(const CrashTestFolder &folder,
                                               const QString &base)
{
    const QString raw = folder.rawFolder() + QLatin1Char('/');
    return {QStringLiteral("--parent-pid"), QString::number(CrashTestFolder::deadProcessId),
            QStringLiteral("--domain-root"), folder.root(),
            QStringLiteral("--dump-path"), raw + base + QStringLiteral(".dmp"),
            QStringLiteral("--session-path"), raw + base + QStringLiteral(".json"),
            QStringLiteral("--no-dialog")};
}

// Monitors of different processes share the raw folder through the lock.
void TestCrashReporter::concurrentMonitorsArchiveEachCrashOnce()
{
    CrashTestFolder folder;
    const QStringList bases{QStringLiteral("one"), QStringLiteral("two"), QStringLiteral("three")};
    for (const QString &base : bases) {
        folder.addSession(base);
        folder.addArtifact(base, QStringLiteral(".dump-failed.txt"), "note\n");
        folder.addArtifact(base, QStringLiteral(".dmp"), QByteArray(1 << 20, 'd'));
    }
    // A QProcess can be neither copied nor moved, so the vector holds pointers.
    std::vector<std::unique_ptr<QProcess>> monitors;
    // All monitors are started before the first is waited for. Waiting inside this loop would run
    // them one after another and never test the lock.
    for (const QString &base : bases) {
        monitors.push_back(std::make_unique<QProcess>());
        monitors.back()->start(QStringLiteral(CRASHCHILD),
                               QStringList{QStringLiteral("--norva-crash-monitor")}
                                   + monitorArguments(folder, base));
    }
    for (const auto &monitor : monitors) {
        QVERIFY(monitor->waitForFinished(processTimeoutMs));
        // Each monitor has to succeed, in whatever order they got the lock.
        QCOMPARE(monitor->exitCode(), 0);
    }
    QStringList artifacts;
    // The number of archives is left open, so the artifacts are gathered from all of them before
    // they are compared.
    for (const QString &archive : folder.archives()) {
        QVERIFY(CrashTestFolder::checksumFileMatches(archive));
        for (const QJsonValue crash :
             CrashTestFolder::archiveReport(archive).value(QStringLiteral("crashes")).toArray())
            artifacts << crash.toObject().value(QStringLiteral("artifact")).toString();
    }
    artifacts.sort();
    // Six names for three crashes with two files each. A crash archived twice would repeat a name
    // and a lost one would leave a gap. Sorting puts "three" before "two".
    QCOMPARE(artifacts, QStringList({"one.dmp", "one.dump-failed.txt", "three.dmp",
                                     "three.dump-failed.txt", "two.dmp", "two.dump-failed.txt"}));
    QVERIFY(!QFileInfo::exists(folder.rawFolder()));
    // No staging folder or temporary file may remain. The staging name starts with a dot, so it
    // would be missed without QDir::Hidden.
    QVERIFY(QDir(folder.crashFolder())
                .entryList({QStringLiteral(".staging-*"), QStringLiteral("*.tmp-*")},
                           QDir::AllEntries | QDir::Hidden)
                .isEmpty());
}

QTEST_GUILESS_MAIN(TestCrashReporter)
#include "tst_crashreporter.moc"
