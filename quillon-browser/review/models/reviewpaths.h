#pragma once

#include <QString>

// Paths of a reviewed acquisition as the review models compare them. The file
// systems here tell letter case apart, so every test that grants access
// compares exactly. Pure or read-only; any thread.

// Backslashes as slashes, then cleaned: repeated separators, "." and ".."
// segments removed.
QString normalizedReviewPath(const QString &path);

// path is folder itself or lies below it, by whole segments; false when either
// is empty.
bool isWithinFolder(const QString &path, const QString &folder);

// What one look at a path, a final link not followed, tells the review.
struct PathFacts
{
    bool exists = false;
    bool link = false;
    // The root of a mount, bind mounts included; where the system cannot tell
    // a mount's root, an entry on another device than its parent folder.
    bool mountPoint = false;
    bool folder = false;
    bool regularFile = false;
    qint64 size = 0;
};
PathFacts pathFacts(const QString &path);

// What a review never crosses: a symbolic link or a mount point. Linux has no
// junctions; these stand for them. A missing path is neither.
bool isLinkOrMountPoint(const QString &path);
