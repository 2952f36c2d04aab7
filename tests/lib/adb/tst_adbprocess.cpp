/*
 * Runs AdbProcess against the real adb, a script with canned output and one that hangs, and
 * compares the exact sequence of results it reports. Program and time-out reach it through
 * QSettings, which init clears before each test, so a test that sets neither gets the defaults.
 * The canned script's arguments and output pass through two files whose paths initTestCase puts in
 * the environment. Most tests go through run, which connects, executes and waits for a final
 * report; those that look at a running command connect by themselves.
 */
#include "adb/adbprocess.h"
#include "adbserver.h"

#include <QDir>
#include <QFile>
#include <QRegularExpression>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using qsc::AdbProcess;
using Results = QList<AdbProcess::ADB_EXEC_RESULT>;

namespace {

const QString CannedAdb = QStringLiteral(TESTDATA_DIR "/canned-adb.sh");
const QString HangingAdb = QStringLiteral(TESTDATA_DIR "/hanging-adb.sh");
constexpr int CommandTimeoutMs = 30000;
// One start, then one end. Tests compare the whole list, so a missing or repeated report fails as
// well.
const Results Succeeded{AdbProcess::AdbStarted, AdbProcess::AdbSucceeded};

// Whether a process runs whose command line holds the word.
bool processRunsWith(const QByteArray &word)
{
    // Entries that are no process have no cmdline file, and a process may end after the listing;
    // both fail to open and are skipped.
    const QStringList pids = QDir(QStringLiteral("/proc")).entryList(QDir::Dirs);
    for (const QString &pid : pids) {
        QFile commandLine(QStringLiteral("/proc/%1/cmdline").arg(pid));
        // The kernel separates arguments with NUL bytes, so only a whole argument matches:
        // "destruction-12" is not found in "destruction-123".
        if (commandLine.open(QIODevice::ReadOnly) && commandLine.readAll().split('\0').contains(word))
            return true;
    }
    return false;
}

void useProgram(const QString &program)
{
    // Other QSettings objects in this process see the value at once, without a sync.
    QSettings().setValue(AdbProcess::SettingsGroup + "/" + AdbProcess::ProgramKey, program);
}

// Takes a QVariant so that a test can store text or nonsense as well as a number.
void useTimeout(const QVariant &milliseconds)
{
    QSettings().setValue(AdbProcess::SettingsGroup + "/" + AdbProcess::TimeoutKey, milliseconds);
}

QRegularExpression timeoutWarning(const QString &command)
{
    // Escaped because a bare dot in "a.b" would match any character. The number of milliseconds is
    // left open.
    return QRegularExpression(QStringLiteral("^AdbProcess: adb %1 did not end within \\d+ ms")
                                  .arg(QRegularExpression::escape(command)));
}

} // namespace

// The real adb runs against a server of the test's own: its port and its keys
// (under HOME) are the test's, so no other adb user on the machine is touched.
class TestAdbProcess : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();

    void outcomes_data();
    void outcomes();
    void devicesWithoutDeviceListsNone();
    void serialGoesInFront_data();
    void serialGoesInFront();
    void busyWhileRunningAndRefusesAnother();
    void destructionEndsTheCommand();
    void timeoutSetting_data();
    void timeoutSetting();
    void hangingCommandEndsAtItsTimeout();
    void commandWithoutTimeLimitOutlastsIt();
    void deviceSerials_data();
    void deviceSerials();

private:
    // Runs one command to its last report; the reports in order.
    Results run(AdbProcess &process, const QString &serial, const QStringList &arguments);
    QStringList argumentsSeenByCannedAdb() const;
    bool writeCannedOutput(const QByteArray &output) const;

    // Made in initTestCase, not in a constructor, so that a server that fails to start is reported
    // as a test failure.
    std::unique_ptr<AdbServer> m_adb;
    QTemporaryDir m_settings;
    QTemporaryDir m_canned;
};

void TestAdbProcess::initTestCase()
{
    QVERIFY(m_settings.isValid() && m_canned.isValid());
    // Must come before the first QSettings object, since existing ones keep their path. Without it
    // init would remove the group from the user's real settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    m_adb = std::make_unique<AdbServer>();
    QVERIFY2(m_adb->isValid(), qPrintable(m_adb->error()));
    // Child processes inherit the environment, which is how the script learns both paths.
    qputenv("CANNED_ADB_ARGUMENTS", QFile::encodeName(m_canned.filePath("arguments")));
    qputenv("CANNED_ADB_OUTPUT", QFile::encodeName(m_canned.filePath("output")));
}

void TestAdbProcess::cleanupTestCase()
{
    // Stopped explicitly, so that a failure to stop shows up with its message.
    QVERIFY2(m_adb->stop(), qPrintable(m_adb->error()));
}

void TestAdbProcess::init()
{
    // Runs before every data row too. Otherwise the program set by one row of outcomes would still
    // apply in the next test.
    QSettings().remove(AdbProcess::SettingsGroup);
}

Results TestAdbProcess::run(AdbProcess &process, const QString &serial,
                            const QStringList &arguments)
{
    Results results;
    // Connected before execute, so that a report made during that call is counted too.
    connect(&process, &AdbProcess::adbProcessResult, this,
            [&results](AdbProcess::ADB_EXEC_RESULT result) { results.append(result); });
    if (!process.execute(serial, arguments))
        return results;
    // AdbStarted is the only report that does not end a command: {AdbNotStarted} is complete at
    // once, {AdbStarted} waits for more.
    const auto ended = [&] {
        return !results.isEmpty() && results.last() != AdbProcess::AdbStarted;
    };
    // Running out of time only warns here; the returned list then lacks its end and the caller's
    // comparison fails.
    if (!QTest::qWaitFor(ended, CommandTimeoutMs))
        qWarning() << "no end reported for" << arguments;
    // The lambda refers to the local list, so it must be gone before the return. A second run on
    // the same process would otherwise write to a dead list.
    process.disconnect(this);
    return results;
}

QStringList TestAdbProcess::argumentsSeenByCannedAdb() const
{
    QFile file(m_canned.filePath("arguments"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    // Reads one argument per line, so expected lists must not hold empty arguments or arguments
    // with line breaks.
    return QString::fromUtf8(file.readAll()).split('\n', Qt::SkipEmptyParts);
}

bool TestAdbProcess::writeCannedOutput(const QByteArray &output) const
{
    QFile file(m_canned.filePath("output"));
    // Not opened in text mode, so CR LF and control bytes stay as given. The file is closed on
    // return, before a command starts.
    return file.open(QIODevice::WriteOnly) && file.write(output) == output.size();
}

void TestAdbProcess::outcomes_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<Results>("expected");

    // An empty program leaves the setting untouched, so these rows run the default adb.
    QTest::newRow("listing") << QString() << QStringList{"devices"} << Succeeded;
    QTest::newRow("unknown command") << QString() << QStringList{"no-such-command"}
                                     << Results{AdbProcess::AdbStarted, AdbProcess::AdbFailed};
    // A program that cannot be started gives AdbNotStarted alone, with no AdbStarted before it.
    QTest::newRow("missing program")
        << m_canned.filePath("no-such-adb") << QStringList{"devices"}
        << Results{AdbProcess::AdbNotStarted};
    QTest::newRow("program not executable")
        << QStringLiteral(TESTDATA_DIR "/not-executable") << QStringList{"devices"}
        << Results{AdbProcess::AdbNotStarted};
}

void TestAdbProcess::outcomes()
{
    QFETCH(QString, program);
    QFETCH(QStringList, arguments);
    QFETCH(Results, expected);
    if (!program.isEmpty())
        useProgram(program);

    AdbProcess process;
    QCOMPARE(run(process, QString(), arguments), expected);
    // The object must be free again after every outcome, a failed start included.
    QVERIFY(!process.isBusy());
}

void TestAdbProcess::devicesWithoutDeviceListsNone()
{
    AdbProcess process;
    QCOMPARE(run(process, QString(), {"devices"}), Succeeded);
    QVERIFY2(process.standardOutput().startsWith("List of devices attached"),
             process.standardOutput().constData());
    // The heading line must not be taken for a device.
    QCOMPARE(process.deviceSerials(), QStringList());
}

void TestAdbProcess::serialGoesInFront_data()
{
    QTest::addColumn<QString>("serial");
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("expected");

    // An empty serial adds no "-s" at all, rather than "-s" with an empty value.
    QTest::newRow("no serial") << QString() << QStringList{"devices"} << QStringList{"devices"};
    QTest::newRow("serial") << QStringLiteral("emulator-5554") << QStringList{"uninstall", "a.b"}
                            << QStringList{"-s", "emulator-5554", "uninstall", "a.b"};
    // Each element reaches adb whole: no shell splits or interprets it.
    QTest::newRow("shell characters")
        << QStringLiteral("R58 $(id)") << QStringList{"shell", "echo a; touch x"}
        << QStringList{"-s", "R58 $(id)", "shell", "echo a; touch x"};
}

void TestAdbProcess::serialGoesInFront()
{
    QFETCH(QString, serial);
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, expected);
    useProgram(CannedAdb);
    QVERIFY(writeCannedOutput(QByteArray()));

    AdbProcess process;
    QCOMPARE(run(process, serial, arguments), Succeeded);
    // The first comparison checks what the object says it ran, the second what the script really
    // received.
    QCOMPARE(process.arguments(), expected);
    QCOMPARE(argumentsSeenByCannedAdb(), expected);
}

void TestAdbProcess::busyWhileRunningAndRefusesAnother()
{
    AdbProcess process;
    Results results;
    connect(&process, &AdbProcess::adbProcessResult, this,
            [&results](AdbProcess::ADB_EXEC_RESULT result) { results.append(result); });
    QVERIFY(!process.isBusy());
    // With no device attached this waits until it is ended.
    QVERIFY(process.execute(QString(), {"wait-for-device"}));
    // Busy as soon as execute returns, before the start report is awaited.
    QVERIFY(process.isBusy());
    QTRY_COMPARE_WITH_TIMEOUT(results, Results{AdbProcess::AdbStarted}, CommandTimeoutMs);
    QVERIFY(process.isBusy());

    // A refused command must leave the running one's arguments alone; "-s other devices" would
    // show that it had replaced them.
    QVERIFY(!process.execute(QStringLiteral("other"), {"devices"}));
    QCOMPARE(process.arguments(), QStringList{"wait-for-device"});

    process.kill();
    // A killed command counts as failed. The inner parentheses keep the macro from splitting the
    // list at its comma.
    QTRY_COMPARE_WITH_TIMEOUT(results, (Results{AdbProcess::AdbStarted, AdbProcess::AdbFailed}),
                              CommandTimeoutMs);
    QVERIFY(!process.isBusy());
}

void TestAdbProcess::destructionEndsTheCommand()
{
    // The serial marks this test's own adb among the machine's processes.
    const QByteArray serial = "destruction-" + QByteArray::number(QCoreApplication::applicationPid());
    // Ended by its owner, not left to QProcess, which only warns and kills.
    QTest::failOnWarning(QRegularExpression(QStringLiteral("Destroyed while process")));
    // Declared outside the block so that it outlives the process and can be checked after the
    // destructor has run.
    Results results;
    {
        AdbProcess process;
        connect(&process, &AdbProcess::adbProcessResult, this,
                [&results](AdbProcess::ADB_EXEC_RESULT result) { results.append(result); });
        QVERIFY(process.execute(QString::fromLatin1(serial), {"wait-for-device"}));
        QTRY_COMPARE_WITH_TIMEOUT(results, Results{AdbProcess::AdbStarted}, CommandTimeoutMs);
        // Shows that the search does find the running command; without this the check after the
        // block could pass for nothing.
        QVERIFY(processRunsWith(serial));
    }
    // Checked once, without waiting: the command must be gone when the destructor returns.
    QVERIFY(!processRunsWith(serial));
    // Nothing is reported by an object being destroyed.
    QCOMPARE(results, Results{AdbProcess::AdbStarted});
}

void TestAdbProcess::timeoutSetting_data()
{
    QTest::addColumn<QVariant>("configured");
    QTest::addColumn<int>("expected");

    // An invalid QVariant means that the test writes no setting.
    QTest::newRow("none") << QVariant() << int(AdbProcess::DefaultTimeoutMs);
    QTest::newRow("a number") << QVariant(1500) << 1500;
    QTest::newRow("a number as text") << QVariant("2500") << 2500;
    // Zero does not mean unlimited: it falls back to the default, as negative numbers and text
    // without a number do.
    QTest::newRow("zero") << QVariant(0) << int(AdbProcess::DefaultTimeoutMs);
    QTest::newRow("negative") << QVariant(-5) << int(AdbProcess::DefaultTimeoutMs);
    QTest::newRow("not a number") << QVariant("soon") << int(AdbProcess::DefaultTimeoutMs);
}

void TestAdbProcess::timeoutSetting()
{
    QFETCH(QVariant, configured);
    QFETCH(int, expected);
    if (configured.isValid())
        useTimeout(configured);
    QCOMPARE(AdbProcess::timeoutMs(), expected);
}

// Reported failed, and the process takes the next command.
void TestAdbProcess::hangingCommandEndsAtItsTimeout()
{
    useProgram(HangingAdb);
    useTimeout(1000);
    // The test also fails if this warning never comes. The serial is part of the command shown.
    QTest::ignoreMessage(QtWarningMsg, timeoutWarning(QStringLiteral("-s R58 uninstall a.b")));
    AdbProcess process;
    QCOMPARE(run(process, QStringLiteral("R58"), {"uninstall", "a.b"}),
             (Results{AdbProcess::AdbStarted, AdbProcess::AdbFailed}));
    QVERIFY(!process.isBusy());

    // The same object must pick up the changed program for its next command.
    useProgram(CannedAdb);
    QVERIFY(writeCannedOutput(QByteArray()));
    QCOMPARE(run(process, QString(), {"devices"}), Succeeded);
}

// The lasting command starts with the shorter time-out: had it one, it would
// have been stopped before the other.
void TestAdbProcess::commandWithoutTimeLimitOutlastsIt()
{
    useProgram(HangingAdb);
    // Turns a time-out warning for the lasting command into a test failure.
    QTest::failOnWarning(timeoutWarning(QStringLiteral("shell")));
    AdbProcess lasting;
    lasting.setTimeLimited(false);
    useTimeout(50);
    QVERIFY(lasting.execute(QString(), {"shell"}));

    useTimeout(1000);
    QTest::ignoreMessage(QtWarningMsg, timeoutWarning(QStringLiteral("uninstall a.b")));
    AdbProcess limited;
    QCOMPARE(run(limited, QString(), {"uninstall", "a.b"}),
             (Results{AdbProcess::AdbStarted, AdbProcess::AdbFailed}));
    // The other command ran into its 1000 ms limit, twenty times the 50 ms set when this one
    // started.
    QVERIFY(lasting.isBusy());
}

void TestAdbProcess::deviceSerials_data()
{
    QTest::addColumn<QByteArray>("output");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("LF") << QByteArray("List of devices attached\nemulator-5554\tdevice\n"
                                      "R58M12ABC\tdevice\n\n")
                        << QStringList{"emulator-5554", "R58M12ABC"};
    QTest::newRow("CR LF") << QByteArray("List of devices attached\r\nemulator-5554\tdevice\r\n"
                                         "R58M12ABC\tdevice\r\n\r\n")
                           << QStringList{"emulator-5554", "R58M12ABC"};
    // Only the state "device" counts, so B2 alone is listed.
    QTest::newRow("not ready") << QByteArray("List of devices attached\nA1\toffline\n"
                                             "B2\tdevice\nC3\tunauthorized\nD4\tno permissions\n")
                               << QStringList{"B2"};
    // A line needs exactly two fields separated by a tab; a third one rules out A1.
    QTest::newRow("three fields") << QByteArray("A1\tdevice\textra\nB2\tdevice\n")
                                  << QStringList{"B2"};
    // Columns padded with spaces hold no tab, so the line yields no serial.
    QTest::newRow("long listing") << QByteArray("A1  device usb:1-1 product:x model:y\n")
                                  << QStringList();
    QTest::newRow("blank lines") << QByteArray("\n\r\n\nA1\tdevice\n\n\n") << QStringList{"A1"};
    QTest::newRow("no final line break") << QByteArray("A1\tdevice") << QStringList{"A1"};
    QTest::newRow("state not exact") << QByteArray("A1\tDevice\nB2\tdevice \nC3\t device\n")
                                     << QStringList();
    // A line that begins with the tab has the right state but no serial, and is dropped.
    QTest::newRow("empty serial") << QByteArray("\tdevice\nB2\tdevice\n") << QStringList{"B2"};
    // The bytes C2 A0 are a no-break space in UTF-8. The literal is split after \x01 because the
    // hex escape would otherwise take in the digit 1 that follows.
    QTest::newRow("white space or control in serial")
        << QByteArray("A 1\tdevice\nA\r1\tdevice\nA\x01" "1\tdevice\n\xc2\xa0\tdevice\nB2\tdevice\n")
        << QStringList{"B2"};
    QTest::newRow("nothing") << QByteArray() << QStringList();
}

// Through a stand-in adb named by the setting, so the listing crosses a real pipe.
void TestAdbProcess::deviceSerials()
{
    QFETCH(QByteArray, output);
    QFETCH(QStringList, expected);
    useProgram(CannedAdb);
    QVERIFY(writeCannedOutput(output));

    AdbProcess process;
    QCOMPARE(run(process, QString(), {"devices"}), Succeeded);
    // The output must arrive byte for byte, carriage returns included, before its parsing means
    // anything.
    QCOMPARE(process.standardOutput(), output);
    QCOMPARE(process.deviceSerials(), expected);
    // The static parser, given the raw bytes, must agree with what the object found in its own
    // output.
    QCOMPARE(AdbProcess::parseDeviceSerials(output), expected);
}

// Needs an event loop for the process signals but no display, hence the variant without a GUI.
QTEST_GUILESS_MAIN(TestAdbProcess)
#include "tst_adbprocess.moc"
