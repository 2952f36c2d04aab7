#pragma once

#include "norvalib_global.h"

#include <QJsonObject>
#include <QString>

// Audit trail of steps that remove or preserve evidence files: one info line
// per step, "ActionAudit" followed by a compact JSON object.

// Adds "event", "utc" and "pid" (replacing members of those names) and logs
// the record in the default category without a source location.
NORVALIB_EXPORT void writeActionAudit(const QString &event, QJsonObject object);

// "caseId", "acquisitionId" and "evidenceId" named by the path's components;
// the identifier nearest the end of the path wins. Empty when none is found.
NORVALIB_EXPORT QJsonObject identifiersFromPath(const QString &path);

// Removes a file, or a folder with its content when recursive, between a
// "storage_remove_requested" and a "storage_remove_finished" record. A
// symbolic link is removed itself, never what it points to. Returns whether
// the removal succeeded; a path that did not exist is never reported removed.
NORVALIB_EXPORT bool removeStorageArtifact(const QString &path, const QString &reason,
                                           bool recursive, const QString &origin);
