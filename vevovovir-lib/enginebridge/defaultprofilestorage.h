#pragma once

#include "vevovovirlib_global.h"

#include <QString>

// Where both programs keep the default web engine profile's cache and
// persistent storage: the user's home folder + the native separator + "Qt".
class VEVOVOVIRLIB_EXPORT DefaultProfileStorage
{
public:
    DefaultProfileStorage() = delete;

    static QString folderIn(const QString &homeFolder);
    // Needs the engine initialised (QtWebEngineQuick::initialize) before the
    // application was made.
    static void pointDefaultProfileAt(const QString &homeFolder);
};
