/*
 * Drives ExifToolProcess with the real exiftool and with a Python script whose behaviour an
 * environment variable selects, to cover wrong ids, hangs and early exits. Tests that look at
 * answers call record() first, which collects them in m_completions, then send commands and let
 * the event loop run until the expected number has arrived. Refused, dropped or timed-out commands
 * show up instead in return values, log messages, errorString() and droppedCommands().
 */
#include "exiftool/exiftoolprocess.h"

#include <QRegularExpression>
#include <QSignalSpy>
#include <QTest>

namespace {

const QString FakeExifTool = QStringLiteral(TESTDATA_DIR "/fake-exiftool.py");

// Holds what one cmdCompleted signal carried, without its second argument, so that a test can
// compare it after the event loop has run.
struct Completion
{
    int id;
    QByteArray output;
    QByteArray error;
};

} // namespace

class TestExifToolProcess : public QObject
{
    Q_OBJECT

private slots:
    // Runs first: the first command of the program carries id 1.
    void firstCommandCarriesIdOne();
    void framing_data();
    void framing();
    void commandsRunOneAtATime();
    void lineBreakRefused();
    void carriageReturnsRemoved();
    void syncErrorDropsTheCommand();
    void hungChildIsStoppedAndRestarted();
    void exitBeforeAnswerDropsCommands();
    void missingProgram();
    void terminateEndsNormally();

private:
    void useFake(ExifToolProcess &process, const QByteArray &mode);
    void record(ExifToolProcess &process);

    QList<Completion> m_completions;
};

// Call this before start(): the mode is set in the environment of the test itself, and a child
// gets its environment when it is started. The value stays set after the test, until the next call
// replaces it.
void TestExifToolProcess::useFake(ExifToolProcess &process, const QByteArray &mode)
{
    qputenv("FAKE_EXIFTOOL_MODE", mode);
    process.setProgram(FakeExifTool, QStringLiteral("python3"));
}

void TestExifToolProcess::record(ExifToolProcess &process)
{
    // QTest runs all test functions on one object, so the answers of an earlier test would
    // otherwise be counted here. The connection needs no undoing, as it ends with the process
    // object.
    m_completions.clear();
    connect(&process, &ExifToolProcess::cmdCompleted, this,
            [this](int id, int, const QByteArray &output, const QByteArray &error) {
                m_completions.append({id, output, error});
            });
}

void TestExifToolProcess::firstCommandCarriesIdOne()
{
    // Framing takes the id as a parameter and uses none up, so the sendCommand() below still gets
    // 1. Ids are padded to ten digits.
    QCOMPARE(ExifToolProcess::frameCommand(1, {"-ver"}),
             QByteArray("-ver\n-echo1\n{await0000000001}\n-echo2\n{await0000000001}\n"
                        "-echo4\n{ready}\n-execute\n"));
    ExifToolProcess process;
    process.setProgram(QStringLiteral("exiftool"));
    record(process);
    // Queued until exiftool runs.
    QCOMPARE(process.sendCommand({"-ver"}), 1);
    process.start();
    QVERIFY(process.waitForStarted(5000));
    QTRY_COMPARE_WITH_TIMEOUT(m_completions.size(), 1, 20000);
    QCOMPARE(m_completions.first().id, 1);
    // Accepts a bare version number with one line feed, such as "12.40\n"; a leftover marker or a
    // carriage return would fail the match. The output is printed on failure.
    QVERIFY2(QRegularExpression("^\\d+\\.\\d+\\n$")
                 .match(QString::fromUtf8(m_completions.first().output))
                 .hasMatch(),
             m_completions.first().output.constData());
}

void TestExifToolProcess::framing_data()
{
    QTest::addColumn<QByteArrayList>("arguments");
    QTest::addColumn<bool>("readyOnOutput");
    // The flag tells whether {ready} must also be requested on the output channel. exiftool prints
    // it there by itself after -execute, but not when it is quiet, and -T implies -q.
    QTest::newRow("json") << QByteArrayList{"-json", "-G0", "/data/a.jpg"} << false;
    QTest::newRow("table") << QByteArrayList{"-T", "/data/a.jpg"} << true;
    QTest::newRow("quiet") << QByteArrayList{"-q", "/data/a.jpg"} << true;
    QTest::newRow("quiet in capitals") << QByteArrayList{"-QUIET", "/data/a.jpg"} << true;
    QTest::newRow("table spelt out") << QByteArrayList{"-Table", "/data/a.jpg"} << true;
    // The option -t does not imply -q, so for T the case matters, whereas -QUIET counts like -q.
    QTest::newRow("small t") << QByteArrayList{"-t", "/data/a.jpg"} << false;
    // "-T" inside a path sets the flag as well: the match is not limited to the start of an
    // argument.
    QTest::newRow("in a file name") << QByteArrayList{"/data/My-Trip.jpg"} << true;
}

void TestExifToolProcess::framing()
{
    QFETCH(QByteArrayList, arguments);
    QFETCH(bool, readyOnOutput);
    const QByteArray text = ExifToolProcess::frameCommand(42, arguments);
    // The error channel gets its {ready} through -echo4 in both cases. For {"-T", "/data/a.jpg"}
    // the tail begins with "-echo3\n{ready}\n"; for {"-t", "/data/a.jpg"} it begins with -echo4.
    const QByteArray tail = QByteArray(readyOnOutput ? "-echo3\n{ready}\n" : "")
                            + "-echo4\n{ready}\n-execute\n";
    QCOMPARE(text, arguments.join('\n') + "\n-echo1\n{await0000000042}\n"
                       "-echo2\n{await0000000042}\n" + tail);
}

void TestExifToolProcess::commandsRunOneAtATime()
{
    ExifToolProcess process;
    process.setProgram(QStringLiteral("exiftool"));
    record(process);
    process.start();
    QVERIFY(process.waitForStarted(5000));
    // "-echo3" and "-echo4" print after processing, inside the answer.
    const int first = process.sendCommand({"-echo3", "alpha"});
    // This command writes to both channels, so its completion has to join the output and the error
    // text that belong to the same id.
    const int second = process.sendCommand({"-echo3", "beta", "-echo4", "on error"});
    const int third = process.sendCommand({"-ver"});
    // Ids are given out when a command is sent, not when it runs, so three sends in a row get
    // consecutive ids. 0 would mean a refused command.
    QVERIFY(first > 0 && second == first + 1 && third == second + 1);
    QTRY_COMPARE_WITH_TIMEOUT(m_completions.size(), 3, 20000);
    QCOMPARE(m_completions.at(0).id, first);
    QCOMPARE(m_completions.at(0).output, QByteArray("alpha\n"));
    QCOMPARE(m_completions.at(1).id, second);
    QCOMPARE(m_completions.at(1).output, QByteArray("beta\n"));
    QCOMPARE(m_completions.at(1).error, QByteArray("on error\n"));
    QCOMPARE(m_completions.at(2).id, third);
}

void TestExifToolProcess::lineBreakRefused()
{
    ExifToolProcess process;
    process.setProgram(QStringLiteral("exiftool"));
    record(process);
    process.start();
    QVERIFY(process.waitForStarted(5000));
    // The expected warning has to be announced before the call that logs it, once for each refused
    // command; the test also fails if the warning does not come.
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused an argument holding a line"));
    // exiftool reads one argument per line, so "one\n-ver" would reach it as two arguments, the
    // second an option of its own. 0 is never a valid id and marks the refusal.
    QCOMPARE(process.sendCommand({"-echo3", "one\n-ver"}), 0);
    QTest::ignoreMessage(QtWarningMsg, QRegularExpression("refused an argument holding a line"));
    // A single carriage return is refused too, even within a file name.
    QCOMPARE(process.sendCommand({"/data/a\r.jpg"}), 0);
    QVERIFY(process.errorString().contains("line break"));
    // Nothing of the refused commands reached exiftool.
    const int id = process.sendCommand({"-echo3", "clean"});
    QTRY_COMPARE_WITH_TIMEOUT(m_completions.size(), 1, 20000);
    QCOMPARE(m_completions.first().id, id);
    QCOMPARE(m_completions.first().output, QByteArray("clean\n"));
}

void TestExifToolProcess::carriageReturnsRemoved()
{
    ExifToolProcess process;
    useFake(process, "crlf");
    record(process);
    process.start();
    QVERIFY(process.waitForStarted(5000));
    const int id = process.sendCommand({"-T"});
    QTRY_COMPARE_WITH_TIMEOUT(m_completions.size(), 1, 20000);
    QCOMPARE(m_completions.first().id, id);
    // Both channels are compared with plain line feeds; the argument "-T" comes back in the text,
    // which shows that it reached the child.
    QCOMPARE(m_completions.first().output, QByteArray("first line\nsecond line -T\n"));
    QCOMPARE(m_completions.first().error, QByteArray("a warning\n"));
}

void TestExifToolProcess::syncErrorDropsTheCommand()
{
    ExifToolProcess process;
    useFake(process, "wrong-id");
    record(process);
    process.start();
    QVERIFY(process.waitForStarted(5000));
    // The id of the output channel may be negative in this message, since a channel without a
    // marker reports -1.
    QTest::ignoreMessage(QtCriticalMsg,
                         QRegularExpression("^ZExifToolProcess::readOutput: Sync error between "
                                            "CmdID\\(\\d+\\), outChannel\\(-?\\d+\\) and "
                                            "errChannel\\(\\d+\\)$"));
    // The dropped command emits no completion, so the first one recorded already belongs to
    // "kept". This shows that the queue goes on after a sync error.
    process.sendCommand({"dropped"});
    const int id = process.sendCommand({"kept"});
    QTRY_COMPARE_WITH_TIMEOUT(m_completions.size(), 1, 20000);
    QCOMPARE(m_completions.first().id, id);
    QVERIFY(m_completions.first().output.endsWith("second line kept\n"));
}

void TestExifToolProcess::hungChildIsStoppedAndRestarted()
{
    ExifToolProcess process;
    useFake(process, "hang");
    process.setCommandTimeout(300);
    record(process);
    // Both spies are connected before start(), so that no early signal is missed.
    QSignalSpy errors(&process, &ExifToolProcess::errorOccurred);
    QSignalSpy finished(&process, &ExifToolProcess::finished);
    process.start();
    QVERIFY(process.waitForStarted(5000));
    // Kept for the comparison after the restart, where a different id proves that a new child is
    // running.
    const qint64 hungPid = process.processId();
    QTest::ignoreMessage(QtWarningMsg,
                         "ExifToolProcess: exiftool did not answer within 300 ms - stopping it");
    process.sendCommand({"never answered"});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    // A child stopped after the timeout ends as CrashExit, yet errorOccurred is emitted just once,
    // and errorString() still names the timeout after the child has gone.
    QCOMPARE(finished.first().at(1).value<QProcess::ExitStatus>(), QProcess::CrashExit);
    QCOMPARE(errors.size(), 1);
    QCOMPARE(process.errorString(), QString("exiftool did not answer within 300 ms"));
    QCOMPARE(process.droppedCommands(), 1);
    QVERIFY(m_completions.isEmpty());

    // The same object is started again. The new mode reaches only the new child, which is why it
    // is set before start().
    useFake(process, "crlf");
    // With 300 ms a slow answer from the new child could pass for another hang.
    process.setCommandTimeout(10000);
    process.start();
    QVERIFY(process.waitForStarted(5000));
    QVERIFY(process.processId() != hungPid);
    const int id = process.sendCommand({"again"});
    QTRY_COMPARE_WITH_TIMEOUT(m_completions.size(), 1, 20000);
    QCOMPARE(m_completions.first().id, id);
}

void TestExifToolProcess::exitBeforeAnswerDropsCommands()
{
    ExifToolProcess process;
    useFake(process, "exit");
    QSignalSpy finished(&process, &ExifToolProcess::finished);
    process.start();
    QVERIFY(process.waitForStarted(5000));
    process.sendCommand({"first"});
    process.sendCommand({"second"});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    // The child itself ends normally; what makes this an error are the commands still waiting. The
    // running and the queued one both count as dropped, which gives 2.
    QCOMPARE(finished.first().at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
    QCOMPARE(process.droppedCommands(), 2);
    QCOMPARE(process.errorString(), QString("exiftool exited before answering"));
}

void TestExifToolProcess::missingProgram()
{
    ExifToolProcess process;
    process.setProgram(QStringLiteral("/nonexistent/exiftool"));
    QSignalSpy errors(&process, &ExifToolProcess::errorOccurred);
    process.start();
    // Compared without running the event loop, so start() has to report the failure before it
    // returns.
    QCOMPARE(errors.size(), 1);
    QCOMPARE(errors.first().first().value<QProcess::ProcessError>(), QProcess::FailedToStart);
    QCOMPARE(process.state(), QProcess::NotRunning);
    QVERIFY(!process.waitForStarted(100));
    QVERIFY(process.errorString().contains("/nonexistent/exiftool"));
    // locate() gives an empty string for a path that does not exist and turns a bare program name
    // into an absolute path.
    QVERIFY(ExifToolProcess::locate("/nonexistent/exiftool").isEmpty());
    QVERIFY(ExifToolProcess::locate("exiftool").startsWith('/'));
}

void TestExifToolProcess::terminateEndsNormally()
{
    ExifToolProcess process;
    process.setProgram(QStringLiteral("exiftool"));
    QSignalSpy finished(&process, &ExifToolProcess::finished);
    process.start();
    QVERIFY(process.waitForStarted(5000));
    process.terminate();
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 10000);
    // Ending on request with no command pending gives exit code 0 and NormalExit, unlike the stop
    // after a timeout.
    QCOMPARE(finished.first().at(0).toInt(), 0);
    QCOMPARE(finished.first().at(1).value<QProcess::ExitStatus>(), QProcess::NormalExit);
    QCOMPARE(process.droppedCommands(), 0);
}

QTEST_GUILESS_MAIN(TestExifToolProcess)
#include "tst_exiftoolprocess.moc"
