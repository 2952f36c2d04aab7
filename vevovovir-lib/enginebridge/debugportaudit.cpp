/*
 * Turns each client reported by the port watcher into a stored event and keeps a tally of the
 * outcomes. The constructor passes the clients already listed through record(), then connects the
 * same method to the watcher's signal, so both kinds are handled alike. Each call to record()
 * raises exactly one of the two counters.
 */
#include "debugportaudit.h"

#include "devtoolsportwatcher.h"

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "session/sessioninfo.h"

#include <QDebug>

DebugPortAudit::DebugPortAudit(DevToolsPortWatcher *watcher,
                               QSharedPointer<AcquisitionDatabase> database,
                               QSharedPointer<SessionInfo> session,
                               const QString &sourceAddress, QObject *parent)
    : QObject(parent)
    , m_database(std::move(database))
    , m_session(std::move(session))
    , m_sourceAddress(sourceAddress)
{
    // Without a watcher the audit stays idle and both counts remain 0.
    if (!watcher)
        return;
    for (const auto &client : watcher->clients())
        record(client.pid, client.commandLine, client.warning);
    connect(watcher, &DevToolsPortWatcher::foreignClientDetected, this, &DebugPortAudit::record);
}

DebugPortAudit::~DebugPortAudit() = default;

int DebugPortAudit::recorded() const
{
    return m_recorded;
}

int DebugPortAudit::failed() const
{
    return m_failed;
}

void DebugPortAudit::record(qint64 pid, const QString &commandLine, const QString &warning)
{
    // Only the warning goes into the event; pid and commandLine serve the failure log below.
    Event event(Enums::EventType::System, warning, Enums::EvidenceType::Unknown);
    // A null database counts as a failure too: three clients without one give recorded() 0 and
    // failed() 3.
    if (m_database && m_database->AddEvent(&event, m_session, m_sourceAddress)) {
        ++m_recorded;
        return;
    }
    ++m_failed;
    qCritical().noquote() << "DebugPortAudit: a client of the DevTools endpoint (process" << pid
                          << commandLine << ") could not be recorded in the chain of custody:"
                          << (m_database ? m_database->lastError()
                                         : QStringLiteral("no acquisition database"));
}
