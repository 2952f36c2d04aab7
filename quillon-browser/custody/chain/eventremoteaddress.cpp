/*
 * Answers from a table of finished host lookups and starts a lookup on a miss, so the first event
 * for a host keeps a null address and later ones get it once the answer is in.
 */
#include "custody/chain/eventremoteaddress.h"

#include "database/event.h"

#include <QHostInfo>

EventRemoteAddress::EventRemoteAddress(bool proxiedRoute, QObject *parent)
    : QObject(parent), m_proxiedRoute(proxiedRoute)
{
}

void EventRemoteAddress::fill(Event *event)
{
    if (m_proxiedRoute || event->domain.isEmpty() || !event->remoteIP.isNull())
        return;
    const auto answer = m_answers.constFind(event->domain);
    if (answer == m_answers.constEnd()) {
        lookUp(event->domain);
        return;
    }
    if (!answer->isEmpty())
        event->remoteIP = *answer;
}

void EventRemoteAddress::lookUp(const QString &host)
{
    if (m_pending.contains(host))
        return;
    m_pending.insert(host);
    // With this object as context, the callback is dropped if the object is destroyed first.
    QHostInfo::lookupHost(host, this, [this, host](const QHostInfo &info) {
        m_pending.remove(host);
        const QList<QHostAddress> addresses = info.addresses();
        // A failed lookup is stored as an empty string, so the host is not looked up again.
        m_answers.insert(host, addresses.isEmpty() ? QString() : addresses.first().toString());
        emit answered(host);
    });
}
