#pragma once

#include "norvalib_global.h"

#include <QString>

// Where the local sockets between the case manager and the programs it starts
// live. A plain name resolves into an owner-only (0700) folder below the
// user's runtime folder, so that no other account can listen on it first or
// connect to it; an absolute path is taken as it is. Where the runtime folder
// leaves no room for the name in a socket's address, the name resolves into
// "sablonet-channels-<uid>" of the temporary folder instead (of /tmp when that
// is long too): created owner-only, or used only when it is a real folder of
// this user's that nobody else may enter. The
// choice depends on the lengths alone, so the case manager (server) and the
// programs it starts (clients) resolve the same names to the same paths.
class NORVALIB_EXPORT LocalChannelName
{
public:
    LocalChannelName() = delete;

    // Name of the folder below the runtime folder that holds the channels.
    static const QString FolderName;
    // The longest socket path a local server listens on: sockaddr_un holds
    // 107 bytes and a NUL, but Qt refuses 107.
    static constexpr qsizetype MaxPathBytes = 106;

    // A name made of letters, digits, '.', '_' and '-' (not "." or "..").
    static bool isPlainName(const QString &name);
    // The socket path for the name: a channel folder + "/" + a plain name,
    // or an absolute path unchanged. Empty, with error set when asked for, when
    // the name is neither, fits no folder, or its folder is not owner-only.
    static QString resolve(const QString &name, QString *error = nullptr);
    // The channel folder below the runtime folder, created when missing and
    // made owner-only; empty, with error set, when it is not a folder of this
    // account (a link, another owner) or cannot be created.
    static QString channelFolder(QString *error = nullptr);
};
