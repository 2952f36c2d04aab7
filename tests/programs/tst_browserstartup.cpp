#include "localhttpserver.h"
#include "startupservices.h"
#include "signalwait.h"
#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QLocalServer>
#include <QNetworkProxy>
#include <QLocalSocket>
#include <QProcess>
#include <QSettings>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const QString domain = QStringLiteral("startup.example");
const int noController = 69;
const int failure = 1;

const QFileDevice::Permissions ownerBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
const QFileDevice::Permissions othersBits = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;

// One launch as the case manager makes it: a home of its own, the hand-off
// variables and a working folder; the program's log and folders are read back.
class BrowserLaunch
{
public:
    BrowserLaunch()
    {
        m_environment.insert(QStringLiteral("PATH"), qEnvironmentVariable("PATH"));
        // A sanitized build's program reads the suite's sanitizer settings.
        for (const char *name : {"ASAN_OPTIONS", "UBSAN_OPTIONS", "LSAN_OPTIONS"}) {
            if (qEnvironmentVariableIsSet(name))
                m_environment.insert(QString::fromLatin1(name), qEnvironmentVariable(name));
        }
        m_environment.insert(QStringLiteral("HOME"), m_home.path());
        m_environment.insert(QStringLiteral("XDG_CONFIG_HOME"), m_home.filePath(".config"));
        m_environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), m_home.path());
        m_environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("offscreen"));
        m_environment.insert(QStringLiteral("QTWEBENGINE_DISABLE_SANDBOX"), QStringLiteral("1"));
        m_environment.insert(QStringLiteral("NORVA_DOMAIN_NAME"), domain);
        m_environment.insert(QStringLiteral("NORVA_CASEID"), QStringLiteral("C-20260101-120000000UTC"));
        m_environment.insert(QStringLiteral("NORVA_ACQID"), QStringLiteral("A-20260101-120000000UTC"));
    }

    bool isValid() const { return m_home.isValid() && m_working.isValid(); }

    // The launch reaches the test's services, reports to its manager and has
    // the user's config.json.
    bool prepare(const StartupServices &services,
                 const QByteArray &config = "{\"configuration\": {}}")
    {
        if (!isValid() || !services.isReady())
            return false;
        serveStartupDocumentFrom(services.documentUrlTemplate());
        set(QStringLiteral("SABLONET_ACQUISITION_STARTUP_SERVER"), services.channel());
        return writeConfig(config);
    }
    QString domainFolder() const { return m_home.filePath(domain); }
    QString configPath() const { return domainFolder() + QStringLiteral("/config/config.json"); }
    void set(const QString &name, const QString &value) { m_environment.insert(name, value); }

    bool writeConfig(const QByteArray &content = "{\"configuration\": {}}") const
    {
        return putFile(configPath(), content);
    }

    // Where a deployment serves the start-up document; here a server of the test's own.
    void serveStartupDocumentFrom(const QString &urlTemplate) const
    {
        QSettings settings(m_home.filePath(".config/NORVA/sablonet-browser.conf"),
                           QSettings::IniFormat);
        settings.setValue(QStringLiteral("Startup/domainInfoUrlTemplate"), urlTemplate);
    }

    int run(const QStringList &arguments = {})
    {
        QProcess process;
        process.setProcessEnvironment(m_environment);
        process.setWorkingDirectory(m_working.path());
        process.start(QStringLiteral(SABLONET_BROWSER_PATH), arguments);
        // The test's own servers answer from this thread's event loop meanwhile.
        const bool finished = SignalWait::until(
            &process, &QProcess::finished,
            [&process] { return process.state() == QProcess::NotRunning; }, 120000);
        if (!finished) {
            process.kill();
            process.waitForFinished();
            return -1;
        }
        m_output = process.readAllStandardError();
        return process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2;
    }

    QByteArray output() const { return m_output; }

    QString log() const
    {
        const QStringList logs =
            QDir(domainFolder() + QStringLiteral("/log")).entryList({"*-browser-log.txt"});
        return logs.size() == 1 ? QString::fromLocal8Bit(
                   readFile(domainFolder() + QStringLiteral("/log/") + logs.constFirst()))
                                : QString();
    }

    // The acquisition's folder, found where the session put it; empty when none.
    QString acquisitionFolder() const
    {
        QDirIterator folders(domainFolder(), {QStringLiteral("A-20260101-120000000UTC")},
                             QDir::Dirs, QDirIterator::Subdirectories);
        return folders.hasNext() ? folders.next() : QString();
    }

    QJsonObject startupRecord() const
    {
        const QStringList lines = log().split(QLatin1Char('\n'));
        for (const QString &line : lines) {
            if (line.contains(QLatin1String("\"event\":\"browser_startup\""))) {
                const qsizetype start = line.indexOf(QLatin1Char('{'));
                const qsizetype end = line.lastIndexOf(QLatin1Char('}'));
                return QJsonDocument::fromJson(line.mid(start, end - start + 1).toUtf8()).object();
            }
        }
        return {};
    }

private:
    QTemporaryDir m_home;
    QTemporaryDir m_working;
    QProcessEnvironment m_environment;
    QByteArray m_output;
};

} // namespace

class TestBrowserStartup : public QObject
{
    Q_OBJECT

private slots:
    void handsOverWithRecordAndCaptureFiles();
    void logSwitchFromConfigWritesDebugLines();
    void invalidDomainNameIsRefused();
    void missingConfigIsAFailure();
    void earlyStops_data();
    void earlyStops();
    void leftNetLogStopsBeforeHandOver();
    void refusedReadinessCreatesNothing_data();
    void refusedReadinessCreatesNothing();
    void ipServiceThroughConfiguredProxy();
    void reviewLoadsDocumentAndKeepsNoKeys();
};

void TestBrowserStartup::handsOverWithRecordAndCaptureFiles()
{
    StartupServices services;
    BrowserLaunch launch;
    QVERIFY(launch.prepare(services));
    launch.set(QStringLiteral("NORVA_DO_CHROMIUM_NETLOG"), QStringLiteral("1"));
    launch.set(QStringLiteral("NORVA_DONETWORK"), QStringLiteral("1"));
    QCOMPARE(launch.run({QStringLiteral("MOBILE=Pixel-7")}), noController);
    QCOMPARE(services.received(), QByteArray("READY {\"ciso2\":\"DE\",\"ip\":\"198.51.100.7\"}\n"));

    const QString log = launch.log();
    QVERIFY2(log.contains(QLatin1String("Application startup: role=sablonet-browser version="
                                        "6.4.6110.4 releaseDate=2026.11.21 qtVersion=")),
             qPrintable(log));
    QVERIFY(log.contains(QLatin1String("Chromium NetLog requested; capture mode: IncludeSensitive")));
    // Debug lines wait for the configuration's logging switch.
    QVERIFY(!log.contains(QLatin1String("IsKasm")));
    const QJsonObject record = launch.startupRecord();
    QCOMPARE(record.size(), 14);
    QCOMPARE(record.value(QLatin1String("acquisition")).toString(),
             QStringLiteral("A-20260101-120000000UTC"));
    QCOMPARE(record.value(QLatin1String("netlog_recording_enabled")).toBool(), true);
    QCOMPARE(record.value(QLatin1String("network_recording_enabled")).toBool(), true);
    QCOMPARE(record.value(QLatin1String("interceptor_configured")).toBool(), false);
    QCOMPARE(record.value(QLatin1String("review")).toBool(), false);
    QCOMPARE(record.value(QLatin1String("dns_mode")).toInt(), 0);

    const QString acquisition = launch.acquisitionFolder();
    QVERIFY(!acquisition.isEmpty());
    const QString network = acquisition + QStringLiteral("/Artifacts-Network");
    QCOMPARE(QFileInfo(network).permissions() & (ownerBits | othersBits), ownerBits);
    const QString keyLog = network + QStringLiteral("/A-20260101-120000000UTC.PCAPNG-TLSKeys.log");
    QVERIFY(QFileInfo(keyLog).isFile());
    QCOMPARE(QFileInfo(keyLog).permissions() & othersBits, QFileDevice::Permissions());
    const QString firebird = launch.domainFolder() + QStringLiteral("/Firebird/firebird.conf");
    QVERIFY(readFile(firebird).contains("ServerMode = SuperClassic"));
}

void TestBrowserStartup::logSwitchFromConfigWritesDebugLines()
{
    StartupServices services;
    BrowserLaunch launch;
    QVERIFY(launch.prepare(services, "{\"configuration\": {\"general\": {\"logEnabled\": true}}}"));
    QCOMPARE(launch.run(), noController);
    QVERIFY(launch.log().contains(QLatin1String("IsKasm false")));
}

// The domain names a folder in the home: a path in its place is refused
// before anything is created.
void TestBrowserStartup::invalidDomainNameIsRefused()
{
    BrowserLaunch launch;
    QVERIFY(launch.isValid());
    QTemporaryDir parent;
    launch.set(QStringLiteral("HOME"), parent.filePath(QStringLiteral("home")));
    launch.set(QStringLiteral("NORVA_DOMAIN_NAME"), QStringLiteral("../escaped"));
    QCOMPARE(launch.run(), failure);
    QVERIFY(launch.output().contains("Invalid domain name"));
    QCOMPARE(QDir(parent.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestBrowserStartup::missingConfigIsAFailure()
{
    BrowserLaunch launch;
    QVERIFY(launch.isValid());
    QCOMPARE(launch.run(), failure);
    QVERIFY(launch.log().contains(QLatin1String("Error config.json not found.")));
    QVERIFY(launch.acquisitionFolder().isEmpty());
}

void TestBrowserStartup::earlyStops_data()
{
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("I2P with a mail acquisition")
        << QStringList{"SABLONET_I2P=1", "NORVA_MAIL_SERVER=imap.example"} << failure
        << "I2P is only available for a desktop web acquisition.";
    QTest::newRow("I2P in a review") << QStringList{"SABLONET_I2P=1", "NORVA_ISREVIEW=1"}
                                     << failure
                                     << "I2P is only available for a desktop web acquisition.";
    QTest::newRow("I2P spelt true is off") << QStringList{"SABLONET_I2P=true",
                                                          "NORVA_MAIL_SERVER=imap.example"}
                                           << noController << "browser_startup";
}

void TestBrowserStartup::earlyStops()
{
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    StartupServices services;
    BrowserLaunch launch;
    QVERIFY(launch.prepare(services));
    for (const QString &entry : std::as_const(environment))
        launch.set(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    QCOMPARE(launch.run(), exitCode);
    QVERIFY2(launch.log().contains(message), qPrintable(launch.log()));
    QCOMPARE(launch.acquisitionFolder().isEmpty(), exitCode != noController);
}

void TestBrowserStartup::leftNetLogStopsBeforeHandOver()
{
    StartupServices services;
    BrowserLaunch launch;
    QVERIFY(launch.prepare(services));
    launch.set(QStringLiteral("NORVA_DO_CHROMIUM_NETLOG"), QStringLiteral("1"));
    QCOMPARE(launch.run(), noController);
    const QString netLog = launch.acquisitionFolder()
                           + QStringLiteral("/Artifacts-Network/Chromium_NetLog_A-20260101-"
                                            "120000000UTC.json");
    QVERIFY(putFile(netLog, "{}"));
    QCOMPARE(launch.run(), failure);
    QVERIFY(launch.output().contains("Cannot start Chromium NetLog: directory unavailable or "
                                     "file already exists"));
    QVERIFY(!launch.output().contains("browser_startup"));
    QCOMPARE(readFile(netLog), QByteArray("{}"));
}

void TestBrowserStartup::refusedReadinessCreatesNothing_data()
{
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("lower case") << QByteArray("continue\n");
    QTest::newRow("more after the line") << QByteArray("CONTINUE\nREADY");
}

void TestBrowserStartup::refusedReadinessCreatesNothing()
{
    QFETCH(QByteArray, answer);
    StartupServices services;
    services.answerWith(answer);
    BrowserLaunch launch;
    QVERIFY(launch.prepare(services));
    QCOMPARE(launch.run(), failure);
    QVERIFY(launch.log().contains(
        QLatin1String("The acquisition manager did not confirm startup readiness.")));
    QVERIFY(launch.acquisitionFolder().isEmpty());
    QVERIFY(!QFileInfo::exists(launch.domainFolder() + QStringLiteral("/Firebird")));
}

// The configured proxy (a server of the test's own) carries the IP service's
// request; the start-up document is fetched directly. The start-up window
// shows the route meanwhile.
void TestBrowserStartup::ipServiceThroughConfiguredProxy()
{
    StartupServices services;
    BrowserLaunch launch;
    QVERIFY(launch.prepare(services));
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    proxy.setResponse(services.ipServiceUrl().toUtf8(), 200,
                      "{\"ip\": \"203.0.113.9\", \"ciso2\": \"IT\"}");
    const QJsonObject proxyObject{{"enabled", true}, {"type", "HTTP"}, {"ip", "127.0.0.1"},
                                  {"port", QString::number(proxy.port())}};
    QVERIFY(launch.writeConfig(
        QJsonDocument(QJsonObject{{"configuration", QJsonObject{{"proxy", proxyObject}}}}).toJson()));
    QCOMPARE(launch.run(), noController);
    QCOMPARE(services.received(), QByteArray("READY {\"ciso2\":\"IT\",\"ip\":\"203.0.113.9\"}\n"));
    QCOMPARE(proxy.requests().size(), 1);
    QCOMPARE(services.targets(), QList<QByteArray>{StartupServices::documentTarget()});
    QCOMPARE(launch.startupRecord().value(QLatin1String("proxy_type")).toInt(),
             int(QNetworkProxy::HttpProxy));
}

// A review fetches the start-up document itself, asks no IP service, sends
// no readiness message and records no TLS keys into the reviewed acquisition.
void TestBrowserStartup::reviewLoadsDocumentAndKeepsNoKeys()
{
    StartupServices services;
    BrowserLaunch launch;
    QVERIFY(launch.prepare(services));
    launch.set(QStringLiteral("NORVA_ISREVIEW"), QStringLiteral("1"));
    launch.set(QStringLiteral("NORVA_DO_CHROMIUM_NETLOG"), QStringLiteral("1"));
    QCOMPARE(launch.run(), noController);
    QCOMPARE(services.targets(), QList<QByteArray>{StartupServices::documentTarget()});
    QVERIFY(services.received().isEmpty());
    const QJsonObject record = launch.startupRecord();
    QCOMPARE(record.value(QLatin1String("review")).toBool(), true);
    QCOMPARE(record.value(QLatin1String("netlog_recording_enabled")).toBool(), false);
    const QString keyLog = launch.acquisitionFolder()
                           + QStringLiteral("/Artifacts-Network/A-20260101-120000000UTC.PCAPNG-"
                                            "TLSKeys.log");
    QVERIFY(!QFileInfo::exists(keyLog));
}

QTEST_GUILESS_MAIN(TestBrowserStartup)
#include "tst_browserstartup.moc"
