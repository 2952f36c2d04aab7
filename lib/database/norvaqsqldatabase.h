#pragma once

#include "norvalib_global.h"

#include <QMutex>
#include <QSqlDatabase>
#include <QString>

#include <functional>

// Holder of one SQL connection through which every write of an acquisition
// database passes. The connection belongs to the thread that created it (the
// thread of its driver); runTransaction and close refuse every other thread.
// Reads made directly on `db` take no lock and must also run on that thread.
class NORVALIB_EXPORT NorvaQSqlDatabase
{
public:
    // Receives the connection and an empty error text; returns true when its work
    // may be committed. On false it may describe the failure in the error text.
    using Operation = std::function<bool(QSqlDatabase &, QString *)>;

    NorvaQSqlDatabase() = default;
    NorvaQSqlDatabase(const NorvaQSqlDatabase &) = delete;
    NorvaQSqlDatabase &operator=(const NorvaQSqlDatabase &) = delete;

    // Runs the operation inside one transaction under the holder's lock: true only
    // when the operation returned true and the commit succeeded; on false nothing
    // the operation wrote remains and `error` (may be null) says why. `context`
    // (e.g. "TableEvidenceMeta::Add") leads every log line. The operation must not
    // call runTransaction or close on the same holder (the lock is not recursive).
    bool runTransaction(const QString &context, const Operation &operation,
                        QString *error = nullptr);

    // Closes the connection and drops the handle; the caller removes the connection
    // from Qt's registry by the reported name. Refused from a non-owner thread.
    bool close(QString *connectionName = nullptr, QString *error = nullptr);

    // The connection handle; invalid until the owner assigns its opened connection.
    QSqlDatabase db;

private:
    bool refuse(const QString &context, const QString &message, QString *error) const;
    bool precheck(const QString &context, const Operation &operation, QString *error) const;
    bool ownedByCaller() const;
    QString driverError(const QString &fallback) const;
    QString runOperation(const Operation &operation, bool *succeeded);
    void rollback(const QString &context);

    QMutex m_mutex;
};
