/*
 * Drives ScrcpyManager through a real adb program against fake devices and checks what it signals,
 * what reaches the device and what the process still holds afterwards. The settings paths are
 * redirected first, then one testbed is built for the whole run; the configuration is reset before
 * each case and the bed device's connection ended after it. Cases build a manager, turn its
 * asynchronous signals into a yes or no through list() and connectItem(), then read the fake
 * device's record of server starts and shell commands. That record outlives a case, so counts are
 * compared with an earlier count or the last entry is read.
 */
#include "mirroring/scrcpyconfig.h"
#include "mirroring/scrcpyitem.h"
#include "mirroring/scrcpymanager.h"
#include "mirroringkit/idevice.h"
#include "mirroringkit/idevicemanage.h"

#include "adb/adbprocess.h"

#include "logcapture.h"
#include "mirroringtestbed.h"
#include "testfiles.h"

#include <QFileInfo>
#include <QMetaProperty>
#include <QSet>
#include <QSettings>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using Adjust = std::function<void(ScrcpyManager &)>;
// Lets an Adjust be a column of test data: addColumn and QFETCH handle the values through
// QMetaType.
Q_DECLARE_METATYPE(Adjust)

namespace {

// An upper limit and not a delay: the waits return as soon as their signal or condition comes, so
// the full time is spent only when something fails.
constexpr int WaitMs = 30000;
// Part of the shell commands and log lines the cases look for, so it has to equal the package name
// the manager uses.
const QString Package = QStringLiteral("com.rom1v.sndcpy");

// The options every server command case starts from.
void baseline(ScrcpyManager &manager)
{
    // A manager loads its stored options when it is built, so each one is set here and a row's
    // Adjust changes only what it names. Index 2 ends up as max_size 1080, and 2 with "Mbps" as
    // video_bit_rate 2000000.
    manager.setMaxSizeIndex(2);
    manager.setLockOrientationIndex(0);
    manager.setBitRateNumeric(2);
    manager.setBitRateUnits(QStringLiteral("Mbps"));
    manager.setKeepAlive(false);
    manager.setAutoOffScreen(false);
    // Shows up as tunnel_forward "false", and makes serverCommandLine look for the reverse forward
    // on the device.
    manager.setReverseConnect(true);
}

// The connection id a server start's socket name carries ("scrcpy_%08x").
quint32 connectionId(const FakeServerStart &start)
{
    // 0 stands for a name that does not parse; valid ids begin at 1, so the callers' range check
    // catches it. "scrcpy_00001092" leaves "00001092", which is 4242 in base 16. The prefix is cut
    // by its length and not compared.
    bool ok = false;
    const quint32 id = start.socketName.mid(QStringLiteral("scrcpy_").size()).toUInt(&ok, 16);
    return ok ? id : 0;
}

// The open TCP connections towards the port of 127.0.0.1, from the kernel's
// table: the sound's socket, seen from outside the audio output.
int connectionsTo(quint16 port)
{
    // Exists on Linux only. The -1 for an unreadable table equals neither the 0 nor the 1 the
    // cases expect, so it fails them instead of passing for "no connection".
    QFile table(QStringLiteral("/proc/net/tcp"));
    if (!table.open(QIODevice::ReadOnly))
        return -1;
    const QByteArray remote = "0100007F:"
                              + QByteArray::number(port, 16).toUpper().rightJustified(4, '0');
    int open = 0;
    for (const QByteArray &line : table.readAll().split('\n')) {
        // The columns are padded with blanks; simplified() folds them so that a field can be taken
        // by its position. The empty piece after the last line break yields a single field and
        // fails the size check. Only the remote address is compared, so the accepting end of the
        // same connection, which has the port as its local address, is not counted twice.
        const QList<QByteArray> fields = line.simplified().split(' ');
        // sl, local address, remote address, state ("01": established)
        if (fields.size() > 3 && fields.at(2) == remote && fields.at(3) == "01")
            ++open;
    }
    return open;
}

// A value of the same type that differs from the one given.
QVariant otherValue(const QVariant &value)
{
    switch (value.metaType().id()) {
    case QMetaType::Bool:
        return !value.toBool();
    case QMetaType::Int:
        return value.toInt() + 1;
    case QMetaType::UInt:
        return value.toUInt() + 1;
    case QMetaType::QString:
        return value.toString() + QStringLiteral("x");
    // An invalid value tells settersSignalOnlyChanges that no other value could be made, and that
    // case then fails with the property's name. A writable property of a new type needs a branch
    // above.
    default:
        return {};
    }
}

} // namespace

// The manager through the real adb against fake devices: listings, connections,
// the server command its options give, the item, the sound and the ends of a
// connection. The settings folder is the process's own.
class TestScrcpyManager : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void listsDevices_data();
    void listsDevices();
    void secondListingWhileAdbRuns();
    void missingAdb();
    void hangingRemovalFreesTheManager();
    void connections_data();
    void connections();
    void serverCommandLine_data();
    void serverCommandLine();
    void malformedSettingsRefuseTheConnection_data();
    void malformedSettingsRefuseTheConnection();
    void newConnectionIdPerConnection();
    void connectedDeviceReachesItemAndPlaysSound();
    void disconnect_data();
    void disconnect();
    void deviceLeavingGivesDeviceDisconnected();
    void deviceDisconnectedForEverySerial();
    void reconnectKeepsFirstRecording();
    void storedBitRate_data();
    void storedBitRate();
    void settersSignalOnlyChanges();

private:
    // The serial goes to the manager as given, so a case can pass an empty one or one with blanks
    // around it. Only reconnectKeepsFirstRecording gives a video path.
    std::unique_ptr<ScrcpyManager> manager(const QString &serial,
                                           const QString &videoPath = QString());
    bool list(ScrcpyManager &manager);
    // Asks for the connection and waits for its outcome; true when it was made.
    bool connectItem(ScrcpyManager &manager, ScrcpyItem &item);
    void setConfig(const QString &key, const QVariant &value);

    // Declared before the testbed and therefore destroyed after it: both folders are still there
    // while the bed is torn down.
    QTemporaryDir m_settings;
    // Scratch space for the adb script and the recordings. It is not emptied between cases, so
    // each case needs file names of its own.
    QTemporaryDir m_work;
    // Null until initTestCase has run. The other functions use it unchecked, which holds because
    // Qt Test runs no case once initTestCase has failed.
    std::unique_ptr<MirroringTestbed> m_bed;
};

void TestScrcpyManager::initTestCase()
{
    QVERIFY(m_settings.isValid() && m_work.isValid());
    // Has to come before any QSettings object is made, since setPath does not affect existing
    // ones. Both formats are redirected because each keeps its own path; otherwise the run would
    // read and write the user's own settings.
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, m_settings.path());
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, m_settings.path());
    // SNDCPY_FOLDER has to be a string literal given by the build, as QStringLiteral accepts
    // nothing else.
    m_bed = std::make_unique<MirroringTestbed>(QStringLiteral(SNDCPY_FOLDER));
    QVERIFY2(m_bed->isValid(), qPrintable(m_bed->error()));
    // The bed's settings folder, first read here: the process keeps it.
    QCOMPARE(ScrcpyConfig::instance().configPath(), m_bed->configFolder());
}

void TestScrcpyManager::init()
{
    QVERIFY(m_bed->resetConfig());
    // Removing the group's name removes all keys below it. Without this, the missing program of
    // missingAdb or the short time-out of hangingRemovalFreesTheManager would stay in force for
    // the next case.
    QSettings().remove(qsc::AdbProcess::SettingsGroup);
}

// No connection outlives its case.
void TestScrcpyManager::cleanup()
{
    // The device manager is one object for the process, so a connection can outlast the manager
    // that asked for it. Qt Test also calls this after a failed case, and after cases that never
    // connected, such as the listings.
    qsc::IDeviceManage::getInstance().disconnectDevice(m_bed->serial());
}

// Handed out as a pointer so that a case can end the manager before its own end, as storedBitRate
// does with reset().
std::unique_ptr<ScrcpyManager> TestScrcpyManager::manager(const QString &serial,
                                                          const QString &videoPath)
{
    return std::make_unique<ScrcpyManager>(serial, videoPath);
}

bool TestScrcpyManager::list(ScrcpyManager &manager)
{
    // The spy must exist before the call. wait() counts only signals that arrive while it waits,
    // so this relies on the listing ending from the event loop and not inside listDevices(). False
    // means that no signal came in time.
    QSignalSpy listed(&manager, &ScrcpyManager::devicesListChanged);
    manager.listDevices();
    return listed.wait(WaitMs);
}

bool TestScrcpyManager::connectItem(ScrcpyManager &manager, ScrcpyItem &item)
{
    // Both spies are made before the request, so that an outcome reached inside connectToDevice()
    // is seen too.
    QSignalSpy connected(&manager, &ScrcpyManager::deviceConnected);
    QSignalSpy connecting(&manager, &ScrcpyManager::currentlyConnectingChanged);
    manager.connectToDevice(&item);
    // Asked for, the connection sets the flag and its outcome clears it.
    while (manager.currentlyConnecting()) {
        // The flag is read again after each change, because a change can also be the flag being
        // set. The time limit holds for each change and not for the whole connection.
        if (!connecting.wait(WaitMs))
            return false;
    }
    // A request refused at once leaves the flag clear, the loop is skipped, and the empty spy
    // gives false. A cleared flag alone would not tell success from failure.
    return !connected.isEmpty();
}

void TestScrcpyManager::setConfig(const QString &key, const QVariant &value)
{
    // A failure marks the case as failed but returns from this helper alone, so the calling case
    // runs on.
    QVERIFY(m_bed->setConfig(key, value));
}

void TestScrcpyManager::listsDevices_data()
{
    QTest::addColumn<int>("others");

    QTest::newRow("the fake alone") << 0;
    QTest::newRow("two devices") << 1;
}

// Every listing signals, also when the list is what it was.
void TestScrcpyManager::listsDevices()
{
    QFETCH(int, others);
    std::vector<std::unique_ptr<FakeAdbDevice>> joined;
    // The bed's own device is part of every listing; the joined ones are added to it.
    QStringList expected{m_bed->serial()};
    for (int i = 0; i < others; ++i) {
        joined.push_back(m_bed->joinAnotherDevice());
        QVERIFY(joined.back());
        expected << joined.back()->serial();
    }
    auto scrcpy = manager(m_bed->serial());
    // The first round fills an empty list, the second finds the same devices again. list()
    // succeeds only on a signal, so the second round proves that an unchanged list is announced
    // too.
    for (int listing = 0; listing < 2; ++listing) {
        QVERIFY(list(*scrcpy));
        QStringList listed = scrcpy->devicesList();
        // Sorted on both sides, so that the order in which adb names the devices does not matter.
        listed.sort();
        expected.sort();
        QCOMPARE(listed, expected);
    }
    // The bed is shared, and a device left behind would make a later case with no serial see two
    // devices where it expects one.
    for (const auto &device : joined)
        QVERIFY(m_bed->leave(*device));
}

void TestScrcpyManager::secondListingWhileAdbRuns()
{
    auto scrcpy = manager(m_bed->serial());
    LogCapture log;
    QSignalSpy listed(scrcpy.get(), &ScrcpyManager::devicesListChanged);
    scrcpy->listDevices();
    // No event loop runs between the two calls, so the second one finds the first adb still
    // running. It is answered with a log line, and the single signal checked below belongs to the
    // first.
    scrcpy->listDevices();
    QVERIFY(listed.wait(WaitMs));
    QCOMPARE(log.messagesContaining(
                    QStringLiteral("[ScrcpyManager] ADB is busy, cannot list devices yet."))
                 .size(),
             1);
    QCOMPARE(listed.count(), 1);
    QCOMPARE(scrcpy->devicesList(), QStringList{m_bed->serial()});
}

// adb that cannot start also ends a connection being made.
void TestScrcpyManager::missingAdb()
{
    // The full key is the group, a slash and the program key. The path lies in the scratch folder
    // and nothing creates a file there, so the start of adb fails.
    QSettings().setValue(qsc::AdbProcess::SettingsGroup + QLatin1Char('/')
                             + qsc::AdbProcess::ProgramKey,
                         m_work.filePath(QStringLiteral("no-adb-here")));
    auto scrcpy = manager(m_bed->serial());
    // Set by hand to stand for a connection being made. The spy comes after it, so the signal
    // waited for is the one that clears the flag.
    scrcpy->setCurrentlyConnecting(true);
    QSignalSpy connecting(scrcpy.get(), &ScrcpyManager::currentlyConnectingChanged);
    LogCapture log;
    scrcpy->listDevices();
    QVERIFY(connecting.wait(WaitMs));
    QVERIFY(!scrcpy->currentlyConnecting());
    QCOMPARE(log.messagesContaining(QStringLiteral("[ScrcpyManager] ADB not found!")).size(), 1);
    QVERIFY(scrcpy->devicesList().isEmpty());
}

// adb may wait for ever on the audio app's removal, as Debian's does for a
// serial it does not know: the removal fails at its time-out and the manager
// lists again.
void TestScrcpyManager::hangingRemovalFreesTheManager()
{
    const QString adb = m_work.filePath(QStringLiteral("adb-hanging-on-uninstall"));
    // The blanks around $* let "uninstall" match as a whole word, wherever it stands among the
    // arguments. exec puts sleep in the shell's place, so ending the process ends the sleep and
    // leaves no child behind. Every other command goes to the adb found on the PATH with its
    // arguments unchanged.
    QVERIFY(writeFile(adb, "#!/bin/sh\n"
                           "case \" $* \" in *\" uninstall \"*) exec sleep 3600 ;; esac\n"
                           "exec adb \"$@\"\n"));
    QVERIFY(QFile::setPermissions(adb, QFile::ReadOwner | QFile::WriteOwner | QFile::ExeOwner));
    QSettings settings;
    settings.setValue(qsc::AdbProcess::SettingsGroup + QLatin1Char('/')
                          + qsc::AdbProcess::ProgramKey, adb);
    // The log line checked below contains this number, so the two have to change together.
    settings.setValue(qsc::AdbProcess::SettingsGroup + QLatin1Char('/')
                          + qsc::AdbProcess::TimeoutKey, 1000);
    auto scrcpy = manager(m_bed->serial());
    LogCapture log;

    // Nothing is connected in this case: the removal is started for the serial whether or not a
    // connection is known.
    scrcpy->disconnectFromDevice(QStringLiteral("no-such-serial"));

    QTRY_VERIFY_WITH_TIMEOUT(
        !log.messagesContaining(QStringLiteral("[ScrcpyManager] ADB command error.")).isEmpty(),
        WaitMs);
    QCOMPARE(log.messagesContaining(QStringLiteral("uninstall ") + Package
                                    + QStringLiteral(" did not end within 1000 ms"))
                 .size(),
             1);
    // A manager still held by the removal would refuse this listing as busy, no signal would come,
    // and list() would give false.
    QVERIFY(list(*scrcpy));
    QCOMPARE(scrcpy->devicesList(), QStringList{m_bed->serial()});
}

void TestScrcpyManager::connections_data()
{
    QTest::addColumn<QString>("configured"); // %1: the fake's serial
    QTest::addColumn<int>("others");
    QTest::addColumn<bool>("connects");

    // The blanks must be gone by the time the serial is used: the case compares the serial
    // reported on connection with the bare one.
    QTest::newRow("serial with blanks around") << QStringLiteral(" \t%1  \n") << 0 << true;
    // Without a serial the only listed device is taken; with two there is no single choice and the
    // connection is refused.
    QTest::newRow("no serial, one device") << QString() << 0 << true;
    QTest::newRow("no serial, two devices") << QString() << 1 << false;
}

void TestScrcpyManager::connections()
{
    QFETCH(QString, configured);
    QFETCH(int, others);
    QFETCH(bool, connects);
    std::unique_ptr<FakeAdbDevice> other = others ? m_bed->joinAnotherDevice() : nullptr;
    // Also fails when the second device was wanted but could not be joined.
    QCOMPARE(bool(other), others > 0);
    // An empty string is passed on as it is, because arg() warns when there is no %1 to replace.
    auto scrcpy = manager(configured.isEmpty() ? configured : configured.arg(m_bed->serial()));
    // Fills the manager's device list before the connection, for the rows where the device has to
    // be found without a serial.
    QVERIFY(list(*scrcpy));
    // The fake device keeps its record over all cases, so only the difference tells what this case
    // started: one server, or none when refused.
    const qsizetype startsBefore = m_bed->device().serverStarts().size();
    ScrcpyItem item;
    LogCapture log;
    QSignalSpy connected(scrcpy.get(), &ScrcpyManager::deviceConnected);

    QCOMPARE(connectItem(*scrcpy, item), connects);

    QVERIFY(!scrcpy->currentlyConnecting());
    QCOMPARE(m_bed->device().serverStarts().size(), startsBefore + (connects ? 1 : 0));
    if (other) {
        QVERIFY(other->serverStarts().isEmpty());
        QVERIFY(m_bed->leave(*other));
    }
    if (!connects) {
        QCOMPARE(log.messagesContaining(
                        QStringLiteral("[ScrcpyManager] No mobile device serial available."))
                     .size(),
                 1);
        QVERIFY(!scrcpy->currentDevice());
        return;
    }
    QCOMPARE(connected.constFirst().value(0).toString(), m_bed->serial());
    QCOMPARE(scrcpy->currentDevice(), &item);
    QCOMPARE(item.deviceSerial(), m_bed->serial());
    QCOMPARE(scrcpy->connectionSerial(), m_bed->serial());
}

void TestScrcpyManager::serverCommandLine_data()
{
    // A row names only the options it is about. "expected" is compared key by key and "absent"
    // lists options that must not be given at all; other options are not looked at.
    QTest::addColumn<Adjust>("adjust");
    QTest::addColumn<QVariantMap>("configIni");
    QTest::addColumn<QVariantMap>("expected");
    QTest::addColumn<QStringList>("absent");

    const auto maxSize = [](int index) {
        // The index is captured by value, since the function object is called long after this data
        // function has returned.
        return Adjust([index](ScrcpyManager &m) { m.setMaxSizeIndex(index); });
    };
    const auto orientation = [](int index) {
        return Adjust([index](ScrcpyManager &m) { m.setLockOrientationIndex(index); });
    };
    const auto bitRate = [](uint numeric, const QString &units) {
        return Adjust([numeric, units](ScrcpyManager &m) {
            m.setBitRateNumeric(numeric);
            m.setBitRateUnits(units);
        });
    };
    const QStringList none;
    const QVariantMap noConfig;
    // An index below the range gives the same size as index 0.
    QTest::newRow("max size index -1")
        << maxSize(-1) << noConfig << QVariantMap{{"max_size", "640"}} << none;
    QTest::newRow("max size index 0")
        << maxSize(0) << noConfig << QVariantMap{{"max_size", "640"}} << none;
    QTest::newRow("max size index 4")
        << maxSize(4) << noConfig << QVariantMap{{"max_size", "1920"}} << none;
    QTest::newRow("max size index 5, original")
        << maxSize(5) << noConfig << QVariantMap{{"max_size", "0"}} << none;
    // Without a lock the option is left out altogether. The next two rows take the first and last
    // locked positions, @0 and @270.
    QTest::newRow("orientation index 0, no lock")
        << orientation(0) << noConfig << QVariantMap() << QStringList{"capture_orientation"};
    QTest::newRow("orientation index 1")
        << orientation(1) << noConfig << QVariantMap{{"capture_orientation", "@0"}} << none;
    QTest::newRow("orientation index 4")
        << orientation(4) << noConfig << QVariantMap{{"capture_orientation", "@270"}} << none;
    QTest::newRow("8 Mbps") << bitRate(8, "Mbps") << noConfig
                            << QVariantMap{{"video_bit_rate", "8000000"}} << none;
    QTest::newRow("500 Kbps") << bitRate(500, "Kbps") << noConfig
                              << QVariantMap{{"video_bit_rate", "500000"}} << none;
    // 5000 × 1000000 does not fit the server's 32-bit field: the most it holds, not a wrap.
    QTest::newRow("5000 Mbps") << bitRate(5000, "Mbps") << noConfig
                               << QVariantMap{{"video_bit_rate", "4294967295"}} << none;
    // The units are compared with their case: "mbps" is not "Mbps", so 8 is multiplied by 1000 and
    // gives 8000, not 8000000.
    QTest::newRow("other units count as kilobits")
        << bitRate(8, "mbps") << noConfig << QVariantMap{{"video_bit_rate", "8000"}} << none;
    QTest::newRow("keep awake") << Adjust([](ScrcpyManager &m) { m.setKeepAlive(true); })
                                << noConfig << QVariantMap{{"stay_awake", "true"}} << none;
    QTest::newRow("screen off") << Adjust([](ScrcpyManager &m) { m.setAutoOffScreen(true); })
                                << noConfig << QVariantMap{{"turn_screen_off", "true"}} << none;
    QTest::newRow("forward tunnel") << Adjust([](ScrcpyManager &m) { m.setReverseConnect(false); })
                                    << noConfig << QVariantMap{{"tunnel_forward", "true"}} << none;
    // An option that is off shows in one of two ways: stay_awake and tunnel_forward are sent as
    // "false", while turn_screen_off and the unset config.ini options are missing from the
    // command.
    QTest::newRow("baseline: reverse tunnel, asleep, screen on")
        << Adjust() << noConfig
        << QVariantMap{{"tunnel_forward", "false"}, {"stay_awake", "false"},
                       {"max_size", "1080"},        {"video_bit_rate", "2000000"},
                       {"log_level", "verbose"},    {"audio", "false"}}
        << QStringList{"turn_screen_off", "max_fps", "video_codec_options", "video_encoder"};
    QTest::newRow("config.ini MaxFps 30")
        << Adjust() << QVariantMap{{"MaxFps", 30}} << QVariantMap{{"max_fps", "30"}} << none;
    QTest::newRow("config.ini codec options and name")
        << Adjust()
        << QVariantMap{{"CodecOptions", "profile=1,level=4096"}, {"CodecName", "OMX.fake.avc"}}
        << QVariantMap{{"video_codec_options", "profile=1,level=4096"},
                       {"video_encoder", "OMX.fake.avc"}}
        << none;
}

void TestScrcpyManager::serverCommandLine()
{
    QFETCH(Adjust, adjust);
    QFETCH(QVariantMap, configIni);
    QFETCH(QVariantMap, expected);
    QFETCH(QStringList, absent);
    // Written before the manager is built, so the values hold however early it reads the
    // configuration.
    for (auto entry = configIni.cbegin(); entry != configIni.cend(); ++entry)
        setConfig(entry.key(), entry.value());
    auto scrcpy = manager(m_bed->serial());
    baseline(*scrcpy);
    // Rows without a change carry an empty function, and calling an empty std::function throws.
    if (adjust)
        adjust(*scrcpy);
    ScrcpyItem item;
    QVERIFY(connectItem(*scrcpy, item));

    // The record spans all cases; the last entry is the start this connection caused.
    const FakeServerStart start = m_bed->device().serverStarts().constLast();
    QVERIFY2(start.refusal.isEmpty(), qPrintable(start.refusal));
    QCOMPARE(start.classPath, QStringLiteral("/data/local/tmp/scrcpy-server.jar"));
    QCOMPARE(start.version, QStringLiteral("4.0"));
    for (auto entry = expected.cbegin(); entry != expected.cend(); ++entry)
        QCOMPARE(start.option(entry.key()), entry.value().toString());
    // Null means that the option was not given, which differs from an option given with an empty
    // value.
    for (const QString &key : absent)
        QVERIFY2(start.option(key).isNull(), qPrintable(key));
    const quint32 id = connectionId(start);
    // An unreadable socket name comes back as 0 and fails here as well.
    QVERIFY2(id >= 1 && id <= 9999, qPrintable(start.socketName));
    // The sockets come to the port of config.ini.
    if (scrcpy->reverseConnect())
        QCOMPARE(m_bed->device().reverseForwards().value(QStringLiteral("localabstract:")
                                                         + start.socketName),
                 QStringLiteral("tcp:%1").arg(m_bed->localPort()));
}

void TestScrcpyManager::malformedSettingsRefuseTheConnection_data()
{
    // Each row spoils one key. The texts would change meaning inside a device command: a blank
    // splits a word in two, a leading dash reads as an option, and the other signs are acted on by
    // a shell. 70000 exceeds the 16 bits of a TCP port.
    QTest::addColumn<QString>("key");
    QTest::addColumn<QString>("value");

    QTest::newRow("codec options with a command") << "CodecOptions"
                                                  << "profile=1;reboot";
    QTest::newRow("codec name as an option") << "CodecName"
                                             << "-x";
    QTest::newRow("server path with a blank") << "ServerPath"
                                              << "/data/local/tmp/a b.jar";
    QTest::newRow("push folder with a substitution") << "PushFilePath"
                                                     << "/sdcard/$(id)/";
    QTest::newRow("version with an operator") << "ServerVersion"
                                              << "4.0&&reboot";
    QTest::newRow("sound port beyond 65535") << "AudioPort"
                                             << "70000";
}

// The current connection stays as it was; nothing reaches the device.
void TestScrcpyManager::malformedSettingsRefuseTheConnection()
{
    QFETCH(QString, key);
    QFETCH(QString, value);
    auto scrcpy = manager(m_bed->serial());
    ScrcpyItem first;
    QVERIFY(connectItem(*scrcpy, first));
    const qsizetype commandsBefore = m_bed->device().shellCommands().size();
    // Written after the manager has already connected once, so the refusal depends on the
    // configuration being looked at again for each connection.
    setConfig(key, value);
    ScrcpyItem second;
    LogCapture log;

    QVERIFY(!connectItem(*scrcpy, second));

    const QStringList warnings = log.messagesContaining(
        QStringLiteral("[ScrcpyManager] Connection to %1 refused").arg(m_bed->serial()));
    QCOMPARE(warnings.size(), 1);
    // The warning has to name the key at fault, so that the user can find the entry.
    QVERIFY2(warnings.constFirst().contains(key), qPrintable(warnings.constFirst()));
    QVERIFY(!scrcpy->currentlyConnecting());
    QCOMPARE(scrcpy->currentDevice(), &first);
    QVERIFY(qsc::IDeviceManage::getInstance().getDevice(m_bed->serial()));
    // An equal count shows that the refusal came before any shell command, clean-up commands for
    // the old connection included.
    QCOMPARE(m_bed->device().shellCommands().size(), commandsBefore);
    // The window is told, until a connection is asked for again.
    QVERIFY(scrcpy->connectionFailure().contains(m_bed->serial()));
    // With the settings back in order the same manager connects again; it need not be rebuilt
    // after a refusal.
    QVERIFY(m_bed->resetConfig());
    QVERIFY(connectItem(*scrcpy, second));
    QCOMPARE(scrcpy->connectionFailure(), QString());
}

// Three connections: each id in range, and not one id drawn for all.
void TestScrcpyManager::newConnectionIdPerConnection()
{
    auto scrcpy = manager(m_bed->serial());
    QSet<quint32> ids;
    for (int connection = 0; connection < 3; ++connection) {
        ScrcpyItem item;
        QVERIFY(connectItem(*scrcpy, item));
        const quint32 id = connectionId(m_bed->device().serverStarts().constLast());
        QVERIFY2(id >= 1 && id <= 9999, qPrintable(QString::number(id)));
        ids.insert(id);
        // Ends the connection while the item still exists, before the loop body destroys it.
        scrcpy->disconnectFromDevice(m_bed->serial());
    }
    // Ids may repeat by chance, so two equal ones among the three are accepted; only the same id
    // three times fails.
    QVERIFY(ids.size() > 1);
}

void TestScrcpyManager::connectedDeviceReachesItemAndPlaysSound()
{
    auto scrcpy = manager(m_bed->serial());
    ScrcpyItem item;
    // Made before connecting, so the count of 1 covers the whole connection: the current device
    // changes once, from none to the item.
    QSignalSpy current(scrcpy.get(), &ScrcpyManager::currentDeviceChanged);
    LogCapture log;

    QVERIFY(connectItem(*scrcpy, item));

    QCOMPARE(current.count(), 1);
    QCOMPARE(scrcpy->currentDevice(), &item);
    QCOMPARE(log.messagesContaining(QStringLiteral("[ScrcpyManager] Device connected: ")
                                    + m_bed->serial())
                 .size(),
             1);
    // The device's frames reach the item through its observer part.
    QTRY_COMPARE_WITH_TIMEOUT(item.frameSize(), m_bed->device().settings().videoSize, WaitMs);
    // The script ran before the connection's handler returned.
    const FakeAdbDevice &device = m_bed->device();
    // Three separate checks, for installing the app, granting the permission and starting it. They
    // show that each command ran, not in which order.
    QVERIFY(MirroringTestbed::ranShellCommand(device, {"pm ", "install", "sndcpy.apk"}));
    QVERIFY(MirroringTestbed::ranShellCommand(device,
                                              {"appops set", Package, "PROJECT_MEDIA allow"}));
    QVERIFY(MirroringTestbed::ranShellCommand(device, {"am start", Package + "/.MainActivity"}));
    // The sound's service can be opened after the connection has been reported, so it is polled
    // for instead of expected at once.
    QTRY_VERIFY_WITH_TIMEOUT(device.services().contains("localabstract:sndcpy"), WaitMs);
}

void TestScrcpyManager::disconnect_data()
{
    QTest::addColumn<bool>("known");

    QTest::newRow("the connected serial") << true;
    QTest::newRow("a serial without a connection") << false;
}

// The sound stops, the audio app's removal goes to the serial's device and the
// flags reset, whether or not the serial had a connection.
void TestScrcpyManager::disconnect()
{
    QFETCH(bool, known);
    // adb waits for a device it does not know: the other one is joined, not mirrored.
    std::unique_ptr<FakeAdbDevice> other = known ? nullptr : m_bed->joinAnotherDevice();
    QCOMPARE(bool(other), !known);
    // The target receives the removal; the mirrored device is always the bed's own.
    FakeAdbDevice &target = known ? m_bed->device() : *other;
    auto scrcpy = manager(m_bed->serial());
    ScrcpyItem item;
    QVERIFY(connectItem(*scrcpy, item));
    // The sound has to be running first, or the count of 0 further down would prove nothing.
    QTRY_VERIFY_WITH_TIMEOUT(connectionsTo(m_bed->audioPort()) == 1, WaitMs);
    // The finished connection has cleared the flag. It is set again so that its reset is a real
    // change and gives the one signal counted below.
    scrcpy->setCurrentlyConnecting(true);
    QSignalSpy connecting(scrcpy.get(), &ScrcpyManager::currentlyConnectingChanged);
    QSignalSpy current(scrcpy.get(), &ScrcpyManager::currentDeviceChanged);
    LogCapture log;

    scrcpy->disconnectFromDevice(target.serial());

    // Read straight after the call, without an event loop: flag, sound and current device are
    // settled before disconnectFromDevice() returns. Only the removal of the app, which runs
    // through adb, is polled for.
    QCOMPARE(connecting.count(), 1);
    QVERIFY(!scrcpy->currentlyConnecting());
    QCOMPARE(connectionsTo(m_bed->audioPort()), 0);
    // With an unknown serial the mirrored device stays connected and its item current, although
    // the sound has stopped.
    QCOMPARE(bool(qsc::IDeviceManage::getInstance().getDevice(m_bed->serial())), !known);
    QCOMPARE(current.count(), known ? 1 : 0);
    QCOMPARE(scrcpy->currentDevice(), known ? nullptr : &item);
    const QString outcome =
        known ? QStringLiteral("[ScrcpyManager] Disconnect requested for ") + target.serial()
              : QStringLiteral("[ScrcpyManager] No device was disconnected (maybe not found?).");
    QCOMPARE(log.messagesContaining(outcome).size(), 1);
    QTRY_VERIFY_WITH_TIMEOUT(
        MirroringTestbed::ranShellCommand(target, {"pm ", "uninstall", Package}), WaitMs);
    if (other)
        QVERIFY(m_bed->leave(*other));
}

void TestScrcpyManager::deviceLeavingGivesDeviceDisconnected()
{
    auto scrcpy = manager(m_bed->serial());
    ScrcpyItem item;
    QVERIFY(connectItem(*scrcpy, item));
    QTRY_VERIFY_WITH_TIMEOUT(connectionsTo(m_bed->audioPort()) == 1, WaitMs);
    QSignalSpy disconnected(scrcpy.get(), &ScrcpyManager::deviceDisconnected);
    QSignalSpy current(scrcpy.get(), &ScrcpyManager::currentDeviceChanged);

    // Ends the connection from the device's side, with no call to the manager.
    m_bed->device().closeVideo();

    QVERIFY(disconnected.wait(WaitMs));
    QCOMPARE(disconnected.constFirst().value(0).toString(), m_bed->serial());
    QCOMPARE(current.count(), 1);
    QVERIFY(!scrcpy->currentDevice());
    // The sound goes on until the connection is ended here.
    QCOMPARE(connectionsTo(m_bed->audioPort()), 1);
}

// The end of every connection is passed on; only the end of the item's own
// lets the item go.
void TestScrcpyManager::deviceDisconnectedForEverySerial()
{
    std::unique_ptr<FakeAdbDevice> other = m_bed->joinAnotherDevice();
    QVERIFY(other);
    auto scrcpy = manager(m_bed->serial());
    // Another connection of the process, made before the manager has an item.
    qsc::DeviceParams params;
    // This connection goes round the manager under test. The server file comes from the
    // environment as raw bytes, hence decodeName, and the id is a fixed value within the range the
    // other cases check.
    params.serial = other->serial();
    params.serverLocalPath = QFile::decodeName(qgetenv("QTSCRCPY_SERVER_PATH"));
    params.scid = 4242;
    params.localPort = m_bed->localPort();
    QSignalSpy otherConnected(scrcpy.get(), &ScrcpyManager::deviceConnected);
    // The return value only says that the request was taken; that the connection was made shows in
    // the signal.
    QVERIFY(qsc::IDeviceManage::getInstance().connectDevice(params));
    QVERIFY(otherConnected.wait(WaitMs));
    // Its sound is started all the same.
    QVERIFY(MirroringTestbed::ranShellCommand(*other, {"am start", Package + "/.MainActivity"}));
    ScrcpyItem item;
    QVERIFY(connectItem(*scrcpy, item));
    // Made after both connections are up, so the first entry can only come from an end that
    // follows.
    QSignalSpy disconnected(scrcpy.get(), &ScrcpyManager::deviceDisconnected);

    other->closeVideo();

    QVERIFY(disconnected.wait(WaitMs));
    QCOMPARE(disconnected.constFirst().value(0).toString(), other->serial());
    QCOMPARE(scrcpy->currentDevice(), &item);
    QCOMPARE(item.deviceSerial(), m_bed->serial());
    QVERIFY(m_bed->leave(*other));
}

// A second connection of one acquisition records beside the first file, which
// stays as the first connection left it.
void TestScrcpyManager::reconnectKeepsFirstRecording()
{
    // The second recording gets "-2" before the suffix, as the last check expects. Neither name
    // may be used by another case, since the folder is shared.
    const QString video = m_work.filePath(QStringLiteral("A-1-Video-Device.mp4"));
    auto scrcpy = manager(m_bed->serial(), video);
    QByteArray firstBytes;
    for (int connection = 0; connection < 2; ++connection) {
        ScrcpyItem item;
        QSignalSpy sent(&m_bed->device(), &FakeAdbDevice::videoSent);
        // Checks the spy's count and not wait(), because the signal may have arrived during
        // connectItem() already.
        QVERIFY(connectItem(*scrcpy, item));
        // Sent from the device's thread, maybe while the sound was being set up.
        QTRY_VERIFY_WITH_TIMEOUT(!sent.isEmpty(), WaitMs);
        scrcpy->disconnectFromDevice(m_bed->serial());
        // Read after the disconnect, when the recording is finished. This copy is what the file is
        // compared with once the second connection has ended.
        if (connection == 0) {
            QFile file(video);
            QVERIFY(file.open(QIODevice::ReadOnly));
            firstBytes = file.readAll();
            QVERIFY(!firstBytes.isEmpty());
        }
    }
    QFile first(video);
    QVERIFY(first.open(QIODevice::ReadOnly));
    QCOMPARE(first.readAll(), firstBytes);
    // size() is 0 for a file that does not exist, so this proves both that the second file is
    // there and that it holds data.
    QVERIFY(QFileInfo(m_work.filePath(QStringLiteral("A-1-Video-Device-2.mp4"))).size() > 0);
}

void TestScrcpyManager::storedBitRate_data()
{
    QTest::addColumn<quint32>("stored");
    QTest::addColumn<uint>("numeric");
    QTest::addColumn<QString>("units");

    // The cast matters: a value's type has to match its column's exactly, and a plain literal is
    // an int. 2500000 is no whole number of megabits, so it is shown as 2500 Kbps, while 8000000
    // divides evenly into 8 Mbps.
    QTest::newRow("2500000 as kilobits") << quint32(2500000) << 2500u << "Kbps";
    QTest::newRow("8000000 as megabits") << quint32(8000000) << 8u << "Mbps";
    QTest::newRow("0: megabits, the number as it was") << quint32(0) << 0u << "Mbps";
}

// Loaded at construction, written back at destruction.
void TestScrcpyManager::storedBitRate()
{
    QFETCH(quint32, stored);
    QFETCH(uint, numeric);
    QFETCH(QString, units);
    // The options are read as a whole, changed in one field and written back, so the others keep
    // their values.
    ScrcpyUserOptions options = ScrcpyConfig::instance().userOptions();
    options.bitRate = stored;
    QVERIFY(ScrcpyConfig::instance().setUserOptions(options));

    auto scrcpy = manager(m_bed->serial());
    QCOMPARE(scrcpy->bitRateNumeric(), numeric);
    QCOMPARE(scrcpy->bitRateUnits(), units);
    // Destroys the manager now, so that what it writes back can be read below. 2500 with "Kbps"
    // has to become 2500000 again.
    scrcpy.reset();

    QCOMPARE(ScrcpyConfig::instance().userOptions().bitRate, stored);
}

// QML bindings write back what they read: an equal value must not signal.
void TestScrcpyManager::settersSignalOnlyChanges()
{
    auto scrcpy = manager(m_bed->serial());
    const QMetaObject *meta = scrcpy->metaObject();
    // Starting at propertyOffset() leaves out the inherited properties, such as QObject's
    // objectName, and a property added to the manager is covered without a change here.
    for (int index = meta->propertyOffset(); index < meta->propertyCount(); ++index) {
        const QMetaProperty property = meta->property(index);
        if (!property.isWritable())
            continue;
        const QVariant value = property.read(scrcpy.get());
        const QVariant other = otherValue(value);
        QVERIFY2(other.isValid(), property.name());
        QSignalSpy changed(scrcpy.get(), property.notifySignal());
        // Three writes, one change: the value it has, another one, and that one again. For a flag
        // that is false these are false, true and true, and only the second may signal.
        QVERIFY(property.write(scrcpy.get(), value));
        QVERIFY(property.write(scrcpy.get(), other));
        QVERIFY(property.write(scrcpy.get(), other));
        QCOMPARE(property.read(scrcpy.get()), other);
        QVERIFY2(changed.count() == 1, property.name());
        // Puts the old value back after the count was checked, so the next property is tested on
        // the manager's initial state.
        property.write(scrcpy.get(), value);
    }
}

// Supplies main() with an application object, whose event loop the waits need. The moc file is
// included below because the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestScrcpyManager)
#include "tst_scrcpymanager.moc"
