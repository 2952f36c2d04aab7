#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"
#include "evidencereport/persistedevidence.h"

#include <QString>

class SessionInfo;
class Storage;

// Reads, read-only and in one snapshot, what the local evidence report needs of
// the session's evidence from the acquisition database. Never fails: problems
// are logged as warnings beginning "Local evidence report: " and the record
// holds what could be read. Runs on the calling thread with its own connection.
class NORVALIB_EXPORT PersistedEvidenceReader
{
public:
    PersistedEvidenceReader() = delete;

    static PersistedEvidence read(const Storage *storage, const SessionInfo *session,
                                  const Enums::EvidenceType type);

    // The last component of a stored file name; empty for ".", ".." or a name
    // with a colon.
    static QString safeFileName(const QString &name);
    // The stored path, normalised, when it lies in the evidence's own folder
    // ("Evidences/<id>/..."); empty otherwise.
    static QString evidenceRelativePath(const QString &path, const QString &evidenceId);
};
