#include "capturesession.h"
#include "enginetestsupport.h"
#include "logcapture.h"
#include "mhtmlreader.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include "controller/quillon.h"
#include "custody/eventlist/eventmodel.h"
#include "process/startup/configuration.h"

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
#include <QTimer>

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
    // The icon is inline: a favicon request arriving after the test set the agents
    // would be a real agent change and replace them.
    return "<!doctype html><html><head><meta charset=\"utf-8\"><link rel=\"icon\" "
           "href=\"data:,\"><title>"
           + title + "</title></head><body style=\"margin:0\"><p>" + marker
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
    // The row of a file of the acquisition folder; contentPath, when given,
    // holds its bytes now (a sealed evidence's file, unpacked).
    QString fileRow(const QString &url, const QString &path, const QString &contentPath = {})
    {
        const QString relative =
            QDir(m_session.fixture().acquisitionFolder()).relativeFilePath(path);
        return url + QStringLiteral("|/") + relative + QLatin1Char('|')
               + sha256Of(contentPath.isEmpty() ? path : contentPath);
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
    session.fixture().configuration()->setLastDefaultAgent(QStringLiteral("Agent/main"));
    session.fixture().configuration()->setLastSplitAgent(QStringLiteral("Agent/split"));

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
    const QString agent = split ? QStringLiteral("Agent/split") : QStringLiteral("Agent/main");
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
    // The sealed evidence holds both files, their summaries and the page save.
    const QString unpacked = session.unpackEvidence(evidenceId);
    QVERIFY(!unpacked.isEmpty());
    const QStringList packed = CaptureSession::filesBelow(unpacked);
    const QString downloadsPart = QStringLiteral("Downloads/");
    const QStringList payloads = packed.filter(
        QRegularExpression(QStringLiteral("^Downloads/[0-9]{8}-[0-9]{9}UTC\\.bin$")));
    QVERIFY2(payloads.size() == 2, qPrintable(packed.join(u' ')));
    QCOMPARE(packed.filter(downloadsPart).size(), 4);
    QVERIFY(!packed.filter(QStringLiteral("-PageSource-MHTML.mhtml")).isEmpty());
    // Where they were recorded, before the evidence was sealed.
    const QString downloads =
        session.evidenceDirectory() + QLatin1Char('/') + evidenceId + QLatin1Char('/') + downloadsPart;
    QStringList stems;
    for (const QString &file : payloads) {
        const QString path = unpacked + QLatin1Char('/') + file;
        const QString name = file.section(QLatin1Char('/'), -1);
        const QString summary = path + QStringLiteral("-summary.json");
        const QJsonObject information =
            readJson(summary).value(QStringLiteral("File information")).toObject();
        const QString original = information.value(QStringLiteral("Original File Name")).toString();
        const int index = original == QStringLiteral("file1.bin") ? 1 : 0;
        QCOMPARE(original, QStringLiteral("file%1.bin").arg(index));
        QCOMPARE(information.value(QStringLiteral("Download Timestamp")).toString(),
                 name.section(QLatin1Char('.'), 0, 0));
        QCOMPARE(readFile(path), attachmentBody(index));
        const QString url = scene.downloadUrl(QStringLiteral("/file%1").arg(index));
        QVERIFY(scene.fileRows(DownloadDescription)
                    .contains(scene.fileRow(url, downloads + name, path)));
        QVERIFY(scene.fileRows(SummaryDescription)
                    .contains(scene.fileRow(url, downloads + name + QStringLiteral("-summary.json"),
                                            summary)));
        stems << name.section(QLatin1Char('.'), 0, 0);
    }
    QVERIFY(stems.constFirst() != stems.constLast());
    QCOMPARE(scene.fileRows(DownloadDescription).size(), 2);
    // The capture's own page save, and the final one its finalisation asks for.
    const QStringList mhtmlRows = scene.fileRows(MhtmlDescription);
    QCOMPARE(mhtmlRows.size(), 2);
    QCOMPARE(mhtmlRows.filter(QStringLiteral("-MHTML-Final.mhtml")).size(), 1);
}

// One of two downloads breaks off: the sequence fails at once, the engine
// hears so, the capture is cancelled and released; the other download, which
// completes later, is not recorded.
void TestQuillonPageSaves::interruptedDownloadFailsTheSequence()
{
    PageSaveScene scene;
    CaptureSession &session = scene.session();
    QVERIFY(session.isValid());
    LocalHttpServer::Response slow = attachment(0);
    slow.chunkDelayMs = 600;
    session.pages().setResponse("/file0", slow);
    // Announces more than it sends, then closes the connection.
    LocalHttpServer::Response broken = attachment(1);
    broken.chunkBytes = 0;
    broken.headers.append(qMakePair(QByteArray("Content-Length"), QByteArray("100000")));
    session.pages().setResponse("/file1", broken);
    QVERIFY(scene.loadDownloadPage({QStringLiteral("/file0"), QStringLiteral("/file1")}));
    const LogCapture log;

    scene.startDownloadingRun();
    QVERIFY(session.waitFor([&log] {
        return countOf(log, QStringLiteral("Evidence download stopped with terminal state 4: "))
               > 0;
    }, 120000));
    QVERIFY(session.waitUntilIdle());
    QVERIFY(scene.engine()->pageShotCancelled());
    QCOMPARE(scene.engine()->endStatus(), Vevovovir::UserCancellation);
    QVERIFY(!scene.quillon()->isBusy());
    QVERIFY(!scene.quillon()->isScreenshot());
    // The slow one completes afterwards; its record would come a second later.
    QVERIFY(session.waitFor([&session] {
        for (const LocalHttpServer::SentResponse &sent : session.pages().sentResponses())
            if (sent.target == "/file0" && sent.complete)
                return true;
        return false;
    }));
    EngineTestSupport::runEventLoop(2000);

    QCOMPARE(countOf(log, QStringLiteral("Evidence download stopped with terminal state")), 1);
    QVERIFY(scene.fileRows(DownloadDescription).isEmpty());
    QCOMPARE(countOf(log, QStringLiteral("download sequesnce")), 0);
    QVERIFY(!scene.quillon()->isBusy());
}

// A download completed while its evidence runs; within the second before it
// is recorded a newer capture takes over: the file is not recorded. Its entry
// does not hold back the sequence of a later evidence: that one's single
// download ends its sequence at once.
void TestQuillonPageSaves::downloadOfAReplacedEvidenceIsNotRecorded()
{
    PageSaveScene scene;
    CaptureSession &session = scene.session();
    QVERIFY(session.isValid());
    session.pages().setResponse("/file0", attachment(0));
    QVERIFY(scene.loadDownloadPage({QStringLiteral("/file0")}));
    Quillon *quillon = scene.quillon();
    const QJSValue newerReady = session.fixture().engine()->evaluate(
        QStringLiteral("(function (ready) {})"));
    const LogCapture log;
    // What the older evidence holds 1500 ms after its download completed,
    // seen from within the engine's wait for it; then the older run is stopped.
    struct Seen
    {
        QString newerId;
        QStringList olderFiles;
        int recordedRows = -1;
        int sequenceLines = -1;
    } seen;
    QString olderId;
    QObject context;
    QObject::connect(
        session.left()->profile(), &QQuickWebEngineProfile::downloadRequested, &context,
        [&](QQuickWebEngineDownloadRequest *request) {
            if (request->isSavePageDownload())
                return;
            QObject::connect(request, &QQuickWebEngineDownloadRequest::stateChanged, &context,
                             [&](QQuickWebEngineDownloadRequest::DownloadState state) {
                if (state != QQuickWebEngineDownloadRequest::DownloadCompleted
                    || !seen.newerId.isEmpty())
                    return;
                quillon->prepareAutoscrollCapture(objectOf(session.left()), QVariant(),
                                                  objectOf(session.grid()), newerReady);
                seen.newerId = scene.evidenceId();
                QTimer::singleShot(1500, &context, [&] {
                    seen.olderFiles = CaptureSession::filesBelow(
                        session.evidenceDirectory() + QLatin1Char('/') + olderId
                        + QStringLiteral("/Downloads"));
                    seen.recordedRows = int(scene.fileRows(DownloadDescription).size());
                    seen.sequenceLines = countOf(log, QStringLiteral("download sequesnce"));
                    scene.engine()->setPageShotCancelled(true);
                });
            });
        });

    olderId = scene.startDownloadingRun();
    QVERIFY(session.waitFor([&seen] { return seen.recordedRows >= 0; }, 120000));
    QVERIFY(session.waitUntilIdle());
    QVERIFY(!seen.newerId.isEmpty() && seen.newerId != olderId);
    QCOMPARE(seen.olderFiles.size(), 1);
    QVERIFY(seen.olderFiles.constFirst().contains(StoredDownloadName));
    QCOMPARE(seen.recordedRows, 0);
    QCOMPARE(seen.sequenceLines, 0);
    QVERIFY(!scene.isFinalised(olderId));
    QVERIFY(scene.fileRows(DownloadDescription).isEmpty());

    const QString laterId = scene.startDownloadingRun();
    QVERIFY(laterId != seen.newerId && laterId != olderId);
    QVERIFY(session.waitFor([&log] {
        return countOf(log, QStringLiteral("download sequesnce finished")) > 0;
    }, 120000));
    QVERIFY(session.waitUntilIdle());
    QCOMPARE(countOf(log, QStringLiteral("download sequesnce continueing")), 0);
    const QStringList rows = scene.fileRows(DownloadDescription);
    QCOMPARE(rows.size(), 1);
    QVERIFY(rows.constFirst().contains(laterId + QStringLiteral("/Downloads/")));
    QVERIFY(scene.isFinalised(laterId));
}

ENGINE_TEST_MAIN(TestQuillonPageSaves)
#include "tst_quillonpagesaves.moc"
