#pragma once

#include "norvalib_global.h"
#include "sevenzip/sevenziplisting.h"

#include <QSet>
#include <QString>
#include <QStringList>

#include <functional>

// What 7-Zip reports of one package archive entry, held against the rules for
// a plain, listed file.
namespace ZipEntryFlags {

// The entry's path with "/" separators.
NORVALIB_EXPORT QString pathOf(const SevenZipListing::Entry &entry);

// The Unix mode: the POSIX mode where the format has one, else the mode in
// the attribute text; 0 when the entry records none.
NORVALIB_EXPORT quint32 modeOf(const SevenZipListing::Entry &entry);

// The names of the flags the entry carries, in a fixed order; empty for a
// plain file. acceptedFolded holds the case-folded paths accepted before it.
NORVALIB_EXPORT QStringList flagsOf(const SevenZipListing::Entry &entry,
                                    const std::function<bool(const QString &)> &isAllowedPath,
                                    const QSet<QString> &acceptedFolded);

// "rules/" for a rule file, then the last path component, at most 128
// characters, every character outside [A-Za-z0-9._/-] replaced by "?".
NORVALIB_EXPORT QString displayName(const QString &path);

} // namespace ZipEntryFlags
