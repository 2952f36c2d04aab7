#include "workspace/tableregex.h"

#include "firebird/dbutil.h"
#include "foundation/util.h"
#include "workspace/regex.h"
#include "workspace/regexentry.h"
#include "workspace/trelkdatabase.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QSqlError>
#include <QSqlQuery>

// The table's schema, the synchronisation of its expressions and its properties;
// scanning is in tableregexscan.cpp.

const QString TableRegex::CommentsName = QStringLiteral("Norva-Comments");
const QString TableRegex::CommentsPattern =
    QStringLiteral("<!--(?!-?>)(?!.--!>)(?!.<!--(?!>)).*?(?<!<!-)-->");

const QString TableRegex::DBTable_Regex = QStringLiteral("Regex");
const QString TableRegex::DBTable_RegexSource = QStringLiteral("Regex_Source");
const QString TableRegex::DBTable_RegexMatch = QStringLiteral("Regex_Match");
const QString TableRegex::DBField_Regex = QStringLiteral("Regex");
const QString TableRegex::DBField_Enabled = QStringLiteral("Enabled");
const QString TableRegex::DBField_Url = QStringLiteral("Url");
const QString TableRegex::DBField_Source = QStringLiteral("Source");
const QString TableRegex::DBField_TimeStamp = QStringLiteral("TimeStamp");
const QString TableRegex::DBField_Type = QStringLiteral("Type");
const QString TableRegex::DBField_Match = QStringLiteral("Match");
const QString TableRegex::DBField_RegexID = QStringLiteral("Regex_ID");
const QString TableRegex::DBField_PageID = QStringLiteral("Page_ID");

TableRegex::TableRegex(TrelkDatabase *database, QObject *parent)
    : QObject(parent)
    , m_database(database)
    , m_workspace(qobject_cast<WorkspaceDatabase *>(parent))
{
    if (!workspaceValid() || !m_database) {
        // Without both, every later operation does nothing.
        m_workspace = nullptr;
        m_database = nullptr;
        qCritical() << "TableRegex requires a valid workspace and Trelk database";
        return;
    }
    if (m_workspace->transaction(QStringLiteral("TableRegex::TableRegex"))) {
        createSchema(*m_workspace->db());
        m_workspace->transactionCommit();
    }
    ReInit();
}

void TableRegex::createSchema(const QSqlDatabase &connection)
{
    const QString &id = WorkspaceDatabase::DBField_ID;
    DBUtil::createTable(connection, DBTable_Regex,
                        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, "
                                       "\"%3\" BLOB SUB_TYPE 1,\"%4\" BLOB SUB_TYPE 1)")
                            .arg(DBTable_Regex, id, WorkspaceDatabase::DBField_Name,
                                 DBField_Regex));
    DBUtil::addColumnIfMissing(connection, DBTable_Regex, DBField_Enabled,
                               QStringLiteral("ALTER TABLE \"%1\" ADD \"%2\" INTEGER")
                                   .arg(DBTable_Regex, DBField_Enabled));
    DBUtil::createTable(
        connection, DBTable_RegexSource,
        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, \"%3\" BLOB SUB_TYPE 1, "
                       "\"%4\" BLOB SUB_TYPE 0,\"%5\" bigint,\"%6\" INTEGER, FOREIGN KEY(\"%6\") "
                       "REFERENCES \"%7\"(\"%2\") ON DELETE CASCADE)")
            .arg(DBTable_RegexSource, id, DBField_Url, DBField_Source, DBField_TimeStamp,
                 WorkspaceDatabase::DBField_TabID, WorkspaceDatabase::DBTable_Tab));
    DBUtil::addColumnIfMissing(connection, DBTable_RegexSource, DBField_Type,
                               QStringLiteral("ALTER TABLE \"%1\" ADD \"%2\" INTEGER")
                                   .arg(DBTable_RegexSource, DBField_Type));
    DBUtil::createTable(
        connection, DBTable_RegexMatch,
        QStringLiteral(
            "CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, \"%3\" BLOB SUB_TYPE 1,"
            "\"%4\" INTEGER,\"%6\" INTEGER,FOREIGN KEY(\"%4\") REFERENCES \"%5\"(\"%2\") "
            "ON DELETE CASCADE,FOREIGN KEY(\"%6\") REFERENCES \"%7\"(\"%2\") ON DELETE "
            "CASCADE)")
            .arg(DBTable_RegexMatch, id, DBField_Match, DBField_RegexID, DBTable_Regex,
                 DBField_PageID, DBTable_RegexSource));
}

bool TableRegex::workspaceValid() const
{
    return m_workspace && m_workspace->isValid();
}

RegexEntry *TableRegex::entryOf(const QVariant &value)
{
    return qobject_cast<RegexEntry *>(value.value<QObject *>());
}

void TableRegex::ReInit()
{
    if (!workspaceValid() || !m_database)
        return;
    if (m_workspace->transaction(QStringLiteral("TableRegex::ReInit 1"))) {
        storeDefinitions();
        m_workspace->transactionCommit();
    }
    loadRegexes(DBTable_Regex, WorkspaceDatabase::DBField_Name, DBField_Regex,
                WorkspaceDatabase::DBField_ID);
    takeCommentsEntry();
}

// Every stored expression is switched off first, so one that has left the
// configuration keeps its row and matches but gives no entry.
void TableRegex::storeDefinitions()
{
    SqlQueryWrapper disable = m_workspace->sqlQueryWrapper();
    if (!disable.query.exec(
            QStringLiteral("UPDATE \"%1\" SET \"%2\" = 0").arg(DBTable_Regex, DBField_Enabled)))
        qCritical().noquote() << "ReInit" << disable.query.lastError().text();
    QVariantList userDefined;
    QVariantList builtIn;
    m_database->loadRegexes(this, userDefined, builtIn);
    SqlQueryWrapper lookup = m_workspace->sqlQueryWrapper();
    lookup.query.prepare(QStringLiteral("SELECT * FROM \"%1\" WHERE \"%2\" = ?")
                             .arg(DBTable_Regex, WorkspaceDatabase::DBField_Name));
    // A later definition of the same name overwrites an earlier one.
    for (const QVariantList *list : {&userDefined, &builtIn}) {
        for (const QVariant &value : *list)
            storeDefinition(lookup.query, value.value<Regex *>());
    }
    Util::freeVariantList(userDefined);
    Util::freeVariantList(builtIn);
}

void TableRegex::storeDefinition(QSqlQuery &lookup, const Regex *definition)
{
    if (!definition)
        return;
    // The comments row is the table's own: a definition of that name would
    // overwrite its pattern and make the table add a new row at every ReInit.
    if (definition->name() == CommentsName) {
        qWarning() << "TableRegex::ReInit skips a definition named" << CommentsName;
        return;
    }
    lookup.bindValue(0, definition->name());
    bool found = false;
    if (!lookup.exec())
        qCritical().noquote() << "ReInit" << lookup.lastError().text();
    else
        found = lookup.next();
    lookup.finish();
    SqlQueryWrapper store = m_workspace->sqlQueryWrapper();
    const QString statement =
        found ? QStringLiteral("UPDATE \"%1\" SET \"%3\" = :%3, \"%4\" = :%4 WHERE \"%2\" = :%2")
              : QStringLiteral("INSERT INTO \"%1\" (ID, \"%2\", \"%3\", \"%4\") VALUES "
                               "(NEXT VALUE FOR %1_seq, :%2, :%3, :%4)");
    store.query.prepare(statement.arg(DBTable_Regex, WorkspaceDatabase::DBField_Name,
                                      DBField_Regex, DBField_Enabled));
    store.query.bindValue(QLatin1Char(':') + WorkspaceDatabase::DBField_Name, definition->name());
    store.query.bindValue(QLatin1Char(':') + DBField_Regex, definition->value());
    store.query.bindValue(QLatin1Char(':') + DBField_Enabled, definition->checked() ? 1 : 0);
    if (!store.query.exec())
        qDebug().noquote() << store.query.lastError().text();
}

void TableRegex::loadRegexes(const QString &table, const QString &nameColumn,
                             const QString &regexColumn, const QString &idColumn)
{
    Util::freeVariantList(m_regexEntries);
    SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
    QSqlQuery &query = wrapper.query;
    const QString select = QStringLiteral("SELECT \"%2\", \"%3\", \"%4\", \"%5\" FROM \"%1\"")
                               .arg(table, idColumn, nameColumn, regexColumn, DBField_Enabled);
    if (!query.exec(select)) {
        qCritical().noquote() << "TableRegex::loadRegexes " + query.lastError().text();
    } else {
        while (query.next()) {
            const QString pattern = query.value(2).toString();
            // The comments row is switched off by every ReInit and still kept.
            if (query.value(3).toInt() != 1 && pattern != CommentsPattern)
                continue;
            m_regexEntries.append(QVariant::fromValue<QObject *>(
                new RegexEntry(query.value(0).toInt(), query.value(1).toString(), pattern, this)));
        }
    }
    emit regexEntriesChanged();
}

// The comments expression is the table's own and never appears in the list; it
// is found by name, else stored once.
void TableRegex::takeCommentsEntry()
{
    if (m_commentsEntry)
        m_commentsEntry->deleteLater();
    m_commentsEntry = nullptr;
    for (int i = 0; i < m_regexEntries.size(); ++i) {
        RegexEntry *entry = entryOf(m_regexEntries.at(i));
        if (entry && entry->name() == CommentsName) {
            m_commentsEntry = entry;
            m_regexEntries.removeAt(i);
            // Readers of the list announced by loadRegexes saw it still there.
            emit regexEntriesChanged();
            break;
        }
    }
    if (!m_commentsEntry) {
        const int id = insertCommentsExpression();
        if (id > 0)
            m_commentsEntry = new RegexEntry(id, CommentsName, CommentsPattern, this);
    }
    if (m_commentsEntry)
        m_commentsEntry->setInternal(true);
    else
        qCritical() << "Unable to initialize the internal comments regex";
}

// The new row's ID; 0 or -1 when it was not stored.
int TableRegex::insertCommentsExpression()
{
    if (!m_workspace->transaction(QStringLiteral("TableRegex::ReInit 2")))
        return -1;
    int id = -1;
    {
        SqlQueryWrapper insert = m_workspace->sqlQueryWrapper();
        QSqlQuery &query = insert.query;
        query.prepare(QStringLiteral("INSERT INTO \"%1\" (ID, \"%2\", \"%3\", \"%4\") VALUES "
                                     "(NEXT VALUE FOR %1_seq, ?, ?, ?) RETURNING ID")
                          .arg(DBTable_Regex, WorkspaceDatabase::DBField_Name, DBField_Regex,
                               DBField_Enabled));
        query.addBindValue(CommentsName);
        query.addBindValue(CommentsPattern);
        query.addBindValue(1);
        if (!query.exec())
            qDebug().noquote() << query.lastError().text() << query.lastQuery();
        else if (query.next())
            id = query.value(0).toInt();
        else
            qCritical() << "addpagetodb Failed to retrieve new record ID";
    }
    return m_workspace->transactionCommit() ? id : -1;
}

int TableRegex::regexID() const
{
    return m_regexID;
}

void TableRegex::setRegexID(int value)
{
    if (m_regexID == value)
        return;
    m_regexID = value;
    loadMaches();
    emit regexIDChanged();
}

bool TableRegex::isLoading() const
{
    return m_isLoading;
}

void TableRegex::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged();
}

int TableRegex::matchesCount() const
{
    return m_matchesCount;
}

void TableRegex::setMatchesCount(int value)
{
    if (m_matchesCount == value)
        return;
    m_matchesCount = value;
    emit matchesCountChanged();
}

QVariantList TableRegex::matches() const
{
    return m_matches;
}

void TableRegex::setMatches(const QVariantList &value)
{
    Q_UNUSED(value)
}

QList<QVariant> TableRegex::regexEntries() const
{
    return m_regexEntries;
}

void TableRegex::setRegexEntries(const QList<QVariant> &value)
{
    Q_UNUSED(value)
}

void TableRegex::setComments(const QString &value)
{
    Q_UNUSED(value)
}

QString TableRegex::base64() const
{
    return m_base64;
}

void TableRegex::setBase64(const QString &value)
{
    if (m_base64 == value)
        return;
    m_base64 = value;
    emit base64Changed();
}

RegexEntry *TableRegex::commentsEntry() const
{
    return m_commentsEntry;
}

void TableRegex::setResource(const QString &rid)
{
    m_resource = rid;
}

void TableRegex::setTab(const QString &tid)
{
    m_tab = tid;
}
