/*
 * Opens an artifact's SQLite file under a fresh connection name and runs the review models'
 * statements on it. Once open has succeeded, the one-shot readers each use a local query and
 * return an outcome with its error text, while openCursor keeps its query in m_cursor for the
 * caller to page through. close takes everything down in the reverse order; both open and the
 * destructor go through it, so an object can be reopened at will.
 */
#include "review/models/reviewartifactconnection.h"
#include "review/models/reviewsqlite.h"

#include <QFile>
#include <QFileInfo>
#include <QSqlError>
#include <QSqlQuery>
#include <QUrl>
#include <QUuid>
#include <QVariant>

#include <limits>

namespace {

// SQLite opens a WAL for a file whose header's read version is 2.
bool isWalWithoutLog(const QString &path)
{
    // With a "-wal" present the file alone may lack committed data, so it must not be opened as
    // immutable. An unreadable file also gives false and leaves the error to the normal open.
    QFile file(path);
    if (QFileInfo::exists(path + QStringLiteral("-wal")) || !file.open(QIODevice::ReadOnly))
        return false;
    // The read version is the byte at offset 19, so 20 bytes are just enough; an empty or shorter
    // file gives false.
    const QByteArray header = file.read(20);
    return header.size() == 20 && header.startsWith("SQLite format 3") && header.at(19) == 2;
}

QString immutableUri(const QString &path)
{
    // Full encoding keeps a "?" or "#" in a file name from starting the query or fragment:
    // "a#1.db" becomes "a%231.db".
    return QUrl::fromLocalFile(path).toString(QUrl::FullyEncoded)
           + QStringLiteral("?mode=ro&immutable=1");
}

} // namespace

ReviewArtifactConnection::~ReviewArtifactConnection()
{
    close();
}

bool ReviewArtifactConnection::open(const QString &path, const QString &baseName,
                                    QString *driverError)
{
    close();
    m_connectionName = baseName + QLatin1Char('-')
                       + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    // Even a read-only connection makes a WAL database's "-wal" and "-shm" files beside it.
    // With no "-wal" to read, the file alone is the whole database: opened immutable, SQLite
    // writes nothing. Any other file keeps SQLite's change detection.
    const bool immutable = isWalWithoutLog(path);
    m_database.setDatabaseName(immutable ? immutableUri(path) : path);
    // Set before open, which is when the driver reads them. The URI option goes only with the URI
    // name; without it SQLite would take that text for a plain file name.
    m_database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=5000")
                                 + (immutable ? QStringLiteral(";QSQLITE_OPEN_URI") : QString()));
    if (m_database.open())
        return true;
    *driverError = m_database.lastError().text().trimmed();
    if (driverError->isEmpty())
        *driverError = QStringLiteral("unknown SQLite error");
    return false;
}

bool ReviewArtifactConnection::isOpen() const
{
    return m_database.isValid() && m_database.isOpen();
}

QSqlDatabase ReviewArtifactConnection::database() const
{
    // The copy shares the connection. It has to be gone before close, or removeDatabase finds the
    // connection still in use.
    return m_database;
}

QString ReviewArtifactConnection::connectionName() const
{
    return m_connectionName;
}

void ReviewArtifactConnection::close()
{
    // The cursor's statement belongs to the connection, so it goes before the handle is closed.
    m_cursor.reset();
    if (m_database.isValid())
        m_database.close();
    // Qt wants no handle left when a connection is removed, this member included.
    m_database = QSqlDatabase();
    // Nothing is registered before the first open or after an earlier close, which makes repeated
    // calls harmless.
    if (m_connectionName.isEmpty())
        return;
    const QString name = m_connectionName;
    m_connectionName.clear();
    QSqlDatabase::removeDatabase(name);
}

ReviewArtifactConnection::QueryOnly ReviewArtifactConnection::enterQueryOnly(
    const QString &statement, QString *sqlError) const
{
    QSqlQuery enable(m_database);
    if (!enable.exec(statement)) {
        *sqlError = sqliteErrorText(enable);
        return QueryOnly::EnableFailed;
    }
    QSqlQuery mode(m_database);
    bool isInteger = false;
    const bool entered = mode.exec(QStringLiteral("PRAGMA query_only")) && mode.next()
                         && mode.value(0).toInt(&isInteger) == 1 && isInteger;
    return entered ? QueryOnly::Entered : QueryOnly::NotEntered;
}

ReviewArtifactConnection::Column ReviewArtifactConnection::firstColumn(
    const QString &statement) const
{
    Column column;
    QSqlQuery query(m_database);
    // Forward-only has to be set before exec; it spares Qt from caching rows that are read once.
    query.setForwardOnly(true);
    column.ran = query.exec(statement);
    if (!column.ran) {
        column.error = sqliteErrorText(query);
        return column;
    }
    while (query.next())
        column.values.append(query.value(0).toString());
    // next() returns false at the end and on an error alike; lastError tells which. After an error
    // the values read so far stay in the result, so a caller needs finished as well as ran.
    column.finished = !query.lastError().isValid();
    if (!column.finished)
        column.error = sqliteErrorText(query);
    return column;
}

ReviewArtifactConnection::KeyValues ReviewArtifactConnection::keyValues(
    const QString &statement) const
{
    KeyValues result;
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    result.ran = query.exec(statement);
    if (!result.ran) {
        result.error = sqliteErrorText(query);
        return result;
    }
    // A NULL key or value is stored as an empty string.
    while (query.next())
        result.values.insert(query.value(0).toString(), query.value(1).toString());
    result.finished = !query.lastError().isValid();
    if (!result.finished)
        result.error = sqliteErrorText(query);
    return result;
}

ReviewArtifactConnection::Count ReviewArtifactConnection::count(
    const QString &statement, const ReviewBindings &bindings) const
{
    Count result;
    QSqlQuery query(m_database);
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        result.outcome = Count::PrepareFailed;
        result.error = sqliteErrorText(query);
        return result;
    }
    bind(query, bindings);
    // A statement that runs but gives no row is reported as ExecFailed too.
    if (!query.exec() || !query.next()) {
        result.outcome = Count::ExecFailed;
        result.error = sqliteErrorText(query);
        return result;
    }
    bool ok = false;
    const qlonglong value = query.value(0).toLongLong(&ok);
    // Checked in 64 bits before the cast: 2147483647 still passes, 2147483648 is OutOfRange. That
    // outcome carries no error text, as SQL itself didn't fail.
    if (!ok || value < 0 || value > std::numeric_limits<int>::max()) {
        result.outcome = Count::OutOfRange;
        return result;
    }
    result.outcome = Count::Counted;
    result.value = int(value);
    return result;
}

ReviewArtifactConnection::Record ReviewArtifactConnection::record(const QString &statement,
                                                                  const QString &runId,
                                                                  qint64 sequence) const
{
    return readRecord(m_database, statement, runId, sequence);
}

ReviewArtifactConnection::Record ReviewArtifactConnection::readRecord(
    const QSqlDatabase &database, const QString &statement, const QString &runId, qint64 sequence)
{
    Record result;
    QSqlQuery query(database);
    query.setForwardOnly(true);
    if (!query.prepare(statement)) {
        result.outcome = Record::PrepareFailed;
        result.error = sqliteErrorText(query);
        return result;
    }
    // Bound by position, so the statement must name the run id's placeholder first and the
    // sequence's second.
    query.addBindValue(runId);
    query.addBindValue(sequence);
    if (!query.exec()) {
        result.outcome = Record::ExecFailed;
        result.error = sqliteErrorText(query);
        return result;
    }
    if (!query.next()) {
        result.outcome = Record::Missing;
        result.error = sqliteErrorText(query);
        return result;
    }
    // Taken before the next() below moves the query off the first row; NotUnique therefore still
    // carries the first row's value.
    result.value = query.value(0);
    result.outcome = query.next() ? Record::NotUnique : Record::Read;
    return result;
}

ReviewArtifactConnection::CursorOpen ReviewArtifactConnection::openCursor(
    const QString &statement, const ReviewBindings &bindings, QString *sqlError)
{
    // The previous cursor ends here, before the new statement is known to work, so a failure
    // leaves none.
    m_cursor = std::make_unique<QSqlQuery>(m_database);
    m_cursor->setForwardOnly(true);
    if (!m_cursor->prepare(statement)) {
        *sqlError = sqliteErrorText(*m_cursor);
        // Only after the error text is taken, since that is read from the query being destroyed.
        m_cursor.reset();
        return CursorOpen::PrepareFailed;
    }
    bind(*m_cursor, bindings);
    if (!m_cursor->exec()) {
        *sqlError = sqliteErrorText(*m_cursor);
        m_cursor.reset();
        return CursorOpen::ExecFailed;
    }
    return CursorOpen::Opened;
}

QSqlQuery *ReviewArtifactConnection::cursor() const
{
    // Still owned here: null without a cursor, and dangling after the next openCursor, dropCursor
    // or close.
    return m_cursor.get();
}

void ReviewArtifactConnection::dropCursor()
{
    // Destroying the query also finishes a statement that wasn't read to its end, which would
    // otherwise keep its read lock on the file.
    m_cursor.reset();
}

void ReviewArtifactConnection::bind(QSqlQuery &query, const ReviewBindings &bindings)
{
    // Bound by name, so the order of the list doesn't matter; each value goes in as text.
    for (const auto &binding : bindings)
        query.bindValue(binding.first, binding.second);
}
