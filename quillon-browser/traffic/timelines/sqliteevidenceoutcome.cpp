#include "traffic/timelines/sqliteevidenceoutcome.h"

SqliteEvidenceOutcome::SqliteEvidenceOutcome(ErrorCallback onError)
    : m_onError(std::move(onError))
{
}

bool SqliteEvidenceOutcome::fail(const QString &message)
{
    m_failed = true;
    m_lastError = message;
    if (message == m_lastReportedError)
        return false;
    m_lastReportedError = message;
    if (m_onError)
        m_onError(message);
    return false;
}

bool SqliteEvidenceOutcome::finalizeOnce()
{
    if (m_finalized)
        return false;
    m_finalized = true;
    return true;
}

bool SqliteEvidenceOutcome::complete() const
{
    return m_finalized && m_opened && m_closed && !m_failed;
}
