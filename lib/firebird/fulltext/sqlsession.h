#pragma once

#include "udr.h"

#include <string>

// Statements of one transaction on the caller's attachment, over the OO API.
// Messages are FB_MESSAGE structures; their metadata and data are passed as
// they are. Every failure is thrown as the API's FbException.
class SqlSession
{
public:
    // A cursor over one SELECT; released when it goes.
    class Cursor
    {
    public:
        Cursor(::Firebird::ThrowStatusWrapper *status, ::Firebird::IResultSet *resultSet);
        ~Cursor();
        Cursor(const Cursor &) = delete;
        Cursor &operator=(const Cursor &) = delete;

        // Fills the output message with the next row; false at the end.
        bool next(void *outData);

    private:
        ::Firebird::ThrowStatusWrapper *m_status;
        ::Firebird::IResultSet *m_resultSet;
    };

    SqlSession(::Firebird::ThrowStatusWrapper *status, ::Firebird::IMaster *master,
               ::Firebird::IAttachment *attachment, ::Firebird::ITransaction *transaction);

    ::Firebird::ThrowStatusWrapper *status() const { return m_status; }
    ::Firebird::IMaster *master() const { return m_master; }

    // Runs a statement returning at most one row (into outData when given).
    void execute(const std::string &sql, ::Firebird::IMessageMetadata *inMeta = nullptr,
                 void *inData = nullptr, ::Firebird::IMessageMetadata *outMeta = nullptr,
                 void *outData = nullptr);
    Cursor open(const std::string &sql, ::Firebird::IMessageMetadata *inMeta, void *inData,
                ::Firebird::IMessageMetadata *outMeta);
    // The whole content of a blob read in this transaction.
    std::string readBlob(ISC_QUAD id);

private:
    ::Firebird::ThrowStatusWrapper *m_status;
    ::Firebird::IMaster *m_master;
    ::Firebird::IAttachment *m_attachment;
    ::Firebird::ITransaction *m_transaction;
};
