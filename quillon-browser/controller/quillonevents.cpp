// Recording chain-of-custody events: the event list shows each one at the top
// and the chain of custody persists it, or withdraws it when it cannot.
#include "controller/quillon.h"

#include "custody/chain/chainofcustody.h"
#include "custody/chain/eventhandover.h"
#include "custody/eventlist/eventmodel.h"

#include "database/event.h"

#include <QDebug>

bool Quillon::recordEvent(Enums::EventType type, const QString &description,
                          Enums::EvidenceType evidenceType)
{
    return recordEvent(new Event(type, description, evidenceType, nullptr));
}

bool Quillon::recordEvent(Event *event, bool addHistory)
{
    if (!m_services.chainOfCustody() || !m_models.eventModel()) {
        qWarning() << "No chain of custody in this session; event not recorded";
        delete event;
        return false;
    }
    return m_services.chainOfCustody()->Add(moveEventToModelThread(m_models.eventModel(), event),
                                            addHistory);
}
