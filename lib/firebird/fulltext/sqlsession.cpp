/*
 * Runs SQL and reads blobs on an attachment and a transaction it only borrows: neither is released
 * here, so both must outlive the session and its cursors. Errors are thrown by the status wrapper,
 * which is why results are not checked for failure after the calls.
 */
#include "sqlsession.h"

namespace {

// Double quotes delimit identifiers in this dialect, which the quoted names of RelationRows rely
// on.
constexpr unsigned dialect = SQL_DIALECT_V6;

} // namespace

SqlSession::Cursor::Cursor(::Firebird::ThrowStatusWrapper *status,
                           ::Firebird::IResultSet *resultSet)
    : m_status(status)
    , m_resultSet(resultSet)
{
}

SqlSession::Cursor::~Cursor()
{
    // release() frees the cursor without reporting, so nothing throws here.
    m_resultSet->release();
}

bool SqlSession::Cursor::next(void *outData)
{
    return m_resultSet->fetchNext(m_status, outData) == ::Firebird::IStatus::RESULT_OK;
}

SqlSession::SqlSession(::Firebird::ThrowStatusWrapper *status, ::Firebird::IMaster *master,
                       ::Firebird::IAttachment *attachment, ::Firebird::ITransaction *transaction)
    : m_status(status)
    , m_master(master)
    , m_attachment(attachment)
    , m_transaction(transaction)
{
}

void SqlSession::execute(const std::string &sql, ::Firebird::IMessageMetadata *inMeta,
                         void *inData, ::Firebird::IMessageMetadata *outMeta, void *outData)
{
    m_attachment->execute(m_status, m_transaction, 0, sql.c_str(), dialect, inMeta, inData,
                          outMeta, outData);
}

SqlSession::Cursor SqlSession::open(const std::string &sql, ::Firebird::IMessageMetadata *inMeta,
                                    void *inData, ::Firebird::IMessageMetadata *outMeta)
{
    // Built in place as the return value, since Cursor cannot be copied; a copy would release the
    // result set twice.
    return Cursor(m_status,
                  m_attachment->openCursor(m_status, m_transaction, 0, sql.c_str(), dialect,
                                           inMeta, inData, outMeta, nullptr, 0));
}

std::string SqlSession::readBlob(ISC_QUAD id)
{
    ::Firebird::IBlob *blob = m_attachment->openBlob(m_status, m_transaction, &id, 0, nullptr);
    std::string content;
    char buffer[32768];
    try {
        for (;;) {
            unsigned length = 0;
            const int result = blob->getSegment(m_status, sizeof buffer, buffer, &length);
            // RESULT_SEGMENT means the segment did not fit the buffer: one of 40000 bytes arrives
            // as 32768 and then 7232, and both parts are kept.
            if (result != ::Firebird::IStatus::RESULT_OK
                && result != ::Firebird::IStatus::RESULT_SEGMENT)
                break;
            content.append(buffer, length);
        }
        blob->close(m_status);
    } catch (...) {
        // A successful close() frees the blob itself, so release() is needed only on the failure
        // path.
        blob->release();
        throw;
    }
    return content;
}
