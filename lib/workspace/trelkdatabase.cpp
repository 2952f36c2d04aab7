#include "workspace/trelkdatabase.h"

#include "foundation/proxy.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSqlError>
#include <QStringList>
#include <QUuid>

namespace {

const char *const ConnectionTemplate = "NorvaDatabase%1";

// %1 is the table, %2 its key column; the other columns and the foreign keys follow.
QString createTableStatement(const char *columns)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` "
                          "(`%2` text PRIMARY KEY NOT NULL UNIQUE, ")
           + QLatin1String(columns) + QLatin1Char(')');
}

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

void TrelkDatabase::createTables()
{
    QSqlQuery query(m_db);
    const QStringList statements = {proxyTableStatement(), workspaceTableStatement(),
                                    targetTableStatement(), resourceTableStatement(),
                                    headerTableStatement()};
    for (const QString &statement : statements)
        runSchemaStatement(query, statement);
}

QString TrelkDatabase::proxyTableStatement() const
{
    return createTableStatement("`%3` text, `%4` text, `%5` text, `%6` text, `%7` text, "
                                "`%8` text, `%9` text, `%10` text")
        .arg(m_tableProxy, m_fieldUid, m_fieldName, m_fieldPort, m_fieldIp, m_fieldUser,
             m_fieldPassword, m_fieldType, m_fieldPublicIp, m_fieldCountry);
}

QString TrelkDatabase::workspaceTableStatement() const
{
    return createTableStatement("`%3` text, `%4` text, `%5` INTEGER, `%6` BLOB, `%7` INTEGER, "
                                "`%8` INTEGER, `%9` text, `%10` INTEGER, "
                                "FOREIGN KEY(%3) REFERENCES %11(%2) ON DELETE SET NULL")
        .arg(m_tableWorkspace, m_fieldUid, m_fieldProxyId, m_fieldName, m_fieldProxyEnabled,
             m_fieldLogo, m_fieldLogoType, m_fieldRating, m_fieldDns, m_fieldDnsType,
             m_tableProxy);
}

QString TrelkDatabase::targetTableStatement() const
{
    return createTableStatement("`%3` text, `%4` text")
        .arg(m_tableTarget, m_fieldUid, m_fieldName, m_fieldPath);
}

QString TrelkDatabase::resourceTableStatement() const
{
    return createTableStatement("`%3` text, `%4` text, `%5` text, `%6` text, `%7` INTEGER, "
                                "`%8` text, `%9` INTEGER, `%10` INTEGER, `%11` INTEGER, "
                                "`%12` text, "
                                "FOREIGN KEY(%12) REFERENCES %13(%2) ON DELETE SET NULL, "
                                "FOREIGN KEY(%3) REFERENCES %14(%2) ON DELETE CASCADE")
        .arg(m_tableResource, m_fieldUid, m_fieldWorkspaceId, m_fieldName, m_fieldUrl,
             m_fieldUserAgent, m_fieldIsGroup, m_fieldInitialScript, m_fieldExecInitialScript,
             m_fieldSequence, m_fieldAddLocationHeads, m_fieldTargetId, m_tableTarget,
             m_tableWorkspace);
}

QString TrelkDatabase::headerTableStatement() const
{
    return createTableStatement("`%3` text NOT NULL, `%4` text, `%5` text, "
                                "FOREIGN KEY(%3) REFERENCES %6(%2) ON DELETE CASCADE")
        .arg(m_tableHeader, m_fieldUid, m_fieldResourceId, m_fieldName, m_fieldHeader,
             m_tableResource);
}

// A statement that fails on its own leaves the connection's error empty; only
// a broken connection is worth a log line.
void TrelkDatabase::runSchemaStatement(QSqlQuery &query, const QString &statement)
{
    if (query.prepare(statement) && query.exec())
        return;
    const QString error = m_db.lastError().text();
    if (!error.isEmpty())
        qCritical().noquote() << QStringLiteral("TrelkDatabase %1 %2").arg(error, statement);
}

bool TrelkDatabase::beginTransaction()
{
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

void TrelkDatabase::exec(QSqlQuery &query)
{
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

void TrelkDatabase::deleteHeader(const QString &uid)
{
    deleteEntry(m_tableHeader, uid);
}

void TrelkDatabase::deleteEntry(const QString &table, const QString &uid)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("DELETE FROM %1 WHERE %2 = :%2").arg(table, m_fieldUid));
    query.bindValue(QLatin1Char(':') + m_fieldUid, uid);
    exec(query);
}

QVariantList TrelkDatabase::loadProxies(QObject *parent)
{
    QSqlQuery query(m_db);
    const QString statement = QStringLiteral("SELECT %2, %3, %4, %5, %6, %7, %8, %9, %10 "
                                             "FROM %1 ORDER BY rowid")
                                  .arg(m_tableProxy, m_fieldUid, m_fieldName, m_fieldPort,
                                       m_fieldIp, m_fieldUser, m_fieldPassword, m_fieldType,
                                       m_fieldPublicIp, m_fieldCountry);
    QVariantList proxies;
    if (!query.exec(statement)) {
        qWarning().noquote() << "TrelkDatabase::loadProxies failed: " + query.lastError().text();
        return proxies;
    }
    while (query.next()) {
        // Built field by field: the stored password is always the scrambled text.
        auto *proxy = new Proxy(QJsonObject(), parent);
        proxy->setId(query.value(0).toString());
        proxy->setName(query.value(1).toString());
        proxy->setPort(query.value(2).toString());
        proxy->setIp(query.value(3).toString());
        proxy->setUserName(query.value(4).toString());
        proxy->password()->setEncryptedPassword(query.value(5).toString());
        proxy->setType(query.value(6).toString());
        proxy->setPublicIP(query.value(7).toString());
        proxy->setCountry(query.value(8).toString());
        proxies.append(QVariant::fromValue(proxy));
    }
    return proxies;
}

// An upsert rather than a replace: replacing deletes the row first, and the
// workspaces naming the proxy would lose it through their foreign key.
void TrelkDatabase::updateProxy(const Proxy *proxy)
{
    if (!proxy) {
        qWarning() << "TrelkDatabase::updateProxy without a proxy";
        return;
    }
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT INTO %1 (%2, %3, %4, %5, %6, %7, %8, %9, %10) "
                                 "VALUES (:%2, :%3, :%4, :%5, :%6, :%7, :%8, :%9, :%10) "
                                 "ON CONFLICT(%2) DO UPDATE SET %3 = excluded.%3, "
                                 "%4 = excluded.%4, %5 = excluded.%5, %6 = excluded.%6, "
                                 "%7 = excluded.%7, %8 = excluded.%8, %9 = excluded.%9, "
                                 "%10 = excluded.%10")
                      .arg(m_tableProxy, m_fieldUid, m_fieldName, m_fieldPort, m_fieldIp,
                           m_fieldUser, m_fieldPassword, m_fieldType, m_fieldPublicIp,
                           m_fieldCountry));
    const auto bind = [&query](const QString &field, const QString &value) {
        query.bindValue(QLatin1Char(':') + field, value);
    };
    bind(m_fieldUid, proxy->id());
    bind(m_fieldName, proxy->name());
    bind(m_fieldPort, proxy->port());
    bind(m_fieldIp, proxy->ip());
    bind(m_fieldUser, proxy->userName());
    bind(m_fieldPassword, proxy->password()->encryptedPassword());
    bind(m_fieldType, proxy->type());
    bind(m_fieldPublicIp, proxy->publicIP());
    bind(m_fieldCountry, proxy->country());
    exec(query);
}

void TrelkDatabase::deleteProxy(const QString &uid)
{
    deleteEntry(m_tableProxy, uid);
}
