#pragma once

#include <QByteArray>
#include <QString>

// File operations of the domain-artifact cache that never follow a symbolic
// link, never leave a partial file and never replace a file before the new
// one is complete.

// True when child lies below parent, decided by file identity: parent is one
// of child's resolved ancestors (so it holds on case-insensitive volumes). An
// existing child is judged by what it resolves to (a dangling link by
// nothing), one that does not exist yet by its folder. A path is never inside
// itself; empty paths are inside nothing.
bool isPathInside(const QString &child, const QString &parent);
// Replaces path with bytes only once they are all written. error may be null.
bool writeFileAtomically(const QString &path, const QByteArray &bytes, QString *error);
// Copies the cache file to the destination, complete or not at all. error may be null.
bool copyCachedArtifact(const QString &cachePath, const QString &destinationPath,
                        QString *error);
