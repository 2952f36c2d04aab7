#pragma once

#include <QString>

// Path tests of the review cleanup, usable from any thread. Those that let a
// removal go ahead compare exactly, as the file systems here tell letter case
// apart; those that only keep a file ignore it.

// Empty for an empty or blank path; otherwise absolute, with "/" separators,
// without "." or ".." components or doubled separators.
QString normalizedPath(const QString &path);

// A symbolic link, or a mount point: a folder or file on another device than
// its parent folder, or one the kernel lists as mounted (bind mounts). Links
// are not followed.
bool isLinkOrMountPoint(const QString &path);

// Whether a mount point as the folder itself is tolerated: the data folder
// may be a drive of its own.
enum class MountPoint { Refused, Allowed };

// Empty when the path does not exist, is not a directory or is a link or a
// mount point (unless allowed); otherwise its normalized canonical path.
QString canonicalDirectory(const QString &path, MountPoint mountPoint = MountPoint::Refused);

// Whether path lies strictly below root; false when either is empty.
bool isPathUnder(const QString &path, const QString &root);

// Whether path is the database or its "-journal", "-wal" or "-shm" companion,
// ignoring letter case.
bool isDatabaseOrSidecar(const QString &path, const QString &database);
