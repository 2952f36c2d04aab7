/*
 * Checks how a Configuration puts its values together on construction from config.json, the
 * environment and automation or session documents, and which later changes it writes back to the
 * file. A test typically places its input in the folders made by init() or in the environment,
 * constructs the object and then reads its members. The environment, the current folder,
 * AppDataDir and the SystemVars singleton outlive each object. init() and cleanup() therefore
 * reset most of this state, and tests that load a document with other settings put the language
 * back to "en" themselves.
 */
#include "process/startup/configuration.h"

#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"

#include "logcapture.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDir>
#include <QFileInfo>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaMethod>
#include <QMetaProperty>
#include <QProcess>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QTest>

#include <functional>
#include <memory>

using Reading = std::function<QVariant(const Configuration &)>;
// Makes the function type known to QVariant, so that a row of test data can carry the code that
// reads the member it checks.
Q_DECLARE_METATYPE(Reading)

namespace {

// A valid document without any keys, which leads to the defaults. That differs from a missing
// file, where even the window capture command stays empty.
const QByteArray emptyConfig = "{\"configuration\": {}}";

// Every key the browser reads, and one it does not.
QByteArray fullConfig()
{
    return readFile(QStringLiteral(TESTDATA_DIR "/full-config.json"));
}

// Variables of the hand-off that a case may set; each case starts without them.
bool isHandOffVariable(const QString &name)
{
    // Matches by prefix, with one full name besides. A variable such as MAIL_PASSWORD matches
    // neither and is left in place.
    return name.startsWith(QLatin1String("NORVA_")) || name == QLatin1String("ZK_CLOUD_SESSION_ID");
}

void clearHandOff()
{
    // The names are copied before the loop, so removing variables does not disturb the iteration.
    const QStringList names = QProcessEnvironment::systemEnvironment().keys();
    for (const QString &name : names) {
        if (isHandOffVariable(name))
            qunsetenv(qPrintable(name));
    }
}

QByteArray json(const QJsonObject &object)
{
    return QJsonDocument(object).toJson();
}

// A missing or damaged file gives an empty object here, not an error.
QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

} // namespace

// Works with two folders: app data, where the browser keeps config/config.json, and a working
// folder, where it looks for a seed config.json to copy.
class TestConfiguration : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void defaultsWithEmptyConfiguration();
    void readsConfigFile();
    void seedCopiedFromWorkingFolderOnlyWhenMissing();
    void missingConfigFileKeepsHandOffOnly();
    void noDataFolderWritesNothing();
    void invalidJsonGivesDefaults();
    void batchAddressWins();
    void securePasswordLeavesEnvironment_data();
    void securePasswordLeavesEnvironment();
    void securePasswordLeavesInitialEnvironment_data();
    void securePasswordLeavesInitialEnvironment();
    void environmentOverrides_data();
    void environmentOverrides();
    void mailPasswordNeverLogged();
    void automationDocumentReplacesEnvironment();
    void automationBatchAndReview();
    void workspaceSessionSettings();
    void ask4CommentWrittenBack();
    void unreadableConfigNeverReplaced();
    void agentSetters();
    void metaObjectForQml();

private:
    void writeConfig(const QByteArray &content);
    QString configPath() const;

    // Both folders are replaced in each init(), and QTemporaryDir deletes its folder on
    // destruction, so files of one test cannot become input of the next.
    std::unique_ptr<QTemporaryDir> m_appData;
    std::unique_ptr<QTemporaryDir> m_working;
    QString m_previousFolder;
};

void TestConfiguration::init()
{
    // Also removes what the shell that started the tests may have set, which would otherwise
    // override the files under test.
    clearHandOff();
    m_appData = std::make_unique<QTemporaryDir>();
    m_working = std::make_unique<QTemporaryDir>();
    QVERIFY(m_appData->isValid() && m_working->isValid());
    FileSystemUtil::AppDataDir = m_appData->path();
    // Remembered before the change below, because cleanup() has to return to it.
    m_previousFolder = QDir::currentPath();
    QVERIFY(QDir::setCurrent(m_working->path()));
    SystemVars::GetInstance()->cloudSession = false;
}

void TestConfiguration::cleanup()
{
    // Leaves the working folder before the next init() deletes it, so the process does not stand
    // in a folder that is gone.
    QDir::setCurrent(m_previousFolder);
    clearHandOff();
    SystemVars::GetInstance()->cloudSession = false;
}

QString TestConfiguration::configPath() const
{
    return m_appData->path() + QStringLiteral("/config/config.json");
}

void TestConfiguration::writeConfig(const QByteArray &content)
{
    // A fresh app data folder has no config folder yet, so putFile() has to create it on the way.
    QVERIFY(putFile(configPath(), content));
}

void TestConfiguration::defaultsWithEmptyConfiguration()
{
    // The values checked below are the baseline for other tests: a width of 1000 and a height of
    // 800, for example, return there whenever a resolution is not accepted.
    writeConfig(emptyConfig);
    const Configuration config;
    QVERIFY(config.ask4Comment());
    QVERIFY(config.deepCollection);
    QVERIFY(config.realtimeEvidenceTimestamp);
    QCOMPARE(config.Width, 1000);
    QCOMPARE(config.Height, 800);
    QVERIFY(config.isWeb());
    QCOMPARE(config.dataFolder, m_appData->path());
    QCOMPARE(config.configDir, m_appData->path() + QStringLiteral("/config"));
    QCOMPARE(config.configFile, configPath());
    QCOMPARE(config.windowCaptureCommand, QStringLiteral("ffmpeg-window-capture"));
    QCOMPARE(config.maxAcquisitionTimeMinutes, -1);
    QVERIFY(!config.logEnabled);
    QVERIFY(!config.automated);
    QCOMPARE(SystemVars::GetInstance()->language, QStringLiteral("en"));
}

void TestConfiguration::readsConfigFile()
{
    writeConfig(fullConfig());
    const Configuration config;
    QVERIFY(config.logEnabled);
    QVERIFY(!config.ask4Comment());
    QCOMPARE(SystemVars::GetInstance()->language, QStringLiteral("de"));
    QCOMPARE(config.dataFolder, QStringLiteral("/cases"));
    QCOMPARE(config.copyAcquisition, QStringLiteral("copy-text"));
    QVERIFY(config.evidenceReportCustomization.enabled);
    QCOMPARE(config.evidenceReportCustomization.logo, QStringLiteral("TE9HTw=="));
    QCOMPARE(config.evidenceReportCustomization.subtitle, QStringLiteral("S"));
    QCOMPARE(config.InitialPage, QStringLiteral("https://start.example/"));
    QCOMPARE(config.defaultAgent(), QStringLiteral("Agent/1.0"));
    QCOMPARE(config.splitAgent(), QStringLiteral("Agent/1.0"));
    QVERIFY(config.isVideoEnabled);
    QVERIFY(config.isAutoTestEnabled);
    QCOMPARE(config.autoTestUrls,
             (QVariantList{QStringLiteral("https://a.example/"), QStringLiteral("https://b.example/")}));
    QVERIFY(config.networkTraffic);
    QCOMPARE(config.tsharkWin32, QStringLiteral("tshark.exe"));
    QCOMPARE(config.tsharkCommandLine, QStringLiteral("-i 1"));
    // The language is kept in the singleton and not in the Configuration, so "de" would otherwise
    // stay in force for the tests that follow.
    SystemVars::GetInstance()->setLocale(QStringLiteral("en"));
}

void TestConfiguration::seedCopiedFromWorkingFolderOnlyWhenMissing()
{
    // The seed stays in the working folder for the whole test, so the second load could copy it
    // again if it did not respect the existing file.
    QVERIFY(putFile(m_working->filePath(QStringLiteral("config.json")), fullConfig()));
    {
        // The inner scope ends the first object before the file it created is overwritten.
        const Configuration config;
        QVERIFY(config.logEnabled);
        QCOMPARE(readFile(configPath()), fullConfig());
    }
    // This file now differs from the seed in logEnabled, which shows which of the two was read;
    // its bytes must also survive the load.
    writeConfig(emptyConfig);
    const Configuration config;
    QVERIFY(!config.logEnabled);
    QCOMPARE(readFile(configPath()), emptyConfig);
    SystemVars::GetInstance()->setLocale(QStringLiteral("en"));
}

void TestConfiguration::missingConfigFileKeepsHandOffOnly()
{
    // Without config.json the mail server has no effect, while the batch address still counts. The
    // config folder is created all the same.
    qputenv("NORVA_MAIL_SERVER", "imap.example");
    qputenv("NORVA_BATCH_URL", "https://batch.example/");
    // Must exist before the Configuration, since the message is logged during construction.
    LogCapture log;
    const Configuration config;
    QVERIFY(!log.messagesContaining(QStringLiteral("Error config.json not found.")).isEmpty());
    QVERIFY(!config.isMail);
    QVERIFY(config.isBatch);
    QCOMPARE(config.InitialPage, QStringLiteral("https://batch.example/"));
    QVERIFY(config.windowCaptureCommand.isEmpty());
    QVERIFY(QFileInfo(m_appData->path() + QStringLiteral("/config")).isDir());
}

// A session built before its data folder is known (as some tests build one)
// made /config at the file system's root and copied the seed there.
void TestConfiguration::noDataFolderWritesNothing()
{
    const QString rootConfig = QStringLiteral("/config/config.json");
    // With a file already there, its presence after the test would say nothing about who wrote it.
    if (QFileInfo::exists(rootConfig))
        QSKIP("/config/config.json exists already on this machine");
    QVERIFY(putFile(m_working->filePath(QStringLiteral("config.json")), fullConfig()));
    // An empty folder name turns the path into "/config/config.json" at the root, where the
    // available seed must not be copied. The next init() sets the folder again.
    FileSystemUtil::AppDataDir.clear();
    const Configuration config;
    QVERIFY(!QFileInfo::exists(rootConfig));
    QCOMPARE(config.Width, 1000);
}

void TestConfiguration::invalidJsonGivesDefaults()
{
    // Two closing braces are missing. logEnabled stands in the intact part and must still not be
    // taken over: a document that does not parse counts as a whole for nothing.
    writeConfig("{\"configuration\": {\"general\": {\"logEnabled\": true}");
    const Configuration config;
    QVERIFY(!config.logEnabled);
    QVERIFY(config.ask4Comment());
    QCOMPARE(config.dataFolder, m_appData->path());
}

void TestConfiguration::batchAddressWins()
{
    writeConfig(fullConfig());
    // The full configuration brings its own start page and two test addresses. The batch address
    // replaces the page and becomes the only entry in the list, and the 0 in the next variable
    // does not switch the tests off.
    qputenv("NORVA_BATCH_URL", "https://batch.example/page");
    qputenv("NORVA_DOAUTOTEST", "0");
    const Configuration config;
    QVERIFY(config.isBatch);
    QCOMPARE(config.InitialPage, QStringLiteral("https://batch.example/page"));
    QVERIFY(config.isAutoTestEnabled);
    QCOMPARE(config.autoTestUrls, QVariantList{QStringLiteral("https://batch.example/page")});
    SystemVars::GetInstance()->setLocale(QStringLiteral("en"));
}

void TestConfiguration::securePasswordLeavesEnvironment_data()
{
    QTest::addColumn<QByteArray>("secureDownload");
    QTest::addColumn<bool>("on");
    QTest::addColumn<QString>("password");
    QTest::newRow("on") << QByteArray("1") << true << QStringLiteral("zip-secret");
    // With the feature off the password is expected to be empty, although the variable was set.
    QTest::newRow("off") << QByteArray("0") << false << QString();
}

void TestConfiguration::securePasswordLeavesEnvironment()
{
    QFETCH(QByteArray, secureDownload);
    QFETCH(bool, on);
    QFETCH(QString, password);
    writeConfig(emptyConfig);
    qputenv("NORVA_SECURE_DOWNLOAD", secureDownload);
    qputenv("NORVA_SECURE_DOWNLOAD_PASSWORD", "zip-secret");
    const Configuration config;
    QCOMPARE(config.secureDownload, on);
    QCOMPARE(config.secureDownloadPassword, password);
    // Holds for both rows: the variable is removed even when its value is not used.
    QVERIFY(!qEnvironmentVariableIsSet("NORVA_SECURE_DOWNLOAD_PASSWORD"));
}

void TestConfiguration::securePasswordLeavesInitialEnvironment_data()
{
    QTest::addColumn<QByteArray>("secureDownload");
    QTest::addColumn<bool>("on");
    QTest::newRow("on") << QByteArray("1") << true;
    QTest::newRow("off") << QByteArray("0") << false;
}

// What another process sees of the browser: the kernel keeps showing the
// environment the process started with, whatever unsetenv did since.
void TestConfiguration::securePasswordLeavesInitialEnvironment()
{
    QFETCH(QByteArray, secureDownload);
    QFETCH(bool, on);
    // The time makes the value unique to this run, so finding it anywhere means that it came from
    // here. The mail values below contain it too, and one search covers all three secrets.
    const QByteArray password =
        "archive-secret-" + QByteArray::number(QDateTime::currentMSecsSinceEpoch());
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("NORVA_SECURE_DOWNLOAD"),
                       QString::fromLatin1(secureDownload));
    environment.insert(QStringLiteral("NORVA_SECURE_DOWNLOAD_PASSWORD"),
                       QString::fromLatin1(password));
    environment.insert(QStringLiteral("NORVA_MAIL_PASSWORD"),
                       QString::fromLatin1("mail-" + password));
    // Differs from the value above, so the reported hash shows which of the two variables was
    // taken: the one that starts with "mail-".
    environment.insert(QStringLiteral("MAIL_PASSWORD"),
                       QString::fromLatin1("override-" + password));
    // An ordinary variable as a control: it must survive, or the missing secrets would prove no
    // more than an unreadable environment.
    environment.insert(QStringLiteral("PROBE_NEIGHBOUR"), QStringLiteral("still-here"));
    QProcess probe;
    probe.setProcessEnvironment(environment);
    // The probe's only argument is the folder; the secrets travel through the environment alone,
    // and its command line is checked for that further down.
    probe.start(QStringLiteral(SECRETENVIRONMENTPROBE), {m_appData->path()});
    QVERIFY(probe.waitForStarted(30000));
    QMap<QByteArray, QByteArray> report;
    // Output may arrive in pieces, so the inner loop takes complete lines only. The outer one ends
    // with three entries or when nothing comes for 30 seconds, and the size check below then
    // fails.
    while (report.size() < 3 && probe.waitForReadyRead(30000)) {
        while (probe.canReadLine()) {
            const QByteArray line = probe.readLine().trimmed();
            // Key and value part at the first blank: "password-sha256 ab12" becomes the key
            // "password-sha256" and the value "ab12".
            const qsizetype blank = line.indexOf(' ');
            report.insert(line.left(blank), line.mid(blank + 1));
        }
    }
    QCOMPARE(report.size(), 3);
    // Read while the probe is still waiting on its standard input; once it has ended, its entry
    // under /proc can no longer be read.
    const QString proc = QStringLiteral("/proc/%1/").arg(probe.processId());
    const QByteArray initial = readFile(proc + QStringLiteral("environ"));
    const QByteArray commandLine = readFile(proc + QStringLiteral("cmdline"));
    // Closing the channel ends the probe's wait. Its exit code of 0 then shows that it ran to the
    // end.
    probe.closeWriteChannel();
    QVERIFY(probe.waitForFinished(30000));
    QCOMPARE(probe.exitCode(), 0);

    // Entries in environ end with a zero byte. Including it in the search shows that the
    // neighbouring entry is complete and was not cut or overwritten.
    QVERIFY(initial.contains(QByteArray("PROBE_NEIGHBOUR=still-here") + '\0'));
    QVERIFY(initial.contains("NORVA_SECURE_DOWNLOAD=" + secureDownload + '\0'));
    QVERIFY(!initial.contains(password));
    // The name has to disappear as well as the value.
    QVERIFY(!initial.contains("NORVA_SECURE_DOWNLOAD_PASSWORD"));
    // As a part of the longer name, this text also covers NORVA_MAIL_PASSWORD.
    QVERIFY(!initial.contains("MAIL_PASSWORD"));
    QVERIFY(!commandLine.contains(password));
    // The probe encodes this list because it has many lines, while the report is read line by
    // line.
    const QByteArray childEnvironment = QByteArray::fromBase64(report.value("child-environment"));
    QVERIFY(childEnvironment.contains("PROBE_NEIGHBOUR=still-here"));
    QVERIFY(!childEnvironment.contains(password));
    // The mail password is available to the browser in both rows; only the archive password
    // depends on the switch.
    QCOMPARE(report.value("mail-password-sha256"),
             QCryptographicHash::hash("mail-" + password, QCryptographicHash::Sha256).toHex());
    // With the feature off the probe hashes an empty password, so the hash of empty data is
    // expected.
    QCOMPARE(report.value("password-sha256"),
             QCryptographicHash::hash(on ? password : QByteArray(), QCryptographicHash::Sha256)
                 .toHex());
}

void TestConfiguration::environmentOverrides_data()
{
    QTest::addColumn<QByteArray>("name");
    QTest::addColumn<QByteArray>("value");
    QTest::addColumn<Reading>("read");
    QTest::addColumn<QVariant>("expected");

    // Each reader picks one member and wraps it in a QVariant, so a single test body can compare
    // numbers and flags alike.
    const Reading width = [](const Configuration &c) { return QVariant(c.Width); };
    const Reading height = [](const Configuration &c) { return QVariant(c.Height); };
    const Reading consent = [](const Configuration &c) { return QVariant(c.cookieConsentAction); };
    const Reading screen = [](const Configuration &c) { return QVariant(c.screenIndex); };
    const Reading whois = [](const Configuration &c) { return QVariant(c.fetchWhois); };
    const Reading deep = [](const Configuration &c) { return QVariant(c.deepCollection); };
    const Reading port = [](const Configuration &c) { return QVariant(c.mailPort); };
    const Reading web = [](const Configuration &c) { return QVariant(c.isWeb()); };
    // "1280x1024x24" gives the width 1280 and the height 1024; nothing is checked about the third
    // number.
    QTest::newRow("resolution width") << QByteArray("NORVA_RESOLUTION")
                                      << QByteArray("1280x1024x24") << width << QVariant(1280);
    QTest::newRow("resolution height") << QByteArray("NORVA_RESOLUTION")
                                       << QByteArray("1280x1024x24") << height << QVariant(1024);
    // A single number is not taken as a width: the default of 1000 stays.
    QTest::newRow("resolution unsplit") << QByteArray("NORVA_RESOLUTION") << QByteArray("1280")
                                        << width << QVariant(1000);
    // Zero is not accepted as a size either, so the height goes back to 800.
    QTest::newRow("resolution zero") << QByteArray("NORVA_RESOLUTION") << QByteArray("0x0x24")
                                     << height << QVariant(800);
    QTest::newRow("consent 2") << QByteArray("NORVA_COOKIE_CONSENT_ACTION") << QByteArray("2")
                               << consent << QVariant(2);
    // 2 is still accepted, while 3 and -1 fall back to 0 and are not moved to the nearest valid
    // value.
    QTest::newRow("consent 3") << QByteArray("NORVA_COOKIE_CONSENT_ACTION") << QByteArray("3")
                               << consent << QVariant(0);
    QTest::newRow("consent -1") << QByteArray("NORVA_COOKIE_CONSENT_ACTION") << QByteArray("-1")
                                << consent << QVariant(0);
    QTest::newRow("screen 2") << QByteArray("NORVA_SCREEN") << QByteArray("2") << screen
                              << QVariant(2);
    // A negative index and a text that is no number both end at screen 0.
    QTest::newRow("screen negative") << QByteArray("NORVA_SCREEN") << QByteArray("-3") << screen
                                     << QVariant(0);
    QTest::newRow("screen text") << QByteArray("NORVA_SCREEN") << QByteArray("left") << screen
                                 << QVariant(0);
    QTest::newRow("flag 1") << QByteArray("NORVA_DOWHOIS") << QByteArray("1") << whois
                            << QVariant(true);
    // Only the exact text "1" switches a flag on; "true" and a 1 after a blank both count as off.
    QTest::newRow("flag true") << QByteArray("NORVA_DOWHOIS") << QByteArray("true") << whois
                               << QVariant(false);
    QTest::newRow("flag blank 1") << QByteArray("NORVA_DOWHOIS") << QByteArray(" 1") << whois
                                  << QVariant(false);
    // deepCollection is on by default, so this row shows that a variable can also switch something
    // off.
    QTest::newRow("flag turns off") << QByteArray("NORVA_DO_RR") << QByteArray("0") << deep
                                    << QVariant(false);
    QTest::newRow("port text") << QByteArray("NORVA_MAIL_PORT") << QByteArray("imap") << port
                               << QVariant(0);
    QTest::newRow("mail kind") << QByteArray("NORVA_MAIL_SERVER") << QByteArray("m.example")
                               << web << QVariant(false);
    // The value is empty on purpose: the presence of the variable alone is enough to change the
    // kind of session, and the same goes for the mobile row.
    QTest::newRow("screen capture kind") << QByteArray("NORVA_SCREEN_CAPTURE_MODE")
                                         << QByteArray() << web << QVariant(false);
    QTest::newRow("mobile kind") << QByteArray("NORVA_MOBILE") << QByteArray("") << web
                                 << QVariant(false);
}

void TestConfiguration::environmentOverrides()
{
    QFETCH(QByteArray, name);
    QFETCH(QByteArray, value);
    QFETCH(Reading, read);
    QFETCH(QVariant, expected);
    writeConfig(emptyConfig);
    // Set before construction, which is when the environment is read.
    qputenv(name.constData(), value);
    const Configuration config;
    QCOMPARE(read(config), expected);
}

void TestConfiguration::mailPasswordNeverLogged()
{
    writeConfig(emptyConfig);
    qputenv("NORVA_MAIL_PASSWORD", "mail-secret-0815");
    qputenv("NORVA_MAIL_USER", "investigator");
    // Listens from before construction on. The name of the password variable must appear in the
    // log but its value must not, whereas the user name is logged with its value.
    LogCapture log;
    const Configuration config;
    QCOMPARE(config.mailPassword, QStringLiteral("mail-secret-0815"));
    QVERIFY(log.messagesContaining(QStringLiteral("mail-secret-0815")).isEmpty());
    QVERIFY(!log.messagesContaining(QStringLiteral("NORVA_MAIL_PASSWORD")).isEmpty());
    QVERIFY(!log.messagesContaining(QStringLiteral("investigator")).isEmpty());
}

void TestConfiguration::automationDocumentReplacesEnvironment()
{
    writeConfig(emptyConfig);
    const QString document = m_working->filePath(QStringLiteral("automate.json"));
    // The document and the environment contradict each other on several points below, so each
    // check tells which of the two wins.
    QVERIFY(writeFile(document, json({{"videoRecording", true},
                                      {"applicationNetworkHar", true},
                                      {"chromiumNetLog", false},
                                      {"cookie_consent_action", 7},
                                      {"browserUserAgent", "Bot/2"},
                                      {"audio_device", "ignored"},
                                      {"fetch_whois", true},
                                      {"content_language", "it"}})));
    qputenv("NORVA_AUTOMATE", document.toUtf8());
    qputenv("NORVA_DOWHOIS", "0");
    qputenv("NORVA_MAIL_SERVER", "m.example");
    qputenv("NORVA_DO_APPLICATION_NETWORK_HAR", "0");
    qputenv("NORVA_DO_CHROMIUM_NETLOG", "1");
    const Configuration config;
    QVERIFY(config.automated);
    QCOMPARE(config.automationFile, document);
    QVERIFY(config.isVideoEnabled);
    // The document's true beats the 0 in NORVA_DOWHOIS, and the mail server in the environment is
    // likewise ignored.
    QVERIFY(config.fetchWhois);
    QVERIFY(!config.isMail);
    // For these two recordings it is the other way round: the environment's 0 beats true in the
    // document, and its 1 beats false.
    QVERIFY(!config.applicationNetworkHar);
    QVERIFY(config.chromiumNetLog);
    // 7 is outside the accepted range and becomes 0, as it does for the variable.
    QCOMPARE(config.cookieConsentAction, 0);
    QCOMPARE(config.defaultAgent(), QStringLiteral("Bot/2"));
    // This key has no effect in an automation document, although the session settings in
    // workspaceSessionSettings() do use it.
    QVERIFY(config.audioDevice.isEmpty());
    // Keys absent from the document do not all keep their defaults: deepCollection goes off, while
    // realtimeEvidenceTimestamp stays on.
    QVERIFY(!config.deepCollection);
    QVERIFY(config.realtimeEvidenceTimestamp);
    QCOMPARE(config.contentLanguage, QStringLiteral("it"));
    SystemVars::GetInstance()->setLocale(QStringLiteral("en"));
}

void TestConfiguration::automationBatchAndReview()
{
    writeConfig(emptyConfig);
    const QString document = m_working->filePath(QStringLiteral("automate.json"));
    QVERIFY(writeFile(document, json({{"ask4comment", false},
                                      {"autoAcquisition", true},
                                      {"autoAcquisitionURL", "https://auto.example/"},
                                      {"automaticTests", false}})));
    qputenv("NORVA_AUTOMATE", document.toUtf8());
    qputenv("NORVA_ISREVIEW", "1");
    const Configuration config;
    // The document says false, but with NORVA_ISREVIEW at 1 the question for a comment stays on.
    QVERIFY(config.ask4Comment());
    QVERIFY(config.isBatch);
    QCOMPARE(config.InitialPage, QStringLiteral("https://auto.example/"));
    // The address for automatic acquisition acts like a batch address: it enables the test run
    // despite automaticTests being false and is the only entry in its list.
    QVERIFY(config.isAutoTestEnabled);
    QCOMPARE(config.autoTestUrls, QVariantList{QStringLiteral("https://auto.example/")});
    SystemVars::GetInstance()->setLocale(QStringLiteral("en"));
}

void TestConfiguration::workspaceSessionSettings()
{
    writeConfig(emptyConfig);
    QTemporaryDir temp;
    // The settings of a workspace session are found as a file named zk in the temporary folder, so
    // TMPDIR is pointed at this one.
    QVERIFY(putFile(temp.filePath(QStringLiteral("zk")),
                    json({{"audio_device", "pulse"},
                          {"max_acquisition_time_minutes", 45},
                          {"ask4comment", false},
                          {"language", "en"}})));
    const QByteArray previousTemp = qgetenv("TMPDIR");
    qputenv("TMPDIR", temp.path().toUtf8());
    // Selects the session settings as the source; cleanup() turns it off again.
    SystemVars::GetInstance()->cloudSession = true;
    qputenv("NORVA_DOWHOIS", "1");
    const Configuration config;
    // Put back right after construction and before the first check, because a failing check leaves
    // the function at once.
    qputenv("TMPDIR", previousTemp);
    QVERIFY(!config.automated);
    QCOMPARE(config.audioDevice, QStringLiteral("pulse"));
    QCOMPARE(config.maxAcquisitionTimeMinutes, 45);
    QVERIFY(!config.ask4Comment());
    // The variable is set to 1 but has no effect in such a session.
    QVERIFY(!config.fetchWhois);
}

void TestConfiguration::ask4CommentWrittenBack()
{
    writeConfig(fullConfig());
    Configuration config;
    // The file starts with false, so this call already changes and saves the value. The spy is
    // created afterwards and does not count it.
    config.setAsk4Comment(true);
    QSignalSpy changed(&config, &Configuration::ask4CommentChanged);
    const QJsonObject before = readJson(configPath());
    // Setting the same value again must neither emit the signal nor change the document.
    config.setAsk4Comment(true);
    QCOMPARE(changed.count(), 0);
    QCOMPARE(readJson(configPath()), before);
    config.setAsk4Comment(false);
    QCOMPARE(changed.count(), 1);
    // The whole document is compared, so every other key has to survive the write, including the
    // one the browser does not read. The objects are copies, which is why each changed level is
    // inserted into its parent again, from the inside out.
    QJsonObject expected = before;
    QJsonObject configuration = expected.value(QLatin1String("configuration")).toObject();
    QJsonObject general = configuration.value(QLatin1String("general")).toObject();
    general.insert(QLatin1String("ask4comment"), false);
    configuration.insert(QLatin1String("general"), general);
    expected.insert(QLatin1String("configuration"), configuration);
    QCOMPARE(readJson(configPath()), expected);
    SystemVars::GetInstance()->setLocale(QStringLiteral("en"));
}

// A file the case manager is rewriting, or one damaged on disk, must not be
// replaced by a document that holds the one key.
void TestConfiguration::unreadableConfigNeverReplaced()
{
    writeConfig(emptyConfig);
    Configuration config;
    const QByteArray damaged = "{\"configuration\": {\"general\": {\"logEnabled\": tr";
    // Damaged only after a successful load, so it is the setter, and not the constructor, that
    // meets the broken file.
    QVERIFY(writeFile(configPath(), damaged));
    LogCapture log;
    QSignalSpy changed(&config, &Configuration::ask4CommentChanged);
    config.setAsk4Comment(false);
    // The new value applies in memory and is announced even though it cannot be saved.
    QCOMPARE(changed.count(), 1);
    QVERIFY(!config.ask4Comment());
    QCOMPARE(readFile(configPath()), damaged);
    QVERIFY(!log.messagesContaining(QStringLiteral("config.json not readable")).isEmpty());
    // The second case is a file that is gone: the setter must not create a new one and logs the
    // same message as a load without a file.
    QVERIFY(QFile::remove(configPath()));
    config.setAsk4Comment(true);
    QVERIFY(!QFileInfo::exists(configPath()));
    QVERIFY(!log.messagesContaining(QStringLiteral("Error config.json not found.")).isEmpty());
}

void TestConfiguration::agentSetters()
{
    writeConfig(emptyConfig);
    Configuration config;
    QSignalSpy last(&config, &Configuration::lastSplitAgentChanged);
    config.setLastSplitAgent(QStringLiteral("A"));
    // The repeated value emits nothing, hence a count of one.
    config.setLastSplitAgent(QStringLiteral("A"));
    QCOMPARE(last.count(), 1);
    QCOMPARE(config.lastSplitAgent(), QStringLiteral("A"));
    // Unlike the comment setting, the last agent is kept in memory only: the file stays the same
    // to the byte.
    QCOMPARE(readFile(configPath()), emptyConfig);
}

void TestConfiguration::metaObjectForQml()
{
    const QMetaObject &meta = Configuration::staticMetaObject;
    // The order matters as well as the names: the loops below compare each entry with the property
    // at the same position in the class.
    const QStringList constant = {
        "InitialPage", "isBatch", "autoTestUrls", "isAutoTestEnabled", "isFullScreen", "Width",
        "Height", "isMobile", "isWeb", "i2pEnabled", "isMail", "isScreenCapture", "logEnabled",
        "isVideoEnabled", "deepCookiesCollectionEnabled", "cookieConsentAction",
        "certificatesCollectionEnabled"};
    const QStringList writable = {"ask4Comment", "defaultAgent", "splitAgent",
                                  "lastDefaultAgent", "lastSplitAgent"};
    // Leaves out the properties inherited from QObject, so the count covers the class's own 17
    // constant and 5 writable ones, 22 in all.
    const int offset = meta.propertyOffset();
    QCOMPARE(meta.propertyCount() - offset, int(constant.size() + writable.size()));
    for (int i = 0; i < constant.size(); ++i) {
        const QMetaProperty property = meta.property(offset + i);
        QCOMPARE(QString::fromLatin1(property.name()), constant.at(i));
        QVERIFY2(property.isConstant() && !property.isWritable(), property.name());
    }
    for (int i = 0; i < writable.size(); ++i) {
        const QMetaProperty property = meta.property(offset + int(constant.size()) + i);
        QCOMPARE(QString::fromLatin1(property.name()), writable.at(i));
        // A writable property needs a change signal, or QML bindings to it would not update.
        QVERIFY(property.isWritable() && property.hasNotifySignal());
    }
    // These are positions among the class's own methods, where signals come first. Adding or
    // moving a signal or slot ahead of them shifts the numbers.
    QCOMPARE(meta.method(meta.methodOffset() + 5).name(), QByteArray("formatDisplayTime"));
    QCOMPARE(meta.method(meta.methodOffset() + 3).name(), QByteArray("lastSplitAgentChanged"));
    // Registered with the meta-type system with a default constructor.
    QVERIFY(meta.indexOfConstructor("Configuration()") >= 0);
    // newInstance() returns null unless the constructor is invokable. The object has no parent, so
    // the scoped pointer has to delete it.
    QScopedPointer<QObject> made(meta.newInstance());
    QVERIFY(made && !made->parent());
}

QTEST_GUILESS_MAIN(TestConfiguration)
#include "tst_configuration.moc"
