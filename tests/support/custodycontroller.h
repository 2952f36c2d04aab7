/*
 * Answers the controller interface from two sources: storage, session and configuration come from
 * the fixture, while the chain of custody and the event list are members of this object. The
 * fixture is held by reference, so it must outlive the controller.
 */
#pragma once

#include "idleevidencecontroller.h"
#include "quillonfixture.h"

#include "custody/chain/chainofcustody.h"
#include "custody/eventlist/eventmodel.h"

#include <QObject>
#include <QSharedPointer>

class AcquisitionDatabase;

// What the browser's interceptor needs of the acquisition controller: its
// chain of custody and event list, over a fixture's session, on the test's thread.
class CustodyController : public QObject, public IdleEvidenceController
{
public:
    // The chain gets the same database handle that acquisitionDatabase() returns, so both work on
    // one database.
    CustodyController(QuillonFixture &fixture, QSharedPointer<AcquisitionDatabase> database)
        : m_fixture(fixture)
        , m_database(database)
        , m_custody(fixture.proxy(), false, fixture.storage(), database, fixture.session())
    {
    }

    QObject *controllerObject() override { return this; }
    QSharedPointer<Storage> storage() const override { return m_fixture.storage(); }
    QSharedPointer<SessionInfo> session() const override { return m_fixture.session(); }
    QSharedPointer<Configuration> configuration() const override
    {
        return m_fixture.configuration();
    }
    // The pointer is to a member: it stays this object's and ends with it.
    ChainOfCustody *chainOfCustody() const override { return &m_custody; }
    QSharedPointer<AcquisitionDatabase> acquisitionDatabase() const override
    {
        return m_database;
    }
    EventModel *eventModel() const override { return &m_events; }

private:
    QuillonFixture &m_fixture;
    QSharedPointer<AcquisitionDatabase> m_database;
    // Mutable because the interface's const getters hand out non-const pointers to these two
    // members.
    mutable ChainOfCustody m_custody;
    mutable EventModel m_events;
};
