#pragma once

#include "norvalib_global.h"

#include <QString>

// "manifest.json", "LICENSE", "overrides.json" or "rules/" + a safe rule file name.
NORVALIB_EXPORT bool isAllowedConsentPath(const QString &path);

// A plain "*.json" name of at most 128 characters, without "..", starting with
// a letter or digit, whose stem is no reserved device name in any case.
NORVALIB_EXPORT bool isSafeRuleFileName(const QString &name);
