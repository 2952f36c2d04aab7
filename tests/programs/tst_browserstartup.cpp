/*
 * Starts the browser program as a process of its own and judges its start-up from outside: by exit
 * code, log lines, the start-up record, the bytes the test's services received and the files left
 * on disk. Each test builds its own launch, so nothing carries over from one test to another.
 * Where a working setup is needed, prepare() comes first, then changes to environment or
 * configuration, then the run; the log and the folders are read once the run has ended. Runs
 * expected to reach a session go through runPastHandOver(), while the signal test drives start(),
 * signal() and finish() itself so that it can act in the middle.
 */
#include "browserlaunch.h"
#include "localhttpserver.h"
#include "signalwait.h"
#include "startupservices.h"
#include "testfiles.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QNetworkProxy>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>

namespace {

// A run that reaches its session is ended there by SIGTERM and ends as Stop does.
const int ended = 0;
// Expected where the start-up refuses to go on: a bad domain name, no config.json, a rejected
// readiness answer, I2P where it is not offered, or a review without a database.
const int failure = 1;
// Differs from failure, so that a start-up stopped by a signal can be told from one that gave up
// by itself.
const int cancelled = 78;

// Masks for permission checks. QFileInfo::permissions() also reports the bits of the current user,
// so a plain comparison would not hold; a value masked with both constants and equal to ownerBits
// means mode 0700, while 0750 would leave group bits over and fail.
const QFileDevice::Permissions ownerBits =
    QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner;
// Group and everybody else together: masked with this, mode 0600 gives nothing, while 0640 leaves
// ReadGroup.
const QFileDevice::Permissions othersBits = QFileDevice::ReadGroup | QFileDevice::WriteGroup
                                            | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                            | QFileDevice::WriteOther | QFileDevice::ExeOther;

// Ties the launch to the program under test, whose path comes in as a macro. It has to be a string
// literal, because QStringLiteral builds its string at compile time.
class ProgramLaunch : public BrowserLaunch
{
public:
    ProgramLaunch() : BrowserLaunch(QStringLiteral(SABLONET_BROWSER_PATH)) {}
};

// The NetLog path the run's start-up logged it asked for; empty when none.
QString requestedNetLog(const QByteArray &output)
{
    // The path is taken up to the last ".json" before any white space, so "IncludeSensitive
    // /tmp/a/log.json" gives "/tmp/a/log.json". A path with a blank in it does not match and gives
    // the empty string.
    const QRegularExpression line(
        QStringLiteral("Chromium NetLog requested; capture mode: IncludeSensitive (\\S+\\.json)"));
    // Only the first match counts, so the output passed in should hold the lines of a single run;
    // with two runs in it, the earlier path would come back.
    const QRegularExpressionMatch match = line.match(QString::fromUtf8(output));
    return match.hasMatch() ? match.captured(1) : QString();
}

} // namespace

// Qt Test runs the private slots in the order they are declared. A slot ending in _data is not a
// test: it fills the table for the slot of the same name without the ending, which then runs once
// for each row.
class TestBrowserStartup : public QObject
{
    Q_OBJECT

private slots:
    void handsOverWithRecordAndCaptureFiles();
    void webAcquisitionRecordsItsInterceptor();
    void startupDocumentAddressFromTheManagersSettings();
    void logSwitchFromConfigWritesDebugLines();
    void languageLoadsEveryTranslation_data();
    void languageLoadsEveryTranslation();
    void invalidDomainNameIsRefused();
    void missingConfigIsAFailure();
    void earlyStops_data();
    void earlyStops();
    void laterRunKeepsEarlierNetLog();
    void refusedReadinessCreatesNothing_data();
    void refusedReadinessCreatesNothing();
    void ipServiceThroughConfiguredProxy();
    void takesTheManagersDocument_data();
    void takesTheManagersDocument();
    void reviewLoadsDocumentAndKeepsNoKeys();
    void terminationSignalCancelsTheStartup_data();
    void terminationSignalCancelsTheStartup();
};

// The full course of a start-up with both recordings switched on. Several checks elsewhere that
// something is absent rest on this test, which shows that the same file, folder or log line does
// appear when it should.
void TestBrowserStartup::handsOverWithRecordAndCaptureFiles()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    launch.set(QStringLiteral("NORVA_DO_CHROMIUM_NETLOG"), QStringLiteral("1"));
    launch.set(QStringLiteral("NORVA_DONETWORK"), QStringLiteral("1"));
    QCOMPARE(launch.runPastHandOver(), ended);
    // The whole byte stream is compared: one readiness line and nothing else, as compact JSON with
    // sorted keys, closed by a newline.
    QCOMPARE(services.received(), QByteArray("READY {\"ciso2\":\"DE\",\"ip\":\"198.51.100.7\"}\n"));

    const QString log = launch.log();
    QVERIFY2(log.contains(QLatin1String("Application startup: role=sablonet-browser version="
                                        "6.4.6110.4 releaseDate=2026.11.21 qtVersion=")),
             qPrintable(log));
    QVERIFY(log.contains(QLatin1String("Chromium NetLog requested; capture mode: IncludeSensitive")));
    // Debug lines wait for the configuration's logging switch.
    QVERIFY(!log.contains(QLatin1String("IsKasm")));
    const QJsonObject record = launch.startupRecord();
    // The number of fields is pinned, so adding or dropping one fails here and in
    // webAcquisitionRecordsItsInterceptor(); both have to change together with the record.
    QCOMPARE(record.size(), 14);
    QCOMPARE(record.value(QLatin1String("acquisition")).toString(),
             QStringLiteral("A-20260101-120000000UTC"));
    QCOMPARE(record.value(QLatin1String("netlog_recording_enabled")).toBool(), true);
    QCOMPARE(record.value(QLatin1String("network_recording_enabled")).toBool(), true);
    QCOMPARE(record.value(QLatin1String("interceptor_configured")).toBool(), true);
    QCOMPARE(record.value(QLatin1String("review")).toBool(), false);
    QCOMPARE(record.value(QLatin1String("dns_mode")).toInt(), 0);

    const QString acquisition = launch.acquisitionFolder();
    QVERIFY(!acquisition.isEmpty());
    const QString network = acquisition + QStringLiteral("/Artifacts-Network");
    // The folder must give its owner full access and nobody else any, because the TLS keys lie in
    // it.
    QCOMPARE(QFileInfo(network).permissions() & (ownerBits | othersBits), ownerBits);
    const QString keyLog = network + QStringLiteral("/A-20260101-120000000UTC.PCAPNG-TLSKeys.log");
    QVERIFY(QFileInfo(keyLog).isFile());
    // With these keys the captured traffic can be decrypted, so no group or other bit may be set.
    // The owner's bits are not compared here.
    QCOMPARE(QFileInfo(keyLog).permissions() & othersBits, QFileDevice::Permissions());
    // A start-up that gets through creates this folder in the domain's folder; the refused and the
    // cancelled runs check that it is missing.
    const QString firebird = launch.domainFolder() + QStringLiteral("/Firebird/firebird.conf");
    QVERIFY(readFile(firebird).contains("ServerMode = SuperClassic"));
}

// Without an address in the browser's own settings file, the case manager's
// deployment value in config.json names the start-up document.
void TestBrowserStartup::startupDocumentAddressFromTheManagersSettings()
{
    StartupServices services;
    ProgramLaunch launch;
    // "domain.info.url" is one key with dots in its name at the top level, not a path into nested
    // objects.
    const QJsonObject config{{"configuration", QJsonObject()},
                             {"domain.info.url", services.documentUrlTemplate()}};
    QVERIFY(launch.prepare(services, QJsonDocument(config).toJson()));
    // Removal has to follow prepare() and come before the run. QFile::remove() returns false for a
    // file that is not there, so a settings file kept under another name fails here and cannot
    // supply the address unnoticed.
    QVERIFY(QFile::remove(launch.home() + "/.config/NORVA/sablonet-browser.conf"));
    QCOMPARE(launch.runPastHandOver(), ended);
    // Asks for containment and not equality, because the IP service's request reaches the same
    // services and is listed among the targets too.
    QVERIFY(services.targets().contains(StartupServices::documentTarget()));
}

// A web acquisition's record is logged once its request interceptor is on
// the web profile, and says so.
void TestBrowserStartup::webAcquisitionRecordsItsInterceptor()
{
    StartupServices services;
    ProgramLaunch launch;
    // Neither recording switch is set in this run, so the interceptor is shown to be in place
    // without them, unlike in handsOverWithRecordAndCaptureFiles().
    QVERIFY(launch.prepare(services));
    QCOMPARE(launch.runPastHandOver(), ended);
    const QJsonObject record = launch.startupRecord();
    QCOMPARE(record.size(), 14);
    QCOMPARE(record.value(QLatin1String("interceptor_configured")).toBool(), true);
}

void TestBrowserStartup::languageLoadsEveryTranslation_data()
{
    QTest::addColumn<QByteArray>("language");
    QTest::addColumn<bool>("found");
    // An empty language leaves the key out of the configuration altogether, so the program's own
    // default applies.
    QTest::newRow("default, English") << QByteArray() << true;
    QTest::newRow("German") << QByteArrayLiteral("de") << true;
    QTest::newRow("Chinese") << QByteArrayLiteral("zh") << true;
    QTest::newRow("a language without translations") << QByteArrayLiteral("xx") << false;
}

// The program's, norva-lib's and the capture engine's translations are all
// where the start-up looks for them.
void TestBrowserStartup::languageLoadsEveryTranslation()
{
    QFETCH(QByteArray, language);
    QFETCH(bool, found);
    StartupServices services;
    ProgramLaunch launch;
    // For "de" the configuration becomes {"configuration": {"general": {"language": "de"}}}; for
    // the empty row "general" is an empty object.
    const QByteArray general =
        language.isEmpty() ? QByteArray() : "\"language\": \"" + language + "\"";
    QVERIFY(launch.prepare(services, "{\"configuration\": {\"general\": {" + general + "}}}"));
    QCOMPARE(launch.runPastHandOver(), ended);
    const QStringList missing =
        launch.log().split(QLatin1Char('\n')).filter(QLatin1String("Translation not found:"));
    // Each of the three sets of translations logs a line of its own when it is not found, so "xx"
    // gives 3 lines and a known language none. A further set would raise the number.
    QCOMPARE(missing.size(), found ? 0 : 3);
}

// Counterpart of the check in handsOverWithRecordAndCaptureFiles() that no such line is logged
// while the switch is unset.
void TestBrowserStartup::logSwitchFromConfigWritesDebugLines()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services, "{\"configuration\": {\"general\": {\"logEnabled\": true}}}"));
    QCOMPARE(launch.runPastHandOver(), ended);
    QVERIFY(launch.log().contains(QLatin1String("IsKasm false")));
}

// The domain names a folder in the home: a path in its place is refused
// before anything is created.
void TestBrowserStartup::invalidDomainNameIsRefused()
{
    // No services and no prepare() are needed, since the name is refused before either would
    // matter.
    ProgramLaunch launch;
    QVERIFY(launch.isValid());
    // The home is a path below the parent that does not exist yet. "../escaped" taken from there
    // would land beside it, so an empty parent at the end rules out both a created home and an
    // escaped folder.
    QTemporaryDir parent;
    launch.set(QStringLiteral("HOME"), parent.filePath(QStringLiteral("home")));
    launch.set(QStringLiteral("NORVA_DOMAIN_NAME"), QStringLiteral("../escaped"));
    QCOMPARE(launch.run(), failure);
    QVERIFY(launch.output().contains("Invalid domain name"));
    QCOMPARE(QDir(parent.path()).entryList(QDir::NoDotAndDotDot | QDir::AllEntries), QStringList());
}

void TestBrowserStartup::missingConfigIsAFailure()
{
    // Without prepare() the home holds no config.json; isValid() only makes sure that the launch
    // itself could be set up.
    ProgramLaunch launch;
    QVERIFY(launch.isValid());
    QCOMPARE(launch.run(), failure);
    QVERIFY(launch.log().contains(QLatin1String("Error config.json not found.")));
    QVERIFY(launch.acquisitionFolder().isEmpty());
}

void TestBrowserStartup::earlyStops_data()
{
    // Each entry reads NAME=value and is set on top of what prepare() laid out. The message is a
    // text the log must hold, also in the row that is not stopped.
    QTest::addColumn<QStringList>("environment");
    QTest::addColumn<int>("exitCode");
    QTest::addColumn<QString>("message");
    QTest::newRow("I2P with a mail acquisition")
        << QStringList{"SABLONET_I2P=1", "NORVA_MAIL_SERVER=imap.example"} << failure
        << "I2P is only available for a desktop web acquisition.";
    QTest::newRow("I2P in a review") << QStringList{"SABLONET_I2P=1", "NORVA_ISREVIEW=1"}
                                     << failure
                                     << "I2P is only available for a desktop web acquisition.";
    // This row has to reach its session, which shows that the switch is not read as a loose
    // boolean.
    QTest::newRow("I2P spelt true is off") << QStringList{"SABLONET_I2P=true"} << ended
                                           << "browser_startup";
}

void TestBrowserStartup::earlyStops()
{
    QFETCH(QStringList, environment);
    QFETCH(int, exitCode);
    QFETCH(QString, message);
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    // The name ends at the first equals sign and the rest is the value, so "A=b=c" sets A to
    // "b=c".
    for (const QString &entry : std::as_const(environment))
        launch.set(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    QCOMPARE(launch.runPastHandOver(), exitCode);
    VERIFY_LAUNCH(launch.log().contains(message), launch);
    // One comparison for both directions: a refused start leaves no acquisition folder, and a run
    // that reached its session must have one.
    QCOMPARE(launch.acquisitionFolder().isEmpty(), exitCode != ended);
}

// Runs on one acquisition append: each run records a NetLog of its own and the
// earlier run's stays as it was.
void TestBrowserStartup::laterRunKeepsEarlierNetLog()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    launch.set(QStringLiteral("NORVA_DO_CHROMIUM_NETLOG"), QStringLiteral("1"));
    QCOMPARE(launch.runPastHandOver(), ended);
    const QString first = requestedNetLog(launch.output());
    QVERIFY(!first.isEmpty());
    // Known content replaces the first run's NetLog before the second run starts, so that
    // truncating, appending to or rewriting the file would show in the comparison below.
    QVERIFY(putFile(first, "{\"events\": []}"));
    // The same launch is run again, and with it the same home and the same acquisition.
    QCOMPARE(launch.runPastHandOver(), ended);
    const QString second = requestedNetLog(launch.output());
    QVERIFY(second != first);
    QCOMPARE(readFile(first), QByteArray("{\"events\": []}"));
    // Both names must lie in the acquisition's network folder and carry its identifier; only the
    // part between this stem and "UTC.json" may differ between runs.
    const QString stem = launch.acquisitionFolder()
                         + QStringLiteral("/Artifacts-Network/Chromium_NetLog_A-20260101-"
                                          "120000000UTC_");
    for (const QString &netLog : {first, second})
        QVERIFY2(netLog.startsWith(stem) && netLog.endsWith(QLatin1String("UTC.json")),
                 qPrintable(netLog));
}

void TestBrowserStartup::refusedReadinessCreatesNothing_data()
{
    // Near misses of the go-ahead: the word is case-sensitive, and bytes after its line spoil it,
    // so a check of the answer's beginning alone would not do.
    QTest::addColumn<QByteArray>("answer");
    QTest::newRow("lower case") << QByteArray("continue\n");
    QTest::newRow("more after the line") << QByteArray("CONTINUE\nREADY");
}

void TestBrowserStartup::refusedReadinessCreatesNothing()
{
    QFETCH(QByteArray, answer);
    StartupServices services;
    services.answerWith(answer);
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    QCOMPARE(launch.run(), failure);
    QVERIFY(launch.log().contains(
        QLatin1String("The acquisition manager did not confirm startup readiness.")));
    QVERIFY(launch.acquisitionFolder().isEmpty());
    // The Firebird folder belongs to the domain and not to the acquisition, so its absence needs a
    // check of its own.
    QVERIFY(!QFileInfo::exists(launch.domainFolder() + QStringLiteral("/Firebird")));
}

// The configured proxy (a server of the test's own) carries the IP service's
// request; the start-up document is fetched directly. The start-up window
// shows the route meanwhile.
void TestBrowserStartup::ipServiceThroughConfiguredProxy()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    // A client sends an HTTP proxy the full URL as its request target, so the answer is registered
    // under the whole address and not under "/ip" alone.
    proxy.setResponse(services.ipServiceUrl().toUtf8(), 200,
                      "{\"ip\": \"203.0.113.9\", \"ciso2\": \"IT\"}");
    const QJsonObject proxyObject{{"enabled", true}, {"type", "HTTP"}, {"ip", "127.0.0.1"},
                                  {"port", QString::number(proxy.port())}};
    // The proxy's port is known only after listen(), so the configuration is written here, before
    // the run.
    QVERIFY(launch.writeConfig(
        QJsonDocument(QJsonObject{{"configuration", QJsonObject{{"proxy", proxyObject}}}}).toJson()));
    QCOMPARE(launch.runPastHandOver(), ended);
    // Only the proxy gives this answer; asked directly, the services would have said DE and
    // 198.51.100.7.
    QCOMPARE(services.received(), QByteArray("READY {\"ciso2\":\"IT\",\"ip\":\"203.0.113.9\"}\n"));
    // Together with the next check this pins both routes: a document fetched through the proxy
    // would raise this count, and an IP request past the proxy would add "/ip" to the services'
    // targets.
    QCOMPARE(proxy.requests().size(), 1);
    QCOMPARE(services.targets(), QList<QByteArray>{StartupServices::documentTarget()});
    QCOMPARE(launch.startupRecord().value(QLatin1String("proxy_type")).toInt(),
             int(QNetworkProxy::HttpProxy));
}

void TestBrowserStartup::takesTheManagersDocument_data()
{
    QTest::addColumn<bool>("online");
    QTest::addColumn<bool>("review");
    // The exact bytes the services must have received; empty for the review, which sends no
    // readiness message.
    QTest::addColumn<QByteArray>("ready");
    QTest::addColumn<QList<QByteArray>>("targets");
    // Offline the readiness message still goes out, with these fixed texts in place of a country
    // and an address.
    const QByteArray notLookedUp = "READY {\"ciso2\":\"Unknown\",\"ip\":\"Not reachable\"}\n";
    QTest::newRow("offline") << false << false << notLookedUp << QList<QByteArray>();
    QTest::newRow("online: the IP service only")
        << true << false << QByteArray("READY {\"ciso2\":\"DE\",\"ip\":\"198.51.100.7\"}\n")
        << QList<QByteArray>{"/ip"};
    QTest::newRow("offline review") << false << true << QByteArray() << QList<QByteArray>();
}

// Handed the case manager's start-up document, the browser fetches none of
// its own (the services serve none); offline it asks no IP service either.
void TestBrowserStartup::takesTheManagersDocument()
{
    QFETCH(bool, online);
    QFETCH(bool, review);
    QFETCH(QByteArray, ready);
    QFETCH(QList<QByteArray>, targets);
    StartupServices services;
    services.withdrawDocument();
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    // The title marks this document so that the local copy can be recognised by it below. The
    // services' own document, handed over online, has none, which is why an empty title is
    // expected there.
    const QJsonObject seed{{"app_title", "Handed title"}, {"ip", QJsonArray()}};
    const QString handed = launch.home() + QStringLiteral("/handed-domain_info.json");
    QVERIFY(putFile(handed, QJsonDocument(online ? services.document() : seed).toJson()));
    launch.set(QStringLiteral("SABLONET_STARTUP_DOCUMENT"), handed);
    launch.set(QStringLiteral("SABLONET_ONLINE"), online ? QStringLiteral("1") : QStringLiteral("0"));
    if (review)
        launch.set(QStringLiteral("NORVA_ISREVIEW"), QStringLiteral("1"));
    // The review row has no acquisition database to open and so ends in failure, as in
    // reviewLoadsDocumentAndKeepsNoKeys(); it never gets to a session that would have to be ended.
    VERIFY_LAUNCH((review ? launch.run() : launch.runPastHandOver()) == (review ? failure : ended),
                  launch);
    QCOMPARE(services.received(), ready);
    QCOMPARE(services.targets(), targets);
    // The local copy is the handed document.
    const QJsonObject local =
        QJsonDocument::fromJson(readFile(launch.home() + QStringLiteral("/domain_info.json")))
            .object();
    QCOMPARE(local.value(QLatin1String("app_title")).toString(),
             online ? QString() : QStringLiteral("Handed title"));
}

// A review fetches the start-up document itself, asks no IP service, sends
// no readiness message and records no TLS keys into the reviewed acquisition;
// with nothing to review it then ends on the missing database.
void TestBrowserStartup::reviewLoadsDocumentAndKeepsNoKeys()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    launch.set(QStringLiteral("NORVA_ISREVIEW"), QStringLiteral("1"));
    // Asked for on purpose: the record must still say that no NetLog is recorded, so the review
    // overrules the switch.
    launch.set(QStringLiteral("NORVA_DO_CHROMIUM_NETLOG"), QStringLiteral("1"));
    QCOMPARE(launch.run(), failure);
    QVERIFY(launch.log().contains(QLatin1String("Unable to initialize acquisition database:")));
    QCOMPARE(services.targets(), QList<QByteArray>{StartupServices::documentTarget()});
    QVERIFY(services.received().isEmpty());
    const QJsonObject record = launch.startupRecord();
    QCOMPARE(record.value(QLatin1String("review")).toBool(), true);
    QCOMPARE(record.value(QLatin1String("netlog_recording_enabled")).toBool(), false);
    // The same path at which handsOverWithRecordAndCaptureFiles() finds the key log of an
    // acquisition.
    const QString keyLog = launch.acquisitionFolder()
                           + QStringLiteral("/Artifacts-Network/A-20260101-120000000UTC.PCAPNG-"
                                            "TLSKeys.log");
    QVERIFY(!QFileInfo::exists(keyLog));
}

void TestBrowserStartup::terminationSignalCancelsTheStartup_data()
{
    // The number is what gets sent, the name is what the log must say.
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("throughProxy");
    // False: the proxy never answers the IP service's request, the check waits.
    QTest::addColumn<bool>("checkAnswered");
    QTest::newRow("SIGTERM, readiness, direct") << SIGTERM << "SIGTERM" << false << true;
    QTest::newRow("SIGINT, readiness, direct") << SIGINT << "SIGINT" << false << true;
    // The start-up window is open meanwhile.
    QTest::newRow("SIGTERM, readiness, through a proxy") << SIGTERM << "SIGTERM" << true << true;
    QTest::newRow("SIGTERM, check, through a proxy") << SIGTERM << "SIGTERM" << true << false;
}

// A case manager stopping a browser that checks its route or waits for the
// go-ahead cancels the start-up: it ends with 78 at once and creates nothing.
void TestBrowserStartup::terminationSignalCancelsTheStartup()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, name);
    QFETCH(bool, throughProxy);
    QFETCH(bool, checkAnswered);
    StartupServices services;
    // No answer: the readiness wait lasts until the signal.
    services.answerWith(QByteArray());
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    LocalHttpServer proxy;
    QVERIFY(proxy.listen());
    LocalHttpServer::Response answer;
    answer.body = "{\"ip\": \"203.0.113.9\", \"ciso2\": \"IT\"}";
    // A delay of -1 holds the answer back for good, so the browser is still in its IP check when
    // the signal comes.
    answer.delayMs = checkAnswered ? 0 : -1;
    proxy.setResponse(services.ipServiceUrl().toUtf8(), answer);
    const QJsonObject proxyObject{{"enabled", true}, {"type", "HTTP"}, {"ip", "127.0.0.1"},
                                  {"port", QString::number(proxy.port())}};
    if (throughProxy)
        QVERIFY(launch.writeConfig(
            QJsonDocument(QJsonObject{{"configuration", QJsonObject{{"proxy", proxyObject}}}})
                .toJson()));
    QVERIFY(launch.start());
    // Waits until the browser is at the step under test: its readiness message has come in, or the
    // proxy has seen the IP request. Signalled sooner, the process might not have its handler in
    // place yet and would be killed by the signal's default action instead of ending with 78.
    QVERIFY(SignalWait::polling(
        [&] {
            // A browser that ends by itself also stops the wait, so the exit code below reports it
            // without the full 120 seconds passing.
            return !launch.isRunning()
                   || (checkAnswered ? services.readyAtMs() >= 0 : !proxy.requests().isEmpty());
        },
        120000, 50));
    launch.signal(signalNumber);
    QCOMPARE(launch.finish(), cancelled);
    const QString log = launch.log();
    QVERIFY2(log.contains(QLatin1String("Acquisition cancelled before startup.")), qPrintable(log));
    QVERIFY(log.contains(QStringLiteral("Start-up cancelled by the %1 signal.").arg(name)));
    // Not the end of the readiness wait's own time-out.
    QVERIFY(!log.contains(QLatin1String("did not confirm startup readiness")));
    QVERIFY(!log.contains(QLatin1String("Acquisition startup services ready.")));
    // With the check answered, the readiness message was already out when the signal came; with
    // the check still waiting, nothing may have been sent.
    QCOMPARE(services.received().isEmpty(), !checkAnswered);
    QVERIFY(launch.acquisitionFolder().isEmpty());
    QVERIFY(!QFileInfo::exists(launch.domainFolder() + QStringLiteral("/Firebird")));
}

// The test process opens no window itself, so an application object without a GUI is enough. The
// .moc file has to be included because the class with Q_OBJECT is declared in this source file.
QTEST_GUILESS_MAIN(TestBrowserStartup)
#include "tst_browserstartup.moc"
