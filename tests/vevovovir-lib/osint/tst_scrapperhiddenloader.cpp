#include "enginetestsupport.h"
#include "heldport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "scrapperprobe.h"
#include "signalwait.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <optional>

Q_DECLARE_METATYPE(LocalHttpServer::Response)

// The hidden profile loader with real offscreen web views: the Facebook host
// leads to a local https server, on the port reserved before the engine
// started, so the root address the loader builds reaches it too.
class tst_ScrapperHiddenLoader : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void noHiddenLoadNeeded_data();
    void noHiddenLoadNeeded();
    void noHiddenViewRegistered();
    void profileLoadedAndParsed();
    void htmlAfterTimeLimit();
    void unusableLoadContinues_data();
    void unusableLoadContinues();
    void cancellationReportsFalse_data();
    void cancellationReportsFalse();
    void initScrapWaitsUntilCancelled();
    void hiddenViewDestroyedMidLoad();
    void scraperDestroyedWhileWaiting();

public:
    // Held from before the engine starts, so that nothing else takes it meanwhile.
    static const HeldPort facebookPort;

private:
    // A Facebook group page in the visible view, the hidden view registered.
    void showGroupPage(bool registerHiddenView = true);
    // Starts the load; done's answer lands in m_done.
    void startLoad();
    bool waitForDone(int timeoutMs = 60000);
    // Until the server has been asked for path.
    bool waitForRequest(const QByteArray &path, int timeoutMs = 60000);
    QString completionLine() const;

    QTemporaryDir m_dir;
    QString m_base;
    std::unique_ptr<LocalHttpServer> m_server;
    std::unique_ptr<EngineTestSupport::View> m_visible;
    std::unique_ptr<EngineTestSupport::View> m_hidden;
    std::unique_ptr<Scrapper> m_scrapper;
    std::unique_ptr<LogCapture> m_log;
    std::optional<bool> m_done;
};

const HeldPort tst_ScrapperHiddenLoader::facebookPort;

namespace {

const QByteArray GroupPage = "/groups/walkingclub/members";
const QByteArray ProfileRoot = "/walkingclub";
const QByteArray HtmlType = "text/html; charset=utf-8";

QByteArray fixture()
{
    QFile file(QStringLiteral(TESTDATA_DIR "/facebook/hiddenprofile.html"));
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QUrl facebookUrl(const QByteArray &path)
{
    return QUrl(QStringLiteral("https://www.facebook.com") + QString::fromLatin1(path));
}

LocalHttpServer::Response silentResponse()
{
    LocalHttpServer::Response response;
    response.delayMs = -1;
    return response;
}

} // namespace

void tst_ScrapperHiddenLoader::init()
{
    QVERIFY(m_dir.isValid());
    m_base = m_dir.filePath(QStringLiteral("evidence/EV-1"));
    m_server = std::make_unique<LocalHttpServer>();
    QVERIFY(m_server->listenTls(facebookPort));
    m_server->setResponse(GroupPage, 200, "<html><body>members</body></html>",
                          {{"Content-Type", HtmlType}});
    m_server->setResponse(ProfileRoot, 200, fixture(), {{"Content-Type", HtmlType}});
    for (const QByteArray &other : {QByteArray("/plain"), QByteArray("/profile.php?id=42")})
        m_server->setResponse(other, 200, "<html><body>other</body></html>",
                              {{"Content-Type", HtmlType}});
    m_visible = std::make_unique<EngineTestSupport::View>();
    m_hidden = std::make_unique<EngineTestSupport::View>();
    QVERIFY(m_visible->item() && m_hidden->item());
    m_scrapper = std::make_unique<Scrapper>();
    m_log = std::make_unique<LogCapture>();
    m_done.reset();
}

void tst_ScrapperHiddenLoader::cleanup()
{
    m_log.reset();
    m_scrapper.reset();
    m_hidden.reset();
    m_visible.reset();
    m_server.reset();
    QDir(m_dir.path()).removeRecursively();
}

void tst_ScrapperHiddenLoader::showGroupPage(bool registerHiddenView)
{
    QVERIFY(m_visible->load(facebookUrl(GroupPage)));
    if (registerHiddenView)
        m_scrapper->initScrapperBrowser(QVariant::fromValue<QObject *>(m_hidden->item()));
}

void tst_ScrapperHiddenLoader::startLoad()
{
    m_scrapper->initScrapAsync(m_base, m_visible->item(), [this](bool goOn) { m_done = goOn; });
}

bool tst_ScrapperHiddenLoader::waitForDone(int timeoutMs)
{
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QTimer poll;
    connect(&poll, &QTimer::timeout, &loop, [this, &loop] {
        if (m_done)
            loop.quit();
    });
    poll.start(20);
    if (!m_done)
        loop.exec();
    return m_done.has_value();
}

bool tst_ScrapperHiddenLoader::waitForRequest(const QByteArray &path, int timeoutMs)
{
    const auto asked = [this, path] {
        for (const LocalHttpServer::Request &request : m_server->requests()) {
            if (request.target == path)
                return true;
        }
        return false;
    };
    return SignalWait::until(m_server.get(), &LocalHttpServer::requestReceived, asked, timeoutMs);
}

QString tst_ScrapperHiddenLoader::completionLine() const
{
    const QStringList lines = m_log->messagesContaining(QStringLiteral("Hidden scraper completed"));
    return lines.size() == 1 ? lines.constFirst() : QString();
}

void tst_ScrapperHiddenLoader::noHiddenLoadNeeded_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<bool>("facebookHost");
    QTest::addColumn<bool>("useView");
    QTest::newRow("no view") << GroupPage << true << false;
    QTest::newRow("profile page") << QByteArray("/profile.php?id=42") << true << true;
    QTest::newRow("not Facebook") << QByteArray("/plain") << false << true;
}

// Answered before initScrapAsync returns, with nothing loaded, but the
// previous evidence's collection is cleared and the output folder made.
void tst_ScrapperHiddenLoader::noHiddenLoadNeeded()
{
    QFETCH(QByteArray, page);
    QFETCH(bool, facebookHost);
    QFETCH(bool, useView);
    QVERIFY(m_visible->load(facebookHost ? facebookUrl(page)
                                         : QUrl(m_server->url(QString::fromLatin1(page)))));
    m_scrapper->initScrapperBrowser(QVariant::fromValue<QObject *>(m_hidden->item()));
    ScrapperProbe::setLast(*m_scrapper, QStringLiteral("<html/>"), QStringLiteral("x"));
    m_scrapper->initScrapAsync(m_base, useView ? m_visible->item() : nullptr,
                               [this](bool goOn) { m_done = goOn; });
    QCOMPARE(m_done, std::optional<bool>(true));
    QVERIFY(!ScrapperProbe::hasRequest(*m_scrapper));
    QVERIFY(!ScrapperProbe::hasLast(*m_scrapper));
    QCOMPARE(ScrapperProbe::outputBase(*m_scrapper), m_base);
    QVERIFY(QFileInfo(m_dir.filePath(QStringLiteral("evidence"))).isDir());
    EngineTestSupport::runEventLoop(200);
    QVERIFY(!waitForRequest(ProfileRoot, 1));
}

// done(true) still comes from the event loop, and the evidence is marked.
void tst_ScrapperHiddenLoader::noHiddenViewRegistered()
{
    showGroupPage(false);
    QSignalSpy unavailable(m_scrapper.get(), &Scrapper::metadataUnavailable);
    startLoad();
    QVERIFY(!m_done);
    QVERIFY(!ScrapperProbe::hasRequest(*m_scrapper));
    QVERIFY(waitForDone());
    QCOMPARE(*m_done, true);
    QCOMPARE(unavailable.size(), 1);
    QCOMPARE(unavailable.constFirst(),
             QVariantList({QStringLiteral("EV-1"), QStringLiteral("view_unavailable:queued")}));
    QVERIFY2(completionLine().startsWith(QStringLiteral(
                 "Hidden scraper completed evidence \"EV-1\" reason \"view_unavailable\" "
                 "stage \"queued\" elapsedMs ")),
             qPrintable(completionLine()));
}

// The group's root page is loaded under the site root in the hidden view,
// with the visible view's profile, and its HTML reaches the profile parser.
void tst_ScrapperHiddenLoader::profileLoadedAndParsed()
{
    showGroupPage();
    QSignalSpy unavailable(m_scrapper.get(), &Scrapper::metadataUnavailable);
    m_scrapper->initScrap(m_base, m_visible->item());
    QVERIFY(waitForRequest(ProfileRoot, 1));
    QVERIFY(unavailable.isEmpty());
    QVERIFY(!ScrapperProbe::hasRequest(*m_scrapper));
    QCOMPARE(m_hidden->item()->profile(), m_visible->item()->profile());
    QCOMPARE(m_visible->item()->url(), facebookUrl(GroupPage));
    QCOMPARE(m_hidden->item()->url(), facebookUrl(ProfileRoot));

    const QString started =
        m_log->messagesContaining(QStringLiteral("Hidden scraper started")).value(0);
    QCOMPARE(started, QStringLiteral("Hidden scraper started; load/HTML timeoutMs 300000 evidence "
                                     "\"EV-1\" sourceUrl \"https://www.facebook.com%1\" "
                                     "requestedUrl \"https://www.facebook.com%2\"")
                          .arg(QString::fromLatin1(GroupPage), QString::fromLatin1(ProfileRoot)));
    const QStringList received =
        m_log->messagesContaining(QStringLiteral("Hidden scraper HTML received"));
    QCOMPARE(received.size(), 1);
    // The snapshot is the rendered document: the fixture's text is in it.
    const int characters = received.constFirst().section(QLatin1Char(' '), -1).toInt();
    QVERIFY2(characters > 100, qPrintable(received.constFirst()));
    const QString completed = completionLine();
    QVERIFY2(completed.startsWith(QStringLiteral(
                 "Hidden scraper completed evidence \"EV-1\" reason \"ready\" stage \"parsed\"")),
             qPrintable(completed));
    QVERIFY(completed.contains(
        QStringLiteral("url \"https://www.facebook.com%1\" loading false loadProgress 100")
            .arg(QString::fromLatin1(ProfileRoot))));

    // What the parser wrote beside the evidence came from the hidden page.
    QFile source(m_base + QStringLiteral(".fcb_targetprofile.txt"));
    QVERIFY(source.open(QIODevice::ReadOnly));
    const QString snapshot = QString::fromUtf8(source.readAll());
    QCOMPARE(snapshot.size(), characters);
    QVERIFY(snapshot.contains(QStringLiteral("<h1>Walking Club</h1>")));
    QFile info(m_base + QStringLiteral(".fcb_targetprofile.json"));
    QVERIFY(info.open(QIODevice::ReadOnly));
    const QJsonObject profile = QJsonDocument::fromJson(info.readAll()).object();
    QCOMPARE(profile.value(QStringLiteral("groupID")).toString(), QStringLiteral("4711"));
    QCOMPARE(profile.value(QStringLiteral("name")).toString(), QStringLiteral("Walking Club"));
    QCOMPARE(profile.value(QStringLiteral("url")).toString(),
             facebookUrl(GroupPage).toString());
}

// The HTML came, but later than the limit allows (the event loop was busy):
// nothing is parsed.
void tst_ScrapperHiddenLoader::htmlAfterTimeLimit()
{
    showGroupPage();
    QSignalSpy unavailable(m_scrapper.get(), &Scrapper::metadataUnavailable);
    startLoad();
    ScrapperProbe::request(*m_scrapper)->timeoutMs = 0;
    QVERIFY(waitForDone());
    QCOMPARE(*m_done, true);
    QCOMPARE(unavailable.size(), 1);
    QCOMPARE(unavailable.constFirst(),
             QVariantList({QStringLiteral("EV-1"), QStringLiteral("timeout:html_received")}));
    QVERIFY(!QFile::exists(m_base + QStringLiteral(".fcb_targetprofile.txt")));
}

void tst_ScrapperHiddenLoader::unusableLoadContinues_data()
{
    QTest::addColumn<LocalHttpServer::Response>("response");
    QTest::addColumn<QString>("reason");
    LocalHttpServer::Response dropped;
    dropped.closeWithoutAnswer = true;
    QTest::newRow("page never loads") << silentResponse() << QStringLiteral("timeout:loading");
    QTest::newRow("connection dropped") << dropped << QStringLiteral("load_failed:loading");
}

// The capture goes on (done(true)), the evidence is marked and the hidden
// view is stopped.
void tst_ScrapperHiddenLoader::unusableLoadContinues()
{
    QFETCH(LocalHttpServer::Response, response);
    QFETCH(QString, reason);
    m_server->setResponse(ProfileRoot, response);
    showGroupPage();
    QSignalSpy unavailable(m_scrapper.get(), &Scrapper::metadataUnavailable);
    startLoad();
    HiddenScraperRequest *request = ScrapperProbe::request(*m_scrapper);
    QVERIFY(request);
    QCOMPARE(request->timeoutMs, 300000);
    QVERIFY(request->timeoutTimer.isActive());
    // The full time-out is five minutes: a shorter one takes its place here.
    request->timeoutMs = 3000;
    request->timeoutTimer.start(request->timeoutMs);
    QVERIFY(waitForDone());
    QCOMPARE(*m_done, true);
    QCOMPARE(unavailable.size(), 1);
    QCOMPARE(unavailable.constFirst(), QVariantList({QStringLiteral("EV-1"), reason}));
    QVERIFY(!m_hidden->item()->isLoading());
    QVERIFY(m_log->messagesContaining(QStringLiteral("Hidden scraper HTML requested")).isEmpty());
}

void tst_ScrapperHiddenLoader::cancellationReportsFalse_data()
{
    QTest::addColumn<QString>("how");
    for (const char *how : {"cancelInitScrap", "discardScrap", "next load", "visible view gone"})
        QTest::newRow(how) << QString::fromLatin1(how);
}

// Every way of calling the load off reports false, from the event loop, and
// does not mark the evidence.
void tst_ScrapperHiddenLoader::cancellationReportsFalse()
{
    QFETCH(QString, how);
    m_server->setResponse(ProfileRoot, silentResponse());
    showGroupPage();
    QSignalSpy unavailable(m_scrapper.get(), &Scrapper::metadataUnavailable);
    startLoad();
    QVERIFY(waitForRequest(ProfileRoot));
    std::optional<bool> nextDone;
    if (how == QLatin1String("cancelInitScrap"))
        m_scrapper->cancelInitScrap();
    else if (how == QLatin1String("discardScrap"))
        m_scrapper->discardScrap();
    else if (how == QLatin1String("next load"))
        m_scrapper->initScrapAsync(m_base, nullptr, [&nextDone](bool goOn) { nextDone = goOn; });
    else
        m_visible->destroyView();
    QVERIFY(!m_done);
    QVERIFY(!ScrapperProbe::hasRequest(*m_scrapper));
    QVERIFY(waitForDone());
    QCOMPARE(*m_done, false);
    QVERIFY(unavailable.isEmpty());
    QVERIFY2(completionLine().contains(QStringLiteral("reason \"cancelled\" stage \"loading\"")),
             qPrintable(completionLine()));
    if (how == QLatin1String("next load"))
        QCOMPARE(nextDone, std::optional<bool>(true));
    EngineTestSupport::runEventLoop(200);
    QCOMPARE(m_log->messagesContaining(QStringLiteral("Hidden scraper completed")).size(), 1);
}

// A cancel from an event handled while initScrap waits ends the wait.
void tst_ScrapperHiddenLoader::initScrapWaitsUntilCancelled()
{
    m_server->setResponse(ProfileRoot, silentResponse());
    showGroupPage();
    connect(m_server.get(), &LocalHttpServer::requestReceived, m_scrapper.get(),
            [this] { m_scrapper->cancelInitScrap(); });
    m_scrapper->initScrap(m_base, m_visible->item());
    QVERIFY(!ScrapperProbe::hasRequest(*m_scrapper));
    QVERIFY(completionLine().contains(QStringLiteral("reason \"cancelled\"")));
}

void tst_ScrapperHiddenLoader::hiddenViewDestroyedMidLoad()
{
    m_server->setResponse(ProfileRoot, silentResponse());
    showGroupPage();
    QSignalSpy unavailable(m_scrapper.get(), &Scrapper::metadataUnavailable);
    startLoad();
    QVERIFY(waitForRequest(ProfileRoot));
    m_hidden->destroyView();
    QVERIFY(waitForDone());
    QCOMPARE(*m_done, true);
    QCOMPARE(unavailable.size(), 1);
    QCOMPARE(unavailable.constFirst(),
             QVariantList({QStringLiteral("EV-1"), QStringLiteral("view_destroyed:loading")}));
    QVERIFY2(completionLine().endsWith(
                 QStringLiteral("url \"\" loading false loadProgress -1 rendererPid 0")),
             qPrintable(completionLine()));
}

// The pending request goes with the scraper: initScrap returns, done never comes.
void tst_ScrapperHiddenLoader::scraperDestroyedWhileWaiting()
{
    m_server->setResponse(ProfileRoot, silentResponse());
    showGroupPage();
    connect(m_server.get(), &LocalHttpServer::requestReceived, m_scrapper.get(),
            [this] { m_scrapper.release()->deleteLater(); });
    m_scrapper->initScrap(m_base, m_visible->item());
    QVERIFY(!m_scrapper);
    EngineTestSupport::runEventLoop(200);
    QVERIFY(completionLine().isEmpty());
}

// The Facebook host's port is fixed before the engine starts, so the loader's
// https root address with its default port reaches the local server.
int main(int argc, char *argv[])
{
    EngineTestSupport::prepare();
    const QByteArray rule = "MAP www.facebook.com 127.0.0.1:"
                            + QByteArray::number(tst_ScrapperHiddenLoader::facebookPort.port());
    std::vector<char *> arguments = EngineTestSupport::engineArguments(
        argc, argv, {"--ignore-certificate-errors", "--host-resolver-rules=" + rule});
    int engineArgc = int(arguments.size());
    const auto app = EngineTestSupport::createApplication(engineArgc, arguments.data());
    tst_ScrapperHiddenLoader test;
    return QTest::qExec(&test, argc, argv);
}

#include "tst_scrapperhiddenloader.moc"
