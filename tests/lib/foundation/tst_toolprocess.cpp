/*
 * Starts helper programs through each library route listed in the table and checks that the child
 * gets no descriptors beyond the standard ones. An `InheritedDescriptorProbe` supplies the program
 * to start and reads back what that program recorded. The other slots cover what must keep working
 * around this: reporting a failed start, detached starts with their settings, and a child set-up
 * of the caller's. They share one temporary folder.
 */
#include "database/responsedump/responsescript.h"
#include "exiftool/exiftoolprocess.h"
#include "foundation/toolprocess.h"
#include "sevenzip/sevenzipprocess.h"
#include "timestamping/timestamptool.h"

#include "inheriteddescriptorprobe.h"
#include "testfiles.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <unistd.h>

namespace {

using Start = std::function<void(const QString &program)>;

// The `start...` helpers have one signature so that they fit the `Start` column. A failed
// `QVERIFY` returns only from the helper; the calling slot goes on to its own checks.
void startDirectly(const QString &program)
{
    ToolProcess process;
    process.start(program, {});
    QVERIFY(process.waitForFinished());
}

// Returns once the program is launched. Nothing waits for its end, which is why the caller polls
// for the record.
void startDetachedly(const QString &program)
{
    ToolProcess process;
    process.setProgram(program);
    QVERIFY2(process.startDetached(), qPrintable(process.errorString()));
}

void startSevenZip(const QString &program)
{
    const SevenZipProcess::Result result = SevenZipProcess(program).run({"l"}, QString());
    QVERIFY2(result.ok, qPrintable(result.error));
}

void startOpenSsl(const QString &program)
{
    QVERIFY(TimestampTool::run(program, {"ts"}, QString(), [] { return false; }).waited);
}

void startExifTool(const QString &program)
{
    ExifToolProcess process;
    process.setProgram(program);
    process.start();
    // `start()` only begins the launch. Waiting for it separately tells a program that never
    // started from one that did not finish.
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForFinished());
}

void startResponseScript(const QString &program)
{
    // `ResponseScript` gets its interpreter from the settings, so the probe's program is entered
    // there and is started in its place.
    QSettings settings;
    settings.setValue(ResponseScript::SettingsGroup + '/' + ResponseScript::InterpreterKey,
                      program);
    // Stays -1 if the finish callback never runs, so the comparison with 0 also proves that it was
    // called.
    int exitCode = -1;
    ResponseScript(QStringLiteral("response.py"), [] { return false; })
        .run({}, [&](int code, const QString &, const QByteArray &) { exitCode = code; },
             [](const QString &, const QByteArray &) {});
    // Removed before the check, because a failing `QCOMPARE` returns at once and would leave the
    // probe set as interpreter.
    settings.remove(ResponseScript::SettingsGroup);
    QCOMPARE(exitCode, 0);
}

} // namespace

class TestToolProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void childHoldsOnlyStandardDescriptors_data();
    void childHoldsOnlyStandardDescriptors();
    void missingProgramFailsToStart();
    void detachedStartTakesWhatWasSet();
    void childSetupRunsBeforeProgram();

private:
    // Shared by the slots and deleted with its contents when the test object goes.
    QTemporaryDir m_dir;
};

void TestToolProcess::initTestCase()
{
    // Sends the writable standard locations to test folders, away from the user's own data.
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

// Every library path that starts an outside tool, while this program holds a
// socket and a database file that are not close-on-exec.
void TestToolProcess::childHoldsOnlyStandardDescriptors_data()
{
    QTest::addColumn<Start>("start");
    // The explicit `Start(...)` is needed: a table cell must have exactly the column's type, and a
    // bare function would be stored as a function pointer.
    QTest::newRow("tool process") << Start(startDirectly);
    QTest::newRow("detached tool process") << Start(startDetachedly);
    QTest::newRow("7-Zip") << Start(startSevenZip);
    QTest::newRow("openssl") << Start(startOpenSsl);
    QTest::newRow("exiftool") << Start(startExifTool);
    QTest::newRow("response script") << Start(startResponseScript);
}

void TestToolProcess::childHoldsOnlyStandardDescriptors()
{
    QFETCH(Start, start);
    // Made anew for each row and kept alive through the start, since its open descriptors are what
    // the child could inherit.
    const InheritedDescriptorProbe probe(m_dir.path());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    start(probe.tool());
    // A detached tool's record is written after the start returned.
    QTRY_VERIFY(probe.recorded());
    QCOMPARE(probe.inherited(), QStringList());
}

// The child reports a failed exec through QProcess's own pipe, which the
// sealing must leave working.
void TestToolProcess::missingProgramFailsToStart()
{
    const QString missing = m_dir.filePath(QStringLiteral("no-such-tool"));
    ToolProcess process;
    QSignalSpy errors(&process, &QProcess::errorOccurred);
    process.start(missing, {});
    // The missing file shows up only when the child tries to exec it, so the failure arrives here
    // and not from `start()`.
    QVERIFY(!process.waitForStarted());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<QProcess::ProcessError>(), QProcess::FailedToStart);

    const SevenZipProcess::Result result = SevenZipProcess(missing).run({"l"}, QString());
    QVERIFY(!result.started);
    QVERIFY2(result.error.startsWith(QStringLiteral("Could not start")), qPrintable(result.error));
}

// Folder, arguments and environment as set, in a session of its own; a
// program that cannot run is reported.
void TestToolProcess::detachedStartTakesWhatWasSet()
{
    const QString folder = m_dir.filePath(QStringLiteral("detached folder"));
    QVERIFY(QDir().mkpath(folder));
    const QString tool = m_dir.filePath(QStringLiteral("detached-tool.sh"));
    // The script writes to a temporary name and renames it, so that `record` is complete as soon
    // as it exists. Field 6 of /proc/PID/stat is the session id. Fields are cut at blanks and the
    // second one is the program's name, so a blank in the script's file name would shift the
    // count.
    QVERIFY(writeFile(tool, "#!/bin/sh\n"
                            "{ pwd; echo \"$#:$1|$2\"; echo \"$DETACHED_VALUE\"; "
                            "cut -d' ' -f6 /proc/$$/stat; } > record.tmp; mv record.tmp record\n"));
    QVERIFY(QFile::setPermissions(tool, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    // Starts out empty, so the child sees only what is inserted here. PATH is copied because the
    // script calls `cut` and `mv`.
    QProcessEnvironment environment;
    environment.insert(QStringLiteral("DETACHED_VALUE"), QStringLiteral("as set"));
    environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
    ToolProcess process;
    process.setProgram(tool);
    // The blank in the first argument shows that arguments are passed unsplit: the script must
    // count 2, not 3.
    process.setArguments({QStringLiteral("a b"), QStringLiteral("c")});
    process.setWorkingDirectory(folder);
    process.setProcessEnvironment(environment);

    QVERIFY2(process.startDetached(), qPrintable(process.errorString()));
    const QString record = QDir(folder).filePath(QStringLiteral("record"));
    QTRY_VERIFY(QFile::exists(record));
    const QList<QByteArray> lines = readFile(record).split('\n');
    QCOMPARE(lines.value(0), QFile::encodeName(folder));
    QCOMPARE(lines.value(1), QByteArray("2:a b|c"));
    QCOMPARE(lines.value(2), QByteArray("as set"));
    // Equal ids would mean that the tool still belongs to the test's own session.
    QVERIFY(lines.value(3).toLongLong() != qint64(::getsid(0)));

    // The same object is used again with only the program changed, so the earlier success must not
    // hide this failure.
    process.setProgram(m_dir.filePath(QStringLiteral("no-such-tool")));
    QVERIFY(!process.startDetached());
    QVERIFY2(process.errorString().contains(QStringLiteral("No such file")),
             qPrintable(process.errorString()));
}

// A set-up of the caller's still runs, and a failing one keeps the program from
// running.
void TestToolProcess::childSetupRunsBeforeProgram()
{
    const InheritedDescriptorProbe probe(m_dir.path());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    ToolProcess process;
    // Runs in the child before the program is loaded. `_exit()` ends it without exit handlers or
    // flushing buffers copied from the parent, and 42 shows that the exit came from here.
    process.setChildSetup([] { ::_exit(42); });
    process.start(probe.tool(), {});
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 42);
    // No polling needed: the child has already ended, so a record would exist by now.
    QVERIFY(!probe.recorded());
}

QTEST_GUILESS_MAIN(TestToolProcess)
#include "tst_toolprocess.moc"
