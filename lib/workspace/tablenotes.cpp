#include "workspace/tablenotes.h"

#include "firebird/dbutil.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QSqlDatabase>

const QString TableNotes::DBTable_Notes = QStringLiteral("Notes");
const QString TableNotes::DBField_Note = QStringLiteral("Note");

namespace {

WorkspaceDatabase *openWorkspace(QObject *parent)
{
    auto *workspace = qobject_cast<WorkspaceDatabase *>(parent);
    if (workspace && workspace->db()->isOpen())
        return workspace;
    qCritical() << "TableNotes requires an open WorkspaceDatabase parent";
    return nullptr;
}

} // namespace

TableNotes::TableNotes(QObject *parent)
    : QObject(parent)
    , m_workspace(openWorkspace(parent))
    , m_row(m_workspace, QStringLiteral("TableNotes::TableNotes"), DBTable_Notes, {DBField_Note},
            DBField_Note, QtDebugMsg)
{
    if (!m_workspace)
        return;
    if (m_workspace->transaction(QStringLiteral("TableNotes::TableNotes"))) {
        createSchema(*m_workspace->db());
        m_workspace->transactionCommit();
    }
    m_note = m_row.load().value(0);
}

void TableNotes::createSchema(const QSqlDatabase &connection)
{
    DBUtil::createTable(connection, DBTable_Notes,
                        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY, "
                                       "\"%3\" BLOB SUB_TYPE 1)")
                            .arg(DBTable_Notes, WorkspaceDatabase::DBField_ID, DBField_Note));
}

QString TableNotes::note() const
{
    return m_note;
}

void TableNotes::setNote(const QString &note)
{
    if (note == m_note)
        return;
    m_note = note;
    m_row.write(DBField_Note, note);
    emit noteChanged();
}
