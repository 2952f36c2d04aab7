#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QJsonArray>
#include <QString>

// Collects what went wrong while a finished acquisition folder was packaged,
// for the report stored as "acquisition-packaging-errors.json" in the archive
// and beside it. Owned by the caller of the packaging; one thread at a time.
class NORVALIB_EXPORT ArchiveRecoveryReport
{
public:
    // Logs the issue as a warning and appends it to issues; archivePath is
    // sourcePath relative to root, empty while root is empty.
    void addIssue(const QString &stage, const QString &sourcePath, const QString &reason,
                  const QString &action);

    bool hasEntries() const { return !issues.isEmpty() || !previousAttempts.isEmpty(); }

    // The report document: indented JSON in UTF-8, members sorted by name.
    QByteArray toJson() const;

    QString root;                // absolute path of the packaged folder
    QJsonArray issues;           // in the order they were recorded
    QJsonArray previousAttempts; // earlier reports found in the folder
};

// "acquisition-packaging-errors.json": the archive entry and the local copy.
NORVALIB_EXPORT QString acquisitionPackagingErrorsFileName();
