#pragma once

#include "vevovovirlib_global.h"

#include <QByteArray>
#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>
#include <QUrl>

// Verified per-user copies of the external tools run on Linux and macOS: Tor, and
// yt-dlp with Deno. A group is found online, downloaded, checked by SHA-256,
// installed into a runtime folder of its own and chosen against the copy that
// ships with the program; every tool is checked as an executable of this platform
// and asked for its version before it counts.
//
// Static members only; nothing is kept in memory, so every member may run on any
// thread. Internal failures are std::runtime_error with an English message;
// inspect and select answer them with an empty Runtime, refresh with
// Result::error, the others let them through.
class VEVOVOVIRLIB_EXPORT UnixToolRuntime
{
public:
    // Installed, selected and updated as a whole. Only Tor is told apart: any
    // other value counts as Video.
    enum class Group { Tor = 0, Video = 1 };

    // Where a runtime folder comes from. The product copy alone may hold a script
    // whose interpreter is an existing absolute path (Linux packages ship yt-dlp
    // as a Python script); an installed or downloaded runtime never may.
    enum class Origin { Installed, Product };

    // The three places of one group; all empty when they cannot be formed.
    struct Paths
    {
        QString productDir; // the copy shipped with the program
        QString userDir;    // the user's runtime folder
        QString platform;   // the running system's platform tag
    };

    // The latest stable release of a group, as found online.
    struct Release
    {
        struct Asset
        {
            QString name;
            QString sha256; // 64 lowercase hex digits
            QString url;    // absolute HTTPS address
        };

        Group group = Group::Video;
        QString platform;
        QJsonObject versions; // tool name -> version text
        QList<Asset> assets;  // one per tool, in the group's tool order
    };

    // One usable installation; empty (no executable) when none was found.
    struct Runtime
    {
        QString directory;
        QString executable; // the main tool: "tor" or "yt-dlp"
        QString companion;  // "deno" of the video group; empty for Tor
        QJsonObject versions;
    };

    // The outcome of one refresh.
    struct Result
    {
        Runtime runtime;      // in use afterwards, possibly empty
        Release release;      // empty when the lookup failed
        QString error;        // empty on success
        bool updateAvailable = false;
    };

    UnixToolRuntime() = delete;

    // Layout and model.
    static bool enabled();
    static QString platformTag();
    static Paths paths(Group group);
    // Writes directory/manifest.json describing every file below it; throws.
    static void writeManifest(const QString &directory, Group group, const QString &platform,
                              const QJsonObject &versions);
    // "yt-dlp X / Deno Y", or the Tor version alone; empty for no versions.
    static QString describe(const QJsonObject &versions);

    // Release discovery and checksums; all throw.
    static Release latest(Group group, const QString &platform);
    // Tor bundle, yt-dlp and Deno asset names of a platform.
    static QStringList assetNames(const QString &platform, const QString &torVersion);
    // The asset's SHA-256 from a sums file that names it exactly once.
    static QString checksum(const QByteArray &sums, const QString &assetName);
    // The tag_name of a release document when the pattern matches all of it.
    static QString releaseTag(const QByteArray &document, const QString &tagPattern);
    // The stable bundle and its Tor version, from the one heading of the
    // download page that announces them.
    struct TorHeading
    {
        QString bundleVersion;
        QString torVersion;
    };
    static TorHeading stableTorHeading(const QString &page);

    // Verifies, stages, validates and publishes a release's downloaded files (one
    // per asset, in order) and points current.json at it; throws.
    static Runtime install(const Paths &paths, const Release &release,
                           const QList<QByteArray> &files);

    // Inspection, selection and refresh. inspect and select never throw; with
    // validate off no process is started.
    static Runtime inspect(const QString &directory, Group group, const QString &platform,
                           bool validate, Origin origin = Origin::Installed);
    static Runtime select(const Paths &paths, Group group, bool validate);
    static bool needsUpdate(const Runtime &runtime, const Release &release);
    // Blocks for network and installation: run it on a worker thread. Never throws.
    static Result refresh(const Paths &paths, Group group, bool install);

    // Building blocks of the operations above, shared by their source files and
    // reached by the tests. All of them throw std::runtime_error on failure.
    // Throws std::runtime_error carrying the message as UTF-8.
    [[noreturn]] static void fail(const QString &message);
    static QString groupName(Group group);
    static QString groupDirectoryName(Group group);
    static QStringList toolNames(Group group);
    // Relative path -> SHA-256 of every regular file below the directory except
    // its top-level manifest.json; refuses symbolic links and an empty runtime.
    static QJsonObject fileHashes(const QString &directory);
    static QString sha256File(const QString &path);
    static QByteArray readBytes(const QString &path);
    // Replaces the file atomically; the old content survives a failure.
    static void writeBytes(const QString &path, const QByteArray &bytes);

    // HTTPS only, bounded in size, idle time and total time; blocks the thread.
    static QByteArray download(const QUrl &url, qint64 limit);
    static void extractTorArchive(const QString &archive, const QString &payloadDir,
                                  const QString &stagingDir);
    static bool isSafeArchivePath(const QString &path);

    // Runs a program with LC_ALL=C in the sanitized environment, bounded by the
    // time-out; returns its standard output. A libraryDir (Tor's own folder) is
    // searched first for shared libraries.
    static QByteArray runTool(const QString &program, const QStringList &arguments,
                              const QString &workingDir, int timeoutMs,
                              const QString &libraryDir = QString());
    // ELF or Mach-O of the tag's processor, else throws.
    static void checkExecutableFormat(const QString &path, const QString &platform);
    // As checkExecutableFormat, but a "#!" script passes when its interpreter is
    // an existing absolute path.
    static void checkProductExecutableFormat(const QString &path, const QString &platform);
    // Runs the tool with "--version" and returns the version it reports.
    static QString probeVersion(const QString &executable, const QString &tool);
};
