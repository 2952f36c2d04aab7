#pragma once

#include <QSharedPointer>

#include <memory>

class AcquisitionDatabase;
class Event;
class EventRemoteAddress;
class Proxy;
class SessionInfo;
class Storage;
class UserActivityLog;

// The single door through which chain-of-custody events are persisted: an
// event counts once stored in the acquisition database, and only then reaches
// the user-activity logs. Used on the controller's thread only.
class ChainOfCustody
{
public:
    // The proxy is not owned and must outlive this object; proxiedRoute says
    // whether the acquisition's route leaves through it.
    ChainOfCustody(Proxy *proxy, bool proxiedRoute, QSharedPointer<Storage> storage,
                   QSharedPointer<AcquisitionDatabase> database,
                   QSharedPointer<SessionInfo> session);
    ~ChainOfCustody();

    // True only when the event was stored; an event that was not is withdrawn
    // from the event list and deleted (unless another owner holds it).
    bool Add(Event *event, const bool &addHistory);
    // Writes the activity page at the end of the session; harmless when repeated.
    void releaseActivityHtml();

private:
    QSharedPointer<UserActivityLog> m_activityLog;
    QSharedPointer<AcquisitionDatabase> m_database;
    QSharedPointer<SessionInfo> m_session;
    Proxy *m_proxy = nullptr;
    std::unique_ptr<EventRemoteAddress> m_remoteAddress;
};
