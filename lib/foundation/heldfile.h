#pragma once

#include "norvalib_global.h"

#include <QString>

class QFile;

// A file held open by descriptor so that later steps can prove they still
// face the very file that was checked. Linux has no sharing modes: holding it
// stops no writer, rename or delete; callers compare identities instead.
namespace HeldFile {

// Device, inode, size and modification time (seconds, nanoseconds) of the
// open descriptor joined by ":"; empty when the file has no descriptor.
NORVALIB_EXPORT QString identity(const QFile &file);

// Opens an existing regular file read-only without following a final link.
NORVALIB_EXPORT bool openBound(QFile &file, const QString &path);

// Removes path, the held file's entry: moves it to a fresh name in its folder
// without replacing anything, checks that the moved entry is the held inode,
// then unlinks it; otherwise moves it back. Closes the file on success.
NORVALIB_EXPORT bool removeHeld(QFile &file, const QString &path);

} // namespace HeldFile
