/*
 * Builds a new database under a staging name and gives it the final name as its last step, under a
 * lock file shared by all processes that use the same target. Control runs from the lock through
 * removal of a leftover, the seed copy, the schema check and the sync to the rename, and the first
 * failing step stops it. A staging file left by a failed step stays until the next create or
 * removeStaging. Separate methods tell whether a file was ever filled and move an unusable one out
 * of the way.
 */
#include "firebirdfile/firebirdfilecreation.h"

#include "firebird/dbutil.h"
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

// Creation takes a few seconds at most; a longer wait means a stuck process.
const int lockWaitMs = 60000;

// An empty list can mean no objects or a failed query, so read tells them apart. When the query
// fails, the callers' loops run zero times and they return read, which is false: an unreadable
// catalogue never passes for an empty one.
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

FirebirdFileCreation::FirebirdFileCreation(FirebirdFileKind kind)
    : m_kind(std::move(kind))
    , m_file(m_kind.label)
{
}

QString FirebirdFileCreation::stagingPathFor(const QString &target)
{
    return target + QStringLiteral(".creating");
}

// Outside the case folder: only the store itself belongs there.
QString FirebirdFileCreation::lockPathFor(const QString &target) const
{
    // Hashing turns a path of any length, separators included, into a fixed file name of 32 hex
    // digits, the first 16 bytes of the hash. The path is made absolute first, so a relative and
    // an absolute spelling of one target meet at the same lock.
    const QByteArray key = QCryptographicHash::hash(QFileInfo(target).absoluteFilePath().toUtf8(),
                                                    QCryptographicHash::Sha256);
    return QDir::temp().filePath(QStringLiteral("%1-%2.lock")
                                     .arg(m_kind.lockPrefix,
                                          QString::fromLatin1(key.toHex().left(32))));
}

bool FirebirdFileCreation::create(const QString &target, const QString &seed,
                                  QString *failure) const
{
    // Another process creating the same store would otherwise take our staging
    // file for a leftover.
    QLockFile lock(lockPathFor(target));
    if (!lock.tryLock(lockWaitMs)) {
        qCritical().noquote() << m_kind.label + " database creation is locked"
                              << "target" << QFileInfo(target).absoluteFilePath() << "lock"
                              << lock.error();
        *failure = QStringLiteral("another creation of %1 holds its lock")
                       .arg(QFileInfo(target).absoluteFilePath());
        return false;
    }
    // Looked up only under the lock, since another process may have finished the file during the
    // wait. Success here says that the target exists, not that its schema was checked.
    if (QFileInfo::exists(target))
        return true;
    // The leftover has to go first, because copySeed does not overwrite and would fail on it.
    const QString staging = stagingPathFor(target);
    if (!removeLeftover(staging)) {
        *failure = QStringLiteral("the leftover %1 of an interrupted creation could not be "
                                  "removed")
                       .arg(QFileInfo(staging).absoluteFilePath());
        return false;
    }
    return m_file.copySeed(seed, staging, failure) && buildStaging(staging, failure)
           && publish(staging, target, failure);
}

bool FirebirdFileCreation::removeStaging(const QString &target) const
{
    QLockFile lock(lockPathFor(target));
    // A zero timeout means no waiting: false stands both for a creation in progress and for a
    // leftover that could not be removed.
    return lock.tryLock(0) && removeLeftover(stagingPathFor(target));
}

bool FirebirdFileCreation::removeLeftover(const QString &staging) const
{
    const QFileInfo info(staging);
    // exists() follows links and is false for a link whose target is gone. The second test catches
    // such a link, which would still occupy the staging name.
    if (!info.exists() && !info.isSymLink())
        return true;
    qWarning().noquote() << m_kind.label + " staging database left by an interrupted creation"
                         << info.absoluteFilePath() << "size" << info.size();
    if (removeStorageArtifact(staging, m_kind.leftoverReason, false, m_kind.origin))
        return true;
    qCritical().noquote() << m_kind.label + " staging database could not be removed"
                          << info.absoluteFilePath();
    return false;
}

bool FirebirdFileCreation::buildStaging(const QString &staging, QString *failure) const
{
    // Connection names are shared by the whole process; a fresh UUID keeps creations on several
    // threads from replacing each other's connection.
    const QString name = QStringLiteral("FirebirdFileStaging_%1")
                             .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    // Both results outlive the block below, which is there to destroy the connection handle.
    // removeDatabase needs that, as Qt warns of a connection still in use while a handle exists.
    bool opened = false;
    QStringList missing;
    {
        QSqlDatabase connection = m_file.open(name, staging);
        opened = connection.isOpen();
        if (opened)
            missing = m_kind.completeSchema(connection);
        else
            *failure = QStringLiteral("the new store could not be opened: %1")
                           .arg(connection.lastError().text());
        connection.close();
    }
    // Every connection to the file is gone before it is renamed.
    QSqlDatabase::removeDatabase(name);
    if (opened && !missing.isEmpty()) {
        m_file.reportInvalidSchema(staging, missing);
        *failure = QStringLiteral("the new store's schema is incomplete: %1")
                       .arg(missing.join(QStringLiteral("; ")));
    }
    // Missing is also empty when the open failed, so it proves nothing without opened.
    return opened && missing.isEmpty();
}

// The data reaches the disk before the name does, so a power loss cannot leave
// the final name on unwritten blocks.
bool FirebirdFileCreation::publish(const QString &staging, const QString &target,
                                   QString *failure) const
{
    const QString folder = QFileInfo(target).absolutePath();
    // The rename is tried only after a successful sync.
    if (!FileSystemUtil::syncToDisk(staging) || !QFile::rename(staging, target)) {
        qCritical().noquote() << m_kind.label + " database could not be published"
                              << "staging" << QFileInfo(staging).absoluteFilePath() << "target"
                              << QFileInfo(target).absoluteFilePath();
        *failure = QStringLiteral("the new store could not be written to disk as %1")
                       .arg(QFileInfo(target).absoluteFilePath());
        return false;
    }
    // Just a warning: the file already bears its final name, and returning false would report a
    // creation that did take place as failed.
    if (!FileSystemUtil::syncToDisk(folder))
        qWarning().noquote() << m_kind.label + " database folder could not be synced" << folder;
    qInfo().noquote() << m_kind.label + " database created"
                      << QFileInfo(target).absoluteFilePath();
    return true;
}

bool FirebirdFileCreation::holdsNoRows(const QSqlDatabase &connection) const
{
    // Empty tables alone do not show an unused file: a row inserted and deleted again leaves its
    // table empty, but a sequence that numbered it stays above 0.
    return allTablesEmpty(connection) && allSequencesUnused(connection);
}

bool FirebirdFileCreation::allTablesEmpty(const QSqlDatabase &connection) const
{
    bool read = false;
    // Views are left out by their stored definition, RDB$VIEW_BLR, which is null for tables.
    const QStringList tables = userObjectNames(
        connection,
        QStringLiteral("SELECT TRIM(RDB$RELATION_NAME) FROM RDB$RELATIONS "
                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0 AND RDB$VIEW_BLR IS NULL"),
        &read);
    for (const QString &table : tables) {
        if (m_kind.tablesWithoutRows.contains(table))
            continue;
        QSqlQuery query(connection);
        // Names come from the file: spliced only as delimited identifiers.
        if (!query.exec(QStringLiteral("SELECT FIRST 1 1 FROM %1").arg(DBUtil::quote(table)))
            || query.next())
            return false;
    }
    return read;
}

bool FirebirdFileCreation::allSequencesUnused(const QSqlDatabase &connection)
{
    bool read = false;
    const QStringList sequences =
        userObjectNames(connection,
                        QStringLiteral("SELECT TRIM(RDB$GENERATOR_NAME) FROM RDB$GENERATORS "
                                       "WHERE COALESCE(RDB$SYSTEM_FLAG, 0) = 0"),
                        &read);
    for (const QString &sequence : sequences) {
        QSqlQuery query(connection);
        // GEN_ID with a step of 0 reads the value without advancing the sequence, so the check
        // does not spoil its own result. RDB$DATABASE serves as a table of exactly one row.
        if (!query.exec(QStringLiteral("SELECT GEN_ID(%1, 0) FROM RDB$DATABASE")
                            .arg(DBUtil::quote(sequence)))
            || !query.next() || query.value(0).toLongLong() != 0)
            return false;
    }
    return read;
}

bool FirebirdFileCreation::setAside(const QString &target) const
{
    const QString aside =
        target + QStringLiteral(".unusable-")
        + QDateTime::currentDateTimeUtc().toString(QStringLiteral("yyyyMMdd-HHmmsszzz"));
    QJsonObject record = identifiersFromPath(target);
    record.insert(QStringLiteral("origin"), m_kind.origin);
    record.insert(QStringLiteral("reason"), m_kind.setAsideReason);
    record.insert(QStringLiteral("artifact"), QFileInfo(target).fileName());
    record.insert(QStringLiteral("setAsideAs"), QFileInfo(aside).fileName());
    // QFile::rename never replaces an existing file.
    const bool moved = QFile::rename(target, aside);
    record.insert(QStringLiteral("result"),
                  moved ? QStringLiteral("moved") : QStringLiteral("failed"));
    // Written after the rename so that the record carries its result, for a failed move as well.
    writeActionAudit(QStringLiteral("storage_set_aside"), record);
    if (moved)
        qWarning().noquote() << m_kind.label + " database set aside"
                             << "target" << QFileInfo(target).absoluteFilePath() << "keptAs"
                             << QFileInfo(aside).absoluteFilePath();
    else
        qCritical().noquote() << m_kind.label + " database could not be set aside"
                              << QFileInfo(target).absoluteFilePath();
    return moved;
}
