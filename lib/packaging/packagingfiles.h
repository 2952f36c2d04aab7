#pragma once

#include "norvalib_global.h"

#include <QDir>
#include <QString>
#include <QStringList>

#include <functional>

// Enumeration of the files of an acquisition folder for packaging and cleanup.

// Gets a path relative to the enumeration root with "/" separators; true
// leaves the entry (for a folder: its whole content) out.
using PackagingSkip = std::function<bool(const QString &)>;

// True for "temp/domain" and everything below it, in any letter case and with
// either separator; such data is never packaged.
NORVALIB_EXPORT bool isTemporaryDomainPath(const QString &relativePath);

// Appends to out the absolute paths of the regular files below root/subPath
// (root itself when subPath is empty), depth-first: in each folder the
// subfolders by name, each with its whole content, then the files by name.
// Symbolic links are never followed nor listed; each is named in a warning.
NORVALIB_EXPORT void collectFiles(const QDir &root, const QString &subPath, bool recursive,
                                  const PackagingSkip &skip, QStringList &out);
