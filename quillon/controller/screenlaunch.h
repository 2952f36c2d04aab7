#pragma once

#include <QObject>
#include <QPointer>
#include <QSharedPointer>
#include <QString>

class Acquisition;
class FreshStorageReservation;
class Storage;

// The screen acquisition whose start-up runs, one at a time, with the parent
// it had before (a failed start gives it back), and the fresh folder reserved
// for the latest one. A failed start's folder stays reserved until it is
// removed: no new screen acquisition starts over files still there. Main
// thread only.
class ScreenLaunch : public QObject
{
    Q_OBJECT

public:
    static constexpr int CleanupRetryMs = 100;
    static constexpr int CleanupLastAttempt = 50;

    explicit ScreenLaunch(QObject *parent = nullptr);
    ~ScreenLaunch() override;

    Acquisition *pending() const;
    bool isPending(const Acquisition *acquisition) const;
    // The acquisition's start-up runs from now.
    void begin(Acquisition *acquisition);
    // The pending start-up is over: its acquisition, null when none was
    // pending. A started one's folder is its own; a failed one goes back to
    // its earlier parent.
    Acquisition *finish(bool started);

    // A fresh folder for the acquisition in the storage's case folder; false
    // when there is no storage or the folder cannot be reserved.
    bool reserve(const Storage *storage, const QString &acquisitionId);
    // Removes a failed start's folder with its contents; true when none is
    // reserved any more.
    bool removeReserved();
    // As removeReserved, trying again every 100 ms up to attempt 50, then
    // cleanupEnded. The retries stop when the pending acquisition or the
    // reservation changes meanwhile.
    void removeFailedFolder(int attempt = 0);

signals:
    // removed false: the folder stays reserved, the next start tries again first.
    void cleanupEnded(bool removed);

private:
    // Their tests stand in for a reservation and for a launch without one.
    friend class ScreenStartupProbe;
    friend class ExitHandlingProbe;

    QPointer<Acquisition> m_pending;
    QPointer<QObject> m_pendingParent;
    QSharedPointer<FreshStorageReservation> m_reservation;
};
