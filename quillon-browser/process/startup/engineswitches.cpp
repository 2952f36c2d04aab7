#include "process/startup/engineswitches.h"

#include "process/startup/startuplog.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

const QFileDevice::Permissions ownerReadWrite = QFileDevice::ReadOwner | QFileDevice::WriteOwner;

// Appended to by the engine; created first so that it is owner-only from
// its first byte.
bool makeOwnerOnlyFile(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly | QIODevice::Append) && file.setPermissions(ownerReadWrite);
}

} // namespace

QStringList EngineSwitches::baseApplicationArguments()
{
    return {QStringLiteral("norva"), QStringLiteral("--webEngineArgs"),
            QStringLiteral("--js-flags=--max_old_space_size=16384")};
}

QStringList EngineSwitches::netLogArguments(bool netLogSwitch, bool review,
                                            const QString &netLogPath)
{
    if (!netLogSwitch || review || netLogPath.isEmpty())
        return {};
    return {QStringLiteral("--log-net-log=%1").arg(netLogPath),
            QStringLiteral("--net-log-capture-mode=IncludeSensitive")};
}

QStringList EngineSwitches::webRtcArguments(bool proxiedRoute)
{
    // Otherwise a page's peer connection gathers host and STUN candidates
    // beside the proxy, naming the machine's own addresses.
    if (!proxiedRoute)
        return {};
    return {QStringLiteral("--force-webrtc-ip-handling-policy=disable_non_proxied_udp")};
}

bool EngineSwitches::prepareNetLog(const QString &netLogPath, const QString &networkFolder)
{
    if (!makeOwnerOnlyFolder(networkFolder) || QFileInfo::exists(netLogPath)
        || QFileInfo(netLogPath).isSymLink()) {
        qCCritical(lcStartup).noquote()
            << "Cannot start Chromium NetLog: directory unavailable or file already exists"
            << netLogPath;
        return false;
    }
    qCInfo(lcStartup).noquote() << "Chromium NetLog requested; capture mode: IncludeSensitive"
                                << netLogPath;
    return true;
}

void EngineSwitches::pointTlsKeyLog(const QString &keyLogPath, const QString &networkFolder,
                                    bool review)
{
    if (!review && makeOwnerOnlyFolder(networkFolder) && makeOwnerOnlyFile(keyLogPath)) {
        qputenv("SSLKEYLOGFILE", keyLogPath.toUtf8());
        return;
    }
    // Keys in a file others may read would be worse than no keys.
    if (!review)
        qCCritical(lcStartup).noquote()
            << "Cannot create the owner-only TLS key log; TLS keys are not recorded:" << keyLogPath;
    qunsetenv("SSLKEYLOGFILE");
}

bool EngineSwitches::makeOwnerOnlyFolder(const QString &folder)
{
    return QDir().mkpath(folder)
           && QFile::setPermissions(folder, ownerReadWrite | QFileDevice::ExeOwner);
}
