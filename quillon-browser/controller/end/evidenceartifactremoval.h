#pragma once

#include <QString>

class QFileInfo;

// Removes the files and folders a failed or cancelled evidence left in the
// directory: each entry directly in it whose name is the evidence id, or the id
// followed by "-" or ".". Refuses an id of another form and a directory that is
// a link; never follows a link. True when nothing had to stay.
bool removeEvidenceArtifacts(const QString &directory, const QString &evidenceId);

// The same entries, each through the audited removal with the reason (a
// folder with its content, a link itself alone).
bool removeEvidenceArtifactsAudited(const QString &directory, const QString &evidenceId,
                                    const QString &reason);

// Removes the page sources a stopped capture left in its evidence folder: each
// entry directly in it whose name begins with the id and "-PageSource". The
// same refusals as above.
bool removePageSourceArtifacts(const QString &evidenceFolder, const QString &evidenceId);

// Removes a file, or a directory with everything in it; refuses a symbolic link
// (the link itself included) so nothing outside the tree is touched. A file
// already gone counts as removed.
bool removeTreeRefusingLinks(const QFileInfo &entry);
