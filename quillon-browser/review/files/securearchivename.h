#pragma once

#include <QString>

// The original name of a secure download archive inside root, or empty when
// path is none: a regular ".7z" file (any letter case) that is no link, with
// a "-summary.json" beside it that is a readable regular file and no link,
// both inside root, whose "File information" names the archive as its
// "File Name" and "Secure Archive Name" and holds a non-empty
// "Original File Name".
QString secureArchiveOriginalName(const QString &path, const QString &root);
