/*
 * Builds test releases from fixture programs read from disk, and captures what a runtime folder
 * holds so that tests can compare it before and after an action. The version constants and program
 * paths come from TOOLFIXTURE macros, and the newer flag picks the matching program and version
 * together. The release builders pack those bytes into a ZIP or a gzipped tar for
 * ToolReleaseServer, while lookUp fetches assets through UnixToolRuntime. Nothing here keeps state
 * between calls.
 */
#include "toolruntimefixture.h"

#include "testfiles.h"

#include <QDir>
#include <QDirIterator>
#include <QUrl>

namespace {

// The limit lookUp passes to every download: 256 * 1024 * 1024.
constexpr qint64 AssetLimit = 268435456;

} // namespace

// QStringLiteral takes only a string literal, so the build must define each version macro as
// quoted text.
const QString ToolRuntimeFixture::YtDlpOld = QStringLiteral(TOOLFIXTURE_YTDLP_OLD_VERSION);
const QString ToolRuntimeFixture::YtDlpNew = QStringLiteral(TOOLFIXTURE_YTDLP_NEW_VERSION);
const QString ToolRuntimeFixture::DenoOld = QStringLiteral(TOOLFIXTURE_DENO_OLD_VERSION);
const QString ToolRuntimeFixture::DenoNew = QStringLiteral(TOOLFIXTURE_DENO_NEW_VERSION);
const QString ToolRuntimeFixture::TorOld = QStringLiteral(TOOLFIXTURE_TOR_OLD_VERSION);
const QString ToolRuntimeFixture::TorNew = QStringLiteral(TOOLFIXTURE_TOR_NEW_VERSION);

// Only joins strings: with root "/t" the first folder starts with "/t/product/" and the second
// with "/t/user/". Neither is created here.
UnixToolRuntime::Paths ToolRuntimeFixture::paths(const QString &root,
                                                 UnixToolRuntime::Group group)
{
    const QString name = UnixToolRuntime::groupDirectoryName(group);
    return {root + QStringLiteral("/product/") + name, root + QStringLiteral("/user/") + name,
            UnixToolRuntime::platformTag()};
}

QByteArray ToolRuntimeFixture::ytDlp(bool newer)
{
    return readFile(newer ? QStringLiteral(TOOLFIXTURE_YTDLP_NEW_PATH)
                          : QStringLiteral(TOOLFIXTURE_YTDLP_OLD_PATH));
}

QByteArray ToolRuntimeFixture::deno(bool newer)
{
    return readFile(newer ? QStringLiteral(TOOLFIXTURE_DENO_NEW_PATH)
                          : QStringLiteral(TOOLFIXTURE_DENO_OLD_PATH));
}

QByteArray ToolRuntimeFixture::tor(bool newer)
{
    return readFile(newer ? QStringLiteral(TOOLFIXTURE_TOR_NEW_PATH)
                          : QStringLiteral(TOOLFIXTURE_TOR_OLD_PATH));
}

ToolReleaseServer::VideoRelease ToolRuntimeFixture::videoRelease(bool newer)
{
    ToolReleaseServer::VideoRelease release;
    release.ytDlpTag = newer ? YtDlpNew : YtDlpOld;
    // The Deno tag carries a leading "v" before the version, while the yt-dlp tag above is the
    // bare version.
    release.denoTag = QLatin1Char('v') + (newer ? DenoNew : DenoOld);
    release.ytDlp = ytDlp(newer);
    // Mode 0755 is stored in the archive member, so the executable bits travel with the program.
    release.denoArchive =
        TestArchive::zip({TestArchive::Member::file(QStringLiteral("deno"), deno(newer), 0755)});
    return release;
}

ToolReleaseServer::TorRelease ToolRuntimeFixture::torRelease(bool newer)
{
    return torRelease(newer, torBundle(tor(newer)));
}

// The flag sets only the two version fields. The bundle is packed as given, so a caller can pair a
// version with a program or layout that does not match it.
ToolReleaseServer::TorRelease ToolRuntimeFixture::torRelease(
    bool newer, const QList<TestArchive::Member> &bundle)
{
    ToolReleaseServer::TorRelease release;
    // The bundle has its own version number, separate from that of the program inside it.
    release.bundleVersion = newer ? QStringLiteral("14.5.2") : QStringLiteral("14.5.1");
    release.torVersion = newer ? TorNew : TorOld;
    release.bundle = TestArchive::tarGz(bundle);
    return release;
}

QList<TestArchive::Member> ToolRuntimeFixture::torBundle(const QByteArray &torProgram)
{
    using Member = TestArchive::Member;
    return {Member::directory(QStringLiteral("tor")),
            Member::file(QStringLiteral("tor/tor"), torProgram, 0755),
            Member::file(QStringLiteral("tor/libevent-2.1.so.7"), "library"),
            Member::directory(QStringLiteral("tor/pluggable_transports")),
            Member::file(QStringLiteral("tor/pluggable_transports/pt_config.json"), "{}"),
            Member::directory(QStringLiteral("data")),
            Member::file(QStringLiteral("data/geoip"), "geoip"),
            Member::file(QStringLiteral("data/geoip6"), "geoip6"),
            Member::directory(QStringLiteral("docs")),
            Member::directory(QStringLiteral("docs/Licenses")),
            Member::file(QStringLiteral("docs/Licenses/Tor.txt"), "license")};
}

// Appends without clearing, so files->at(i) belongs to release.assets.at(i) only when the list was
// empty on entry. The pointer must not be null once the release has an asset.
UnixToolRuntime::Release ToolRuntimeFixture::lookUp(UnixToolRuntime::Group group,
                                                    const QString &platform,
                                                    QList<QByteArray> *files)
{
    const UnixToolRuntime::Release release = UnixToolRuntime::latest(group, platform);
    for (const UnixToolRuntime::Release::Asset &asset : release.assets)
        files->append(UnixToolRuntime::download(QUrl(asset.url), AssetLimit));
    return release;
}

bool ToolRuntimeFixture::State::operator==(const State &other) const
{
    return entries == other.entries && pointer == other.pointer;
}

// Lists the top level by name only, so a change inside a runtime folder does not show; files()
// covers that. Sorting by name lets operator== compare the lists entry by entry.
ToolRuntimeFixture::State ToolRuntimeFixture::state(const QString &userDir)
{
    const QDir dir(userDir);
    return {dir.entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                          QDir::Name),
            readFile(dir.filePath(QStringLiteral("current.json")))};
}

// Each result is "<relative path> <digest>". Empty folders leave no trace in it.
QStringList ToolRuntimeFixture::files(const QString &directory)
{
    QStringList result;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    const QDir root(directory);
    while (it.hasNext()) {
        const QString path = it.next();
        result.append(root.relativeFilePath(path) + QLatin1Char(' ') + sha256sum(path));
    }
    // QDirIterator promises no order, so two listings of the same files compare equal only after
    // sorting.
    result.sort();
    return result;
}
