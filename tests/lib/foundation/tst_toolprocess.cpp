#include "database/responsedump/responsescript.h"
#include "exiftool/exiftoolprocess.h"
#include "foundation/toolprocess.h"
#include "sevenzip/sevenzipprocess.h"
#include "timestamping/timestamptool.h"

#include "inheriteddescriptorprobe.h"

#include <QCoreApplication>
#include <QSettings>
#include <QSignalSpy>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <unistd.h>

namespace {

using Start = std::function<void(const QString &program)>;

void startDirectly(const QString &program)
{
    ToolProcess process;
    process.start(program, {});
    QVERIFY(process.waitForFinished());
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
    QVERIFY(process.waitForStarted());
    QVERIFY(process.waitForFinished());
}

void startResponseScript(const QString &program)
{
    QSettings settings;
    settings.setValue(ResponseScript::SettingsGroup + '/' + ResponseScript::InterpreterKey,
                      program);
    int exitCode = -1;
    ResponseScript(QStringLiteral("response.py"), [] { return false; })
        .run({}, [&](int code, const QString &, const QByteArray &) { exitCode = code; },
             [](const QString &, const QByteArray &) {});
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
    void childSetupRunsBeforeProgram();

private:
    QTemporaryDir m_dir;
};

void TestToolProcess::initTestCase()
{
    QStandardPaths::setTestModeEnabled(true);
    QVERIFY(m_dir.isValid());
}

// Every library path that starts an outside tool, while this program holds a
// socket and a database file that are not close-on-exec.
void TestToolProcess::childHoldsOnlyStandardDescriptors_data()
{
    QTest::addColumn<Start>("start");
    QTest::newRow("tool process") << Start(startDirectly);
    QTest::newRow("7-Zip") << Start(startSevenZip);
    QTest::newRow("openssl") << Start(startOpenSsl);
    QTest::newRow("exiftool") << Start(startExifTool);
    QTest::newRow("response script") << Start(startResponseScript);
}

void TestToolProcess::childHoldsOnlyStandardDescriptors()
{
    QFETCH(Start, start);
    const InheritedDescriptorProbe probe(m_dir.path());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    start(probe.tool());
    QVERIFY(probe.recorded());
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
    QVERIFY(!process.waitForStarted());
    QCOMPARE(errors.count(), 1);
    QCOMPARE(errors.first().first().value<QProcess::ProcessError>(), QProcess::FailedToStart);

    const SevenZipProcess::Result result = SevenZipProcess(missing).run({"l"}, QString());
    QVERIFY(!result.started);
    QVERIFY2(result.error.startsWith(QStringLiteral("Could not start")), qPrintable(result.error));
}

// A set-up of the caller's still runs, and a failing one keeps the program from
// running.
void TestToolProcess::childSetupRunsBeforeProgram()
{
    const InheritedDescriptorProbe probe(m_dir.path());
    QVERIFY2(probe.error().isEmpty(), qPrintable(probe.error()));
    ToolProcess process;
    process.setChildSetup([] { ::_exit(42); });
    process.start(probe.tool(), {});
    QVERIFY(process.waitForFinished());
    QCOMPARE(process.exitCode(), 42);
    QVERIFY(!probe.recorded());
}

QTEST_GUILESS_MAIN(TestToolProcess)
#include "tst_toolprocess.moc"
