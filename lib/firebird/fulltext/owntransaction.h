#pragma once

#include "udr.h"

// A read-committed transaction of the module's own on the caller's
// attachment: it sees what other transactions committed, never the caller's
// uncommitted rows, and is rolled back unless committed.
class OwnTransaction
{
public:
    OwnTransaction(::Firebird::ThrowStatusWrapper *status, ::Firebird::IMaster *master,
                   ::Firebird::IAttachment *attachment);
    ~OwnTransaction();
    OwnTransaction(const OwnTransaction &) = delete;
    OwnTransaction &operator=(const OwnTransaction &) = delete;

    ::Firebird::ITransaction *get() const { return m_transaction; }
    void commit();

private:
    ::Firebird::ThrowStatusWrapper *m_status;
    ::Firebird::IMaster *m_master;
    ::Firebird::ITransaction *m_transaction;
};
