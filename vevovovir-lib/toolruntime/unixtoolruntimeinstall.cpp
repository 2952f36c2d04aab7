// Installation: downloaded release files become a new runtime folder only after
// they have been checked, unpacked from vetted listings, staged and validated as a
// whole; the pointer moves last, so a failure leaves the runtime in use untouched.

#include "unixtoolruntime.h"

#include "foundation/filedigests.h"

#include <QDir>
#include <QFile>
#include <QJsonDocument>
#include <QLockFile>
#include <QTemporaryDir>
#include <QUuid>
#include <QVersionNumber>

namespace {

// Absolute paths, so the search path has no say in which program unpacks an archive.
const QString Tar = QStringLiteral("/usr/bin/tar");
const QString Unzip = QStringLiteral("/usr/bin/unzip");
constexpr int ListingTimeoutMs = 60000;
constexpr int ZipListingTimeoutMs = 30000;
constexpr int ExtractionTimeoutMs = 60000;

using Group = UnixToolRuntime::Group;

// The release, the target paths and the running build must all name the same platform, or the
// installed tools could not be started here.
void checkTarget(const UnixToolRuntime::Paths &paths, const UnixToolRuntime::Release &release)
{
    if (release.platform != paths.platform || UnixToolRuntime::platformTag() != paths.platform
        || !QDir::isAbsolutePath(paths.userDir))
        UnixToolRuntime::fail(QStringLiteral("Wrong runtime target"));
}

void checkDownloads(const UnixToolRuntime::Release &release, const QList<QByteArray> &files)
{
    // Files and assets are paired by index. For video tools that is yt-dlp, then deno, the order
    // in which latestVideo() adds them and stageVideoTools() reads them.
    const qsizetype expected = release.group == Group::Tor ? 1 : 2;
    if (files.size() != release.assets.size() || files.size() != expected)
        UnixToolRuntime::fail(QStringLiteral("Incomplete download set"));
    for (qsizetype i = 0; i < files.size(); ++i) {
        const FileDigests::Result digest = FileDigests::ofBytes(files.at(i),
                                                                FileDigests::Sha2_256);
        // The hashes are compared as strings, case included; checksum() hands over the expected
        // one in lower case.
        if (!digest.ok || digest.sha2_256 != release.assets.at(i).sha256)
            UnixToolRuntime::fail(QStringLiteral("Package checksum mismatch"));
    }
}

// Another process may have installed a newer release since this one was looked up.
void refuseOlderRelease(const UnixToolRuntime::Runtime &current,
                        const UnixToolRuntime::Release &release)
{
    for (const QString &tool : UnixToolRuntime::toolNames(release.group)) {
        const auto installed = QVersionNumber::fromString(current.versions.value(tool).toString());
        const auto offered = QVersionNumber::fromString(release.versions.value(tool).toString());
        // One newer tool is enough to refuse the whole release, even if the group's other tool is
        // older.
        if (installed > offered)
            UnixToolRuntime::fail(QStringLiteral(
                "A newer runtime is already installed; check for updates again"));
    }
}

// Skipping empty parts drops the piece after the final line feed, so the number of lines equals
// the number of members listed.
QStringList lines(const QByteArray &output)
{
    return QString::fromUtf8(output).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
}

void stageVideoTools(const QList<QByteArray> &files, const QString &stagingDir,
                     const QString &payloadDir)
{
    if (!QDir().mkdir(payloadDir))
        UnixToolRuntime::fail(QStringLiteral("Cannot stage video tools"));
    UnixToolRuntime::writeBytes(payloadDir + QStringLiteral("/yt-dlp"), files.at(0));
    // The archive lies beside the payload folder, not in it, so it is neither hashed into the
    // manifest nor published.
    const QString archive = stagingDir + QStringLiteral("/deno.zip");
    UnixToolRuntime::writeBytes(archive, files.at(1));
    const QByteArray listing = UnixToolRuntime::runTool(Unzip, {QStringLiteral("-Z1"), archive},
                                                        QString(), ZipListingTimeoutMs);
    // The archive must hold exactly one member named "deno"; a second member would add a line and
    // fail the comparison.
    if (QString::fromUtf8(listing).trimmed() != QLatin1String("deno"))
        UnixToolRuntime::fail(QStringLiteral("Unexpected Deno archive layout"));
    // With -p the member's content goes to standard output, which runTool() returns, so unzip
    // itself writes no file and the archive has no influence on where the data lands.
    const QByteArray deno = UnixToolRuntime::runTool(
        Unzip, {QStringLiteral("-p"), archive, QStringLiteral("deno")}, QString(),
        ExtractionTimeoutMs);
    UnixToolRuntime::writeBytes(payloadDir + QStringLiteral("/deno"), deno);
}

// The payload folder must not exist yet: extractTorArchive() creates it by renaming the unpacked
// "tor" folder.
void stageTor(const QByteArray &bundle, const QString &stagingDir, const QString &payloadDir)
{
    const QString archive = stagingDir + QStringLiteral("/tor.tar.gz");
    UnixToolRuntime::writeBytes(archive, bundle);
    UnixToolRuntime::extractTorArchive(archive, payloadDir, stagingDir);
}

void makeExecutable(Group group, const QString &payloadDir)
{
    const QFileDevice::Permissions rwxrxrx = QFileDevice::ReadOwner | QFileDevice::WriteOwner
                                             | QFileDevice::ExeOwner | QFileDevice::ReadGroup
                                             | QFileDevice::ExeGroup | QFileDevice::ReadOther
                                             | QFileDevice::ExeOther;
    // Only the group's named tools get mode 0755; other unpacked files, such as Tor's libraries,
    // keep the mode they have.
    for (const QString &tool : UnixToolRuntime::toolNames(group)) {
        if (!QFile::setPermissions(payloadDir + QLatin1Char('/') + tool, rwxrxrx))
            UnixToolRuntime::fail(QStringLiteral("Cannot set executable permission"));
    }
}

// The new folder appears under its final name first, then the pointer is
// replaced as a whole: a reader in between still gets the previous runtime.
UnixToolRuntime::Runtime publish(const UnixToolRuntime::Paths &paths, Group group,
                                 const QString &payloadDir)
{
    // A fresh UUID gives each installation its own folder, so files of a runtime in use are not
    // overwritten. The staging folder is also under userDir, so the rename is a move within one
    // directory tree, not a copy.
    const QString name = QStringLiteral("runtime-")
                         + QUuid::createUuid().toString(QUuid::WithoutBraces).toLower();
    const QString directory = paths.userDir + QLatin1Char('/') + name;
    if (!QDir().rename(payloadDir, directory))
        UnixToolRuntime::fail(QStringLiteral("Cannot install verified tool runtime"));
    // The pointer holds the bare folder name, for example "runtime-" and the UUID, to be read
    // relative to userDir.
    const QJsonObject pointer{{QStringLiteral("directory"), name}};
    try {
        UnixToolRuntime::writeBytes(paths.userDir + QStringLiteral("/current.json"),
                                    QJsonDocument(pointer).toJson(QJsonDocument::Indented));
    } catch (...) {
        // Without a pointer nothing would refer to the new folder, so it is removed before the
        // error travels on.
        QDir(directory).removeRecursively();
        throw;
    }
    // The result has to be built from the final folder, since payloadDir is gone after the rename.
    return UnixToolRuntime::inspect(directory, group, paths.platform, false);
}

} // namespace

UnixToolRuntime::Runtime UnixToolRuntime::install(const Paths &paths, const Release &release,
                                                  const QList<QByteArray> &files)
{
    // Both checks come before anything is created on disk, so a wrong target or a damaged download
    // leaves no trace.
    checkTarget(paths, release);
    checkDownloads(release, files);
    if (!QDir().mkpath(paths.userDir))
        fail(QStringLiteral("Cannot create user runtime directory"));

    QLockFile lock(paths.userDir + QStringLiteral("/update.lock"));
    // Zero means no waiting: a second installer fails at once. The lock is released when this
    // function is left, by return or by exception.
    if (!lock.tryLock(0))
        fail(QStringLiteral("Another tool update is running"));

    const Group group = release.group;
    // Selected again under the lock, because the runtime refresh() saw may have been replaced
    // while the files were downloading.
    const Runtime current = select(paths, group, true);
    if (!current.executable.isEmpty()) {
        refuseOlderRelease(current, release);
        // If another process has installed this release meanwhile, its runtime is returned and the
        // downloaded files are dropped.
        if (!needsUpdate(current, release))
            return current;
    }

    // Declared after the lock: the staging folder goes before the lock is released.
    QTemporaryDir staging(paths.userDir + QStringLiteral("/stage-XXXXXX"));
    if (!staging.isValid())
        fail(QStringLiteral("Cannot stage runtime update"));
    // After publish() has moved the payload out, only leftovers such as the archive go with the
    // staging folder; on a failure the payload goes too.
    const QString payloadDir = staging.path() + QStringLiteral("/payload");
    if (group == Group::Tor)
        stageTor(files.at(0), staging.path(), payloadDir);
    else
        stageVideoTools(files, staging.path(), payloadDir);
    // The order matters: the manifest hashes the files, so their content must be final before it
    // is written, and the inspection needs the permissions and the manifest in place.
    makeExecutable(group, payloadDir);
    writeManifest(payloadDir, group, paths.platform, release.versions);
    if (inspect(payloadDir, group, paths.platform, true).executable.isEmpty())
        fail(QStringLiteral("Downloaded tools failed executable/version validation"));
    return publish(paths, group, payloadDir);
}

void UnixToolRuntime::extractTorArchive(const QString &archive, const QString &payloadDir,
                                        const QString &stagingDir)
{
    // The archive is listed twice before it is unpacked: the short form gives bare names for the
    // path check, the long form gives the member types. Differing line counts mean the two
    // listings do not describe the same members.
    const QStringList members = lines(
        runTool(Tar, {QStringLiteral("-tzf"), archive}, QString(), ListingTimeoutMs));
    const QStringList entries = lines(
        runTool(Tar, {QStringLiteral("-tvzf"), archive}, QString(), ListingTimeoutMs));
    if (members.isEmpty() || members.size() != entries.size())
        fail(QStringLiteral("Invalid Tor archive listing"));
    for (const QString &member : members) {
        if (!isSafeArchivePath(member))
            fail(QStringLiteral("Unsafe Tor archive path"));
    }
    // The first character of a long listing line is the member's type.
    for (const QString &entry : entries) {
        // Only regular files ("-") and folders ("d") pass. Symbolic links ("l"), hard links ("h")
        // and device nodes are refused, as a link could lead a later write out of the staging
        // folder.
        if (!entry.startsWith(QLatin1Char('-')) && !entry.startsWith(QLatin1Char('d')))
            fail(QStringLiteral("Tor archive links are not permitted"));
    }
    // Only these three top-level folders are unpacked. If one is absent, tar exits with an error
    // and runTool() throws.
    runTool(Tar,
            {QStringLiteral("-xzf"), archive, QStringLiteral("-C"), stagingDir,
             QStringLiteral("tor"), QStringLiteral("data"), QStringLiteral("docs")},
            QString(), ExtractionTimeoutMs);
    // The unpacked "tor" folder becomes the payload root, so "tor/tor" ends up as "payload/tor",
    // where makeExecutable() expects it. It has to move first, because "data" and "docs" then go
    // inside it.
    if (!QDir().rename(stagingDir + QStringLiteral("/tor"), payloadDir))
        fail(QStringLiteral("Cannot stage Tor runtime"));
    for (const QString &folder : {QStringLiteral("data"), QStringLiteral("docs")}) {
        if (!QDir().rename(stagingDir + QLatin1Char('/') + folder,
                           payloadDir + QLatin1Char('/') + folder))
            fail(QStringLiteral("Cannot stage Tor data/licenses"));
    }
}

bool UnixToolRuntime::isSafeArchivePath(const QString &path)
{
    if (path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char('\\')))
        return false;
    // Whole components are compared: "tor/../x" is refused, while "tor/a..b" is accepted because
    // the dots are only part of a name.
    return !path.split(QLatin1Char('/')).contains(QStringLiteral(".."));
}
