#include "workspace/tableregex.h"

#include "foundation/util.h"
#include "firebird/dbutil.h"
#include "workspace/regexentry.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QSqlError>

const QString TableRegex::CommentsName = QStringLiteral("Norva-Comments");
const QString TableRegex::CommentsPattern =
    QStringLiteral("<!--(?!-?>)(?!.--!>)(?!.<!--(?!>)).*?(?<!<!-)-->");

TableRegex::TableRegex(QObject *parent)
    : QObject(parent), m_workspace(qobject_cast<WorkspaceDatabase *>(parent))
{
    if (!m_workspace || !m_workspace->db()->isOpen()) {
        m_workspace = nullptr;
        qCritical() << "TableRegex requires a valid workspace and Trelk database";
        return;
    }
    if (m_workspace->transaction(QStringLiteral("TableRegex::TableRegex"))) {
        createTables();
        m_workspace->transactionCommit();
    }
    ReInit();
}

void TableRegex::createTables()
{
    const QSqlDatabase &db = *m_workspace->db();
    DBUtil::createTable(db, Regex,
                        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, "
                                       "\"%3\" BLOB SUB_TYPE 1,\"%4\" BLOB SUB_TYPE 1)")
                            .arg(Regex, WorkspaceDatabase::DBField_ID, Name, RegexColumn));
    DBUtil::addColumnIfMissing(
        db, Regex, Enabled,
        QStringLiteral("ALTER TABLE \"%1\" ADD \"%2\" INTEGER").arg(Regex, Enabled));
}

void TableRegex::ReInit()
{
    if (!m_workspace)
        return;
    loadRegexes(Regex, Name, RegexColumn, WorkspaceDatabase::DBField_ID);
    takeCommentsEntry();
}

void TableRegex::loadRegexes(const QString &table, const QString &nameColumn,
                             const QString &regexColumn, const QString &idColumn)
{
    Util::freeVariantList(m_regexEntries);
    if (m_commentsEntry)
        m_commentsEntry->deleteLater();
    m_commentsEntry = nullptr;
    SqlQueryWrapper wrapper = m_workspace->sqlQueryWrapper();
    QSqlQuery &query = wrapper.query;
    const QString select = QStringLiteral("SELECT \"%2\", \"%3\", \"%4\", \"%5\" FROM \"%1\"")
                               .arg(table, idColumn, nameColumn, regexColumn, Enabled);
    if (!query.exec(select)) {
        qCritical().noquote() << "TableRegex::loadRegexes " + query.lastError().text();
    } else {
        while (query.next()) {
            const QString pattern = query.value(2).toString();
            if (query.value(3).toInt() != 1 && pattern != CommentsPattern)
                continue;
            m_regexEntries.append(QVariant::fromValue<QObject *>(new RegexEntry(
                query.value(0).toInt(), query.value(1).toString(), pattern, this)));
        }
    }
    emit regexEntriesChanged();
}

// The comments expression is the table's own; it never appears in the list.
void TableRegex::takeCommentsEntry()
{
    for (int i = 0; i < m_regexEntries.size(); ++i) {
        auto *entry = qobject_cast<RegexEntry *>(m_regexEntries.at(i).value<QObject *>());
        if (entry && entry->name() == CommentsName) {
            m_commentsEntry = entry;
            m_regexEntries.removeAt(i);
            m_commentsEntry->setInternal(true);
            return;
        }
    }
}

QList<QVariant> TableRegex::regexEntries() const
{
    return m_regexEntries;
}

void TableRegex::setRegexEntries(const QList<QVariant> &value)
{
    Q_UNUSED(value)
}

RegexEntry *TableRegex::commentsEntry() const
{
    return m_commentsEntry;
}
