#include "workspace/workspacedatabase.h"

#include "firebird/dbutil.h"
#include "firebird/firebirdruntime.h"
#include "firebirdfile/firebirdfilecreation.h"
#include "foundation/sqlcolumns.h"
#include "workspace/capturedtrafficaccess.h"
#include "workspace/tablediary.h"
#include "workspace/tabledocumentsfts.h"
#include "workspace/tabledownloads.h"
#include "workspace/tablehistorysimple.h"
#include "workspace/tablenotes.h"
#include "workspace/tableprofile.h"
#include "workspace/tableregex.h"
#include "workspace/tablespecpages.h"
#include "workspace/tabletodo.h"
#include "workspace/tabletrelkevidence.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFileInfo>
#include <QMutexLocker>
#include <QSqlError>
#include <QSqlQuery>
#include <QThread>
#include <QUuid>

const QString WorkspaceDatabase::DBTable_Resource = QStringLiteral("Resource");
const QString WorkspaceDatabase::DBTable_Tab = QStringLiteral("Tab");
const QString WorkspaceDatabase::DBField_ID = SqlColumns::Id;
const QString WorkspaceDatabase::DBField_UID = QStringLiteral("UID");
const QString WorkspaceDatabase::DBField_ResourceID = QStringLiteral("Resource_ID");
const QString WorkspaceDatabase::DBField_TabID = QStringLiteral("Tab_ID");
const QString WorkspaceDatabase::DBField_Name = QStringLiteral("Name");
const QString WorkspaceDatabase::CTI = QStringLiteral("SUPPORT");

namespace {

// A new workspace file: its schema made under a staging name, then published.
const FirebirdFileCreation &fileCreation()
{
    static const FirebirdFileCreation creation({QStringLiteral("Workspace Firebird"),
                                                QStringLiteral("WorkspaceDatabase"),
                                                QStringLiteral("workspace_staging_leftover"),
                                                QStringLiteral("workspace_schema_incomplete"),
                                                QStringLiteral("norva-workspace"),
                                                &WorkspaceDatabase::completeSchema,
                                                {}});
    return creation;
}

} // namespace

WorkspaceDatabase::WorkspaceDatabase(const QString &path, TrelkDatabase *trelkDatabase,
                                     Alerts *alerts, QObject *parent)
    : QObject(parent)
{
    init(path, trelkDatabase);
    if (!isValid()) {
        m_stopping = true;
        qCritical().noquote() << "WorkspaceDatabase initialization failed" << path;
        return;
    }
    if (const CapturedTrafficAccess *traffic = CapturedTrafficAccess::instance())
        m_requestResponse = traffic->createTable(alerts, this);
    m_documents = new TableDocumentsFTS(path + QStringLiteral("_fti"), m_requestResponse, this);
    m_downloads = new TableDownloads(path + QStringLiteral("_downloads"), m_requestResponse, this);
    loadEntries(DBTable_Resource, m_resourceIds);
    loadEntries(DBTable_Tab, m_tabIds);
}

// The tables are children and go after this body: their own stop must not reach
// a half-destroyed workspace.
WorkspaceDatabase::~WorkspaceDatabase()
{
    stop();
    QMutexLocker locker(&m_mutex);
    releaseConnection();
}

void WorkspaceDatabase::releaseConnection()
{
    m_connection.close();
    m_connection = QSqlDatabase();
    if (!m_connectionName.isEmpty())
        QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

void WorkspaceDatabase::init(const QString &path, TrelkDatabase *trelkDatabase)
{
    qDebug() << "WorkspaceDatabase::init";
    const QString file = path + QStringLiteral(".FDB");
    if (!makeFile(file)) {
        qCritical().noquote() << "Unable to create workspace database" << file;
        return;
    }
    if (!openConnection(file))
        return;
    qDebug() << "WorkspaceDatabase::init ok";
    createIdentifierTables(m_connection);
    createTables(trelkDatabase);
}

bool WorkspaceDatabase::makeFile(const QString &file) const
{
    if (QFileInfo::exists(file))
        return true;
    QString failure;
    if (fileCreation().create(file, FirebirdRuntime::seedDatabasePath(), &failure))
        return true;
    qCritical().noquote() << "Workspace database creation failed:" << failure;
    return false;
}

bool WorkspaceDatabase::openConnection(const QString &file)
{
    m_connectionName = QStringLiteral("WorkspaceDatabase_%1")
                           .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_connection = FirebirdRuntime::addConnection(m_connectionName, file);
    qDebug().noquote() << file;
    if (m_connection.open())
        return true;
    qCritical().noquote() << "Workspace database connection failed:"
                          << m_connection.lastError().text() << file;
    releaseConnection();
    return false;
}

// In this order, which is also the order in which they go.
void WorkspaceDatabase::createTables(TrelkDatabase *trelkDatabase)
{
    m_evidences = new TableTrelkEvidence(this);
    m_diary = new TableDiary(this);
    m_notes = new TableNotes(this);
    m_profile = new TableProfile(this);
    m_todo = new TableToDo(this);
    m_history = new TableHistorySimple(this);
    m_regexMatches = new TableRegex(trelkDatabase, this);
    m_specPages = new TableSpecPages(this);
}

QStringList WorkspaceDatabase::completeSchema(const QSqlDatabase &connection)
{
    createIdentifierTables(connection);
    TableTrelkEvidence::createSchema(connection);
    TableDiary::createSchema(connection);
    TableNotes::createSchema(connection);
    TableProfile::createSchema(connection);
    TableToDo::createSchema(connection);
    TableHistorySimple::createSchema(connection);
    TableRegex::createSchema(connection);
    TableSpecPages::createSchema(connection);
    QStringList missing;
    if (const CapturedTrafficAccess *traffic = CapturedTrafficAccess::instance())
        missing << traffic->completeWorkspaceSchema(connection);
    else
        missing << QStringLiteral("the captured-traffic tables");
    TableDocumentsFTS::createSchema(connection);
    return missing + DBUtil::missingTables(connection, ownTableNames());
}

QStringList WorkspaceDatabase::ownTableNames()
{
    return {DBTable_Resource,
            DBTable_Tab,
            TableTrelkEvidence::DBTable_Evidence,
            TableDiary::DBTable,
            TableNotes::DBTable_Notes,
            TableProfile::DBTable_Profile,
            TableToDo::DBTable,
            TableHistorySimple::DBTable,
            TableRegex::DBTable_Regex,
            TableRegex::DBTable_RegexSource,
            TableRegex::DBTable_RegexMatch,
            TableSpecPages::Domains,
            TableSpecPages::SpecPages,
            TableSpecPages::DomainSpecPages,
            TableDocumentsFTS::TableName};
}

void WorkspaceDatabase::createIdentifierTables(const QSqlDatabase &connection)
{
    DBUtil::createTable(connection, DBTable_Resource,
                        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, "
                                       "\"%3\" VARCHAR(38))")
                            .arg(DBTable_Resource, DBField_ID, DBField_UID));
    DBUtil::createTable(connection, DBTable_Tab,
                        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, "
                                       "\"%3\" VARCHAR(38), \"%4\" INTEGER,FOREIGN KEY(\"%4\") "
                                       "REFERENCES \"%5\"(\"%2\") ON DELETE CASCADE)")
                            .arg(DBTable_Tab, DBField_ID, DBField_UID, DBField_ResourceID,
                                 DBTable_Resource));
}

bool WorkspaceDatabase::isValid() const
{
    return m_connection.isValid() && m_connection.isOpen();
}

void WorkspaceDatabase::ReInitRegex()
{
    if (m_regexMatches)
        m_regexMatches->ReInit();
}

TableDownloads *WorkspaceDatabase::downloads() const
{
    return m_downloads;
}

TableNotes *WorkspaceDatabase::notes() const
{
    return m_notes;
}

TableTrelkEvidence *WorkspaceDatabase::evidences() const
{
    return m_evidences;
}

TableProfile *WorkspaceDatabase::profile() const
{
    return m_profile;
}

TableDiary *WorkspaceDatabase::diary() const
{
    return m_diary;
}

TableToDo *WorkspaceDatabase::todo() const
{
    return m_todo;
}

TableHistorySimple *WorkspaceDatabase::history() const
{
    return m_history;
}

TableDocumentsFTS *WorkspaceDatabase::documents() const
{
    return m_documents;
}

TableRegex *WorkspaceDatabase::regexMatches() const
{
    return m_regexMatches;
}

TableSpecPages *WorkspaceDatabase::specPages() const
{
    return m_specPages;
}

QObject *WorkspaceDatabase::requestResponse() const
{
    return m_requestResponse;
}

QSqlDatabase *WorkspaceDatabase::db()
{
    return &m_connection;
}

SqlQueryWrapper WorkspaceDatabase::sqlQueryWrapper() const
{
    return SqlQueryWrapper(m_connection);
}

bool WorkspaceDatabase::transaction(const QString &name)
{
    m_mutex.lock();
    if (m_stopping) {
        qCritical() << "transaction on quiting";
        m_mutex.unlock();
        return false;
    }
    m_transactionName = name;
    if (m_connection.transaction())
        return true;
    qCritical() << "WorkspaceDatabase transaction error" << m_connection.lastError().text();
    m_mutex.unlock();
    return false;
}

bool WorkspaceDatabase::transactionCommit()
{
    const bool committed = m_connection.commit();
    if (!committed) {
        qCritical() << "WorkspaceDatabase transaction commit error" << m_transactionName
                    << m_connection.lastError().text();
        m_connection.rollback();
    }
    m_mutex.unlock();
    return committed;
}

void WorkspaceDatabase::stop()
{
    {
        QMutexLocker locker(&m_mutex);
        if (m_stopping || m_stopRequested)
            return;
        m_stopRequested = true;
    }
    // Before transactions are refused: rows still queued to the captured-traffic
    // table may need a new tab key.
    if (const CapturedTrafficAccess *traffic = CapturedTrafficAccess::instance();
        traffic && m_requestResponse)
        traffic->stop(m_requestResponse);
    {
        QMutexLocker locker(&m_mutex);
        m_stopping = true;
    }
    if (!m_documents)
        return;
    if (m_documents->thread() == QThread::currentThread())
        QCoreApplication::sendPostedEvents(m_documents, QEvent::MetaCall);
    m_documents->stop();
}

int WorkspaceDatabase::cachedId(const QMap<QString, int> &cache, const QString &uid) const
{
    QMutexLocker locker(&m_cacheLock);
    return cache.value(uid, -1);
}

int WorkspaceDatabase::getResourceId(const QString &uid)
{
    const int cached = cachedId(m_resourceIds, uid);
    if (cached >= 0)
        return cached;
    return insertIdentifier(QStringLiteral("WorkspaceDatabase::getResourceId"),
                            QStringLiteral("INSERT INTO \"%1\" (ID, \"%2\") VALUES "
                                           "(NEXT VALUE FOR %1_seq, ?) RETURNING ID")
                                .arg(DBTable_Resource, DBField_UID),
                            {uid}, m_resourceIds);
}

int WorkspaceDatabase::getTabId(const QString &uid, const int &resourceId)
{
    const int cached = cachedId(m_tabIds, uid);
    if (cached >= 0 || resourceId < 0)
        return cached;
    return insertIdentifier(QStringLiteral("WorkspaceDatabase::getTabId"),
                            QStringLiteral("INSERT INTO \"%1\" (ID, \"%2\", \"%3\") VALUES "
                                           "(NEXT VALUE FOR %1_seq, ?, ?) RETURNING ID")
                                .arg(DBTable_Tab, DBField_UID, DBField_ResourceID),
                            {uid, resourceId}, m_tabIds);
}

int WorkspaceDatabase::insertIdentifier(const QString &operation, const QString &statement,
                                        const QList<QVariant> &values, QMap<QString, int> &cache)
{
    if (!transaction(operation))
        return -1;
    const QString uid = values.first().toString();
    // Another thread may have made the row while this one waited for the lock.
    int id = cachedId(cache, uid);
    if (id < 0) {
        QSqlQuery query(m_connection);
        bool ok = query.prepare(statement);
        for (const QVariant &value : values)
            query.addBindValue(value);
        ok = ok && query.exec();
        if (!ok)
            qCritical().noquote() << operation + QLatin1Char(' ') << query.lastError().text()
                                  << query.lastQuery();
        else if (query.next())
            id = query.value(0).toInt();
        else
            qCritical().noquote() << operation + QStringLiteral(" did not return an ID");
        query.finish();
        if (transactionCommit() && id > 0) {
            QMutexLocker locker(&m_cacheLock);
            cache.insert(uid, id);
            return id;
        }
        return -1;
    }
    transactionCommit();
    return id;
}

void WorkspaceDatabase::loadEntries(const QString &table, QMap<QString, int> &map)
{
    QSqlQuery query(m_connection);
    if (!query.exec(QStringLiteral("SELECT \"%2\", \"%3\" FROM \"%1\"")
                        .arg(table, DBField_ID, DBField_UID))) {
        qCritical().noquote() << "WorkspaceDatabase::loadEntries " << query.lastError().text();
        return;
    }
    QMutexLocker locker(&m_cacheLock);
    while (query.next())
        map.insert(query.value(1).toString(), query.value(0).toInt());
}
