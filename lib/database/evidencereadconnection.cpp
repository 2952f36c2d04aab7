/*
 * Opens a SQLite file read-only under a connection name of its own and unregisters that name at
 * the end. The constructor reports failure through the error text and does not throw, so callers
 * check isOpen() before they query.
 */
#include "evidencereadconnection.h"

#include <QFileInfo>
#include <QSqlError>
#include <QUuid>

EvidenceReadConnection::EvidenceReadConnection(const QString &path, const QString &namePrefix,
                                               std::optional<int> busyTimeoutMs)
{
    // In-memory and URI names would give an empty or shared database, not the file.
    if (path.trimmed().isEmpty() || path == QLatin1String(":memory:")
        || path.startsWith(QLatin1String("file:"), Qt::CaseInsensitive)) {
        m_error = QStringLiteral("A persistent SQLite database file is required");
        return;
    }
    // SQLite would report a missing file only on opening; checking here gives a clear message and
    // registers no connection.
    const QFileInfo info(path);
    if (!info.exists() || !info.isFile()) {
        m_error = QStringLiteral("The SQLite database file does not exist");
        return;
    }

    m_connectionName = namePrefix + QUuid::createUuid().toString(QUuid::WithoutBraces);
    m_database = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_database.setDatabaseName(info.absoluteFilePath());
    // Connect options take effect when the connection opens, so they are set before open().
    m_database.setConnectOptions(QStringLiteral("QSQLITE_OPEN_READONLY;QSQLITE_BUSY_TIMEOUT=%1")
                                     .arg(busyTimeoutMs.value_or(1000)));
    if (!m_database.open())
        m_error = m_database.lastError().text();
}

EvidenceReadConnection::~EvidenceReadConnection()
{
    // An empty name means the path was refused and nothing was registered.
    if (m_connectionName.isEmpty())
        return;
    m_database.close();
    // Qt requires that no handle refers to a connection when it is removed, so the member is
    // emptied first.
    m_database = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

bool EvidenceReadConnection::isOpen() const
{
    return m_database.isOpen();
}

QString EvidenceReadConnection::error() const
{
    return m_error;
}

QString EvidenceReadConnection::connectionName() const
{
    return m_connectionName;
}

QSqlDatabase &EvidenceReadConnection::database()
{
    return m_database;
}
