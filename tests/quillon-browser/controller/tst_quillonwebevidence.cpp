/*
 * Drives three kinds of capture over one gallery page on a loopback site, then a screenshot of a
 * social post, and checks the evidence each capture leaves. SiteScene brings up the servers and
 * the session and returns an evidence id per capture; the free functions then inspect the unpacked
 * folder and the custody rows added since a count taken beforehand. The three gallery captures
 * share one session on purpose: the closing checks count the requests across all of them to show
 * that the domain files were fetched once. The social test has a session of its own with WHOIS
 * switched off.
 */
#include "callbackprobe.h"
#include "capturesession.h"
#include "enginetestsupport.h"
#include "localhttpserver.h"
#include "logcapture.h"
#include "platformhosts.h"
#include "sealedproxy.h"
#include "testfiles.h"
#include "threadedhttpserver.h"
#include "videotestsupport.h"

#include "controller/quillon.h"

#include "capture/vevovovir.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "session/sessioninfo.h"

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QCryptographicHash>
#include <QFileInfo>
#include <QHostAddress>
#include <QImage>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QQmlApplicationEngine>
#include <QRegularExpression>
#include <QTest>

#include <memory>

namespace {

// The site answers on port 80 of an address of its own: the domain files are
// asked of the scheme's default port.
const QString SiteAddress = QStringLiteral("127.0.0.31");
// Handed to the program through the environment and expected back as the bearer token of the WHOIS
// request.
const QString Token = QStringLiteral("web-evidence-token-31");
// The service escapes its line ends; the evidence holds them as line feeds.
const QByteArray WhoisAnswer = "Domain Name: 127.0.0.31\\r\\nRegistrar: Loopback Registry\\r\\n";
// Here \n is a real line feed, while the answer above spells out backslash, r, backslash, n as
// four characters. The comparison therefore fails if the escapes are kept or become real carriage
// returns.
const QByteArray WhoisRecord = "Domain Name: 127.0.0.31\nRegistrar: Loopback Registry\n";
const QByteArray Robots = "User-agent: *\nDisallow: /private/\n";
const QByteArray Sitemap = "<?xml version=\"1.0\"?><urlset xmlns=\"http://www.sitemaps.org/"
                           "schemas/sitemap/0.9\"><url><loc>http://127.0.0.31/</loc></url></urlset>";
// Both anchors matter: 12345678-123456789UTC.png matches, but the same name followed by
// -summary.json does not, so summaries are not counted as images. The extension is optional for
// the image served without a file name.
const QRegularExpression StoredImageName(QStringLiteral("^[0-9]{8}-[0-9]{9}UTC(\\.png|\\.jpg)?$"));

// The images are compared as encoded bytes, not as pixels. siteImages() runs once to serve them
// and again to verify them, so the test relies on equal input encoding to equal bytes.
QByteArray imageBytes(const QColor &colour, const char *format)
{
    QImage image(24, 16, QImage::Format_RGB32);
    image.fill(colour);
    QByteArray bytes;
    QBuffer buffer(&bytes);
    // The buffer writes straight into the array returned below; it has to be open before the
    // encoder is given it.
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, format);
    return bytes;
}

struct SiteImage
{
    QByteArray path;
    QString originalName; // as the summary records it
    // Sent as the response header. For /img/ the path says nothing about the format, so only this
    // header and the bytes do.
    QByteArray contentType;
    QByteArray bytes;
};

// Each entry has its own colour, hence its own digest, which lets verifyImages() pair a stored
// file with exactly one entry. Two entries with equal bytes would break that pairing.
QList<SiteImage> siteImages()
{
    return {{"/img/red.png", QStringLiteral("red.png"), "image/png", imageBytes(Qt::red, "PNG")},
            {"/img/photo.jpg", QStringLiteral("photo.jpg"), "image/jpeg",
             imageBytes(Qt::darkGreen, "JPEG")},
            // No file name: stored under the bare stem.
            {"/img/", QStringLiteral("image"), "image/png", imageBytes(Qt::blue, "PNG")}};
}

// A page taller than the view with the images (one of them twice) and a clip.
QByteArray galleryPage()
{
    // Four image tags name three distinct URLs, so three stored files are expected. The first
    // image is pure red on a cream background without margin, which makes red in the view a sign
    // that the images have been painted.
    return "<!doctype html><html><head><meta charset='utf-8'><title>Gallery</title></head>"
           "<body style='margin:0;background:#f6f0d8'>"
           "<img src='/img/red.png' width='120'><img src='/img/photo.jpg' width='120'>"
           "<img src='/img/red.png' width='60'><img src='/img/' width='120'>"
           "<video controls src='/clip.mp4' width='200'></video>"
           "<div style='height:1400px'>Gallery of the loopback site</div></body></html>";
}

// With whois false the social test can demand that no WHOIS row appears; the other collection
// switches stay on in both tests.
QMap<QString, QString> collectingEnvironment(bool whois)
{
    // Image bodies are kept from the captured traffic, which deep collection records.
    return {{QStringLiteral("NORVA_DO_RR"), QStringLiteral("1")},
            {QStringLiteral("NORVA_DUMP_IMAGES"), QStringLiteral("1")},
            {QStringLiteral("NORVA_DUMP_VIDEO"), QStringLiteral("1")},
            {QStringLiteral("NORVA_DOWHOIS"), whois ? QStringLiteral("1") : QStringLiteral("0")},
            {QStringLiteral("NORVA_TOKEN"), Token}};
}

CaptureSession::Options collectingOptions(bool whois)
{
    CaptureSession::Options options;
    options.environment = collectingEnvironment(whois);
    // The page holds a block 1400 pixels high, so it cannot fit a view of 420 and a page shot has
    // to reach beyond the visible part.
    options.viewSize = QSize(380, 420);
    return options;
}

// The video world has an installation of its own; the captured-traffic store,
// which keeps the image bodies, is made from the build's seed database.
bool copySeedDatabase(const QString &fromInstallation)
{
    const QString seed = QDir(fromInstallation).filePath(FirebirdRuntime::SeedFileName);
    // The existence check comes first because QFile::copy refuses to overwrite: without it a seed
    // already in place would be reported as a failure.
    return QFile::exists(FirebirdRuntime::seedDatabasePath())
           || QFile::copy(seed, FirebirdRuntime::seedDatabasePath());
}

QVariant objectOf(QObject *object)
{
    // The capture methods take their grid and view arguments as variants, so object pointers are
    // wrapped here.
    return QVariant::fromValue(object);
}

// Counts exact targets only; the same path with a query string would not be counted.
int requestsFor(const QList<LocalHttpServer::Request> &requests, const QByteArray &target)
{
    int count = 0;
    for (const LocalHttpServer::Request &request : requests)
        count += request.target == target ? 1 : 0;
    return count;
}

// The paths below the folder whose file name matches.
QStringList filesNamed(const QString &folder, const QRegularExpression &name)
{
    QStringList found;
    for (const QString &file : CaptureSession::filesBelow(folder)) {
        // The pattern is tried on the last path component only and may match anywhere in it, so
        // callers add their own anchors.
        if (name.match(QFileInfo(file).fileName()).hasMatch())
            found << folder + QLatin1Char('/') + file;
    }
    return found;
}

// Gives an empty path when nothing matches and also when several files do, so a duplicate counts
// as not found.
QString fileEndingWith(const QString &folder, const QString &suffix)
{
    // Escaping keeps the dot of a suffix such as -Whois.txt literal, and the end anchor leaves out
    // names that merely contain the suffix.
    const QStringList found =
        filesNamed(folder, QRegularExpression(QRegularExpression::escape(suffix) + u'$'));
    return found.size() == 1 ? found.constFirst() : QString();
}

// Broken JSON or an absent section yields an empty object, whose values read as empty strings; the
// caller's comparison then fails instead of the parsing.
QJsonObject fileInformation(const QString &summaryPath)
{
    return QJsonDocument::fromJson(readFile(summaryPath))
        .object()
        .value(QStringLiteral("File information"))
        .toObject();
}

// The names of the entries of an archive as 7-Zip lists them.
QStringList archiveEntries(const QString &archive)
{
    QByteArray output;
    // The -slt switch makes 7-Zip print one property per line, which is what the prefix test below
    // depends on. A failing run gives an empty list.
    if (sevenZip({QStringLiteral("l"), QStringLiteral("-slt"), archive}, &output) != 0)
        return {};
    QStringList names;
    for (const QByteArray &line : output.split('\n')) {
        // "Path = " is seven characters long, hence mid(7); trimming removes a trailing carriage
        // return, and folders are dropped. 7-Zip also prints the archive's own path this way, so
        // look names up in the result rather than counting it.
        if (line.startsWith("Path = "))
            names << QFileInfo(QString::fromUtf8(line.mid(7).trimmed())).fileName();
    }
    return names;
}

QString pdfInfo(const QString &path)
{
    QProcess process;
    process.start(QStringLiteral("pdfinfo"), {path});
    // A tool that cannot be started and one that runs beyond 30 seconds both end here as an empty
    // string, which then fails the caller's A4 check.
    return process.waitForFinished(30000) ? QString::fromUtf8(process.readAllStandardOutput())
                                          : QString();
}

// The site, the WHOIS service and one acquisition with a view on the gallery.
class SiteScene
{
public:
    // The initialisers run in the order the members are declared: the installation path is saved,
    // the video world set up, the seed copied, and only then the session made.
    SiteScene()
        : m_seeded(copySeedDatabase(m_installation))
        , m_session(collectingOptions(true))
    {
        // Evaluation stops at the first failure, so the WHOIS service listens only if everything
        // before it worked. The test learns of a failure through isReady().
        m_ready = m_world.isValid() && m_seeded && m_session.isValid() && m_whois.listen();
        if (!m_ready)
            return;
        m_site.run([this](LocalHttpServer &site) {
            // A refused bind on port 80 leaves false here, and the && at the end of the
            // constructor then skips loading the page.
            m_ready = site.listen(QHostAddress(SiteAddress), 80);
            site.setResponse("/gallery.html", 200, galleryPage(),
                             {{"Content-Type", "text/html; charset=utf-8"}});
            for (const SiteImage &image : siteImages())
                site.setResponse(image.path, 200, image.bytes,
                                 {{"Content-Type", image.contentType}});
            site.setResponse("/clip.mp4", 200, clipBytes(), {{"Content-Type", "video/mp4"}});
            site.setResponse("/robots.txt", 200, Robots, {{"Content-Type", "text/plain"}});
            site.setResponse("/sitemap.xml", 200, Sitemap, {{"Content-Type", "application/xml"}});
        });
        // The answer is registered with the domain query, while the configured page below is the
        // bare /whois. The program has to add the site's host itself to get this answer.
        m_whois.setResponse("/whois?domain=127.0.0.31", 200, WhoisAnswer,
                            {{"Content-Type", "text/plain"}});
        // This is process-wide state, not part of the session, and has to be set before the first
        // capture asks for the record.
        SystemVars::GetInstance()->whoisPage = m_whois.url(QStringLiteral("/whois"));
        m_ready = m_ready && m_session.load(m_session.left(), pageUrl())
                  && CaptureSession::showsColour(m_session.left(), QColor(255, 0, 0));
    }

    bool isReady() const { return m_ready; }
    CaptureSession &session() { return m_session; }
    Quillon *quillon() const { return m_session.quillon(); }
    QList<LocalHttpServer::Request> siteRequests()
    {
        QList<LocalHttpServer::Request> requests;
        // The request list belongs to the server's thread, so it is copied there. Reading the copy
        // straight afterwards relies on run() returning only when the lambda has ended.
        m_site.run([&requests](LocalHttpServer &site) { requests = site.requests(); });
        return requests;
    }
    LocalHttpServer &whois() { return m_whois; }
    static QUrl pageUrl() { return QUrl(QStringLiteral("http://127.0.0.31/gallery.html")); }
    QString evidenceId() { return m_session.fixture().session()->evidenceId(); }

    // Each capture returns its evidence id once its finalisation has ended.
    QString screenshot()
    {
        quillon()->screenshot(objectOf(m_session.grid()), objectOf(m_session.left()), QVariant(),
                              -1);
        return finished();
    }
    // The engine's page shot, which also has yt-dlp download the page's clip.
    QString enginePageshot()
    {
        quillon()->pageshot(objectOf(m_session.left()), QVariant(), objectOf(m_session.grid()), 2,
                            false);
        return finished();
    }
    // The scrolled page shot of the acquisition window: prepared, then scrolled.
    QString autoscrollPageshot()
    {
        // Works in two steps: the preparation must answer through the callback before the
        // scrolling shot starts. An empty id means that the preparation or the finalisation did
        // not succeed.
        Vevovovir *engine = quillon()->vevovovir();
        engine->setAutoScrollParameters(true, false, false, false, false, 0);
        CallbackProbe probe;
        quillon()->prepareAutoscrollCapture(objectOf(m_session.left()), QVariant(),
                                            objectOf(m_session.grid()),
                                            probe.callback(m_session.fixture().engine()));
        // Exactly one answer of true is accepted. A timeout, a false or a second answer ends the
        // capture before any scrolling.
        if (!CaptureSession::waitFor([&probe] { return !probe.answers.isEmpty(); })
            || probe.answers != QList<bool>{true})
            return {};
        engine->fullPageshot(objectOf(m_session.left()), QVariant(), objectOf(m_session.grid()));
        // A page that fits its images is re-measured at its bottom for a while.
        engine->setPageShotRetriesMax(0);
        return finished();
    }

private:
    QString finished()
    {
        // Read before the wait, while the session still stands at the capture just started; the
        // test demands a different id from the next capture.
        const QString id = evidenceId();
        return m_session.waitUntilIdle() ? id : QString();
    }

    // Must stay the first member: it keeps the original installation path from before m_world puts
    // its own in place, and the seed database is copied from there.
    const QString m_installation = FileSystemUtil::InstallDataDir;
    VideoTestWorld m_world;
    bool m_seeded = false;
    // Declared after the world and the seed flag, so it starts with the seed in place and is
    // destroyed before the world it runs in.
    CaptureSession m_session;
    // yt-dlp fetches the page and its clip while the engine's page shot holds
    // this thread.
    ThreadedHttpServer m_site;
    LocalHttpServer m_whois;
    bool m_ready = false;
};

// One file per distinct image URL under a time-stamp stem, with the bytes the
// site sent and a summary naming the original file and the stem.
void verifyImages(const QString &unpacked)
{
    // Equal counts together with exactly one match per digest make the pairing one to one: no
    // image is missing, stored twice or left over.
    const QStringList stored = filesNamed(unpacked, StoredImageName);
    const QList<SiteImage> images = siteImages();
    QCOMPARE(stored.size(), images.size());
    for (const SiteImage &image : images) {
        const QString digest = QString::fromLatin1(
            QCryptographicHash::hash(image.bytes, QCryptographicHash::Sha256).toHex());
        QStringList matching;
        for (const QString &path : stored) {
            if (sha256sum(path) == digest)
                matching << path;
        }
        QVERIFY2(matching.size() == 1, image.path.constData());
        const QString path = matching.constFirst();
        // The summary suffix follows the whole file name, extension included, as in
        // 12345678-123456789UTC.png-summary.json.
        const QJsonObject information = fileInformation(path + QStringLiteral("-summary.json"));
        QCOMPARE(information.value(QStringLiteral("Original File Name")).toString(),
                 image.originalName);
        // The stem is 8 digits, a dash, 9 digits and UTC, which is 8 + 1 + 9 + 3 = 21 characters;
        // cutting there drops the extension if there is one.
        QCOMPARE(information.value(QStringLiteral("Download Timestamp")).toString(),
                 QFileInfo(path).fileName().left(21));
    }
}

// The WHOIS record, robots.txt and sitemap as the services sent them.
void verifyDomainFiles(const QString &unpacked, const QString &id)
{
    // The names carry the evidence id, so a file left under another capture's id would not be
    // found.
    QCOMPARE(readFile(fileEndingWith(unpacked, id + QStringLiteral("-Whois.txt"))), WhoisRecord);
    QCOMPARE(readFile(fileEndingWith(unpacked, id + QStringLiteral("-Robots.txt"))), Robots);
    QCOMPARE(readFile(fileEndingWith(unpacked, id + QStringLiteral("-SiteMap.txt"))), Sitemap);
}

// The A4 PDFs of the page shots: the engine's own, or those bound from the
// strips, each of those with its summary and both custody rows.
void verifyA4Pdfs(const QString &unpacked, const QString &id, const QStringList &rows)
{
    // Accepts both id-Pageshots-A4.pdf and numbered names such as id-Pageshots-A4-1-3.pdf; the end
    // anchor keeps out the summaries next to them.
    const QStringList pdfs = filesNamed(
        unpacked, QRegularExpression(u'^' + QRegularExpression::escape(id + "-Pageshots-A4")
                                     + QStringLiteral("(-[0-9]+-[0-9]+)?\\.pdf$")));
    QVERIFY2(!pdfs.isEmpty(), qPrintable(CaptureSession::filesBelow(unpacked).join(u' ')));
    for (const QString &pdf : pdfs) {
        // pdfinfo adds (A4) after the page size when the dimensions are those of A4, so no sizes
        // need comparing here.
        QVERIFY2(pdfInfo(pdf).contains(QStringLiteral("pts (A4)")), qPrintable(pdfInfo(pdf)));
        const QString name = QFileInfo(pdf).fileName();
        // The unnumbered name is the engine's own PDF, for which only the paper size is checked.
        if (name == id + QStringLiteral("-Pageshots-A4.pdf"))
            continue;
        QVERIFY(QFileInfo::exists(pdf + QStringLiteral("-summary.json")));
        QVERIFY2(rows.contains(name + QStringLiteral(" saved")), qPrintable(rows.join(u'\n')));
        QVERIFY(rows.contains(name + QStringLiteral(" summary saved (JSON)")));
    }
}

// The custody rows a finalisation added, by description.
QStringList descriptionsSince(CaptureSession &session, qsizetype before)
{
    // Relies on rows being appended: with 10 rows before and 13 after, the rows at indexes 10 to
    // 12 are returned.
    return session.custodyDescriptions().mid(before);
}

void verifyCollectionRows(const QStringList &rows)
{
    for (const QString &row : rows)
        QVERIFY2(!row.contains(QStringLiteral("not built yet")), qPrintable(row));
    // Counts are exact and apply to every gallery capture. Domain files fetched earlier must still
    // get their own row in each later evidence.
    QCOMPARE(rows.count(QStringLiteral("Image Resource Saved")), siteImages().size());
    QCOMPARE(rows.count(QStringLiteral("WhoIs saved")), 1);
    QCOMPARE(rows.count(QStringLiteral("Robots saved")), 1);
    QCOMPARE(rows.count(QStringLiteral("SiteMap saved")), 1);
}

} // namespace

// A check in a helper ends only the helper; the test ends with it.
#define STOP_ON_FAILURE                                                                            \
    do {                                                                                           \
        if (QTest::currentTestFailed())                                                            \
            return;                                                                                \
    } while (false)

// QtTest runs initTestCase first and skips the remaining slots if it fails, so both tests can rely
// on the platform hosts and the engine bridge being up.
class TestQuillonWebEvidence : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void capturesOfOneSiteCollectItOnce();
    void socialPostBehindTheSealedNetwork();

private:
    // A member rather than a local, so that it keeps listening after initTestCase has returned;
    // the social test adds its page to it.
    LocalHttpServer m_platform;
};

void TestQuillonWebEvidence::initTestCase()
{
    QVERIFY2(!VideoTestWorld::systemYtDlp().isEmpty(), "yt-dlp is not installed");
    QVERIFY(PlatformHosts::listen(m_platform));
    // The image bodies come through the engine bridge, which attaches to the
    // pages only once it is up.
    QVERIFY(EngineTestSupport::waitForBridge());
}

void TestQuillonWebEvidence::capturesOfOneSiteCollectItOnce()
{
    SiteScene scene;
    QVERIFY(scene.isReady());
    CaptureSession &session = scene.session();
    QVERIFY(session.fixture().sealedProxy());

    // Taken before the capture, so that rows from loading the page or from setting up the session
    // are not mistaken for its results.
    const qsizetype rowsBefore = session.custodyDescriptions().size();
    const QString shotId = scene.screenshot();
    QVERIFY(!shotId.isEmpty());
    const QStringList shotRows = descriptionsSince(session, rowsBefore);
    const QString shot = session.unpackEvidence(shotId);
    QVERIFY2(!shot.isEmpty(), qPrintable(shotRows.join(u'\n')));
    verifyCollectionRows(shotRows);
    STOP_ON_FAILURE;
    verifyImages(shot);
    STOP_ON_FAILURE;
    verifyDomainFiles(shot, shotId);
    STOP_ON_FAILURE;
    // The domain files must be inside the evidence's inner archive as well as loose in the
    // unpacked folder.
    const QStringList archived = archiveEntries(shot + u'/' + shotId + "-archive.zip");
    for (const QString &name : {shotId + "-Whois.txt", shotId + "-Robots.txt",
                                shotId + "-SiteMap.txt"})
        QVERIFY2(archived.contains(name), qPrintable(archived.join(u' ')));

    const qsizetype rowsBeforeVideo = session.custodyDescriptions().size();
    const QString videoShotId = scene.enginePageshot();
    QVERIFY(!videoShotId.isEmpty() && videoShotId != shotId);
    const QStringList videoRows = descriptionsSince(session, rowsBeforeVideo);
    const QString videoShot = session.unpackEvidence(videoShotId);
    QVERIFY2(!videoShot.isEmpty(), qPrintable(videoRows.join(u'\n')));
    verifyCollectionRows(videoRows);
    STOP_ON_FAILURE;
    // The clip is stored under a time-stamp stem too. The end anchor leaves out its summary, whose
    // name goes on after .mp4.
    const QStringList clips =
        filesNamed(videoShot, QRegularExpression(QStringLiteral("UTC\\.mp4$")));
    QCOMPARE(clips.size(), 1);
    // Compared byte for byte with what the site served, so a re-encoded or cut-off clip fails.
    QCOMPARE(readFile(clips.constFirst()), clipBytes());
    QVERIFY(QFileInfo::exists(clips.constFirst() + QStringLiteral("-summary.json")));
    QVERIFY2(videoRows.contains(QStringLiteral("Video downloaded")),
             qPrintable(videoRows.join(u'\n')));
    verifyA4Pdfs(videoShot, videoShotId, videoRows);
    STOP_ON_FAILURE;
    verifyDomainFiles(videoShot, videoShotId);
    STOP_ON_FAILURE;

    const qsizetype rowsBeforeScroll = session.custodyDescriptions().size();
    const QString scrollId = scene.autoscrollPageshot();
    QVERIFY(!scrollId.isEmpty() && scrollId != videoShotId);
    const QStringList scrollRows = descriptionsSince(session, rowsBeforeScroll);
    const QString scroll = session.unpackEvidence(scrollId);
    QVERIFY2(!scroll.isEmpty(), qPrintable(scrollRows.join(u'\n')));
    verifyCollectionRows(scrollRows);
    STOP_ON_FAILURE;
    verifyImages(scroll);
    STOP_ON_FAILURE;
    verifyA4Pdfs(scroll, scrollId, scrollRows);
    STOP_ON_FAILURE;
    QVERIFY2(!filesNamed(scroll, QRegularExpression(QStringLiteral("\\.mhtml$"))).isEmpty(),
             qPrintable(CaptureSession::filesBelow(scroll).join(u' ')));
    QVERIFY(scrollRows.contains(QStringLiteral("Page source saved as MHTML")));

    // Fetched once for the acquisition; every later evidence holds the same bytes.
    verifyDomainFiles(scroll, scrollId);
    STOP_ON_FAILURE;
    // Asked for only after the third capture, so that the counts below cover all three.
    const QList<LocalHttpServer::Request> requests = scene.siteRequests();
    QCOMPARE(requestsFor(requests, "/robots.txt"), 1);
    QCOMPARE(requestsFor(requests, "/sitemap.xml"), 1);
    // Checking the size first also guards constFirst() below, which must not be called on an empty
    // list.
    QCOMPARE(scene.whois().requests().size(), 1);
    QCOMPARE(scene.whois().requests().constFirst().header("Authorization"),
             "Bearer " + Token.toUtf8());
    for (const char *suffix : {"-Whois.txt", "-Robots.txt", "-SiteMap.txt"}) {
        // The first and the last evidence are compared with each other, file by file, under their
        // different ids.
        QCOMPARE(sha256sum(fileEndingWith(scroll, scrollId + suffix)),
                 sha256sum(fileEndingWith(shot, shotId + suffix)));
    }
    // Looks at the whole custody log, including rows that lie outside the slices checked above.
    QVERIFY(!session.custodyDescriptions().join(u'\n').contains(QStringLiteral("not built yet")));
}

void TestQuillonWebEvidence::socialPostBehindTheSealedNetwork()
{
    const QByteArray postPath = "/@someone/video/7234567890123456789";
    m_platform.setResponse(postPath, 200,
                           "<!doctype html><html><head><title>Post of someone</title></head>"
                           "<body style='background:#ff0000'><p>post</p></body></html>",
                           {{"Content-Type", "text/html; charset=utf-8"}});
    // No SiteScene here: the page comes from the platform server, and WHOIS is off.
    CaptureSession session(collectingOptions(false));
    QVERIFY(session.isValid());
    SealedProxy *sealed = session.fixture().sealedProxy();
    QVERIFY(sealed);
    const QUrl post = PlatformHosts::url(QStringLiteral("www.tiktok.com"),
                                         QString::fromLatin1(postPath));
    QVERIFY(session.load(session.left(), post));
    const qsizetype rowsBefore = session.custodyDescriptions().size();

    session.quillon()->screenshot(objectOf(session.grid()), objectOf(session.left()), QVariant(),
                                  -1);
    // Read before the wait for the same reason as in SiteScene::finished().
    const QString id = session.fixture().session()->evidenceId();
    QVERIFY(session.waitUntilIdle());

    const QStringList rows = descriptionsSince(session, rowsBefore);
    const QString unpacked = session.unpackEvidence(id);
    QVERIFY2(!unpacked.isEmpty(), qPrintable(rows.join(u'\n')));
    const QStringList social =
        filesNamed(unpacked, QRegularExpression(QStringLiteral("-social-media-.*\\.json$")));
    QVERIFY2(!social.isEmpty(), qPrintable(CaptureSession::filesBelow(unpacked).join(u' ')));
    // One row per metadata file: a file without a row and a row without a file both fail.
    QCOMPARE(rows.count(QStringLiteral("Social post metadata saved")), social.size());
    QVERIFY(!rows.contains(QStringLiteral("WhoIs saved")));

    // The site's files were asked through the sealed route only, and say so.
    for (const QString &name : {QStringLiteral("Robots"), QStringLiteral("SiteMap")}) {
        const QString text =
            QString::fromUtf8(readFile(fileEndingWith(unpacked, id + u'-' + name + ".txt")));
        // Either opening is accepted because the test does not fix whether the request gets an
        // answer. What it requires is a text that explains the outcome and names the https address
        // asked for.
        QVERIFY2(text.startsWith(QStringLiteral("No document: "))
                     || text.startsWith(QStringLiteral("HTTP status ")),
                 qPrintable(text));
        QVERIFY2(text.contains(QStringLiteral("https://www.tiktok.com/")), qPrintable(text));
    }
    // The proxy must have seen traffic either way: a tunnel to the host if it was let through, or
    // a refusal if it was not. Neither would mean that the requests bypassed it.
    QVERIFY(sealed->tunnelled().contains("www.tiktok.com:443") || !sealed->refused().isEmpty());
}

// Supplies the program's entry point. The moc file is included after it because the Q_OBJECT class
// is defined in this source file, not in a header.
PLATFORM_ENGINE_TEST_MAIN(TestQuillonWebEvidence)

#include "tst_quillonwebevidence.moc"
