#pragma once

#include <QHash>
#include <QString>
#include <QVariant>

#include <functional>

namespace Firebird {
class IAttachment;
class IMaster;
class IStatement;
class ITransaction;
} // namespace Firebird

// The body store's own attachment through Firebird's object-oriented client interface.
// Each statement is prepared once per attachment and then run in any transaction, which
// Qt's driver cannot do: it prepares every statement again in each transaction.
// Values go in and come out as QVariant: integers as qint64, text as QString, BLOBs as
// QByteArray, NULL as a null QVariant.
// Thread: created, used and closed only on the body-store worker thread.
class BodyStoreAttachment
{
public:
    // Called once per fetched row with its values; false stops the fetch.
    using RowHandler = std::function<bool(const QVariantList &)>;

    BodyStoreAttachment();
    ~BodyStoreAttachment();
    BodyStoreAttachment(const BodyStoreAttachment &) = delete;
    BodyStoreAttachment &operator=(const BodyStoreAttachment &) = delete;

    bool open(const QString &databaseName, const QString &userName, const QString &password);
    void close();
    bool isOpen() const { return m_attachment != nullptr; }
    // The client library's text for the last failure.
    QString lastError() const { return m_lastError; }

    bool inTransaction() const { return m_transaction != nullptr; }
    bool begin();
    bool commit();
    // Never fails from the caller's side: a transaction that cannot be rolled back is
    // dropped with the attachment's next failure text.
    void rollback();

    // Runs the statement in the open transaction, or, when none is open, in a transaction
    // of its own that commits when it succeeds. Rows of a query, and the values an
    // INSERT ... RETURNING gives back, go to the handler.
    bool exec(const QString &sql, const QVariantList &values, const RowHandler &rows = {},
              qint64 *affected = nullptr);

private:
    struct Prepared;
    Prepared *prepared(const QString &sql);
    bool run(Prepared &statement, const QVariantList &values, const RowHandler &rows,
             qint64 *affected);
    bool bindValues(Prepared &statement, const QVariantList &values);
    bool bindValue(Prepared &statement, unsigned index, const QVariant &value);
    bool fetchRows(Prepared &statement, const RowHandler &rows);
    bool readRow(Prepared &statement, QVariantList *row);
    bool readColumn(Prepared &statement, unsigned column, QVariant *value);
    static void release(Prepared *statement);
    bool fail(const QString &step);
    void releaseStatements();

    Firebird::IMaster *m_master = nullptr;
    Firebird::IAttachment *m_attachment = nullptr;
    Firebird::ITransaction *m_transaction = nullptr;
    QHash<QString, Prepared *> m_statements;
    QString m_lastError;
    // The status object's text is taken right after each call that failed.
    struct Status;
    Status *m_status = nullptr;
};
