#include "traffic/timelines/sqliteevidencedatabase.h"

#include <QDeadlineTimer>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

namespace {

constexpr int LockWaitMs = 5000;
constexpr int LockRetryMs = 10;

} // namespace

SqliteEvidenceDatabase::~SqliteEvidenceDatabase()
{
    close();
}

bool SqliteEvidenceDatabase::open(const QString &path, const QString &namePrefix, QString *error)
{
    m_connectionName = namePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(path);
    m_database.setConnectOptions(QStringLiteral("QSQLITE_BUSY_TIMEOUT=%1").arg(LockWaitMs));
    if (m_database.open())
        return true;
    *error = m_database.lastError().text();
    return false;
}

bool SqliteEvidenceDatabase::isOpen() const
{
    return m_database.isValid() && m_database.isOpen();
}

bool SqliteEvidenceDatabase::enableDeleteJournal(QString *error)
{
    return setJournalMode(QStringLiteral("delete"), error);
}

bool SqliteEvidenceDatabase::enableWriteAheadLog(QString *error)
{
    m_writeAhead = setJournalMode(QStringLiteral("wal"), error);
    return m_writeAhead;
}

bool SqliteEvidenceDatabase::restoreDeleteJournal(QString *error)
{
    if (!m_writeAhead || !isOpen())
        return true;
    // SQLite's busy handler does not cover leaving the log: waiting here stands for it.
    const QDeadlineTimer deadline(LockWaitMs);
    while (!refreshLogView(error) || !setJournalMode(QStringLiteral("delete"), error)) {
        if (deadline.hasExpired())
            return false;
        error->clear();
        QThread::msleep(LockRetryMs);
    }
    m_writeAhead = false;
    return true;
}

// Leaving the log moves into the file what this connection last read of it, so a commit of
// another connection since then would be undone: a read first brings the view to its end.
bool SqliteEvidenceDatabase::refreshLogView(QString *error)
{
    return exec(QStringLiteral("SELECT COUNT(*) FROM sqlite_master"), error);
}

bool SqliteEvidenceDatabase::setJournalMode(const QString &mode, QString *error)
{
    QSqlQuery query(m_database);
    const bool ran = query.exec(QStringLiteral("PRAGMA journal_mode=%1").arg(mode));
    if (ran && query.next() && query.value(0).toString().compare(mode, Qt::CaseInsensitive) == 0)
        return true;
    *error = query.lastError().text();
    return false;
}

bool SqliteEvidenceDatabase::exec(const QString &statement, QString *error)
{
    QSqlQuery query(m_database);
    if (query.exec(statement))
        return true;
    *error = query.lastError().text();
    return false;
}

bool SqliteEvidenceDatabase::execAll(const QStringList &statements, QString *error)
{
    for (const QString &statement : statements) {
        if (!exec(statement, error))
            return false;
    }
    return true;
}

SqliteEvidenceDatabase::Rows SqliteEvidenceDatabase::firstColumn(const QString &statement)
{
    Rows result;
    QSqlQuery query(m_database);
    result.ran = query.exec(statement);
    if (!result.ran) {
        result.error = query.lastError().text();
        return result;
    }
    while (query.next())
        result.rows << query.value(0).toString();
    return result;
}

bool SqliteEvidenceDatabase::transaction(QString *error)
{
    if (m_database.transaction())
        return true;
    *error = m_database.lastError().text();
    return false;
}

bool SqliteEvidenceDatabase::commit(QString *error)
{
    if (m_database.commit())
        return true;
    *error = m_database.lastError().text();
    return false;
}

void SqliteEvidenceDatabase::rollback()
{
    m_database.rollback();
}

SqliteEvidenceDatabase::RunCount SqliteEvidenceDatabase::runCount(const QString &runId)
{
    RunCount result;
    QSqlQuery query(m_database);
    const bool prepared = query.prepare(
        QStringLiteral("SELECT COUNT(*), MAX(sequence) FROM timeline_records WHERE run_id = ?"));
    if (prepared)
        query.addBindValue(runId.isEmpty() ? QStringLiteral("") : runId);
    result.ran = prepared && query.exec() && query.next();
    if (!result.ran) {
        result.error = query.lastError().text();
        return result;
    }
    result.count = query.value(0);
    result.maximum = query.value(1);
    return result;
}

SqliteEvidenceDatabase::ForeignKeyViolation SqliteEvidenceDatabase::foreignKeyCheck()
{
    ForeignKeyViolation result;
    QSqlQuery query(m_database);
    result.ran = query.exec(QStringLiteral("PRAGMA foreign_key_check"));
    if (!result.ran) {
        result.error = query.lastError().text();
        return result;
    }
    if (!query.next())
        return result;
    // table, rowid, parent, constraint index
    for (int column = 0; column < 4; ++column)
        result.firstViolation << query.value(column).toString();
    return result;
}

QStringList SqliteEvidenceDatabase::sidecarNames(const QString &path)
{
    QStringList present;
    for (const char *suffix : {"-journal", "-wal", "-shm"}) {
        const QFileInfo sidecar(path + QLatin1String(suffix));
        if (sidecar.exists())
            present << sidecar.fileName();
    }
    return present;
}

void SqliteEvidenceDatabase::close()
{
    m_writeAhead = false;
    if (m_database.isValid())
        m_database.close();
    m_database = QSqlDatabase();
    if (!m_connectionName.isEmpty()) {
        QSqlDatabase::removeDatabase(m_connectionName);
        m_connectionName.clear();
    }
}
