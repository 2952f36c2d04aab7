#pragma once

#include <QByteArray>
#include <QJsonObject>
#include <QString>

// File helpers of the crash reporter, monitor and collector. Everything they
// create is owner-only: crash dumps, notes and logs may hold session secrets.
class CrashFiles
{
public:
    // path is root or lies below it, and no folder from path up to root (both
    // included) is a symbolic link.
    static bool isSafePathUnder(const QString &root, const QString &path);
    static bool isLink(const QString &path);

    // Creates the folder with its parents and makes it owner-only (0700).
    static bool makeOwnerOnlyFolder(const QString &path);
    // Indented JSON committed by rename, owner-only (0600); the folder is made.
    static bool writeJsonFileAtomically(const QString &path, const QJsonObject &object);
    // Owner-only text committed by rename; true only when all was written.
    static bool writeFileAtomically(const QString &path, const QByteArray &content);
    // The object in the file; empty when unreadable, malformed or no object.
    static QJsonObject readJsonObjectFile(const QString &path);

    // False for 0 and for ids above 0xFFFFFFFF; a process we may not signal
    // counts as running.
    static bool hasProcessExited(quint64 processId);
    // Lower-case hex SHA-256 of the file; empty when it cannot be read whole.
    static QByteArray fileSha256Hex(const QString &path);
    // A regular file that is no link, onto a destination that does not exist
    // yet; the copy is owner-only.
    static bool copyFileSafely(const QString &source, const QString &destination);

    // The crash folder ("crashlog") and the raw folder ("crashlog/raw") of a root.
    static QString crashFolder(const QString &root);
    static QString rawFolder(const QString &root);

    static QString cleanAbsolute(const QString &path);
    static bool samePath(const QString &a, const QString &b);
};
