#pragma once

#include <QString>
#include <QStringList>
#include <QTemporaryDir>

#include <memory>

class Alerts;
class TrelkDatabase;
class WorkspaceDatabase;

// One workspace database in a temporary folder of its own, made from the
// build's seed as a host makes it, closed and opened again as after a restart,
// and read with isql-fb. The Firebird runtime must be prepared first
// (FirebirdRuntime::prepareDefault).
class FirebirdWorkspace
{
public:
    FirebirdWorkspace();
    ~FirebirdWorkspace();

    bool isValid() const { return m_dir.isValid(); }
    // Opens the workspace at basePath() as a host does; its ".FDB" comes from
    // the seed when missing. False when it did not open.
    bool open(TrelkDatabase *configuration = nullptr, Alerts *alerts = nullptr);
    void close();
    // close() and open(), as a new session on the same file.
    bool reopen(TrelkDatabase *configuration = nullptr, Alerts *alerts = nullptr);

    WorkspaceDatabase *database() const { return m_database.get(); }
    QString dirPath() const { return m_dir.path(); }
    // The path the workspace is made from, without extension.
    QString basePath() const;
    // The workspace's Firebird file: basePath() + ".FDB".
    QString filePath() const;

    // The rows of one SELECT run by isql-fb on the file, each a line of its
    // columns joined by "|" (write the SELECT with || '|' || between columns);
    // one entry "isql-fb failed: <output>" when the tool failed.
    QStringList isqlRows(const QString &select) const;
    // The same on another Firebird file, such as a workspace table's file of its own.
    static QStringList isqlRowsOf(const QString &databasePath, const QString &select);

private:
    QTemporaryDir m_dir;
    std::unique_ptr<WorkspaceDatabase> m_database;
};
