#pragma once

#include <QString>

// Moves a finished archive (larger than 0 bytes) to its destination, keeping
// the earlier file in the backup folder until the new one is in place. On one
// volume the earlier file is linked into the backup folder and the candidate
// renamed over it, so that a package lies under its name at every moment; on
// another volume the earlier file is moved away first. No shared state;
// callable from any thread on files only the caller uses.
bool publishArchiveCandidate(const QString &candidate, const QString &destination,
                             const QString &backupFolder);

// Puts the lone ".replaced-" backup of a missing destination back under its
// name: what an interrupted cross-volume publication leaves. Returns whether
// the destination exists afterwards; several backups are left alone.
bool restoreLoneArchiveBackup(const QString &destination, const QString &backupFolder);
