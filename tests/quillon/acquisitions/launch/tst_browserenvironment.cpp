#include "acquisitions/launch/browserenvironment.h"
#include "platform/settings/configuration.h"

#include "testfiles.h"

#include "database/case.h"
#include "foundation/filesystemutil.h"
#include "foundation/proxy.h"
#include "session/acquisition.h"
#include "session/sessioninfo.h"

#include <QGuiApplication>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>
#include <QWindow>

#include <memory>

namespace {

using Variables = QMap<QString, QString>;

// An expected value meaning: the variable is not in the environment.
const QString Absent = QStringLiteral("<absent>");
const QString Outproxy = QStringLiteral(
    "http://abcdefghijklmnopqrstuvwxyzabcdefghijklmnopqrstuvwxyz.b32.i2p");

// The screen-capture target the hook writes, as the checked selection would.
const Variables ScreenTarget{{"NORVA_SCREEN_CAPTURE_MODE", "window"},
                             {"NORVA_SCREEN_CAPTURE_TARGET", "0x2a00007"},
                             {"NORVA_SCREEN_CAPTURE_PROCESS", "gedit"},
                             {"NORVA_SCREEN_CAPTURE_TITLE", "notes.txt"},
                             {"NORVA_SCREEN_CAPTURE_REGION", ""}};

// The manager's own environment: hand-over variables an earlier launch or
// its parent left, and variables the manager never writes.
QProcessEnvironment managerEnvironment()
{
    QProcessEnvironment environment;
    environment.insert("SABLONET_ACQUISITION_STARTUP_SERVER", "zkq-acq-stale");
    environment.insert("SABLONET_REVIEW_CLOSE_SERVER", "stale-review");
    environment.insert("SABLONET_RECORDER_IPC_SECRET", "stale-secret");
    environment.insert("SABLONET_I2P", "1");
    for (auto it = ScreenTarget.cbegin(); it != ScreenTarget.cend(); ++it)
        environment.insert(it.key(), "stale");
    // What only a launch's own decisions write.
    for (const char *name :
         {"NORVA_BATCH_URL", "NORVA_DUMP_IMAGES", "NORVA_DUMP_VIDEO", "NORVA_MAIL_TYPE",
          "NORVA_MAIL_SERVER", "NORVA_MAIL_PORT", "NORVA_MAIL_USER", "NORVA_MAIL_PASSWORD",
          "NORVA_MOBILE", "NORVA_SCREEN", "NORVA_DOH_SERVERS", "NORVA_DOH_TYPE"})
        environment.insert(name, "stale");
    environment.insert("NORVA_MAIL_CA_FILE", "/etc/lab/mail-ca.pem");
    environment.insert("NORVA_USAER_AGENT", "Agent/1.0");
    environment.insert("NORVA_TOR_PORT", "9150");
    environment.insert("NORVA_X", "40");
    environment.insert("LANG", "C.UTF-8");
    return environment;
}

const Variables PassedOn{{"NORVA_USAER_AGENT", "Agent/1.0"},
                         {"NORVA_MAIL_CA_FILE", "/etc/lab/mail-ca.pem"},
                         {"NORVA_TOR_PORT", "9150"},
                         {"NORVA_X", "40"},
                         {"LANG", "C.UTF-8"},
                         {"SABLONET_ACQUISITION_STARTUP_SERVER", Absent},
                         {"SABLONET_REVIEW_CLOSE_SERVER", Absent},
                         {"SABLONET_RECORDER_IPC_SECRET", Absent}};

// What every launch writes the same way in this test's set-up.
const Variables Always{{"NORVA_ACQID", "A-20261230-221500000UTC"},
                       {"NORVA_ACQNAME", "Evidence of record"},
                       {"NORVA_CASEID", "C-20261230-220000000UTC"},
                       {"NORVA_USERNAME", "Ada"},
                       {"NORVA_USERSURNAME", "Lovelace"},
                       {"NORVA_USEREMAIL", "ada@example.test"},
                       {"NORVA_TOKEN", "token-1"},
                       {"NORVA_DOMAIN_NAME", "sablonet.example"},
                       {"NORVA_AUTOMATE", ""},
                       {"NORVA_TELEMETRY_SESSIONID", "telemetry-7"},
                       {"NORVA_DOVIDEO", "1"},
                       {"NORVA_DOONLINEREPORT", "0"},
                       {"NORVA_DO_SYSINFO", "1"},
                       {"NORVA_DO_CERTIFICATES", "1"},
                       {"NORVA_DO_RR", "1"},
                       {"NORVA_DO_REALTIME_EVIDENCE_TIMESTAMP", "1"},
                       {"NORVA_DO_DEEP_COOKIES_COLLECTION", "1"},
                       {"NORVA_COOKIE_CONSENT_ACTION", "2"},
                       {"NORVA_DO_SENDREPORTBYMAIL", "0"},
                       {"NORVA_CONTENT_LANGUAGE", "pt-PT"}};

// A web acquisition's collection flags when its form enabled everything.
const Variables WebCollection{{"NORVA_DOWHOIS", "1"},
                              {"NORVA_DOAUTOTEST", "1"},
                              {"NORVA_DONETWORK", "1"},
                              {"NORVA_DO_APPLICATION_NETWORK_HAR", "1"},
                              {"NORVA_DO_CHROMIUM_NETLOG", "1"},
                              {"NORVA_ISREVIEW", "0"},
                              {"NORVA_SECURE_DOWNLOAD", "1"},
                              {"NORVA_SECURE_DOWNLOAD_PASSWORD", "s3cret"},
                              {"NORVA_DOH_SERVERS", "https://doh.example.test/dns-query"},
                              {"NORVA_DOH_TYPE", "2"}};

// Kinds other than web lose these whatever the form said, and get no DoH.
const Variables NotWeb{{"NORVA_TORENABLED", "0"},
                       {"NORVA_DOWHOIS", "0"},
                       {"NORVA_DOAUTOTEST", "0"},
                       {"NORVA_DONETWORK", "0"},
                       {"NORVA_DO_APPLICATION_NETWORK_HAR", "0"},
                       {"NORVA_DO_CHROMIUM_NETLOG", "0"},
                       {"NORVA_DOH_SERVERS", Absent},
                       {"NORVA_DOH_TYPE", Absent},
                       {"SABLONET_I2P", "0"},
                       {"SABLONET_I2P_OUTPROXY", ""}};

const Variables NoMailOrMobile{{"NORVA_MAIL_PASSWORD", Absent},
                               {"NORVA_MAIL_USER", Absent},
                               {"NORVA_MAIL_SERVER", Absent},
                               {"NORVA_MAIL_PORT", Absent},
                               {"NORVA_MAIL_TYPE", Absent},
                               {"NORVA_MOBILE", Absent}};

const Variables NoBatch{{"NORVA_BATCH_URL", Absent},
                        {"NORVA_DUMP_IMAGES", Absent},
                        {"NORVA_DUMP_VIDEO", Absent}};

Variables merged(std::initializer_list<Variables> parts)
{
    Variables all;
    for (const Variables &part : parts)
        all.insert(part);
    return all;
}

struct Row
{
    int kind = 0;
    bool review = false;
    bool tor = false;
    bool i2p = false;
    bool proxyEnabled = true;
    QString batch;
    int screenIndex = 1;
};

Row row(int kind = 0, bool review = false, bool tor = false, bool i2p = false,
        bool proxyEnabled = true, const QString &batch = {}, int screenIndex = 1)
{
    return {kind, review, tor, i2p, proxyEnabled, batch, screenIndex};
}

} // namespace

Q_DECLARE_METATYPE(Row)

// The environment one launch hands to the browser, over the kinds of launch:
// what each writes, what the acquisition keeps of its options, and that a
// hand-over variable of the manager's own environment never passes on stale
// while everything else does unchanged.
class TestBrowserEnvironment : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void contract_data();
    void contract();
    void proxyRouteText_data();
    void proxyRouteText();
    void managerScreenIndex();

private:
    std::unique_ptr<Acquisition> formAcquisition(const Row &row) const;

    QTemporaryDir m_dir;
    std::unique_ptr<Configuration> m_configuration;
    std::unique_ptr<SessionInfo> m_session;
    std::unique_ptr<Case> m_case;
};

void TestBrowserEnvironment::initTestCase()
{
    QVERIFY(m_dir.isValid());
    FileSystemUtil::AppDataDir = m_dir.filePath("app");
    FileSystemUtil::UserDataDir = m_dir.filePath("user");
    FileSystemUtil::InstallDataDir = m_dir.filePath("seed");
    const QJsonObject seed{{"configuration",
                            QJsonObject{{"general", QJsonObject{{"datafolder", m_dir.path()}}}}}};
    QVERIFY(putFile(QDir(FileSystemUtil::InstallDataDir).filePath("config.json"),
                    QJsonDocument(seed).toJson()));
    m_configuration = std::make_unique<Configuration>();
    m_configuration->loadProxy();
    m_configuration->proxy()->setIp("proxy.example.test");
    m_configuration->setDohServers("https://doh.example.test/dns-query");
    m_configuration->setDohType(2);
    m_session = std::make_unique<SessionInfo>(SessionInfo::versionText("1.0"), "2026.12.30");
    m_session->setUserName("Ada");
    m_session->setUserSurname("Lovelace");
    m_session->setUserEmail("ada@example.test");
    m_session->setToken("token-1");
    m_case = std::make_unique<Case>();
    m_case->setInternalId("C-20261230-220000000UTC");
    m_case->setDumpImages(true);
    m_case->setDumpVideo(false);
}

void TestBrowserEnvironment::contract_data()
{
    QTest::addColumn<Row>("row");
    QTest::addColumn<Variables>("expected");
    QTest::addColumn<QString>("route"); // the "ProxyRoute" attribute; Absent: none
    const Variables noScreen{{"NORVA_SCREEN_CAPTURE_MODE", Absent},
                             {"NORVA_SCREEN_CAPTURE_TARGET", Absent},
                             {"NORVA_SCREEN_CAPTURE_PROCESS", Absent},
                             {"NORVA_SCREEN_CAPTURE_TITLE", Absent},
                             {"NORVA_SCREEN_CAPTURE_REGION", Absent},
                             {"NORVA_CAPTURE_INFO_MODE", ""},
                             {"NORVA_CAPTURE_INFO_PROCESS_NAME", ""},
                             {"NORVA_CAPTURE_INFO_WINDOW_TITLE", ""}};
    const Variables web = merged({WebCollection, noScreen, NoMailOrMobile, NoBatch,
                                  {{"NORVA_ACQTYPE", "Web Acquisition"},
                                   {"NORVA_TORENABLED", "0"},
                                   {"NORVA_SCREEN", "1"},
                                   {"SABLONET_I2P", "0"},
                                   {"SABLONET_I2P_OUTPROXY", ""}}});

    QTest::newRow("web") << row() << web << "proxy.example.test";
    QTest::newRow("proxy disabled") << row(0, false, false, false, false) << web << "Disabled";
    QTest::newRow("Tor with I2P")
        << row(0, false, true, true) << merged({web, {{"NORVA_TORENABLED", "1"}}}) << "Tor";
    QTest::newRow("I2P") << row(0, false, false, true)
                         << merged({web,
                                    {{"SABLONET_I2P", "1"},
                                     {"SABLONET_I2P_OUTPROXY", Outproxy},
                                     {"NORVA_DOWHOIS", "0"},
                                     {"NORVA_DOAUTOTEST", "0"}}})
                         << "I2P";
    QTest::newRow("batch head") << row(0, false, false, false, true, "https://example.test/a")
                                << merged({web,
                                           {{"NORVA_BATCH_URL", "https://example.test/a"},
                                            {"NORVA_DUMP_IMAGES", "1"},
                                            {"NORVA_DUMP_VIDEO", "0"}}})
                                << "proxy.example.test";
    // The reviewed acquisition was made with Tor and I2P, in a batch.
    QTest::newRow("review") << row(0, true, true, true, true, "https://example.test/a")
                            << merged({web,
                                       {{"NORVA_ISREVIEW", "1"},
                                        {"NORVA_TORENABLED", "1"},
                                        {"NORVA_DO_CHROMIUM_NETLOG", "0"},
                                        {"NORVA_SECURE_DOWNLOAD", "0"},
                                        {"NORVA_SECURE_DOWNLOAD_PASSWORD", ""},
                                        {"NORVA_DOH_SERVERS", Absent},
                                        {"NORVA_DOH_TYPE", Absent}}})
                            << Absent;
    QTest::newRow("mail") << row(2, false, true, true)
                          << merged({web, NotWeb,
                                     {{"NORVA_ACQTYPE", "Mail Acquisition"},
                                      {"NORVA_MAIL_PASSWORD", "mail-pass"},
                                      {"NORVA_MAIL_USER", "ada"},
                                      {"NORVA_MAIL_SERVER", "imap.example.test"},
                                      {"NORVA_MAIL_PORT", "993"},
                                      {"NORVA_MAIL_TYPE", "IMAP"}}})
                          << Absent;
    QTest::newRow("mobile, no screen found")
        << row(1, false, true, false, true, QString(), -1)
        << merged({web, NotWeb,
                   {{"NORVA_ACQTYPE", "Mobile Acquisition"},
                    {"NORVA_MOBILE", "emulator-5554"},
                    {"NORVA_SCREEN", Absent}}})
        << Absent;
    QTest::newRow("screen") << row(3)
                            << merged({web, NotWeb, ScreenTarget,
                                       {{"NORVA_ACQTYPE", "App Window Acquisition"},
                                        {"NORVA_CAPTURE_INFO_MODE", "window"},
                                        {"NORVA_CAPTURE_INFO_PROCESS_NAME", "gedit"},
                                        {"NORVA_CAPTURE_INFO_WINDOW_TITLE", "notes.txt"}}})
                            << Absent;
    // A review writes no capture target, so none passes on.
    QTest::newRow("screen review")
        << row(3, true)
        << merged({web,
                   {{"NORVA_ACQTYPE", "App Window Acquisition"},
                    {"NORVA_ISREVIEW", "1"},
                    {"NORVA_DO_CHROMIUM_NETLOG", "0"},
                    {"NORVA_SECURE_DOWNLOAD", "0"},
                    {"NORVA_SECURE_DOWNLOAD_PASSWORD", ""},
                    {"NORVA_DOH_SERVERS", Absent},
                    {"NORVA_DOH_TYPE", Absent},
                    {"NORVA_CAPTURE_INFO_MODE", "window"},
                    {"NORVA_CAPTURE_INFO_PROCESS_NAME", "gedit"},
                    {"NORVA_CAPTURE_INFO_WINDOW_TITLE", "notes.txt"}}})
        << Absent;
}

// What the investigator's form enabled: every option on.
std::unique_ptr<Acquisition> TestBrowserEnvironment::formAcquisition(const Row &row) const
{
    auto acquisition = std::make_unique<Acquisition>();
    acquisition->setUid("A-20261230-221500000UTC");
    acquisition->setName("Evidence of record");
    acquisition->setType(row.kind);
    acquisition->setIsTorEnabled(row.tor);
    acquisition->setI2pEnabled(row.i2p);
    acquisition->setI2pOutproxy(Outproxy);
    acquisition->setDoWhois(true);
    acquisition->setDoAutomaticTests(true);
    acquisition->setDoNetworkTraffic(true);
    acquisition->setDoApplicationNetworkHar(true);
    acquisition->setDoChromiumNetLog(true);
    acquisition->setDoSysInfo(true);
    acquisition->setDoCertificates(true);
    acquisition->setDoDeepCookiesCollection(true);
    acquisition->setCookieConsentAction(2);
    acquisition->setSecureDownload(true);
    acquisition->setSecureDownloadPassword("s3cret");
    acquisition->setContentLanguage("pt-PT");
    acquisition->setMailServer("imap.example.test");
    acquisition->setMailUser("ada");
    acquisition->mailPassword()->setPlainPassword("mail-pass");
    acquisition->setMailPort(993);
    acquisition->setMailType("IMAP");
    acquisition->metaValues.insert("ScreenCaptureMode", "window");
    acquisition->metaValues.insert("ScreenCaptureProcessName", "gedit");
    acquisition->metaValues.insert("ScreenCaptureWindowTitle", "notes.txt");
    return acquisition;
}

void TestBrowserEnvironment::contract()
{
    QFETCH(Row, row);
    QFETCH(Variables, expected);
    QFETCH(QString, route);
    m_configuration->proxy()->setEnabled(row.proxyEnabled);
    const std::unique_ptr<Acquisition> acquisition = formAcquisition(row);
    BrowserLaunch launch;
    launch.acquisition = acquisition.get();
    launch.selectedCase = m_case.get();
    launch.review = row.review;
    launch.screenIndex = row.screenIndex;
    launch.mobileDevice = "emulator-5554";
    launch.batchUrl = row.batch;
    launch.telemetrySessionId = "telemetry-7";
    launch.domainName = "sablonet.example";
    launch.applyScreenCapture = [](QProcessEnvironment &environment) {
        for (auto it = ScreenTarget.cbegin(); it != ScreenTarget.cend(); ++it)
            environment.insert(it.key(), it.value());
    };

    const QProcessEnvironment environment =
        BrowserEnvironment(*m_configuration, *m_session).build(managerEnvironment(), launch);

    const Variables all = merged({Always, PassedOn, expected});
    for (auto it = all.cbegin(); it != all.cend(); ++it) {
        const QString value = environment.contains(it.key()) ? environment.value(it.key()) : Absent;
        QVERIFY2(value == it.value(), qPrintable(it.key() + ": " + value));
    }
    QCOMPARE(acquisition->metaValues.value("ProxyRoute", Absent), route);
    // The options the browser is told are what the acquisition records; a
    // review leaves them as the form set them.
    const auto recorded = [&environment, &row](const char *name, bool option, bool form) {
        return row.review ? option == form : environment.value(name) == (option ? "1" : "0");
    };
    QVERIFY(recorded("NORVA_TORENABLED", acquisition->isTorEnabled(), row.tor));
    QVERIFY(recorded("NORVA_DOWHOIS", acquisition->doWhois(), true));
    QVERIFY(recorded("NORVA_DOAUTOTEST", acquisition->doAutomaticTests(), true));
    QVERIFY(recorded("NORVA_DONETWORK", acquisition->doNetworkTraffic(), true));
    QVERIFY(recorded("NORVA_DO_APPLICATION_NETWORK_HAR", acquisition->doApplicationNetworkHar(),
                     true));
    QVERIFY(recorded("NORVA_DO_CHROMIUM_NETLOG", acquisition->doChromiumNetLog(), true));
    QCOMPARE(m_session->acquisitionId(), acquisition->uid());
    QCOMPARE(m_session->acquisitionType(), acquisition->typeAsString());
}

void TestBrowserEnvironment::proxyRouteText_data()
{
    QTest::addColumn<bool>("tor");
    QTest::addColumn<bool>("i2p");
    QTest::addColumn<bool>("enabled");
    QTest::addColumn<QString>("text");
    QTest::newRow("Tor before all") << true << true << true << "Tor";
    QTest::newRow("I2P before the proxy") << false << true << true << "I2P";
    QTest::newRow("the proxy") << false << false << true << "10.0.0.8";
    QTest::newRow("nothing") << false << false << false << "Disabled";
}

void TestBrowserEnvironment::proxyRouteText()
{
    QFETCH(bool, tor);
    QFETCH(bool, i2p);
    QFETCH(bool, enabled);
    QFETCH(QString, text);
    QCOMPARE(::proxyRouteText(tor, i2p, enabled, "10.0.0.8"), text);
}

// The offscreen platform has one screen: a window on it and no window at all
// both name it.
void TestBrowserEnvironment::managerScreenIndex()
{
    QWindow window;
    window.setGeometry(10, 10, 200, 100);
    QCOMPARE(BrowserEnvironment::managerScreenIndex(&window), 0);
    QCOMPARE(BrowserEnvironment::managerScreenIndex(nullptr), 0);
}

QTEST_MAIN(TestBrowserEnvironment)
#include "tst_browserenvironment.moc"
