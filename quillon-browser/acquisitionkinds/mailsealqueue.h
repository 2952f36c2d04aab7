#pragma once

#include <QList>
#include <QString>

#include <memory>

class AcquisitionEvidence;
class PendingFinalization;

// The mails of one download whose evidence is being sealed, in the order they
// were fetched. The next mail is registered only once the one before it wrote
// its last chain-of-custody record (waitForCustody), so that all records of a
// mail come before those of the next; what a seal does after its last record
// (the final package and its tests) overlaps the next mails. At most one seal
// per core, and the seals of at most ByteBudget bytes of mail, are in hand at
// once. A seal that ended is collected in fetch order: its outcome logged and
// shown, a sealed mail's events released from the event list.
//
// Threads: the controller's only; it serves its events while it waits.
class MailSealQueue
{
public:
    static constexpr qint64 ByteBudget = 256LL * 1024 * 1024;

    explicit MailSealQueue(AcquisitionEvidence *evidence);
    ~MailSealQueue();
    Q_DISABLE_COPY_MOVE(MailSealQueue)

    // Until the newest seal writes no further record.
    void waitForCustody();
    // Until a seal of a mail of bytes can be added.
    void waitForRoom(qint64 bytes);
    // The seal of the marked mail at index.
    void add(int index, std::shared_ptr<PendingFinalization> seal, qint64 bytes);
    // Until every seal ended and was collected.
    void finish();

    // A seal failed: no further mail should be taken.
    bool failed() const;
    // The indexes of the mails whose seal failed, in fetch order.
    QList<int> failures() const;
    int sealed() const;

private:
    struct Seal
    {
        int index = -1;
        std::shared_ptr<PendingFinalization> pending;
        qint64 bytes = 0;
    };

    bool hasRoom(qint64 bytes) const;
    // Collects the ended seals at the front.
    void collect();

    AcquisitionEvidence *m_evidence = nullptr;
    const int m_limit;
    qint64 m_heldBytes = 0;
    QList<Seal> m_seals;
    QList<int> m_failures;
    int m_sealed = 0;
};
