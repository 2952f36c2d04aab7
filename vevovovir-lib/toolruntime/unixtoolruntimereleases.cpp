// Release discovery: the latest stable release of a group, its assets for a
// platform and the SHA-256 each of them must have, from the publisher's sums.

#include "unixtoolruntime.h"

#include <QJsonDocument>
#include <QRegularExpression>
#include <QSettings>

namespace {

// Limits in bytes, passed to download(): 2 MiB for the page, 4 MiB for the release document and
// 256 MiB for a sums file.
constexpr qint64 TorPageLimit = 2097152;
constexpr qint64 ReleaseDocumentLimit = 4194304;
constexpr qint64 SumsLimit = 268435456;

// The spellings are those platformTag() produces; both lists have to change together.
const QStringList AcceptedPlatforms = {
    QStringLiteral("macos-arm64"), QStringLiteral("macos-x64"),
    QStringLiteral("linux-arm64"), QStringLiteral("linux-x64")};

// The publishers' addresses (scheme, host and any base path) are settings, so
// that a mirror or a local test server can stand in for them.
QString endpoint(const QString &key, const QString &publisher)
{
    QSettings settings;
    settings.beginGroup(QStringLiteral("ToolRuntime"));
    QString address = settings.value(key, publisher).toString().trimmed();
    // Trailing slashes are removed because the callers append paths that begin with one; a setting
    // with or without a final slash gives the same address.
    while (address.endsWith(QLatin1Char('/')))
        address.chop(1);
    return address;
}

QUrl torDownloadPage()
{
    return QUrl(endpoint(QStringLiteral("torDownloadPage"),
                         QStringLiteral("https://www.torproject.org/download"))
                + QStringLiteral("/tor/"));
}

QUrl torReleaseFolder(const QString &bundleVersion)
{
    // The final slash is needed: asset() resolves file names against this folder, and without the
    // slash resolving would replace the version instead of adding to it.
    return QUrl(endpoint(QStringLiteral("torDistribution"),
                         QStringLiteral("https://dist.torproject.org"))
                + QStringLiteral("/torbrowser/") + bundleVersion + QLatin1Char('/'));
}

QUrl githubLatestRelease(const QString &repository)
{
    return QUrl(endpoint(QStringLiteral("githubApi"), QStringLiteral("https://api.github.com"))
                + QStringLiteral("/repos/") + repository + QStringLiteral("/releases/latest"));
}

QUrl githubReleaseFolder(const QString &repository, const QString &tag)
{
    return QUrl(endpoint(QStringLiteral("githubDownloads"), QStringLiteral("https://github.com"))
                + QLatin1Char('/') + repository + QStringLiteral("/releases/download/") + tag
                + QLatin1Char('/'));
}

// Downloads the sums file only; the package itself is fetched later, by refresh(), from the
// address stored here. A sums file without exactly one line for the asset throws, so no release is
// offered without a hash.
UnixToolRuntime::Release::Asset asset(const QUrl &folder, const QString &name,
                                      const QString &sumsName)
{
    const QByteArray sums = UnixToolRuntime::download(folder.resolved(QUrl(sumsName)), SumsLimit);
    return {name, UnixToolRuntime::checksum(sums, name), folder.resolved(QUrl(name)).toString()};
}

UnixToolRuntime::Release latestTor(const QString &platform)
{
    const QString page = QString::fromUtf8(UnixToolRuntime::download(torDownloadPage(),
                                                                     TorPageLimit));
    const UnixToolRuntime::TorHeading stable = UnixToolRuntime::stableTorHeading(page);
    // The bundle has a version of its own, which names the folder and the file, whereas the
    // version recorded below is that of the tor program, the number probeVersion() reads.
    const QString name = UnixToolRuntime::assetNames(platform, stable.bundleVersion).at(0);

    UnixToolRuntime::Release release;
    release.group = UnixToolRuntime::Group::Tor;
    release.platform = platform;
    release.versions.insert(QStringLiteral("tor"), stable.torVersion);
    release.assets.append(asset(torReleaseFolder(stable.bundleVersion), name,
                                QStringLiteral("sha256sums-signed-build.txt")));
    return release;
}

struct VideoProject
{
    QString tool;
    QString repository;
    // A regular expression that releaseTag() matches against the whole tag, prefix included.
    QString tagPattern;
    bool tagHasPrefix; // "v" before the version
    int assetIndex;    // in assetNames
    QString sumsFile;  // empty: the asset's own ".sha256sum" beside it
};

QString stableTag(const VideoProject &project)
{
    const QByteArray document = UnixToolRuntime::download(
        githubLatestRelease(project.repository), ReleaseDocumentLimit);
    return UnixToolRuntime::releaseTag(document, project.tagPattern);
}

void addVideoTool(UnixToolRuntime::Release &release, const VideoProject &project,
                  const QStringList &names)
{
    const QString tag = stableTag(project);
    const QString name = names.at(project.assetIndex);
    // The version loses the prefix but the tag keeps it: "v2.1.4" is recorded as "2.1.4", as the
    // program reports it, while the download folder is still named "v2.1.4".
    release.versions.insert(project.tool, project.tagHasPrefix ? tag.mid(1) : tag);
    const QString sumsName = project.sumsFile.isEmpty() ? name + QStringLiteral(".sha256sum")
                                                        : project.sumsFile;
    release.assets.append(asset(githubReleaseFolder(project.repository, tag), name, sumsName));
}

UnixToolRuntime::Release latestVideo(const QString &platform)
{
    // The Tor version may be empty here, since it only goes into the first name, which no video
    // project uses.
    const QStringList names = UnixToolRuntime::assetNames(platform, QString());
    // The order settles the order of the assets and thus of the downloaded files;
    // stageVideoTools() takes the first as yt-dlp and the second as the deno archive.
    const QList<VideoProject> projects = {
        {QStringLiteral("yt-dlp"), QStringLiteral("yt-dlp/yt-dlp"),
         QStringLiteral("\\d{4}\\.\\d{2}\\.\\d{2}(?:\\.\\d+)?"), false, 1,
         QStringLiteral("SHA2-256SUMS")},
        {QStringLiteral("deno"), QStringLiteral("denoland/deno"),
         QStringLiteral("v\\d+\\.\\d+\\.\\d+"), true, 2, QString()}};

    UnixToolRuntime::Release release;
    release.group = UnixToolRuntime::Group::Video;
    release.platform = platform;
    for (const VideoProject &project : projects)
        addVideoTool(release, project, names);
    return release;
}

} // namespace

// A failure for one tool throws and discards the whole release, so a caller never receives a video
// release with only one of its two assets.
UnixToolRuntime::Release UnixToolRuntime::latest(Group group, const QString &platform)
{
    return group == Group::Tor ? latestTor(platform) : latestVideo(platform);
}

// The order of the result is fixed, as callers pick by index: 0 is Tor, 1 yt-dlp, 2 deno. For
// "linux-arm64" the last two are "yt-dlp_linux_aarch64" and "deno-aarch64-unknown-linux-gnu.zip".
QStringList UnixToolRuntime::assetNames(const QString &platform, const QString &torVersion)
{
    if (!AcceptedPlatforms.contains(platform))
        fail(QStringLiteral("Unsupported tool platform"));
    const bool macos = platform.startsWith(QLatin1String("macos"));
    const QString processor = platform.endsWith(QLatin1String("arm64"))
                                  ? QStringLiteral("aarch64")
                                  : QStringLiteral("x86_64");
    const QString tor = QStringLiteral("tor-expert-bundle-%1-%2-%3.tar.gz")
                            .arg(macos ? QStringLiteral("macos") : QStringLiteral("linux"),
                                 processor, torVersion);
    // The macOS name carries no processor, so both macOS platforms get the same yt-dlp file.
    QString ytDlp = QStringLiteral("yt-dlp_macos");
    if (!macos)
        ytDlp = processor == QLatin1String("aarch64") ? QStringLiteral("yt-dlp_linux_aarch64")
                                                      : QStringLiteral("yt-dlp_linux");
    const QString deno = QStringLiteral("deno-%1-%2.zip")
                             .arg(processor, macos ? QStringLiteral("apple-darwin")
                                                   : QStringLiteral("unknown-linux-gnu"));
    return {tor, ytDlp, deno};
}

QString UnixToolRuntime::checksum(const QByteArray &sums, const QString &assetName)
{
    // The blanks stay on the hash's line: a hash alone on its line names nothing.
    const QRegularExpression line(QStringLiteral("^([a-fA-F0-9]{64})[^\\S\\n]+\\*?")
                                      + QRegularExpression::escape(assetName)
                                      + QStringLiteral("\\r?$"),
                                  QRegularExpression::MultilineOption);
    // The optional "*" is the binary mark some sums files put before the name. The name is escaped
    // so that its dots match only dots, and the end of line anchor keeps "yt-dlp_linux" from
    // matching the line of "yt-dlp_linux_aarch64".
    auto matches = line.globalMatch(QString::fromUtf8(sums));
    if (!matches.hasNext())
        fail(QStringLiteral("Missing package checksum"));
    const QString hash = matches.next().captured(1).toLower();
    // A second line for the same asset is refused even if its hash is identical, rather than
    // letting the first one win.
    if (matches.hasNext())
        fail(QStringLiteral("Ambiguous package checksum"));
    return hash;
}

QString UnixToolRuntime::releaseTag(const QByteArray &document, const QString &tagPattern)
{
    // Malformed JSON or a missing "tag_name" gives an empty string, which then fails the pattern,
    // as both project patterns require digits.
    const QString tag = QJsonDocument::fromJson(document).object()
                            .value(QStringLiteral("tag_name")).toString();
    // Anchored at the very end: a tag with a trailing line feed is not a version.
    const QRegularExpression accepted(QRegularExpression::anchoredPattern(tagPattern));
    if (!accepted.match(tag).hasMatch())
        fail(QStringLiteral("Invalid stable release version"));
    return tag;
}

UnixToolRuntime::TorHeading UnixToolRuntime::stableTorHeading(const QString &page)
{
    // Matches a table header cell that holds the bundle version, the tor version in brackets and a
    // span reading "Stable", so headings of other channels do not match. The two escaped code
    // points are invisible text direction marks, which the whitespace class does not cover.
    static const QRegularExpression heading(QStringLiteral(
        "<th\\b[^>]*>\\s*(\\d+\\.\\d+(?:\\.\\d+)*)[\\s\\x{200e}\\x{200f}]*"
        "\\(tor\\s+(\\d+\\.\\d+\\.\\d+\\.\\d+)\\)"
        "\\s*<span\\b[^>]*>\\s*Stable\\s*</span>\\s*</th>"));
    auto matches = heading.globalMatch(page);
    if (!matches.hasNext())
        fail(QStringLiteral("Cannot find stable Tor release"));
    const QRegularExpressionMatch match = matches.next();
    // With two stable headings there is no telling which one is meant, so the lookup fails instead
    // of taking the first.
    if (matches.hasNext())
        fail(QStringLiteral("Ambiguous stable Tor release"));
    return {match.captured(1), match.captured(2)};
}
