#pragma once

#include "norvalib_global.h"

#include <QByteArray>
#include <QString>

class SessionInfo;

// One request to the report service: GET with the request JSON in Base64 in the
// "json" header and the session's bearer token. Runs on the calling thread and
// blocks it in a local event loop until the answer, a network failure or the
// deadline.
class NORVALIB_EXPORT CloudReportRequest
{
public:
    static constexpr int DefaultDeadlineMs = 120000;
    static const QString DeadlineLabel;

    static const QString NotConfigured;

    struct Result
    {
        bool ok = false;
        QString error; // why no report was stored; empty on success
    };

    // Why a request to endpoint is not to be sent at all; empty when it may go.
    static QString unavailableReason(const QString &endpoint);

    // The session is borrowed and may be null (no token is sent then).
    explicit CloudReportRequest(const SessionInfo *session,
                                const int deadlineMs = DefaultDeadlineMs);

    // On success the answer (a PDF) replaces reportPath as a whole. On failure
    // reportPath is left as it was: an error text is never stored as a report.
    // The request text goes to requestPath in both cases; without a configured
    // service nothing is sent and nothing written.
    Result send(const QString &reportPath, const QString &requestPath,
                const QString &endpoint, const QByteArray &request) const;

private:
    Result exchange(const QString &endpoint, const QByteArray &request,
                    QByteArray *answer) const;
    static QString checkAnswer(const QByteArray &answer);

    const SessionInfo *m_session = nullptr;
    int m_deadlineMs = DefaultDeadlineMs;
};
