#pragma once

#include <QMutex>
#include <QVariant>

class QObject;
class RequestResponse;

// The exchanges recorded while the view follows the capture live, as list entries
// for QML. The exchanges become children of the owner and live on its thread.
// Thread: the live flag is read and written without a lock (the owner's thread);
// the list is guarded by m_lock, so entries() and clear() may run on any thread;
// append() runs on the owner's thread.
class LiveExchangeList
{
public:
    explicit LiveExchangeList(QObject *owner);
    // Releases the exchanges still listed.
    ~LiveExchangeList();
    LiveExchangeList(const LiveExchangeList &) = delete;
    LiveExchangeList &operator=(const LiveExchangeList &) = delete;

    bool isLive() const;
    // True when the flag changed.
    bool setLive(bool value);
    QVariantList entries() const;
    // Takes the exchange as a child of the owner; false, with the exchange
    // released, when it lives on another thread than the owner.
    bool append(RequestResponse *exchange);
    void clear();

private:
    QObject *const m_owner;
    bool m_isLive = false;
    QVariantList m_entries;
    mutable QMutex m_lock;
};
