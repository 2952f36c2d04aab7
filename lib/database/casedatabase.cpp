/*
 * Opens the SQLite file of a case under a connection name that is free, and passes statements to
 * the case table with that connection. The constructor opens the file and creates the table, and
 * Close() or the destructor gives the connection back. Without a storage the connection stays
 * invalid and the path empty.
 */
#include "database/casedatabase.h"

#include "database/case.h"
#include "session/storage.h"

#include <QDebug>
#include <QSqlError>

CaseDatabase::CaseDatabase(QSharedPointer<Storage> storage, const QString &connectionName)
    : m_storage(storage)
    , m_connectionName(freeConnectionName(connectionName))
{
    if (!m_storage) {
        qCritical().noquote() << "CaseDatabase without storage" << connectionName;
        return;
    }
    m_path = m_storage->CaseDbFile();
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QSQLITE"), m_connectionName);
    m_db.setDatabaseName(m_path);
    // The statements that follow log their own errors as well.
    if (!m_db.open())
        qCritical().noquote() << "CaseDatabase open" << m_path << m_db.lastError().text();
    m_table.Create(m_db);
}

CaseDatabase::~CaseDatabase()
{
    Close();
}

// Two live databases of one case would otherwise replace each other's
// connection in Qt's registry.
QString CaseDatabase::freeConnectionName(const QString &wanted)
{
    QString name = wanted;
    // Counts up until Qt's registry has no such name: with "C-1" and "C-1-1" taken, the result is
    // "C-1-2".
    for (int index = 1; QSqlDatabase::contains(name); ++index)
        name = QStringLiteral("%1-%2").arg(wanted).arg(index);
    if (name != wanted)
        qWarning().noquote() << "CaseDatabase connection name in use" << wanted << "using" << name;
    return name;
}

bool CaseDatabase::AddCase(Case *item, SessionInfo *session)
{
    return m_table.Add(item, session, m_db);
}

bool CaseDatabase::UpdateCase(Case *item)
{
    return m_table.Update(item, m_db);
}

QList<QObject *> CaseDatabase::GetCases(QSharedPointer<Storage> storage, QObject *parent)
{
    // sharedFromThis() needs an object already held by a QSharedPointer, so this cannot be called
    // on one made on the stack.
    return m_table.GetCases(sharedFromThis(), storage, parent, m_db);
}

void CaseDatabase::Close()
{
    if (!m_db.isValid())
        return;
    m_db.close();
    // Our handle must go before removeDatabase(), or Qt warns that the connection is still in use.
    // It also makes a second Close() return at once.
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
}

QString CaseDatabase::filePath() const
{
    return m_path;
}

QString CaseDatabase::connectionName() const
{
    return m_connectionName;
}
