#include "workspace/trelkdatabase.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

namespace {

const char *const ConnectionTemplate = "NorvaDatabase%1";

} // namespace

TrelkDatabase::TrelkDatabase(const QString &path, QObject *parent)
    : QObject(parent)
    , m_connectionName(QString::fromLatin1(ConnectionTemplate)
                           .arg(QUuid::createUuid().toString(QUuid::WithBraces)))
{
    restrictToOwner(path);
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(path);
    // A file that cannot be opened shows up as failing statements below.
    m_db.open();
    QSqlQuery pragma(m_db);
    pragma.exec(QStringLiteral("PRAGMA foreign_keys = ON"));
    pragma.exec(QStringLiteral("PRAGMA busy_timeout = 5000"));
    createTables();
    addColumns();
    if (!migrateResourceConnections()) {
        m_lastError = QStringLiteral(
            "Cannot migrate resource connection settings; the transaction was rolled back.");
        qCritical().noquote() << m_lastError;
    }
}

TrelkDatabase::~TrelkDatabase()
{
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

// SQLite gives its journal the database file's mode, so the file alone needs
// it. A new file is created owner-only rather than narrowed afterwards.
void TrelkDatabase::restrictToOwner(const QString &path)
{
    const QFileInfo info(path);
    QDir().mkpath(info.absolutePath());
    const QFileDevice::Permissions ownerOnly = QFileDevice::ReadOwner | QFileDevice::WriteOwner;
    QFile file(path);
    const bool restricted = info.exists()
                                ? !info.isFile() || file.setPermissions(ownerOnly)
                                : file.open(QIODevice::WriteOnly | QIODevice::NewOnly, ownerOnly);
    if (!restricted)
        qWarning().noquote() << "TrelkDatabase could not make " + path
                                    + " owner-only: " + file.errorString();
}

bool TrelkDatabase::isValid() const
{
    return m_lastError.isEmpty();
}

QString TrelkDatabase::lastError() const
{
    return m_lastError;
}

// After a failed migration the file's resources may lack their connection
// settings: nothing more is read or written.
bool TrelkDatabase::usable(const char *operation) const
{
    if (isValid())
        return true;
    qWarning().noquote() << QStringLiteral("TrelkDatabase::%1 refused: %2")
                                .arg(QLatin1String(operation), m_lastError);
    return false;
}

bool TrelkDatabase::beginTransaction()
{
    if (!usable("beginTransaction"))
        return false;
    if (!m_db.transaction()) {
        qCritical().noquote() << "TrelkDatabase::beginTransaction" << m_db.lastError().text();
        return false;
    }
    m_transaction = true;
    return true;
}

void TrelkDatabase::commitTransaction()
{
    if (!m_db.commit())
        qCritical().noquote() << "TrelkDatabase::commitTransaction" << m_db.lastError().text();
    m_transaction = false;
}

void TrelkDatabase::rollbackTransaction()
{
    if (!m_db.rollback())
        qCritical().noquote() << "TrelkDatabase::rollbackTransaction" << m_db.lastError().text();
    m_transaction = false;
}

QSqlQuery TrelkDatabase::createQuery(const QString &table)
{
    QSqlQuery query(m_db);
    if (table.isEmpty() || !usable("createQuery"))
        return query;
    if (!query.exec(QStringLiteral("SELECT * FROM %1").arg(table))) {
        const QSqlError error = query.lastError();
        qWarning().noquote() << QStringLiteral("Database createQuery failed; table=%1 code=%2")
                                    .arg(table, error.nativeErrorCode());
        qDebug().noquote() << error.text();
    }
    return query;
}

void TrelkDatabase::exec(QSqlQuery &query)
{
    if (!usable("exec"))
        return;
    const bool ownTransaction = !m_transaction;
    if (ownTransaction && !m_db.transaction()) {
        const QSqlError error = m_db.lastError();
        qWarning().noquote() << "Database transaction failed; code=" + error.nativeErrorCode();
        qDebug().noquote() << error.text();
        return;
    }
    if (!query.exec()) {
        const QSqlError error = query.lastError();
        qWarning().noquote() << QStringLiteral("Database query failed; type=%1 code=%2")
                                    .arg(int(error.type()))
                                    .arg(error.nativeErrorCode());
        qDebug().noquote() << error.text();
        qDebug().noquote() << query.executedQuery();
    }
    if (ownTransaction && !m_db.commit()) {
        const QSqlError error = m_db.lastError();
        qWarning().noquote() << "Database commit failed; code=" + error.nativeErrorCode();
        qDebug().noquote() << error.text();
    }
}

void TrelkDatabase::deleteWorkspace(const QString &uid)
{
    deleteEntry(m_tableWorkspace, uid);
}

void TrelkDatabase::deleteResource(const QString &uid)
{
    deleteEntry(m_tableResource, uid);
}

void TrelkDatabase::deleteHeader(const QString &uid)
{
    deleteEntry(m_tableHeader, uid);
}

void TrelkDatabase::deleteScreen(const QString &uid)
{
    deleteEntry(m_tableScreen, uid);
}

void TrelkDatabase::deleteTarget(const QString &uid)
{
    deleteEntry(m_tableTarget, uid);
}

void TrelkDatabase::deleteRegex(const QString &uid)
{
    deleteEntry(m_tableRegex, uid);
}

QSqlQuery TrelkDatabase::preparedStore(const QString &table, const QString &uid,
                                       const QStringList &columns)
{
    QSqlQuery lookup(m_db);
    lookup.prepare(QStringLiteral("SELECT * FROM %1 WHERE %2 = :%2").arg(table, m_fieldUid));
    lookup.bindValue(QLatin1Char(':') + m_fieldUid, uid);
    if (!lookup.exec())
        qCritical().noquote() << lookup.lastError().text();
    QStringList assignments;
    QStringList placeholders;
    for (const QString &column : columns) {
        assignments << QStringLiteral("%1 = :%1").arg(column);
        placeholders << QLatin1Char(':') + column;
    }
    QSqlQuery store(m_db);
    if (lookup.next()) {
        store.prepare(QStringLiteral("UPDATE %1 SET %2 WHERE %3 = :%3")
                          .arg(table, assignments.join(QStringLiteral(", ")), m_fieldUid));
    } else {
        store.prepare(QStringLiteral("INSERT INTO %1 (%2, %3) VALUES (:%2, %4)")
                          .arg(table, m_fieldUid, columns.join(QStringLiteral(", ")),
                               placeholders.join(QStringLiteral(", "))));
    }
    store.bindValue(QLatin1Char(':') + m_fieldUid, uid);
    return store;
}

void TrelkDatabase::deleteEntry(const QString &table, const QString &uid)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :%2").arg(table, m_fieldUid));
    query.bindValue(QLatin1Char(':') + m_fieldUid, uid);
    exec(query);
}
