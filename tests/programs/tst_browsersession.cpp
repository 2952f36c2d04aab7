#include "acquisitionfixture.h"
#include "browserlaunch.h"
#include "enginetestsupport.h"
#include "reviewableacquisition.h"
#include "signalwait.h"
#include "sqlite3program.h"
#include "startupservices.h"
#include "testfiles.h"

#include <QDeadlineTimer>
#include <QDir>
#include <QLocalServer>
#include <QLocalSocket>
#include <QPointer>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

namespace {

const int kindUnavailable = 69;
const int failure = 1;

class ProgramLaunch : public BrowserLaunch
{
public:
    ProgramLaunch() : BrowserLaunch(QStringLiteral(SABLONET_BROWSER_PATH)) {}

    // The acquisition database where the session puts it.
    QString database() const
    {
        return acquisitionFolder() + '/' + QString::fromLatin1(AcquisitionId)
               + QStringLiteral("-DB.sqlite");
    }
};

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
// a review of a finished acquisition, the kinds this build refuses, an
// unopenable database and a web acquisition's opening rows.
class TestBrowserSession : public QObject
{
    Q_OBJECT

private slots:
    void reviewEndsOnTheCloseLineAndChangesNothing();
    void reviewOfTwoAcquisitionsEndsWithOne();
    void unopenableDatabaseEndsWithOne();
    void refusedKinds_data();
    void refusedKinds();
    void webAcquisitionRecordsItsOpeningRows();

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
        && acquisition->write(QStringLiteral("Video-A.mp4"), "video bytes");
    return written ? std::move(acquisition) : nullptr;
}

// The review waits for its one line, ignores it without the line feed, ends
// with 0 on it, and leaves every file of the acquisition as it was.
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
    closeServer.send("close-review");
    // Room for a close that must not come.
    EngineTestSupport::runEventLoop(3000);
    QVERIFY2(launch.isRunning(), qPrintable(launch.log()));
    closeServer.send("\n");
    QCOMPARE(launch.finish(), 0);
    const QString log = launch.log();
    QVERIFY2(log.contains(QLatin1String("Acquisition review close requested by the main window")),
             qPrintable(log));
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
    QVERIFY2(launch.log().contains(QLatin1String("no acquisition not found")),
             qPrintable(launch.log()));
}

// A web acquisition whose database path is taken by a folder.
void TestBrowserSession::unopenableDatabaseEndsWithOne()
{
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    // A first run makes the acquisition's folders, as the case manager's first launch does.
    QCOMPARE(launch.run({QStringLiteral("MOBILE=Pixel-7")}), kindUnavailable);
    QVERIFY(!launch.acquisitionFolder().isEmpty());
    const QString database = launch.database();
    QVERIFY(!QFileInfo::exists(database));
    QVERIFY(QDir().mkpath(database));
    QCOMPARE(launch.run(), failure);
    const QByteArray output = launch.output();
    QVERIFY2(output.contains("Unable to initialize acquisition database:"), output.constData());
    QVERIFY(output.contains("Fatal browser initialization error:"));
}

void TestBrowserSession::refusedKinds_data()
{
    QTest::addColumn<QString>("variable");
    QTest::addColumn<QString>("value");
    QTest::newRow("mail") << "NORVA_MAIL_SERVER" << "imap.example";
    QTest::newRow("mobile") << "NORVA_MOBILE" << "Pixel-7";
    QTest::newRow("screen") << "NORVA_SCREEN_CAPTURE_MODE" << "screen";
}

void TestBrowserSession::refusedKinds()
{
    QFETCH(QString, variable);
    QFETCH(QString, value);
    StartupServices services;
    ProgramLaunch launch;
    QVERIFY(launch.prepare(services));
    launch.set(variable, value);
    QCOMPARE(launch.run(), kindUnavailable);
    QVERIFY(launch.log().contains(
        QLatin1String("Mail, mobile and screen acquisitions are not available in this build")));
    QVERIFY(!QFileInfo::exists(launch.database()));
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
    QVERIFY2(launch.isRunning(), qPrintable(launch.log()));
    // The running engine catches SIGTERM and goes on: what has not ended
    // after a while is killed.
    launch.terminate();
    launch.finish(10000);
    QCOMPARE(rows, expected);
}

QTEST_GUILESS_MAIN(TestBrowserSession)
#include "tst_browsersession.moc"
