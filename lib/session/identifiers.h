#pragma once

#include "norvalib_global.h"

#include <QString>

// Checks on names that arrive from outside (environment, hosted-session file,
// folder names) before any path is built from them.
class NORVALIB_EXPORT Identifiers
{
public:
    Identifiers() = delete;

    // prefix + raw UTC time "yyyyMMdd-HHmmsszzz" + "UTC", digits where the
    // raw form has them, e.g. A-20221029-152129692UTC for the prefix "A-".
    static bool isIdentifier(const QString &text, const QString &prefix);
    // A single path component that stays where it is put: not empty, no
    // separator or NUL, not "." and no "..".
    static bool isSafePathName(const QString &text);
};
