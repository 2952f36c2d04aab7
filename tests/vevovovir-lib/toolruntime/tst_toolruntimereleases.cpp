/*
 * Checks how UnixToolRuntime names release assets, reads checksum lists, downloads files and looks
 * up the latest video and Tor releases, all against local servers instead of the real publishers.
 * Qt Test runs init and cleanup around each data row, so a row starts with a fresh
 * ToolReleaseServer whose request log is empty. A lookup test first publishes a complete, working
 * release, then may replace a single answer, runs the lookup through runtimeFailure and compares
 * the message. Many tests also read the server's request log, since which requests were made, and
 * in what order, is part of the tested behaviour.
 */
#include "toolruntime/unixtoolruntime.h"

#include "signalwait.h"
#include "toolreleaseserver.h"
#include "toolruntimefolder.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Response = LocalHttpServer::Response;
// Lets Response travel through the QVariant-based test tables as a column type. It has to stand at
// global scope, outside the unnamed namespace, because the macro specialises a global Qt template.
Q_DECLARE_METATYPE(LocalHttpServer::Response)

namespace {

// Four numbers, unlike the three-number tag of Deno below, so the tests notice if the last part
// gets lost on the way into the version or the URL.
const QString YtDlpTag = QStringLiteral("2025.06.30.1");
const QString DenoTag = QStringLiteral("v2.3.1");
// The whole message of a transfer stopped for its size. Some tests compare it exactly and others
// only as a prefix.
const QString Canceled = QStringLiteral("Download failed: Operation canceled");

// 16 hex digits repeated four times give 64, the length of a SHA-256 digest in hex. The letters
// are lowercase because that is the form checksum is expected to return.
const QByteArray Hash = QByteArray("0123456789abcdef").repeated(4);
const QByteArray OtherHash = QByteArray("fedcba9876543210").repeated(4);

// toHex writes lowercase digits, so the result can be compared directly with the hash that a
// lookup returns.
QString sha256(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Sha256).toHex());
}

// The file contents are arbitrary text. The lookup tests need just their digests, so nothing here
// has to be a real executable or archive.
ToolReleaseServer::VideoRelease videoRelease()
{
    ToolReleaseServer::VideoRelease release;
    release.ytDlpTag = YtDlpTag;
    release.denoTag = DenoTag;
    release.ytDlp = "yt-dlp executable";
    release.denoArchive = "deno archive";
    return release;
}

// platformWords keeps its default here. A test for another platform must set it before publishing,
// as latestTor does.
ToolReleaseServer::TorRelease torRelease()
{
    ToolReleaseServer::TorRelease release;
    release.bundleVersion = QStringLiteral("14.5.1");
    release.torVersion = QStringLiteral("0.4.8.16");
    release.bundle = "tor bundle";
    return release;
}

// Keeps the targets in the order of the request log, so comparing the list checks the sequence as
// well as the set of requests.
QList<QByteArray> targets(const QList<LocalHttpServer::Request> &requests)
{
    QList<QByteArray> result;
    for (const LocalHttpServer::Request &request : requests)
        result.append(request.target);
    return result;
}

} // namespace

// Qt Test finds the tests as private slots and pairs each one with the slot of the same name
// ending in _data. Renaming one of a pair without the other leaves the test without its rows.
class TestToolRuntimeReleases : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void assetNames_data();
    void assetNames();
    void checksum_data();
    void checksum();

    void downloadRefusesPlainHttp();
    void downloadReturnsBodyUpToLimit();
    void downloadFailures_data();
    void downloadFailures();
    void downloadCutsOversizeWhileStreaming_data();
    void downloadCutsOversizeWhileStreaming();
    void downloadFollowsOnlySafeRedirects();

    void latestVideo();
    void latestVideoFailures_data();
    void latestVideoFailures();
    void latestRefusesUnsupportedPlatform_data();
    void latestRefusesUnsupportedPlatform();
    void latestTor_data();
    void latestTor();
    void latestTorPages_data();
    void latestTorPages();
    void documentLimits_data();
    void documentLimits();

private:
    // Valid only between init and cleanup, because m_server is null outside that span.
    LocalHttpServer &http() { return m_server->http(); }
    // The target is appended to the origin as it is, so it must begin with a slash.
    QUrl serverUrl(const QByteArray &target) const
    {
        return QUrl(m_server->origin() + QString::fromUtf8(target));
    }

    // Lives for the whole run, while the server is replaced for each row. Being declared first, it
    // is also destroyed after the server.
    QTemporaryDir m_settings;
    std::unique_ptr<ToolReleaseServer> m_server;
};

// Runs once before the other tests, so the settings folder is in place before the first server is
// created. If the check fails, Qt Test runs none of the tests.
void TestToolRuntimeReleases::initTestCase()
{
    QVERIFY(m_settings.isValid());
    ToolReleaseServer::useSettingsFolder(m_settings.path());
}

// A new server per row is what makes exact request counts possible. With a shared one, requests of
// earlier rows would still be in the log, and so would their replaced answers.
void TestToolRuntimeReleases::init()
{
    m_server = std::make_unique<ToolReleaseServer>();
    QVERIFY(m_server->start());
}

// Qt Test calls this after a failed row too, so a server does not outlive the test that used it.
void TestToolRuntimeReleases::cleanup()
{
    m_server.reset();
}

// The names are expected in the order Tor, yt-dlp, Deno. The version passed in shows up in the Tor
// name alone, and both macOS processors share one yt-dlp file.
void TestToolRuntimeReleases::assetNames_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("error");

    QTest::newRow("linux-x64")
        << "linux-x64"
        << QStringList{"tor-expert-bundle-linux-x86_64-14.5.1.tar.gz", "yt-dlp_linux",
                       "deno-x86_64-unknown-linux-gnu.zip"}
        << QString();
    QTest::newRow("linux-arm64")
        << "linux-arm64"
        << QStringList{"tor-expert-bundle-linux-aarch64-14.5.1.tar.gz", "yt-dlp_linux_aarch64",
                       "deno-aarch64-unknown-linux-gnu.zip"}
        << QString();
    QTest::newRow("macos-x64")
        << "macos-x64"
        << QStringList{"tor-expert-bundle-macos-x86_64-14.5.1.tar.gz", "yt-dlp_macos",
                       "deno-x86_64-apple-darwin.zip"}
        << QString();
    QTest::newRow("macos-arm64")
        << "macos-arm64"
        << QStringList{"tor-expert-bundle-macos-aarch64-14.5.1.tar.gz", "yt-dlp_macos",
                       "deno-aarch64-apple-darwin.zip"}
        << QString();
    const QString unsupported = QStringLiteral("Unsupported tool platform");
    // Platform keys say x64 and arm64, while file names say x86_64 and aarch64. The spelling used
    // in file names must not be accepted as a key.
    QTest::newRow("processor spelt as in the names") << "linux-x86_64" << QStringList()
                                                     << unsupported;
    QTest::newRow("capitals") << "Linux-x64" << QStringList() << unsupported;
    QTest::newRow("unsupported processor") << "linux-unsupported" << QStringList()
                                           << unsupported;
    QTest::newRow("other system") << "windows-x64" << QStringList() << unsupported;
    QTest::newRow("empty") << "" << QStringList() << unsupported;
}

void TestToolRuntimeReleases::assetNames()
{
    QFETCH(QString, platform);
    QFETCH(QStringList, names);
    QFETCH(QString, error);

    // The result is assigned inside the lambda, so it stays empty when the call fails and then
    // matches the empty list of a refused row. runtimeFailure gives the failure message, or an
    // empty string on success, and the other tests read it the same way.
    QStringList result;
    QCOMPARE(runtimeFailure([&] {
                 result = UnixToolRuntime::assetNames(platform, QStringLiteral("14.5.1"));
             }),
             error);
    QCOMPARE(result, names);
}

// Each row gives a checksum list, the file name to look for and either the expected hash or the
// expected error. In the failing rows the hash is empty.
void TestToolRuntimeReleases::checksum_data()
{
    QTest::addColumn<QByteArray>("sums");
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("hash");
    QTest::addColumn<QString>("error");

    const QString ytDlp = QStringLiteral("yt-dlp_linux");
    const QString deno = QStringLiteral("deno-x86_64-unknown-linux-gnu.zip");
    const QString hash = QString::fromLatin1(Hash);
    const QString missing = QStringLiteral("Missing package checksum");
    const QString ambiguous = QStringLiteral("Ambiguous package checksum");

    QTest::newRow("two blanks") << Hash + "  yt-dlp_linux\n" << ytDlp << hash << QString();
    QTest::newRow("binary mode marker") << Hash + " *yt-dlp_linux\n" << ytDlp << hash
                                        << QString();
    // Two things at once: uppercase digits must come back in lowercase, and a last line must count
    // even without a line feed.
    QTest::newRow("uppercase, last line without end") << Hash.toUpper() + "  yt-dlp_linux"
                                                      << ytDlp << hash << QString();
    QTest::newRow("carriage return") << Hash + "  yt-dlp_linux\r\n" << ytDlp << hash
                                     << QString();
    // The neighbours carry the other hash and their names overlap with the wanted one. A search by
    // prefix or substring would return the wrong hash or report several matches.
    QTest::newRow("among its neighbours")
        << OtherHash + "  yt-dlp\n" + OtherHash + "  yt-dlp_linux.zip\n" + Hash
               + "  yt-dlp_linux\n" + OtherHash + "  yt-dlp_linux_aarch64\n"
        << ytDlp << hash << QString();
    QTest::newRow("only a longer name") << Hash + "  yt-dlp_linux.zip\n" << ytDlp << QString()
                                        << missing;
    // An X stands where the wanted name has its last dot. If the name went into a regular
    // expression unescaped, the dot would match it and the row would find a hash.
    QTest::newRow("dot taken literally") << Hash + "  deno-x86_64-unknown-linux-gnuXzip\n"
                                         << deno << QString() << missing;
    QTest::newRow("name in a folder") << Hash + "  dist/yt-dlp_linux\n" << ytDlp << QString()
                                      << missing;
    // 63 digits, one short of a full digest.
    QTest::newRow("short hash") << Hash.left(63) + "  yt-dlp_linux\n" << ytDlp << QString()
                                << missing;
    // A pattern that lets any white space separate hash and name would also cross the line feed
    // and join these two lines.
    QTest::newRow("hash alone, name on the next line") << Hash + "\nyt-dlp_linux\n" << ytDlp
                                                       << QString() << missing;
    QTest::newRow("empty file") << QByteArray() << ytDlp << QString() << missing;
    // Two entries for one name are refused even when their hashes agree, so duplicates must not be
    // merged before they are counted.
    QTest::newRow("twice, agreeing") << Hash + "  yt-dlp_linux\n" + Hash + "  yt-dlp_linux\n"
                                     << ytDlp << QString() << ambiguous;
    QTest::newRow("twice, differing")
        << Hash + "  yt-dlp_linux\n" + OtherHash + " *yt-dlp_linux\n" << ytDlp << QString()
        << ambiguous;
}

void TestToolRuntimeReleases::checksum()
{
    QFETCH(QByteArray, sums);
    QFETCH(QString, name);
    QFETCH(QString, hash);
    QFETCH(QString, error);

    QString result;
    QCOMPARE(runtimeFailure([&] { result = UnixToolRuntime::checksum(sums, name); }), error);
    QCOMPARE(result, hash);
}

void TestToolRuntimeReleases::downloadRefusesPlainHttp()
{
    // This server is listening and has an answer ready, so an empty request log means that the URL
    // was refused before any connection, not that a request failed.
    LocalHttpServer plain;
    QVERIFY(plain.listen());
    plain.setResponse("/file", 200, "content");

    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::download(QUrl(plain.url("/file")), 1000); }),
             QStringLiteral("Downloads require HTTPS"));
    // Nothing may reach the server, even late.
    QVERIFY(!SignalWait::until(
        &plain, &LocalHttpServer::requestReceived, [&] { return !plain.requests().isEmpty(); },
        500));
}

// The limit is inclusive: a body of 4096 bytes passes with a limit of 4096. The other side of the
// edge is in downloadFailures_data, where 2000 bytes fail against 1999.
void TestToolRuntimeReleases::downloadReturnsBodyUpToLimit()
{
    const QByteArray body(4096, 'x');
    http().setResponse("/file", ToolReleaseServer::served(body));

    QByteArray result;
    QCOMPARE(runtimeFailure([&] { result = UnixToolRuntime::download(serverUrl("/file"), 4096); }),
             QString());
    QCOMPARE(result, body);
    // One request in all, so the download neither probes the size beforehand nor asks twice.
    QCOMPARE(http().requests().size(), 1);
    QCOMPARE(http().requests().first().header("User-Agent"), QByteArray("Quillon-runtime"));
}

void TestToolRuntimeReleases::downloadFailures_data()
{
    QTest::addColumn<Response>("response");
    QTest::addColumn<qint64>("limit");
    QTest::addColumn<QString>("error"); // the message starts with it

    const QByteArray body(2000, 'x');
    Response empty;
    // An empty body counts as a failure although the request itself succeeds, hence a message of
    // its own instead of the download prefix.
    QTest::newRow("empty body") << empty << qint64(1000) << "Invalid download size";
    Response notFound = ToolReleaseServer::served("missing");
    notFound.status = 404;
    QTest::newRow("not found") << notFound << qint64(1000) << "Download failed: ";
    QTest::newRow("announced above the limit")
        << ToolReleaseServer::served(body) << qint64(1999) << Canceled;
    // Chunked encoding sends no Content-Length, so the excess can be noticed only by counting the
    // bytes that arrive. The row before it announces its 2000 bytes in the header.
    Response chunked = ToolReleaseServer::served(body);
    chunked.chunkedEncoding = true;
    QTest::newRow("unannounced above the limit") << chunked << qint64(1999) << Canceled;
    Response dropped;
    dropped.closeWithoutAnswer = true;
    QTest::newRow("connection dropped") << dropped << qint64(1000) << "Download failed: ";
    // The header promises 5000 bytes but the body has 2000. The limit of 10000 lies above both, so
    // the failure must come from the missing bytes and not from the size check.
    QTest::newRow("cut short")
        << ToolReleaseServer::served(body, {{"Content-Length", "5000"}}) << qint64(10000)
                               << "Download failed: ";
}

void TestToolRuntimeReleases::downloadFailures()
{
    QFETCH(Response, response);
    QFETCH(qint64, limit);
    QFETCH(QString, error);

    http().setResponse("/file", response);
    QByteArray result;
    const QString message = runtimeFailure(
        [&] { result = UnixToolRuntime::download(serverUrl("/file"), limit); });
    // Only the start is compared where the rest of the text comes from the network layer. A
    // success would give an empty message, which does not start with any of the expected texts, so
    // it fails here too.
    QVERIFY2(message.startsWith(error), qPrintable(message));
    QVERIFY(result.isEmpty());
}

void TestToolRuntimeReleases::downloadCutsOversizeWhileStreaming_data()
{
    QTest::addColumn<bool>("announced");
    QTest::newRow("length announced") << true;
    QTest::newRow("chunked") << false;
}

void TestToolRuntimeReleases::downloadCutsOversizeWhileStreaming()
{
    QFETCH(bool, announced);
    // 64 MiB against a limit of 1 MiB. The gap has to be large, because socket buffers let the
    // server send a good deal more than the client has read.
    const qint64 size = 64 * 1024 * 1024;
    Response response = Response::generated(size);
    response.chunkedEncoding = !announced;
    http().setResponse("/big", response);

    QCOMPARE(runtimeFailure([&] { UnixToolRuntime::download(serverUrl("/big"), 1024 * 1024); }),
             Canceled);
    // The server may finish with the connection after the client has already reported its failure,
    // so the record of what was sent has to be waited for.
    QVERIFY(SignalWait::until(
        &http(), &LocalHttpServer::responseSent,
        [&] { return !http().sentResponses().isEmpty(); }, 60000));
    const LocalHttpServer::SentResponse sent = http().sentResponses().first();
    QVERIFY(!sent.complete);
    // Less than 32 MiB of the 64 may have left the server. A client that read the whole body and
    // checked its size afterwards would give the right message but fail here.
    QVERIFY2(sent.bodySize < size / 2, qPrintable(QString::number(sent.bodySize)));
}

// One redirect stays on the HTTPS server and must be followed, the other leads to plain HTTP and
// must not be. Both targets would answer, with different contents, so it is clear which one was
// reached.
void TestToolRuntimeReleases::downloadFollowsOnlySafeRedirects()
{
    LocalHttpServer plain;
    QVERIFY(plain.listen());
    plain.setResponse("/file", 200, "plain content");
    http().setResponse("/file", 200, "secure content");
    http().setRedirect("/moved", m_server->origin() + QStringLiteral("/file"));
    http().setRedirect("/downgraded", plain.url(QStringLiteral("/file")));

    QByteArray result;
    QCOMPARE(runtimeFailure([&] { result = UnixToolRuntime::download(serverUrl("/moved"), 100); }),
             QString());
    QCOMPARE(result, QByteArray("secure content"));

    const QString message = runtimeFailure(
        [&] { UnixToolRuntime::download(serverUrl("/downgraded"), 100); });
    // The first URL is HTTPS and passes the check made up front, so the refusal appears as a
    // failed download and not as the message about requiring HTTPS.
    QVERIFY2(message.startsWith(QStringLiteral("Download failed: ")), qPrintable(message));
    QVERIFY(plain.requests().isEmpty());
}

void TestToolRuntimeReleases::latestVideo()
{
    const ToolReleaseServer::VideoRelease published = videoRelease();
    m_server->publish(published);

    UnixToolRuntime::Release release;
    QCOMPARE(runtimeFailure([&] {
                 release = UnixToolRuntime::latest(UnixToolRuntime::Group::Video, "linux-x64");
             }),
             QString());

    QCOMPARE(release.group, UnixToolRuntime::Group::Video);
    QCOMPARE(release.platform, QStringLiteral("linux-x64"));
    // The fourth number of a yt-dlp tag is kept; Deno's "v" is not.
    QCOMPARE(release.versions, QJsonObject({{"yt-dlp", YtDlpTag}, {"deno", "2.3.1"}}));
    // The order matters: yt-dlp comes first and Deno second, the same order in which their
    // releases are looked up.
    QCOMPARE(release.assets.size(), 2);
    const QString ytDlpUrl = serverUrl(ToolReleaseServer::releaseFileTarget(
                                           ToolReleaseServer::YtDlpRepository, YtDlpTag,
                                           "yt-dlp_linux"))
                                 .toString();
    QCOMPARE(release.assets.at(0).name, QStringLiteral("yt-dlp_linux"));
    // The lookup takes this hash from the published checksum list. It equals the digest of the
    // file's bytes although the file is never requested, as the request list at the end shows.
    QCOMPARE(release.assets.at(0).sha256, sha256(published.ytDlp));
    QCOMPARE(release.assets.at(0).url, ytDlpUrl);
    const QString denoName = QStringLiteral("deno-x86_64-unknown-linux-gnu.zip");
    QCOMPARE(release.assets.at(1).name, denoName);
    QCOMPARE(release.assets.at(1).sha256, sha256(published.denoArchive));
    QCOMPARE(release.assets.at(1).url,
             serverUrl(ToolReleaseServer::releaseFileTarget(ToolReleaseServer::DenoRepository,
                                                            DenoTag, denoName))
                 .toString());

    // The documents and sums only, in order; no asset is fetched to look a release up.
    const QList<QByteArray> expected = {
        ToolReleaseServer::latestReleaseTarget(ToolReleaseServer::YtDlpRepository),
        ToolReleaseServer::releaseFileTarget(ToolReleaseServer::YtDlpRepository, YtDlpTag,
                                             ToolReleaseServer::YtDlpSumsName),
        ToolReleaseServer::latestReleaseTarget(ToolReleaseServer::DenoRepository),
        ToolReleaseServer::releaseFileTarget(ToolReleaseServer::DenoRepository, DenoTag,
                                             denoName + ".sha256sum")};
    QCOMPARE(targets(http().requests()), expected);
}

// Each row breaks one of the four answers a video lookup needs, named by its target: the two
// release documents and the two checksum lists.
void TestToolRuntimeReleases::latestVideoFailures_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("error"); // the message starts with it

    const QByteArray ytDlpLatest =
        ToolReleaseServer::latestReleaseTarget(ToolReleaseServer::YtDlpRepository);
    const QByteArray denoLatest =
        ToolReleaseServer::latestReleaseTarget(ToolReleaseServer::DenoRepository);
    const QString invalid = QStringLiteral("Invalid stable release version");
    const auto tag = [](const QString &name) {
        return ToolReleaseServer::served(ToolReleaseServer::latestReleaseDocument(name));
    };
    QTest::newRow("yt-dlp: short year") << ytDlpLatest << tag("25.06.30") << invalid;
    QTest::newRow("yt-dlp: with v") << ytDlpLatest << tag("v2025.06.30") << invalid;
    // In a regular expression a plain dollar sign also matches before a final line feed, so a
    // pattern ending in one would accept this tag.
    QTest::newRow("yt-dlp: line feed after") << ytDlpLatest << tag("2025.06.30\n") << invalid;
    QTest::newRow("yt-dlp: empty") << ytDlpLatest << tag(QString()) << invalid;
    // A tag inside an array, and in the next row a page that is not JSON at all, both end as an
    // invalid version, just like an empty tag.
    QTest::newRow("yt-dlp: document an array")
        << ytDlpLatest << ToolReleaseServer::served("[{\"tag_name\":1}]")
                                               << invalid;
    QTest::newRow("yt-dlp: not JSON")
        << ytDlpLatest << ToolReleaseServer::served("<html>rate limited</html>")
                                      << invalid;
    // The rules for the two tools are opposite: a Deno tag must start with v, while a yt-dlp tag
    // must not.
    QTest::newRow("deno: without v") << denoLatest << tag("2.3.1") << invalid;
    QTest::newRow("deno: suffix") << denoLatest << tag("v2.3.1-rc.1") << invalid;
    QTest::newRow("deno: two numbers") << denoLatest << tag("v2.3") << invalid;
    Response notFound = ToolReleaseServer::served("Not Found");
    notFound.status = 404;
    QTest::newRow("deno: not found") << denoLatest << notFound << "Download failed: ";

    // These targets contain the tags from videoRelease, because the lookup reaches the lists only
    // after reading those tags from intact documents.
    const QByteArray ytDlpSums = ToolReleaseServer::releaseFileTarget(
        ToolReleaseServer::YtDlpRepository, YtDlpTag, ToolReleaseServer::YtDlpSumsName);
    const QByteArray denoSums = ToolReleaseServer::releaseFileTarget(
        ToolReleaseServer::DenoRepository, DenoTag, "deno-x86_64-unknown-linux-gnu.zip.sha256sum");
    QTest::newRow("yt-dlp sums: asset missing")
        << ytDlpSums << ToolReleaseServer::served(OtherHash + "  yt-dlp_linux_aarch64\n")
        << "Missing package checksum";
    QTest::newRow("yt-dlp sums: asset twice")
        << ytDlpSums
        << ToolReleaseServer::served(Hash + "  yt-dlp_linux\n" + OtherHash + "  yt-dlp_linux\n")
        << "Ambiguous package checksum";
    QTest::newRow("deno sums: another asset")
        << denoSums << ToolReleaseServer::served(Hash + "  deno-aarch64-unknown-linux-gnu.zip\n")
        << "Missing package checksum";
    // Here the size check of the download fails before the list is read. Passing empty bytes
    // straight to checksum reports a missing checksum instead.
    QTest::newRow("deno sums: empty") << denoSums << ToolReleaseServer::served(QByteArray())
                                      << "Invalid download size";
}

void TestToolRuntimeReleases::latestVideoFailures()
{
    QFETCH(QByteArray, target);
    QFETCH(Response, response);
    QFETCH(QString, error);

    m_server->publish(videoRelease());
    // Set after publish, so that it replaces the good answer for this target and leaves the other
    // three working.
    http().setResponse(target, response);

    UnixToolRuntime::Release release;
    const QString message = runtimeFailure([&] {
        release = UnixToolRuntime::latest(UnixToolRuntime::Group::Video, "linux-x64");
    });
    QVERIFY2(message.startsWith(error), qPrintable(message));
    QVERIFY(release.assets.isEmpty());
    // The first failure ends the lookup: nothing is asked after it.
    QCOMPARE(http().requests().last().target, target);
}

void TestToolRuntimeReleases::latestRefusesUnsupportedPlatform_data()
{
    // The number is cast to UnixToolRuntime::Group in the test: 1 in the video rows, 0 in the Tor
    // row. Reordering that enumeration would make the rows test the wrong group.
    QTest::addColumn<int>("group");
    QTest::addColumn<QString>("platform");
    QTest::addColumn<int>("requests"); // Tor reads its page before it forms the name

    QTest::newRow("video, processor as in the names") << 1 << "linux-x86_64" << 0;
    QTest::newRow("video, capitals") << 1 << "LINUX-X64" << 0;
    QTest::newRow("video, unsupported processor") << 1 << "linux-unsupported" << 0;
    QTest::newRow("tor, unsupported processor") << 0 << "linux-unsupported" << 1;
}

void TestToolRuntimeReleases::latestRefusesUnsupportedPlatform()
{
    QFETCH(int, group);
    QFETCH(QString, platform);
    QFETCH(int, requests);

    // Both releases are published in full, so the platform is the one thing that can make the
    // lookup fail.
    m_server->publish(videoRelease());
    m_server->publish(torRelease());
    QCOMPARE(runtimeFailure([&] {
                 UnixToolRuntime::latest(UnixToolRuntime::Group(group), platform);
             }),
             QStringLiteral("Unsupported tool platform"));
    // Video lookups must refuse the platform before any request, so their count is 0.
    QCOMPARE(http().requests().size(), requests);
}

// The second column is the platform as it is spelt in the bundle's file name, which differs from
// the key: linux-arm64 becomes linux-aarch64.
void TestToolRuntimeReleases::latestTor_data()
{
    QTest::addColumn<QString>("platform");
    QTest::addColumn<QString>("words");

    QTest::newRow("linux-x64") << "linux-x64" << "linux-x86_64";
    QTest::newRow("linux-arm64") << "linux-arm64" << "linux-aarch64";
    QTest::newRow("macos-arm64") << "macos-arm64" << "macos-aarch64";
}

void TestToolRuntimeReleases::latestTor()
{
    QFETCH(QString, platform);
    QFETCH(QString, words);

    ToolReleaseServer::TorRelease published = torRelease();
    // Has to be set before publish and bundleName, as the file name depends on it.
    published.platformWords = words;
    m_server->publish(published);

    UnixToolRuntime::Release release;
    QCOMPARE(runtimeFailure([&] {
                 release = UnixToolRuntime::latest(UnixToolRuntime::Group::Tor, platform);
             }),
             QString());
    QCOMPARE(release.group, UnixToolRuntime::Group::Tor);
    QCOMPARE(release.platform, platform);
    // The recorded version is that of Tor itself, 0.4.8.16. The bundle version, 14.5.1, goes into
    // the file name and the URL instead.
    QCOMPARE(release.versions, QJsonObject({{"tor", published.torVersion}}));
    QCOMPARE(release.assets.size(), 1);
    const QString name = published.bundleName();
    QCOMPARE(release.assets.first().name, name);
    QCOMPARE(release.assets.first().sha256, sha256(published.bundle));
    QCOMPARE(release.assets.first().url,
             serverUrl(ToolReleaseServer::torFileTarget(published.bundleVersion, name))
                 .toString());
    const QList<QByteArray> expected = {
        ToolReleaseServer::torPageTarget(),
        ToolReleaseServer::torFileTarget(published.bundleVersion, ToolReleaseServer::TorSumsName)};
    QCOMPARE(targets(http().requests()), expected);
}

// Headings without a label argument are the stable ones. A page must hold exactly one recognisable
// stable heading for the lookup to go on.
void TestToolRuntimeReleases::latestTorPages_data()
{
    QTest::addColumn<QByteArray>("page");
    QTest::addColumn<QString>("error");

    const QByteArray stable = ToolReleaseServer::torHeading("14.5.1", "0.4.8.16");
    const QByteArray alpha = ToolReleaseServer::torHeading("15.0a1", "0.4.9.1-alpha", "Alpha");
    const QByteArray legacy = ToolReleaseServer::torHeading("13.5.9", "0.4.8.16", "Legacy");
    // The alpha heading comes first, so taking the first one on the page would pick 15.0a1. The
    // legacy one has the same Tor version as the stable one, so the label has to decide.
    QTest::newRow("stable among others")
        << ToolReleaseServer::torDownloadPage({alpha, stable, legacy}) << QString();
    // Invisible direction marks, U+200E and U+200F, sit between the version and the bracket, and
    // the tags have attributes and extra blanks. The heading must still be read as 14.5.1 with Tor
    // 0.4.8.16.
    QTest::newRow("right-to-left mark, attributes")
        << ToolReleaseServer::torDownloadPage(
               {QStringLiteral("<th scope=\"col\">14.5.1 %1\u200f(tor 0.4.8.16)"
                               "<span class=\"a b\"> Stable </span></th>")
                    .arg(QChar(0x200e))
                    .toUtf8()})
        << QString();
    // The two stable headings are identical, and the page is still refused.
    QTest::newRow("stable twice") << ToolReleaseServer::torDownloadPage({stable, alpha, stable})
                                  << "Ambiguous stable Tor release";
    QTest::newRow("alpha and legacy only") << ToolReleaseServer::torDownloadPage({alpha, legacy})
                                           << "Cannot find stable Tor release";
    QTest::newRow("no label")
        << ToolReleaseServer::torDownloadPage({"<th>14.5.1 (tor 0.4.8.16)</th>"})
        << "Cannot find stable Tor release";
    // A heading whose Tor version has three numbers instead of four is not recognised, so the page
    // counts as having no stable release.
    QTest::newRow("three-number tor version")
        << ToolReleaseServer::torDownloadPage({ToolReleaseServer::torHeading("14.5.1", "0.4.8")})
        << "Cannot find stable Tor release";
}

void TestToolRuntimeReleases::latestTorPages()
{
    QFETCH(QByteArray, page);
    QFETCH(QString, error);

    m_server->publish(torRelease());
    // Replaces the page alone. The published checksum list remains that of 14.5.1, which is why
    // the rows that succeed must use this version.
    http().setResponse(ToolReleaseServer::torPageTarget(), 200, page);

    UnixToolRuntime::Release release;
    QCOMPARE(runtimeFailure([&] {
                 release = UnixToolRuntime::latest(UnixToolRuntime::Group::Tor, "linux-x64");
             }),
             error);
    if (error.isEmpty()) {
        QCOMPARE(release.versions, QJsonObject({{"tor", "0.4.8.16"}}));
        QCOMPARE(release.assets.first().name,
                 QStringLiteral("tor-expert-bundle-linux-x86_64-14.5.1.tar.gz"));
    } else {
        // A page that gives no single release ends the lookup, so the checksum list is not
        // requested.
        QCOMPARE(http().requests().size(), 1);
    }
}

// Pairs of rows on both sides of each limit: 2097152 bytes is 2 MiB and 4194304 is 4 MiB, and one
// byte more must cancel the download. The group numbers mean the same as in
// latestRefusesUnsupportedPlatform_data.
void TestToolRuntimeReleases::documentLimits_data()
{
    QTest::addColumn<int>("group");
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<QByteArray>("document");
    QTest::addColumn<qint64>("size");
    QTest::addColumn<QString>("error");

    const QByteArray page = ToolReleaseServer::torDownloadPage(
        {ToolReleaseServer::torHeading("14.5.1", "0.4.8.16")});
    const QByteArray pageTarget = ToolReleaseServer::torPageTarget();
    QTest::newRow("Tor page at 2 MiB") << 0 << pageTarget << page << qint64(2097152) << QString();
    QTest::newRow("Tor page above 2 MiB") << 0 << pageTarget << page << qint64(2097153)
                                          << Canceled;

    const QByteArray document = ToolReleaseServer::latestReleaseDocument(YtDlpTag);
    const QByteArray latest =
        ToolReleaseServer::latestReleaseTarget(ToolReleaseServer::YtDlpRepository);
    QTest::newRow("release document at 4 MiB") << 1 << latest << document << qint64(4194304)
                                               << QString();
    QTest::newRow("release document above 4 MiB") << 1 << latest << document
                                                   << qint64(4194305) << Canceled;
}

void TestToolRuntimeReleases::documentLimits()
{
    QFETCH(int, group);
    QFETCH(QByteArray, target);
    QFETCH(QByteArray, document);
    QFETCH(qint64, size);
    QFETCH(QString, error);

    // The rows at the limit must complete the whole lookup, so the checksum lists, and for video
    // the Deno document, have to be there as well.
    m_server->publish(videoRelease());
    m_server->publish(torRelease());
    // Trailing white space leaves both the page and the JSON document as they were.
    http().setResponse(target, 200, document + QByteArray(size - document.size(), ' '));
    QCOMPARE(runtimeFailure([&] {
                 UnixToolRuntime::latest(UnixToolRuntime::Group(group), "linux-x64");
             }),
             error);
}

// Provides a QCoreApplication, whose event handling the network code needs, without requiring a
// display. The moc file is included below because the Q_OBJECT class is defined in this source
// file and not in a header.
QTEST_GUILESS_MAIN(TestToolRuntimeReleases)
#include "tst_toolruntimereleases.moc"
