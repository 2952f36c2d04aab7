/*
 * Keeps the running seals in the order they were added and finishes them from the front of the
 * list. Each wait passes serveEventsUntil a condition that first calls collect, so waiting is also
 * what finishes ended seals and frees their bytes for hasRoom. The caller has to wait for room
 * before add, which checks no limit itself.
 */
#include "acquisitionkinds/mailsealqueue.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/pendingfinalization.h"

#include <QDebug>
#include <QThread>

#include <algorithm>

namespace {

// Two at least, so that a mail's package overlaps the next mail's records.
int sealLimit()
{
    return std::max(2, QThread::idealThreadCount());
}

} // namespace

MailSealQueue::MailSealQueue(AcquisitionEvidence *evidence)
    : m_evidence(evidence)
    , m_limit(sealLimit())
{
}

MailSealQueue::~MailSealQueue()
{
    // Waits for the seals still listed and finishes them through m_evidence, which must therefore
    // outlive the queue.
    finish();
}

void MailSealQueue::waitForCustody()
{
    serveEventsUntil([this] {
        collect();
        return m_seals.isEmpty() || m_seals.last().pending->custodyEnded();
    });
}

void MailSealQueue::waitForRoom(qint64 bytes)
{
    serveEventsUntil([this, bytes] {
        collect();
        return hasRoom(bytes);
    });
}

// With 200 MiB held, a mail of 56 MiB just fits the 256 MiB budget and one of 60 MiB waits.
bool MailSealQueue::hasRoom(qint64 bytes) const
{
    // A mail larger than the budget is sealed alone.
    return m_seals.isEmpty()
           || (m_seals.size() < m_limit && m_heldBytes + bytes <= ByteBudget);
}

void MailSealQueue::add(int index, std::shared_ptr<PendingFinalization> seal, qint64 bytes)
{
    m_heldBytes += bytes;
    m_seals.append({index, std::move(seal), bytes});
}

void MailSealQueue::finish()
{
    serveEventsUntil([this] {
        collect();
        return m_seals.isEmpty();
    });
}

void MailSealQueue::collect()
{
    // Stops at the first seal still running, so one that ended behind it keeps its place and its
    // bytes until then.
    while (!m_seals.isEmpty() && m_seals.first().pending->finished()) {
        const Seal seal = m_seals.takeFirst();
        m_heldBytes -= seal.bytes;
        if (m_evidence->FinishFinalization(*seal.pending)) {
            ++m_sealed;
            m_evidence->ReleaseSealedEvidence(seal.pending->evidenceId());
            continue;
        }
        qCritical().noquote() << "Mail evidence finalization failed"
                              << seal.pending->evidenceId();
        m_failures.append(seal.index);
    }
}

bool MailSealQueue::failed() const
{
    return !m_failures.isEmpty();
}

QList<int> MailSealQueue::failures() const
{
    return m_failures;
}

int MailSealQueue::sealed() const
{
    return m_sealed;
}
