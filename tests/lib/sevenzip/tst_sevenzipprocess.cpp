/*
 * Runs SevenZipProcess against the real `7zz` and against small shell scripts, and checks what the
 * child receives, what comes back in the result and how a run is stopped. Most tests build an
 * argument list with buildArguments, pass it to run with a password or an Options object, and
 * inspect ok, started, cancelled, exitCode and the texts. The static Program setting is shared
 * state, so it is reset around each test. The temporary folder lives as long as the test object,
 * so files written by one test are still there for the next.
 */
#include "sevenzip/sevenzipprocess.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRandomGenerator>
#include <QTemporaryDir>
#include <QTest>

using Percents = QList<quint64>;
using Output = SevenZipProcess::Output;

class TestSevenZipProcess : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void locate_data();
    void locate();
    void buildArgumentsEndsSwitches();
    void splitLines_data();
    void splitLines();

    void passwordGoesToStandardInputOnly();
    void passwordWithLineBreakRefused();
    void unstartableProgramFailsToStart_data();
    void unstartableProgramFailsToStart();
    void encryptedArchiveRoundTrip();
    void emptyPasswordNeverBlocks();
    void failureCarriesToolMessage();
    void progressIsIncreasing();
    void cancelKillsTheChild();
    void cancelCheckStopsASilentChild();
    void dataGoesToTheSink();
    void sinkStopsTheRun();
    void runsInWorkingDirectory();

private:
    QString writeFile(const QString &name, const QByteArray &content);
    QString writeRandomFile(const QString &name, qsizetype bytes);
    QStringList createArguments(const QString &archive, const QString &file, bool encrypt,
                                bool withProgress, const QString &level = "-mx0");

    // One folder serves the whole run. Tests reuse names such as plain.txt, random.bin and
    // data.zip: writeFile truncates the old file, and adding to an existing archive replaces the
    // item of the same name, so each archive still holds a single item.
    QTemporaryDir m_dir;
};

void TestSevenZipProcess::init()
{
    QVERIFY(m_dir.isValid());
    SevenZipProcess::Program = "7zz";
}

void TestSevenZipProcess::cleanup()
{
    // Runs after a failed test as well, so a path set by locate cannot leak into later tests.
    SevenZipProcess::Program = "7zz";
}

// Gives the full path, or a null string if the file could not be opened or was written short.
// Parent folders are not created here, so callers make them first.
QString TestSevenZipProcess::writeFile(const QString &name, const QByteArray &content)
{
    const QString path = m_dir.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly) || file.write(content) != content.size())
        return {};
    return path;
}

// Random data hardly compresses, which keeps archives large and the compressor busy long enough
// for progress and cancel tests. The fixed seed makes the generated words the same on each run.
QString TestSevenZipProcess::writeRandomFile(const QString &name, qsizetype bytes)
{
    QByteArray data(bytes, Qt::Uninitialized);
    QRandomGenerator generator(42);
    // fillRange counts 32-bit words and not bytes, hence the division: 8 MiB is 2097152 words.
    generator.fillRange(reinterpret_cast<quint32 *>(data.data()), bytes / 4);
    return writeFile(name, data);
}

QStringList TestSevenZipProcess::createArguments(const QString &archive, const QString &file,
                                                 bool encrypt, bool withProgress,
                                                 const QString &level)
{
    // The default level `-mx0` only stores, which is quick; tests that need a slow run pass
    // `-mx9`. `-spd` turns off wildcard matching in file names.
    QStringList switches{"-tzip", level, "-spd"};
    if (encrypt)
        switches << "-p";
    return SevenZipProcess::buildArguments("a", switches, {archive, file},
                                           withProgress ? Output::MessagesAndProgress
                                                        : Output::Messages);
}

void TestSevenZipProcess::locate_data()
{
    QTest::addColumn<QString>("program");
    QTest::addColumn<QString>("expected");

    QTest::newRow("name from PATH") << "7zz" << "/usr/bin/7zz";
    QTest::newRow("empty setting means 7zz") << "" << "/usr/bin/7zz";
    QTest::newRow("absolute path") << "/usr/bin/7zz" << "/usr/bin/7zz";
    QTest::newRow("missing path") << "/nonexistent/bin/7zz" << "";
    QTest::newRow("missing name") << "no-such-7zz-program" << "";
    // The marker is replaced in locate by the path of a real file that lacks execute permission.
    QTest::newRow("not executable") << "@plain" << "";
}

void TestSevenZipProcess::locate()
{
    QFETCH(QString, program);
    QFETCH(QString, expected);

    if (program == "@plain")
        program = writeFile("plain", "#!/bin/sh\n");
    SevenZipProcess::Program = program;
    QString reason;
    QCOMPARE(SevenZipProcess::locate(&reason), expected);
    // The reason is filled exactly when nothing was found: a located program must leave it empty,
    // and a failed search must explain itself.
    QCOMPARE(reason.isEmpty(), !expected.isEmpty());
}

void TestSevenZipProcess::buildArgumentsEndsSwitches()
{
    const QStringList arguments = SevenZipProcess::buildArguments(
        "t", {"-tzip"}, {"/data/-x.zip", "/data/@list"}, Output::MessagesAndProgress);
    QCOMPARE(arguments.first(), QString("t"));
    QVERIFY(arguments.contains("-bsp1"));
    QVERIFY(arguments.contains("-tzip"));
    const qsizetype end = arguments.indexOf("--");
    // Switches have to come before "--", because the tool reads everything after it as names. The
    // paths must then follow unchanged and in the given order.
    QVERIFY(end > arguments.indexOf("-tzip"));
    QCOMPARE(arguments.mid(end + 1), (QStringList{"/data/-x.zip", "/data/@list"}));
    QVERIFY(SevenZipProcess::buildArguments("l", {}, {}, Output::Messages).contains("-bsp0"));
    const QStringList data = SevenZipProcess::buildArguments("e", {}, {}, Output::Data);
    // With Output::Data the file contents travel on standard output, so messages are switched off
    // there by `-bso0`; otherwise they would be mixed into the data.
    QVERIFY(data.contains("-so"));
    QVERIFY(data.contains("-bso0"));
    QVERIFY(!data.contains("-bso1"));
}

void TestSevenZipProcess::splitLines_data()
{
    QTest::addColumn<QByteArray>("text");
    QTest::addColumn<QStringList>("expected");

    QTest::newRow("crlf") << QByteArray("a\r\nb\r\n") << QStringList{"a", "b"};
    QTest::newRow("no final newline") << QByteArray("a\n\nb") << QStringList{"a", "", "b"};
    // The tool draws four characters, steps back four, blanks them and steps back again. Only the
    // text that follows the last backspace stays visible, and that is the line expected.
    QTest::newRow("progress redraw")
        << QByteArray("  0%\b\b\b\b    \b\b\b\bFiles read\n") << QStringList{"Files read"};
    QTest::newRow("utf-8") << QByteArray("Path = caf\xc3\xa9\n") << QStringList{"Path = café"};
    QTest::newRow("empty") << QByteArray() << QStringList{};
}

void TestSevenZipProcess::splitLines()
{
    QFETCH(QByteArray, text);
    QFETCH(QStringList, expected);
    QCOMPARE(SevenZipProcess::splitLines(text), expected);
}

void TestSevenZipProcess::passwordGoesToStandardInputOnly()
{
    // A stand-in program records what a child really receives.
    const QString script = writeFile(
        "record.sh", "#!/bin/sh\nprintf '%s\\n' \"$@\" > \"$0.args\"\ncat > \"$0.stdin\"\n");
    // The shell has to read the script as well as execute it, so both permissions are needed.
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    const QString password = "s3cret pass";
    const QStringList arguments = createArguments("/tmp/x.zip", "/tmp/y", true, false);
    QVERIFY(!arguments.join(' ').contains(password));

    const SevenZipProcess::Result result = SevenZipProcess(script).run(arguments, password);
    QVERIFY2(result.ok, qPrintable(result.error));
    QFile args(script + ".args");
    QVERIFY(args.open(QIODevice::ReadOnly));
    const QByteArray recorded = args.readAll();
    QVERIFY(!recorded.contains(password.toUtf8()));
    // An exact match shows that run adds no argument of its own to the list.
    QCOMPARE(recorded, (arguments.join('\n') + '\n').toUtf8());
    QFile input(script + ".stdin");
    QVERIFY(input.open(QIODevice::ReadOnly));
    // The password arrives as it is, inner space included, followed by one newline that ends the
    // answer to the prompt.
    QCOMPARE(input.readAll(), QByteArray("s3cret pass\n"));
}

void TestSevenZipProcess::passwordWithLineBreakRefused()
{
    const QString script = writeFile("touch.sh", "#!/bin/sh\ntouch \"$0.ran\"\n");
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    // The tool reads the password as one line, so "a\nb" would be cut to "a". The absent .ran file
    // shows the refusal comes before the child is started.
    const SevenZipProcess::Result result = SevenZipProcess(script).run({"t"}, "a\nb");
    QVERIFY(!result.ok);
    QVERIFY(!result.error.isEmpty());
    QVERIFY(!QFile::exists(script + ".ran"));
}

void TestSevenZipProcess::unstartableProgramFailsToStart_data()
{
    QTest::addColumn<QString>("program");

    QTest::newRow("missing") << "/nonexistent/7zz";
    QTest::newRow("not executable") << "plain.txt";
    QTest::newRow("a folder") << "folder";
}

// Reported failed, not started, whatever stopped the exec.
void TestSevenZipProcess::unstartableProgramFailsToStart()
{
    QFETCH(QString, program);
    if (!program.startsWith('/')) {
        QVERIFY(QDir(m_dir.path()).mkpath("folder"));
        QVERIFY(!writeFile("plain.txt", "#!/bin/sh\nexit 0\n").isEmpty());
        // Relative names from the table are resolved in the temporary folder, where the two
        // obstacles have just been created: a file without execute permission and a directory.
        program = m_dir.filePath(program);
    }
    const SevenZipProcess::Result result = SevenZipProcess(program).run({"t"}, QString());
    QVERIFY(!result.ok);
    QVERIFY(!result.started);
    QVERIFY(!result.cancelled);
    QVERIFY2(result.error.startsWith("Could not start " + program + ": "),
             qPrintable(result.error));
}

void TestSevenZipProcess::encryptedArchiveRoundTrip()
{
    const QString file = writeFile("plain.txt", "evidence");
    const QString archive = m_dir.filePath("enc.zip");
    const SevenZipProcess tool("/usr/bin/7zz");
    QVERIFY(tool.run(createArguments(archive, file, true, false), "pa ss").ok);

    // No `-p` is given here. The tool asks by itself when it meets encrypted data, and the
    // password passed to run answers it.
    const QStringList test =
        SevenZipProcess::buildArguments("t", {"-tzip"}, {archive}, Output::Messages);
    const SevenZipProcess::Result good = tool.run(test, "pa ss");
    QVERIFY2(good.ok, qPrintable(good.error));
    QVERIFY(good.output.contains("Everything is Ok"));
    const SevenZipProcess::Result wrong = tool.run(test, "other");
    QVERIFY(!wrong.ok);
    // Exit code 2 is 7-Zip's fatal error. The cause has to be taken from its messages, as the code
    // alone does not tell a wrong password from other failures.
    QCOMPARE(wrong.exitCode, 2);
    QVERIFY2(wrong.error.contains("Wrong password"), qPrintable(wrong.error));
}

void TestSevenZipProcess::emptyPasswordNeverBlocks()
{
    const QString file = writeFile("plain.txt", "evidence");
    const QString archive = m_dir.filePath("enc.zip");
    const SevenZipProcess tool("/usr/bin/7zz");
    QVERIFY(tool.run(createArguments(archive, file, true, false), "secret").ok);
    QElapsedTimer timer;
    timer.start();
    const SevenZipProcess::Result result =
        tool.run(SevenZipProcess::buildArguments("t", {"-tzip"}, {archive}, Output::Messages),
                 QString());
    QVERIFY(!result.ok);
    QCOMPARE(result.exitCode, 2);
    // Without a password the tool's prompt must meet the end of input and fail. The ten-second
    // limit catches a run that waits for an answer instead.
    QVERIFY(timer.elapsed() < 10000);
}

void TestSevenZipProcess::failureCarriesToolMessage()
{
    const QString notZip = writeFile("note.txt", "not an archive");
    const SevenZipProcess::Result result = SevenZipProcess("/usr/bin/7zz").run(
        SevenZipProcess::buildArguments("t", {"-tzip"}, {notZip}, Output::Messages), QString());
    QVERIFY(!result.ok);
    QVERIFY(!result.cancelled);
    QCOMPARE(result.exitCode, 2);
    QVERIFY2(result.error.contains("Cannot open the file as [zip] archive"),
             qPrintable(result.error));
    // `error` is a composed message with the exit code appended, while `errors` keeps the tool's
    // own text, including its "Open ERROR:" prefix.
    QVERIFY(result.error.endsWith("(exit code 2)"));
    QVERIFY(result.errors.contains("Open ERROR: Cannot open the file as [zip] archive"));
}

void TestSevenZipProcess::progressIsIncreasing()
{
    const QString file = writeRandomFile("random.bin", 8 * 1024 * 1024);
    QVERIFY(!file.isEmpty());
    Percents seen;
    // Random data at the highest level takes long enough for the indicator to be drawn. Returning
    // true from the callback lets the run go on.
    const SevenZipProcess::Result result = SevenZipProcess("/usr/bin/7zz").run(
        createArguments(m_dir.filePath("p.zip"), file, false, true, "-mx9"), QString(),
        [&seen](quint64 percent) {
            seen.append(percent);
            return true;
        });
    QVERIFY2(result.ok, qPrintable(result.error));
    QVERIFY(!seen.isEmpty());
    // Strictly greater, so neither a repeated percent nor a step back may reach the callback.
    for (qsizetype i = 1; i < seen.size(); ++i)
        QVERIFY(seen.at(i) > seen.at(i - 1));
    QCOMPARE(seen.last(), 100u);
}

void TestSevenZipProcess::cancelKillsTheChild()
{
    // The input is large so that compression is still under way when the first percent is
    // reported. A single refusal must end the run, with no further call to the callback.
    const QString file = writeRandomFile("random.bin", 96 * 1024 * 1024);
    QVERIFY(!file.isEmpty());
    int calls = 0;
    const SevenZipProcess::Result result = SevenZipProcess("/usr/bin/7zz").run(
        createArguments(m_dir.filePath("c.zip"), file, false, true, "-mx9"), QString(),
        [&calls](quint64) {
            ++calls;
            return false;
        });
    QVERIFY(!result.ok);
    QVERIFY(result.cancelled);
    QCOMPARE(calls, 1);
    QCOMPARE(result.error, QString("Operation cancelled"));
}

// A child that writes nothing, as a stalled 7-Zip or its listing does, still hears the
// cancel; on its own it would end only after a minute, with success.
void TestSevenZipProcess::cancelCheckStopsASilentChild()
{
    const QString started = m_dir.filePath("silent.started");
    // The script creates its marker file and then sleeps 1200 times 0.05 seconds, about a minute,
    // without output. With nothing arriving to react to, the cancel check must be polled.
    const QString script = writeFile(
        "silent.sh", "#!/bin/sh\n: > '" + started.toUtf8()
                         + "'\ni=0\nwhile [ $i -lt 1200 ]; do sleep 0.05; i=$((i+1)); done\n");
    QVERIFY(QFile::setPermissions(script, QFile::ReadOwner | QFile::ExeOwner));
    int checks = 0;
    SevenZipProcess::Options options;
    options.cancelled = [&checks, &started] {
        ++checks;
        // Asks for the cancel only once the marker exists, so the stop is known to hit a running
        // child and not one still being started.
        return QFile::exists(started);
    };
    const SevenZipProcess::Result result = SevenZipProcess(script).run({}, options);
    QVERIFY(result.cancelled);
    QVERIFY(!result.ok);
    QVERIFY(checks > 0);
    QCOMPARE(result.error, QString("Operation cancelled"));
}

void TestSevenZipProcess::dataGoesToTheSink()
{
    // The extra seven bytes keep the size off any round block boundary, so a lost tail would show
    // up in the comparison.
    const QString file = writeRandomFile("random.bin", 3 * 1024 * 1024 + 7);
    const QString archive = m_dir.filePath("data.zip");
    const SevenZipProcess tool("/usr/bin/7zz");
    QVERIFY(tool.run(createArguments(archive, file, true, false, "-mx1"), "pw").ok);

    QByteArray received;
    int chunks = 0;
    SevenZipProcess::Options options;
    options.password = "pw";
    options.sink = [&](const QByteArray &chunk) {
        received += chunk;
        ++chunks;
        return true;
    };
    const SevenZipProcess::Result result = tool.run(
        SevenZipProcess::buildArguments("e", {"-tzip"}, {archive}, Output::Data), options);
    QVERIFY2(result.ok, qPrintable(result.error));
    QFile original(file);
    QVERIFY(original.open(QIODevice::ReadOnly));
    QCOMPARE(received, original.readAll());
    // Contents must arrive in pieces as they are read, not as one block at the end. Because the
    // sink takes them, result.output stays empty.
    QVERIFY(chunks > 1);
    QVERIFY(result.output.isEmpty());
}

void TestSevenZipProcess::sinkStopsTheRun()
{
    const QString file = writeRandomFile("random.bin", 32 * 1024 * 1024);
    const QString archive = m_dir.filePath("data.zip");
    const SevenZipProcess tool("/usr/bin/7zz");
    QVERIFY(tool.run(createArguments(archive, file, false, false), QString()).ok);
    SevenZipProcess::Options options;
    qint64 received = 0;
    options.sink = [&received](const QByteArray &chunk) {
        received += chunk.size();
        return false;
    };
    const SevenZipProcess::Result result = tool.run(
        SevenZipProcess::buildArguments("e", {"-tzip"}, {archive}, Output::Data), options);
    QVERIFY(!result.ok);
    QVERIFY(result.cancelled);
    // Some data has already been handed over when the sink refuses, so the check asks only for
    // less than the full 32 MiB.
    QVERIFY(received < 32 * 1024 * 1024);
}

void TestSevenZipProcess::runsInWorkingDirectory()
{
    QVERIFY(QDir(m_dir.path()).mkpath("root/sub"));
    QVERIFY(!writeFile("root/sub/x.txt", "x").isEmpty());
    SevenZipProcess::Options options;
    options.workingDirectory = m_dir.filePath("root");
    const QString archive = m_dir.filePath("rel.zip");
    const SevenZipProcess::Result result = SevenZipProcess("/usr/bin/7zz").run(
        SevenZipProcess::buildArguments("a", {"-tzip"}, {archive, "sub/x.txt"}, Output::Messages),
        options);
    QVERIFY2(result.ok, qPrintable(result.error));
    const SevenZipProcess::Result listing = SevenZipProcess("/usr/bin/7zz").run(
        SevenZipProcess::buildArguments("l", {"-slt"}, {archive}, Output::Messages), QString());
    QVERIFY(listing.output.contains("Path = sub/x.txt"));
}

QTEST_GUILESS_MAIN(TestSevenZipProcess)
#include "tst_sevenzipprocess.moc"
