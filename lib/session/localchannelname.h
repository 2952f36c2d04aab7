#pragma once

#include "norvalib_global.h"

#include <QString>

// Where the local sockets between the case manager and the programs it starts
// live. A plain name resolves into an owner-only (0700) folder below the
// user's runtime folder, so that no other account can listen on it first or
// connect to it; an absolute path is taken as it is. The case manager (server)
// and the browser (client) resolve the same names this way.
class NORVALIB_EXPORT LocalChannelName
{
public:
    LocalChannelName() = delete;

    // Name of the folder below the runtime folder that holds the channels.
    static const QString FolderName;

    // A name made of letters, digits, '.', '_' and '-' (not "." or "..").
    static bool isPlainName(const QString &name);
    // The socket path for the name: the channel folder + "/" + a plain name,
    // or an absolute path unchanged. Empty, with error set when asked for, when
    // the name is neither or the folder cannot be made owner-only.
    static QString resolve(const QString &name, QString *error = nullptr);
    // The channel folder, created when missing and made owner-only; empty,
    // with error set, when it is not a folder of this account (a link, another
    // owner) or cannot be created.
    static QString channelFolder(QString *error = nullptr);
};
