#pragma once

#include "norvalib_global.h"

#include "workspace/singlerowtable.h"

#include <QObject>
#include <QString>

class QSqlDatabase;
class WorkspaceDatabase;

// The free-text note of a workspace, kept in the one row of its table "Notes"
// and written through on every change. Thread: the thread of its workspace.
class NORVALIB_EXPORT TableNotes : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QString note READ note WRITE setNote NOTIFY noteChanged)

public:
    static const QString DBTable_Notes; // "Notes"
    static const QString DBField_Note;  // "Note"

    // parent must be an open WorkspaceDatabase; otherwise the note stays in memory.
    explicit TableNotes(QObject *parent = nullptr);

    // Creates the table when missing; harmless on a file that has it.
    static void createSchema(const QSqlDatabase &connection);

    QString note() const;
    // Stores, writes and announces a changed text; the text in memory changes
    // even when the write is refused.
    void setNote(const QString &note);

signals:
    void noteChanged();

private:
    WorkspaceDatabase *m_workspace = nullptr;
    SingleRowTable m_row;
    QString m_note;
};
