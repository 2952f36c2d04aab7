#pragma once

#include <QString>

// Path tests used before anything is read from or moved into case storage,
// and the names of the case-files folder. Safe on any thread.

// The path with every backslash turned into "/".
QString normalizeSeparators(const QString &path);

// The suffix of a case file's blockchain receipt.
QString blockchainReceiptSuffix();

// Whether the relative path lies in the case-files folder "files": a drive
// prefix, empty, "." and ".." parts are passed over, then the first part,
// without trailing blanks and dots, is compared ignoring letter case.
bool startsInCaseFilesFolder(const QString &relativePath);

// False when the path is a symbolic link or a mount point, or when a folder
// on its way up to the root is a link or exists and is no directory. Folders
// that do not exist yet are allowed; the mounts above the path are the
// machine's own and allowed.
bool isSafeDirectory(const QString &path);

// A regular file, neither a link nor a mount point, in a safe directory.
bool isSafeRegularFile(const QString &path);

// Renames from to to only while nothing exists under to (the check and the
// move are one step); false otherwise.
bool moveWithoutReplacing(const QString &from, const QString &to);
