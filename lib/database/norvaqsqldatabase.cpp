/*
 * Runs caller-supplied work on one SQL connection as all-or-nothing transactions, and closes that
 * connection. Both public calls take the mutex first and then check the calling thread, so the
 * private helpers run with the lock already held. Failures go through refuse(), which logs them
 * and fills the caller's error text; exceptions from the operation are turned into such failures
 * too.
 */
#include "norvaqsqldatabase.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlDriver>
#include <QSqlError>
#include <QThread>

#include <exception>

bool NorvaQSqlDatabase::runTransaction(const QString &context, const Operation &operation,
                                       QString *error)
{
    // Held until return, so commit or rollback is finished before another caller can begin.
    QMutexLocker locker(&m_mutex);
    if (!precheck(context, operation, error))
        return false;
    if (!db.transaction())
        return refuse(context, driverError(QStringLiteral("unable to start database transaction")),
                      error);

    bool succeeded = false;
    QString message = runOperation(operation, &succeeded);
    if (succeeded) {
        if (db.commit()) {
            if (error)
                error->clear();
            return true;
        }
        // A failed commit also goes on to the rollback below, so the connection is not left inside
        // the transaction.
        message = driverError(QStringLiteral("unable to commit database transaction"));
    } else if (message.trimmed().isEmpty()) {
        message = driverError(QStringLiteral("transaction operation failed"));
    }
    // The message is complete before the rollback runs, since a failing rollback can replace the
    // driver's last error. The caller thus gets the original cause.
    refuse(context, message, error);
    rollback(context);
    return false;
}

bool NorvaQSqlDatabase::close(QString *connectionName, QString *error)
{
    QMutexLocker locker(&m_mutex);
    if (connectionName)
        connectionName->clear();
    if (error)
        error->clear();
    // Closing a holder without a connection, or closing it twice, succeeds and reports an empty
    // name.
    if (!db.isValid())
        return true;
    if (!ownedByCaller())
        return refuse(QStringLiteral("NorvaQSqlDatabase::close"),
                      QStringLiteral("database connection closed from a non-owner thread"), error);

    // The name must be read before the handle is dropped, as an empty handle no longer knows it.
    if (connectionName)
        *connectionName = db.connectionName();
    if (db.isOpen())
        db.close();
    // Releases this holder's reference, which Qt needs gone before the caller removes the
    // connection by name.
    db = QSqlDatabase();
    return true;
}

// Always false, so that callers can return it directly.
bool NorvaQSqlDatabase::refuse(const QString &context, const QString &message,
                               QString *error) const
{
    if (error)
        *error = message;
    qCritical().noquote() << context << message;
    return false;
}

// The checks run in this order so that the most basic fault is the one reported.
bool NorvaQSqlDatabase::precheck(const QString &context, const Operation &operation,
                                 QString *error) const
{
    if (!db.isValid())
        return refuse(context, QStringLiteral("database connection is invalid"), error);
    if (!ownedByCaller())
        return refuse(context, QStringLiteral("database connection used from a non-owner thread"),
                      error);
    if (!db.isOpen())
        return refuse(context, QStringLiteral("database connection is not open"), error);
    if (!operation)
        return refuse(context, QStringLiteral("transaction operation is empty"), error);
    return true;
}

// Qt 6.4 has no QSqlDatabase::thread(); the driver object lives on the thread that
// created the connection, which is the same owner.
bool NorvaQSqlDatabase::ownedByCaller() const
{
    // Without a driver there is no owner to compare, and the caller is refused.
    const QSqlDriver *driver = db.driver();
    return driver && driver->thread() == QThread::currentThread();
}

QString NorvaQSqlDatabase::driverError(const QString &fallback) const
{
    // The driver's text may be blank, for instance when the operation returned false without any
    // SQL error; the fallback then keeps the message from being empty.
    const QString text = db.lastError().text().trimmed();
    return text.isEmpty() ? fallback : text;
}

// Nothing the operation throws may leave this call with the transaction open.
QString NorvaQSqlDatabase::runOperation(const Operation &operation, bool *succeeded)
{
    QString text;
    *succeeded = false;
    // An exception's text replaces whatever the operation had written to its error text before
    // throwing.
    try {
        *succeeded = operation(db, &text);
    } catch (const std::exception &exception) {
        *succeeded = false;
        text = QString::fromLocal8Bit(exception.what());
    } catch (...) {
        *succeeded = false;
        text = QStringLiteral("transaction operation threw an unknown exception");
    }
    return text;
}

void NorvaQSqlDatabase::rollback(const QString &context)
{
    // A failed rollback is only logged; the caller's error text keeps the reason for the failed
    // transaction.
    if (!db.rollback())
        qCritical().noquote() << context << "rollback failed" << db.lastError().text();
}
