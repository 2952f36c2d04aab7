#pragma once

#include "norvalib_global.h"

#include <QDir>
#include <QString>

// Files the system's own writers leave in an acquisition folder when killed:
// a save file's "<target>.XXXXXX" beside its target, a new file's
// "<target>.creating-<uuid>", the captured-traffic store's staging
// "<store>.FDB.creating" and a store set aside as
// "<store>.FDB.unusable-<yyyyMMdd-HHmmsszzz>". None is evidence; a real file
// whose name only resembles one (say "report.creating.pdf") is not one.

// Whether the entry (a path relative to root with "/" separators) is such a
// leftover.
NORVALIB_EXPORT bool isPackagingLeftover(const QDir &root, const QString &relativePath);

// Removes the leftovers below root, each audited; a store's staging only while
// no creation holds the store's lock. Only for a folder whose writers are gone:
// the packaging of an acquisition whose browser has ended.
NORVALIB_EXPORT void removePackagingLeftovers(const QDir &root);
