/*
 * Starts a transaction on the given attachment and ends it either through commit() or through the
 * destructor's rollback.
 */
#include "owntransaction.h"

OwnTransaction::OwnTransaction(::Firebird::ThrowStatusWrapper *status, ::Firebird::IMaster *master,
                               ::Firebird::IAttachment *attachment)
    : m_status(status)
    , m_master(master)
{
    // No wait: a row held by another writer is an error now, not a hang.
    const unsigned char parameters[] = {isc_tpb_version3, isc_tpb_write, isc_tpb_read_committed,
                                        isc_tpb_rec_version, isc_tpb_nowait};
    m_transaction = attachment->startTransaction(status, sizeof parameters, parameters);
}

OwnTransaction::~OwnTransaction()
{
    if (!m_transaction)
        return;
    ::Firebird::IStatus *raw = m_master->getStatus();
    ::Firebird::CheckStatusWrapper status(raw);
    m_transaction->rollback(&status);
    // A successful rollback frees the interface itself; only a failed one leaves a reference to
    // give back.
    if (status.getState() & ::Firebird::IStatus::STATE_ERRORS)
        m_transaction->release();
    raw->dispose();
}

void OwnTransaction::commit()
{
    m_transaction->commit(m_status);
    // Reached only when the commit did not throw, so a failed commit is still rolled back by the
    // destructor.
    m_transaction = nullptr;
}
