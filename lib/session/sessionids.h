#pragma once

#include "norvalib_global.h"

#include <QString>

// The identifiers that name a session's folders: the investigator (the user
// folder is named from the e-mail), the case, the acquisition and the
// evidence. A plain value: a copy taken before some work starts stays what
// it was, whatever the session it came from does meanwhile.
struct NORVALIB_EXPORT SessionIds
{
    QString userEmail;
    QString caseId;
    QString acquisitionId;
    QString evidenceId;

    SessionIds withCase(const QString &id) const;
    SessionIds withAcquisition(const QString &id) const;
    SessionIds withEvidence(const QString &id) const;

    bool operator==(const SessionIds &other) const;
    bool operator!=(const SessionIds &other) const;
};
