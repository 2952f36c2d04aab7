#pragma once

#include "norvalib_global.h"

#include <QString>

// Moves from to to in one step that never replaces anything at to (a file
// or a folder; rename(2) would replace a file or an empty folder); on
// failure sets error (may be null) to the file system's text.
NORVALIB_EXPORT bool renameWithoutReplacing(const QString &from, const QString &to, QString *error);
