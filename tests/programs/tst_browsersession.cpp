#include "acquisitionfixture.h"
#include "browserlaunch.h"
#include "embeddedfirebird.h"
#include "cookieartifactcheck.h"
#include "cookiepanelhost.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "reviewableacquisition.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "startupservices.h"
#include "testfiles.h"
#include "tlspanelhost.h"

#include "session/accountname.h"

#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <csignal>
#include <memory>

namespace {

const int failure = 1;

class ProgramLaunch : public BrowserLaunch
{
public:
    ProgramLaunch() : BrowserLaunch(QStringLiteral(SABLONET_BROWSER_PATH)) {}

    // The captured-traffic store beside the database.
    QString trafficStore() const
    {
        return acquisitionFolder() + '/' + QString::fromLatin1(AcquisitionId)
               + QStringLiteral("-DB.FDB");
    }
};

// A web acquisition recording the HAR, the cookies and the certificates,
// started on a page of the test's own that sets a cookie; true once the
// chain of custody has its load.
bool startOnOwnPage(ProgramLaunch &launch, const StartupServices &services, LocalHttpServer &site,
                    const QByteArray &page = QByteArrayLiteral(
                        "<html><head><title>Case page</title></head><body>evidence</body></html>"))
{
    if (!site.listen())
        return false;
    site.setResponse("/case", 200, page,
                     {{"Content-Type", "text/html"}, {"Set-Cookie", "case=42; Path=/"}});
    const QJsonObject general{{QStringLiteral("initialpage"), site.url(QStringLiteral("/case"))}};
    const QJsonObject configuration{
        {QStringLiteral("general"), QJsonObject{{QStringLiteral("logEnabled"), true}}},
        {QStringLiteral("browser"), QJsonObject{{QStringLiteral("general"), general}}}};
    if (!launch.prepare(services, QJsonDocument(QJsonObject{{QStringLiteral("configuration"),
                                                             configuration}})
                                      .toJson()))
        return false;
    launch.set(QStringLiteral("NORVA_DO_APPLICATION_NETWORK_HAR"), QStringLiteral("1"));
    launch.set(QStringLiteral("NORVA_DO_DEEP_COOKIES_COLLECTION"), QStringLiteral("1"));
    launch.set(QStringLiteral("NORVA_DO_CERTIFICATES"), QStringLiteral("1"));
    return launch.start() && SignalWait::polling(
               [&launch] {
                   return !launch.isRunning()
                          || (QFileInfo::exists(launch.database())
                              && !launch.custodyRows()
                                      .filter(QStringLiteral("|Page load succeeded|"))
                                      .isEmpty());
               },
               120000, 250)
           && launch.isRunning();
}

// A page that goes on to the next once its gate answers 200: the test opens
// the gate when it has seen what the page was to leave.
QByteArray gatedPage(const QByteArray &marker, const QByteArray &gate, const QByteArray &next)
{
    return "<html><head><title>" + marker + "</title></head><body><p>" + marker
           + "</p><script>function poll() { fetch('" + gate
           + "', {cache: 'no-store'}).then(function(r) { if (r.ok) location.href = '" + next
           + "'; else setTimeout(poll, 100); }, function() { setTimeout(poll, 100); }); }"
             "poll();</script></body></html>";
}

// The number of files of the folder whose text contains the marker.
int filesContaining(const QString &folder, const QByteArray &marker)
{
    int count = 0;
    const QStringList names = QDir(folder).entryList(QDir::Files);
    for (const QString &name : names)
        count += readFile(folder + QLatin1Char('/') + name).contains(marker) ? 1 : 0;
    return count;
}

// A page that fetches "/run-data" again and again once loaded: a run's exchanges
// come after its start, not only with its first document.
QByteArray pullingPage(const QByteArray &run)
{
    return "<html><head><title>" + run + "</title></head><body><p id=\"o\">" + run
           + "</p><script>function pull() { fetch('/run-data', {cache: 'no-store'})"
             ".then(r => r.text()).then(t => { document.getElementById('o').textContent = t; "
             "setTimeout(pull, 100); }); } pull();</script></body></html>";
}

QByteArray runData(const QByteArray &run)
{
    return run + " data, as this run's server sent it";
}

void serveRun(LocalHttpServer &site, const QByteArray &run)
{
    site.setResponse("/case", 200, pullingPage(run), {{"Content-Type", "text/html"}});
    site.setResponse("/run-data", 200, runData(run),
                     {{"Content-Type", "text/plain"}, {"Cache-Control", "no-store"}});
    site.clearSentResponses();
}

// The HAR files of the launch's acquisition by name, with their bytes.
QHash<QString, QByteArray> harFiles(const BrowserLaunch &launch)
{
    QHash<QString, QByteArray> files;
    const QDir folder = QFileInfo(launch.har()).absoluteDir();
    for (const QString &name : folder.entryList({QStringLiteral("*.har")}, QDir::Files))
        files.insert(name, readFile(folder.filePath(name)));
    return files;
}

qsizetype fetchesOfRunData(const LocalHttpServer &site)
{
    qsizetype count = 0;
    for (const LocalHttpServer::SentResponse &sent : site.sentResponses())
        count += sent.target == "/run-data" ? 1 : 0;
    return count;
}

// Every response body the HAR holds against what the run's server sent for its
// target; the faults found, and the number of complete "/run-data" bodies.
QStringList harBodyFaults(const QByteArray &har, const QList<LocalHttpServer::SentResponse> &sent,
                          int *completeRunData)
{
    QHash<QByteArray, QSet<QByteArray>> bodies;
    for (const LocalHttpServer::SentResponse &response : sent)
        bodies[response.target].insert(response.body);
    QStringList faults;
    *completeRunData = 0;
    const QJsonArray entries = QJsonDocument::fromJson(har)
                                   .object()
                                   .value(QLatin1String("log"))
                                   .toObject()
                                   .value(QLatin1String("entries"))
                                   .toArray();
    for (const QJsonValue &value : entries) {
        const QJsonObject entry = value.toObject();
        const QUrl url(entry.value(QLatin1String("request")).toObject().value("url").toString());
        const QJsonObject content =
            entry.value(QLatin1String("response")).toObject().value("content").toObject();
        const QString state = content.value(QLatin1String("_captureState")).toString();
        const QByteArray target = url.path().toUtf8();
        if (state == QLatin1String("storage-error"))
            faults << QStringLiteral("storage error: %1").arg(url.toString());
        if (!content.contains(QLatin1String("text")))
            continue;
        const QByteArray body = QByteArray::fromBase64(
            content.value(QLatin1String("text")).toString().toLatin1());
        const bool complete = state == QLatin1String("complete");
        const bool sentSo = std::any_of(
            bodies.value(target).cbegin(), bodies.value(target).cend(),
            [&](const QByteArray &sentBody) {
                return complete ? sentBody == body : sentBody.startsWith(body);
            });
        if (!sentSo)
            faults << QStringLiteral("%1 body not sent by this run: %2")
                          .arg(url.toString(), QString::fromUtf8(body.left(80)));
        else if (complete && target == "/run-data")
            ++*completeRunData;
    }
    return faults;
}

// Each exchange row with its response body's link: "id|capture id|redirect
// index|url|response length|linked body SHA-256|state", read with isql-fb.
QStringList trafficRows(const ProgramLaunch &launch, QString *output)
{
    const QString script = QStringLiteral(
        "CONNECT '%1' USER 'SYSDBA';\nSET HEADING OFF;\n"
        "SELECT rr.\"ID\" || '|' || COALESCE(rr.\"Capture_Id\", '') || '|' || "
        "COALESCE(CAST(rr.\"Redirect_Index\" AS VARCHAR(20)), '') || '|' || "
        "CAST(rr.\"Request_Url\" AS VARCHAR(2000)) || '|' || "
        "COALESCE(CAST(rr.\"Response_Data_Length\" AS VARCHAR(20)), '') || '|' || "
        "COALESCE(b.\"SHA256\", '') || '|' || COALESCE(b.\"State\", '') "
        "FROM \"RequestResponse\" rr LEFT JOIN \"RRBodyLink\" l ON "
        "l.\"RequestResponseId\" = rr.\"ID\" AND l.\"Direction\" = 1 LEFT JOIN "
        "\"RRBody\" b ON b.\"ID\" = l.\"BodyId\" ORDER BY rr.\"ID\";\n")
                               .arg(launch.trafficStore());
    if (!EmbeddedFirebird::runIsql(script, QProcessEnvironment::systemEnvironment(), output))
        return {QStringLiteral("isql-fb failed")};
    QStringList rows;
    for (const QString &line : output->split(QLatin1Char('\n'))) {
        if (line.count(QLatin1Char('|')) == 6)
            rows << line.trimmed();
    }
    return rows;
}

// "<state> <SHA-256>" of the response bodies linked to the rows of "/run-data".
QStringList runDataBodies(const QStringList &rows)
{
    QStringList bodies;
    for (const QString &row : rows) {
        const QStringList fields = row.split(QLatin1Char('|'));
        if (QUrl(fields.at(3)).path() == QLatin1String("/run-data") && !fields.at(5).isEmpty())
            bodies << fields.at(6) + QLatin1Char(' ') + fields.at(5);
    }
    return bodies;
}

// The SHA-256 of every start of the bytes: what a body cut short may hold.
QStringList prefixDigests(const QByteArray &bytes)
{
    QStringList digests;
    for (qsizetype size = 0; size <= bytes.size(); ++size)
        digests << QString::fromLatin1(
            QCryptographicHash::hash(bytes.left(size), QCryptographicHash::Sha256).toHex());
    return digests;
}

// The evidence file of the one row that starts with the text; empty when
// there is no such row or it names no file.
QString registeredFile(const QStringList &rows, const QString &start)
{
    const QStringList found = rows.filter(QRegularExpression(
        QStringLiteral("^") + QRegularExpression::escape(start)));
    return found.size() == 1 ? found.constFirst().section(QLatin1Char('|'), -1) : QString();
}

// The cookie and certificate artifacts of a finished web acquisition, as the real recorders
// write them, where a review of it opens them.
bool writeTimelineArtifacts(const Storage &storage)
{
    CookiePanelHost cookies;
    TlsPanelHost certificates;
    if (!cookies.start() || !certificates.start())
        return false;
    cookies.reportAddedCookies(3, QStringLiteral("shop.test"), QStringLiteral("case"));
    certificates.observeMany(2, QStringLiteral("main"), QStringLiteral("https://a.localhost/"),
                             QStringLiteral("alpha"));
    return cookies.finalize() && certificates.finalize()
           && QFile::copy(cookies.artifactPath(), storage.AcquisitionCookiesDbFile())
           && QFile::copy(certificates.artifactPath(), storage.AcquisitionCertificatesDbFile());
}

// The lines in which a build says it lacks a part, a review model among them.
QStringList missingParts(const QString &text)
{
    return text.split(QLatin1Char('\n')).filter(QLatin1String("not available in this build"));
}

// The case manager's review-close server: it accepts the review's channel
// and sends what the test says.
class ReviewCloseServer
{
public:
    ReviewCloseServer()
    {
        m_ready = m_folder.isValid() && m_server.listen(m_folder.filePath(QStringLiteral("close")));
    }
    bool isReady() const { return m_ready; }
    QString name() const { return m_server.fullServerName(); }

    // Waits for the review to connect.
    bool accept(int timeoutMs)
    {
        if (!SignalWait::until(&m_server, &QLocalServer::newConnection,
                               [this] { return m_server.hasPendingConnections(); }, timeoutMs))
            return false;
        m_peer = m_server.nextPendingConnection();
        return m_peer;
    }
    void send(const QByteArray &bytes)
    {
        m_peer->write(bytes);
        m_peer->flush();
    }

private:
    QTemporaryDir m_folder;
    QLocalServer m_server;
    QPointer<QLocalSocket> m_peer;
    bool m_ready = false;
};

} // namespace

// The session after the start-up, run as the case manager runs the program:
// a review of a finished acquisition, a mail acquisition, an unopenable
// database and a web acquisition's opening rows.
class TestBrowserSession : public QObject
{
    Q_OBJECT

private slots:
    void reviewEndsOnTheCloseLineAndChangesNothing();
    void reviewOfTwoAcquisitionsEndsWithOne();
    void unopenableDatabaseEndsWithOne();
    void mailAcquisitionOpensTheMailWindow_data();
    void mailAcquisitionOpensTheMailWindow();
    void webAcquisitionRecordsItsOpeningRows();
    void terminationSignalEndsAsStop_data();
    void terminationSignalEndsAsStop();
    void secondTerminationSignalEndsAtOnce();
    void idlePageLoadsLeaveBackgroundCopies();
    void secondRunKeepsEachRunsBodies();
    void secondRunLeavesEarlierTimelinesAsRecorded();

private:
    // A finished acquisition of the launch's data folder, for a review.
    static std::unique_ptr<AcquisitionFixture> finishedAcquisition(
        ProgramLaunch &launch, const QStringList &moreAcquisitions = QStringList());
};

std::unique_ptr<AcquisitionFixture> TestBrowserSession::finishedAcquisition(
    ProgramLaunch &launch, const QStringList &moreAcquisitions)
{
    auto acquisition = std::make_unique<AcquisitionFixture>(launch.domainFolder());
    launch.set(QStringLiteral("NORVA_ISREVIEW"), QStringLiteral("1"));
    launch.set(QStringLiteral("NORVA_CASEID"), QString::fromLatin1(AcquisitionFixture::CaseId));
    launch.set(QStringLiteral("NORVA_ACQID"),
               QString::fromLatin1(AcquisitionFixture::AcquisitionId));
    const bool written =
        writeReviewableAcquisitionDatabase(acquisition->storage->AcquisitionDbFile(),
                                           QStringList{AcquisitionFixture::AcquisitionId}
                                               + moreAcquisitions)
        && acquisition->write(QStringLiteral("Evidences/E-1/E-1-Screenshot.png"), "png bytes")
        && acquisition->write(QStringLiteral("Chain of Custody/User-Activity.html"), "<html/>")
        && acquisition->write(QStringLiteral("Video-A.mp4"), "video bytes")
        && writeTimelineArtifacts(*acquisition->storage);
    return written ? std::move(acquisition) : nullptr;
}

// The review waits for its one line, ignores it without the line feed, ends
// with 0 on it, and leaves every file of the acquisition as it was. Meanwhile
// the cookie and certificate review models hold their artifacts open; no
// part of the program says it is missing.
void TestBrowserSession::reviewEndsOnTheCloseLineAndChangesNothing()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services, "{\"configuration\": {\"general\": {\"logEnabled\": true}, "
                                     "\"video\": {\"enabled\": true}}}"));
    const auto acquisition = finishedAcquisition(launch);
    QVERIFY(acquisition);
    ReviewCloseServer closeServer;
    QVERIFY(closeServer.isReady());
    launch.set(QStringLiteral("SABLONET_REVIEW_CLOSE_SERVER"), closeServer.name());
    const QHash<QString, QString> before = folderDigests(acquisition->folder());
    QVERIFY(before.size() >= 4);

    QVERIFY(launch.start());
    QVERIFY(closeServer.accept(120000));
    const QStringList artifacts{
        QFileInfo(acquisition->storage->AcquisitionCookiesDbFile()).canonicalFilePath(),
        QFileInfo(acquisition->storage->AcquisitionCertificatesDbFile()).canonicalFilePath()};
    VERIFY_LAUNCH(SignalWait::polling(
                      [&launch, &artifacts] {
                          const QStringList open = launch.openFiles();
                          return open.contains(artifacts.at(0)) && open.contains(artifacts.at(1));
                      },
                      30000, 100),
                  launch);
    closeServer.send("close-review");
    // Room for a close that must not come.
    EngineTestSupport::runEventLoop(3000);
    VERIFY_LAUNCH(launch.isRunning(), launch);
    closeServer.send("\n");
    QCOMPARE(launch.finish(), 0);
    const QString log = launch.log();
    QVERIFY2(log.contains(QLatin1String("Acquisition review close requested by the main window")),
             qPrintable(log));
    QCOMPARE(missingParts(log + QString::fromLocal8Bit(launch.output())),
             QStringList());
    QCOMPARE(folderDigests(acquisition->folder()), before);
}

void TestBrowserSession::reviewOfTwoAcquisitionsEndsWithOne()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    const auto acquisition =
        finishedAcquisition(launch, {QStringLiteral("A-20261216-101700000UTC")});
    QVERIFY(acquisition);
    QCOMPARE(launch.run(), failure);
    VERIFY_LAUNCH(launch.log().contains(QLatin1String("no acquisition not found")), launch);
}

// A web acquisition whose database path is taken by a folder.
void TestBrowserSession::unopenableDatabaseEndsWithOne()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    // A first run makes the acquisition's folders, as the case manager's first launch does;
    // a folder then takes its database's place.
    QCOMPARE(launch.runPastHandOver(), 0);
    QVERIFY(!launch.acquisitionFolder().isEmpty());
    const QString database = launch.database();
    QVERIFY(QFile::remove(database));
    QVERIFY(QDir().mkpath(database));
    QCOMPARE(launch.run(), failure);
    const QByteArray output = launch.output();
    QVERIFY2(output.contains("Unable to initialize acquisition database:"), output.constData());
    QVERIFY(output.contains("Fatal browser initialization error:"));
}

void TestBrowserSession::mailAcquisitionOpensTheMailWindow_data()
{
    QTest::addColumn<QStringList>("arguments");
    QTest::addColumn<QStringList>("handOff");  // NAME=value
    QTest::addColumn<QStringList>("settings"); // key=value of the browser's settings file
    QTest::addColumn<QString>("expectedLine");
    QTest::addColumn<QString>("absentLine");

    const QString noServer = QStringLiteral("The mail switch names no server");
    QTest::newRow("hand-off with a CA file")
        << QStringList()
        << QStringList{"NORVA_MAIL_SERVER=127.0.0.1", "NORVA_MAIL_TYPE=IMAP",
                       "NORVA_MAIL_USER=investigator", "NORVA_MAIL_CA_FILE=/etc/lab/mail-ca.pem"}
        << QStringList{"Mail/caFile=/etc/lab/ignored.pem"} << "Mail CA file /etc/lab/mail-ca.pem"
        << "ignored.pem";
    QTest::newRow("switch with a deployed server")
        << QStringList{"MAIL=POP3"} << QStringList()
        << QStringList{"Mail/defaultPop3Server=127.0.0.1", "Mail/caFile=/etc/lab/file-ca.pem"}
        << "Mail CA file /etc/lab/file-ca.pem" << noServer;
    QTest::newRow("switch without a server")
        << QStringList{"MAIL=IMAP"} << QStringList() << QStringList() << noServer
        << "Mail CA file";
}

// Mail is run, no longer refused: the session records its opening rows,
// opens the mail window and ends on a termination as Stop does. The password
// is in no log line.
void TestBrowserSession::mailAcquisitionOpensTheMailWindow()
{
    QFETCH(QStringList, arguments);
    QFETCH(QStringList, handOff);
    QFETCH(QStringList, settings);
    QFETCH(QString, expectedLine);
    QFETCH(QString, absentLine);
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services, "{\"configuration\": {\"general\": {\"logEnabled\": true}}}"));
    for (const QString &entry : std::as_const(handOff))
        launch.set(entry.section(QLatin1Char('='), 0, 0), entry.section(QLatin1Char('='), 1));
    for (const QString &entry : std::as_const(settings))
        launch.setProgramSetting(entry.section(QLatin1Char('='), 0, 0),
                                 entry.section(QLatin1Char('='), 1));
    const QString password = QStringLiteral("mail-secret-3141");
    launch.set(QStringLiteral("NORVA_MAIL_PASSWORD"), password);
    launch.set(QStringLiteral("MAIL_PASSWORD"), password);
    QVERIFY(launch.start(arguments));
    const QString loaded = QStringLiteral("Session window loaded: qrc:/ContainerMail.qml");
    VERIFY_LAUNCH(SignalWait::polling(
                      [&] { return !launch.isRunning() || launch.log().contains(loaded); },
                      120000, 250)
                      && launch.isRunning(),
                  launch);
    launch.terminate();
    QCOMPARE(launch.finish(), 0);
    const QString log = launch.log();
    QVERIFY2(log.contains(expectedLine), qPrintable(log));
    QVERIFY2(!log.contains(absentLine), qPrintable(log));
    QVERIFY(!log.contains(QLatin1String("not available in this build")));
    QVERIFY(!log.contains(password));
    QVERIFY(!launch.output().contains(password.toUtf8()));
    const QStringList rows = launch.custodyRows();
    QVERIFY2(rows.size() >= 3, qPrintable(rows.join('\n')));
    // No name in the hand-off: the system account's.
    QVERIFY(!AccountName::ofCurrentUser().isEmpty());
    QCOMPARE(rows.constFirst(),
             QStringLiteral("System|Welcome %1!|").arg(AccountName::ofCurrentUser()));
    QCOMPARE(rows.constLast(), QStringLiteral("System|Session Closed|"));
}

// Read with sqlite3 while the acquisition runs; the start-up check learnt
// the exit node through the route.
void TestBrowserSession::webAcquisitionRecordsItsOpeningRows()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    launch.set(QStringLiteral("NORVA_USERNAME"), QStringLiteral("Ada"));
    launch.set(QStringLiteral("NORVA_USERSURNAME"), QStringLiteral("Lovelace"));
    QVERIFY(launch.start());
    const QStringList expected{
        QStringLiteral("Welcome Ada Lovelace!"),
        QStringLiteral("Sablonet Version: %1").arg(QStringLiteral(SABLONET_VERSION)),
        QStringLiteral("Exit Country: DE: 198.51.100.7"),
        QStringLiteral("Automatic cookie consent: Disabled; search timeout: 5 seconds; scope: "
                       "acquisition domain")};
    QStringList rows;
    QDeadlineTimer deadline(120000);
    while (!deadline.hasExpired() && launch.isRunning() && rows.size() < expected.size()) {
        QTest::qWait(250);
        if (QFileInfo::exists(launch.database()))
            rows = runSqlite3(launch.database(), QStringLiteral("SELECT Event_Description FROM "
                                                       "ChainOfCustody ORDER BY ID;"));
    }
    VERIFY_LAUNCH(launch.isRunning(), launch);
    // SIGTERM ends the session as the investigator's Stop does.
    launch.terminate();
    launch.finish(10000);
    QCOMPARE(rows, expected);
}

void TestBrowserSession::terminationSignalEndsAsStop_data()
{
    QTest::addColumn<int>("signalNumber");
    QTest::addColumn<QString>("name");
    QTest::newRow("SIGTERM") << SIGTERM << "SIGTERM";
    QTest::newRow("SIGINT") << SIGINT << "SIGINT";
}

// A case manager or the system stopping the browser ends the session as the
// investigator's Stop does: the termination record names the signal, the
// artifacts are sealed and registered (the HAR with the bodies stored before
// the signal), and the session closes with 0.
void TestBrowserSession::terminationSignalEndsAsStop()
{
    QFETCH(int, signalNumber);
    QFETCH(QString, name);
    StartupServices services;
    LocalHttpServer site;
    ProgramLaunch launch;
    serveRun(site, "signalled run");
    VERIFY_LAUNCH(startOnOwnPage(launch, services, site, pullingPage("signalled run")), launch);
    // Bodies are stored when the signal comes: the end reads them back into the HAR.
    VERIFY_LAUNCH(SignalWait::polling(
                      [&] { return fetchesOfRunData(site) >= 20 || !launch.isRunning(); },
                      120000, 100),
                  launch);
    launch.signal(signalNumber);
    QCOMPARE(launch.finish(), 0);

    const QStringList rows = launch.custodyRows();
    const QString record = QStringLiteral("System|Signal-Initiated Termination: The acquisition "
                                          "was ended by the %1 signal.|")
                               .arg(name);
    QVERIFY2(rows.contains(record), qPrintable(rows.join('\n')));
    QCOMPARE(rows.constLast(), QStringLiteral("System|Session Closed|"));
    const QString folder = launch.acquisitionFolder();
    const QString harText =
        QStringLiteral("System|Application network acquisition finalized (HAR 1.2): ");
    const QString har = registeredFile(rows, harText);
    QCOMPARE(folder + har, launch.har());
    const QJsonObject harLog = QJsonDocument::fromJson(readFile(launch.har()))
                                   .object()
                                   .value(QLatin1String("log"))
                                   .toObject();
    QCOMPARE(harLog.value(QLatin1String("version")).toString(), QStringLiteral("1.2"));
    const qsizetype entries = harLog.value(QLatin1String("entries")).toArray().size();
    QVERIFY(rows.contains(harText + QStringLiteral("%1 entries|%2").arg(entries).arg(har)));
    int complete = 0;
    const QStringList faults =
        harBodyFaults(readFile(launch.har()), site.sentResponses(), &complete);
    QVERIFY2(faults.isEmpty(), qPrintable(faults.join('\n')));
    QVERIFY(complete > 0);
    const QString cookies =
        registeredFile(rows, QStringLiteral("System|Browser cookie database finalized (SQLite)|"));
    QVERIFY2(!cookies.isEmpty(), qPrintable(rows.join('\n')));
    QCOMPARE(CookieArtifactCheck::sealingViolations(folder + cookies), QStringList());
    QVERIFY(!CookieArtifactCheck::rows(folder + cookies, QStringLiteral("cookie_name = 'case'"))
                 .isEmpty());
    const QString certificates = registeredFile(
        rows, QStringLiteral("System|Browser TLS certificate database finalized (SQLite)|"));
    QVERIFY2(!certificates.isEmpty(), qPrintable(rows.join('\n')));
    QCOMPARE(runSqlite3(folder + certificates, QStringLiteral("PRAGMA integrity_check;")),
             QStringList{QStringLiteral("ok")});
}

// Two signals before the session could act on the first (held stopped, then
// released): the second ends the process at once with 128 + its number and
// a line on standard error. No end ran: the session is not closed and the
// HAR is not published under its name.
void TestBrowserSession::secondTerminationSignalEndsAtOnce()
{
    StartupServices services;
    LocalHttpServer site;
    ProgramLaunch launch;
    VERIFY_LAUNCH(startOnOwnPage(launch, services, site), launch);
    launch.signal(SIGSTOP);
    launch.signal(SIGTERM);
    launch.signal(SIGINT);
    launch.signal(SIGCONT);
    const int code = launch.finish();
    QVERIFY2(code == 128 + SIGTERM || code == 128 + SIGINT, qPrintable(QString::number(code)));
    QVERIFY2(launch.output().contains("Second termination signal: ending at once"),
             launch.output().right(2000).constData());
    QVERIFY(launch.custodyRows().filter(QStringLiteral("Session Closed")).isEmpty());
    QVERIFY(!QFileInfo::exists(launch.har()));
}

// Three pages loaded after the start while idle, each going on to the next
// once its copy is there: every one leaves its background copy in
// "Pages-Source-Code" and a "Page source saved" row.
void TestBrowserSession::idlePageLoadsLeaveBackgroundCopies()
{
    StartupServices services;
    LocalHttpServer site;
    ProgramLaunch launch;
    const QList<QByteArray> markers{"marker-one", "marker-two", "marker-three"};
    VERIFY_LAUNCH(startOnOwnPage(launch, services, site, gatedPage("case", "/go0", "/p0")), launch);
    for (int page = 0; page < markers.size(); ++page) {
        const QByteArray next = "/p" + QByteArray::number(page + 1);
        site.setResponse("/p" + QByteArray::number(page), 200,
                         gatedPage(markers.at(page), "/go" + QByteArray::number(page + 1), next),
                         {{"Content-Type", "text/html"}});
    }
    const QString copies = launch.acquisitionFolder() + QStringLiteral("/Pages-Source-Code");
    for (int page = 0; page < markers.size(); ++page) {
        site.setResponse("/go" + QByteArray::number(page), 200, "go", {});
        QVERIFY2(SignalWait::polling(
                     [&] {
                         return filesContaining(copies, markers.at(page)) > 0
                                || !launch.isRunning();
                     },
                     60000, 100)
                     && launch.isRunning(),
                 markers.at(page).constData());
        QCOMPARE(filesContaining(copies, markers.at(page)), 1);
    }
    launch.terminate();
    QCOMPARE(launch.finish(), 0);
    QVERIFY(launch.custodyRows().filter(QStringLiteral("System|Page source saved|")).size()
            >= markers.size());
}

// Runs on one acquisition append. Each run's HAR holds the bodies its server
// sent, each run's rows link its own bodies, and no row of the first run changes.
void TestBrowserSession::secondRunKeepsEachRunsBodies()
{
    StartupServices services;
    LocalHttpServer site;
    ProgramLaunch launch;
    const QList<QByteArray> runs{"first run", "second run"};
    QList<QStringList> rows;
    QHash<QString, QByteArray> hars;
    for (const QByteArray &run : runs) {
        serveRun(site, run);
        const bool started = rows.isEmpty()
                                 ? startOnOwnPage(launch, services, site, pullingPage(run))
                                 : launch.start();
        VERIFY_LAUNCH(started, launch);
        VERIFY_LAUNCH(SignalWait::polling([&] { return fetchesOfRunData(site) >= 20
                                                       || !launch.isRunning(); },
                                          120000, 100),
                      launch);
        launch.terminate();
        QCOMPARE(launch.finish(), 0);
        // Each run writes its own HAR and leaves the earlier runs' as they were.
        const QHash<QString, QByteArray> earlierHars = hars;
        hars = harFiles(launch);
        QCOMPARE(hars.size(), earlierHars.size() + 1);
        for (auto earlier = earlierHars.cbegin(); earlier != earlierHars.cend(); ++earlier)
            QVERIFY2(hars.value(earlier.key()) == earlier.value(), qPrintable(earlier.key()));
        QStringList written = hars.keys();
        written.removeIf([&](const QString &name) { return earlierHars.contains(name); });
        QCOMPARE(written.size(), 1);
        if (earlierHars.isEmpty())
            QCOMPARE(written.constFirst(), QFileInfo(launch.har()).fileName());
        else
            QVERIFY2(written.constFirst().contains(QRegularExpression(
                         QStringLiteral("_\\d{8}-\\d{9}UTC\\.har$"))),
                     qPrintable(written.constFirst()));
        int complete = 0;
        const QStringList faults =
            harBodyFaults(hars.value(written.constFirst()), site.sentResponses(), &complete);
        QVERIFY2(faults.isEmpty(), qPrintable(run + ": " + faults.join('\n')));
        QVERIFY2(complete > 0, qPrintable(run + ": " + launch.custodyRows().join('\n')));
        const qsizetype earlierRows = rows.isEmpty() ? 0 : rows.constFirst().size();
        QString output;
        rows << trafficRows(launch, &output);
        const QStringList starts = prefixDigests(runData(run));
        int linkedWhole = 0;
        for (const QString &body : runDataBodies(rows.constLast().mid(earlierRows))) {
            const QString state = body.section(QLatin1Char(' '), 0, 0);
            const QString digest = body.section(QLatin1Char(' '), 1);
            if (state == QLatin1String("complete")) {
                QCOMPARE(digest, starts.constLast());
                ++linkedWhole;
                continue;
            }
            // A body still on its way at the end is kept as far as it came.
            QCOMPARE(state, QStringLiteral("incomplete"));
            QVERIFY2(starts.contains(digest), qPrintable(output));
        }
        QVERIFY2(linkedWhole > 0, qPrintable(output));
    }
    QCOMPARE(rows.constLast().mid(0, rows.constFirst().size()), rows.constFirst());
}

// The cookie and certificate timelines the chain of custody names, each with
// the digests the evidence table holds for it.
namespace {

QHash<QString, QStringList> recordedTimelines(const ProgramLaunch &launch)
{
    QHash<QString, QStringList> recorded;
    for (const QString &file : launch.evidenceFiles(QStringLiteral(".sqlite"))) {
        const QString name = QFileInfo(file).fileName();
        if (name.contains(QLatin1String("-Cookies"))
            || name.contains(QLatin1String("-Certificates")))
            recorded.insert(file, launch.storedDigests(file));
    }
    return recorded;
}

} // namespace

// Each run seals timelines of its own: after a second run on the acquisition
// every timeline file still has the one digest its custody record gives it.
void TestBrowserSession::secondRunLeavesEarlierTimelinesAsRecorded()
{
    StartupServices services;
    LocalHttpServer site;
    ProgramLaunch launch;
    VERIFY_LAUNCH(startOnOwnPage(launch, services, site), launch);
    launch.terminate();
    QCOMPARE(launch.finish(), 0);
    const QHash<QString, QStringList> firstRun = recordedTimelines(launch);
    QCOMPARE(firstRun.size(), 2);
    const QString loaded = QStringLiteral("|Page load succeeded|");
    const qsizetype loads = launch.custodyRows().filter(loaded).size();
    VERIFY_LAUNCH(launch.start(), launch);
    VERIFY_LAUNCH(SignalWait::polling(
                      [&] {
                          return !launch.isRunning()
                                 || launch.custodyRows().filter(loaded).size() > loads;
                      },
                      120000, 250)
                      && launch.isRunning(),
                  launch);
    launch.terminate();
    QCOMPARE(launch.finish(), 0);
    const QHash<QString, QStringList> recorded = recordedTimelines(launch);
    QCOMPARE(recorded.size(), 4);
    for (auto file = recorded.cbegin(); file != recorded.cend(); ++file) {
        QCOMPARE(file.value(), QStringList{sha256sum(file.key())});
        if (firstRun.contains(file.key()))
            QCOMPARE(file.value(), firstRun.value(file.key()));
    }
}

// The artifacts of a review are written by recorders on web engine profiles.
ENGINE_TEST_MAIN(TestBrowserSession)
#include "tst_browsersession.moc"
