#include "controller/screenlaunch.h"

#include "acquisitions/launch/freshstoragereservation.h"

#include "session/acquisition.h"
#include "session/storage.h"

#include <QDebug>
#include <QTimer>

ScreenLaunch::ScreenLaunch(QObject *parent) : QObject(parent) {}

ScreenLaunch::~ScreenLaunch() = default;

Acquisition *ScreenLaunch::pending() const
{
    return m_pending;
}

bool ScreenLaunch::isPending(const Acquisition *acquisition) const
{
    return acquisition && acquisition == m_pending;
}

void ScreenLaunch::begin(Acquisition *acquisition)
{
    m_pending = acquisition;
    m_pendingParent = acquisition->parent();
}

Acquisition *ScreenLaunch::finish(bool started)
{
    Acquisition *acquisition = m_pending;
    if (!acquisition)
        return nullptr;
    if (started)
        m_reservation.reset();
    else if (m_pendingParent)
        acquisition->setParent(m_pendingParent);
    m_pending.clear();
    m_pendingParent.clear();
    return acquisition;
}

bool ScreenLaunch::reserve(const Storage *storage, const QString &acquisitionId)
{
    m_reservation = QSharedPointer<FreshStorageReservation>::create();
    return storage && m_reservation->reserve(storage->CaseDirecotry(), acquisitionId);
}

bool ScreenLaunch::removeReserved()
{
    if (m_reservation && !m_reservation->removeReserved())
        return false;
    m_reservation.reset();
    return true;
}

void ScreenLaunch::removeFailedFolder(int attempt)
{
    if (removeReserved()) {
        emit cleanupEnded(true);
        return;
    }
    if (attempt >= CleanupLastAttempt) {
        qCritical() << "Failed screen acquisition cleanup could not complete; retry remains "
                       "protected from overwriting files";
        emit cleanupEnded(false);
        return;
    }
    const QSharedPointer<FreshStorageReservation> reservation = m_reservation;
    const QPointer<Acquisition> pending = m_pending;
    QTimer::singleShot(CleanupRetryMs, this, [this, reservation, pending, attempt] {
        if (m_reservation == reservation && m_pending == pending)
            removeFailedFolder(attempt + 1);
    });
}
