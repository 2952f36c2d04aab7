/*
 * Runs the audio forwarding script as a child process and checks its exit code, its error output
 * and the adb command lines it issues. init() gives every test a fresh folder with an executable
 * fake adb and a dummy app file, and environment() points the script at both through ADB and
 * SNDCPY_APK. The fake appends its arguments to a file named calls beside itself, which calls()
 * parses back into one list per invocation. The tests then compare those lists, so no device is
 * needed.
 */
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QTest>

namespace {

const QString Serial = QStringLiteral("127.0.0.1:5555");
// Must equal the line the fake adb echoes: calls() begins a new list only on an exact match.
const QByteArray Separator = "--- call";

// Records each call's arguments, one a line, after a separator line; fails
// the call whose third argument (after "-s <serial>") is $STANDIN_ADB_FAIL.
const QByteArray standInAdb = R"sh(#!/bin/sh
here=$(dirname -- "$0")
{ echo "--- call"; printf '%s\n' "$@"; } >> "$here/calls"
if [ "${3-}" = "${STANDIN_ADB_FAIL-}" ]; then
    echo "adb: error: $3 refused" >&2
    exit 1
fi
echo Success
)sh";

struct Run
{
    // Stays -1 when the script cannot start, crashes or times out, which no test can mistake for
    // the expected codes 0, 1 and 2.
    int exitCode = -1;
    QByteArray standardError;
};

} // namespace

// The audio forwarding script as the build puts it beside the programs, with
// adb replaced by a recording stand-in.
class tst_Sndcpy : public QObject
{
    Q_OBJECT

private slots:
    void init();

    void preparesTheDeviceInFourSteps();
    void refusesBadArguments_data();
    void refusesBadArguments();
    void stopsAtTheFirstFailingStep();
    void findsTheAppBesideItself();

private:
    Run run(const QString &script, const QStringList &arguments,
            const QProcessEnvironment &environment) const;
    QProcessEnvironment environment() const;
    QList<QStringList> calls() const;
    QString apkPath() const;

    std::unique_ptr<QTemporaryDir> m_folder;
};

// Qt Test calls this before each test function and each data row. Replacing m_folder deletes the
// previous folder together with its calls file, so every run starts with an empty record.
void tst_Sndcpy::init()
{
    m_folder = std::make_unique<QTemporaryDir>();
    QVERIFY(m_folder->isValid());
    QFile adb(m_folder->filePath(QStringLiteral("adb")));
    QVERIFY(adb.open(QIODevice::WriteOnly));
    QCOMPARE(adb.write(standInAdb), standInAdb.size());
    // Closing flushes the script and gives up the write handle; a system may refuse to execute a
    // file that is still open for writing.
    adb.close();
    QVERIFY(adb.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QFile apk(apkPath());
    QVERIFY(apk.open(QIODevice::WriteOnly));
    QVERIFY(apk.write("PK audio app") > 0);
}

QString tst_Sndcpy::apkPath() const
{
    // The space in the name is deliberate test input: an unquoted expansion in the script would
    // split the path into two recorded arguments and break the comparison.
    return m_folder->filePath(QStringLiteral("audio app.apk"));
}

QProcessEnvironment tst_Sndcpy::environment() const
{
    // Starting from the system environment keeps PATH, which the shell needs to find tools such as
    // dirname.
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("ADB"), m_folder->filePath(QStringLiteral("adb")));
    environment.insert(QStringLiteral("SNDCPY_APK"), apkPath());
    return environment;
}

Run tst_Sndcpy::run(const QString &script, const QStringList &arguments,
                    const QProcessEnvironment &environment) const
{
    QProcess process;
    process.setProcessEnvironment(environment);
    process.start(script, arguments);
    Run result;
    // A failed start also makes waitForFinished() return false, so exitCode is read only after a
    // normal end within 30 seconds.
    if (process.waitForFinished(30000) && process.exitStatus() == QProcess::NormalExit)
        result.exitCode = process.exitCode();
    result.standardError = process.readAllStandardError();
    return result;
}

QList<QStringList> tst_Sndcpy::calls() const
{
    QFile file(m_folder->filePath(QStringLiteral("calls")));
    QList<QStringList> calls;
    // The fake creates the file on its first call, so a file that cannot be opened counts as no
    // calls at all.
    if (!file.open(QIODevice::ReadOnly))
        return calls;
    // The text "--- call\n-s\nX\n" splits into the separator, "-s", "X" and an empty last piece,
    // giving the single list {"-s", "X"}. Skipping empty lines drops that last piece, but an empty
    // argument would vanish from the list too.
    for (const QByteArray &line : file.readAll().split('\n')) {
        if (line == Separator)
            calls.append(QStringList());
        else if (!calls.isEmpty() && !line.isEmpty())
            calls.last().append(QString::fromUtf8(line));
    }
    return calls;
}

void tst_Sndcpy::preparesTheDeviceInFourSteps()
{
    const Run result = run(QStringLiteral(SNDCPY_SCRIPT), {Serial, QStringLiteral("28200")},
                           environment());
    QCOMPARE(result.exitCode, 0);
    const QStringList device{QStringLiteral("-s"), Serial};
    // The order is part of the check, since lists compare element by element. The port from the
    // command line shows up only in the forward step, as tcp:28200.
    const QList<QStringList> expected{
        device + QStringList{"install", "-t", "-r", "-g", apkPath()},
        device + QStringList{"shell", "appops", "set", "com.rom1v.sndcpy", "PROJECT_MEDIA", "allow"},
        device + QStringList{"forward", "tcp:28200", "localabstract:sndcpy"},
        device + QStringList{"shell", "am", "start", "com.rom1v.sndcpy/.MainActivity"}};
    QCOMPARE(calls(), expected);
}

void tst_Sndcpy::refusesBadArguments_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<bool>("apkPresent");
    QTest::addColumn<QByteArray>("complaint");
    // Shared by the port rows. They keep the app present and the serial valid, so the port is the
    // only thing left to complain about.
    const QByteArray notAPort = "the port is not a number from 1 to 65535";
    QTest::newRow("no arguments") << QStringList() << true << QByteArray("usage:");
    QTest::newRow("serial only") << QStringList{Serial} << true << QByteArray("usage:");
    QTest::newRow("three arguments") << QStringList{Serial, "28200", "x"} << true
                                     << QByteArray("usage:");
    QTest::newRow("empty serial") << QStringList{"", "28200"} << true
                                  << QByteArray("the device serial is empty");
    QTest::newRow("empty port") << QStringList{Serial, ""} << true << notAPort;
    QTest::newRow("letters") << QStringList{Serial, "28a00"} << true << notAPort;
    QTest::newRow("negative") << QStringList{Serial, "-1"} << true << notAPort;
    QTest::newRow("zero") << QStringList{Serial, "0"} << true << notAPort;
    // 28200 itself is in range, so this row fails only if the script accepts the leading zero.
    QTest::newRow("leading zero") << QStringList{Serial, "028200"} << true << notAPort;
    // One above the largest valid port; stopsAtTheFirstFailingStep() uses 65535 and
    // findsTheAppBesideItself() uses 1, so both accepted ends are covered as well.
    QTest::newRow("above 65535") << QStringList{Serial, "65536"} << true << notAPort;
    QTest::newRow("six digits") << QStringList{Serial, "100000"} << true << notAPort;
    QTest::newRow("an option") << QStringList{Serial, "tcp:1;reboot"} << true << notAPort;
    // The same arguments succeed in preparesTheDeviceInFourSteps(), so the absent file alone must
    // cause the refusal.
    QTest::newRow("app missing") << QStringList{Serial, "28200"} << false
                                 << QByteArray("the audio app is missing");
}

void tst_Sndcpy::refusesBadArguments()
{
    QFETCH(QStringList, arguments);
    QFETCH(bool, apkPresent);
    QFETCH(QByteArray, complaint);
    // init() has just created the app for this row, so it is removed here rather than left out
    // there.
    if (!apkPresent)
        QVERIFY(QFile::remove(apkPath()));
    const Run result = run(QStringLiteral(SNDCPY_SCRIPT), arguments, environment());
    // Code 2 marks input refused by the script itself, as against 1 when an adb step fails.
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.standardError.contains(complaint), result.standardError.constData());
    // The refusal has to come before the first adb call, so that bad input leaves the device
    // untouched.
    QVERIFY(calls().isEmpty());
}

void tst_Sndcpy::stopsAtTheFirstFailingStep()
{
    QProcessEnvironment failing = environment();
    // The fake compares this with its third argument. "forward" occurs there once, whereas "shell"
    // would already stop the second step.
    failing.insert(QStringLiteral("STANDIN_ADB_FAIL"), QStringLiteral("forward"));
    const Run result = run(QStringLiteral(SNDCPY_SCRIPT), {Serial, QStringLiteral("65535")},
                           failing);
    QCOMPARE(result.exitCode, 1);
    QVERIFY(result.standardError.contains("adb: error: forward refused"));
    const QList<QStringList> made = calls();
    // The fake records a call before it decides to fail, so install, appops and the refused
    // forward make three; a fourth would mean the script went on to start the app.
    QCOMPARE(made.size(), 3);
    // mid(2) drops "-s" and the serial, leaving the adb command itself.
    QCOMPARE(made.last().mid(2), QStringList({"forward", "tcp:65535", "localabstract:sndcpy"}));
}

void tst_Sndcpy::findsTheAppBesideItself()
{
    // The script is copied into the test folder so that the place beside it is one where this test
    // can put an app.
    const QString script = m_folder->filePath(QStringLiteral("sndcpy"));
    QVERIFY(QFile::copy(QStringLiteral(SNDCPY_SCRIPT), script));
    const QString beside = m_folder->filePath(QStringLiteral("sndcpy.apk"));
    QVERIFY(QFile::copy(apkPath(), beside));
    QProcessEnvironment unset = environment();
    // Removing the variable also covers a value inherited from the developer's own environment,
    // which would otherwise hide the fallback.
    unset.remove(QStringLiteral("SNDCPY_APK"));
    // The space in the serial checks quoting here too: it must arrive as one argument.
    const Run result = run(script, {QStringLiteral("emulator 5554"), QStringLiteral("1")}, unset);
    QCOMPARE(result.exitCode, 0);
    const QList<QStringList> made = calls();
    QCOMPARE(made.size(), 4);
    QCOMPARE(made.first(), QStringList({"-s", "emulator 5554", "install", "-t", "-r", "-g", beside}));
}

// Supplies main() with a QCoreApplication, so no display is needed. The moc include after it is
// required because the Q_OBJECT class is defined in this source file.
QTEST_GUILESS_MAIN(tst_Sndcpy)
#include "tst_sndcpy.moc"
