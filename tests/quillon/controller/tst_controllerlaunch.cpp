#include "controller/quilloncontroller.h"
#include "platform/settings/configuration.h"

#include "auditrecords.h"
#include "casedatafolder.h"
#include "casemanagerharness.h"
#include "desktoptestmain.h"
#include "inheriteddescriptorprobe.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "loopbacknetwork.h"
#include "testfiles.h"
#include "messageboxanswerer.h"
#include "screenstartupprobe.h"

#include "database/case.h"
#include "foundation/filesystemutil.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "foundation/telemetry.h"
#include "session/acquisition.h"
#include "session/localchannelname.h"
#include "session/sessioninfo.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QApplication>
#include <QJsonObject>
#include <QMessageBox>
#include <QNetworkProxy>
#include <QPointer>
#include <QProcess>
#include <QRegularExpression>
#include <QScopeGuard>
#include <QSignalSpy>
#include <QTcpServer>
#include <QTcpSocket>
#include <QTemporaryDir>
#include <QTest>

#include <csignal>
#include <memory>

namespace {

const QString CaseId = QStringLiteral("C-20261230-230000000UTC");
const QString Absent = QStringLiteral("<absent>");
const QString Outproxy = QStringLiteral("http://") + QString(52, QLatin1Char('a'))
                         + QStringLiteral(".b32.i2p");
const QString Located = QStringLiteral("NL : 203.0.113.9");
using Variables = QMap<QString, QString>;

struct Launch
{
    int kind = 0;
    bool review = false;
    bool tor = false;
    bool i2p = false;
    bool proxyEnabled = true;
    QString batch = QString(); // the case's batch list; empty: no batch
};

} // namespace

Q_DECLARE_METATYPE(Launch)

// The controller starting the browser: a stand-in in the working folder that
// plays the browser's side of the start-up channel; its environment read from
// /proc at READY; the telemetry service and the real tor (in a network of the
// test's own where only loopback is up) on 127.0.0.1; a display of the test's
// own whose monitor a screen acquisition records. One controller: each costs
// eight seconds of splash.
class TestControllerLaunch : public QObject
{
    Q_OBJECT

public:
    explicit TestControllerLaunch(XvfbServer *server)
        : m_server(server)
    {
    }

private slots:
    void initTestCase();
    void cleanupTestCase();
    void init();
    void cleanup();

    void environmentAtReady_data();
    void environmentAtReady();
    void launchWhileOneRunsOnlyAudits();
    void readyAsTheControllerTakesIt_data();
    void readyAsTheControllerTakesIt();
    void noChannelShowsItsBoxOnce();
    void noStartupDocumentStartsNoBrowser();
    void screenLaunch_data();
    void screenLaunch();
    void screenWithoutRecordingEnds();
    void exitWhileTheCaptureStarts();
    void cancelledStartup_data();
    void cancelledStartup();
    void leftRecordersEndWithTheBrowser();

private:
    // A new acquisition of the kind with every option of the form on.
    Acquisition *formAcquisition(const Launch &launch) const;
    // Starts it as its form does and waits for the stand-in's answer (a
    // review: for its start); the stand-in's process id, 0 when it did not
    // get that far.
    qint64 startAndWait(Acquisition *acquisition, bool review);
    QStringList report() const;
    static Variables environmentOf(qint64 pid);
    // Ends the stand-in as SIGTERM does and waits until the controller took
    // its exit.
    static bool end(qint64 pid);
    bool socksAnswers() const;

    XvfbServer *m_server;
    bool m_privateNetwork = false;
    quint16 m_torPort = 0;
    QTemporaryDir m_program;
    QTemporaryDir m_runtime{QStringLiteral("/tmp/rl-XXXXXX")};
    // Descriptors the manager holds as a library may leave them, open on exec.
    std::unique_ptr<InheritedDescriptorProbe> m_heldDescriptors;
    std::unique_ptr<LocalHttpServer> m_telemetryService;
    std::unique_ptr<Telemetry> m_telemetry;
    std::unique_ptr<CaseManagerHarness> m_harness;
    QuillonController *m_controller = nullptr;
    QString m_previousFolder;
};

void TestControllerLaunch::initTestCase()
{
    // Before any socket or process: tor reaches nothing from here.
    QString error;
    m_privateNetwork = enterLoopbackOnlyNetwork(&error);
    if (!m_privateNetwork)
        qWarning().noquote() << "The Tor cases are skipped: no private network:" << error;
    QTcpServer probe;
    QVERIFY(probe.listen(QHostAddress::LocalHost, 0));
    m_torPort = probe.serverPort();
    probe.close();
    QVERIFY(m_torPort > 1024);

    // The program folder: the stand-in browser and, as its recorder, sleep.
    QVERIFY(m_program.isValid());
    QVERIFY(QFile::link(QStringLiteral(STANDIN_BROWSER), m_program.filePath("sablonet-browser")));
    QVERIFY(QFile::link(QStringLiteral("/usr/bin/sleep"),
                        m_program.filePath("sablonet-recorder")));
    m_previousFolder = QDir::currentPath();
    // The channel folder of both sides; short, as a review's close channel
    // path must fit the kernel's socket path limit.
    QVERIFY(m_runtime.isValid());
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(m_runtime.path()));
    QVERIFY(QDir::setCurrent(m_program.path()));
    qputenv("STANDIN_BROWSER_REPORT", QFile::encodeName(m_program.filePath("report")));
    // What the manager's own parent may leave in its environment.
    qputenv("SABLONET_ACQUISITION_STARTUP_SERVER", "stale-startup");
    qputenv("SABLONET_REVIEW_CLOSE_SERVER", "stale-review");
    qputenv("NORVA_SCREEN_CAPTURE_MODE", "window");
    qputenv("NORVA_SCREEN_CAPTURE_TARGET", "0x400001");
    qputenv("LAUNCH_TEST_OTHER", "kept as it is");
    // Left by an earlier batch or mail acquisition of the manager's parent.
    qputenv("NORVA_BATCH_URL", "http://stale.example");
    qputenv("NORVA_DUMP_IMAGES", "1");
    qputenv("NORVA_MAIL_USER", "stale-user");
    qputenv("NORVA_MAIL_PASSWORD", "stale-pass");
    m_heldDescriptors = std::make_unique<InheritedDescriptorProbe>(m_program.path());
    QVERIFY2(m_heldDescriptors->error().isEmpty(), qPrintable(m_heldDescriptors->error()));

    m_telemetryService = std::make_unique<LocalHttpServer>();
    QVERIFY(m_telemetryService->listen());
    m_telemetryService->setResponse("/telemetry", 200, "{}");
    SystemVars::GetInstance()->telemetry = m_telemetryService->url("/telemetry");
    m_telemetry = std::make_unique<Telemetry>(true, "main", "browser", "launcher", "1.0",
                                              "hardware", "telemetry-session");
    CaseManagerHarness::Options options;
    options.telemetry = m_telemetry.get();
    // The capture program ends the browser the moment the capture starts,
    // while the controller waits for the capture to run.
    const QString dumpcap = m_program.filePath("capture/dumpcap");
    QVERIFY(putFile(dumpcap, "#!/bin/sh\n"
                             "if [ \"$1\" = -D ]; then echo '1. lo'; exit 0; fi\n"
                             "kill -TERM $(sed -n 's/^pid //p' '"
                                 + QFile::encodeName(m_program.filePath("report"))
                                 + "')\nexec sleep 600\n"));
    QVERIFY(QFile::setPermissions(dumpcap, QFile::permissions(dumpcap) | QFile::ExeOwner));
    options.configuration =
        QJsonObject{{"network.tor", QJsonObject{{"port", m_torPort}, {"program", "/usr/bin/tor"}}},
                    {"network.tshark", QJsonObject{{"enabled", true}, {"win32", dumpcap}}}};
    m_harness = std::make_unique<CaseManagerHarness>(options);
    QVERIFY(m_harness->prepare());
    QVERIFY(m_harness->folder()->addCase({CaseId, "EXT-1", "Open", "launches", {}}));
    QVERIFY(m_harness->start());
    m_controller = m_harness->controller();
    m_controller->caseChanged(0);
    QVERIFY(m_controller->selectedCase());
    QCOMPARE(m_controller->selectedCase()->internalId(), CaseId);
}

void TestControllerLaunch::cleanupTestCase()
{
    m_harness.reset();
    m_heldDescriptors.reset();
    QDir::setCurrent(m_previousFolder);
}

void TestControllerLaunch::init()
{
    QFile::remove(m_program.filePath("report"));
    m_telemetryService->clearRequests();
    QNetworkProxy::setApplicationProxy(QNetworkProxy(QNetworkProxy::DefaultProxy));
}

// A case that failed half-way leaves no browser behind for the next one.
void TestControllerLaunch::cleanup()
{
    for (const QString &line : report().filter(QStringLiteral("pid ")))
        end(line.mid(4).toLongLong());
    // A launch that was taken sent its telemetry in the background, before
    // its answer: arriving late, it would be counted by the next case.
    if (report().contains(QStringLiteral("answer CONTINUE")))
        QTRY_VERIFY_WITH_TIMEOUT(!m_telemetryService->requests().isEmpty(), 30000);
    // A review's end removes its copy; launches wait for that.
    QTRY_VERIFY_WITH_TIMEOUT(!m_controller->reviewCleanupInProgress(), 30000);
}

Acquisition *TestControllerLaunch::formAcquisition(const Launch &launch) const
{
    auto *acquisition = new Acquisition(m_controller);
    acquisition->setName(QStringLiteral("Launched"));
    acquisition->setType(launch.kind);
    acquisition->setIsTorEnabled(launch.tor);
    acquisition->setI2pEnabled(launch.i2p);
    acquisition->setI2pOutproxy(Outproxy);
    acquisition->setDoWhois(true);
    acquisition->setDoAutomaticTests(true);
    acquisition->setDoNetworkTraffic(false); // no capture program in the test
    acquisition->setDoApplicationNetworkHar(true);
    acquisition->setDoChromiumNetLog(true);
    acquisition->setSecureDownload(true);
    acquisition->setSecureDownloadPassword(QStringLiteral("s3cret"));
    acquisition->setMailServer(QStringLiteral("imap.example.test"));
    acquisition->setMailUser(QStringLiteral("ada"));
    acquisition->mailPassword()->setPlainPassword(QStringLiteral("mail-pass"));
    acquisition->setMailPort(993);
    acquisition->setMailType(QStringLiteral("IMAP"));
    acquisition->metaValues.insert(QStringLiteral("ScreenCaptureMode"), QStringLiteral("screen"));
    // The form's target: the whole monitor.
    if (launch.kind == 3)
        m_controller->configureScreenCapture(
            QVariant::fromValue<QObject *>(acquisition), 0,
            m_controller->screenCaptureSources(false).value(0).toMap(), QRectF());
    m_harness->configuration()->proxy()->setEnabled(launch.proxyEnabled);
    m_harness->configuration()->proxy()->setIp(QStringLiteral("10.0.0.8"));
    return acquisition;
}

qint64 TestControllerLaunch::startAndWait(Acquisition *acquisition, bool review)
{
    if (acquisition->type() == 3 && !review)
        m_controller->startScreenAcquisition(QVariant::fromValue<QObject *>(acquisition));
    else
        m_controller->startBrowser(QVariant::fromValue<QObject *>(acquisition), review);
    const QString awaited = review ? QStringLiteral("pid ") : QStringLiteral("answer ");
    const auto reached = [this, &awaited] {
        const QStringList lines = report();
        return std::any_of(lines.cbegin(), lines.cend(),
                           [&awaited](const QString &line) { return line.startsWith(awaited); });
    };
    if (!QTest::qWaitFor(reached, 20000))
        return 0;
    for (const QString &line : report())
        if (line.startsWith(QLatin1String("pid ")))
            return line.mid(4).toLongLong();
    return 0;
}

QStringList TestControllerLaunch::report() const
{
    QFile file(m_program.filePath("report"));
    if (!file.open(QIODevice::ReadOnly))
        return {};
    return QString::fromUtf8(file.readAll()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

Variables TestControllerLaunch::environmentOf(qint64 pid)
{
    QFile file(QStringLiteral("/proc/%1/environ").arg(pid));
    Variables variables;
    if (!file.open(QIODevice::ReadOnly))
        return variables;
    for (const QByteArray &entry : file.readAll().split('\0')) {
        const int equals = entry.indexOf('=');
        if (equals > 0)
            variables.insert(QString::fromUtf8(entry.left(equals)),
                             QString::fromUtf8(entry.mid(equals + 1)));
    }
    return variables;
}

bool TestControllerLaunch::end(qint64 pid)
{
    ::kill(pid_t(pid), SIGTERM);
    // The controller's process object reaps it and reports its end at once.
    return QTest::qWaitFor(
        [pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 20000);
}

bool TestControllerLaunch::socksAnswers() const
{
    QTcpSocket socket;
    socket.setProxy(QNetworkProxy::NoProxy);
    socket.connectToHost(QHostAddress::LocalHost, m_torPort);
    if (!socket.waitForConnected(2000))
        return false;
    socket.write(QByteArray("\x05\x01\x00", 3));
    return socket.waitForReadyRead(2000) && socket.readAll().startsWith("\x05");
}

void TestControllerLaunch::environmentAtReady_data()
{
    QTest::addColumn<Launch>("launch");
    QTest::addColumn<Variables>("expected");
    QTest::addColumn<QString>("route");

    QTest::newRow("web") << Launch{}
                         << Variables{{"NORVA_ISREVIEW", "0"},
                                      {"NORVA_TORENABLED", "0"},
                                      {"NORVA_DOWHOIS", "1"},
                                      {"NORVA_DO_CHROMIUM_NETLOG", "1"},
                                      {"NORVA_SECURE_DOWNLOAD", "1"},
                                      {"NORVA_SECURE_DOWNLOAD_PASSWORD", "s3cret"},
                                      {"SABLONET_I2P", "0"},
                                      {"NORVA_CAPTURE_INFO_MODE", ""},
                                      {"NORVA_SCREEN", "0"},
                                      {"NORVA_TELEMETRY_SESSIONID", "telemetry-session"},
                                      {"NORVA_BATCH_URL", Absent},
                                      {"NORVA_DUMP_IMAGES", Absent},
                                      {"NORVA_MAIL_USER", Absent},
                                      {"NORVA_MAIL_PASSWORD", Absent}}
                         << "10.0.0.8";
    QTest::newRow("review of a Tor acquisition")
        << Launch{0, true, true}
        << Variables{{"NORVA_ISREVIEW", "1"},
                     {"NORVA_TORENABLED", "1"},
                     {"NORVA_DO_CHROMIUM_NETLOG", "0"},
                     {"NORVA_SECURE_DOWNLOAD", "0"},
                     {"NORVA_SECURE_DOWNLOAD_PASSWORD", ""},
                     {"SABLONET_I2P", "0"},
                     {"NORVA_DOH_SERVERS", Absent},
                     {"SABLONET_ACQUISITION_STARTUP_SERVER", Absent}}
        << Absent;
    QTest::newRow("mail") << Launch{2, false, true}
                          << Variables{{"NORVA_MAIL_PASSWORD", "mail-pass"},
                                       {"NORVA_MAIL_USER", "ada"},
                                       {"NORVA_MAIL_SERVER", "imap.example.test"},
                                       {"NORVA_MAIL_PORT", "993"},
                                       {"NORVA_MAIL_TYPE", "IMAP"},
                                       {"NORVA_TORENABLED", "0"},
                                       {"NORVA_DOWHOIS", "0"},
                                       {"NORVA_DOAUTOTEST", "0"},
                                       {"NORVA_DONETWORK", "0"},
                                       {"NORVA_DO_APPLICATION_NETWORK_HAR", "0"},
                                       {"NORVA_DO_CHROMIUM_NETLOG", "0"},
                                       {"NORVA_DOH_SERVERS", Absent}}
                          << Absent;
    QTest::newRow("mobile") << Launch{1}
                            << Variables{{"NORVA_MOBILE", ""},
                                         {"NORVA_DOWHOIS", "0"},
                                         {"NORVA_MAIL_USER", Absent}}
                            << Absent;
    // The target variables come only from the launch-time check of the
    // target, never from the manager's own environment.
    QTest::newRow("screen")
        << Launch{3}
        << Variables{{"NORVA_CAPTURE_INFO_MODE", "screen"},
                     {"NORVA_DOWHOIS", "0"},
                     {"NORVA_SCREEN_CAPTURE_MODE", "screen"},
                     {"NORVA_SCREEN_CAPTURE_TARGET", QString::number(m_server->outputId())},
                     {"NORVA_SCREEN_CAPTURE_REGION", "0,0,0,0"},
                     {"NORVA_BATCH_URL", Absent}}
        << Absent;
    QTest::newRow("Tor with I2P") << Launch{0, false, true, true}
                                  << Variables{{"NORVA_TORENABLED", "1"},
                                               {"SABLONET_I2P", "0"},
                                               {"SABLONET_I2P_OUTPROXY", ""},
                                               {"NORVA_DOWHOIS", "1"}}
                                  << "Tor";
    QTest::newRow("I2P") << Launch{0, false, false, true}
                         << Variables{{"SABLONET_I2P", "1"},
                                      {"SABLONET_I2P_OUTPROXY", Outproxy},
                                      {"NORVA_DOWHOIS", "0"},
                                      {"NORVA_DOAUTOTEST", "0"}}
                         << "I2P";
    QTest::newRow("proxy disabled")
        << Launch{0, false, false, false, false} << Variables{{"SABLONET_I2P", "0"}} << "Disabled";
    // Done addresses are skipped: the head is the first one still to do.
    QTest::newRow("batch head")
        << Launch{0, false, false, false, true, "+http://done.example\nnext.example\nlast.example"}
        << Variables{{"NORVA_BATCH_URL", "http://next.example"},
                     {"NORVA_DUMP_IMAGES", "0"},
                     {"NORVA_DUMP_VIDEO", "0"}}
        << "10.0.0.8";
    QTest::newRow("batch, screen")
        << Launch{3, false, false, false, true, "next.example"}
        << Variables{{"NORVA_BATCH_URL", Absent}, {"NORVA_DUMP_IMAGES", Absent}} << Absent;
}

// What the browser runs with, as its process holds it once it sent READY;
// a Tor acquisition's tor runs and carries the manager's own requests until
// the browser has ended, a review never starts one.
void TestControllerLaunch::environmentAtReady()
{
    QFETCH(Launch, launch);
    QFETCH(Variables, expected);
    QFETCH(QString, route);
    const bool torRuns = launch.tor && !launch.review && launch.kind == 0;
    if (torRuns && !m_privateNetwork)
        QSKIP("tor needs a network of the test's own");
    const QNetworkProxy before = QNetworkProxy::applicationProxy();
    Acquisition *acquisition = formAcquisition(launch);
    m_controller->setBatch(launch.batch);
    LogCapture log;

    const qint64 pid = startAndWait(acquisition, launch.review);
    m_controller->clearBatch();
    QVERIFY2(pid > 0, qPrintable(report().join(QLatin1Char('|'))));
    const Variables environment = environmentOf(pid);

    for (auto it = expected.cbegin(); it != expected.cend(); ++it)
        QVERIFY2(environment.value(it.key(), Absent) == it.value(),
                 qPrintable(it.key() + ": " + environment.value(it.key(), Absent)));
    QCOMPARE(environment.value("LAUNCH_TEST_OTHER"), QStringLiteral("kept as it is"));
    // None of the manager's descriptors beyond the standard streams.
    QVERIFY(QTest::qWaitFor([this] { return !report().filter("inherited").isEmpty(); }, 20000));
    QCOMPARE(report().filter("inherited"), QStringList{"inherited"});
    // Only a review gets a close channel.
    QCOMPARE(environment.value("SABLONET_REVIEW_CLOSE_SERVER", Absent).startsWith("sablonet-review-"),
             launch.review);
    QCOMPARE(environment.value("NORVA_CASEID"), CaseId);
    QCOMPARE(environment.value("NORVA_ACQID"), acquisition->uid());
    // The start-up document the manager took (offline: the seed), for this
    // account alone, and the manager's mode.
    const QString handed = environment.value("SABLONET_STARTUP_DOCUMENT");
    QVERIFY2(QFileInfo(handed).isFile(), qPrintable(handed));
    QCOMPARE(QFile(handed).permissions()
                 & (QFile::ReadGroup | QFile::WriteGroup | QFile::ReadOther | QFile::WriteOther),
             QFileDevice::Permissions());
    QCOMPARE(readFile(handed),
             readFile(QDir(FileSystemUtil::UserDataDir).filePath(FileSystemUtil::DomainInfoFileName)));
    QCOMPARE(environment.value("SABLONET_ONLINE"), QStringLiteral("0"));
    QCOMPARE(acquisition->metaValues.value("ProxyRoute", Absent), route);
    QCOMPARE(acquisition->parent(), m_controller->selectedCase());
    QCOMPARE(QFileInfo(QStringLiteral("/proc/%1/exe").arg(pid)).canonicalFilePath(),
             QFileInfo(QStringLiteral(STANDIN_BROWSER)).canonicalFilePath());
    // In a session of its own.
    QCOMPARE(qint64(::getsid(pid_t(pid))), pid);
    if (!launch.review) {
        const QString channel = environment.value("SABLONET_ACQUISITION_STARTUP_SERVER");
        QVERIFY2(QRegularExpression("^zkq-acq-[0-9a-f]{32}$").match(channel).hasMatch(),
                 qPrintable(channel));
        QVERIFY(report().contains(QStringLiteral("answer CONTINUE")));
        QCOMPARE(acquisition->ip(), Located);
        QTRY_COMPARE(m_telemetryService->requests().size(), 1);
        const LocalHttpServer::Request sent = m_telemetryService->requests().first();
        QCOMPARE(sent.header("X-Action_type"), QByteArray("NewAcquisition"));
        QVERIFY2(sent.body.contains(QStringLiteral("caseID %1 acquisitionID %2")
                                        .arg(CaseId, acquisition->uid())
                                        .toUtf8()),
                 sent.body.constData());
    }
    const QNetworkProxy during = QNetworkProxy::applicationProxy();
    const bool throughTor = during.type() == QNetworkProxy::Socks5Proxy
                            && during.hostName() == QStringLiteral("127.0.0.1")
                            && during.port() == m_torPort;
    QCOMPARE(throughTor, torRuns);
    // The manager's own requests take the configured proxy only on the plain
    // route of a web acquisition.
    const bool plainRoute = launch.kind == 0 && !launch.review && !launch.tor && !launch.i2p;
    if (!torRuns)
        QCOMPARE(during.hostName(),
                 plainRoute && launch.proxyEnabled ? QStringLiteral("10.0.0.8") : QString());
    if (torRuns)
        QTRY_VERIFY_WITH_TIMEOUT(socksAnswers(), 60000);
    else
        QCOMPARE(log.messagesContaining("_torProcess").size(), 0);

    QVERIFY(end(pid));
    QCOMPARE(QNetworkProxy::applicationProxy(), torRuns ? before : during);
    if (torRuns) {
        QCOMPARE(log.messagesContaining("exitCode: 0 exitStatus: NormalExit").size(), 1);
        QVERIFY(!socksAnswers());
    }
}

// The second launch is refused before anything of it is made.
void TestControllerLaunch::launchWhileOneRunsOnlyAudits()
{
    Acquisition *running = formAcquisition(Launch{});
    const qint64 pid = startAndWait(running, false);
    QVERIFY(pid > 0);
    Acquisition *second = formAcquisition(Launch{0, false, true});
    LogCapture log;

    m_controller->startBrowser(QVariant::fromValue<QObject *>(second), false);

    QCOMPARE(auditRecords(log.messages(), "manager_command", "startBrowser").size(), 1);
    QCOMPARE(
        log.messagesContaining("Ignored browser launch while another browser is running").size(),
        1);
    QCOMPARE(auditRecords(log.messages(), "manager_command", "prepareAcquisitionStartup").size(),
             0);
    QCOMPARE(second->parent(), m_controller);
    QVERIFY(second->metaValues.value("ProxyRoute").isEmpty());
    QVERIFY(QNetworkProxy::applicationProxy().port() != m_torPort);
    QCOMPARE(report().filter(QStringLiteral("pid ")).size(), 1);
    QVERIFY(end(pid));
}

void TestControllerLaunch::readyAsTheControllerTakesIt_data()
{
    QTest::addColumn<QByteArray>("ready");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("location");

    QTest::newRow("READY") << QByteArray() << "CONTINUE" << Located;
    QTest::newRow("numeric ip") << QByteArray(R"(READY {"ip":7,"ciso2":"NL"})"
                                              "\n")
                                << "none" << QString();
    QTest::newRow("RECORDING first") << QByteArray("RECORDING\n") << "none" << QString();
}

// Only an accepted READY makes the launch an acquisition: address, guard,
// telemetry and answer; the server then takes no further connection.
void TestControllerLaunch::readyAsTheControllerTakesIt()
{
    QFETCH(QByteArray, ready);
    QFETCH(QString, answer);
    QFETCH(QString, location);
    qputenv("STANDIN_BROWSER_READY", ready);
    qputenv("STANDIN_BROWSER_SECOND", "1");
    Acquisition *acquisition = formAcquisition(Launch{});
    LogCapture log;

    const qint64 pid = startAndWait(acquisition, false);
    qunsetenv("STANDIN_BROWSER_READY");
    qunsetenv("STANDIN_BROWSER_SECOND");
    QVERIFY(pid > 0);
    QVERIFY(QTest::qWaitFor([this] { return !report().filter("second ").isEmpty(); }, 20000));

    const bool accepted = answer == QLatin1String("CONTINUE");
    QCOMPARE(report().filter("answer "), QStringList{"answer " + answer});
    QCOMPARE(report().filter("second "), QStringList{"second none"});
    QCOMPARE(acquisition->ip(), location);
    QCOMPARE(log.messagesContaining("Acquisition system guard enabled").size(), accepted ? 1 : 0);
    QTRY_COMPARE(m_telemetryService->requests().size(), accepted ? 1 : 0);
    QVERIFY(end(pid));
}

// Without its start-up channel no acquisition starts: the investigator is
// told once, the launch is abandoned, and the acquisition made for it goes.
void TestControllerLaunch::noChannelShowsItsBoxOnce()
{
    QTemporaryDir runtime;
    QVERIFY(QDir(runtime.path()).mkdir("elsewhere"));
    // A channel folder that is a link is never used.
    QVERIFY(QFile::link(runtime.filePath("elsewhere"), runtime.filePath("sablonet-channels")));
    const QByteArray ownRuntime = qgetenv("XDG_RUNTIME_DIR");
    qputenv("XDG_RUNTIME_DIR", QFile::encodeName(runtime.path()));
    MessageBoxAnswerer answerer({MessageBoxAnswerer::press(QMessageBox::Ok)});
    const QPointer<Acquisition> acquisition = formAcquisition(Launch{});
    LogCapture log;

    m_controller->startBrowser(QVariant::fromValue<QObject *>(acquisition.data()), false);
    qputenv("XDG_RUNTIME_DIR", ownRuntime);

    QCOMPARE(answerer.shown().size(), 1);
    QCOMPARE(answerer.shown().first().title, QStringLiteral("Acquisition could not start"));
    QCOMPARE(answerer.shown().first().text,
             QStringLiteral("The acquisition startup connection could not be created. Please "
                            "try starting the acquisition again."));
    QCOMPARE(answerer.shown().first().icon, QMessageBox::Warning);
    const QStringList failure = log.messagesContaining("Cannot listen for acquisition startup");
    QCOMPARE(failure.size(), 1);
    QVERIFY2(failure.first().contains(runtime.filePath("sablonet-channels")),
             qPrintable(failure.first()));
    QCOMPARE(auditRecords(log.messages(), "manager_command", "cancelAcquisitionStartup").size(),
             1);
    QCOMPARE(m_controller->status(), QStringLiteral("Acquisition cancelled"));
    QVERIFY(report().isEmpty());
    QTRY_VERIFY(acquisition.isNull());
}

// Without the document its start-up took the manager starts no browser,
// which would fetch one of its own.
void TestControllerLaunch::noStartupDocumentStartsNoBrowser()
{
    const QString document =
        QDir(FileSystemUtil::UserDataDir).filePath(FileSystemUtil::DomainInfoFileName);
    QVERIFY(QFile::rename(document, document + ".away"));
    const auto restore = qScopeGuard([&document] { QFile::rename(document + ".away", document); });
    MessageBoxAnswerer answerer({MessageBoxAnswerer::press(QMessageBox::Ok)});
    const QPointer<Acquisition> acquisition = formAcquisition(Launch{});
    LogCapture log;

    m_controller->startBrowser(QVariant::fromValue<QObject *>(acquisition.data()), false);

    QCOMPARE(answerer.shown().size(), 1);
    QCOMPARE(answerer.shown().first().title, QStringLiteral("Acquisition could not start"));
    const QStringList failure = log.messagesContaining("No start-up document to hand to the browser");
    QCOMPARE(failure.size(), 1);
    QVERIFY2(failure.first().contains(document), qPrintable(failure.first()));
    QVERIFY(report().isEmpty());
    QTRY_VERIFY(acquisition.isNull());
}

void TestControllerLaunch::screenLaunch_data()
{
    QTest::addColumn<bool>("folderExists");
    QTest::addColumn<QByteArray>("then");
    QTest::addColumn<QString>("answer");
    QTest::addColumn<QString>("second");

    QTest::newRow("RECORDING") << false << QByteArray("RECORDING\n") << "CONTINUE"
                               << "CONTINUE";
    QTest::newRow("a second READY") << false << QByteArray("1") << "CONTINUE"
                                    << "none";
    QTest::newRow("folder exists") << true << QByteArray("RECORDING\n") << "none"
                                   << "none";
}

// A screen launch's READY first creates its acquisition folder fresh: one that
// exists already gets no answer and is left as it was. The server then waits
// for RECORDING on a new connection, and for nothing else.
void TestControllerLaunch::screenLaunch()
{
    QFETCH(bool, folderExists);
    QFETCH(QByteArray, then);
    QFETCH(QString, answer);
    QFETCH(QString, second);
    Acquisition *acquisition = formAcquisition(Launch{3});
    const QString folder =
        QDir(m_harness->folder()->caseFolder(CaseId)).filePath(acquisition->uid());
    if (folderExists)
        QVERIFY(putFile(folder + "/earlier.txt", "earlier data"));
    qputenv("STANDIN_BROWSER_SECOND", then);
    LogCapture log;

    const qint64 pid = startAndWait(acquisition, false);
    qunsetenv("STANDIN_BROWSER_SECOND");
    QVERIFY(pid > 0);
    QVERIFY(QTest::qWaitFor([this] { return !report().filter("second ").isEmpty(); }, 20000));

    QCOMPARE(report().filter("answer "), QStringList{"answer " + answer});
    QCOMPARE(report().filter("second "), QStringList{"second " + second});
    QCOMPARE(log.messagesContaining("Cannot reserve fresh screen acquisition storage").size(),
             folderExists ? 1 : 0);
    QVERIFY(QFileInfo(folder).isDir());
    if (folderExists) {
        QCOMPARE(QDir(folder).entryList(QDir::NoDotAndDotDot | QDir::AllEntries),
                 QStringList{"earlier.txt"});
        QCOMPARE(readFile(folder + "/earlier.txt"), QByteArray("earlier data"));
        QVERIFY(acquisition->ip().isEmpty());
    }
    QVERIFY(end(pid));
}

// A screen launch answered CONTINUE whose RECORDING never comes is ended:
// its browser stopped, the start reported failed and cancelled.
void TestControllerLaunch::screenWithoutRecordingEnds()
{
    Acquisition *acquisition = formAcquisition(Launch{3});
    ScreenStartupProbe::setRecordingTimeout(*m_controller, 500);
    const auto restore =
        qScopeGuard([this] { ScreenStartupProbe::setRecordingTimeout(*m_controller, 90000); });
    QSignalSpy finished(m_controller, &QuillonController::screenAcquisitionStartupFinished);
    LogCapture log;

    const qint64 pid = startAndWait(acquisition, false);
    QVERIFY(pid > 0);
    QCOMPARE(report().filter("answer "), QStringList{"answer CONTINUE"});
    QTRY_COMPARE_WITH_TIMEOUT(finished.size(), 1, 20000);
    QCOMPARE(finished.constFirst().at(1).toBool(), false);
    QCOMPARE(log.messagesContaining("Screen acquisition startup timed out before recording "
                                    "confirmation")
                 .size(),
             1);
    QTRY_VERIFY(!QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)));
    QTRY_COMPARE(auditRecords(log.messages(), "manager_command", "cancelAcquisitionStartup").size(),
                 1);
}

// The browser's end reaches the controller while the capture starts: it is
// taken once the capture runs, and the launch gets no answer.
void TestControllerLaunch::exitWhileTheCaptureStarts()
{
    Acquisition *acquisition = formAcquisition(Launch{});
    acquisition->setDoNetworkTraffic(true);
    LogCapture log;

    m_controller->startBrowser(QVariant::fromValue<QObject *>(acquisition), false);
    QVERIFY(QTest::qWaitFor([this] { return !report().filter("pid ").isEmpty(); }, 20000));
    const qint64 pid = report().filter("pid ").first().mid(4).toLongLong();
    QVERIFY(QTest::qWaitFor(
        [pid] { return !QFileInfo::exists(QStringLiteral("/proc/%1").arg(pid)); }, 20000));

    QCOMPARE(acquisition->ip(), Located);
    QVERIFY(report().filter("answer ").isEmpty());
    QCOMPARE(m_telemetryService->requests().size(), 0);
    QVERIFY(!acquisition->networkDumpCommand().isEmpty());
    // Held back, then taken once.
    QCOMPARE(auditRecords(log.messages(), "browser_finished").size(), 2);
    QTRY_COMPARE(log.messagesContaining("Acquisition database is missing").size(), 1);
}

void TestControllerLaunch::cancelledStartup_data()
{
    QTest::addColumn<bool>("listed");
    QTest::newRow("made for the launch") << false;
    QTest::newRow("listed in the case") << true;
}

// A browser that ends with 78 before its READY was cancelled by the
// investigator: nothing remains of the launch but an acquisition the case
// listed already. A second cancel of the same launch only leaves its line.
void TestControllerLaunch::cancelledStartup()
{
    QFETCH(bool, listed);
    const QPointer<Acquisition> acquisition = formAcquisition(Launch{});
    QList<QObject *> &caseAcquisitions = m_controller->selectedCase()->acquisitions();
    if (listed)
        caseAcquisitions.append(acquisition.data());
    qputenv("STANDIN_BROWSER_READY", "none");
    qputenv("STANDIN_BROWSER_EXIT", "78");
    // As the form sets it before it launches.
    m_controller->setStatus(QStringLiteral("Taking Acquisition"));
    LogCapture log;
    QSignalSpy status(m_controller, &QuillonController::statusChanged);

    m_controller->startBrowser(QVariant::fromValue<QObject *>(acquisition.data()), false);
    qunsetenv("STANDIN_BROWSER_READY");
    qunsetenv("STANDIN_BROWSER_EXIT");
    QTRY_COMPARE(auditRecords(log.messages(), "browser_finished").size(), 1);
    m_controller->BrowserError(QProcess::FailedToStart);

    QCOMPARE(auditRecords(log.messages(), "manager_command", "cancelAcquisitionStartup").size(),
             2);
    QCOMPARE(log.messagesContaining("Acquisition system guard disabled").size(), 0);
    QCOMPARE(m_controller->status(), QStringLiteral("Acquisition cancelled"));
    QCOMPARE(status.size(), 1);
    QCOMPARE(m_controller->session()->acquisitionId(),
             m_controller->selectedAcquisition() ? m_controller->selectedAcquisition()->uid()
                                                 : QString());
    QCOMPARE(m_telemetryService->requests().size(), 0);
    if (listed) {
        QTest::qWait(0);
        QVERIFY(!acquisition.isNull());
        caseAcquisitions.removeOne(acquisition.data());
    } else {
        QTRY_VERIFY(acquisition.isNull());
    }
}

// Only the program folder's recorder, and only in the browser's session: the
// same program started by someone else goes on.
void TestControllerLaunch::leftRecordersEndWithTheBrowser()
{
    QProcess other;
    other.start(m_program.filePath("sablonet-recorder"), {QStringLiteral("600")});
    QVERIFY(other.waitForStarted());
    qputenv("STANDIN_BROWSER_RECORDER", "1");
    const qint64 pid = startAndWait(formAcquisition(Launch{}), false);
    qunsetenv("STANDIN_BROWSER_RECORDER");
    QVERIFY(pid > 0);
    const QStringList started = report().filter(QStringLiteral("recorder "));
    QCOMPARE(started.size(), 1);
    const QString recorder = QStringLiteral("/proc/%1").arg(started.first().mid(9));
    QVERIFY(QFileInfo::exists(recorder));

    QVERIFY(end(pid));

    QTRY_VERIFY(!QFileInfo::exists(recorder + "/exe")
                || QFileInfo(recorder + "/exe").symLinkTarget().isEmpty());
    QCOMPARE(other.state(), QProcess::Running);
    other.kill();
    other.waitForFinished();
}

int main(int argc, char **argv)
{
    return runOnOwnMonitors<TestControllerLaunch, QApplication>(
        argc, argv, QSize(1280, 800), {{"MAIN", QRect(0, 0, 1280, 800), true, true}});
}
#include "tst_controllerlaunch.moc"
