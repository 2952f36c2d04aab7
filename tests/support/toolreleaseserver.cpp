/*
 * Plays the release sites of yt-dlp, Deno and Tor on one local HTTPS server. A test calls
 * useSettingsFolder(), then start(), which listens and writes the endpoint settings, then
 * publish() with the files to serve. Each publish() registers a release's index document, its file
 * and its sums under fixed request targets. The static target and document builders are the same
 * ones publish() uses, so a test can replace a single response with a altered one.
 */
#include "toolreleaseserver.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QJsonDocument>
#include <QJsonObject>
#include <QSettings>
#include <QSslConfiguration>

namespace {

// start() writes its endpoints into this group and the destructor removes the group whole, with
// whatever else was set in it.
const QString SettingsGroup = QStringLiteral("ToolRuntime");

// Base paths of the four publishers on this one server; distinct, so that a
// request sent to the wrong endpoint finds nothing.
const QString GithubApiBase = QStringLiteral("/api");
const QString GithubDownloadsBase = QStringLiteral("/github");
const QString TorPageBase = QStringLiteral("/torproject/download");
const QString TorDistributionBase = QStringLiteral("/dist");

// One certificate, trusted once, for every server of the process: the TLS layer
// picks a trusted certificate by its name, which all the test certificates share,
// so a second one trusted beside the first would not be found.
const SelfSignedCertificate &trustedCertificate()
{
    // Made on the first call and shared from then on. The default configuration is extended, not
    // replaced, so its other CA certificates stay.
    static const SelfSignedCertificate certificate = [] {
        const SelfSignedCertificate made = SelfSignedCertificate::create();
        QSslConfiguration configuration = QSslConfiguration::defaultConfiguration();
        configuration.addCaCertificate(made.certificate());
        QSslConfiguration::setDefaultConfiguration(configuration);
        return made;
    }();
    return certificate;
}

// Other files of the same release folder, whose names share a start with the
// asset's: a sums reader must pick the exact name.
QByteArray neighbourSums(const QStringList &names)
{
    QByteArray sums;
    // The digest is taken of the file's name, not of any content, so a reader that picks a
    // neighbour's line gets a sum that does not match the asset.
    for (const QString &name : names)
        sums += ToolReleaseServer::sumsLine(name.toUtf8(), name);
    return sums;
}

} // namespace

const QString ToolReleaseServer::YtDlpRepository = QStringLiteral("yt-dlp/yt-dlp");
const QString ToolReleaseServer::DenoRepository = QStringLiteral("denoland/deno");
const QString ToolReleaseServer::TorSumsName = QStringLiteral("sha256sums-signed-build.txt");
const QString ToolReleaseServer::YtDlpSumsName = QStringLiteral("SHA2-256SUMS");

QString ToolReleaseServer::TorRelease::bundleName() const
{
    // With the default platform and version 14.5.1 this is
    // "tor-expert-bundle-linux-x86_64-14.5.1.tar.gz".
    return QStringLiteral("tor-expert-bundle-%1-%2.tar.gz").arg(platformWords, bundleVersion);
}

ToolReleaseServer::ToolReleaseServer() = default;

ToolReleaseServer::~ToolReleaseServer()
{
    // Opens the settings under the organization name and path in force now, so these must still be
    // the ones start() wrote under.
    QSettings settings;
    settings.remove(SettingsGroup);
}

bool ToolReleaseServer::start()
{
    if (trustedCertificate().isNull())
        return false;
    m_http.setCertificate(trustedCertificate());
    if (!m_http.listenTls())
        return false;
    // The origin contains the port, which is known only once the server listens. When start()
    // fails above, no endpoint has been written.
    setEndpoint(QStringLiteral("githubApi"), origin() + GithubApiBase);
    setEndpoint(QStringLiteral("githubDownloads"), origin() + GithubDownloadsBase);
    setEndpoint(QStringLiteral("torDownloadPage"), origin() + TorPageBase);
    setEndpoint(QStringLiteral("torDistribution"), origin() + TorDistributionBase);
    return true;
}

LocalHttpServer &ToolReleaseServer::http()
{
    return m_http;
}

QString ToolReleaseServer::origin() const
{
    return m_http.url(QString());
}

void ToolReleaseServer::useSettingsFolder(const QString &folder)
{
    // A default-constructed QSettings finds its file through the organization name, and setPath
    // does not affect objects that exist already. Hence this call belongs before start() and
    // before any other use of the settings.
    QCoreApplication::setOrganizationName(QStringLiteral("norva-tests"));
    QSettings::setPath(QSettings::NativeFormat, QSettings::UserScope, folder);
    QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);
}

void ToolReleaseServer::setEndpoint(const QString &key, const QString &address)
{
    QSettings settings;
    // The key ends up as "ToolRuntime/githubApi", for example; the value is written out at the
    // latest when the object goes out of scope.
    settings.beginGroup(SettingsGroup);
    settings.setValue(key, address);
}

void ToolReleaseServer::publish(const VideoRelease &release)
{
    m_http.setResponse(latestReleaseTarget(YtDlpRepository), 200,
                       latestReleaseDocument(release.ytDlpTag));
    m_http.setResponse(releaseFileTarget(YtDlpRepository, release.ytDlpTag, release.ytDlpName),
                       200, release.ytDlp);
    // "yt-dlp" is the start of "yt-dlp_linux", and the other two names continue it. The asset's
    // own line comes last, so a reader that stops at the first partial match takes a wrong digest.
    const QByteArray ytDlpSums =
        neighbourSums({QStringLiteral("yt-dlp"), release.ytDlpName + QStringLiteral(".zip"),
                       release.ytDlpName + QStringLiteral("_aarch64")})
        + sumsLine(release.ytDlp, release.ytDlpName);
    m_http.setResponse(releaseFileTarget(YtDlpRepository, release.ytDlpTag, YtDlpSumsName), 200,
                       ytDlpSums);

    m_http.setResponse(latestReleaseTarget(DenoRepository), 200,
                       latestReleaseDocument(release.denoTag));
    m_http.setResponse(releaseFileTarget(DenoRepository, release.denoTag, release.denoName), 200,
                       release.denoArchive);
    // Deno's sums lie in a file per asset, named after it and holding one line, unlike the shared
    // list of yt-dlp.
    m_http.setResponse(releaseFileTarget(DenoRepository, release.denoTag,
                                         release.denoName + QStringLiteral(".sha256sum")),
                       200, sumsLine(release.denoArchive, release.denoName));
}

void ToolReleaseServer::publish(const TorRelease &release)
{
    // The stable heading comes first and an alpha with a higher version second, so a reader that
    // goes by the highest number picks the wrong one. No files are published here for the alpha.
    const QByteArray page = torDownloadPage(
        {torHeading(release.bundleVersion, release.torVersion),
         torHeading(QStringLiteral("15.0a1"), QStringLiteral("0.4.9.1-alpha"),
                    QStringLiteral("Alpha"))});
    m_http.setResponse(torPageTarget(), 200, page);
    const QString name = release.bundleName();
    m_http.setResponse(torFileTarget(release.bundleVersion, name), 200, release.bundle);
    // The neighbours are the bundle of another platform and the signature's name, which is the
    // asset's name with ".asc" added.
    const QByteArray sums =
        neighbourSums({QStringLiteral("tor-expert-bundle-linux-i686-%1.tar.gz")
                           .arg(release.bundleVersion),
                       name + QStringLiteral(".asc")})
        + sumsLine(release.bundle, name);
    m_http.setResponse(torFileTarget(release.bundleVersion, TorSumsName), 200, sums);
}

QByteArray ToolReleaseServer::latestReleaseTarget(const QString &repository)
{
    // For yt-dlp this gives "/api/repos/yt-dlp/yt-dlp/releases/latest": a path without the origin,
    // since it is matched against requests.
    return (GithubApiBase + QStringLiteral("/repos/") + repository
            + QStringLiteral("/releases/latest"))
        .toUtf8();
}

QByteArray ToolReleaseServer::releaseFileTarget(const QString &repository, const QString &tag,
                                                const QString &name)
{
    // For example "/github/yt-dlp/yt-dlp/releases/download/2025.06.30.1/yt-dlp_linux". The tag is
    // part of the path, so files of an earlier tag stay served after a new publish().
    return (GithubDownloadsBase + QLatin1Char('/') + repository
            + QStringLiteral("/releases/download/") + tag + QLatin1Char('/') + name)
        .toUtf8();
}

QByteArray ToolReleaseServer::torPageTarget()
{
    // The endpoint setting holds only the base, so the "/tor/" with its closing slash has to come
    // from whoever makes the request.
    return (TorPageBase + QStringLiteral("/tor/")).toUtf8();
}

QByteArray ToolReleaseServer::torFileTarget(const QString &bundleVersion, const QString &name)
{
    return (TorDistributionBase + QStringLiteral("/torbrowser/") + bundleVersion
            + QLatin1Char('/') + name)
        .toUtf8();
}

LocalHttpServer::Response ToolReleaseServer::served(const QByteArray &body,
                                                   const LocalHttpServer::Headers &headers)
{
    // The status is not set, so the default of Response applies.
    LocalHttpServer::Response response;
    response.body = body;
    response.headers = headers;
    return response;
}

QByteArray ToolReleaseServer::latestReleaseDocument(const QString &tag)
{
    // Name and tag are the same text, and both flags are false, which marks an ordinary published
    // release.
    const QJsonObject release{{QStringLiteral("tag_name"), tag},
                              {QStringLiteral("name"), tag},
                              {QStringLiteral("draft"), false},
                              {QStringLiteral("prerelease"), false}};
    return QJsonDocument(release).toJson(QJsonDocument::Indented);
}

QByteArray ToolReleaseServer::sumsLine(const QByteArray &content, const QString &name)
{
    // The digest is 64 lowercase hex digits, and two spaces part it from the name.
    return QCryptographicHash::hash(content, QCryptographicHash::Sha256).toHex() + "  "
           + name.toUtf8() + '\n';
}

QByteArray ToolReleaseServer::torDownloadPage(const QList<QByteArray> &headings)
{
    QByteArray page = "<!doctype html>\n<html><body><h1>Download Tor</h1>\n"
                      "<table class=\"table\"><thead><tr>\n";
    for (const QByteArray &heading : headings)
        page += heading + '\n';
    return page + "</tr></thead></table>\n</body></html>\n";
}

QByteArray ToolReleaseServer::torHeading(const QString &bundleVersion, const QString &torVersion,
                                         const QString &label)
{
    // The mark is invisible but takes three bytes in UTF-8, between the bundle version and the
    // space before "(tor". A reader that expects the space right after the version does not match.
    const QString leftToRight(QChar(0x200e));
    // One arg() call with all the values fills the places in a single pass, so a percent sign
    // inside a value is not taken for a place.
    return QStringLiteral("<th class=\"version\">\n  %1%2 (tor %3)\n  <span class=\"badge\">%4"
                          "</span>\n</th>")
        .arg(bundleVersion, leftToRight, torVersion, label)
        .toUtf8();
}
