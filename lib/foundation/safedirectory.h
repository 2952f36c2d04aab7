#pragma once

#include "norvalib_global.h"

#include <QString>

// Paths and folders that a link or a relative name cannot redirect.

// Empty when the text is blank; otherwise absolute, "/"-separated and cleaned
// of "." and ".." segments.
NORVALIB_EXPORT QString normalizedAbsolutePath(const QString &path);
// An existing directory that is not a symbolic link, created with its parents
// when missing and create is set. error may be null; it is cleared on success.
NORVALIB_EXPORT bool ensureSafeDirectory(const QString &path, bool create, QString *error);
