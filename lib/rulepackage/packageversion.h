#pragma once

#include "norvalib_global.h"

#include <QString>

// Four dot-separated numbers from 0 to 65535 without leading zeros.
NORVALIB_EXPORT bool isValidPackageVersion(const QString &version);

// Negative, zero or positive as left is older than, equal to or newer than
// right, part by part as numbers (1.10.0.0 is newer than 1.9.0.0).
NORVALIB_EXPORT int compareVersions(const QString &left, const QString &right);
