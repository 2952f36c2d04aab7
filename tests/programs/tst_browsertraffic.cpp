/*
 * Has the browser program open a page of many resources from a local HTTP server and compares
 * three accounts of the traffic: the server's own list, the HAR file and the captured-traffic
 * store. The markup and the served site are built from the same counts and paths, so they stay in
 * step. The session may be ended only once bodiesStored() finds the program's log caught up with
 * the server; HAR and store are read after the program has exited. Bodies are compared by their
 * SHA-256 digests, not byte by byte.
 */
#include "browserlaunch.h"
#include "embeddedfirebird.h"
#include "harvalidation.h"
#include "localhttpserver.h"
#include "signalwait.h"
#include "startupservices.h"
#include "testfiles.h"

#include <QBuffer>
#include <QColor>
#include <QCryptographicHash>
#include <QImage>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QRegularExpression>
#include <QTest>

#include <algorithm>

#include <csignal>

namespace {

// These counts drive the markup, the served responses and the expected total alike, so changing
// one here is enough.
constexpr int Scripts = 40;
constexpr int Styles = 40;
// png() multiplies the index by 4 for a colour channel, so the highest index, 60, gives 240. More
// than 64 images would leave the range of 0 to 255.
constexpr int Images = 61;
constexpr qint64 UploadBytes = 1024 * 1024;
constexpr qint64 BinaryBytes = 20 * 1024 * 1024;

// path("/s/", 3, ".js") gives "/s/3.js". Page and server both build their addresses with it.
QByteArray path(const char *folder, int index, const char *suffix)
{
    return QByteArray(folder) + QByteArray::number(index) + suffix;
}

// The page's own markup: every resource named in it, the rest fetched by its
// script, which asks for /done once all of them came.
QByteArray pageMarkup()
{
    // An icon given inline keeps the engine from asking for /favicon.ico, a request that would
    // upset the exact count of responses.
    QByteArray head = "<link rel=\"icon\" href=\"data:,\">";
    QByteArray body;
    for (int i = 0; i < Scripts; ++i)
        head += "<script src=\"" + path("/s/", i, ".js") + "\"></script>";
    for (int i = 0; i < Styles; ++i)
        head += "<link rel=\"stylesheet\" href=\"" + path("/c/", i, ".css") + "\">";
    for (int i = 0; i < Images; ++i)
        body += "<img src=\"" + path("/i/", i, ".png") + "\">";
    // Each fetch reads its body to the end before its promise resolves, so /done is asked for only
    // after all of these bodies have arrived. A 404 still resolves, so /missing does not hold it
    // up; a failed connection rejects, and /done is then never requested. The upload's bytes run
    // 3, 10, 17 and so on, wrapping at 256.
    const QByteArray script = "<script>"
        "const upload = new Uint8Array(" + QByteArray::number(UploadBytes) + ");"
        "for (let i = 0; i < upload.length; ++i) upload[i] = (i * 7 + 3) & 255;"
        "const read = (r) => r.arrayBuffer();"
        "Promise.all(["
        "fetch('/gzip.txt').then(read), fetch('/chunked.txt').then(read),"
        "fetch('/hop1').then(read), fetch('/missing').then(read),"
        "fetch('/binary.bin').then(read),"
        "fetch('/upload', {method: 'POST', body: upload}).then(read)"
        "]).then(() => fetch('/done'));"
        "</script>";
    return "<!DOCTYPE html><html><head><title>Many resources</title>" + head + "</head><body>"
           + body + script + "</body></html>";
}

// A picture the engine decodes, of a colour of its own.
QByteArray png(int index)
{
    QImage image(8, 8, QImage::Format_RGB32);
    // Index 0 gives the colour (0, 255, 128) and index 60 gives (240, 15, 128), so no two pictures
    // share a digest.
    image.fill(QColor::fromRgb(index * 4, 255 - index * 4, 128));
    QByteArray bytes;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::WriteOnly);
    image.save(&buffer, "PNG");
    return bytes;
}

// The site: every body distinct, so that an entry names its exchange.
void serveSite(LocalHttpServer &site)
{
    site.setResponse("/page", 200, pageMarkup(), {{"Content-Type", "text/html"}});
    for (int i = 0; i < Scripts; ++i)
        site.setResponse(path("/s/", i, ".js"), 200, "var s" + QByteArray::number(i) + " = 1;",
                         {{"Content-Type", "text/javascript"}});
    for (int i = 0; i < Styles; ++i)
        site.setResponse(path("/c/", i, ".css"), 200,
                         ".c" + QByteArray::number(i) + " { color: red; }",
                         {{"Content-Type", "text/css"}});
    for (int i = 0; i < Images; ++i)
        site.setResponse(path("/i/", i, ".png"), 200, png(i), {{"Content-Type", "image/png"}});
    // Sent compressed, but compared later by the digest of the plain text, so the HAR has to
    // describe the decoded body.
    LocalHttpServer::Response gzip;
    gzip.body = QByteArray("a compressed text, said many times. ").repeated(400);
    gzip.gzip = true;
    gzip.headers = {{"Content-Type", "text/plain"}};
    site.setResponse("/gzip.txt", gzip);
    // The text of 15 bytes repeated 2000 times makes 30000 bytes, which is seven chunks of 4096
    // and a last one of 1328.
    LocalHttpServer::Response chunked;
    chunked.body = QByteArray("a chunked body ").repeated(2000);
    chunked.chunkedEncoding = true;
    chunked.chunkBytes = 4096;
    chunked.headers = {{"Content-Type", "text/plain"}};
    site.setResponse("/chunked.txt", chunked);
    // One fetch of /hop1 leads to three exchanges, 301, 302 and 200, and each must have an entry
    // of its own.
    site.setRedirect("/hop1", QStringLiteral("/hop2"), 301);
    site.setRedirect("/hop2", QStringLiteral("/hop3"), 302);
    site.setResponse("/hop3", 200, "the end of the chain", {{"Content-Type", "text/plain"}});
    site.setResponse("/missing", 404, "no such thing", {{"Content-Type", "text/plain"}});
    LocalHttpServer::Response binary = LocalHttpServer::Response::generated(BinaryBytes, 99);
    binary.headers = {{"Content-Type", "application/octet-stream"}};
    site.setResponse("/binary.bin", binary);
    site.setResponse("/upload", 200, "received", {{"Content-Type", "text/plain"}});
    site.setResponse("/done", 200, "done", {{"Content-Type", "text/plain"}});
}

// The HAR's entries by request URL.
QMultiHash<QString, QJsonObject> entriesByUrl(const QString &harPath)
{
    // A multi-hash keeps several entries for one URL, so an exchange recorded twice is noticed; a
    // plain hash would overwrite the first. A file that is missing or not JSON gives an empty
    // result.
    QMultiHash<QString, QJsonObject> entries;
    const QJsonArray list = QJsonDocument::fromJson(readFile(harPath))
                                .object()
                                .value(QLatin1String("log"))
                                .toObject()
                                .value(QLatin1String("entries"))
                                .toArray();
    for (const QJsonValue &value : list) {
        const QJsonObject entry = value.toObject();
        entries.insert(entry.value(QLatin1String("request")).toObject()
                           .value(QLatin1String("url")).toString(),
                       entry);
    }
    return entries;
}

// The request URLs of the captured-traffic store's rows, one a line.
QStringList storedUrls(const BrowserLaunch &launch)
{
    const QString store = launch.acquisitionFolder() + QLatin1Char('/')
                          + QString::fromLatin1(BrowserLaunch::AcquisitionId)
                          + QStringLiteral("-DB.FDB");
    // The names are in double quotes because Firebird turns unquoted ones into upper case and
    // would not find them.
    const QString script =
        QStringLiteral("CONNECT '%1' USER 'SYSDBA' PASSWORD 'x';\nSET HEADING OFF;\n"
                       "SELECT CAST(\"Request_Url\" AS VARCHAR(2000)) FROM \"RequestResponse\";\n")
            .arg(store);
    QString output;
    // On failure the tool's output becomes the only element, so the caller's size check fails and
    // prints it.
    if (!EmbeddedFirebird::runIsql(script, QProcessEnvironment::systemEnvironment(), &output))
        return {QStringLiteral("isql-fb failed: ") + output};
    // The tool's own lines (a notice on connecting) are no URLs.
    QStringList urls;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        // isql pads a column to its width, and the blanks must go for the exact comparison in
        // compareResponses(). Repeated URLs stay in the list, so a row stored twice counts as two.
        if (line.startsWith(QLatin1String("http")))
            urls << line.trimmed();
    }
    return urls;
}

// The server sent its last answer and the program stored every body it had (its
// log names each end): a body still on its way from the engine is no fault of the
// start, and the session may end.
bool bodiesStored(const LocalHttpServer &site, const BrowserLaunch &launch)
{
    const QList<LocalHttpServer::SentResponse> sent = site.sentResponses();
    // The empty list is ruled out first, since constLast() requires an element.
    if (sent.isEmpty() || sent.constLast().target != "/done")
        return false;
    // Redirects are left out: 301 and 302 divided by 100 give 3, while the 404 gives 4 and counts
    // as a response with a body.
    const qsizetype bodies = std::count_if(sent.cbegin(), sent.cend(), [](const auto &response) {
        return response.status / 100 != 3;
    });
    const QString log = launch.log();
    // Matches only ends marked complete. A body that ended otherwise is not counted, and the
    // caller's wait then runs into its time limit.
    const QRegularExpression stored(
        QStringLiteral("Body capture ended: response body of capture \\d+, \\d+ bytes, complete"));
    // The response count says nothing about the upload, so the end of a request body is asked for
    // as well.
    return log.count(stored) >= bodies
           && log.contains(QStringLiteral("Body capture ended: request body"));
}

// Works on a response's content and on a request's postData alike. A missing digest gives the
// empty string, which equals no real digest and so fails the comparison.
QString sha256Of(const QJsonObject &body)
{
    return body.value(QLatin1String("_sha256")).toString();
}

} // namespace

// A session of the real program on a page of many resources, its initial page:
// every exchange the server had is in the HAR and in the captured-traffic store
// once, with the bodies it sent and received.
class TestBrowserTraffic : public QObject
{
    Q_OBJECT

private slots:
    void initialPageIsCapturedWhole();

private:
    // Each response the site sent is in the HAR and the store once, with its body.
    static void compareResponses(const LocalHttpServer &site,
                                 const QMultiHash<QString, QJsonObject> &entries,
                                 const QStringList &stored);
    // Each upload the site received is the HAR's request body.
    static void compareUploads(const LocalHttpServer &site,
                               const QMultiHash<QString, QJsonObject> &entries);
};

void TestBrowserTraffic::initialPageIsCapturedWhole()
{
    StartupServices services;
    LocalHttpServer site;
    QVERIFY(site.listen());
    serveSite(site);
    // There are two objects named "general": this one sits below "browser" and names the initial
    // page, the other lies directly in the configuration and switches logging on.
    const QJsonObject general{{QStringLiteral("initialpage"), site.url(QStringLiteral("/page"))}};
    const QJsonObject configuration{
        {QStringLiteral("general"), QJsonObject{{QStringLiteral("logEnabled"), true}}},
        {QStringLiteral("browser"), QJsonObject{{QStringLiteral("general"), general}}}};
    BrowserLaunch launch(QStringLiteral(SABLONET_BROWSER_PATH));
    QVERIFY(launch.prepare(services, QJsonDocument(QJsonObject{{QStringLiteral("configuration"),
                                                                configuration}})
                                         .toJson()));
    launch.set(QStringLiteral("NORVA_DO_APPLICATION_NETWORK_HAR"), QStringLiteral("1"));
    launch.set(QStringLiteral("NORVA_DO_DEEP_COOKIES_COLLECTION"), QStringLiteral("1"));
    QVERIFY(launch.start());
    // The wait also ends when the browser exits, so that a crash does not use up the 120 seconds;
    // the second isRunning() then turns that into a failure.
    VERIFY_LAUNCH(SignalWait::polling(
                      [&] { return bodiesStored(site, launch) || !launch.isRunning(); }, 120000,
                      100)
                      && launch.isRunning(),
                  launch);
    // The program is asked to end and waited for before its files are read, so that the HAR and
    // the store are in their final state.
    launch.signal(SIGTERM);
    QCOMPARE(launch.finish(), 0);

    QCOMPARE(HarValidation::errors(QStringLiteral(HAR_VALIDATOR_SCRIPT), launch.har()),
             QString());
    const QMultiHash<QString, QJsonObject> entries = entriesByUrl(launch.har());
    const QList<LocalHttpServer::SentResponse> sent = site.sentResponses();
    // The page, 40 scripts, 40 styles and 61 images, and nine more: gzip, chunked, three hops,
    // missing, binary, upload and done, which makes 151. A new resource in serveSite() that the
    // page requests has to be added here.
    QCOMPARE(sent.size(), 1 + Scripts + Styles + Images + 9);
    const QStringList stored = storedUrls(launch);
    QVERIFY2(stored.size() == sent.size(), qPrintable(stored.join(QLatin1Char('\n')).left(3000)));
    compareResponses(site, entries, stored);
    compareUploads(site, entries);
}

// A failed check returns from this function only. The caller goes on to compareUploads(), and the
// test still counts as failed.
void TestBrowserTraffic::compareResponses(const LocalHttpServer &site,
                                          const QMultiHash<QString, QJsonObject> &entries,
                                          const QStringList &stored)
{
    for (const LocalHttpServer::SentResponse &response : site.sentResponses()) {
        const QString url = site.url(QString::fromLatin1(response.target));
        const QList<QJsonObject> found = entries.values(url);
        QVERIFY2(found.size() == 1, qPrintable(url + QStringLiteral(": %1").arg(found.size())));
        QVERIFY2(stored.count(url) == 1, qPrintable(url));
        const QJsonObject harResponse =
            found.constFirst().value(QLatin1String("response")).toObject();
        QCOMPARE(harResponse.value(QLatin1String("status")).toInt(), response.status);
        // For a redirect only the single entry, the single row and the status are compared, not a
        // body.
        if (response.status / 100 == 3)
            continue;
        const QJsonObject content = harResponse.value(QLatin1String("content")).toObject();
        // Checked before the digest, so that a body cut short is reported by its state and not as
        // a mere mismatch.
        QVERIFY2(content.value(QLatin1String("_captureState")).toString()
                     == QLatin1String("complete"),
                 qPrintable(url + QJsonDocument(content).toJson(QJsonDocument::Compact)));
        QCOMPARE(sha256Of(content), QString::fromLatin1(response.plainSha256.toHex()));
    }
}

void TestBrowserTraffic::compareUploads(const LocalHttpServer &site,
                                        const QMultiHash<QString, QJsonObject> &entries)
{
    for (const LocalHttpServer::Request &request : site.requests()) {
        if (request.method != "POST")
            continue;
        QCOMPARE(request.body.size(), UploadBytes);
        // value() returns one entry even if there were several; that there is exactly one is the
        // concern of compareResponses(). Without an entry, postData is empty and the digest
        // comparison fails.
        const QJsonObject postData = entries.value(site.url(QString::fromLatin1(request.target)))
                                         .value(QLatin1String("request")).toObject()
                                         .value(QLatin1String("postData")).toObject();
        // The expected digest is computed from the bytes the server received, so the HAR is held
        // against what was really sent and not against the script's formula.
        QCOMPARE(sha256Of(postData),
                 QString::fromLatin1(
                     QCryptographicHash::hash(request.body, QCryptographicHash::Sha256).toHex()));
    }
}

// The pages are drawn by the launched program; QImage, used here to make the pictures, needs no
// GUI application.
QTEST_GUILESS_MAIN(TestBrowserTraffic)
#include "tst_browsertraffic.moc"
