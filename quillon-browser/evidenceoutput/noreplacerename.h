#pragma once

#include <QString>

// Moves from to to in one step that never replaces anything at to; on
// failure sets error (may be null) to the file system's text.
bool renameWithoutReplacing(const QString &from, const QString &to, QString *error);
