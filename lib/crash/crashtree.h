#pragma once

#include <QJsonObject>
#include <QString>

// Folder trees of the crash folder, walked without following any link.
class CrashTree
{
public:
    // Relative path ("/" separators) -> lower-case hex SHA-256 of every file
    // below folder; false on a link or an unreadable file.
    static bool hashDirectoryTree(const QString &folder, QJsonObject *hashes);
    // Removes folder, which must lie below root; a link inside stops it.
    static bool removeTreeSafely(const QString &root, const QString &folder);
    static void removeDirectoryIfEmpty(const QString &folder);
};
