#pragma once

#include "norvalib_global.h"

#include <QString>

// Containment and sameness decided by file identity (device and inode), so
// that neither letter case, nor a link, nor a ".." misleads.

// Whether root is path itself or one of its resolved ancestors; for a path
// that does not exist yet, the resolved ancestors of its nearest existing
// ancestor. False when either is empty or root does not exist.
NORVALIB_EXPORT bool isPathInsideRoot(const QString &path, const QString &root);

// Whether both name one existing file (links followed).
NORVALIB_EXPORT bool isSameFile(const QString &first, const QString &second);
