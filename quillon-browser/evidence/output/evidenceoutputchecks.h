#pragma once

#include <QString>
#include <QStringList>

// True when a regular file larger than 0 bytes stands at path; otherwise logs
// which evidence (label) could not be created and returns false.
bool requireCreatedEvidenceFile(const QString &path, const QString &label);

// A regular file (not a symbolic link) of at least one byte stands at path.
bool isNonEmptyRegularFile(const QString &path);

// Removes what stands at path; true when nothing, not even a dangling
// symbolic link, is left there.
bool removeLeavingNothing(const QString &path);

// The bytes of the regular files among files; anything else counts 0.
qint64 totalFileBytes(const QStringList &files);

// The no-overwrite rule: refuses the first path that is empty, names anything
// that exists or is a symbolic link (also a dangling one). error may be null.
bool refuseExistingOutputs(const QStringList &paths, QString *error);
