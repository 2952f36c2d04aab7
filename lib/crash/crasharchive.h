#pragma once

#include <QDateTime>
#include <QString>
#include <QStringList>

// The crash archive file: its name, the ZIP written from the staging folder
// and tested, and the checksum file beside it.
class CrashArchive
{
public:
    // "yyyyMMdd-HHmmsszzz.zip" in UTC, then "-2", "-3" ... while taken.
    static QString uniqueCrashArchivePath(const QString &folder, const QDateTime &time);
    // ZIP at level "fast" of the staging files under their relative paths;
    // true only when the written archive passes the integrity test.
    static bool createCrashZip(const QString &staging, const QString &outputPath,
                               const QStringList &relativePaths);
    // "<hash>  <file name>\n", owner-only, committed by rename.
    static bool writeChecksumFile(const QString &archivePath, const QByteArray &sha256Hex);
};
