/*
 * Drives the controller's recording calls in sessions of four kinds and checks what they leave
 * behind: custody rows, calls to the window's container, log messages, files and the calls that
 * reach the harness's recorder. A test builds a scene from sessionOptions, changes its
 * configuration or the harness, starts the recording and then compares whole lists, so that extra,
 * lost or misplaced entries fail it. Configuration and the harness's recorderStart have to be set
 * before the start. The harness is one object shared by the whole program and is reset before each
 * data row. ManagerServer plays the other end of the start-up handshake on a local socket in the
 * test's own thread.
 */
#include "browserharness.h"
#include "capturesession.h"
#include "logcapture.h"
#include "recordingsession.h"
#include "sessionloop.h"

#include "acquisitionkinds/gstrecorder.h"
#include "controller/quillon.h"
#include "process/startup/configuration.h"
#include "process/startup/readinesshandshake.h"

#include "enginebridge/dnsmode.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QQuickItem>
#include <QQuickWindow>
#include <QScopeGuard>
#include <QScreen>
#include <QTemporaryDir>
#include <QTest>

namespace {

using Kind = QuillonFixture::Kind;
using Start = BrowserHarness::RecorderStart;

// Both outcome rows contain "|Recording Start". The tests filter on that text and compare with a
// list of one, which proves that the expected outcome was written once and the other one not at
// all.
const QString Started = QStringLiteral("System|Recording Started");
const QString StartFailed = QStringLiteral("System|Recording Start failed");
// The end row for reason 0 of endScreenAcquisition; reason 1 gives AutomaticEnd.
const QString OperatorEnd = QStringLiteral(
    "System|User-Initiated Termination: The user manually ended the acquisition process.");
const QString AutomaticEnd = QStringLiteral(
    "System|Auto-Close Post-Acquisition: The system automatically closed the session after "
    "completing the acquisition.");
// Names the environment variable that carries the path of the case manager's socket into the
// session. A test with a ManagerServer sets it to the server's path.
const QString ChannelVariable = QString::fromLatin1(ReadinessHandshake::ChannelEnv);

// The options of rows 12 to 24, set in a pattern, so that a row reading
// another option than its own shows.
struct OptionPattern
{
    // The order of the fields matters: the two patterns below fill them by position, so a field
    // added in the middle shifts the values after it.
    bool video = false;
    bool pcap = false;
    bool har = false;
    bool netlog = false;
    bool realtime = false;
    bool online = false;
    bool autoTests = false;
    bool whois = false;
    bool systemInfo = false;
    bool certificates = false;
    bool resources = false;
    bool cookies = false;
};

// Each option is on in exactly one of the two patterns, and neighbours always differ. Here pcap,
// netlog, online, whois, certificates and cookies are on. Video is off, so a session with this
// pattern must create no recorder.
const OptionPattern Alternating{false, true, false, true, false, true,
                                false, true, false, true, false, true};
// The complement of Alternating. Video is on here, so sessions with this pattern also get a
// recorder, a Started row and a container call.
const OptionPattern Inverse{true, false, true, false, true, false,
                            true, false, true, false, true, false};

// Has to run before the recording starts, because the header reports the values found then. The
// names differ between the two sides, for example resources sets deepCollection, so a new option
// needs a line here and a row in optionRows.
void apply(Configuration &configuration, const OptionPattern &options)
{
    configuration.isVideoEnabled = options.video;
    configuration.networkTraffic = options.pcap;
    configuration.applicationNetworkHar = options.har;
    configuration.chromiumNetLog = options.netlog;
    configuration.realtimeEvidenceTimestamp = options.realtime;
    configuration.saveEachEvidenceReportOnline = options.online;
    configuration.isAutoTestEnabled = options.autoTests;
    configuration.fetchWhois = options.whois;
    configuration.saveSysInfo = options.systemInfo;
    configuration.certificatesCollectionEnabled = options.certificates;
    configuration.deepCollection = options.resources;
    configuration.deepCookiesCollectionEnabled = options.cookies;
}

// The header spells its option values as lower-case words, not as 0 and 1.
QString flag(bool value)
{
    return value ? QStringLiteral("true") : QStringLiteral("false");
}

// Twelve options give thirteen rows, because certificates feeds both "Save Certificates" and "TLS
// certificate timeline". The last five labels end in a space without a colon. The text is compared
// exactly, so the difference has to stay.
QStringList optionRows(const OptionPattern &options)
{
    return {QStringLiteral("System|Video Recording: ") + flag(options.video),
            QStringLiteral("System|System Network Traffic Dump (PCAP): ") + flag(options.pcap),
            QStringLiteral("System|Application Network Traffic Dump (HAR): ") + flag(options.har),
            QStringLiteral("System|Chromium Network Audit (NetLog): ") + flag(options.netlog),
            QStringLiteral("System|Realtime Evidence Timestamp: ") + flag(options.realtime),
            QStringLiteral("System|Save Each Evidence Report Online: ") + flag(options.online),
            QStringLiteral("System|Automatic Tests: ") + flag(options.autoTests),
            QStringLiteral("System|Fetch WHOIS Data: ") + flag(options.whois),
            QStringLiteral("System|Save System Info ") + flag(options.systemInfo),
            QStringLiteral("System|Save Certificates ") + flag(options.certificates),
            QStringLiteral("System|TLS certificate timeline ") + flag(options.certificates),
            QStringLiteral("System|Advanced Resources Collection ") + flag(options.resources),
            QStringLiteral("System|Advanced Cookies Collection ") + flag(options.cookies)};
}

CaptureSession::Options sessionOptions(Kind kind, const QMap<QString, QString> &environment = {})
{
    CaptureSession::Options options = RecordingSession::optionsFor(kind);
    // Replaces the whole environment that optionsFor prepared, so only the caller's variables and
    // the channel variable added below remain.
    options.environment = environment;
    // No case manager listens unless the test runs one.
    if (!options.environment.contains(ChannelVariable))
        options.environment.insert(ChannelVariable, QString());
    return options;
}

// The rows the session added from the first one that starts with the text on.
QStringList rowsFrom(const QStringList &rows, const QString &start)
{
    // Matches by prefix and stops at the first hit, so of several rows with the same start the
    // earliest counts.
    for (int i = 0; i < rows.size(); ++i) {
        if (rows.at(i).startsWith(start))
            return rows.mid(i);
    }
    // No match gives an empty list. The callers read it with value(), which then returns an empty
    // string, and their comparison fails with a readable message instead of an index out of range.
    return {};
}

// The row of the header that follows the investigator's.
QString rowAfterInvestigator(RecordingSession &scene)
{
    const QStringList rows =
        rowsFrom(scene.custodyLines(), QStringLiteral("System|Investigator: "));
    // Index 0 is the investigator's own row, index 1 the route row, which starts with
    // "System|Proxy: " or "System|TOR: " depending on the session. Finding it by position lets
    // routeRow check which of the two labels was chosen.
    return rows.value(1);
}

// Returns the complete row, including the resolvers or the note that follow the mode, or an empty
// string if the header has no such row.
QString headerDnsRow(RecordingSession &scene)
{
    return rowsFrom(scene.custodyLines(), QStringLiteral("System|DNS Over HTTPS: ")).value(0);
}

// The case manager's start-up server as a test scripts it: it reads the
// message to its line feed, then answers, closes, or stays silent.
class ManagerServer : public QObject
{
public:
    // Other sends a complete line that is not the agreed answer. Close hangs up without a line,
    // and Silent keeps the connection open, so that only the waiting side can end the wait.
    enum class Reply { Continue, Other, Close, Silent };

    explicit ManagerServer(Reply reply)
        : m_reply(reply)
    {
        // Connected before listen() is called, so the first connection cannot arrive unnoticed.
        // With this object as the context, the connection ends with it.
        connect(&m_server, &QLocalServer::newConnection, this, [this] { accept(); });
    }

    // The socket lies in a temporary folder of its own, so servers of different rows or parallel
    // runs do not collide on a name. Without a valid folder it returns false and does not listen.
    bool listen() { return m_folder.isValid() && m_server.listen(path()); }
    // Valid before listen() too, since it only joins the folder and a fixed name.
    QString path() const { return m_folder.filePath(QStringLiteral("startup")); }
    // Collects the bytes of all connections and is never cleared. Comparing it with the one
    // expected message therefore also shows a repeated message or a second connection.
    QByteArray received;

private:
    void accept()
    {
        // The socket is a child of the server, which deletes it; nothing here has to free it.
        QLocalSocket *socket = m_server.nextPendingConnection();
        // A message may arrive in pieces. With "RECOR" and then "DING\n", the first call only
        // stores its part and returns; the second finds the line feed at the end and answers.
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] {
            received.append(socket->readAll());
            if (!received.endsWith('\n'))
                return;
            if (m_reply == Reply::Continue)
                socket->write("CONTINUE\n");
            else if (m_reply == Reply::Other)
                socket->write("WAIT\n");
            else if (m_reply == Reply::Close)
                socket->disconnectFromServer();
            // Pushes the answer out at once instead of leaving it to a later turn of the event
            // loop. For Silent there is nothing to send.
            socket->flush();
        });
    }

    Reply m_reply;
    // Declared before the server and so destroyed after it: the server closes its socket before
    // the folder is removed.
    QTemporaryDir m_folder;
    QLocalServer m_server;
};

// Counts the pieces between blank lines. Empty pieces are skipped, so a blank line at the end adds
// none: "a\n\nb\n\n" gives 2.
int blocksOf(const QString &text)
{
    return text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts).size();
}

} // namespace

// Test columns hold their cells as QVariant, so the types used in addColumn and QFETCH have to be
// known to Qt's meta-type system. The macro specialises a Qt template and must stand at global
// scope, after the unnamed namespace has closed.
Q_DECLARE_METATYPE(OptionPattern)
Q_DECLARE_METATYPE(Start)
Q_DECLARE_METATYPE(ManagerServer::Reply)

class TestQuillonRecording : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void sessionHeaderPerKind_data();
    void sessionHeaderPerKind();
    void routeRow_data();
    void routeRow();
    void dnsRow_data();
    void dnsRow();
    void hostFactsFiles_data();
    void hostFactsFiles();
    void secondStartChangesNothing();
    void recorderStartOutcome_data();
    void recorderStartOutcome();
    void recorderFailsAfterItsStart_data();
    void recorderFailsAfterItsStart();
    void startupConfirmedToTheCaseManager_data();
    void startupConfirmedToTheCaseManager();
    void recorderStartTimesOut();
    void withoutWindowNothingIsRecorded();
    void screenWithoutWindowEnds();
    void pauseAndResume_data();
    void pauseAndResume();
    void endScreenAcquisition_data();
    void endScreenAcquisition();
};

// Qt Test calls this before every test function and again before every data row. The tests count
// recorders and calls from zero, and most of them expect a first frame without setting
// recorderStart, so nothing may carry over from the row before.
void TestQuillonRecording::init()
{
    BrowserHarness::instance().reset();
}

// Web runs with both patterns, so each option is seen on and off for the same kind. Mobile and
// screen take the pattern with video, mail the one without.
void TestQuillonRecording::sessionHeaderPerKind_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<OptionPattern>("options");

    QTest::newRow("web") << Kind::Web << Alternating;
    QTest::newRow("web with video") << Kind::Web << Inverse;
    QTest::newRow("mobile") << Kind::Mobile << Inverse;
    QTest::newRow("mail") << Kind::Mail << Alternating;
    QTest::newRow("screen") << Kind::Screen << Inverse;
}

// The header in table order, each row from its own source; a recorder only
// with video, at the origin of the window's screen and with its X11 id.
void TestQuillonRecording::sessionHeaderPerKind()
{
    QFETCH(Kind, kind);
    QFETCH(OptionPattern, options);
    RecordingSession scene(sessionOptions(kind));
    QVERIFY(scene.isValid());
    apply(scene.configuration(), options);
    SessionInfo &session = *scene.session.fixture().session();
    // Set for every kind although only a screen acquisition may report it. A monitor row in
    // another kind's header would make the list comparison fail.
    session.setScreenCaptureDetails(QStringLiteral("screen"), QString(), QString(),
                                    QStringLiteral("HDMI-1"), QStringLiteral("1920x1080"));
    // The session may have written rows before the start; only those added after this point are
    // compared.
    const int before = scene.custodyLines().size();

    // The recorder call is compared with the origin of the window's screen further down, so these
    // two numbers must not turn up there.
    QVERIFY(scene.start(77, 88));

    // Built in the order of the header, since the comparison covers positions as well. Web with
    // Alternating, for example, expects 3 identity rows, 3 from investigator to start time, 3 web
    // rows, 13 option rows and 1 DNS row: 23. Video adds one more at the end.
    QStringList expected;
    if (kind == Kind::Mobile)
        expected << QStringLiteral("System|Device %1 connected")
                        .arg(QString::fromLatin1(QuillonFixture::MobileSerial));
    expected << QStringLiteral("System|Acquisition ID: ")
                    + QString::fromLatin1(QuillonFixture::AcquisitionId)
             << QStringLiteral("System|Acquisition Name: ") + session.acquisitionName()
             << QStringLiteral("System|Acquisition Type: ") + session.acquisitionType();
    if (kind == Kind::Screen)
        expected << QStringLiteral("System|Monitor: HDMI-1; Resolution: 1920x1080 px");
    expected << QStringLiteral("System|Investigator: Ada Lovelace")
             << (kind == Kind::Web ? QStringLiteral("System|Proxy: Disabled")
                                   : QStringLiteral("System|TOR: Disabled"))
             << QStringLiteral("System|Started At: ") + session.acquisitionStart();
    // Only web sessions report these three rows; they stand between the start time and the
    // options.
    if (kind == Kind::Web) {
        expected << QStringLiteral("System|User Agent: Default")
                 << QStringLiteral("System|Content Language: Default")
                 << QStringLiteral("System|Secure download (manual downloads only): Disabled");
    }
    expected << optionRows(options) << QStringLiteral("System|DNS Over HTTPS: System");
    // The outcome of the recorder comes after the complete header, because it is known only once
    // the recorder has answered.
    if (options.video)
        expected << Started;
    QCOMPARE(scene.custodyLines().mid(before), expected);

    const BrowserHarness &harness = BrowserHarness::instance();
    QCOMPARE(harness.screenRecorders.size(), options.video ? 1 : 0);
    if (options.video) {
        QQuickWindow *window = scene.session.window();
        const QPoint origin = window->screen()->geometry().topLeft();
        // One inner list per call, holding its arguments as text. The comparison therefore fixes
        // the number of recorders created as well as window id, x and y.
        QCOMPARE(harness.callsOf(QStringLiteral("GstRecorder")),
                 QList<QStringList>({{QString::number(window->winId()),
                                      QString::number(origin.x()),
                                      QString::number(origin.y())}}));
        QCOMPARE(scene.containerCalls(), QStringList{QStringLiteral("closeVideoProgress")});
    }
    // The mail login follows after a second, with the same window.
    const auto logins = [] {
        return BrowserHarness::instance().callsOf(QStringLiteral("MailController::login"));
    };
    // Checked for every kind directly after the start. For mail it shows that the login is
    // delayed; for the other kinds it must simply not be there.
    QVERIFY(logins().isEmpty());
    if (kind == Kind::Mail) {
        // The limit of 5000 ms leaves room for the delay of a second on a slow machine; the wait
        // ends as soon as a login is seen.
        QVERIFY(CaptureSession::waitFor([&] { return !logins().isEmpty(); }, 5000));
        const QStringList window{scene.session.window()->objectName()};
        QCOMPARE(logins(), QList<QStringList>{window});
    }
}

// The first rows switch on several routes at once to fix their precedence: Tor wins over I2P and a
// proxy, I2P wins over a proxy. A cloud session or an automated one reports the TOR row instead,
// even with a proxy enabled as in "cloud session".
void TestQuillonRecording::routeRow_data()
{
    QTest::addColumn<bool>("tor");
    QTest::addColumn<bool>("i2p");
    QTest::addColumn<bool>("proxy");
    QTest::addColumn<bool>("cloud");
    QTest::addColumn<bool>("automated");
    QTest::addColumn<QString>("row");

    QTest::newRow("tor") << true << true << true << false << false << "System|Proxy: Tor";
    QTest::newRow("i2p") << false << true << true << false << false << "System|Proxy: I2P";
    QTest::newRow("proxy") << false << false << true << false << false
                           << "System|Proxy: 203.0.113.9";
    QTest::newRow("direct") << false << false << false << false << false
                            << "System|Proxy: Disabled";
    QTest::newRow("cloud session") << false << false << true << true << false
                                   << "System|TOR: Disabled";
    QTest::newRow("automation with tor") << true << false << false << false << true
                                         << "System|TOR: Enabled";
}

void TestQuillonRecording::routeRow()
{
    QFETCH(bool, tor);
    QFETCH(bool, i2p);
    QFETCH(bool, proxy);
    QFETCH(bool, cloud);
    QFETCH(bool, automated);
    QFETCH(QString, row);
    RecordingSession scene(sessionOptions(Kind::Web));
    QVERIFY(scene.isValid());
    scene.configuration().torEnabled = tor;
    scene.configuration().i2pEnabled = i2p;
    scene.configuration().automated = automated;
    // The address is set in every row, also where the proxy stays disabled. "direct" thereby shows
    // that an address alone does not count as a route.
    scene.session.fixture().proxy()->setIp(QStringLiteral("203.0.113.9"));
    scene.session.fixture().proxy()->setEnabled(proxy);
    SystemVars::GetInstance()->cloudSession = cloud;
    // The flag lives in a singleton that outlasts the test. A failing QVERIFY or QCOMPARE returns
    // from the function early, and the guard resets the flag on that path too.
    const auto restore = qScopeGuard([] { SystemVars::GetInstance()->cloudSession = false; });

    QVERIFY(scene.start());
    QCOMPARE(rowAfterInvestigator(scene), row);
}

void TestQuillonRecording::dnsRow_data()
{
    QTest::addColumn<int>("mode");
    QTest::addColumn<QStringList>("resolvers");
    QTest::addColumn<QString>("asked"); // NORVA_DOH_TYPE; null: unset
    QTest::addColumn<QString>("row");

    // One template with the {?dns} part and one without, since the row must repeat them unchanged.
    // The fallback row uses mid(1), which leaves only the second.
    const QStringList two{QStringLiteral("https://dns.one.example/dns-query{?dns}"),
                          QStringLiteral("https://dns.two.example/dns-query")};
    QTest::newRow("system") << 0 << QStringList() << QString() << "System|DNS Over HTTPS: System";
    QTest::newRow("secure only, two resolvers")
        << 2 << two << "2"
        << "System|DNS Over HTTPS: Secure Only\\n\\nhttps://dns.one.example/dns-query{?dns}"
           "\\nhttps://dns.two.example/dns-query";
    QTest::newRow("secure with fallback")
        << 1 << two.mid(1) << "1"
        << "System|DNS Over HTTPS: Secure With Fallback\\n\\nhttps://dns.two.example/dns-query";
    // Mode 0 is in force while "2" was asked for, so the row names the applied mode first and then
    // the request that failed.
    QTest::newRow("secure only asked, not applied")
        << 0 << QStringList() << "2"
        << "System|DNS Over HTTPS: System\\nSecure Only was requested; secure DNS could not be "
           "applied";
    QTest::newRow("fallback asked, not applied")
        << 0 << QStringList() << "1"
        << "System|DNS Over HTTPS: System\\nSecure With Fallback was requested; secure DNS "
           "could not be applied";
    // A value that stands for no known mode adds no note; the row reads as if nothing had been
    // asked.
    QTest::newRow("unknown mode asked") << 0 << QStringList() << "7"
                                        << "System|DNS Over HTTPS: System";
}

// The mode in force with its resolvers; what was asked and not applied is said.
void TestQuillonRecording::dnsRow()
{
    QFETCH(int, mode);
    QFETCH(QStringList, resolvers);
    QFETCH(QString, asked);
    QFETCH(QString, row);
    // The environment carries what was requested, with the resolvers separated by line feeds,
    // while dnsMode below carries what is in force. They are set separately so that a row can make
    // them disagree.
    CaptureSession::Options options =
        sessionOptions(Kind::Web, {{QStringLiteral("NORVA_DOH_TYPE"), asked},
                                   {QStringLiteral("NORVA_DOH_SERVERS"), resolvers.join('\n')}});
    // The column is a plain int: 0 is system, 1 secure with fallback, 2 secure only.
    options.dnsMode.secureMode = DnsMode::SecureDnsMode(mode);
    options.dnsMode.serverTemplates = resolvers;
    RecordingSession scene(options);
    QVERIFY(scene.isValid());

    QVERIFY(scene.start());
    QCOMPARE(headerDnsRow(scene), row);
}

// Each option is tried alone, so a file that depended on the other option would show.
void TestQuillonRecording::hostFactsFiles_data()
{
    QTest::addColumn<bool>("systemInfo");
    QTest::addColumn<bool>("certificates");

    QTest::newRow("neither") << false << false;
    QTest::newRow("system information") << true << false;
    QTest::newRow("certificates") << false << true;
}

// Both files are complete when startRecording returns, directly under the
// acquisition folder; certificates.txt holds one block per bundle certificate.
void TestQuillonRecording::hostFactsFiles()
{
    QFETCH(bool, systemInfo);
    QFETCH(bool, certificates);
    RecordingSession scene(sessionOptions(Kind::Web));
    QVERIFY(scene.isValid());
    scene.configuration().saveSysInfo = systemInfo;
    scene.configuration().certificatesCollectionEnabled = certificates;

    // Called directly and followed at once by the checks. No event loop runs in between, so files
    // written by later, queued work would be missed.
    scene.quillon()->startRecording(scene.window(), 0, 0);

    const QDir folder(scene.session.fixture().acquisitionFolder());
    const QFileInfo info(folder.filePath(QStringLiteral("systeminfo.txt")));
    QCOMPARE(info.isFile(), systemInfo);
    // A missing file has size 0, so this one comparison covers both cases: content when the option
    // is on, none when it is off.
    QCOMPARE(info.size() > 0, systemInfo);
    QFile dump(folder.filePath(QStringLiteral("certificates.txt")));
    QCOMPARE(dump.exists(), certificates);
    if (!certificates)
        return;
    QVERIFY(dump.open(QIODevice::ReadOnly));
    const QString text = QString::fromUtf8(dump.readAll());
    QFile bundle(QStringLiteral("/etc/ssl/certs/ca-certificates.crt"));
    // The expected number comes from the host's own bundle, so the test needs this file on the
    // machine it runs on.
    QVERIFY(bundle.open(QIODevice::ReadOnly));
    const int bundled = bundle.readAll().count("-----BEGIN CERTIFICATE-----");
    QVERIFY(bundled > 0);
    QCOMPARE(blocksOf(text), bundled);
    // Lines of the first block: the split removed the blank line after it, so 7 line feeds
    // separate 8 lines.
    QCOMPARE(text.split(QStringLiteral("\n\n"), Qt::SkipEmptyParts).constFirst().count('\n') + 1,
             8);
}

// One recorder and one header per session: a later call is logged and
// changes nothing.
void TestQuillonRecording::secondStartChangesNothing()
{
    RecordingSession scene(sessionOptions(Kind::Web));
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = true;
    QVERIFY(scene.start());
    const QStringList rows = scene.custodyLines();
    LogCapture log;

    // The same valid window as before, so the only reason to refuse the call is the earlier start.
    scene.quillon()->startRecording(scene.window(), 0, 0);
    // Gives queued work time to run; a recorder or row that came late would otherwise escape the
    // checks.
    QTest::qWait(100);

    QCOMPARE(BrowserHarness::instance().screenRecorders.size(), 1);
    QCOMPARE(scene.custodyLines(), rows);
    QCOMPARE(rows.filter(QStringLiteral("Acquisition ID: ")).size(), 1);
    QCOMPARE(log.messagesContaining(QStringLiteral("Recording was already started")).size(), 1);
}

void TestQuillonRecording::recorderStartOutcome_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<Start>("start");
    QTest::addColumn<QString>("row");
    QTest::addColumn<QString>("call");

    QTest::newRow("web, first frame") << Kind::Web << Start::FirstFrame << Started
                                      << "closeVideoProgress";
    QTest::newRow("web, failure") << Kind::Web << Start::Failure << StartFailed
                                  << "closeVideoProgressWithError";
    QTest::newRow("mobile, failure") << Kind::Mobile << Start::Failure << StartFailed
                                     << "closeVideoProgressWithError";
    QTest::newRow("screen, first frame") << Kind::Screen << Start::FirstFrame << Started
                                         << "closeVideoProgress";
    QTest::newRow("screen, failure") << Kind::Screen << Start::Failure << StartFailed
                                     << "closeVideoProgressWithError";
}

void TestQuillonRecording::recorderStartOutcome()
{
    QFETCH(Kind, kind);
    QFETCH(Start, start);
    QFETCH(QString, row);
    QFETCH(QString, call);
    RecordingSession scene(sessionOptions(kind));
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = true;
    // Has to be chosen before the start, which creates the recorder that plays this outcome.
    BrowserHarness::instance().recorderStart = start;

    QVERIFY(scene.start());
    // A second outcome or container call may follow the first a little later; the wait lets it
    // show in the lists below.
    QTest::qWait(100);

    const QStringList rows = scene.custodyLines();
    QCOMPARE(rows.filter(QStringLiteral("|Recording Start")), QStringList{row});
    QCOMPARE(scene.containerCalls(), QStringList{call});
}

void TestQuillonRecording::recorderFailsAfterItsStart_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<QStringList>("calls");

    // The list covers the whole session: the first call belongs to the successful start, the
    // second to the later failure.
    QTest::newRow("screen: the panel closes with error")
        << Kind::Screen
        << QStringList{QStringLiteral("closeVideoProgress"),
                       QStringLiteral("closeVideoProgressWithError")};
    QTest::newRow("web: nothing more") << Kind::Web
                                       << QStringList{QStringLiteral("closeVideoProgress")};
}

// A failure after "Recording Started" writes no second recording row.
void TestQuillonRecording::recorderFailsAfterItsStart()
{
    QFETCH(Kind, kind);
    QFETCH(QStringList, calls);
    RecordingSession scene(sessionOptions(kind));
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = true;
    QVERIFY(scene.start());

    // The test raises the recorder's signal itself. The checks follow without a wait, so the
    // controller has to react within the emit.
    emit BrowserHarness::instance().screenRecorders.constFirst()->recordingFailed();

    QCOMPARE(scene.custodyLines().filter(QStringLiteral("|Recording Start")),
             QStringList{Started});
    QCOMPARE(scene.containerCalls(), calls);
}

void TestQuillonRecording::startupConfirmedToTheCaseManager_data()
{
    QTest::addColumn<ManagerServer::Reply>("reply");
    QTest::addColumn<QString>("row");

    // Only the exact answer leads to a start. The other three rows differ in how the answer is
    // missing, but must end in the same custody row.
    QTest::newRow("continue") << ManagerServer::Reply::Continue << Started;
    QTest::newRow("another answer") << ManagerServer::Reply::Other << StartFailed;
    QTest::newRow("closed unanswered") << ManagerServer::Reply::Close << StartFailed;
    QTest::newRow("no answer") << ManagerServer::Reply::Silent << StartFailed;
}

// The screen recorder counts as started only when the case manager answers
// "CONTINUE\n" to "RECORDING\n".
void TestQuillonRecording::startupConfirmedToTheCaseManager()
{
    QFETCH(ManagerServer::Reply, reply);
    QFETCH(QString, row);
    ManagerServer manager(reply);
    // The server has to listen before the session connects, and its path has to be known when the
    // session's options are built.
    QVERIFY(manager.listen());
    RecordingSession scene(sessionOptions(Kind::Screen, {{ChannelVariable, manager.path()}}));
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = true;
    LogCapture log;

    // The server lives in this thread and can read and answer only while an event loop runs, so
    // the handshake takes place within this call.
    QVERIFY(scene.start());

    QCOMPARE(manager.received, QByteArray("RECORDING\n"));
    QCOMPARE(scene.custodyLines().filter(QStringLiteral("|Recording Start")), QStringList{row});
    // The expected row decides the rest: a confirmed start closes the progress display normally
    // and logs nothing, any other reply closes it with an error and logs one message.
    const bool confirmed = row == Started;
    QCOMPARE(scene.containerCalls(),
             QStringList{confirmed ? QStringLiteral("closeVideoProgress")
                                   : QStringLiteral("closeVideoProgressWithError")});
    QCOMPARE(log.messagesContaining(QStringLiteral("Cannot confirm screen recording startup:"))
                 .size(),
             confirmed ? 0 : 1);
}

// No first frame within 60 s: the start fails; a late frame changes nothing.
void TestQuillonRecording::recorderStartTimesOut()
{
    RecordingSession scene(sessionOptions(Kind::Web));
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = true;
    BrowserHarness::instance().recorderStart = Start::Silent;
    LogCapture log;
    QElapsedTimer elapsed;
    // Started before the recording, so the measured time cannot come out shorter than the
    // controller's own wait.
    elapsed.start();

    scene.quillon()->startRecording(scene.window(), 0, 0);
    QTest::qWait(1000);
    QVERIFY(scene.custodyLines().filter(QStringLiteral("|Recording Start")).isEmpty());
    // The 90000 ms leave half a minute beyond the 60000 ms limit for a slow machine.
    QVERIFY(CaptureSession::waitFor(
        [&] { return scene.custodyLines().contains(StartFailed); }, 90000));
    // One second of tolerance below the limit, still far too long for a failure that came from
    // anything but the timeout.
    QVERIFY(elapsed.elapsed() >= 59000);
    QCOMPARE(log.messagesContaining(QStringLiteral("Video recorder startup timed out after 60000 "
                                                   "ms; no ready signal received"))
                 .size(),
             1);

    // The recorder object still exists after the timeout and can deliver a frame. It must not add
    // a Started row or a closeVideoProgress call.
    emit BrowserHarness::instance().screenRecorders.constFirst()->frameCome();
    QCOMPARE(scene.custodyLines().filter(QStringLiteral("|Recording Start")),
             QStringList{StartFailed});
    QCOMPARE(scene.containerCalls(), QStringList{QStringLiteral("closeVideoProgressWithError")});
}

// Without a window to record, a video-recorded web session writes nothing
// and a later call with the window still starts it.
void TestQuillonRecording::withoutWindowNothingIsRecorded()
{
    RecordingSession scene(sessionOptions(Kind::Web));
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = true;
    const QStringList rows = scene.custodyLines();

    // Two ways of having no window: an empty variant, and one that holds an object which is not a
    // window.
    scene.quillon()->startRecording(QVariant(), 0, 0);
    scene.quillon()->startRecording(QVariant::fromValue<QObject *>(scene.session.grid()), 0, 0);
    QCOMPARE(scene.custodyLines(), rows);
    QVERIFY(BrowserHarness::instance().screenRecorders.isEmpty());

    // The refused calls must not use up the session's single start; otherwise this one would be
    // turned away as a repeated start.
    QVERIFY(scene.start());
    QCOMPARE(BrowserHarness::instance().screenRecorders.size(), 1);
    QCOMPARE(scene.custodyLines().filter(QStringLiteral("Acquisition ID: ")).size(), 1);
}

// A screen acquisition with nothing to record ends with reason 1.
void TestQuillonRecording::screenWithoutWindowEnds()
{
    RecordingSession scene(sessionOptions(Kind::Screen));
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = true;

    scene.quillon()->startRecording(QVariant(), 0, 0);

    // The test never asks for an end. The start call alone has to bring it about, and the loop
    // lets it run to completion.
    QCOMPARE(runSessionLoop(30000), 0);
    const QStringList rows = scene.custodyLines();
    QVERIFY(rows.contains(AutomaticEnd));
    // Without this check a header written before the missing window was noticed would pass.
    QVERIFY(rows.filter(QStringLiteral("Acquisition ID: ")).isEmpty());
    QVERIFY(BrowserHarness::instance().screenRecorders.isEmpty());
}

void TestQuillonRecording::pauseAndResume_data()
{
    QTest::addColumn<bool>("video");

    QTest::newRow("recorded") << true;
    QTest::newRow("no recorder") << false;
}

void TestQuillonRecording::pauseAndResume()
{
    QFETCH(bool, video);
    RecordingSession scene(sessionOptions(Kind::Screen));
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = video;
    QVERIFY(scene.start());

    // Pausing twice and resuming once gives the two calls different counts, 2 and 1, so a mix-up
    // of them would show. Without a recorder the same calls must reach nothing.
    scene.quillon()->pauseRecording();
    scene.quillon()->resumeRecording();
    scene.quillon()->pauseRecording();

    const BrowserHarness &harness = BrowserHarness::instance();
    QCOMPARE(harness.callsOf(QStringLiteral("GstRecorder::pause")).size(), video ? 2 : 0);
    QCOMPARE(harness.callsOf(QStringLiteral("GstRecorder::resume")).size(), video ? 1 : 0);
}

// Reason 0 stands for the operator, reason 1 for a target that has gone; each has its own end row.
void TestQuillonRecording::endScreenAcquisition_data()
{
    QTest::addColumn<Kind>("kind");
    QTest::addColumn<int>("reason");
    QTest::addColumn<QString>("end"); // empty: the session goes on

    QTest::newRow("screen, operator") << Kind::Screen << 0 << OperatorEnd;
    QTest::newRow("screen, target gone") << Kind::Screen << 1 << AutomaticEnd;
    QTest::newRow("web") << Kind::Web << 0 << QString();
}

// The recorder is stopped at once and the session ends with the reason; a
// web acquisition is not a screen acquisition to end.
void TestQuillonRecording::endScreenAcquisition()
{
    QFETCH(Kind, kind);
    QFETCH(int, reason);
    QFETCH(QString, end);
    RecordingSession scene(sessionOptions(kind));
    QVERIFY(scene.isValid());
    scene.configuration().isVideoEnabled = true;
    QVERIFY(scene.start());
    BrowserHarness &harness = BrowserHarness::instance();

    scene.quillon()->endScreenAcquisition(reason);

    // The web row: the request is ignored, so the recorder keeps running and the controller has
    // not begun to end the session.
    if (end.isEmpty()) {
        QCOMPARE(harness.recorderStops, 0);
        QVERIFY(!scene.quillon()->isBusy());
        return;
    }
    // Checked before the session loop runs, so the stop has to come from the request itself. More
    // than one stop call is allowed.
    QVERIFY(harness.recorderStops > 0);
    QCOMPARE(runSessionLoop(30000), 0);
    QCOMPARE(rowsFrom(scene.custodyLines(), end).value(0), end);
    // A second request once the session ends asks nothing more.
    const int stops = harness.recorderStops;
    // The count is taken after the session has ended and compared again after this call, so it
    // does not depend on how many stops the first request needed.
    scene.quillon()->endScreenAcquisition(reason);
    QCOMPARE(harness.recorderStops, stops);
}

// Supplies main() with the application object. The moc file has to be included after it because
// the Q_OBJECT class is defined in this source file and not in a header.
QTEST_MAIN(TestQuillonRecording)
#include "tst_quillonrecording.moc"
