/*
 * Derives changed copies of a set of ids and compares sets; the source object stays untouched, so
 * calls chain, as in ids.withCase(a).withEvidence(b).
 */
#include "session/sessionids.h"

SessionIds SessionIds::withCase(const QString &id) const
{
    SessionIds ids = *this;
    ids.caseId = id;
    return ids;
}

SessionIds SessionIds::withAcquisition(const QString &id) const
{
    SessionIds ids = *this;
    ids.acquisitionId = id;
    return ids;
}

SessionIds SessionIds::withEvidence(const QString &id) const
{
    SessionIds ids = *this;
    ids.evidenceId = id;
    return ids;
}

bool SessionIds::operator==(const SessionIds &other) const
{
    // Compared case-sensitively: the same evidence id under another e-mail makes a different set.
    return userEmail == other.userEmail && caseId == other.caseId
           && acquisitionId == other.acquisitionId && evidenceId == other.evidenceId;
}

bool SessionIds::operator!=(const SessionIds &other) const
{
    return !(*this == other);
}
