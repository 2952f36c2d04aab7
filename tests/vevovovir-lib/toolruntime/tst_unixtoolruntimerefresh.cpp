// Refresh: checking for a newer release and installing it, against an https
// stand-in for the publishers' sites on 127.0.0.1, with the tool fixtures.
#include "testfiles.h"
#include "toolreleaseserver.h"
#include "toolruntimefixture.h"
#include "toolruntimefolder.h"

#include "toolruntime/unixtoolruntime.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QTemporaryDir>
#include <QTest>

using Fixture = ToolRuntimeFixture;
using Group = UnixToolRuntime::Group;

namespace {

// The request targets in the order the server lists them, as text that can be compared.
QStringList requestedTargets(const LocalHttpServer &http)
{
    QStringList targets;
    for (const LocalHttpServer::Request &request : http.requests())
        targets.append(QString::fromUtf8(request.target));
    return targets;
}

// True once one of the two program files was asked for; release lookups do not count. The names
// are those of the newer release, so it is meant for tests that publish that one.
bool downloadedAnAsset(const LocalHttpServer &http)
{
    const ToolReleaseServer::VideoRelease release = Fixture::videoRelease(true);
    // The slash before the name makes it match a whole last path segment, not just the end of a
    // longer file name.
    for (const QString &target : requestedTargets(http)) {
        if (target.endsWith(QLatin1Char('/') + release.ytDlpName)
            || target.endsWith(QLatin1Char('/') + release.denoName))
            return true;
    }
    return false;
}

} // namespace

// Every test gets a new folder and a new server from init(), lays a product copy if it needs one,
// publishes a release and calls refresh(). The result is checked from three sides: the fields
// returned, the files under the user folder and the requests the server saw.
class TestUnixToolRuntimeRefresh : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void init();
    void cleanup();

    void pathsNotInitialised();
    void checkWritesNothing();
    void updateInstallsTheNewerRelease();
    void noUpdateDownloadsNothing();
    void installsWhenNoCopyIsUsable();
    void failedLookupKeepsTheRuntime();
    void failedDownloadKeepsTheRelease();

private:
    void layProductCopy(bool newer);

    // Unlike m_dir this one lasts for the whole run, since the settings folder is set once in
    // initTestCase().
    QTemporaryDir m_settings;
    std::unique_ptr<QTemporaryDir> m_dir;
    std::unique_ptr<ToolReleaseServer> m_server;
    UnixToolRuntime::Paths m_paths;
};

void TestUnixToolRuntimeRefresh::initTestCase()
{
    QVERIFY(m_settings.isValid());
    ToolReleaseServer::useSettingsFolder(m_settings.path());
    // A skip in initTestCase() skips all the tests of the class, so on another processor nothing
    // is reported as failed.
    if (UnixToolRuntime::platformTag() != QLatin1String("linux-x64"))
        QSKIP("the release server publishes x86-64 assets");
}

void TestUnixToolRuntimeRefresh::init()
{
    m_dir = std::make_unique<QTemporaryDir>();
    QVERIFY(m_dir->isValid());
    // The paths point into m_dir, so they are computed anew after each new folder.
    m_paths = Fixture::paths(m_dir->path(), Group::Video);
    m_server = std::make_unique<ToolReleaseServer>();
    QVERIFY(m_server->start());
}

void TestUnixToolRuntimeRefresh::cleanup()
{
    // The server goes first, while the folder still exists.
    m_server.reset();
    m_dir.reset();
}

// Writes the two fixture programs to the temporary folder and lays a video runtime from them as
// the product copy, old or new as asked. A failing QVERIFY returns from this helper only; the
// calling test goes on, but is already marked as failed.
void TestUnixToolRuntimeRefresh::layProductCopy(bool newer)
{
    const QString ytDlp = newer ? Fixture::YtDlpNew : Fixture::YtDlpOld;
    const QString deno = newer ? Fixture::DenoNew : Fixture::DenoOld;
    const QString ytDlpProgram = m_dir->filePath("yt-dlp-program");
    const QString denoProgram = m_dir->filePath("deno-program");
    QVERIFY(writeFile(ytDlpProgram, Fixture::ytDlp(newer)));
    QVERIFY(writeFile(denoProgram, Fixture::deno(newer)));
    ToolRuntimeFolder::layVideo(m_paths.productDir, ytDlpProgram, ytDlp, denoProgram, deno);
}

void TestUnixToolRuntimeRefresh::pathsNotInitialised()
{
    // A copy of valid paths that lacks only the user folder, to show that one missing path is
    // enough.
    UnixToolRuntime::Paths withoutUser = m_paths;
    withoutUser.userDir.clear();
    for (const UnixToolRuntime::Paths &paths : {UnixToolRuntime::Paths(), withoutUser}) {
        const UnixToolRuntime::Result result = UnixToolRuntime::refresh(paths, Group::Video, true);
        QCOMPARE(result.error, QStringLiteral("Product runtime paths are not initialized"));
        QVERIFY(result.runtime.executable.isEmpty());
        // The result stays blank apart from the error.
        QVERIFY(result.release.versions.isEmpty() && result.release.assets.isEmpty());
        QVERIFY(!result.updateAvailable);
    }
    // The paths are tested before any lookup, so the server must not have been contacted.
    QVERIFY(m_server->http().requests().isEmpty());
}

void TestUnixToolRuntimeRefresh::checkWritesNothing()
{
    layProductCopy(false);
    m_server->publish(Fixture::videoRelease(true));

    // The last argument decides whether a newer release is installed; with false it is only looked
    // up and reported.
    const UnixToolRuntime::Result result = UnixToolRuntime::refresh(m_paths, Group::Video, false);
    QCOMPARE(result.error, QString());
    // The product copy stays in use and the newer versions appear in the release alone, which is
    // why an update is available.
    QCOMPARE(result.runtime.directory, m_paths.productDir);
    QCOMPARE(result.release.versions,
             ToolRuntimeFolder::videoVersions(Fixture::YtDlpNew, Fixture::DenoNew));
    QVERIFY(result.updateAvailable);
    // Not even the empty user folder may be created by a check.
    QVERIFY(!QFileInfo::exists(m_paths.userDir));
    QVERIFY(!downloadedAnAsset(m_server->http()));
}

void TestUnixToolRuntimeRefresh::updateInstallsTheNewerRelease()
{
    layProductCopy(false);
    m_server->publish(Fixture::videoRelease(true));

    const UnixToolRuntime::Result result = UnixToolRuntime::refresh(m_paths, Group::Video, true);
    QCOMPARE(result.error, QString());
    // After the installation the runtime in use has the release's versions, so nothing is left to
    // update.
    QVERIFY(!result.updateAvailable);
    // The new runtime is a direct subfolder of the user folder.
    QCOMPARE(QFileInfo(result.runtime.directory).path(), m_paths.userDir);
    QCOMPARE(result.runtime.versions, result.release.versions);
    // current.json names the runtime by its folder name, without the path leading to it.
    const QJsonObject pointer =
        QJsonDocument::fromJson(readFile(m_paths.userDir + "/current.json")).object();
    QCOMPARE(pointer.value("directory").toString(), QFileInfo(result.runtime.directory).fileName());
    // A later selection has to follow current.json to the same folder and prefer it to the older
    // product copy, which is still there.
    QCOMPARE(UnixToolRuntime::select(m_paths, Group::Video, false).directory,
             result.runtime.directory);
}

void TestUnixToolRuntimeRefresh::noUpdateDownloadsNothing()
{
    // The product copy already has the versions that are published below, so installing is allowed
    // but there is no reason for it.
    layProductCopy(true);
    m_server->publish(Fixture::videoRelease(true));

    const UnixToolRuntime::Result result = UnixToolRuntime::refresh(m_paths, Group::Video, true);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.runtime.directory, m_paths.productDir);
    QVERIFY(!result.updateAvailable);
    QVERIFY(!downloadedAnAsset(m_server->http()));
    QVERIFY(!QFileInfo::exists(m_paths.userDir));
}

// Neither a product copy nor a user runtime: the release is installed.
void TestUnixToolRuntimeRefresh::installsWhenNoCopyIsUsable()
{
    // layProductCopy() is not called, so no runtime is there to compare with, and even the older
    // release gets installed.
    m_server->publish(Fixture::videoRelease(false));
    const UnixToolRuntime::Result result = UnixToolRuntime::refresh(m_paths, Group::Video, true);
    QCOMPARE(result.error, QString());
    QCOMPARE(result.runtime.versions,
             ToolRuntimeFolder::videoVersions(Fixture::YtDlpOld, Fixture::DenoOld));
    QCOMPARE(QFileInfo(result.runtime.directory).path(), m_paths.userDir);
}

// A lookup that cannot even start still reports the runtime in use.
void TestUnixToolRuntimeRefresh::failedLookupKeepsTheRuntime()
{
    layProductCopy(false);
    // Same host and port but with plain http, so the lookup is refused before a connection is
    // made, as the empty request list below confirms.
    ToolReleaseServer::setEndpoint(QStringLiteral("githubApi"),
                                   m_server->origin().replace("https://", "http://"));
    const UnixToolRuntime::Result result = UnixToolRuntime::refresh(m_paths, Group::Video, true);
    QCOMPARE(result.error, QStringLiteral("Downloads require HTTPS"));
    QCOMPARE(result.runtime.directory, m_paths.productDir);
    // Without a lookup there are no release versions, and so no update can be claimed although the
    // product copy is old.
    QVERIFY(result.release.versions.isEmpty());
    QVERIFY(!result.updateAvailable);
    QVERIFY(m_server->http().requests().isEmpty());
    QVERIFY(!QFileInfo::exists(m_paths.userDir));
}

// The first failed asset download ends the refresh before anything is installed.
void TestUnixToolRuntimeRefresh::failedDownloadKeepsTheRelease()
{
    layProductCopy(false);
    const ToolReleaseServer::VideoRelease release = Fixture::videoRelease(true);
    m_server->publish(release);
    // Set after publish(), so the 404 is the last answer given for this file. Only the Deno
    // download is changed; the lookup still succeeds.
    m_server->http().setResponse(
        ToolReleaseServer::releaseFileTarget(ToolReleaseServer::DenoRepository, release.denoTag,
                                             release.denoName),
        404, "gone");

    const UnixToolRuntime::Result result = UnixToolRuntime::refresh(m_paths, Group::Video, true);
    // Only the start is fixed; the rest gives the reason.
    QVERIFY2(result.error.startsWith("Download failed: "), qPrintable(result.error));
    QCOMPARE(result.runtime.directory, m_paths.productDir);
    // The lookup had succeeded, so its versions are still reported, unlike after a failed lookup,
    // and the update remains available.
    QCOMPARE(result.release.versions,
             ToolRuntimeFolder::videoVersions(Fixture::YtDlpNew, Fixture::DenoNew));
    QVERIFY(result.updateAvailable);
    // Without current.json no user runtime has been made the current one, so the product copy
    // stays in use.
    QVERIFY(!QFileInfo::exists(m_paths.userDir + "/current.json"));
}

// Like the other tests here, this runs on a QCoreApplication, which provides the event loop
// support networking needs.
QTEST_GUILESS_MAIN(TestUnixToolRuntimeRefresh)
#include "tst_unixtoolruntimerefresh.moc"
