// The groups, the platform tag, the paths of a group and the files that describe
// a runtime folder: its manifest with the hash of every file.

#include "toolruntime/unixtoolruntime.h"

#include "foundation/checkedsavefile.h"
#include "foundation/filedigests.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"

#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QSysInfo>

#include <stdexcept>

namespace {

QString processorPart()
{
    // This is the processor the Qt build targets, not the one of the machine: an x86_64 build
    // running under translation on an ARM Mac still asks for x64 tools.
    const QString architecture = QSysInfo::buildCpuArchitecture();
    if (architecture == QLatin1String("arm64") || architecture == QLatin1String("aarch64"))
        return QStringLiteral("arm64");
    if (architecture == QLatin1String("x86_64"))
        return QStringLiteral("x64");
    // Leads to a tag such as "linux-unsupported", which assetNames() rejects, so no release can be
    // looked up for it.
    return QStringLiteral("unsupported");
}

} // namespace

// Never returns, so callers need no return after it. During a refresh, refresh() catches the
// exception and turns its text into the result's error.
void UnixToolRuntime::fail(const QString &message)
{
    throw std::runtime_error(message.toStdString());
}

bool UnixToolRuntime::enabled()
{
#ifdef Q_OS_WIN
    return false;
#else
    return true;
#endif
}

QString UnixToolRuntime::platformTag()
{
#ifdef Q_OS_MACOS
    return QStringLiteral("macos-") + processorPart();
#else
    return QStringLiteral("linux-") + processorPart();
#endif
}

// The product copy lies in the installation's data folder, where the build lays
// it, rather than beside the executable: programs and tests run from the build
// tree, whose folders differ per program.
UnixToolRuntime::Paths UnixToolRuntime::paths(Group group)
{
    // The domain becomes a single folder name. The pattern must match it whole and begins with a
    // letter or digit, so "example.org" passes while "..", an empty name or one with a slash does
    // not.
    static const QRegularExpression safeComponent(
        QRegularExpression::anchoredPattern(QStringLiteral("[A-Za-z0-9][A-Za-z0-9._-]*")));
    const QString appData = FileSystemUtil::AppDataDir;
    const QString domain = SystemVars::GetInstance()->domainName;
    // Empty paths are the sign that the application's folders are not known yet; refresh() reports
    // them as an error before it looks anything up.
    if (appData.isEmpty() || QDir::isRelativePath(appData) || !safeComponent.match(domain).hasMatch())
        return {};
    const QString directoryName = groupDirectoryName(group);
    Paths paths;
    paths.productDir = FileSystemUtil::InstallDataDir + QLatin1Char('/') + directoryName;
    paths.userDir = QDir(appData).filePath(domain + QLatin1Char('/') + directoryName);
    paths.platform = platformTag();
    return paths;
}

QString UnixToolRuntime::groupName(Group group)
{
    return group == Group::Tor ? QStringLiteral("tor") : QStringLiteral("video");
}

QString UnixToolRuntime::groupDirectoryName(Group group)
{
    return group == Group::Tor ? QStringLiteral("tor") : QStringLiteral("YT-DLP");
}

QStringList UnixToolRuntime::toolNames(Group group)
{
    if (group == Group::Tor)
        return {QStringLiteral("tor")};
    return {QStringLiteral("yt-dlp"), QStringLiteral("deno")};
}

QString UnixToolRuntime::describe(const QJsonObject &versions)
{
    if (versions.isEmpty())
        return QString();
    // The presence of the "tor" key decides the form: a Tor runtime gives the bare number, a video
    // runtime gives text like "yt-dlp 2025.01.15 / Deno 2.1.4".
    if (versions.contains(QLatin1String("tor")))
        return versions.value(QLatin1String("tor")).toString();
    return QStringLiteral("yt-dlp %1 / Deno %2")
        .arg(versions.value(QLatin1String("yt-dlp")).toString(),
             versions.value(QLatin1String("deno")).toString());
}

// The keys are paths relative to the folder, such as "data/geoip", so the hashes stay valid when
// the staged folder is renamed to its final place.
QJsonObject UnixToolRuntime::fileHashes(const QString &directory)
{
    const QDir root(directory);
    if (directory.isEmpty() || !QFileInfo(directory).isDir())
        fail(QStringLiteral("Invalid runtime directory"));
    QJsonObject hashes;
    // Hidden and system entries are included so that dot files are hashed and broken symbolic
    // links are noticed; the default listing would pass over them.
    QDirIterator entries(directory,
                         QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                         QDirIterator::Subdirectories);
    while (entries.hasNext()) {
        const QFileInfo entry(entries.next());
        // Must come before isFile(), which follows a link and would report its target as an
        // ordinary file.
        if (entry.isSymLink())
            fail(QStringLiteral("Runtime symlinks are not permitted"));
        if (!entry.isFile())
            continue;
        const QString relative = root.relativeFilePath(entry.filePath());
        // The manifest cannot contain its own hash. Only the one at the top is left out; a
        // "manifest.json" in a subfolder is hashed like other files.
        if (relative != QLatin1String("manifest.json"))
            hashes.insert(relative, sha256File(entry.filePath()));
    }
    // A folder holding nothing but its manifest, or only empty subfolders, counts as empty.
    if (hashes.isEmpty())
        fail(QStringLiteral("Empty runtime"));
    return hashes;
}

QString UnixToolRuntime::sha256File(const QString &path)
{
    const FileDigests::Result digest = FileDigests::ofFile(path, FileDigests::Sha2_256);
    if (!digest.ok)
        fail(QStringLiteral("Cannot hash ") + path);
    return digest.sha2_256;
}

QByteArray UnixToolRuntime::readBytes(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        fail(QStringLiteral("Cannot read ") + path);
    return file.readAll();
}

void UnixToolRuntime::writeBytes(const QString &path, const QByteArray &bytes)
{
    if (!CheckedSaveFile::replace(path, bytes))
        fail(QStringLiteral("Cannot write ") + path);
}

void UnixToolRuntime::writeManifest(const QString &directory, Group group,
                                    const QString &platform, const QJsonObject &versions)
{
    // The files are hashed while this object is built, so they must all be in place by now; a file
    // added or changed afterwards no longer agrees with the manifest.
    const QJsonObject manifest{
        {QStringLiteral("schemaVersion"), 1},
        {QStringLiteral("group"), groupName(group)},
        {QStringLiteral("platform"), platform},
        {QStringLiteral("versions"), versions},
        {QStringLiteral("files"), fileHashes(directory)},
    };
    writeBytes(directory + QStringLiteral("/manifest.json"),
               QJsonDocument(manifest).toJson(QJsonDocument::Indented));
}
