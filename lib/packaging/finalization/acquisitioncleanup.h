#pragma once

#include "norvalib_global.h"

#include <QDir>
#include <QString>

#include <functional>

// Steps of the removal of what a validated acquisition archive holds from the
// acquisition folder, which AcquisitionFinalizer runs. Run on the caller's
// thread; the folder belongs to the acquisition.

// Gets a path; true spares what it names.
using CleanupKeep = std::function<bool(const QString &)>;

// True when path names an entry, a dangling link included.
bool cleanupPathPresent(const QString &path);

// Removes the empty folders below root/subPath (root itself when subPath is
// empty), deepest first, never the start folder. Folders that keep names (by
// their path relative to root, with "/") and linked folders stay; hidden and
// system entries count as content.
NORVALIB_EXPORT void removeEmptyDirectories(const QDir &root, const QString &subPath,
                                            const CleanupKeep &keep);

// Removes the files below path, then its empty folders and the folder itself
// when nothing is left. Files that keepFile names (by their absolute path)
// stay. A path that is a link or no folder is left alone.
NORVALIB_EXPORT void removeNetworkArtifacts(const QString &path, const CleanupKeep &keepFile);
