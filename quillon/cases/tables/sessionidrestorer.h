#pragma once

#include <QString>

class SessionInfo;

// Puts the session's case and acquisition identifiers back when it goes out
// of scope, on every path: Storage names files after them, so an operation
// that switches them must not leave them switched.
class SessionIdRestorer
{
public:
    explicit SessionIdRestorer(SessionInfo &session);
    ~SessionIdRestorer();

private:
    Q_DISABLE_COPY_MOVE(SessionIdRestorer)

    SessionInfo &m_session;
    const QString m_caseId;
    const QString m_acquisitionId;
};
