#pragma once

#include <QString>
#include <QStringList>

// True when a regular file larger than 0 bytes stands at path; otherwise logs
// which evidence (label) could not be created and returns false.
bool requireCreatedEvidenceFile(const QString &path, const QString &label);

// The no-overwrite rule: refuses the first path that is empty, names anything
// that exists or is a symbolic link (also a dangling one). error may be null.
bool refuseExistingOutputs(const QStringList &paths, QString *error);
