#pragma once

#include <QString>
#include <QVariantMap>

// How an Evidence row's stored FilePath becomes a file of the extracted acquisition: only a
// path inside the row's own "Evidences/<id>/" folder is taken, and a file is used only after
// its canonical location lies inside the folder of the acquisition database. Containment is
// compared exactly: the file systems here tell letter case apart.

// The map an evidence preview and a video artifact both start from: stableId as given, not
// available, kind "none", integrity "unverified", everything else empty or 0.
QVariantMap defaultPreviewResult(const QString &stableId);

// evidenceId can serve as one folder name: not empty, "." or "..", no slash, backslash,
// colon or NUL.
bool isValidEvidenceFolderName(const QString &evidenceId);

// relativePath is cleared first, then set to "Evidences/<evidenceId>/..." spelt with the given
// id; false with the first broken rule in error.
bool acquisitionRelativeEvidencePath(const QString &filePath, const QString &evidenceId,
                                     QString *relativePath, QString *error);

// The name a row's file is shown under; fallbackName whenever the file cannot be resolved
// safely below the database's folder (a link, a way out, a missing file).
QString evidenceArtifactDisplayName(const QString &databasePath, const QString &filePath,
                                    const QString &evidenceId, const QString &fallbackName);

// path, cleaned, is root itself or lies below it by whole segments; false when either is
// empty.
bool isPathWithinRoot(const QString &path, const QString &root);
