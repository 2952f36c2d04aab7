#pragma once

#include "cases/integrity/check/integritycheck.h"

#include <optional>

namespace IntegrityCheck {

using Digests = QMap<QString, QString>; // "SHA2-256", "SHA3-256", "MD5" -> hex

// The three digests in one pass, or nothing when the file is missing, a link,
// unreadable, changed while read or the run was cancelled.
std::optional<Digests> computeDigests(const QString &path, Record &record,
                                      const CancelFlag &cancel, const ProgressCallback &progress);
// Compares one file with its recorded size (-1: not checked) and digests;
// an empty label shows the file name.
void checkFile(const QString &path, qint64 recordedSize, const Digests &recorded, Record &record,
               const CancelFlag &cancel, const ProgressCallback &progress,
               const QString &label = QString());
// Checks name + "-archive.zip" in folder against name + "-summary.json" beside it.
void checkSummary(const QString &folder, const QString &name, Record &record,
                  const CancelFlag &cancel, const ProgressCallback &progress);
// Checks the archive against the values of a summary that may lie elsewhere.
void checkAgainstSummary(const QString &summaryPath, const QString &archivePath, Record &record,
                         const CancelFlag &cancel, const ProgressCallback &progress);

} // namespace IntegrityCheck
