/*
 * Drives UnixToolRuntime::refresh through lookup, download and installation against a local
 * release server. The tests first install an older release, then publish a newer one and refresh
 * again. The failing tests spoil one answer or one endpoint in between and require that the user
 * folder and the runtime in use stay as they were. The folder and the server are new for each test
 * row, while the settings folder chosen in initTestCase serves the whole run.
 */
#include "toolruntime/unixtoolruntime.h"

#include "toolreleaseserver.h"
#include "toolruntimefixture.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>
#include <QTest>

#include <memory>

using Group = UnixToolRuntime::Group;
using Fixture = ToolRuntimeFixture;
using Response = LocalHttpServer::Response;
// Lets a whole server answer be a column of the data table. The macro has to stand outside any
// namespace.
Q_DECLARE_METATYPE(LocalHttpServer::Response)

namespace {

QByteArray ytDlpAsset()
{
    return ToolReleaseServer::releaseFileTarget(ToolReleaseServer::YtDlpRepository,
                                                Fixture::YtDlpNew, QStringLiteral("yt-dlp_linux"));
}

QByteArray denoAsset()
{
    // The Deno release tag has a leading "v" before the version, the yt-dlp tag has none.
    return ToolReleaseServer::releaseFileTarget(
        ToolReleaseServer::DenoRepository, QLatin1Char('v') + Fixture::DenoNew,
        QStringLiteral("deno-x86_64-unknown-linux-gnu.zip"));
}

} // namespace

// refresh end to end against the release server, with the real archive programs
// and the tool fixture programs: what goes wrong in transit is refused before
// anything is installed, and the Tor group updates as the video group does.
class TestToolRuntimeEndToEnd : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void failedUpdateKeepsRuntime_data();
    void failedUpdateKeepsRuntime();
    void refusesPlainHttpReleaseSite();
    void installsTor();

private:
    // Covers the video group only; installsTor calls UnixToolRuntime::refresh itself with its own
    // paths.
    UnixToolRuntime::Result refresh(bool install)
    {
        return UnixToolRuntime::refresh(m_video, Group::Video, install);
    }

    QTemporaryDir m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ToolReleaseServer> m_server;
    UnixToolRuntime::Paths m_video;
};

void TestToolRuntimeEndToEnd::initTestCase()
{
    QVERIFY(m_settings.isValid());
    ToolReleaseServer::useSettingsFolder(m_settings.path());
    // The release server's names are those of this processor's assets.
    if (UnixToolRuntime::platformTag() != QLatin1String("linux-x64"))
        QSKIP("the release server publishes x86-64 assets");
}

void TestToolRuntimeEndToEnd::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    m_video = Fixture::paths(m_dir->path(), Group::Video);
    m_server = std::make_unique<ToolReleaseServer>();
    QVERIFY(m_server->start());
}

void TestToolRuntimeEndToEnd::cleanup()
{
    // init makes both anew, so an answer set for one row cannot reach the next.
    m_server.reset();
    m_dir.reset();
}

void TestToolRuntimeEndToEnd::failedUpdateKeepsRuntime_data()
{
    QTest::addColumn<QByteArray>("target");
    QTest::addColumn<Response>("response");
    QTest::addColumn<QString>("error"); // the message starts with it

    const QByteArray ytDlp = Fixture::ytDlp(true);
    // 256 MiB is 256 * 1024 * 1024 = 268435456 bytes, so this answer is one byte above it.
    QTest::newRow("announced above 256 MiB")
        << ytDlpAsset() << Response::generated(268435457)
        << "Download failed: Operation canceled";
    // The header promises 1000 bytes more than the body has, so the transfer ends before the
    // announced length is reached.
    QTest::newRow("connection cut short")
        << ytDlpAsset()
        << ToolReleaseServer::served(
               ytDlp, {{"Content-Length", QByteArray::number(ytDlp.size() + 1000)}})
        << "Download failed: ";
    Response gone = ToolReleaseServer::served("Not Found");
    gone.status = 404;
    QTest::newRow("gone") << denoAsset() << gone << "Download failed: ";
    Response dropped;
    dropped.closeWithoutAnswer = true;
    QTest::newRow("connection dropped") << denoAsset() << dropped << "Download failed: ";
    // The redirect leads from the release server to an http address on a port that was unused when
    // the row was made.
    Response downgraded;
    downgraded.status = 302;
    downgraded.headers = {{"Location", QStringLiteral("http://127.0.0.1:%1/yt-dlp_linux")
                                           .arg(LocalHttpServer::unusedPort())
                                           .toUtf8()}};
    QTest::newRow("redirected to plain http") << ytDlpAsset() << downgraded << "Download failed: ";
    // Flipping the lowest bit of byte 1000 keeps the length, so only the checksum can tell the
    // difference.
    QByteArray damaged = ytDlp;
    damaged[1000] = char(damaged.at(1000) ^ 1);
    QTest::newRow("differs from its sum") << ytDlpAsset() << ToolReleaseServer::served(damaged)
                                          << "Package checksum mismatch";
    // Only the first 4096 bytes are served. The row expects the checksum error, not a download
    // error, so the transfer itself counts as complete.
    QTest::newRow("truncated by the publisher")
        << ytDlpAsset() << ToolReleaseServer::served(ytDlp.left(4096))
        << "Package checksum mismatch";
}

void TestToolRuntimeEndToEnd::failedUpdateKeepsRuntime()
{
    QFETCH(QByteArray, target);
    QFETCH(Response, response);
    QFETCH(QString, error);

    m_server->publish(Fixture::videoRelease(false));
    const QString previous = refresh(true).runtime.directory;
    QVERIFY(!previous.isEmpty());
    const Fixture::State before = Fixture::state(m_video.userDir);
    m_server->publish(Fixture::videoRelease(true));
    // Set after the newer release is published and for one target only, so the lookup still finds
    // that release and the failure comes at the download.
    m_server->http().setResponse(target, response);

    const UnixToolRuntime::Result result = refresh(true);
    // Only the start is compared, since the rows for network failures leave the rest of the
    // message open.
    QVERIFY2(result.error.startsWith(error), qPrintable(result.error));
    // The runtime in use and the release found are still reported.
    QCOMPARE(result.runtime.directory, previous);
    QVERIFY(result.updateAvailable);
    // The lookup succeeded before the download failed, so the result names the new version
    // although the old one stays in use.
    QCOMPARE(result.release.versions.value("yt-dlp").toString(), Fixture::YtDlpNew);
    QVERIFY(Fixture::state(m_video.userDir) == before);
}

void TestToolRuntimeEndToEnd::refusesPlainHttpReleaseSite()
{
    m_server->publish(Fixture::videoRelease(false));
    const QString previous = refresh(true).runtime.directory;
    QVERIFY(!previous.isEmpty());
    const Fixture::State before = Fixture::state(m_video.userDir);

    LocalHttpServer plain;
    QVERIFY(plain.listen());
    // One endpoint now points to a server without TLS, while the older runtime is already
    // installed from the regular one.
    ToolReleaseServer::setEndpoint(QStringLiteral("githubDownloads"),
                                   plain.url(QStringLiteral("/github")));
    m_server->publish(Fixture::videoRelease(true));

    const UnixToolRuntime::Result result = refresh(true);
    QCOMPARE(result.error, QStringLiteral("Downloads require HTTPS"));
    QCOMPARE(result.runtime.directory, previous);
    // Unlike a failed download, this refusal comes during the lookup, so no release is reported.
    QVERIFY(result.release.assets.isEmpty());
    // No request arrived at all: the address is refused before a connection is used, not after an
    // answer.
    QVERIFY(plain.requests().isEmpty());
    QVERIFY(Fixture::state(m_video.userDir) == before);
}

void TestToolRuntimeEndToEnd::installsTor()
{
    const UnixToolRuntime::Paths tor = Fixture::paths(m_dir->path(), Group::Tor);
    m_server->publish(Fixture::torRelease(false));
    const UnixToolRuntime::Result first = UnixToolRuntime::refresh(tor, Group::Tor, true);
    QCOMPARE(first.error, QString());
    // The whole object is compared, so the Tor group may report no version besides that of tor.
    QCOMPARE(first.runtime.versions, QJsonObject({{"tor", Fixture::TorOld}}));

    m_server->publish(Fixture::torRelease(true));
    const UnixToolRuntime::Result second = UnixToolRuntime::refresh(tor, Group::Tor, true);
    QCOMPARE(second.error, QString());
    // After the installation the result must describe the new state, in which nothing is left to
    // update.
    QVERIFY(!second.updateAvailable);
    QCOMPARE(second.runtime.executable, second.runtime.directory + QStringLiteral("/tor"));
    QCOMPARE(second.runtime.versions, QJsonObject({{"tor", Fixture::TorNew}}));
    // The older and the newer runtime: an update adds a folder and keeps the previous one.
    QCOMPARE(QDir(tor.userDir).entryList({QStringLiteral("runtime-*")}, QDir::Dirs).size(), 2);
}

QTEST_GUILESS_MAIN(TestToolRuntimeEndToEnd)
#include "tst_toolruntimeendtoend.moc"
