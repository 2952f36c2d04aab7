/*
 * Copies both identifiers on construction and writes them back on destruction; the session must
 * outlive the object.
 */
#include "cases/tables/sessionidrestorer.h"

#include "session/sessioninfo.h"

SessionIdRestorer::SessionIdRestorer(SessionInfo &session)
    : m_session(session), m_caseId(session.caseId()), m_acquisitionId(session.acquisitionId())
{
}

SessionIdRestorer::~SessionIdRestorer()
{
    m_session.setCaseId(m_caseId);
    m_session.setAcquisitionId(m_acquisitionId);
}
