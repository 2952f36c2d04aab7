#pragma once

#include "norvalib_global.h"

#include "database/tablecase.h"

#include <QList>
#include <QSharedPointer>
#include <QSqlDatabase>
#include <QString>

class Case;
class QObject;
class SessionInfo;
class Storage;

// The SQLite file of one case (Storage::CaseDbFile) and its connection, which
// is used only on the thread that created this object. Always held by a
// QSharedPointer: the cases read from it share it.
class NORVALIB_EXPORT CaseDatabase : public QEnableSharedFromThis<CaseDatabase>
{
public:
    // Opens the database of the storage's current case (the caller sets the
    // session's case id first) and creates its table.
    CaseDatabase(QSharedPointer<Storage> storage, const QString &connectionName);
    ~CaseDatabase();

    bool AddCase(Case *item, SessionInfo *session);
    bool UpdateCase(Case *item);
    QList<QObject *> GetCases(QSharedPointer<Storage> storage, QObject *parent);
    // Closes the connection and removes it from Qt's registry; later
    // statements fail and are logged.
    void Close();

    QString filePath() const;
    QString connectionName() const;

private:
    // A copy would share the connection that its destructor closes.
    Q_DISABLE_COPY_MOVE(CaseDatabase)

    static QString freeConnectionName(const QString &wanted);

    QString m_path;
    QSqlDatabase m_db;
    TableCase m_table;
    QSharedPointer<Storage> m_storage;
    QString m_connectionName;
};
