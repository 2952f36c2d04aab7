#pragma once

#include "norvalib_global.h"

#include "foundation/sqlquerywrapper.h"

#include <QMap>
#include <QMutex>
#include <QObject>
#include <QPointer>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

class Alerts;
class TableDiary;
class TableDocumentsFTS;
class TableDownloads;
class TableHistorySimple;
class TableNotes;
class TableProfile;
class TableRegex;
class TableSpecPages;
class TableToDo;
class TableTrelkEvidence;
class TrelkDatabase;

// The Firebird database of one workspace, made from the seed on first use, with
// the lock that serialises its writes, the identifier tables "Resource" and
// "Tab" that map resource and tab UIDs to keys, and every table of the
// workspace as a child. A new file gets its whole schema under a staging name
// and is published only once complete, so a killed first run leaves none.
// Thread: transaction() and transactionCommit() are called in pairs by one thread;
// stop(), getResourceId() and getTabId() may be called from any thread (never
// between transaction() and transactionCommit() of the same thread).
class NORVALIB_EXPORT WorkspaceDatabase : public QObject
{
    Q_OBJECT
    Q_PROPERTY(TableDownloads *downloads READ downloads CONSTANT)
    Q_PROPERTY(TableNotes *notes READ notes CONSTANT)
    Q_PROPERTY(TableTrelkEvidence *evidences READ evidences CONSTANT)
    Q_PROPERTY(TableProfile *profile READ profile CONSTANT)
    Q_PROPERTY(TableDiary *diary READ diary CONSTANT)
    Q_PROPERTY(TableToDo *todo READ todo CONSTANT)
    Q_PROPERTY(TableHistorySimple *history READ history CONSTANT)
    Q_PROPERTY(TableDocumentsFTS *documents READ documents CONSTANT)
    Q_PROPERTY(TableRegex *regexMatches READ regexMatches CONSTANT)
    Q_PROPERTY(TableSpecPages *specPages READ specPages CONSTANT)
    // The captured-traffic table lies in a layer above: published as an object.
    Q_PROPERTY(QObject *requestResponse READ requestResponse CONSTANT)
    Q_MOC_INCLUDE("workspace/tablediary.h")
    Q_MOC_INCLUDE("workspace/tabledocumentsfts.h")
    Q_MOC_INCLUDE("workspace/tabledownloads.h")
    Q_MOC_INCLUDE("workspace/tablehistorysimple.h")
    Q_MOC_INCLUDE("workspace/tablenotes.h")
    Q_MOC_INCLUDE("workspace/tableprofile.h")
    Q_MOC_INCLUDE("workspace/tableregex.h")
    Q_MOC_INCLUDE("workspace/tablespecpages.h")
    Q_MOC_INCLUDE("workspace/tabletodo.h")
    Q_MOC_INCLUDE("workspace/tabletrelkevidence.h")

public:
    static const QString DBTable_Resource;   // "Resource"
    static const QString DBTable_Tab;        // "Tab"
    static const QString DBField_ID;         // "ID"
    static const QString DBField_UID;        // "UID"
    static const QString DBField_ResourceID; // "Resource_ID"
    static const QString DBField_TabID;      // "Tab_ID"
    static const QString DBField_Name;       // "Name"
    // For the host; nothing here gives it a meaning.
    static const QString CTI; // "SUPPORT"

    // Opens the workspace at path + ".FDB", made from the build's seed when
    // missing (never replaced), and creates its tables. The configuration
    // database gives the regular expressions, the alerts go to the
    // captured-traffic table; neither is kept. Without an open connection the
    // object refuses every transaction and has no tables.
    WorkspaceDatabase(const QString &path, TrelkDatabase *trelkDatabase, Alerts *alerts,
                      QObject *parent = nullptr);
    ~WorkspaceDatabase() override;

    // Called once by the constructor: the file, the connection, the identifier
    // tables and the tables on the workspace connection.
    void init(const QString &path, TrelkDatabase *trelkDatabase);
    // The connection is valid and open.
    bool isValid() const;
    // Rebuilds the regular-expression entries from the configuration.
    void ReInitRegex();

    // Every table a workspace file holds, created where missing on the
    // connection; the tables still missing. The schema of a new file.
    static QStringList completeSchema(const QSqlDatabase &connection);
    // The tables of the workspace's own making, in the order it makes them (the
    // captured-traffic tables, made between the special pages and the full-text
    // table, are that table's own).
    static QStringList ownTableNames();

    // The workspace's own connection, shared by every workspace table. Tables
    // clone it for connections of their own; the pointer lives as long as this.
    QSqlDatabase *db();

    // A new query on the workspace connection, finished and cleared on destruction.
    SqlQueryWrapper sqlQueryWrapper() const;

    // Locks and begins a transaction; on true the caller holds the lock until it
    // calls transactionCommit() exactly once. The name appears in commit errors.
    bool transaction(const QString &name);
    // Commits (rolls back on failure) and releases the lock; true when committed.
    bool transactionCommit();
    // Stops the captured-traffic table (its queued rows are still written), then
    // refuses every later transaction (one already granted finishes normally),
    // then stops the full-text table. Only the first call acts.
    void stop();

    // The "Resource" key of the UID, inserting a row for a new UID; -1 on failure.
    int getResourceId(const QString &uid);
    // The "Tab" key of the UID; a new UID gets a row tied to the resource key when
    // that key is 0 or more, and -1 without a row when it is negative. -1 on failure.
    int getTabId(const QString &uid, const int &resourceId);
    // Adds the UID -> ID pairs of a table with the columns "ID" and "UID" to map.
    void loadEntries(const QString &table, QMap<QString, int> &map);

    // The tables; null when the workspace did not open.
    TableDownloads *downloads() const;
    TableNotes *notes() const;
    TableTrelkEvidence *evidences() const;
    TableProfile *profile() const;
    TableDiary *diary() const;
    TableToDo *todo() const;
    TableHistorySimple *history() const;
    TableDocumentsFTS *documents() const;
    TableRegex *regexMatches() const;
    TableSpecPages *specPages() const;
    QObject *requestResponse() const;

private:
    static void createIdentifierTables(const QSqlDatabase &connection);
    bool makeFile(const QString &file) const;
    bool openConnection(const QString &file);
    // Closes and unregisters the connection; none is held afterwards.
    void releaseConnection();
    void createTables(TrelkDatabase *trelkDatabase);
    // The key of a new identifier row, remembered in cache; -1 on failure.
    int insertIdentifier(const QString &operation, const QString &statement,
                         const QList<QVariant> &values, QMap<QString, int> &cache);
    int cachedId(const QMap<QString, int> &cache, const QString &uid) const;

    QSqlDatabase m_connection;
    QString m_connectionName;
    // Tables are children; one deleted early reads as none.
    QPointer<TableTrelkEvidence> m_evidences;
    QPointer<TableDiary> m_diary;
    QPointer<TableNotes> m_notes;
    QPointer<TableProfile> m_profile;
    QPointer<TableToDo> m_todo;
    QPointer<TableHistorySimple> m_history;
    QPointer<TableRegex> m_regexMatches;
    QPointer<TableSpecPages> m_specPages;
    QPointer<QObject> m_requestResponse;
    QPointer<TableDocumentsFTS> m_documents;
    QPointer<TableDownloads> m_downloads;
    QMutex m_mutex;
    QString m_transactionName;
    bool m_stopping = false;
    bool m_stopRequested = false;
    // The caches stand for the identifier tables; guarded by m_cacheLock.
    QMap<QString, int> m_resourceIds;
    QMap<QString, int> m_tabIds;
    mutable QMutex m_cacheLock;
};
