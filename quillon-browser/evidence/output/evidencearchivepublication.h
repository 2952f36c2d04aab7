#pragma once

#include "archive/bit7zwrapper.h"

#include <QString>
#include <QStringList>

#include <functional>

// Moves a finished, non-empty archive to finalPath without ever replacing
// what stands there; the candidate stays put on failure. error may be null.
bool publishEvidenceArchive(const QString &candidatePath, const QString &finalPath,
                            QString *error);
// The same, logging the failure as a critical line.
bool publishEvidenceArchiveOrLog(const QString &candidatePath, const QString &finalPath);

// Writes an archive at the candidate path it is given; false when it failed.
using ArchiveBuild = std::function<bool(const QString &candidatePath)>;

// Builds an archive under a unique temporary name beside finalPath, checks
// and tests it and publishes it; on failure leaves no temporary file and
// finalPath as it was. publicationRefused (may be null) tells a sound archive
// that could not be published from a failed build.
bool buildAndPublishArchive(const QString &finalPath, Bit7zWrapper *archiver,
                            const ArchiveBuild &build, bool *publicationRefused = nullptr);

// Builds a ZIP of files that way. Retrying is the caller's decision.
bool compressAndPublishArchive(const QStringList &files, const QString &finalPath,
                               Bit7zWrapper *archiver,
                               const Bit7zWrapper::ProgressCallback &progress);
