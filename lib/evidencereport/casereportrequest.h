#pragma once

#include "norvalib_global.h"

#include "evidencereport/cloudreportrequest.h"

#include <QJsonArray>
#include <QJsonObject>
#include <QString>

class Acquisition;
class Case;
class SessionInfo;

// The case report of a closed case, rendered by the report service from the
// case package, its acquisition packages and their evidence packages.
class NORVALIB_EXPORT CaseReportRequest
{
public:
    explicit CaseReportRequest(const SessionInfo *session,
                               const int deadlineMs = CloudReportRequest::DefaultDeadlineMs);

    // The case must have its package with loaded hashes; without one nothing
    // is sent and the result is false. False (logged) also when the service
    // gave no report; reportPath then keeps what it held. The reason of a
    // false result goes to `reason` when that is not null.
    bool create(const QString &reportPath, const QString &requestPath, Case *reportCase,
                QString *reason = nullptr) const;

    // The request document; empty when the case or its package is missing.
    static QJsonObject request(Case *reportCase, const SessionInfo *session);

private:
    static QJsonObject packageDetail(const Case *reportCase);
    static QJsonArray acquisitions(Case *reportCase);
    static QJsonObject acquisitionEntry(Acquisition *acquisition, const int number);

    const SessionInfo *m_session = nullptr;
    int m_deadlineMs = CloudReportRequest::DefaultDeadlineMs;
};
