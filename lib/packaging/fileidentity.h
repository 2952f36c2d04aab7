#pragma once

#include "norvalib_global.h"
#include "foundation/filedigests.h"
#include "session/acquisition.h"

#include <QDateTime>
#include <QFileInfo>
#include <QString>

// Identity of a file on disk, to notice any change of a validated archive
// between its validation and its use.
struct NORVALIB_EXPORT FileIdentity
{
    QString absolutePath;  // QDir::cleanPath of the absolute path
    QString canonicalPath;
    qint64 size = -1;
    QDateTime modified;
    QDateTime metadataChanged;
    QDateTime birth;
    // Only a regular file of at least one byte with a canonical path is valid.
    bool valid = false;
};

// Reads the file's state from disk now (a cached QFileInfo is refreshed).
NORVALIB_EXPORT FileIdentity captureFileIdentity(const QFileInfo &file);
// True when identity is valid and the file on disk still has it.
NORVALIB_EXPORT bool sameFileIdentity(const QFileInfo &file, const FileIdentity &identity);

// MD5, SHA3-256 and SHA-256 of the file in one pass of 1 MiB blocks; ok is
// false, with every digest empty and error set, when the file could not be
// read to its end or a digest came out empty.
NORVALIB_EXPORT FileDigests::Result computeArchiveDigests(const QString &path);

// True when the token is valid with three digests and the file on disk still
// has the identity the token recorded.
NORVALIB_EXPORT bool tokenMatchesArchive(const Acquisition::ArchiveValidationToken &token,
                                         const QFileInfo &file);
