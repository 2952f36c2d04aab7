#pragma once

#include "archive/bit7zwrapper.h"

#include <QString>
#include <QStringList>

// Moves a finished, non-empty archive to finalPath without ever replacing
// what stands there; the candidate stays put on failure. error may be null.
bool publishEvidenceArchive(const QString &candidatePath, const QString &finalPath,
                            QString *error);
// The same, logging the failure as a critical line.
bool publishEvidenceArchiveOrLog(const QString &candidatePath, const QString &finalPath);

// Builds a ZIP of files under a unique temporary name beside finalPath, tests
// it and publishes it; on failure leaves no temporary file and finalPath as
// it was. Retrying is the caller's decision.
bool compressAndPublishArchive(const QStringList &files, const QString &finalPath,
                               Bit7zWrapper *archiver,
                               const Bit7zWrapper::ProgressCallback &progress);
