#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QFileInfo>
#include <QString>

// Package files are read and written without following links: the folders
// they live in may be writable by other users or programs.

// The whole regular file, or empty bytes when it is a link, lies below a
// linked folder, is larger than maximum or cannot be read to its end.
NORVALIB_EXPORT QByteArray readBoundedFile(const QString &path, qint64 maximum);

// Replaces the file through a temporary file beside it; false, with any old
// file unchanged, when the path is a link or anything fails.
NORVALIB_EXPORT bool writeFileAtomically(const QString &path, const QByteArray &bytes);

// A symbolic link. Linux has no junctions; a link to a folder stands for one.
NORVALIB_EXPORT bool isLinkOrJunction(const QFileInfo &info);

// True when no existing ancestor of the absolute path (itself included) is a
// link or a non-folder; a path that does not exist yet is fine.
NORVALIB_EXPORT bool pathHasNoLinkedAncestor(const QString &path);
