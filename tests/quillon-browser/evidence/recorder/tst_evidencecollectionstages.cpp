/*
 * Runs the collection stages of a web evidence and checks what they leave behind: files, database
 * rows, texts shown to the user and log lines. A case scripts the engine's answers, creates a
 * StageRun for the current evidence, calls one stage or the whole sequence on it and compares the
 * results. The session, its counters and its shown texts are shared by the cases, so a test notes
 * the state first and looks at what was added. Database rows are read by evidence id, which keeps
 * the cases apart.
 */
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/domainartifactstages.h"
#include "evidence/recorder/evidencecollectionstages.h"
#include "evidence/recorder/finalizationrun.h"
#include "evidence/recorder/pagecollectionstages.h"
#include "evidence/recorder/socialmetadatastage.h"
#include "capture/preparation/evidencebaseline.h"

#include "controller/quillon.h"

#include "foundation/systemvars.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include "enginetestsupport.h"
#include "finalisation.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "sqlite3program.h"
#include "testfiles.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Images = QList<ImageResource>;

// The collection stages of a web evidence with the real recorder, chain of
// custody and acquisition database, against sites of the test's own on
// loopback addresses of their own (port 80) and a WHOIS service on
// 127.0.0.1. One session; every case finalises an evidence of its own.
class tst_EvidenceCollectionStages : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void imageResources_data();
    void imageResources();
    void emptyImageStops();
    void autoscrollAsksForMhtml();
    void videoImport_data();
    void videoImport();
    void newerCaptureKeepsItsVideoFolder();
    void stoppedCaptureCollectsOnlyDomainArtifacts();
    void domainArtifacts_data();
    void domainArtifacts();
    void secondEvidenceReusesCache();
    void linkedCacheFolderStops();
    void socialMetadata_data();
    void socialMetadata();

private:
    // A run of the current evidence with its outcome.
    struct StageRun
    {
        bool ok = true;
        QString errorText;
        QString userMessage;
        // Declared last and so destroyed first, before the outcome fields it reports into.
        std::unique_ptr<FinalizationRun> run;
    };

    void beginEvidence();
    // The optional function edits the run's context, for example its page URL or capture side,
    // before a stage sees it.
    std::unique_ptr<StageRun> stageRun(const std::function<void(FinalizationContext &)> &adjust
                                       = {});
    // "file type|event type|stored path|SHA-256" of the current evidence's
    // files, oldest first.
    QStringList evidenceRows() const;
    // Gives the path as the database holds it, without the acquisition folder in front.
    QString stored(const QString &path) const;
    // Answers the WHOIS request for the host with the record.
    void serveWhois(const QString &host, const QByteArray &record);

    std::unique_ptr<Finalisation> m_session;
    LocalHttpServer m_whois;
    int m_evidenceNumber = 0;
};

namespace {

const QByteArray Robots = "User-agent: *\nDisallow: /private/\n";
const QByteArray Sitemap = "<?xml version=\"1.0\"?>\n<urlset><url><loc>/a</loc></url></urlset>\n";

ImageResource image(const QString &url, const QByteArray &body)
{
    // The type stays image/png even for the .gif row, whose saved file still has to end in .gif:
    // the ending comes from the URL.
    return {body, QStringLiteral("image/png"), QUrl(url)};
}

QJsonObject readJson(const QString &path)
{
    return QJsonDocument::fromJson(readFile(path)).object();
}

QString sha256Of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// A site on port 80 of a loopback address of its own, with its robots.txt
// and sitemap.
std::unique_ptr<LocalHttpServer> siteOn(const QString &address)
{
    // Returns null when the address cannot be bound, for instance without permission for port 80,
    // so callers check the result. The server stops with the returned object, which therefore has
    // to outlive the stage.
    auto site = std::make_unique<LocalHttpServer>();
    if (!site->listen(QHostAddress(address), 80))
        return nullptr;
    site->setResponse("/robots.txt", 200, Robots, {{"Content-Type", "text/plain"}});
    site->setResponse("/sitemap.xml", 200, Sitemap, {{"Content-Type", "application/xml"}});
    return site;
}

QStringList targetsOf(const LocalHttpServer &server)
{
    QStringList targets;
    // Targets are listed as the server recorded them, repeats included, so a comparison shows
    // order and number of requests.
    for (const LocalHttpServer::Request &request : server.requests())
        targets << QString::fromLatin1(request.target);
    return targets;
}

// One side's social post evaluation whose record has the status and the
// diagnostic codes.
SocialPostCapture::Evaluation socialEvaluation(const QString &status,
                                               const QStringList &diagnostics)
{
    const QString url = QStringLiteral("https://www.tiktok.com/@left/video/7234567890123456789");
    QJsonArray codes;
    for (const QString &code : diagnostics)
        codes.append(QJsonObject{{QStringLiteral("code"), code}});
    const auto field = [](const char *fieldStatus) {
        return QJsonObject{{QStringLiteral("status"), QString::fromLatin1(fieldStatus)}};
    };
    // Two fields are found and one is not, which is where foundFields=2 in the expected log line
    // comes from.
    const QJsonObject fields{{QStringLiteral("author"), field("found")},
                             {QStringLiteral("caption"), field("found")},
                             {QStringLiteral("views"), field("not_found")}};
    const QJsonObject snapshot{{QStringLiteral("url"), url},
                               {QStringLiteral("captureStatus"), QStringLiteral("captured")},
                               {QStringLiteral("scripts"), QJsonArray()}};
    const QJsonObject metadata{{QStringLiteral("platform"), QStringLiteral("tiktok")},
                               {QStringLiteral("status"), status},
                               {QStringLiteral("ruleVersion"), QStringLiteral("3.1.0.7")},
                               {QStringLiteral("fields"), fields},
                               {QStringLiteral("diagnostics"), codes},
                               {QStringLiteral("side"), QStringLiteral("left")}};
    // The order matters: the page snapshot first, then the metadata record.
    return {snapshot, metadata};
}

} // namespace

void tst_EvidenceCollectionStages::initTestCase()
{
    m_session = std::make_unique<Finalisation>(
        QuillonFixture::Kind::Web, QMap<QString, QString>{{QStringLiteral("NORVA_DUMP_VIDEO"),
                                                           QStringLiteral("1")},
                                                          {QStringLiteral("NORVA_DOWHOIS"),
                                                           QStringLiteral("1")}});
    QVERIFY(m_session->open());
    QVERIFY(m_whois.listen());
    // SystemVars is a singleton, so setting the page once here sends the lookups of later cases to
    // the local server.
    SystemVars::GetInstance()->whoisPage = m_whois.url(QStringLiteral("/whois"));
}

// Each case starts a new evidence without images; videos import at once.
void tst_EvidenceCollectionStages::init()
{
    beginEvidence();
    // The scripted answers belong to the shared session and would otherwise carry over from the
    // previous case.
    m_session->scripted().setImageResources({});
    m_session->scripted().setVideoImportResult(true);
}

void tst_EvidenceCollectionStages::beginEvidence()
{
    // The counter makes each id unique: the seventh evidence becomes E-20261217-091607000UTC,
    // padded to two digits so that the ids keep one length.
    ++m_evidenceNumber;
    const QString id = QStringLiteral("E-20261217-0916%1").arg(m_evidenceNumber, 2, 10,
                                                               QLatin1Char('0'))
                       + QStringLiteral("000UTC");
    QVERIFY(m_session->beginEvidence(id));
}

std::unique_ptr<tst_EvidenceCollectionStages::StageRun>
tst_EvidenceCollectionStages::stageRun(const std::function<void(FinalizationContext &)> &adjust)
{
    // The stages write to these three fields long after run() has returned. They live in a heap
    // object, so their addresses stay valid when the pointer is handed to the test.
    auto stage = std::make_unique<StageRun>();
    stage->run = m_session->run(stage->ok, stage->errorText, stage->userMessage, adjust);
    return stage;
}

QStringList tst_EvidenceCollectionStages::evidenceRows() const
{
    // Reads the database with the separate sqlite3 program, not through the recorder. Each row
    // arrives as one text, and the tests take it apart with section(): 0 and 1 are the types, 2
    // the path, 3 the hash. The id is the session's current one, so after another beginEvidence()
    // the query shows the newer evidence.
    return runSqlite3(m_session->fixture().databasePath(),
                      QStringLiteral("SELECT Type || '|' || Parent_Type || '|' || FilePath || '|' "
                                     "|| SHA2_256 FROM Evidence WHERE Evidence_ID = '%1' "
                                     "ORDER BY ID")
                          .arg(m_session->fixture().session()->evidenceId()));
}

QString tst_EvidenceCollectionStages::stored(const QString &path) const
{
    // remove() changes the string it is called on, so it works on a copy.
    return QString(path).remove(m_session->storage().AcquisitionDirecotry());
}

void tst_EvidenceCollectionStages::serveWhois(const QString &host, const QByteArray &record)
{
    // The host is part of the request target, so a lookup for another host does not receive this
    // record.
    m_whois.setResponse("/whois?domain=" + host.toLatin1(), 200, record,
                        {{"Content-Type", "text/plain"}});
}

void tst_EvidenceCollectionStages::imageResources_data()
{
    QTest::addColumn<Images>("given");
    // Per saved file: the original name and the file name's ending after the stem.
    QTest::addColumn<QStringList>("originalNames");
    QTest::addColumn<QStringList>("endings");
    QTest::addColumn<QList<QByteArray>>("bodies");
    const QString url = QStringLiteral("http://127.0.0.21/img/logo.png");
    // The first body wins; the second image of the same URL is dropped, not saved under another
    // name.
    QTest::newRow("the same URL twice")
        << Images{image(url, "first"), image(url, "second")} << QStringList{"logo.png"}
        << QStringList{".png"} << QList<QByteArray>{"first"};
    // Distinctness goes by the exact text, so these are two files, and each ending keeps the case
    // of its URL.
    QTest::newRow("URLs differing in case")
        << Images{image(url, "lower"), image(QStringLiteral("http://127.0.0.21/img/Logo.PNG"),
                                             "upper")}
        << QStringList{"logo.png", "Logo.PNG"} << QStringList{".png", ".PNG"}
        << QList<QByteArray>{"lower", "upper"};
    // Without a name in the path the original name falls back to "image" and the saved file has no
    // ending.
    QTest::newRow("no file name")
        << Images{image(QStringLiteral("http://127.0.0.21/"), "bare")} << QStringList{"image"}
        << QStringList{""} << QList<QByteArray>{"bare"};
    // The name is percent-decoded and the query is left out, so a%20b.gif?size=2 becomes "a
    // b.gif".
    QTest::newRow("encoded file name")
        << Images{image(QStringLiteral("http://127.0.0.21/a%20b.gif?size=2"), "gif")}
        << QStringList{"a b.gif"} << QStringList{".gif"} << QList<QByteArray>{"gif"};
}

// One file per distinct URL text with its summary and its event; the file
// holds the body as the interceptor kept it.
void tst_EvidenceCollectionStages::imageResources()
{
    QFETCH(Images, given);
    QFETCH(QStringList, originalNames);
    QFETCH(QStringList, endings);
    QFETCH(QList<QByteArray>, bodies);
    m_session->scripted().setImageResources(given);
    const std::unique_ptr<StageRun> stage = stageRun();

    QVERIFY(saveImageResources(*stage->run));

    QVERIFY(stage->ok);
    const QStringList rows = evidenceRows();
    QCOMPARE(rows.size(), bodies.size());
    const QString folder = m_session->storage().EvidenceDirectory() + QStringLiteral("/Downloads");
    for (qsizetype i = 0; i < rows.size(); ++i) {
        // The database path is relative, so the acquisition folder goes back in front before the
        // file is opened.
        const QString path = m_session->storage().AcquisitionDirecotry()
                             + rows.at(i).section(QLatin1Char('|'), 2, 2);
        QCOMPARE(QFileInfo(path).absolutePath(), folder);
        // The first 21 characters are the stem, which the summary repeats as the download
        // timestamp; a logo.png is therefore saved as the stem plus ".png", and its original name
        // survives in the summary alone.
        const QString stem = QFileInfo(path).fileName().left(21);
        QCOMPARE(QFileInfo(path).fileName(), stem + endings.at(i));
        QCOMPARE(rows.at(i),
                 QStringLiteral("FileDownloadAsPartOfEvidence|FileDownloadAsPartOfEvidence|%1|%2")
                     .arg(stored(path), sha256Of(bodies.at(i))));
        // The row was compared with the expected body above; hashing the file on disk with a
        // separate helper ties the stored bytes to the same value.
        QCOMPARE(sha256sum(path), sha256Of(bodies.at(i)));
        const QJsonObject info = readJson(path + QStringLiteral("-summary.json"))
                                     .value(QStringLiteral("File information"))
                                     .toObject();
        QCOMPARE(info.value(QStringLiteral("Original File Name")).toString(), originalNames.at(i));
        QCOMPARE(info.value(QStringLiteral("Download Timestamp")).toString(), stem);
    }
    QCOMPARE(m_session->listedDescriptions().mid(0, rows.size()),
             QStringList(rows.size(), QStringLiteral("Image Resource Saved")));
}

// An empty body writes an empty file: the stage stops, and records nothing.
void tst_EvidenceCollectionStages::emptyImageStops()
{
    m_session->scripted().setImageResources(
        {image(QStringLiteral("http://127.0.0.21/empty.png"), QByteArray())});
    const std::unique_ptr<StageRun> stage = stageRun();
    // Capturing starts after the run was created, so the messages found below come from the stage.
    LogCapture log;

    QVERIFY(!saveImageResources(*stage->run));

    QVERIFY(!stage->ok);
    QCOMPARE(stage->errorText, finalizationStopText(QStringLiteral("image resource files")));
    QVERIFY(!log.messagesContaining(QStringLiteral("image resource")).isEmpty());
    // The stop comes before the recording, so the evidence must not list a file that holds
    // nothing.
    QCOMPARE(evidenceRows(), QStringList());
}

// An autoscroll page source that ended normally asks the engine for the
// page's MHTML (no view here: the request comes back at once) and goes on.
void tst_EvidenceCollectionStages::autoscrollAsksForMhtml()
{
    const std::unique_ptr<StageRun> stage = stageRun([](FinalizationContext &context) {
        context.type = Enums::EvidenceType::AutoScrollPageSource;
    });
    const qsizetype shown = m_session->busyTexts().size();

    // Starts as true so that the check below proves the stages set it to false.
    bool endedForRepeat = true;
    QVERIFY(runEvidenceCollectionStages(*stage->run, &endedForRepeat));

    QVERIFY(stage->ok);
    QVERIFY(!endedForRepeat);
    // Only texts shown since the mark count. The MHTML request has to come before the image dump,
    // and splitting to PDF is the last step announced.
    const QStringList texts = m_session->busyTexts().mid(shown);
    QCOMPARE(texts.mid(0, 2), QStringList({QStringLiteral("MSHTML..."),
                                           QStringLiteral("Dump\nImages...")}));
    QCOMPARE(texts.last(), QStringLiteral("Splitting\nto PDF..."));
}

void tst_EvidenceCollectionStages::videoImport_data()
{
    QTest::addColumn<bool>("imported");
    QTest::newRow("imported") << true;
    QTest::newRow("import failed") << false;
}

// The controller's video import runs once; when it fails, the stop names
// the downloaded video.
void tst_EvidenceCollectionStages::videoImport()
{
    QFETCH(bool, imported);
    m_session->scripted().setVideoImportResult(imported);
    // The counter runs on across the cases, so one import shows as an increase by one and not as a
    // total.
    const int before = m_session->scripted().videoImports();
    const std::unique_ptr<StageRun> stage = stageRun();

    QCOMPARE(collectDownloadedVideos(*stage->run), imported);

    QCOMPARE(m_session->scripted().videoImports(), before + 1);
    QCOMPARE(stage->ok, imported);
    // A successful import must leave the error text empty; a failed one sets the same stop text as
    // the other stages, with its own subject.
    QCOMPARE(stage->errorText,
             imported ? QString() : finalizationStopText(QStringLiteral("downloaded video")));
    QVERIFY(m_session->busyTexts().contains(QStringLiteral("Dump\nVideo/...")));
}

// The controller imports the video folder of its current evidence: once a
// newer capture holds the session, the run asks for no import and stops with
// its reason rather than seal without its videos.
void tst_EvidenceCollectionStages::newerCaptureKeepsItsVideoFolder()
{
    const std::unique_ptr<StageRun> stage = stageRun();
    const int before = m_session->scripted().videoImports();
    // The order is what the case is about: the run belongs to the first evidence, and only then
    // does the session move on, so the two ids differ when the import is asked for.
    beginEvidence();

    QVERIFY(!collectDownloadedVideos(*stage->run));

    // No import may be requested at all, since the controller would take the newer capture's
    // folder.
    QCOMPARE(m_session->scripted().videoImports(), before);
    QVERIFY(!stage->ok);
    QVERIFY2(stage->errorText.startsWith(QStringLiteral(
                 "Evidence finalization stopped because a newer capture took the session over")),
             qPrintable(stage->errorText));
    QCOMPARE(m_session->busyTexts().constLast(),
             QStringLiteral("Video import failed. Existing evidence artifacts were preserved."));
}

// A capture stopped with a reason takes no image list and imports no video,
// but still collects the domain artifacts (nothing listens on the page's
// port 80: robots and sitemap are labelled).
void tst_EvidenceCollectionStages::stoppedCaptureCollectsOnlyDomainArtifacts()
{
    // An image is on offer, so the unchanged request counter further down shows that the list was
    // not fetched, rather than that it was empty.
    m_session->scripted().setImageResources(
        {image(QStringLiteral("http://127.0.0.26/a.png"), "a")});
    const int images = m_session->scripted().imageRequests();
    const int videos = m_session->scripted().videoImports();
    // The doubled backslashes put the four characters \r\n into the reply as text. The saved file
    // has to hold one real line feed in their place.
    serveWhois(QStringLiteral("127.0.0.26"), "Domain Name: 127.0.0.26\\r\\n");
    const std::unique_ptr<StageRun> stage = stageRun([](FinalizationContext &context) {
        context.captureStopped = true;
        context.texts.url = QStringLiteral("http://127.0.0.26/stopped");
    });

    bool endedForRepeat = true;
    QVERIFY(runEvidenceCollectionStages(*stage->run, &endedForRepeat));

    QVERIFY(stage->ok);
    QCOMPARE(m_session->scripted().imageRequests(), images);
    QCOMPARE(m_session->scripted().videoImports(), videos);
    // Keeping sections 0 and 1 compares the kinds of row and their order, without paths and
    // hashes.
    QStringList types;
    for (const QString &row : evidenceRows())
        types << row.section(QLatin1Char('|'), 0, 1);
    QCOMPARE(types, QStringList({"WhoIs|WhoIs", "Robots|Robots", "Sitemap|Sitemap"}));
    QCOMPARE(readFile(m_session->storage().EvidenceFullFilePath(QStringLiteral("Whois"),
                                                                Enums::SideTypes::NoSide)),
             QByteArray("Domain Name: 127.0.0.26\n"));
    // A document that could not be fetched still becomes a file and a row, whose text opens with
    // this label, so its absence is on record.
    QVERIFY(readFile(m_session->storage().EvidenceFullFilePath(QStringLiteral("Robots"),
                                                               Enums::SideTypes::NoSide))
                .startsWith("No document: "));
}

void tst_EvidenceCollectionStages::domainArtifacts_data()
{
    QTest::addColumn<QString>("address");
    QTest::addColumn<QString>("url");
    QTest::addColumn<QString>("splitUrl");
    QTest::addColumn<int>("side");
    // The server listens on port 80, so the 8080 of the page URL must not be carried over to the
    // robots and sitemap requests, nor its query.
    QTest::newRow("page with port and query")
        << "127.0.0.21" << "http://127.0.0.21:8080/page?q=1" << "" << int(Enums::SideTypes::NoSide);
    QTest::newRow("right side takes the split page")
        << "127.0.0.22" << "http://127.0.0.29/left" << "http://127.0.0.22/right"
        << int(Enums::SideTypes::Right);
    QTest::newRow("left side keeps its page")
        << "127.0.0.27" << "http://127.0.0.27/left" << "http://127.0.0.29/right"
        << int(Enums::SideTypes::Left);
    // The blob prefix is stripped whatever its case, and the host comes from the address behind
    // it.
    QTest::newRow("blob page") << "127.0.0.23" << "BLOB:http://127.0.0.23/9f1c-44" << ""
                               << int(Enums::SideTypes::NoSide);
}

// The three documents of the page's site, byte for byte, each recorded with
// its event; the side names the files.
void tst_EvidenceCollectionStages::domainArtifacts()
{
    QFETCH(QString, address);
    QFETCH(QString, url);
    QFETCH(QString, splitUrl);
    QFETCH(int, side);
    // Held until the end of the case, because the stage fetches from it and its request list is
    // read afterwards.
    const std::unique_ptr<LocalHttpServer> site = siteOn(address);
    QVERIFY(site);
    serveWhois(address, "Domain Name: " + address.toLatin1() + "\\r\\nRegistrar: Loopback\\r\\n");
    const std::unique_ptr<StageRun> stage = stageRun([&](FinalizationContext &context) {
        context.texts.url = url;
        context.texts.splitUrl = splitUrl;
        context.captureSide = side;
    });
    LogCapture log;

    QVERIFY(runDomainArtifactStages(*stage->run));

    QVERIFY(stage->ok);
    // One request for each document, robots first; a repeated fetch would lengthen the list.
    QCOMPARE(targetsOf(*site), QStringList({"/robots.txt", "/sitemap.xml"}));
    const QByteArray whois = "Domain Name: " + address.toLatin1() + "\nRegistrar: Loopback\n";
    // Each entry gives file type, event type and file name. The names differ in case from the
    // types, Whois against WhoIs and SiteMap against Sitemap, so they are spelled out.
    const QList<std::pair<QString, QByteArray>> expected = {
        {QStringLiteral("WhoIs|WhoIs|Whois"), whois},
        {QStringLiteral("Robots|Robots|Robots"), Robots},
        {QStringLiteral("Sitemap|Sitemap|SiteMap"), Sitemap}};
    const QStringList rows = evidenceRows();
    QCOMPARE(rows.size(), expected.size());
    for (qsizetype i = 0; i < rows.size(); ++i) {
        const QString name = expected.at(i).first.section(QLatin1Char('|'), 2);
        const QString path =
            m_session->storage().EvidenceFullFilePath(name, Enums::SideTypes(side));
        // Holds in both directions: the right side must have the suffix, and the other sides must
        // not.
        QCOMPARE(path.endsWith(QStringLiteral("-Right.txt")),
                 side == int(Enums::SideTypes::Right));
        QCOMPARE(readFile(path), expected.at(i).second);
        QCOMPARE(rows.at(i), QStringLiteral("%1|%2|%3")
                                 .arg(expected.at(i).first.section(QLatin1Char('|'), 0, 1),
                                      stored(path), sha256Of(expected.at(i).second)));
    }
    // The list shows the newest entry first, so the order is the reverse of the database rows.
    QCOMPARE(m_session->listedDescriptions().mid(0, 3),
             QStringList({"SiteMap saved", "Robots saved", "WhoIs saved"}));
    for (const char *label : {"WHOIS", "robots", "sitemap"})
        QCOMPARE(log.messagesContaining(
                        QStringLiteral("Domain artifact %1 fetched for %2")
                            .arg(QString::fromLatin1(label), address))
                     .size(),
                 1);
}

// A later evidence of the same site copies the cached documents: no request
// reaches the site or the WHOIS service again.
void tst_EvidenceCollectionStages::secondEvidenceReusesCache()
{
    const QString address = QStringLiteral("127.0.0.24");
    const std::unique_ptr<LocalHttpServer> site = siteOn(address);
    QVERIFY(site);
    serveWhois(address, "Domain Name: 127.0.0.24\\r\\n");
    const auto onSite = [](FinalizationContext &context) {
        context.texts.url = QStringLiteral("http://127.0.0.24/first");
    };
    // The temporary StageRun lives until the end of the statement, which is long enough for the
    // stage to finish.
    QVERIFY(runDomainArtifactStages(*stageRun(onSite)->run));
    const QStringList firstFiles = evidenceRows();
    // The WHOIS server is shared by the cases, so its count is noted here; the site is new to this
    // case and its full list can be compared.
    const qsizetype whoisRequests = m_whois.requests().size();
    beginEvidence();
    const std::unique_ptr<StageRun> second = stageRun([](FinalizationContext &context) {
        // Scheme and path differ from the first page and only the host is the same, so the cache
        // has to be found by host.
        context.texts.url = QStringLiteral("https://127.0.0.24/second");
    });
    LogCapture log;

    QVERIFY(runDomainArtifactStages(*second->run));

    QCOMPARE(targetsOf(*site), QStringList({"/robots.txt", "/sitemap.xml"}));
    QCOMPARE(m_whois.requests().size(), whoisRequests);
    const QStringList secondFiles = evidenceRows();
    QCOMPARE(secondFiles.size(), firstFiles.size());
    // Only the hashes are compared, since each evidence stores its copies under paths of its own.
    for (qsizetype i = 0; i < secondFiles.size(); ++i)
        QCOMPARE(secondFiles.at(i).section(QLatin1Char('|'), 3),
                 firstFiles.at(i).section(QLatin1Char('|'), 3));
    // One line each for WHOIS, robots and sitemap.
    QCOMPARE(log.messagesContaining(QStringLiteral(" reused for 127.0.0.24 ")).size(), 3);
}

// A symbolic link at the site's cache folder is not followed: the
// finalisation stops with the domain-artifact texts, the investigator is
// told, and nothing reaches the link's target.
void tst_EvidenceCollectionStages::linkedCacheFolderStops()
{
    const QString domainFolder =
        m_session->storage().AcquisitionDirecotry() + QStringLiteral("/temp/domain");
    QVERIFY(QDir().mkpath(domainFolder));
    QTemporaryDir elsewhere;
    QVERIFY(elsewhere.isValid());
    // The cache keeps one folder per host, so a link with the host's name stands exactly where the
    // stage would write.
    const QString link = domainFolder + QStringLiteral("/127.0.0.25");
    QVERIFY(QFile::link(elsewhere.path(), link));
    // This case goes through the whole finalisation and not a single stage, so the page URL
    // arrives through a stored baseline, which is tied to the evidence by its id and has to be
    // stored before finalize() is called.
    const QString id = m_session->fixture().session()->evidenceId();
    BaselineSide left;
    left.side = QStringLiteral("left");
    left.url = QUrl(QStringLiteral("http://127.0.0.25/page"));
    m_session->evidence().StoreEvidenceBaseline(preparedBaseline(id, {left}));
    // Marks the messages shown so far, so that the single one expected below is from this
    // finalisation.
    const qsizetype shown = m_session->messages().size();
    LogCapture log;

    QVERIFY(!m_session->finalize());

    const QStringList stops = log.messagesContaining(
        QStringLiteral("Evidence finalization stopped because the WHOIS domain artifact could "
                       "not be saved: "));
    QCOMPARE(stops.size(), 2); // the stage's line and the finalisation's
    // The reason is checked in the middle and the closing sentence at the end, leaving the path
    // between them open.
    QVERIFY2(stops.first().contains(QStringLiteral("Unsafe or invalid directory: ")),
             qPrintable(stops.first()));
    QVERIFY(stops.first().endsWith(QStringLiteral(". Existing evidence artifacts were "
                                                  "preserved.")));
    const QStringList messages = m_session->messages().mid(shown);
    QCOMPARE(messages.size(), 1);
    QVERIFY2(messages.first().startsWith(QStringLiteral("Domain information could not be saved: "
                                                        "Unsafe or invalid directory: ")),
             qPrintable(messages.first()));
    QCOMPARE(m_session->busyTexts().last(),
             QStringLiteral("Domain information could not be saved. Existing evidence "
                            "artifacts were preserved."));
    // Hidden entries are listed too, so a file with a leading dot would also be noticed in the
    // link's target.
    QCOMPARE(QDir(elsewhere.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot
                                              | QDir::Hidden),
             QStringList());
    // The stop has to leave neither a row nor an archive, or the evidence would look sealed
    // without its domain documents.
    QCOMPARE(evidenceRows(), QStringList());
    QVERIFY(!QFileInfo::exists(m_session->storage().EvidenceArchive()));
}

void tst_EvidenceCollectionStages::socialMetadata_data()
{
    QTest::addColumn<QString>("status");
    QTest::addColumn<QStringList>("diagnostics");
    QTest::addColumn<bool>("warning");
    QTest::newRow("matched") << "matched" << QStringList() << false;
    // A missing field is ordinary on real pages and stays at information level.
    QTest::newRow("partial, a harmless diagnostic")
        << "partial" << QStringList{"field_missing"} << false;
    QTest::newRow("unsupported") << "unsupported" << QStringList() << false;
    QTest::newRow("unknown status") << "exploded" << QStringList() << true;
    // The diagnostic outweighs the status: a matched record still warns when the script's shape
    // was not recognised.
    QTest::newRow("script shape") << "matched" << QStringList{"script_shape"} << true;
    // One serious code among harmless ones is enough for a warning.
    QTest::newRow("malformed segment")
        << "not_found" << QStringList{"field_missing", "segment_malformed"} << true;
}

// The baseline's social records become files with their events, and each
// record is logged as information unless its status is unknown or a
// diagnostic says the page was not understood.
void tst_EvidenceCollectionStages::socialMetadata()
{
    QFETCH(QString, status);
    QFETCH(QStringList, diagnostics);
    QFETCH(bool, warning);
    auto baseline = QSharedPointer<EvidenceBaseline>::create();
    // The baseline carries the current evidence's id, as one prepared for this capture would.
    baseline->evidenceId = m_session->fixture().session()->evidenceId();
    baseline->socialRules.rules = QJsonObject{{QStringLiteral("version"),
                                               QStringLiteral("3.1.0.7")}};
    baseline->socialRules.status = QStringLiteral("valid");
    baseline->socialRecords = {socialEvaluation(status, diagnostics)};
    const std::unique_ptr<StageRun> stage = stageRun(
        [&baseline](FinalizationContext &context) { context.baseline = baseline; });
    // Has to be set before the stage runs. Qt Test fails the case if no message with this exact
    // text and level arrives, so the call checks the log level as well as silencing the line.
    QTest::ignoreMessage(warning ? QtWarningMsg : QtInfoMsg,
                         qPrintable(QStringLiteral("Social metadata: platform=tiktok status=%1 "
                                                   "rules=3.1.0.7 foundFields=2")
                                        .arg(status)));

    QVERIFY(saveSocialMetadata(*stage->run));

    QVERIFY(stage->ok);
    // A reference into the run, valid as long as the stage object lives.
    const QJsonArray &records = stage->run->socialRecords;
    QCOMPARE(records.size(), 1);
    QCOMPARE(records.first().toObject().value(QStringLiteral("status")).toString(), status);
    const QStringList rows = evidenceRows();
    QCOMPARE(rows.size(), 2); // the side's snapshot and the metadata document
    const QString folder = m_session->storage().EvidenceDirectory();
    for (const QString &row : rows) {
        QCOMPARE(row.section(QLatin1Char('|'), 0, 1), QStringLiteral("Summary|Summary"));
        const QString path = m_session->storage().AcquisitionDirecotry()
                             + row.section(QLatin1Char('|'), 2, 2);
        // Both files belong in the evidence's social-metadata subfolder; the path is printed if
        // one lands elsewhere.
        QVERIFY2(path.startsWith(folder + QStringLiteral("/social-metadata/")), qPrintable(path));
        // The recorded hash has to match the file as it now stands, so a write after the recording
        // would show up here.
        QCOMPARE(sha256sum(path), row.section(QLatin1Char('|'), 3));
    }
    QCOMPARE(m_session->listedDescriptions().mid(0, 2),
             QStringList(2, QStringLiteral("Social post metadata saved")));
}

ENGINE_TEST_MAIN(tst_EvidenceCollectionStages)
#include "tst_evidencecollectionstages.moc"
