// Which copy of a group's tools is used: a runtime folder counts only while its
// manifest matches every file, and the user's copy wins only when it is newer.

#include "toolruntime/unixtoolruntime.h"

#include <QFileInfo>
#include <QJsonDocument>
#include <QRegularExpression>
#include <QVersionNumber>

#include <exception>

namespace {

QVersionNumber versionOf(const QJsonObject &versions, const QString &tool)
{
    return QVersionNumber::fromString(versions.value(tool).toString());
}

QJsonObject readObject(const QString &path)
{
    return QJsonDocument::fromJson(UnixToolRuntime::readBytes(path)).object();
}

// Returns the manifest's versions once the manifest describes this folder exactly.
QJsonObject acceptedVersions(const QString &directory, UnixToolRuntime::Group group,
                             const QString &platform)
{
    if (directory.isEmpty())
        UnixToolRuntime::fail(QStringLiteral("Invalid runtime directory"));
    const QJsonObject manifest = readObject(directory + QStringLiteral("/manifest.json"));
    const bool accepted =
        manifest.value(QLatin1String("schemaVersion")).toInt() == 1
        && manifest.value(QLatin1String("group")).toString() == UnixToolRuntime::groupName(group)
        && manifest.value(QLatin1String("platform")).toString() == platform
        && manifest.value(QLatin1String("files")).toObject()
               == UnixToolRuntime::fileHashes(directory);
    if (!accepted)
        UnixToolRuntime::fail(QStringLiteral("Invalid runtime manifest"));
    return manifest.value(QLatin1String("versions")).toObject();
}

void checkTool(const QString &path, const QString &tool, const QJsonObject &versions,
               const QString &platform, bool validate, UnixToolRuntime::Origin origin)
{
    const QFileInfo file(path);
    const QString version = versions.value(tool).toString();
    if (!file.isFile() || !file.isExecutable() || version.isEmpty())
        UnixToolRuntime::fail(QStringLiteral("Incomplete tool runtime"));
    if (!validate)
        return;
    if (origin == UnixToolRuntime::Origin::Product)
        UnixToolRuntime::checkProductExecutableFormat(path, platform);
    else
        UnixToolRuntime::checkExecutableFormat(path, platform);
    if (UnixToolRuntime::probeVersion(path, tool) != version)
        UnixToolRuntime::fail(QStringLiteral("Runtime version mismatch"));
}

UnixToolRuntime::Runtime inspected(const QString &directory, UnixToolRuntime::Group group,
                                   const QString &platform, bool validate,
                                   UnixToolRuntime::Origin origin)
{
    const QJsonObject versions = acceptedVersions(directory, group, platform);
    for (const QString &tool : UnixToolRuntime::toolNames(group))
        checkTool(directory + QLatin1Char('/') + tool, tool, versions, platform, validate, origin);
    UnixToolRuntime::Runtime runtime;
    runtime.directory = directory;
    runtime.versions = versions;
    if (group == UnixToolRuntime::Group::Tor) {
        runtime.executable = directory + QStringLiteral("/tor");
    } else {
        runtime.executable = directory + QStringLiteral("/yt-dlp");
        runtime.companion = directory + QStringLiteral("/deno");
    }
    return runtime;
}

// The runtime that the user's current.json names; throws when there is none.
UnixToolRuntime::Runtime userRuntime(const UnixToolRuntime::Paths &paths,
                                     UnixToolRuntime::Group group, bool validate)
{
    static const QRegularExpression runtimeName(
        QRegularExpression::anchoredPattern(QStringLiteral("runtime-[a-f0-9-]{36}")));
    const QString name = readObject(paths.userDir + QStringLiteral("/current.json"))
                             .value(QLatin1String("directory"))
                             .toString();
    if (!runtimeName.match(name).hasMatch())
        UnixToolRuntime::fail(QStringLiteral("Invalid runtime pointer"));
    const QString directory = paths.userDir + QLatin1Char('/') + name;
    if (QFileInfo(directory).isSymLink())
        UnixToolRuntime::fail(QStringLiteral("Invalid user runtime link"));
    return UnixToolRuntime::inspect(directory, group, paths.platform, validate);
}

// The user's copy only when no tool is older than the product's and one is newer.
bool userIsNewer(const UnixToolRuntime::Runtime &user, const UnixToolRuntime::Runtime &product,
                 UnixToolRuntime::Group group)
{
    bool newer = false;
    for (const QString &tool : UnixToolRuntime::toolNames(group)) {
        const int order = QVersionNumber::compare(versionOf(user.versions, tool),
                                                  versionOf(product.versions, tool));
        if (order < 0)
            return false;
        newer = newer || order > 0;
    }
    return newer;
}

} // namespace

UnixToolRuntime::Runtime UnixToolRuntime::inspect(const QString &directory, Group group,
                                                  const QString &platform, bool validate,
                                                  Origin origin)
{
    try {
        return inspected(directory, group, platform, validate, origin);
    } catch (const std::exception &) {
        return {};
    }
}

UnixToolRuntime::Runtime UnixToolRuntime::select(const Paths &paths, Group group, bool validate)
{
    const Runtime product =
        inspect(paths.productDir, group, paths.platform, validate, Origin::Product);
    Runtime user;
    try {
        if (!paths.userDir.isEmpty())
            user = userRuntime(paths, group, validate);
    } catch (const std::exception &) {
        // A broken or foreign pointer leaves the product copy alone in the race.
    }
    if (product.executable.isEmpty())
        return user;
    if (user.executable.isEmpty())
        return product;
    return userIsNewer(user, product, group) ? user : product;
}

bool UnixToolRuntime::needsUpdate(const Runtime &runtime, const Release &release)
{
    for (const QString &tool : toolNames(release.group)) {
        if (runtime.executable.isEmpty() || runtime.versions.value(tool).toString().isEmpty())
            return true;
        if (versionOf(runtime.versions, tool) < versionOf(release.versions, tool))
            return true;
    }
    return false;
}
