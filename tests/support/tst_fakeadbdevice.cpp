/*
 * Drives a fake Android device through the real adb program and compares what adb prints with what
 * the device recorded. One adb server, started in initTestCase(), serves the whole run, while most
 * tests get a fresh device from connectedDevice(). The private helpers wrap adb commands for that
 * device: pushing the server file, installing the audio app, opening a forwarded socket. cleanup()
 * empties adb's device list after each test, so the tests do not depend on their order.
 */
#include "adbpacket.h"
#include "adbserver.h"
#include "fakeadbdevice.h"
#include "faketonestream.h"
#include "signalwait.h"

#include <QFile>
#include <QProcess>
#include <QRandomGenerator>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>
#include <QtEndian>

#include <memory>

namespace {

// The longest any single wait may take. Waits end as soon as their condition holds, so only a
// failing run spends this time.
constexpr int TimeoutMs = 30000;
// Where the file is pushed and what CLASSPATH names in serverLine(); the refusal messages repeat
// it too.
const QString ServerPath = QStringLiteral("/data/local/tmp/scrcpy-server.jar");

// The generator is seeded with the size, so the same size gives the same bytes in each run and
// each device, and a failure can be repeated.
QByteArray randomBytes(qsizetype size)
{
    QByteArray bytes(size, Qt::Uninitialized);
    QRandomGenerator generator(size);
    for (char &byte : bytes)
        byte = char(generator.bounded(256));
    return bytes;
}

// A small picture and four frames keep the video short enough to compare whole. touchMessage()
// carries the same 64x48, so the two change together.
FakeDeviceSettings smallDevice()
{
    FakeDeviceSettings settings;
    settings.serverFile = randomBytes(3000);
    settings.videoSize = QSize(64, 48);
    settings.frameCount = 4;
    return settings;
}

// Reads exactly size bytes, waiting for them as they come.
QByteArray readExactly(QTcpSocket &socket, qsizetype size)
{
    QByteArray bytes;
    while (bytes.size() < size) {
        // Bytes already buffered are taken first, as waitForReadyRead() waits for new ones and
        // could sit out its whole time. When the peer closes or the time is up, the result is
        // shorter than asked, and callers see that in their comparison.
        if (socket.bytesAvailable() == 0 && !socket.waitForReadyRead(TimeoutMs))
            break;
        // Takes no more than is missing, so what follows stays in the socket: mirroring() reads
        // one byte and later the video from the same one.
        bytes += socket.read(size - bytes.size());
    }
    return bytes;
}

// The listener may have taken connections while the test waited in an event
// loop; waitForNewConnection() would wait for one more.
QTcpSocket *nextConnection(QTcpServer &listener)
{
    if (!listener.hasPendingConnections() && !listener.waitForNewConnection(TimeoutMs))
        return nullptr;
    // The listener owns the socket and deletes it with itself. A null pointer, returned above,
    // means that nobody connected in time.
    return listener.nextPendingConnection();
}

// What a mirroring client reads after the dummy byte: device name, codec meta, packets.
QByteArray expectedVideo(const FakeAdbDevice &device)
{
    const ColourBandStream &video = device.videoStream();
    // The name fills a fixed field of 64 bytes: one of ten bytes is followed by 54 zeros.
    QByteArray bytes = device.settings().model.toUtf8();
    bytes.append(64 - bytes.size(), '\0');
    // Writes as many bytes as the argument's type has, highest first. The casts at the calls
    // therefore decide the width of each field.
    const auto append = [&bytes](auto value) {
        char big[sizeof(value)];
        qToBigEndian(value, big);
        bytes.append(big, sizeof(value));
    };
    append(quint32(0x68323634));
    append(quint32(video.size().width()));
    append(quint32(video.size().height()));
    // Each packet starts with 8 bytes of flags and time and 4 bytes of size. The top bit marks the
    // codec configuration, which carries no time.
    append(quint64(1) << 63);
    append(quint32(video.config().size()));
    bytes += video.config();
    for (const ColourBandStream::Frame &frame : video.frames()) {
        // Bit 62 marks a key frame above the time in microseconds: a key frame at time 0 has the
        // head 0x4000000000000000.
        append(quint64(frame.ptsUs) | (frame.keyFrame ? quint64(1) << 62 : 0));
        append(quint32(frame.data.size()));
        bytes += frame.data;
    }
    return bytes;
}

// The two literals are joined before fromHex() sees them, so the height, 0030, may be split
// between them. 64 digits make 32 bytes.
QByteArray touchMessage()
{
    // Down, mouse pointer, at (10, 20) of 64x48, pressed, primary button.
    return QByteArray::fromHex("0200ffffffffffffffff0000000a000000140040003"
                               "0ffff0000000100000001");
}

} // namespace

// The fake device through the real adb, against a server of the test's own.
class TestFakeAdbDevice : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void cleanupTestCase();
    void cleanup();

    void listedByAdb_data();
    void listedByAdb();
    void pushLandsTheBytes_data();
    void pushLandsTheBytes();
    void shellAnswers_data();
    void shellAnswers();
    void installAndUninstallThroughAdb();
    void audioAppSteps_data();
    void audioAppSteps();
    void removingTheAppEndsItsSound();
    void forwardToAnUnknownSocketIsRefused();
    void mirroring_data();
    void mirroring();
    void serverLineRefused_data();
    void serverLineRefused();
    void reverseTunnelRequests();
    void malformedTransportIsDropped_data();
    void malformedTransportIsDropped();

private:
    std::unique_ptr<FakeAdbDevice> connectedDevice(const FakeDeviceSettings &settings);
    QByteArray adb(const FakeAdbDevice &device, const QStringList &arguments, bool *ok = nullptr);
    bool pushServer(const FakeAdbDevice &device, const QByteArray &bytes);
    bool audioAppStep(const FakeAdbDevice &device, const QString &step,
                      QByteArray *output = nullptr);
    bool connectThroughForward(const FakeAdbDevice &device, const QString &deviceSocket,
                               QTcpSocket &socket);
    QStringList serverLine(const QString &version, const QStringList &options) const;

    // Shared by all tests; made in initTestCase() and stopped in cleanupTestCase().
    std::unique_ptr<AdbServer> m_adb;
    // Holds the files adb reads on the host's side. Their names are reused, each test writing its
    // file anew; the folder goes with this object.
    QTemporaryDir m_files;
};

void TestFakeAdbDevice::initTestCase()
{
    QVERIFY(m_files.isValid());
    m_adb = std::make_unique<AdbServer>();
    QVERIFY2(m_adb->isValid(), qPrintable(m_adb->error()));
}

// Stopped explicitly so that a server that does not end is reported as a failure with its reason.
void TestFakeAdbDevice::cleanupTestCase()
{
    QVERIFY2(m_adb->stop(), qPrintable(m_adb->error()));
}

// A device the test ended stays on adb's list until "adb disconnect": each test
// starts with none.
void TestFakeAdbDevice::cleanup()
{
    // Without an address "disconnect" drops all devices connected over TCP.
    QVERIFY2(m_adb->run({"disconnect"}), qPrintable(m_adb->error()));
}

// The device starts first, as its port is known only then, and adb is told to connect to it.
// Returns null after a warning when either step fails, so callers verify the pointer before they
// use it. The caller owns the device, which must live as long as adb is to reach it.
std::unique_ptr<FakeAdbDevice> TestFakeAdbDevice::connectedDevice(
    const FakeDeviceSettings &settings)
{
    auto device = std::make_unique<FakeAdbDevice>(settings);
    if (!device->start()) {
        qWarning() << device->error();
        return {};
    }
    if (!m_adb->connectDevice(device->port())) {
        qWarning() << m_adb->error();
        return {};
    }
    return device;
}

// Returns what adb printed. A caller that passes no ok gets no word of a failure and has to judge
// by the output.
QByteArray TestFakeAdbDevice::adb(const FakeAdbDevice &device, const QStringList &arguments,
                                  bool *ok)
{
    QByteArray output;
    // "-s" has to come before the command. It picks the device by serial, without which adb
    // refuses to choose between two.
    const bool succeeded = m_adb->run(QStringList{"-s", device.serial()} + arguments, &output);
    if (ok)
        *ok = succeeded;
    return output;
}

bool TestFakeAdbDevice::pushServer(const FakeAdbDevice &device, const QByteArray &bytes)
{
    // Opening for writing empties the file, so nothing remains of longer bytes from an earlier
    // test.
    QFile file(m_files.filePath("scrcpy-server"));
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return false;
    // adb is another process: the bytes must have left the buffer before it reads the file.
    file.close();
    bool ok = false;
    adb(device, {"push", file.fileName(), ServerPath}, &ok);
    return ok;
}

// One step of the audio script's, by name, as adb runs it; true when adb ran.
bool TestFakeAdbDevice::audioAppStep(const FakeAdbDevice &device, const QString &step,
                                     QByteArray *output)
{
    const QString package = device.settings().audioPackage;
    QStringList arguments;
    if (step == QLatin1String("install")) {
        // The device does not need a real package, only a file to receive. The file is closed at
        // the end of this block, before adb runs below.
        QFile apk(m_files.filePath("sndcpy.apk"));
        if (!apk.open(QIODevice::WriteOnly) || apk.write("PK apk") != 6)
            return false;
        // "-r" allows installing over an installed package, which the row that installs twice
        // depends on.
        arguments = QStringList{"install", "-t", "-r", "-g", apk.fileName()};
    } else if (step == QLatin1String("allow")) {
        arguments = QStringList{"shell", "appops", "set", package, "PROJECT_MEDIA", "allow"};
    } else if (step == QLatin1String("start")) {
        arguments = QStringList{"shell", "am", "start", package + "/.MainActivity"};
    } else {
        // Any name not handled above is taken as "uninstall", a misspelt one too.
        arguments = QStringList{"uninstall", package};
    }
    bool ok = false;
    const QByteArray said = adb(device, arguments, &ok);
    if (output)
        *output = said;
    return ok;
}

// "adb forward tcp:0 <deviceSocket>" and a connection to the port adb chose.
bool TestFakeAdbDevice::connectThroughForward(const FakeAdbDevice &device,
                                              const QString &deviceSocket, QTcpSocket &socket)
{
    // For port 0 adb picks a free port and prints it on a line of its own, hence trimmed().
    bool ok = false;
    const QByteArray port = adb(device, {"forward", "tcp:0", deviceSocket}, &ok).trimmed();
    if (!ok)
        return false;
    // adb itself accepts this connection, before it is known whether the device has such a socket.
    // Success here says nothing about the device; a refusal shows as a disconnect afterwards.
    socket.connectToHost(QHostAddress::LocalHost, quint16(port.toUInt()));
    return socket.waitForConnected(TimeoutMs);
}

QStringList TestFakeAdbDevice::serverLine(const QString &version,
                                          const QStringList &options) const
{
    // adb joins the arguments with spaces into one shell command. The version comes first after
    // the class name, and the options follow as name=value.
    return QStringList{"shell", "CLASSPATH=" + ServerPath, "app_process", "/",
                       "com.genymobile.scrcpy.Server", version}
           + options;
}

void TestFakeAdbDevice::listedByAdb_data()
{
    QTest::addColumn<int>("count");
    QTest::newRow("one") << 1;
    QTest::newRow("two at once") << 2;
}

void TestFakeAdbDevice::listedByAdb()
{
    QFETCH(int, count);
    // Keeps all devices alive together, since each must still be there when the list is printed
    // and when its turn comes below.
    std::vector<std::unique_ptr<FakeAdbDevice>> devices;
    for (int index = 0; index < count; ++index) {
        devices.push_back(connectedDevice(smallDevice()));
        QVERIFY(devices.back());
    }
    QByteArray listing;
    QVERIFY2(m_adb->run({"devices", "-l"}, &listing), qPrintable(m_adb->error()));
    for (const auto &device : devices) {
        // The space ends the serial: without it one ending in port 4000 would also be found in one
        // ending in 40001.
        const QByteArray line = device->serial().toUtf8() + " ";
        QVERIFY2(listing.contains(line), listing.constData());
        // Cuts out this device's own line, so that another device's state or model cannot satisfy
        // the check.
        const qsizetype at = listing.indexOf(line);
        const QByteArray rest = listing.mid(at, listing.indexOf('\n', at) - at);
        QVERIFY2(rest.contains(" device ") && rest.contains("product:fake model:Fake_Phone"),
                 rest.constData());
        // Each answers on its own.
        QCOMPARE(adb(*device, {"shell", "id"}), QByteArray("/system/bin/sh: id: not found\n"));
        // Exactly one command: what was sent to the other device must not turn up here.
        QCOMPARE(device->shellCommands(), QStringList{"id"});
        QVERIFY(m_adb->run({"disconnect", device->serial()}));
    }
}

// The large file is 48 full chunks of 64 KiB and 17 bytes, so both the splitting and a short last
// chunk are covered; the empty one has no content to send at all.
void TestFakeAdbDevice::pushLandsTheBytes_data()
{
    QTest::addColumn<QByteArray>("bytes");
    QTest::addColumn<QString>("remote");
    QTest::addColumn<QString>("landed");

    QTest::newRow("small file") << QByteArray("server\n") << ServerPath << ServerPath;
    QTest::newRow("empty file") << QByteArray() << ServerPath << ServerPath;
    // Over sync's 64 KiB chunks and the transport's payload.
    QTest::newRow("large file") << randomBytes(3 * 1024 * 1024 + 17) << ServerPath << ServerPath;
    // With a slash at the end adb adds the local file's name, so the landing path depends on the
    // payload.bin of pushLandsTheBytes().
    QTest::newRow("into a folder") << QByteArray("x") << QStringLiteral("/data/local/tmp/")
                                   << QStringLiteral("/data/local/tmp/payload.bin");
}

void TestFakeAdbDevice::pushLandsTheBytes()
{
    QFETCH(QByteArray, bytes);
    QFETCH(QString, remote);
    QFETCH(QString, landed);
    const std::unique_ptr<FakeAdbDevice> device = connectedDevice(smallDevice());
    QVERIFY(device);
    QFile file(m_files.filePath("payload.bin"));
    QVERIFY(file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size());
    file.close();
    // Set explicitly because the mode of a new file depends on the umask, while the device's
    // record of it is compared with a fixed number.
    QVERIFY(file.setPermissions(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadGroup));

    bool ok = false;
    const QByteArray output = adb(*device, {"push", file.fileName(), remote}, &ok);
    QVERIFY2(ok, output.constData());
    const QList<FakePushedFile> pushed = device->pushedFiles();
    QCOMPARE(pushed.size(), 1);
    QCOMPARE(pushed[0].path, landed);
    // 0100000 for a regular file and 0640 for the permissions set above.
    QCOMPARE(pushed[0].mode, quint32(0100640));
    // Compared before the contents, so that a file cut short is reported with its two sizes.
    QCOMPARE(pushed[0].bytes.size(), bytes.size());
    QVERIFY(pushed[0].bytes == bytes);
}

// "arguments" is what adb is given and "command" what the device must receive. adb joins the words
// with spaces and adds no quotes, so quotes meant for the device's shell are part of the
// arguments.
void TestFakeAdbDevice::shellAnswers_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QString>("command");
    QTest::addColumn<QByteArray>("output");

    // Nothing is pushed or installed on a new device.
    QTest::newRow("pm install, no such file")
        << QStringList{"pm", "install", "-r", "/data/local/tmp/a.apk"}
        << "pm install -r /data/local/tmp/a.apk"
        << QByteArray("Error: Unable to open file: /data/local/tmp/a.apk\n");
    // The device records the quotes but removes them before it looks for the command, so
    // 'uninstall' works as uninstall.
    QTest::newRow("pm uninstall, quoted, not installed")
        << QStringList{"pm", "'uninstall'", "'com.rom1v.sndcpy'"}
        << "pm 'uninstall' 'com.rom1v.sndcpy'"
        << QByteArray("Failure [DELETE_FAILED_INTERNAL_ERROR]\n");
    QTest::newRow("appops, not installed")
        << QStringList{"appops", "set", "com.rom1v.sndcpy", "PROJECT_MEDIA", "allow"}
        << "appops set com.rom1v.sndcpy PROJECT_MEDIA allow"
        << QByteArray("Error: Unable to find package: com.rom1v.sndcpy\n");
    QTest::newRow("am start, not installed")
        << QStringList{"am", "start", "com.rom1v.sndcpy/.MainActivity"}
        << "am start com.rom1v.sndcpy/.MainActivity"
        << QByteArray("Starting: Intent { cmp=com.rom1v.sndcpy/.MainActivity }\nError type 3\n"
                      "Error: Activity class {com.rom1v.sndcpy/.MainActivity} does not exist.\n");
    // The quotes keep the two spaces together as one word; without them echo would print a single
    // space.
    QTest::newRow("echo") << QStringList{"echo", "hello", "'two  words'"}
                          << "echo hello 'two  words'" << QByteArray("hello two  words\n");
    QTest::newRow("anything else") << QStringList{"getprop", "ro.serialno"}
                                   << "getprop ro.serialno"
                                   << QByteArray("/system/bin/sh: getprop: not found\n");
    // An open quote is an error of the shell itself, so echo never runs.
    QTest::newRow("open quote") << QStringList{"echo", "'a"} << "echo 'a"
                                << QByteArray("/system/bin/sh: syntax error: unterminated "
                                              "quoted string\n");
}

void TestFakeAdbDevice::shellAnswers()
{
    QFETCH(QStringList, arguments);
    QFETCH(QString, command);
    QFETCH(QByteArray, output);
    const std::unique_ptr<FakeAdbDevice> device = connectedDevice(smallDevice());
    QVERIFY(device);
    bool ok = false;
    QCOMPARE(adb(*device, QStringList{"shell"} + arguments, &ok), output);
    // True for the failing commands as well: the plain "shell:" service, checked below, carries no
    // exit status, so the text alone tells of the failure.
    QVERIFY(ok);
    QCOMPARE(device->shellCommands(), QStringList{command});
    QCOMPARE(device->services(), QStringList{"shell:" + command});
}

// adb 29 installs by pushing the package and running pm when the device lacks "cmd".
void TestFakeAdbDevice::installAndUninstallThroughAdb()
{
    const std::unique_ptr<FakeAdbDevice> device = connectedDevice(smallDevice());
    QVERIFY(device);
    QByteArray output;
    QVERIFY(audioAppStep(*device, "install", &output));
    QVERIFY2(output.contains("Success"), output.constData());
    // value(0) gives an empty entry when nothing was pushed, so the comparison fails in the
    // ordinary way instead of reading past the end.
    QCOMPARE(device->pushedFiles().value(0).path, QStringLiteral("/data/local/tmp/sndcpy.apk"));
    QCOMPARE(device->pushedFiles().value(0).bytes, QByteArray("PK apk"));
    const QString install = device->shellCommands().value(0);
    // Only the parts that matter are looked for, because adb itself decides on the quotes and
    // flags of this line.
    QVERIFY2(install.startsWith("pm ") && install.contains("install")
                 && install.contains("/data/local/tmp/sndcpy.apk"),
             qPrintable(install));

    QVERIFY(audioAppStep(*device, "uninstall", &output));
    QVERIFY2(output.contains("Success"), output.constData());
    // The last command and not the second, as adb may run others after the install, such as
    // removing the pushed package.
    const QString uninstall = device->shellCommands().constLast();
    QVERIFY2(uninstall.startsWith("pm ") && uninstall.contains("uninstall")
                 && uninstall.contains("com.rom1v.sndcpy"),
             qPrintable(uninstall));
}

void TestFakeAdbDevice::audioAppSteps_data()
{
    QTest::addColumn<QStringList>("steps");
    QTest::addColumn<bool>("sound");

    QTest::newRow("installed, allowed, started") << QStringList{"install", "allow", "start"}
                                                  << true;
    QTest::newRow("not started") << QStringList{"install", "allow"} << false;
    // Starting the app is not enough: without the permission its socket gives no sound.
    QTest::newRow("not allowed") << QStringList{"install", "start"} << false;
    // Both steps print an error of the device here, yet adb ends well, so audioAppStep() still
    // returns true and the row gets as far as the silent socket.
    QTest::newRow("not installed") << QStringList{"allow", "start"} << false;
    // The steps that gave sound in the first row, undone by the last one.
    QTest::newRow("removed") << QStringList{"install", "allow", "start", "uninstall"} << false;
    // Installing again stops the running app, and the earlier start does not count for the new
    // one.
    QTest::newRow("reinstalled, not started again")
        << QStringList{"install", "allow", "start", "install"} << false;
}

// The audio app's socket streams the tone once the host did what the app needs,
// and only then; a tenth of a second of it, from the start of a period.
void TestFakeAdbDevice::audioAppSteps()
{
    QFETCH(QStringList, steps);
    QFETCH(bool, sound);
    const std::unique_ptr<FakeAdbDevice> device = connectedDevice(smallDevice());
    QVERIFY(device);
    for (const QString &step : steps)
        QVERIFY(audioAppStep(*device, step));
    QTcpSocket socket;
    QVERIFY(connectThroughForward(*device, "localabstract:sndcpy", socket));

    const QByteArray period = FakeToneStream::period();
    // 100 periods for a tenth of a second make a period one millisecond. Without sound the
    // connection ends at once, so the read returns early and empty.
    const QByteArray received = readExactly(socket, 100 * period.size());
    if (!sound) {
        QCOMPARE(received, QByteArray());
        return;
    }
    // Equality from the first byte on also proves that the stream starts at the beginning of a
    // period.
    QVERIFY(received == period.repeated(100));
    // The sine's peak: a quarter period in, both channels.
    QCOMPARE(qFromLittleEndian<qint16>(period.constData() + 12 * 4), qint16(8000));
    // A frame is 4 bytes, two for each channel, so the second channel's sample lies 2 bytes after
    // the first's.
    QCOMPARE(qFromLittleEndian<qint16>(period.constData() + 12 * 4 + 2), qint16(8000));
}

void TestFakeAdbDevice::removingTheAppEndsItsSound()
{
    const std::unique_ptr<FakeAdbDevice> device = connectedDevice(smallDevice());
    QVERIFY(device);
    for (const char *step : {"install", "allow", "start"})
        QVERIFY(audioAppStep(*device, step));
    QTcpSocket socket;
    QVERIFY(connectThroughForward(*device, "localabstract:sndcpy", socket));
    // The tone must be flowing before the app goes. Otherwise the disconnect below could be that
    // of a socket that never gave sound.
    QVERIFY(socket.waitForReadyRead(TimeoutMs));
    QVERIFY(audioAppStep(*device, "uninstall"));
    // The state is asked first because waitForDisconnected() returns false for a socket that has
    // already closed.
    QVERIFY(socket.state() == QAbstractSocket::UnconnectedState
            || socket.waitForDisconnected(TimeoutMs));
}

void TestFakeAdbDevice::forwardToAnUnknownSocketIsRefused()
{
    const std::unique_ptr<FakeAdbDevice> device = connectedDevice(smallDevice());
    QVERIFY(device);
    QTcpSocket socket;
    QVERIFY(connectThroughForward(*device, "localabstract:scrcpy_00000001", socket));
    // No server listens there: adb ends the connection without a byte.
    QVERIFY(socket.state() == QAbstractSocket::UnconnectedState
            || socket.waitForDisconnected(TimeoutMs));
    QCOMPARE(socket.readAll(), QByteArray());
    // Shows that the request did reach the device and was turned down there, not in adb. The list
    // is checked rather than the signal alone, as the signal may have come before this wait.
    QVERIFY(SignalWait::until(device.get(), &FakeAdbDevice::serviceOpened, [&] {
        return device->services().contains("localabstract:scrcpy_00000001");
    }, TimeoutMs));
}

// Both tunnel directions are run with both ends: the client killing the server's shell, or the
// device closing its video.
void TestFakeAdbDevice::mirroring_data()
{
    QTest::addColumn<bool>("forward");
    QTest::addColumn<bool>("deviceGoes");

    QTest::newRow("forward tunnel, client ends") << true << false;
    QTest::newRow("reverse tunnel, client ends") << false << false;
    QTest::newRow("forward tunnel, device gone") << true << true;
    QTest::newRow("reverse tunnel, device gone") << false << true;
}

// As a mirroring client: tunnel, server line, video then control socket, the
// stream byte for byte, control messages parsed, then an end from either side.
void TestFakeAdbDevice::mirroring()
{
    QFETCH(bool, forward);
    QFETCH(bool, deviceGoes);
    const std::unique_ptr<FakeAdbDevice> device = connectedDevice(smallDevice());
    QVERIFY(device);
    // The server line is refused unless the expected file is already on the device.
    QVERIFY(pushServer(*device, device->settings().serverFile));
    // The device builds this name from the scid in the server line, so the digits here and there
    // must agree.
    const QString socket = QStringLiteral("localabstract:scrcpy_0000abcd");
    QTcpServer listener;
    bool ok = false;
    QByteArray port;
    if (forward) {
        port = adb(*device, {"forward", "tcp:0", socket}, &ok).trimmed();
    } else {
        // Listening comes first: the port is needed for the tunnel, and the device may connect as
        // soon as its server starts.
        QVERIFY(listener.listen(QHostAddress::LocalHost));
        port = QByteArray::number(listener.serverPort());
        adb(*device, {"reverse", socket, "tcp:" + port}, &ok);
    }
    QVERIFY2(ok, port.constData());

    // Set up before the server starts, so that an end that comes too early is counted as well.
    QSignalSpy ended(device.get(), &FakeAdbDevice::mirroringEnded);
    // The shell command lasts as long as the mirroring, so it runs beside the test; adb() would
    // wait for its end.
    QProcess server;
    server.start("adb", QStringList{"-s", device->serial()}
                            + serverLine("4.0", {"scid=0000abcd", "log_level=verbose",
                                                 "audio=false",
                                                 forward ? "tunnel_forward=true"
                                                         : "tunnel_forward=false",
                                                 "video_bit_rate=8000000", "max_size=1080"}));
    // Waits for the recorded start and not for the signal alone, so a start that came before the
    // wait is not missed.
    QVERIFY(SignalWait::until(device.get(), &FakeAdbDevice::serverStarted,
                              [&] { return device->serverStarts().size() == 1; }, TimeoutMs));
    // An empty refusal means that the line was accepted; refused starts are recorded in the same
    // list.
    QCOMPARE(device->serverStarts()[0].refusal, QString());
    QCOMPARE(device->serverStarts()[0].socketName, QStringLiteral("scrcpy_0000abcd"));
    QCOMPARE(device->serverStarts()[0].option("max_size"), QStringLiteral("1080"));

    // Forward: the client connects through adb's listener; reverse: the device
    // reaches the client's (the listener owns those sockets).
    QTcpSocket ownVideo;
    // Used in the forward case only; with a reverse tunnel the pointers below are set to the
    // listener's sockets instead.
    QTcpSocket ownControl;
    QTcpSocket *video = &ownVideo;
    QTcpSocket *control = &ownControl;
    if (forward) {
        video->connectToHost(QHostAddress::LocalHost, quint16(port.toUInt()));
        // The byte proves that the device has taken this connection. Only then is the second one
        // opened, because their order alone makes the first the video and the second the control
        // socket.
        QCOMPARE(readExactly(*video, 1), QByteArray(1, '\0'));
        control->connectToHost(QHostAddress::LocalHost, quint16(port.toUInt()));
        QVERIFY(control->waitForConnected(TimeoutMs));
    } else {
        // The device connects for the video first and the control second, so the order of
        // acceptance tells them apart.
        video = nextConnection(listener);
        control = nextConnection(listener);
        QVERIFY(video && control);
    }
    const QByteArray expected = expectedVideo(*device);
    QVERIFY(readExactly(*video, expected.size()) == expected);

    // A touch, then a key split over two writes.
    const QByteArray key = QByteArray::fromHex("0001000000420000000000000000");
    // Sends the 32 bytes of the touch and 5 of the key's 14. The device must report one message
    // and keep the rest until more arrives.
    control->write(touchMessage() + key.left(5));
    QVERIFY(control->waitForBytesWritten(TimeoutMs));
    QVERIFY(SignalWait::until(device.get(), &FakeAdbDevice::controlMessageReceived,
                              [&] { return device->controlMessages().size() == 1; }, TimeoutMs));
    // The other 9 bytes complete the key, which must come out as one message.
    control->write(key.mid(5));
    QVERIFY(SignalWait::until(device.get(), &FakeAdbDevice::controlMessageReceived,
                              [&] { return device->controlMessages().size() == 2; }, TimeoutMs));
    const FakeControlMessage touch = device->controlMessages()[0];
    QCOMPARE(touch.type, int(FakeControlMessage::InjectTouch));
    QCOMPARE(touch.pointerId, ~quint64(0));
    QCOMPARE(QPoint(touch.x, touch.y), QPoint(10, 20));
    QCOMPARE(QSize(touch.frameWidth, touch.frameHeight), QSize(64, 48));
    QCOMPARE(touch.pressure, quint16(0xffff));
    // The raw bytes match exactly, so none of the key's first 5 bytes were taken into the touch.
    QCOMPARE(touch.bytes, touchMessage());
    const FakeControlMessage keyMessage = device->controlMessages()[1];
    QCOMPARE(keyMessage.type, int(FakeControlMessage::InjectKeycode));
    QCOMPARE(keyMessage.action, 1);
    // 66 is the 0x42 in the key's bytes.
    QCOMPARE(keyMessage.keycode, quint32(66));

    if (deviceGoes) {
        device->closeVideo();
        QVERIFY(video->waitForDisconnected(TimeoutMs));
        // Losing the video alone does not end the mirroring; it ends once the control socket is
        // closed too.
        QCOMPARE(ended.size(), 0);
        control->close();
    } else {
        // Killing the adb client closes its shell on the device, and the server there ends with
        // it.
        server.kill();
    }
    // The signal may have been counted during the waits above, in which case wait() would look for
    // a second one.
    QVERIFY(ended.size() == 1 || ended.wait(TimeoutMs));
    QCOMPARE(ended[0][0].toString(), QStringLiteral("scrcpy_0000abcd"));
    QVERIFY(server.state() == QProcess::NotRunning || server.waitForFinished(TimeoutMs));
    // A reverse tunnel outlives the mirroring and goes only when the host removes it. That the
    // command works also shows that the device is still attached to adb after its video has gone.
    if (!forward) {
        adb(*device, {"reverse", "--remove", socket}, &ok);
        QVERIFY(ok);
        QCOMPARE(device->reverseForwards(), (QMap<QString, QString>()));
    }
}

// Each row spoils one thing and leaves the others valid, so the refusal can only come from that
// one. Where nothing is pushed, sameBytes has no effect.
void TestFakeAdbDevice::serverLineRefused_data()
{
    QTest::addColumn<bool>("pushed");
    QTest::addColumn<bool>("sameBytes");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("option");
    QTest::addColumn<QString>("refusal");

    QTest::newRow("no server file") << false << true << "4.0" << "scid=00000001"
                                    << "no server file at " + ServerPath;
    QTest::newRow("another server file")
        << true << false << "4.0" << "scid=00000001"
        << "the server file at " + ServerPath + " is not the expected one";
    QTest::newRow("another version")
        << true << true << "3.3.1" << "scid=00000001"
        << "The server version (4.0) does not match the client (3.3.1)";
    QTest::newRow("unknown option") << true << true << "4.0" << "crop=10:10:0:0"
                                    << "Unknown server option: crop";
    QTest::newRow("option without value") << true << true << "4.0" << "audio"
                                          << "Invalid server option: audio";
    QTest::newRow("connection id not hexadecimal") << true << true << "4.0" << "scid=12xy"
                                                   << "Invalid scid: 12xy";
}

// A real server exits with its error on the shell; the fake does so before any socket.
void TestFakeAdbDevice::serverLineRefused()
{
    QFETCH(bool, pushed);
    QFETCH(bool, sameBytes);
    QFETCH(QString, version);
    QFETCH(QString, option);
    QFETCH(QString, refusal);
    const std::unique_ptr<FakeAdbDevice> device = connectedDevice(smallDevice());
    QVERIFY(device);
    QByteArray file = device->settings().serverFile;
    // One bit is changed and the size stays at 3000, so only a comparison of the contents can
    // notice it.
    if (!sameBytes)
        file[100] = char(file[100] ^ 1);
    if (pushed)
        QVERIFY(pushServer(*device, file));
    // Both spies exist before adb runs, so a signal sent while adb() waits is not lost.
    QSignalSpy refused(device.get(), &FakeAdbDevice::serverRefused);
    QSignalSpy started(device.get(), &FakeAdbDevice::serverStarted);

    const QByteArray output = adb(*device, serverLine(version, {option, "tunnel_forward=true"}));
    QCOMPARE(output, "ERROR: " + refusal.toUtf8() + "\n");
    // A refused line is recorded as a start as well, with its reason; only the signal differs.
    QCOMPARE(device->serverStarts().size(), 1);
    QCOMPARE(device->serverStarts()[0].refusal, refusal);
    QVERIFY(refused.size() == 1 || refused.wait(TimeoutMs));
    QCOMPARE(refused[0][0].toString(), refusal);
    QCOMPARE(started.size(), 0);
}

// "adb reverse" as the layer and a person use it; the tunnels are the device's.
void TestFakeAdbDevice::reverseTunnelRequests()
{
    const std::unique_ptr<FakeAdbDevice> device = connectedDevice(smallDevice());
    QVERIFY(device);
    bool ok = false;
    // Nothing connects through the tunnels in this test, so no program needs to listen on these
    // ports.
    adb(*device, {"reverse", "localabstract:scrcpy_00000001", "tcp:27183"}, &ok);
    QVERIFY(ok);
    adb(*device, {"reverse", "localabstract:sndcpy", "tcp:28200"}, &ok);
    QVERIFY(ok);
    const QMap<QString, QString> both{{"localabstract:scrcpy_00000001", "tcp:27183"},
                                      {"localabstract:sndcpy", "tcp:28200"}};
    QCOMPARE(device->reverseForwards(), both);
    const QByteArray listing = adb(*device, {"reverse", "--list"}, &ok);
    QVERIFY(ok);
    QVERIFY2(listing.contains("localabstract:scrcpy_00000001 tcp:27183")
                 && listing.contains("localabstract:sndcpy tcp:28200"),
             listing.constData());

    // Each refusal leaves the tunnels as they were.
    const QList<QStringList> refused{
        {"reverse", "--no-rebind", "localabstract:sndcpy", "tcp:1"},
        {"reverse", "--remove", "localabstract:unknown"},
        {"reverse", "localabstract:bad name", "tcp:1"},
        {"reverse", "localabstract:x", "udp:1"},
    };
    // In turn: a name that is already taken, one that has no tunnel, a name with a space in it,
    // and a target that is not TCP. adb() sets ok anew on each call, so no result is carried over
    // from the row before.
    for (const QStringList &arguments : refused) {
        const QByteArray output = adb(*device, arguments, &ok);
        QVERIFY2(!ok && output.contains("error"), qPrintable(arguments.join(' ') + ": " + output));
        QCOMPARE(device->reverseForwards(), both);
    }

    // Without --no-rebind a name in use is pointed at the new port, 28201 in place of 28200, and
    // no second entry appears.
    adb(*device, {"reverse", "localabstract:sndcpy", "tcp:28201"}, &ok);
    QVERIFY(ok);
    QCOMPARE(device->reverseForwards().value("localabstract:sndcpy"), QStringLiteral("tcp:28201"));
    adb(*device, {"reverse", "--remove-all"}, &ok);
    QVERIFY(ok);
    QCOMPARE(device->reverseForwards(), (QMap<QString, QString>()));
}

void TestFakeAdbDevice::malformedTransportIsDropped_data()
{
    QTest::addColumn<QByteArray>("bytes");

    AdbPacket connect{AdbPacket::Connect, 0x01000001, 4096, "host::\0"};
    QByteArray badMagic = connect.encoded();
    // The header's last field, at byte 20, is the command with all its bits inverted, so a change
    // in it alone makes the packet invalid.
    badMagic[20] = char(badMagic[20] ^ 0x5a);
    QTest::newRow("bad magic") << badMagic;
    QByteArray overLimit = connect.encoded().left(AdbPacket::HeaderSize);
    // The payload's length is at byte 12 and is set one over the limit. Only the header is sent,
    // so the device has to judge by the length without waiting for a payload.
    qToLittleEndian(AdbPacket::MaximumPayload + 1, overLimit.data() + 12);
    QTest::newRow("payload over the limit") << overLimit;
    // The first packet is valid and is followed by a full header's worth of garbage, so the check
    // must hold for later packets and not just the first.
    QTest::newRow("good packet, then garbage") << connect.encoded() + QByteArray(24, 'x');
}

// What is not adb ends the connection; the device goes on serving others.
void TestFakeAdbDevice::malformedTransportIsDropped()
{
    QFETCH(QByteArray, bytes);
    // Not made by connectedDevice(): a plain socket plays the host here, because adb would never
    // send such bytes.
    FakeAdbDevice device(smallDevice());
    QVERIFY2(device.start(), qPrintable(device.error()));
    QTcpSocket socket;
    socket.connectToHost(QHostAddress::LocalHost, device.port());
    QVERIFY(socket.waitForConnected(TimeoutMs));
    // Announced before the bytes are sent. The test also fails when this warning does not come.
    QTest::ignoreMessage(QtWarningMsg,
                         "[FakeAdbDevice] not an adb packet from the host; connection dropped");
    socket.write(bytes);
    QVERIFY(socket.waitForDisconnected(TimeoutMs));
    // A new connection from the real adb, and an answer through it, show that only the bad
    // connection was dropped.
    QVERIFY(m_adb->connectDevice(device.port()));
    QCOMPARE(adb(device, {"shell", "echo", "still", "here"}), QByteArray("still here\n"));
}

// Sockets, processes and signals need an event loop but no display, so a QCoreApplication is
// enough.
QTEST_GUILESS_MAIN(TestFakeAdbDevice)
#include "tst_fakeadbdevice.moc"
