#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"
#include "evidencereport/cloudreportrequest.h"

#include <QString>

class FileInfo;
class SessionInfo;

// The redacted evidence report rendered by the report service from the
// evidence report data with the investigator's comment.
class NORVALIB_EXPORT CloudEvidenceReport
{
public:
    explicit CloudEvidenceReport(const SessionInfo *session,
                                 const int deadlineMs = CloudReportRequest::DefaultDeadlineMs);

    // False (logged, the reason in `reason` when not null) when the service
    // gave no report; reportPath then keeps what it held. The request is
    // written to requestPath when it was sent.
    bool create(const QString &reportPath, const QString &requestPath,
                const Enums::EvidenceType type, const FileInfo *package,
                const bool saveInCloud, const QString &comment = QString(),
                QString *reason = nullptr) const;

    static QJsonObject request(const SessionInfo *session, const Enums::EvidenceType type,
                               const FileInfo *package, const bool saveInCloud,
                               const QString &comment);

private:
    const SessionInfo *m_session = nullptr;
    int m_deadlineMs = CloudReportRequest::DefaultDeadlineMs;
};
