#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"

#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>

class QSqlQuery;

// The full-text table "FTI" of a workspace: one row per non-empty text of a
// captured document, each logged for the index plug-in of the Firebird server.
// Lives in the thread of its WorkspaceDatabase parent; add() may be called from
// any thread and is queued to the object's thread. stop() may be called from
// any thread.
class NORVALIB_EXPORT TableDocumentsFTS : public QObject
{
    Q_OBJECT

public:
    // Parent-only form: no connection, add() does nothing.
    explicit TableDocumentsFTS(QObject *parent = nullptr);
    // Workspace form: parent must be the WorkspaceDatabase with an open
    // connection; requestResponse is its captured-traffic table. name is
    // accepted and not used (the table is always "FTI").
    TableDocumentsFTS(const QString &name, QObject *requestResponse, QObject *parent);
    ~TableDocumentsFTS() override;

    // Adds one document of the captured row uid; arguments 2 to 4 are unused.
    void add(const QString &uid, const QString &url, const QString &mimeType,
             const qint64 &timeStamp, const QString &html, const QString &text,
             const QString &regexHtml, const QString &regexText, const QString &script,
             const QString &meta);
    // Every later add does nothing; waits for a running one.
    void stop();

    static const QString TableName;     // "FTI"
    static const QString ContentColumn; // "Content"
    static const QString TypeColumn;    // "Type"

    // Creates the table with its full-text index on the connection when missing.
    static void createSchema(const QSqlDatabase &connection);

    QString tableName() const { return TableName; }
    QString indexName() const { return m_indexName; }

    // Adds or replaces the ftsDirectory section of the index plug-in's ini file.
    static bool writeFtsConfigSection(const QString &iniPath, const QString &section,
                                      const QString &directory);

private:
    void addNow(const QString &uid, const QString &html, const QString &text,
                const QString &regexHtml, const QString &regexText, const QString &script,
                const QString &meta);
    void addFTI(const QString &content, QSqlQuery &query, const Enums::ContentTypes &type);
    void updateIndexes();
    static QString indexNameOf(const QString &table);
    static void createIndex(QSqlDatabase connection);
    void writeConfig(const QString &databaseName);

    QObject *m_requestResponse = nullptr;
    QString m_indexName;
    QSqlDatabase m_connection;
    QMutex m_mutex;
    bool m_stopping = false;
};
