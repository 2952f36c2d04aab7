/*
 * Keeps recorded exchanges as QVariant pointers and ties their lifetime to the owner through
 * QObject parenthood. An exchange is first checked for its thread, then parented, and only then
 * listed under the lock.
 */
#include "database/capturedtraffic/liveexchangelist.h"

#include "database/requestresponse.h"
#include "foundation/util.h"

#include <QDebug>
#include <QMutexLocker>

LiveExchangeList::LiveExchangeList(QObject *owner)
    : m_owner(owner)
{
}

LiveExchangeList::~LiveExchangeList()
{
    Util::freeVariantList(m_entries);
}

bool LiveExchangeList::isLive() const
{
    return m_isLive;
}

bool LiveExchangeList::setLive(bool value)
{
    if (m_isLive == value)
        return false;
    m_isLive = value;
    return true;
}

QVariantList LiveExchangeList::entries() const
{
    // The lock covers copying the list; the copied entries still point to the same exchanges.
    QMutexLocker locker(&m_lock);
    return m_entries;
}

bool LiveExchangeList::append(RequestResponse *exchange)
{
    // Qt does not allow a parent on another thread. The refused exchange is released through
    // deleteLater, which leaves the deletion to its own thread.
    if (exchange->thread() != m_owner->thread()) {
        qWarning() << "Discarding live response with incompatible thread affinity";
        exchange->deleteLater();
        return false;
    }
    // RequestResponse::setParent names the parent exchange, not the QObject parent.
    static_cast<QObject *>(exchange)->setParent(m_owner);
    QMutexLocker locker(&m_lock);
    m_entries.append(QVariant::fromValue(exchange));
    return true;
}

void LiveExchangeList::clear()
{
    QMutexLocker locker(&m_lock);
    Util::freeVariantList(m_entries);
}
