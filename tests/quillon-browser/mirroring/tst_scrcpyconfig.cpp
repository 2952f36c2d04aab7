/*
 * Checks ScrcpyConfig through its two INI files: config.ini, which the tests write and it reads,
 * and userdata.ini, which it writes and reads back. Many cases are tables: a method ending in
 * _data lists the inputs with the expected results, and the method of the same name without the
 * ending runs once for each row. Cases that need files take a new numbered folder under one
 * temporary folder, so they do not see each other's files. The rest covers how the folder is
 * chosen from the environment and which texts are accepted as device settings.
 */
#include "mirroring/scrcpyconfig.h"

#include <QDir>
#include <QFile>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <functional>

using Setting = ScrcpyConfig::DeviceSetting;
using Reader = std::function<QVariant(const ScrcpyConfig &)>;

// Lets the test tables carry these types in their columns, which addColumn() and QFETCH need. The
// macro has to stand outside any namespace.
Q_DECLARE_METATYPE(ScrcpyUserOptions)
Q_DECLARE_METATYPE(Reader)

namespace {

const QByteArray ConfigVariable = "QTSCRCPY_CONFIG_PATH";

// True only when the file opened and took the whole text. An existing file is emptied first, and
// the file is closed on return, before a ScrcpyConfig reads it.
bool writeFile(const QString &path, const QByteArray &text)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(text) == text.size();
}

// Every option away from its default.
ScrcpyUserOptions changedOptions()
{
    // A key that was never stored reads back as its default, so the round trip proves something
    // only for values that differ from it. That is why three flags are false here: their default
    // is true.
    ScrcpyUserOptions options;
    // The space and the accented letters check that the path survives the encoding of the INI
    // file.
    options.recordPath = QStringLiteral("/home/investigator/Videos/é ü");
    options.bitRate = 2500000;
    options.maxSizeIndex = 5;
    options.recordFormatIndex = 1;
    options.lockOrientationIndex = 4;
    options.recordScreen = true;
    options.recordBackground = true;
    options.reverseConnect = false;
    options.showFPS = true;
    options.windowOnTop = true;
    options.autoOffScreen = true;
    options.framelessWindow = true;
    options.keepAlive = true;
    options.simpleMode = true;
    options.autoUpdateDevice = false;
    options.showToolbar = false;
    return options;
}

} // namespace

class TestScrcpyConfig : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();

    void configFolder_data();
    void configFolder();
    void instanceKeepsItsFolder();
    void defaults();
    void configValues_data();
    void configValues();
    void storedOptions_data();
    void storedOptions();
    void roundTripKeepsExactKeys();
    void unwritableOptionsReported();
    void expectedForms_data();
    void expectedForms();
    void malformedDeviceSettings_data();
    void malformedDeviceSettings();

private:
    // A folder of its own for one case.
    QString freshFolder();

    // Also the process's current folder after initTestCase(), so relative paths resolve inside it.
    QTemporaryDir m_work;
    int m_folders = 0;
};

void TestScrcpyConfig::initTestCase()
{
    QVERIFY(m_work.isValid());
    // The fallback folder "config" is relative: it lands in the test's own folder.
    QVERIFY(QDir::setCurrent(m_work.path()));
}

// Qt Test calls this before each test and before each data row. Without the clean-up, a
// userdata.ini written to the fallback folder by the "unset" row would satisfy the check for the
// file in the "empty" row.
void TestScrcpyConfig::init()
{
    qunsetenv(ConfigVariable);
    QDir(m_work.filePath("config")).removeRecursively();
}

QString TestScrcpyConfig::freshFolder()
{
    // The counter runs on through all tests, beginning with case-1, so no folder is handed out
    // twice.
    const QString folder = m_work.filePath(QStringLiteral("case-%1").arg(++m_folders));
    // An empty string tells that the folder could not be made.
    return QDir().mkpath(folder) ? folder : QString();
}

void TestScrcpyConfig::configFolder_data()
{
    QTest::addColumn<QString>("variable"); // "<folder>" is a folder of the case's own
    QTest::addColumn<bool>("unset");
    QTest::addColumn<bool>("usesVariable");

    QTest::newRow("unset") << QString() << true << false;
    // A variable set to nothing is another state than one not set, and both must lead to the
    // fallback.
    QTest::newRow("empty") << QString() << false << false;
    // The path exists, as the test writes this file, but it is no folder and so must not be used.
    QTest::newRow("a file") << QStringLiteral("<folder>/config.ini") << false << false;
    QTest::newRow("missing") << QStringLiteral("<folder>/gone") << false << false;
    QTest::newRow("a folder") << QStringLiteral("<folder>") << false << true;
    QTest::newRow("a folder, not ASCII") << QStringLiteral("<folder>/réglages") << false << true;
}

// Both files are read from and written to the folder chosen.
void TestScrcpyConfig::configFolder()
{
    QFETCH(QString, variable);
    QFETCH(bool, unset);
    QFETCH(bool, usesVariable);
    const QString folder = freshFolder();
    // The frame limit marks the folder: the fallback has no config.ini, so 30 can only come from
    // the folder named by the variable, and 0 is the default.
    QVERIFY(writeFile(folder + "/config.ini", "[common]\nMaxFps=30\n"));
    QVERIFY(QDir().mkpath(folder + QStringLiteral("/réglages")));
    QVERIFY(QFile::copy(folder + "/config.ini", folder + QStringLiteral("/réglages/config.ini")));
    // In a full run the row "missing" gets the fourth folder, so its variable ends in case-4/gone,
    // which does not exist.
    variable.replace(QStringLiteral("<folder>"), folder);
    if (!unset)
        qputenv(ConfigVariable, variable.toLocal8Bit());

    const QString chosen = ScrcpyConfig::configFolderFromEnvironment();
    // The fallback is expected as the relative name, not as a full path.
    const QString expected = usesVariable ? variable : QStringLiteral("config");
    QCOMPARE(chosen, expected);

    ScrcpyConfig config(chosen);
    QCOMPARE(config.configPath(), expected);
    QCOMPARE(config.maxFps(), usesVariable ? 30 : 0);
    // In the fallback rows init() has removed the folder "config", so it has to be created on the
    // way to writing the file.
    QVERIFY(config.setUserOptions(changedOptions()));
    // The relative fallback is looked for under m_work, the current folder, to show where the file
    // really landed.
    const QString written = usesVariable ? variable : m_work.filePath("config");
    QVERIFY2(QFile::exists(written + "/userdata.ini"), qPrintable(written));
}

void TestScrcpyConfig::instanceKeepsItsFolder()
{
    // The shared instance takes its folder at its first use in the process. The other tests build
    // their own ScrcpyConfig objects; a call to instance() in an earlier test would fix another
    // folder and break this one.
    const QString folder = freshFolder();
    qputenv(ConfigVariable, folder.toLocal8Bit());
    QCOMPARE(ScrcpyConfig::instance().configPath(), folder);
    qunsetenv(ConfigVariable);
    // The variable is gone by now, so the same answer shows that it is not read again.
    QCOMPARE(ScrcpyConfig::instance().configPath(), folder);
    QCOMPARE(&ScrcpyConfig::instance(), &ScrcpyConfig::instance());
}

void TestScrcpyConfig::defaults()
{
    // The folder is empty, so every value below comes from the built-in defaults and not from a
    // file.
    const ScrcpyConfig config(freshFolder());
    QCOMPARE(config.codecName(), QString());
    QCOMPARE(config.codecOptions(), QString());
    QCOMPARE(config.maxFps(), 0);
    QCOMPARE(config.pushFilePath(), QStringLiteral("/sdcard/"));
    QCOMPARE(config.renderExpiredFrames(), 0);
    QCOMPARE(config.serverPath(), QStringLiteral("/data/local/tmp/scrcpy-server.jar"));
    QCOMPARE(config.serverVersion(), QStringLiteral("4.0"));
    // QCOMPARE wants the same type on both sides, hence the cast here and the unsigned literal for
    // the bit rate.
    QCOMPARE(config.localPort(), quint16(27183));
    QCOMPARE(config.audioPort(), quint16(28200));

    const ScrcpyUserOptions options = config.userOptions();
    QCOMPARE(options.bitRate, 2000000u);
    QCOMPARE(options.maxSizeIndex, 2);
    QVERIFY(options.reverseConnect);
    QVERIFY(options.autoUpdateDevice);
    QVERIFY(options.showToolbar);
    QCOMPARE(options.recordPath, QString());
    QCOMPARE(options.recordFormatIndex, 0);
    QCOMPARE(options.lockOrientationIndex, 0);
    const bool off[] = {options.recordScreen, options.recordBackground, options.showFPS,
                        options.windowOnTop,  options.autoOffScreen,    options.framelessWindow,
                        options.keepAlive,    options.simpleMode};
    for (bool flag : off)
        QVERIFY(!flag);
}

void TestScrcpyConfig::configValues_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<Reader>("reader");
    QTest::addColumn<QVariant>("expected");

    // Each reader wraps one getter's result in a QVariant, so that a single table can check
    // getters of different types.
    const Reader maxFps = [](const ScrcpyConfig &c) { return QVariant(c.maxFps()); };
    const Reader expired = [](const ScrcpyConfig &c) { return QVariant(c.renderExpiredFrames()); };
    const Reader options = [](const ScrcpyConfig &c) { return QVariant(c.codecOptions()); };
    const Reader name = [](const ScrcpyConfig &c) { return QVariant(c.codecName()); };
    const Reader push = [](const ScrcpyConfig &c) { return QVariant(c.pushFilePath()); };
    const Reader server = [](const ScrcpyConfig &c) { return QVariant(c.serverPath()); };
    const Reader version = [](const ScrcpyConfig &c) { return QVariant(c.serverVersion()); };
    // Widened to int to match the type of the expected values, which are written as plain int
    // literals.
    const Reader local = [](const ScrcpyConfig &c) { return QVariant(int(c.localPort())); };
    const Reader audio = [](const ScrcpyConfig &c) { return QVariant(int(c.audioPort())); };

    const QByteArray rates = "[common]\nMaxFps=30\nRenderExpiredFrames=1\n";
    QTest::newRow("frame limit") << rates << maxFps << QVariant(30);
    QTest::newRow("expired frames") << rates << expired << QVariant(1);
    QTest::newRow("frame limit not a number") << QByteArray("[common]\nMaxFps=fast\n") << maxFps
                                              << QVariant(0);
    // The key is spelled correctly but sits in another group, so it must not count.
    QTest::newRow("outside the group") << QByteArray("[other]\nMaxFps=30\n") << maxFps
                                       << QVariant(0);
    // INI reads unquoted commas as a list; the server wants the text as written.
    QTest::newRow("codec options, commas")
        << QByteArray("[common]\nCodecOptions=profile=1,level:int=2\n") << options
        << QVariant(QStringLiteral("profile=1,level:int=2"));
    // Quotes belong to the INI syntax and are not part of the value returned.
    QTest::newRow("codec options, quoted")
        << QByteArray("[common]\nCodecOptions=\"profile=1,level=2\"\n") << options
        << QVariant(QStringLiteral("profile=1,level=2"));
    QTest::newRow("codec name") << QByteArray("[common]\nCodecName=c2.android.avc.encoder\n")
                                << name << QVariant(QStringLiteral("c2.android.avc.encoder"));
    QTest::newRow("push folder") << QByteArray("[common]\nPushFilePath=/sdcard/Download/\n")
                                 << push << QVariant(QStringLiteral("/sdcard/Download/"));
    QTest::newRow("server path") << QByteArray("[common]\nServerPath=/data/local/tmp/s.jar\n")
                                 << server << QVariant(QStringLiteral("/data/local/tmp/s.jar"));
    QTest::newRow("server version") << QByteArray("[common]\nServerVersion=2.1\n") << version
                                    << QVariant(QStringLiteral("2.1"));
    // 65535 is the highest port there is, so the second value checks the upper limit.
    const QByteArray ports = "[common]\nLocalPort=40001\nAudioPort=65535\n";
    QTest::newRow("local port") << ports << local << QVariant(40001);
    QTest::newRow("audio port") << ports << audio << QVariant(65535);
    // Not a port: the default, never a number cut to 16 bits.
    QTest::newRow("local port beyond 65535") << QByteArray("[common]\nLocalPort=65536\n")
                                             << local << QVariant(27183);
    // Zero is a number but no usable port. It is also what 65536 cut to 16 bits would give, so
    // this row and the one for 65536 must both end at the default.
    QTest::newRow("audio port 0") << QByteArray("[common]\nAudioPort=0\n") << audio
                                  << QVariant(28200);
    QTest::newRow("audio port not a number") << QByteArray("[common]\nAudioPort=any\n")
                                             << audio << QVariant(28200);
}

void TestScrcpyConfig::configValues()
{
    QFETCH(QByteArray, ini);
    QFETCH(Reader, reader);
    QFETCH(QVariant, expected);
    const QString folder = freshFolder();
    QVERIFY(writeFile(folder + "/config.ini", ini));

    // The temporary ScrcpyConfig lives until the whole expression is done, so the reader can use
    // it.
    QCOMPARE(reader(ScrcpyConfig(folder)), expected);
}

void TestScrcpyConfig::storedOptions_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<ScrcpyUserOptions>("expected");

    // Options not named in the text keep their defaults, so this also checks that a partly filled
    // file does not disturb the rest.
    ScrcpyUserOptions some;
    some.bitRate = 8000000;
    some.showToolbar = false;
    // The member and its key have different names: this one is stored as LockDirectionIndex.
    some.lockOrientationIndex = 3;
    QTest::newRow("some keys")
        << QByteArray("[common]\nBitRate=8000000\nshowToolbar=false\nLockDirectionIndex=3\n")
        << some;
    // Only the exact names count: these are other keys.
    QTest::newRow("names differ")
        << QByteArray("[common]\nShowToolbar=false\nLockOrientationIndex=3\n"
                      "RecordBackground=true\nbitrate=8000000\n")
        << ScrcpyUserOptions();
    // Covers numbers of the wrong kind as well as words: 1.5 is no index, and it must give the
    // default 0 instead of being rounded.
    QTest::newRow("numbers that do not read")
        << QByteArray("[common]\nBitRate=fast\nMaxSizeIndex=big\nRecordFormatIndex=1.5\n")
        << ScrcpyUserOptions();
    // The bit rate is unsigned. Wrapped to 32 bits, -5 would become 4294967291; the default of
    // 2000000 is expected instead.
    QTest::newRow("negative bit rate") << QByteArray("[common]\nBitRate=-5\n")
                                       << ScrcpyUserOptions();
    // Each flag is set against its default, reverseConnect being on and keepAlive off, so a value
    // that was ignored would show.
    ScrcpyUserOptions numeric;
    numeric.reverseConnect = false;
    numeric.keepAlive = true;
    QTest::newRow("flags as numbers") << QByteArray("[common]\nReverseConnect=0\nKeepAlive=1\n")
                                      << numeric;
    // QSettings treats the section [General] as keys without a group, so this bit rate is not the
    // one in [common].
    QTest::newRow("outside the group") << QByteArray("[General]\nBitRate=8000000\n")
                                       << ScrcpyUserOptions();
}

void TestScrcpyConfig::storedOptions()
{
    QFETCH(QByteArray, ini);
    QFETCH(ScrcpyUserOptions, expected);
    const QString folder = freshFolder();
    QVERIFY(writeFile(folder + "/userdata.ini", ini));

    // Compares whole option sets, so a stray change to an option the text does not name fails as
    // well.
    QVERIFY(ScrcpyConfig(folder).userOptions() == expected);
}

// Written by the program, read back by it and by another INI reader alike.
void TestScrcpyConfig::roundTripKeepsExactKeys()
{
    const QString folder = freshFolder();
    QVERIFY(ScrcpyConfig(folder).setUserOptions(changedOptions()));
    // A second object does the reading, so the values must come from the file and not from the
    // memory of the one that wrote them.
    QVERIFY(ScrcpyConfig(folder).userOptions() == changedOptions());

    // The exact spelling matters, since files already stored use these keys: RecordBackGround has
    // a capital G in the middle, and showToolbar begins with a small letter.
    const QList<QPair<QString, QString>> expected = {
        {"AutoOffScreen", "true"},     {"AutoUpdateDevice", "false"},
        {"BitRate", "2500000"},        {"FramelessWindow", "true"},
        {"KeepAlive", "true"},         {"LockDirectionIndex", "4"},
        {"MaxSizeIndex", "5"},         {"RecordBackGround", "true"},
        {"RecordFormatIndex", "1"},    {"RecordPath", changedOptions().recordPath},
        {"RecordScreen", "true"},      {"ReverseConnect", "false"},
        {"ShowFPS", "true"},           {"SimpleMode", "true"},
        {"WindowOnTop", "true"},       {"showToolbar", "false"},
    };
    // Opened directly with QSettings, so a misspelled key cannot hide behind the same mistake in
    // the code that reads it.
    QSettings stored(folder + "/userdata.ini", QSettings::IniFormat);
    QCOMPARE(stored.childGroups(), QStringList{"common"});
    stored.beginGroup(QStringLiteral("common"));
    QStringList keys = stored.childKeys();
    QStringList expectedKeys;
    for (const auto &entry : expected)
        expectedKeys.append(entry.first);
    keys.sort();
    expectedKeys.sort();
    // Comparing the full sorted lists finds extra keys as well as missing ones, whatever order
    // childKeys() returns.
    QCOMPARE(keys, expectedKeys);
    // An INI file holds text, so flags and numbers are compared as the strings they are stored as.
    for (const auto &entry : expected)
        QCOMPARE(stored.value(entry.first).toString(), entry.second);
}

void TestScrcpyConfig::unwritableOptionsReported()
{
    // A folder in the way stops the write for every user, while a withdrawn write permission would
    // not stop root.
    const QString folder = freshFolder();
    // A folder where the file should be: no file can be written over it.
    QVERIFY(QDir().mkpath(folder + "/userdata.ini"));
    QVERIFY(!ScrcpyConfig(folder).setUserOptions(changedOptions()));
}

void TestScrcpyConfig::expectedForms_data()
{
    QTest::addColumn<Setting>("setting");
    QTest::addColumn<QString>("value");
    QTest::addColumn<bool>("expected");

    // Many of the refused texts hold what a shell would act on: a space that splits the word, an
    // operator or substitution that runs a second command, or a leading dash that reads as an
    // option.
    const struct
    {
        const char *name;
        Setting setting;
        // Ports are given as text too, because the form is judged before any conversion: "027183"
        // and "+27183" are refused although both could be read as 27183.
        const char *value;
        // Empty text depends on the setting: it is accepted for the codec name and the codec
        // options, and refused for the push folder, the server version and the audio port.
        bool expected;
    } cases[] = {
        {"codec name empty", Setting::CodecName, "", true},
        {"codec name", Setting::CodecName, "OMX.qcom.video.encoder.avc", true},
        {"codec name c2", Setting::CodecName, "c2.exynos_h264-enc", true},
        {"codec name two words", Setting::CodecName, "c2.android.avc.encoder reboot", false},
        {"codec name command", Setting::CodecName, "x;reboot", false},
        {"codec name substitution", Setting::CodecName, "$(reboot)", false},
        {"codec name option", Setting::CodecName, "-x", false},
        {"codec options empty", Setting::CodecOptions, "", true},
        {"codec options one", Setting::CodecOptions, "profile=1", true},
        {"codec options typed", Setting::CodecOptions, "profile=1,i-frame-interval:int=2", true},
        {"codec options float", Setting::CodecOptions, "max-fps-to-encoder:float=-1.5", true},
        {"codec options unknown type", Setting::CodecOptions, "profile:bytes=1", false},
        {"codec options no value", Setting::CodecOptions, "profile=", false},
        {"codec options trailing comma", Setting::CodecOptions, "profile=1,", false},
        {"codec options space", Setting::CodecOptions, "profile=1 level=2", false},
        {"codec options pipe", Setting::CodecOptions, "profile=1|reboot", false},
        {"codec options line break", Setting::CodecOptions, "profile=1\nreboot", false},
        {"push folder", Setting::PushFilePath, "/sdcard/", true},
        {"push folder nested", Setting::PushFilePath, "/sdcard/Download/case_1", true},
        {"push folder relative", Setting::PushFilePath, "sdcard/", false},
        {"push folder empty", Setting::PushFilePath, "", false},
        {"push folder space", Setting::PushFilePath, "/sdcard/My Files/", false},
        {"push folder quote", Setting::PushFilePath, "/sdcard/'x", false},
        {"server path", Setting::ServerPath, "/data/local/tmp/scrcpy-server.jar", true},
        {"server path command", Setting::ServerPath, "/data/local/tmp/s.jar;reboot", false},
        {"server path backquote", Setting::ServerPath, "/data/`reboot`", false},
        {"server path double slash", Setting::ServerPath, "/data//tmp", false},
        {"server path redirect", Setting::ServerPath, "/data/x>/sdcard/y", false},
        {"server version", Setting::ServerVersion, "4.0", true},
        {"server version suffix", Setting::ServerVersion, "1.24-ws2", true},
        {"server version empty", Setting::ServerVersion, "", false},
        {"server version and", Setting::ServerVersion, "4.0&&reboot", false},
        {"server version option", Setting::ServerVersion, "--help", false},
        {"local port", Setting::LocalPort, "27183", true},
        {"local port 1", Setting::LocalPort, "1", true},
        {"local port 65535", Setting::LocalPort, "65535", true},
        {"local port 0", Setting::LocalPort, "0", false},
        {"local port 65536", Setting::LocalPort, "65536", false},
        {"local port leading zero", Setting::LocalPort, "027183", false},
        {"local port signed", Setting::LocalPort, "+27183", false},
        {"audio port", Setting::AudioPort, "28200", true},
        {"audio port empty", Setting::AudioPort, "", false},
        {"audio port blank", Setting::AudioPort, "28200 ", false},
        {"audio port negative", Setting::AudioPort, "-1", false},
    };
    for (const auto &c : cases)
        QTest::newRow(c.name) << c.setting << QString::fromUtf8(c.value) << c.expected;
}

void TestScrcpyConfig::expectedForms()
{
    QFETCH(Setting, setting);
    QFETCH(QString, value);
    QFETCH(bool, expected);
    // The check is static and needs no folder or file, only the setting and its text.
    QCOMPARE(ScrcpyConfig::hasExpectedForm(setting, value), expected);
}

void TestScrcpyConfig::malformedDeviceSettings_data()
{
    QTest::addColumn<QByteArray>("ini");
    QTest::addColumn<QStringList>("expected");

    // With an empty config.ini the built-in values are judged, and they must all have the expected
    // form themselves.
    QTest::newRow("defaults") << QByteArray() << QStringList();
    // The unquoted comma splits the codec options into an INI list; they must be judged as the
    // joined text "profile=1,level=2".
    QTest::newRow("well formed")
        << QByteArray("[common]\nCodecName=OMX.google.h264.encoder\nCodecOptions=profile=1,"
                      "level=2\nPushFilePath=/sdcard/x/\nServerVersion=2.1\n")
        << QStringList();
    // The quotes keep the semicolons inside the values, as an unquoted one can begin a comment in
    // an INI file.
    QTest::newRow("commands")
        << QByteArray("[common]\nCodecOptions=\"profile=1;reboot\"\n"
                      "ServerPath=\"/data/local/tmp/s.jar; rm -r /sdcard\"\n")
        << QStringList{"CodecOptions", "ServerPath"};
    // PushFilePath is present but empty here, and it is reported, not replaced by its default as
    // an absent key would be. The ports are absent, so their defaults pass and they are not in the
    // list.
    QTest::newRow("every one")
        << QByteArray("[common]\nCodecName=a b\nCodecOptions=a b\nPushFilePath=\n"
                      "ServerPath=x\nServerVersion=$(id)\n")
        << QStringList{"CodecName", "CodecOptions", "PushFilePath", "ServerPath",
                       "ServerVersion"};
    // What the file says is judged, not what the getters return: localPort() falls back to its
    // default for a number beyond 65535, and the setting is still named here.
    QTest::newRow("ports") << QByteArray("[common]\nLocalPort=99999\nAudioPort=port\n")
                           << QStringList{"LocalPort", "AudioPort"};
}

void TestScrcpyConfig::malformedDeviceSettings()
{
    QFETCH(QByteArray, ini);
    QFETCH(QStringList, expected);
    const QString folder = freshFolder();
    QVERIFY(writeFile(folder + "/config.ini", ini));

    // The comparison includes the order, so the names have to come in one fixed sequence, with
    // LocalPort before AudioPort.
    QCOMPARE(ScrcpyConfig(folder).malformedDeviceSettings(), expected);
}

QTEST_GUILESS_MAIN(TestScrcpyConfig)
#include "tst_scrcpyconfig.moc"
