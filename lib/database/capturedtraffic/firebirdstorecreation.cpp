#include "firebirdstorecreation.h"

#include "database/bodystore/bodystoreschema.h"
#include "database/capturedtraffic/firebirdstorefile.h"
#include "database/capturedtraffic/requestresponseschema.h"
#include "foundation/filesystemutil.h"
#include "session/actionaudit.h"

#include <QCryptographicHash>
#include <QDateTime>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QLockFile>
#include <QSqlError>
#include <QSqlQuery>
#include <QStringList>
#include <QUuid>

namespace {

const QString origin = QStringLiteral("FirebirdStoreCreation");
// Creation takes a few seconds at most; a longer wait means a stuck process.
const int lockWaitMs = 60000;

QStringList userObjectNames(const QSqlDatabase &connection, const QString &sql, bool *read)
{
    QStringList names;
    QSqlQuery query(connection);
    query.setForwardOnly(true);
    *read = query.exec(sql);
    while (*read && query.next())
        names << query.value(0).toString();
    return names;
}

} // namespace

QString FirebirdStoreCreation::stagingPathFor(const QString &target)
{
    return target + QStringLiteral(".creating");
}

// Outside the case folder: only the store itself belongs there.
QString FirebirdStoreCreation::lockPathFor(const QString &target)
{
    const QByteArray key = QCryptographicHash::hash(
        QFileInfo(target).absoluteFilePath().toUtf8(), QCryptographicHash::Sha256);
    return QDir::temp().filePath(QStringLiteral("norva-rr-store-%1.lock")
                                     .arg(QString::fromLatin1(key.toHex().left(32))));
}

bool FirebirdStoreCreation::create(const QString &target, const QString &seed,
                                   QString *failure)
{
    // Another process creating the same store would otherwise take our staging
    // file for a leftover.
    QLockFile lock(lockPathFor(target));
    if (!lock.tryLock(lockWaitMs)) {
        qCritical().noquote() << "RR Firebird database creation is locked" << "target"
                              << QFileInfo(target).absoluteFilePath() << "lock"
                              << lock.error();
        *failure = QStringLiteral("another creation of %1 holds its lock")
                       .arg(QFileInfo(target).absoluteFilePath());
        return false;
    }
    if (QFileInfo::exists(target))
        return true;
    const QString staging = stagingPathFor(target);
    if (!removeLeftover(staging)) {
        *failure = QStringLiteral("the leftover %1 of an interrupted creation could not be "
                                  "removed")
                       .arg(QFileInfo(staging).absoluteFilePath());
        return false;
    }
    return FirebirdStoreFile::copySeed(seed, staging, failure)
           && buildStaging(staging, failure) && publish(staging, target, failure);
}

bool FirebirdStoreCreation::removeStaging(const QString &target)
{
    QLockFile lock(lockPathFor(target));
    return lock.tryLock(0) && removeLeftover(stagingPathFor(target));
}

bool FirebirdStoreCreation::removeLeftover(const QString &staging)
{
    const QFileInfo info(staging);
    if (!info.exists() && !info.isSymLink())
        return true;
    qWarning().noquote() << "RR Firebird staging database left by an interrupted creation"
                         << info.absoluteFilePath() << "size" << info.size();
    if (removeStorageArtifact(staging, QStringLiteral("rr_store_staging_leftover"), false,
                              origin))
        return true;
    qCritical().noquote() << "RR Firebird staging database could not be removed"
                          << info.absoluteFilePath();
    return false;
}

bool FirebirdStoreCreation::buildStaging(const QString &staging, QString *failure)
{
    const QString name = QStringLiteral("RequestResponseStaging_%1")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    bool opened = false;
    QStringList missing;
    {
        QSqlDatabase connection = FirebirdStoreFile::open(name, staging);
        opened = connection.isOpen();
        if (opened)
            missing = RequestResponseSchema::completeStore(connection);
        else
            *failure = QStringLiteral("the new store could not be opened: %1")
                           .arg(connection.lastError().text());
        connection.close();
    }
    // Every connection to the file is gone before it is renamed.
    QSqlDatabase::removeDatabase(name);
    if (opened && !missing.isEmpty()) {
        FirebirdStoreFile::reportInvalidSchema(staging, missing);
        *failure = QStringLiteral("the new store's schema is incomplete: %1")
                       .arg(missing.join(QStringLiteral("; ")));
    }
    return opened && missing.isEmpty();
}

// The data reaches the disk before the name does, so a power loss cannot leave
// the final name on unwritten blocks.
bool FirebirdStoreCreation::publish(const QString &staging, const QString &target,
                                    QString *failure)
{
    const QString folder = QFileInfo(target).absolutePath();
    if (!FileSystemUtil::syncToDisk(staging) || !QFile::rename(staging, target)) {
        qCritical().noquote() << "RR Firebird database could not be published" << "staging"
                              << QFileInfo(staging).absoluteFilePath() << "target"
                              << QFileInfo(target).absoluteFilePath();
        *failure = QStringLiteral("the new store could not be written to disk as %1")
                       .arg(QFileInfo(target).absoluteFilePath());
        return false;
    }
    if (!FileSystemUtil::syncToDisk(folder))
        qWarning().noquote() << "RR Firebird database folder could not be synced" << folder;
    qInfo().noquote() << "RR Firebird database created" << QFileInfo(target).absoluteFilePath();
    return true;
}

bool FirebirdStoreCreation::holdsNoRows(const QSqlDatabase &connection)
{
    return allTablesEmpty(connection) && allSequencesUnused(connection);
}

bool FirebirdStoreCreation::allTablesEmpty(const QSqlDatabase &connection)
{
    bool read = false;
    const QStringList tables = userObjectNames(
        connection,
        QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"),
        &read);
    for (const QString &table : tables) {
        // Holds the schema version only, written by the migration itself.
        if (table == QLatin1String("RRBodySchema"))
            continue;
        QSqlQuery query(connection);
        // Names come from the file: spliced only as delimited identifiers.
        if (!query.exec(QStringLiteral("SELECT FIRST 1 1 FROM %1")
                            .arg(BodyStoreSchema::quote(table)))
            || query.next())
            return false;
    }
    return read;
}

bool FirebirdStoreCreation::allSequencesUnused(const QSqlDatabase &connection)
{
    bool read = false;
    const QStringList sequences = userObjectNames(
        connection,
        QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
        &read);
    for (const QString &sequence : sequences) {
        QSqlQuery query(connection);
        if (!query.exec(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE")
                            .arg(BodyStoreSchema::quote(sequence)))
            || !query.next() || query.value(0).toLongLong() != 0)
            return false;
    }
    return read;
}

bool FirebirdStoreCreation::setAside(const QString &target)
{
    const QString aside =
        target + QStringLiteral(".unusable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    QJsonObject record = identifiersFromPath(target);
    record.insert(QStringLiteral("origin"), origin);
    record.insert(QStringLiteral("reason"), QStringLiteral("rr_store_schema_incomplete"));
    record.insert(QStringLiteral("artifact"), QFileInfo(target).fileName());
    record.insert(QStringLiteral("setAsideAs"), QFileInfo(aside).fileName());
    // QFile::rename never replaces an existing file.
    const bool moved = QFile::rename(target, aside);
    record.insert(QStringLiteral("result"), moved ? QStringLiteral("moved")
                                                  : QStringLiteral("failed"));
    writeActionAudit(QStringLiteral("storage_set_aside"), record);
    if (moved)
        qWarning().noquote() << "RR Firebird database set aside" << "target"
                             << QFileInfo(target).absoluteFilePath() << "keptAs"
                             << QFileInfo(aside).absoluteFilePath();
    else
        qCritical().noquote() << "RR Firebird database could not be set aside"
                              << QFileInfo(target).absoluteFilePath();
    return moved;
}
