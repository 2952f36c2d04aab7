#pragma once

#include "udr.h"

#include <string>

// What an entry point takes from the engine for one call: the attachment and
// transaction of its caller, the runtime root and the database file.
// The references it takes are given back when it goes.
class RoutineContext
{
public:
    RoutineContext(::Firebird::ThrowStatusWrapper *status, ::Firebird::IExternalContext *context);
    ~RoutineContext();
    RoutineContext(const RoutineContext &) = delete;
    RoutineContext &operator=(const RoutineContext &) = delete;

    ::Firebird::ThrowStatusWrapper *status() const { return m_status; }
    ::Firebird::IMaster *master() const { return m_master; }
    ::Firebird::IAttachment *attachment() const { return m_attachment; }
    ::Firebird::ITransaction *callerTransaction() const { return m_transaction; }

    // The folder the runtime runs from (the one FIREBIRD names).
    std::string rootDirectory() const;
    // The database file of the attachment, as the engine names it.
    std::string databaseFile() const;
    // The index folder of the database (fts.ini of the runtime root).
    std::string ftsDirectory() const;

private:
    ::Firebird::ThrowStatusWrapper *m_status;
    ::Firebird::IMaster *m_master;
    ::Firebird::IAttachment *m_attachment;
    ::Firebird::ITransaction *m_transaction;
};
