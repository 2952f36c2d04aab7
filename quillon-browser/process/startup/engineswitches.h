#pragma once

#include <QString>
#include <QStringList>

// The engine's fixed switches and its two capture side channels: the NetLog
// (every network event, as evidence) and the TLS key log named by
// SSLKEYLOGFILE. Both hold session secrets, so they live in an owner-only
// network artifacts folder and the key log is an owner-only file.
class EngineSwitches
{
public:
    // "norva", "--webEngineArgs" and the JavaScript heap limit.
    static QStringList baseApplicationArguments();
    // The NetLog file and capture mode; empty for a review, with the switch
    // off or without a path.
    static QStringList netLogArguments(bool netLogSwitch, bool review, const QString &netLogPath);
    // On a route through a proxy, WebRTC may send only through that proxy.
    static QStringList webRtcArguments(bool proxiedRoute);

    // Creates the network artifacts folder (owner-only) for the NetLog; false,
    // logged, when it cannot be created or the NetLog file exists already.
    static bool prepareNetLog(const QString &netLogPath, const QString &networkFolder);
    // Points SSLKEYLOGFILE at the acquisition's owner-only key log. A review
    // records no keys, and neither does a run whose key log cannot be made
    // owner-only: the variable is removed (also an inherited one).
    static void pointTlsKeyLog(const QString &keyLogPath, const QString &networkFolder,
                               bool review);

private:
    static bool makeOwnerOnlyFolder(const QString &folder);
};
