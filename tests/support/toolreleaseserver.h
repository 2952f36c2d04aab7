#pragma once

#include "localhttpserver.h"

#include <QByteArray>
#include <QList>
#include <QString>

// The tool publishers' release sites on 127.0.0.1 over HTTPS, for the tool
// runtime: GitHub-like "latest release" documents and release downloads for
// yt-dlp and Deno, and the Tor download page and distribution folder, each with
// the publisher's SHA-256 sums file. start() trusts the server's certificate in
// the process's default TLS configuration and points the runtime's endpoint
// settings (QSettings group "ToolRuntime") at the server; the test keeps its
// settings in a folder of its own first (useSettingsFolder). The destructor removes
// those settings again. Lives on the test's thread, whose event loop the
// downloads turn.
class ToolReleaseServer
{
public:
    // What publish() serves for the video group; the files are served as given.
    struct VideoRelease
    {
        QString ytDlpTag;        // e.g. "2025.06.30.1"
        QString denoTag;         // e.g. "v2.3.1"
        QByteArray ytDlp;        // the yt-dlp executable asset
        QByteArray denoArchive;  // the Deno ZIP asset
        QString ytDlpName = QStringLiteral("yt-dlp_linux");
        QString denoName = QStringLiteral("deno-x86_64-unknown-linux-gnu.zip");
    };

    // What publish() serves for Tor: the page names the bundle as stable.
    struct TorRelease
    {
        QString bundleVersion;   // e.g. "14.5.1"
        QString torVersion;      // e.g. "0.4.8.16"
        QByteArray bundle;       // the tar.gz asset
        QString platformWords = QStringLiteral("linux-x86_64");

        QString bundleName() const;
    };

    static const QString YtDlpRepository; // "yt-dlp/yt-dlp"
    static const QString DenoRepository;  // "denoland/deno"
    static const QString TorSumsName;     // "sha256sums-signed-build.txt"
    static const QString YtDlpSumsName;   // "SHA2-256SUMS"

    ToolReleaseServer();
    ~ToolReleaseServer();
    ToolReleaseServer(const ToolReleaseServer &) = delete;
    ToolReleaseServer &operator=(const ToolReleaseServer &) = delete;

    // Listens with TLS, trusts the certificate and writes the endpoint settings.
    bool start();
    LocalHttpServer &http();
    // "https://127.0.0.1:<port>"
    QString origin() const;
    // Keeps this program's settings (QSettings, user scope) in a folder of the test's.
    static void useSettingsFolder(const QString &folder);
    // Points one endpoint setting elsewhere ("githubApi", "githubDownloads",
    // "torDownloadPage", "torDistribution").
    static void setEndpoint(const QString &key, const QString &address);

    // Serves the documents, files and sums of a release (replacing earlier ones
    // of the same targets).
    void publish(const VideoRelease &release);
    void publish(const TorRelease &release);

    // Request targets, to replace or inspect what one of them serves.
    static QByteArray latestReleaseTarget(const QString &repository);
    static QByteArray releaseFileTarget(const QString &repository, const QString &tag,
                                        const QString &name);
    static QByteArray torPageTarget();
    static QByteArray torFileTarget(const QString &bundleVersion, const QString &name);

    // A 200 response serving the bytes, with any headers of the test's.
    static LocalHttpServer::Response served(const QByteArray &body,
                                            const LocalHttpServer::Headers &headers = {});

    // Documents in the publishers' forms.
    static QByteArray latestReleaseDocument(const QString &tag);
    // "<sha256>  <name>\n", as sha256sum writes it.
    static QByteArray sumsLine(const QByteArray &content, const QString &name);
    // A download page with the given table headings, in order.
    static QByteArray torDownloadPage(const QList<QByteArray> &headings);
    // A heading as the page writes it, e.g. "14.5.1 (tor 0.4.8.16)" and "Stable";
    // a left-to-right mark stands between the two versions.
    static QByteArray torHeading(const QString &bundleVersion, const QString &torVersion,
                                 const QString &label = QStringLiteral("Stable"));

private:
    LocalHttpServer m_http;
};
