#include "capturesession.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "mhtmlreader.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include "controller/quillon.h"
#include "eventlist/eventmodel.h"
#include "startup/configuration.h"

#include "capture/vevovovir.h"
#include "database/event.h"
#include "foundation/enums.h"
#include "session/sessioninfo.h"

#include <QCryptographicHash>
#include <QDir>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QJSEngine>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QQmlApplicationEngine>
#include <QQuickItem>
#include <QQuickWebEngineProfile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QTest>

#include <QtWebEngineQuick/private/qquickwebenginedownloadrequest_p.h>

#include <memory>

// Page saves (MHTML) and the downloads of an autoscroll evidence, through the
// real profiles, capture engine and evidence recorder, against a page server
// of the test's own.
namespace {

const QString MhtmlDescription = QStringLiteral("Page source saved as MHTML");
const QString DownloadDescription = QStringLiteral("Download as part of evidence");
const QString SummaryDescription = QStringLiteral("Evidence summary saved (JSON)");
const QString DownloadHost = QStringLiteral("downloads.localhost");
const QRegularExpression StoredDownloadName(QStringLiteral("^[0-9]{8}-[0-9]{9}UTC\\.bin$"));
// The engine's own bound of a page save that never comes.
constexpr int EngineSaveBoundMs = 30000;

// The domain's download script: collect() reports the page's attachments
// until they were asked for; downloadNext() presses all of them at once, so
// that their transfers overlap, and reports that none is left.
const char *const DownloadScript = R"(
var norvaAsked = false;
function norvaEngine(report) {
    if (window.webChannel && window.webChannel.objects && window.webChannel.objects.vevovovir) {
        report(window.webChannel.objects.vevovovir);
        return;
    }
    window.webChannel = new QWebChannel(qt.webChannelTransport, function (channel) {
        report(channel.objects.vevovovir);
    });
}
function norvaLinks() { return document.querySelectorAll('a.attachment'); }
function collect() {
    var left = norvaAsked ? 0 : norvaLinks().length;
    norvaEngine(function (engine) { engine.endDownload(left, false); });
}
function downloadNext() {
    norvaAsked = true;
    var links = norvaLinks();
    norvaEngine(function (engine) {
        for (var i = 0; i < links.length; ++i)
            links[i].click();
        engine.endDownload(0, true);
    });
}
norvaEngine(function (engine) { engine.clickDownload(); });
)";

QVariant objectOf(QObject *object)
{
    return object ? QVariant::fromValue(object) : QVariant();
}

QByteArray page(const QByteArray &title, const QByteArray &marker, const QStringList &links = {})
{
    QByteArray anchors;
    for (const QString &link : links)
        anchors += "<a class=\"attachment\" href=\"" + link.toUtf8() + "\" download>" + link.toUtf8()
                   + "</a>\n";
    return "<!doctype html><html><head><meta charset=\"utf-8\"><title>" + title
           + "</title></head><body style=\"margin:0\"><p>" + marker
           + "</p><div style=\"height:1400px;background:#3a6\"></div>" + anchors
           + "</body></html>";
}

QByteArray attachmentBody(int index)
{
    QByteArray body = "attachment " + QByteArray::number(index) + ' ';
    body.append('\0').append('\xff');
    return body + QByteArray(6000, char('a' + index));
}

// An attachment that takes about a second, so that two of them overlap.
LocalHttpServer::Response attachment(int index)
{
    LocalHttpServer::Response response;
    response.body = attachmentBody(index);
    response.chunkBytes = 1000;
    response.chunkDelayMs = 150;
    response.headers = {{"Content-Type", "application/octet-stream"},
                        {"Content-Disposition",
                         "attachment; filename=\"file" + QByteArray::number(index) + ".bin\""}};
    return response;
}

// A data folder whose domain settings give the download host its script.
QByteArray configWithDataFolder(const QTemporaryDir &data)
{
    const QJsonObject settings{{QStringLiteral("download.enabled"), true},
                               {QStringLiteral("script.download"),
                                QString::fromLatin1(DownloadScript)}};
    const QJsonObject domains{
        {QStringLiteral("domains"), QJsonArray{QJsonObject{{DownloadHost, settings}}}}};
    writeTestFile(data, QStringLiteral("domains_settings.json"), QJsonDocument(domains).toJson());
    const QJsonObject general{{QStringLiteral("datafolder"), data.path()}};
    const QJsonObject configuration{{QStringLiteral("general"), general}};
    return QJsonDocument(QJsonObject{{QStringLiteral("configuration"), configuration}}).toJson();
}

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

QString sha256Of(const QString &path)
{
    return QString::fromLatin1(QCryptographicHash::hash(readFile(path), QCryptographicHash::Sha256)
                                   .toHex());
}

// One web acquisition whose data folder holds the download script.
class PageSaveScene
{
public:
    explicit PageSaveScene(int views = 1)
        : m_session([this, views] {
            CaptureSession::Options options;
            options.views = views;
            options.configJson = configWithDataFolder(m_data);
            return options;
        }())
    {
    }

    CaptureSession &session() { return m_session; }
    Quillon *quillon() const { return m_session.quillon(); }
    Vevovovir *engine() const { return m_session.quillon()->vevovovir(); }
    QString evidenceId() { return m_session.fixture().session()->evidenceId(); }
    QString evidenceFolder() { return m_session.evidenceDirectory() + QLatin1Char('/') + evidenceId(); }
    QString downloadUrl(const QString &path) { return m_session.pages().url(path, DownloadHost); }

    // "URL|relative file|SHA-256" of the chain-of-custody rows with the description.
    QStringList fileRows(const QString &description)
    {
        return runSqlite3(m_session.fixture().databasePath(),
                          QStringLiteral("SELECT ifnull(URL, '') || '|' || Evidence_Filename || '|' "
                                         "|| Evidence_Hash_SHA2_256 FROM ChainOfCustody WHERE "
                                         "Event_Description = '%1' ORDER BY ID")
                              .arg(description));
    }
    QString fileRow(const QString &url, const QString &path)
    {
        const QString relative =
            QDir(m_session.fixture().acquisitionFolder()).relativeFilePath(path);
        return url + QLatin1Char('|') + relative + QLatin1Char('|') + sha256Of(path);
    }

    // Loads the page with the attachments into the view, on the download host.
    bool loadDownloadPage(const QStringList &attachments)
    {
        m_session.pages().setResponse("/", 200, page("Downloads", "downloads page", attachments),
                                      {{"Content-Type", "text/html; charset=utf-8"}});
        return m_session.load(m_session.left(), QUrl(downloadUrl(QStringLiteral("/"))));
    }
    // An autoscroll evidence of the page source that downloads what the page
    // offers, as the acquisition window starts one; returns its evidence id.
    QString startDownloadingRun()
    {
        engine()->setAutoScrollParameters(false, true, false, false, true, 1);
        engine()->fullPageshot(objectOf(m_session.left()), QVariant(),
                               objectOf(m_session.grid()));
        // The test page never grows: one look at its bottom is enough.
        engine()->setPageShotRetriesMax(0);
        return evidenceId();
    }
    bool isFinalised(const QString &evidenceId)
    {
        return QFileInfo::exists(m_session.evidenceDirectory() + QLatin1Char('/') + evidenceId
                                 + QStringLiteral(".zip"));
    }

private:
    QTemporaryDir m_data;
    CaptureSession m_session;
};

int countOf(const LogCapture &log, const QString &text)
{
    return int(log.messagesContaining(text).size());
}

} // namespace

class TestQuillonPageSaves : public QObject
{
    Q_OBJECT

private slots:
    void pageSaveBecomesEvidence_data();
    void pageSaveBecomesEvidence();
    void saveWithoutAFileEndsTheWaitAtOnce();
    void overlappingDownloadsOfAnAutoscrollEvidence();
    void interruptedDownloadFailsTheSequence();
    void downloadOfAReplacedEvidenceIsNotRecorded();
};

void TestQuillonPageSaves::pageSaveBecomesEvidence_data()
{
    QTest::addColumn<Enums::MSHTMLRequestTypes>("type");
    QTest::addColumn<Enums::SideTypes>("side");
    QTest::addColumn<bool>("split");
    QTest::addColumn<QString>("suffix");

    using Type = Enums::MSHTMLRequestTypes;
    using Side = Enums::SideTypes;
    QTest::newRow("start") << Type::Start << Side::NoSide << false
                           << QStringLiteral("-PageSource-MHTML.mhtml");
    QTest::newRow("end") << Type::End << Side::NoSide << false
                         << QStringLiteral("-PageSource-MHTML-Final.mhtml");
    QTest::newRow("start of the left side") << Type::Start << Side::Left << false
                                            << QStringLiteral("-PageSource-Left-MHTML.mhtml");
    QTest::newRow("end of the split view") << Type::End << Side::Right << true
                                           << QStringLiteral("-PageSource-Right-MHTML-Final.mhtml");
}

// The engine's page save of a view: the file named by its type and side, the
// page's own HTML inside, its summary, and two events with the page of the
// view's side; the engine's wait ends with it.
void TestQuillonPageSaves::pageSaveBecomesEvidence()
{
    QFETCH(Enums::MSHTMLRequestTypes, type);
    QFETCH(Enums::SideTypes, side);
    QFETCH(bool, split);
    QFETCH(QString, suffix);
    PageSaveScene scene(2);
    CaptureSession &session = scene.session();
    QVERIFY(session.isValid());
    const QUrl leftUrl = session.servePage(QStringLiteral("/left"), page("Left title", "left ✓"));
    const QUrl rightUrl =
        session.servePage(QStringLiteral("/right"), page("Right title", "right ✓"));
    QVERIFY(session.load(session.left(), leftUrl));
    QVERIFY(session.load(session.right(), rightUrl));
    QQuickWebEngineView *view = split ? session.right() : session.left();
    const QUrl url = split ? rightUrl : leftUrl;
    const QString evidenceId = QStringLiteral("E-20261218-101112131UTC");
    session.fixture().session()->setEvidenceId(evidenceId);
    session.fixture().session()->setEvidenceType(Enums::EvidenceType::Screenshot);
    Vevovovir *engine = scene.engine();
    engine->resetCaptureContext();
    engine->setWebViews(objectOf(session.left()), objectOf(session.right()));
    engine->_currentSide = side;

    QElapsedTimer elapsed;
    elapsed.start();
    engine->takeMSHTML(view, type);
    QVERIFY(elapsed.elapsed() < EngineSaveBoundMs / 2);

    QVERIFY(engine->_mhtmlDownloadRequested);
    QCOMPARE(engine->_mshtmlRequestType, Enums::MSHTMLRequestTypes::None);
    QVERIFY(!engine->pageShotCancelled());
    const QString folder = scene.evidenceFolder();
    const QString mhtml = folder + QLatin1Char('/') + evidenceId + suffix;
    const QString summary = mhtml + QStringLiteral("-summary.json");
    QCOMPARE(CaptureSession::filesBelow(folder),
             QStringList({QFileInfo(mhtml).fileName(), QFileInfo(summary).fileName()}));
    const QJsonObject part = mhtmlHtmlPart(mhtml);
    QCOMPARE(part.value(QStringLiteral("type")).toString(), QStringLiteral("multipart/related"));
    QCOMPARE(part.value(QStringLiteral("location")).toString(), url.toString());
    const QString html = part.value(QStringLiteral("html")).toString();
    QVERIFY2(html.contains(split ? QStringLiteral("right ✓") : QStringLiteral("left ✓")),
             qPrintable(html.left(500)));
    QVERIFY(!html.contains(split ? QStringLiteral("left ✓") : QStringLiteral("right ✓")));

    const QJsonObject summaryJson = readJson(summary);
    QCOMPARE(summaryJson.value(QStringLiteral("File information"))
                 .toObject()
                 .value(QStringLiteral("File Name"))
                 .toString(),
             QFileInfo(mhtml).fileName());
    QCOMPARE(summaryJson.value(QStringLiteral("Web Information"))
                 .toObject()
                 .value(QStringLiteral("URL"))
                 .toString(),
             url.toString());
    QCOMPARE(summaryJson.value(QStringLiteral("Case Information"))
                 .toObject()
                 .value(QStringLiteral("Evidence ID"))
                 .toString(),
             evidenceId);
    QCOMPARE(scene.fileRows(MhtmlDescription),
             QStringList{scene.fileRow(url.toString(), mhtml)});
    QCOMPARE(scene.fileRows(SummaryDescription),
             QStringList{scene.fileRow(url.toString(), summary)});

    // The events carry the page and agent of the save's side.
    const Configuration &configuration = *session.fixture().configuration();
    const QString agent = split ? configuration.lastSplitAgent() : configuration.lastDefaultAgent();
    QVERIFY(!agent.isEmpty());
    EventModel *events = scene.quillon()->eventModel();
    for (int row : {0, 1}) {
        const Event *event = events->eventAt(row);
        QCOMPARE(event->description, row == 0 ? SummaryDescription : MhtmlDescription);
        QCOMPARE(event->eventType, Enums::EventType::System);
        QCOMPARE(event->evidenceType, Enums::EvidenceType::Screenshot);
        QCOMPARE(event->url, url.toString());
        QCOMPARE(event->pageTitle, split ? QStringLiteral("Right title")
                                         : QStringLiteral("Left title"));
        QCOMPARE(event->userAgent, agent);
        QVERIFY(event->url2.isEmpty() && event->pageTitle2.isEmpty()
                && event->userAgent2.isEmpty());
    }
}

// A page save that cannot write its file is optional: the engine's wait ends
// as soon as the transfer does, nothing is recorded and the capture goes on.
void TestQuillonPageSaves::saveWithoutAFileEndsTheWaitAtOnce()
{
    PageSaveScene scene;
    CaptureSession &session = scene.session();
    QVERIFY(session.isValid());
    QVERIFY(session.load(session.left(),
                         session.servePage(QStringLiteral("/page"), page("Title", "text"))));
    const QString evidenceId = QStringLiteral("E-20261218-101112132UTC");
    session.fixture().session()->setEvidenceId(evidenceId);
    Vevovovir *engine = scene.engine();
    engine->resetCaptureContext();
    engine->setWebViews(objectOf(session.left()), QVariant());
    // A folder where the file would go: the save cannot write it.
    const QString mhtml = scene.evidenceFolder() + QLatin1Char('/') + evidenceId
                          + QStringLiteral("-PageSource-MHTML.mhtml");
    QVERIFY(QDir().mkpath(mhtml));
    const LogCapture log;
    const QStringList rowsBefore = session.custodyRows();

    QElapsedTimer elapsed;
    elapsed.start();
    engine->takeMSHTML(session.left(), Enums::MSHTMLRequestTypes::Start);
    QVERIFY2(elapsed.elapsed() < EngineSaveBoundMs / 2, qPrintable(QString::number(elapsed.elapsed())));

    QCOMPARE(countOf(log, QStringLiteral("Optional MHTML page source unavailable; continuing "
                                         "evidence capture")),
             1);
    QCOMPARE(countOf(log, QStringLiteral("mshtml save faled no downlaod requested")), 0);
    QVERIFY(QFileInfo(mhtml).isDir());
    QVERIFY(!engine->pageShotCancelled());
    QCOMPARE(session.custodyRows(), rowsBefore);
}

// Two downloads that the page starts together, during an autoscroll evidence
// of its source: both land in the evidence's "Downloads" folder under
// timestamp names with their summaries and events, the engine hears once
// that the sequence ended without failure, and the evidence is finalised with
// them.
void TestQuillonPageSaves::overlappingDownloadsOfAnAutoscrollEvidence()
{
    PageSaveScene scene;
    CaptureSession &session = scene.session();
    QVERIFY(session.isValid());
    session.pages().setResponse("/file0", attachment(0));
    session.pages().setResponse("/file1", attachment(1));
    QVERIFY(scene.loadDownloadPage({QStringLiteral("/file0"), QStringLiteral("/file1")}));
    const LogCapture log;

    const QString evidenceId = scene.startDownloadingRun();
    QVERIFY(!evidenceId.isEmpty());
    QVERIFY(session.waitFor([&log] {
        return countOf(log, QStringLiteral("download sequesnce finished")) > 0;
    }, 120000));
    QVERIFY(session.waitUntilIdle());

    QCOMPARE(countOf(log, QStringLiteral("download sequesnce continueing  2")), 1);
    QCOMPARE(countOf(log, QStringLiteral("download sequesnce finished")), 1);
    QVERIFY(!scene.engine()->pageShotCancelled());
    QVERIFY(scene.isFinalised(evidenceId));
    const QString downloads = session.evidenceDirectory() + QLatin1Char('/') + evidenceId
                              + QStringLiteral("/Downloads");
    const QStringList files = CaptureSession::filesBelow(downloads);
    QCOMPARE(files.size(), 4);
    QStringList stems;
    for (const QString &name : files.filter(StoredDownloadName)) {
        const QString path = downloads + QLatin1Char('/') + name;
        const QJsonObject information = readJson(path + QStringLiteral("-summary.json"))
                                            .value(QStringLiteral("File information"))
                                            .toObject();
        const QString original = information.value(QStringLiteral("Original File Name")).toString();
        const int index = original == QStringLiteral("file1.bin") ? 1 : 0;
        QCOMPARE(original, QStringLiteral("file%1.bin").arg(index));
        QCOMPARE(information.value(QStringLiteral("Download Timestamp")).toString(),
                 name.section(QLatin1Char('.'), 0, 0));
        QCOMPARE(readFile(path), attachmentBody(index));
        const QString url = scene.downloadUrl(QStringLiteral("/file%1").arg(index));
        QVERIFY(scene.fileRows(DownloadDescription).contains(scene.fileRow(url, path)));
        QVERIFY(scene.fileRows(SummaryDescription)
                    .contains(scene.fileRow(url, path + QStringLiteral("-summary.json"))));
        stems << name.section(QLatin1Char('.'), 0, 0);
    }
    QCOMPARE(stems.size(), 2);
    QVERIFY(stems.constFirst() != stems.constLast());
    QCOMPARE(scene.fileRows(DownloadDescription).size(), 2);
    // The page save of the run is part of the same evidence.
    QCOMPARE(scene.fileRows(MhtmlDescription).size(), 1);
    const QString unpacked = session.unpackEvidence(evidenceId);
    QVERIFY(!unpacked.isEmpty());
    const QStringList packed = CaptureSession::filesBelow(unpacked);
    for (const QString &name : files)
        QVERIFY2(!packed.filter(QStringLiteral("Downloads/") + name).isEmpty(), qPrintable(name));
    QVERIFY(!packed.filter(QStringLiteral("-PageSource-MHTML.mhtml")).isEmpty());
}

// One of two downloads breaks off: the sequence fails at once, the engine
// hears so, the capture is cancelled and released; the other download is
// not recorded afterwards.
void TestQuillonPageSaves::interruptedDownloadFailsTheSequence()
{
    PageSaveScene scene;
    CaptureSession &session = scene.session();
    QVERIFY(session.isValid());
    session.pages().setResponse("/file0", attachment(0));
    // Announces more than it sends, then closes the connection.
    LocalHttpServer::Response broken = attachment(1);
    broken.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("100000")));
    session.pages().setResponse("/file1", broken);
    QVERIFY(scene.loadDownloadPage({QStringLiteral("/file0"), QStringLiteral("/file1")}));
    const LogCapture log;

    const QString evidenceId = scene.startDownloadingRun();
    QVERIFY(session.waitFor([&log] {
        return countOf(log, QStringLiteral("Evidence download stopped with terminal state 4: "))
               > 0;
    }, 120000));
    QVERIFY(session.waitUntilIdle());
    // Room for the other download's record, which must not come.
    EngineTestSupport::runEventLoop(2500);

    QCOMPARE(countOf(log, QStringLiteral("Evidence download stopped with terminal state")), 1);
    QVERIFY(scene.engine()->pageShotCancelled());
    QCOMPARE(scene.engine()->endStatus(), Vevovovir::UserCancellation);
    QVERIFY(!scene.quillon()->isBusy());
    QVERIFY(!scene.quillon()->isScreenshot());
    QVERIFY(!scene.isFinalised(evidenceId));
    QVERIFY(scene.fileRows(DownloadDescription).isEmpty());
    QCOMPARE(countOf(log, QStringLiteral("download sequesnce")), 0);
}

// A download completed while its evidence runs; within the second before it
// is recorded a newer evidence takes over: the file is not recorded. The
// newer evidence's own download then ends its sequence at once: the older
// entry does not hold it back.
void TestQuillonPageSaves::downloadOfAReplacedEvidenceIsNotRecorded()
{
    PageSaveScene scene;
    CaptureSession &session = scene.session();
    QVERIFY(session.isValid());
    session.pages().setResponse("/file0", attachment(0));
    QVERIFY(scene.loadDownloadPage({QStringLiteral("/file0")}));
    Quillon *quillon = scene.quillon();
    QJSEngine *js = session.fixture().engine();
    // Keeps the newer capture's answer in the function's own box.
    const QJSValue newerReady = js->evaluate(QStringLiteral(
        "(function () { var box = { ready: null };"
        " var keep = function (ready) { box.ready = ready; }; keep.box = box; return keep; })()"));
    const auto newerAnswer = [&newerReady] {
        return newerReady.property(QStringLiteral("box")).property(QStringLiteral("ready"));
    };
    QString newerId;
    QObject context;
    QObject::connect(
        session.left()->profile(), &QQuickWebEngineProfile::downloadRequested, &context,
        [&](QQuickWebEngineDownloadRequest *request) {
            QObject::connect(request, &QQuickWebEngineDownloadRequest::stateChanged, &context,
                             [&](QQuickWebEngineDownloadRequest::DownloadState state) {
                                 if (state != QQuickWebEngineDownloadRequest::DownloadCompleted
                                     || !newerId.isEmpty())
                                     return;
                                 quillon->prepareAutoscrollCapture(objectOf(session.left()),
                                                                   QVariant(),
                                                                   objectOf(session.grid()),
                                                                   newerReady);
                                 newerId = scene.evidenceId();
                             });
        });
    const LogCapture log;

    const QString olderId = scene.startDownloadingRun();
    QVERIFY(session.waitFor([&] { return !newerId.isEmpty(); }, 120000));
    QVERIFY(newerId != olderId);
    QVERIFY(session.waitFor([&newerAnswer] { return newerAnswer().isBool(); }));
    QVERIFY(newerAnswer().toBool());
    EngineTestSupport::runEventLoop(1500);

    const QString olderDownloads = session.evidenceDirectory() + QLatin1Char('/') + olderId
                                   + QStringLiteral("/Downloads");
    const QStringList olderFiles = CaptureSession::filesBelow(olderDownloads);
    QCOMPARE(olderFiles.size(), 1);
    QVERIFY(olderFiles.constFirst().contains(StoredDownloadName));
    QVERIFY(scene.fileRows(DownloadDescription).isEmpty());
    QCOMPARE(countOf(log, QStringLiteral("download sequesnce")), 0);

    // The older run ends without its download; the prepared newer one starts.
    scene.engine()->setPageShotCancelled(true);
    QVERIFY(session.waitFor([&log] {
        return countOf(log, QStringLiteral("native-finalize")) > 0;
    }));
    QCOMPARE(scene.startDownloadingRun(), newerId);
    QVERIFY(session.waitFor([&log] {
        return countOf(log, QStringLiteral("download sequesnce finished")) > 0;
    }, 120000));
    QVERIFY(session.waitUntilIdle());
    QCOMPARE(countOf(log, QStringLiteral("download sequesnce continueing")), 0);
    QCOMPARE(scene.fileRows(DownloadDescription).size(), 1);
    QVERIFY(scene.fileRows(DownloadDescription).constFirst().contains(newerId + QStringLiteral("/Downloads/")));
    QVERIFY(scene.isFinalised(newerId));
    QVERIFY(!scene.isFinalised(olderId));
}

ENGINE_TEST_MAIN(TestQuillonPageSaves)
#include "tst_quillonpagesaves.moc"
