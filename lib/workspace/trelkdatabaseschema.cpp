#include "workspace/trelkdatabase.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlRecord>

#include <algorithm>

// The tables, their later columns and the one data migration.

namespace {

// %1 is the table, %2 its key column; the other columns and the foreign keys follow.
QString createTableStatement(const QString &columns)
{
    return QStringLiteral("CREATE TABLE IF NOT EXISTS `%1` "
                          "(`%2` text PRIMARY KEY NOT NULL UNIQUE, ")
           + columns + QLatin1Char(')');
}

const QString IntegerZero = QStringLiteral("INTEGER NOT NULL DEFAULT 0");
const QString IntegerOne = QStringLiteral("INTEGER NOT NULL DEFAULT 1");
const QString RealZero = QStringLiteral("REAL NOT NULL DEFAULT 0");
const QString Text = QStringLiteral("text");

} // namespace

void TrelkDatabase::createTables()
{
    QSqlQuery query(m_db);
    for (const QString &statement :
         {regexTableStatement(), proxyTableStatement(), workspaceTableStatement(),
          targetTableStatement(), resourceTableStatement(), headerTableStatement()})
        runSchemaStatement(query, statement);
    // The layouts' statement is long: its error alone is logged.
    runSchemaStatement(query, screenTableStatement(), false);
}

// Most of these fail on a file that has the column already, which is the
// normal case and changes nothing.
void TrelkDatabase::addColumns()
{
    QSqlQuery query(m_db);
    for (const ColumnAddition &addition : columnAdditions())
        runSchemaStatement(query, QStringLiteral("ALTER TABLE `%1` ADD COLUMN `%2` %3")
                                      .arg(addition.table, addition.column, addition.clause));
}

// In the order older files need them; the first, the target's and the DNS
// ones are in the tables' statements too.
QList<TrelkDatabase::ColumnAddition> TrelkDatabase::columnAdditions() const
{
    const QString targetReference =
        QStringLiteral("text REFERENCES %1(%2) ON DELETE SET NULL").arg(m_tableTarget, m_fieldUid);
    const QString &w = m_tableWorkspace;
    const QString &r = m_tableResource;
    return {{r, m_fieldAddLocationHeads, IntegerZero},
            {r, m_fieldType, IntegerZero},
            {r, m_fieldBulkWebUrls, Text},
            {r, m_fieldBulkWebUrlList, Text},
            {w, m_fieldAddLocationFingerprint, IntegerZero},
            {w, m_fieldOverrideFingerprint, IntegerZero},
            {w, m_fieldOverrideFingerprintSeed, RealZero},
            {w, m_fieldOverrideLat, RealZero},
            {w, m_fieldOverrideLon, RealZero},
            {w, m_fieldOverrideLocation, IntegerZero},
            {w, m_fieldCrc, Text},
            {w, m_fieldAutoRegex, IntegerZero},
            {w, m_fieldSingleProfile, IntegerZero},
            {w, m_fieldAutoDumpResources, IntegerZero},
            {w, m_fieldSaveRR, IntegerZero},
            {w, m_fieldCaseIdField, Text},
            {w, m_fieldUserAgent, Text},
            {w, m_fieldIsLocalPasswordManager, IntegerOne},
            {w, m_fieldPasswordManager, Text},
            {r, m_fieldCrc, Text},
            {m_tableScreen, m_fieldCrc, Text},
            {r, m_fieldTargetId, targetReference},
            {m_tableTarget, m_fieldSuffix, Text},
            {w, m_fieldDns, Text},
            {w, m_fieldDnsType, IntegerZero},
            {w, m_fieldCanCopy, IntegerOne},
            {w, m_fieldCanPaste, IntegerOne},
            {w, m_fieldCanCapture, IntegerOne},
            {w, m_fieldAvDownloadEnabled, IntegerZero},
            {w, m_fieldZipDownloadEnabled, IntegerZero},
            {w, m_fieldZipDownloadDomains, Text},
            {w, m_fieldZipDownloadPassword, Text},
            {w, m_fieldDownloadType, IntegerZero},
            {w, m_fieldBlockedDomains, Text}};
}

QString TrelkDatabase::regexTableStatement() const
{
    return createTableStatement(QStringLiteral("`%3` text, `%4` text, `%5` INTEGER, `%6` INTEGER"))
        .arg(m_tableRegex, m_fieldUid, m_fieldName, m_fieldValue, m_fieldBuildIn, m_fieldEnabled);
}

QString TrelkDatabase::proxyTableStatement() const
{
    return createTableStatement(QStringLiteral("`%3` text, `%4` text, `%5` text, `%6` text, "
                                               "`%7` text, `%8` text, `%9` text, `%10` text"))
        .arg(m_tableProxy, m_fieldUid, m_fieldName, m_fieldPort, m_fieldIp, m_fieldUser,
             m_fieldPassword, m_fieldType, m_fieldPublicIp, m_fieldCountry);
}

QString TrelkDatabase::workspaceTableStatement() const
{
    return createTableStatement(
               QStringLiteral("`%3` text, `%4` text, `%5` INTEGER, `%6` BLOB, `%7` INTEGER, "
                              "`%8` INTEGER, `%9` text, `%10` INTEGER, "
                              "FOREIGN KEY(%3) REFERENCES %11(%2) ON DELETE SET NULL"))
        .arg(m_tableWorkspace, m_fieldUid, m_fieldProxyId, m_fieldName, m_fieldProxyEnabled,
             m_fieldLogo, m_fieldLogoType, m_fieldRating, m_fieldDns, m_fieldDnsType,
             m_tableProxy);
}

QString TrelkDatabase::targetTableStatement() const
{
    return createTableStatement(QStringLiteral("`%3` text, `%4` text"))
        .arg(m_tableTarget, m_fieldUid, m_fieldName, m_fieldPath);
}

QString TrelkDatabase::resourceTableStatement() const
{
    return createTableStatement(
               QStringLiteral("`%3` text, `%4` text, `%5` text, `%6` text, `%7` INTEGER, "
                              "`%8` text, `%9` INTEGER, `%10` INTEGER, `%11` INTEGER, "
                              "`%12` text, "
                              "FOREIGN KEY(%12) REFERENCES %13(%2) ON DELETE SET NULL, "
                              "FOREIGN KEY(%3) REFERENCES %14(%2) ON DELETE CASCADE"))
        .arg(m_tableResource, m_fieldUid, m_fieldWorkspaceId, m_fieldName, m_fieldUrl,
             m_fieldUserAgent, m_fieldIsGroup, m_fieldInitialScript, m_fieldExecInitialScript,
             m_fieldSequence, m_fieldAddLocationHeads, m_fieldTargetId, m_tableTarget,
             m_tableWorkspace);
}

QString TrelkDatabase::headerTableStatement() const
{
    return createTableStatement(QStringLiteral("`%3` text NOT NULL, `%4` text, `%5` text, "
                                               "FOREIGN KEY(%3) REFERENCES %6(%2) ON DELETE "
                                               "CASCADE"))
        .arg(m_tableHeader, m_fieldUid, m_fieldResourceId, m_fieldName, m_fieldHeader,
             m_tableResource);
}

// Name, logo, its type and the layout's type, the 21 slots, the rating, then
// one foreign key per slot.
QString TrelkDatabase::screenTableStatement() const
{
    QStringList columns{QStringLiteral("`%1` text").arg(m_fieldName),
                        QStringLiteral("`%1` BLOB").arg(m_fieldLogo),
                        QStringLiteral("`%1` INTEGER").arg(m_fieldLogoType),
                        QStringLiteral("`%1` text").arg(m_fieldType)};
    for (const QString &slot : m_screenSlots)
        columns << QStringLiteral("`%1` text").arg(slot);
    columns << QStringLiteral("`%1` INTEGER").arg(m_fieldRating);
    for (const QString &slot : m_screenSlots)
        columns << QStringLiteral("FOREIGN KEY(%1) REFERENCES %2(%3) ON DELETE SET NULL")
                       .arg(slot, m_tableResource, m_fieldUid);
    return createTableStatement(columns.join(QStringLiteral(", "))).arg(m_tableScreen, m_fieldUid);
}

// A statement that fails on its own leaves the connection's error empty; only
// a broken connection is worth a log line.
void TrelkDatabase::runSchemaStatement(QSqlQuery &query, const QString &statement,
                                       bool logStatement)
{
    if (query.prepare(statement) && query.exec())
        return;
    const QString error = m_db.lastError().text();
    if (error.isEmpty())
        return;
    if (logStatement)
        qCritical().noquote() << QStringLiteral("TrelkDatabase %1 %2").arg(error, statement);
    else
        qCritical().noquote() << QStringLiteral("TrelkDatabase %1").arg(error);
}

QStringList TrelkDatabase::resourceColumns() const
{
    const QSqlRecord record = m_db.record(m_tableResource);
    QStringList columns;
    for (int i = 0; i < record.count(); ++i)
        columns << record.fieldName(i);
    return columns;
}

// The write lock is taken first and the columns read again under it, so that
// a program that waited for another's migration adds nothing.
bool TrelkDatabase::migrateResourceConnections()
{
    const QStringList wanted{m_fieldProxyEnabled, m_fieldProxyId, m_fieldI2pOutproxy};
    const auto hasAll = [&wanted](const QStringList &columns) {
        return std::all_of(wanted.cbegin(), wanted.cend(),
                           [&columns](const QString &column) { return columns.contains(column); });
    };
    if (hasAll(resourceColumns()))
        return true;
    QSqlQuery query(m_db);
    if (!query.exec(QStringLiteral("BEGIN IMMEDIATE")))
        return false;
    const QStringList columns = resourceColumns();
    const bool switchMissing = !columns.contains(m_fieldProxyEnabled);
    QStringList statements;
    if (switchMissing)
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 INTEGER NOT NULL DEFAULT 0")
                          .arg(m_tableResource, m_fieldProxyEnabled);
    if (!columns.contains(m_fieldProxyId))
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT REFERENCES %3(%4) ON "
                                     "DELETE SET NULL")
                          .arg(m_tableResource, m_fieldProxyId, m_tableProxy, m_fieldUid);
    if (!columns.contains(m_fieldI2pOutproxy))
        statements << QStringLiteral("ALTER TABLE %1 ADD COLUMN %2 TEXT NOT NULL DEFAULT ''")
                          .arg(m_tableResource, m_fieldI2pOutproxy);
    // A resource takes its workspace's switch (0 without one) and its proxy
    // only while that proxy still exists.
    if (switchMissing)
        statements << QStringLiteral("UPDATE %1 SET %2 = COALESCE((SELECT %2 FROM %3 WHERE "
                                     "%3.%4 = %1.%5), 0), %6 = (SELECT %6 FROM %3 WHERE %3.%4 = "
                                     "%1.%5 AND %6 IN (SELECT %4 FROM %7))")
                          .arg(m_tableResource, m_fieldProxyEnabled, m_tableWorkspace, m_fieldUid,
                               m_fieldWorkspaceId, m_fieldProxyId, m_tableProxy);
    for (const QString &statement : statements) {
        if (!runMigrationStatement(query, statement))
            return false;
    }
    if (!query.exec(QStringLiteral("COMMIT"))) {
        query.exec(QStringLiteral("ROLLBACK"));
        return false;
    }
    return true;
}

bool TrelkDatabase::runMigrationStatement(QSqlQuery &query, const QString &statement)
{
    if (query.exec(statement))
        return true;
    qCritical().noquote() << "Resource connection migration failed:" << query.lastError().text();
    query.exec(QStringLiteral("ROLLBACK"));
    return false;
}
