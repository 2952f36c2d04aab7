/*
 * Takes an event through storage and logging in a fixed order: Add fills in the remote address,
 * writes the event to the database and then passes it to the activity logs. A failure before the
 * logs withdraws the event, so the logs hold only stored events. The HTML page is written on
 * releaseActivityHtml or when the logs are destroyed.
 */
#include "custody/chain/chainofcustody.h"

#include "custody/chain/custodylog.h"
#include "custody/chain/eventhandover.h"
#include "custody/chain/eventremoteaddress.h"
#include "custody/chain/useractivitylog.h"

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "foundation/proxy.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

ChainOfCustody::ChainOfCustody(Proxy *proxy, bool proxiedRoute, QSharedPointer<Storage> storage,
                               QSharedPointer<AcquisitionDatabase> database,
                               QSharedPointer<SessionInfo> session)
    : m_activityLog(new UserActivityLog(storage))
    , m_database(database)
    , m_session(session)
    , m_proxy(proxy)
    , m_remoteAddress(std::make_unique<EventRemoteAddress>(proxiedRoute))
{
}

// Defined here because the unique_ptr needs the complete EventRemoteAddress type, which the header
// only forward-declares.
ChainOfCustody::~ChainOfCustody() = default;

bool ChainOfCustody::Add(Event *event, const bool &addHistory)
{
    if (!event) {
        qCCritical(lcCustody) << "ChainOfCustody::Add invalid event";
        return false;
    }
    if (!m_database || !m_proxy) {
        qCCritical(lcCustody) << "ChainOfCustody::Add invalid database context";
        discardUnpersistedEvent(event);
        return false;
    }
    // Runs before AddEvent so that a known address is already in the event when it is stored.
    m_remoteAddress->fill(event);
    if (!m_database->AddEvent(event, m_session, m_proxy->publicIP())) {
        qCCritical(lcCustody) << "ChainOfCustody::Add failed to persist event"
                              << event->description << m_database->lastError();
        discardUnpersistedEvent(event);
        return false;
    }
    if (addHistory)
        m_database->AddHistory(event);
    m_activityLog->log(event);
    return true;
}

void ChainOfCustody::releaseActivityHtml()
{
    m_activityLog->releaseHtml();
}
