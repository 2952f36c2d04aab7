#pragma once

#include <QString>
#include <QStringList>
#include <QtGlobal>

class WorkspaceDatabase;

// The one row of a workspace table that keeps a single record: made empty on
// first use, read back on the next, and every changed value written through.
// Used on the thread of its owner.
class SingleRowTable
{
public:
    // owner names the operation in log lines; emptyColumn is the column the
    // empty row is made with; missingIdLevel is the level of the line logged
    // when that insert returns no key.
    SingleRowTable(WorkspaceDatabase *workspace, const QString &owner, const QString &table,
                   const QStringList &columns, const QString &emptyColumn,
                   QtMsgType missingIdLevel);

    // The values of the row in column order (empty text for NULL). With several
    // rows the newest wins; with none an empty row is made. A failed read makes
    // no row: it would become the newest and hide the kept one next time.
    QStringList load();
    // Writes one value of the row inside a workspace transaction.
    void write(const QString &column, const QString &value) const;
    // The key of the row; 0 while there is none.
    int rowId() const { return m_rowId; }

private:
    bool readRows(QStringList &values, bool &found);
    void insertEmptyRow();

    WorkspaceDatabase *m_workspace = nullptr;
    QString m_owner;
    QString m_table;
    QStringList m_columns;
    QString m_emptyColumn;
    QtMsgType m_missingIdLevel;
    int m_rowId = 0;
};
