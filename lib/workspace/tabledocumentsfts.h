#pragma once

#include "norvalib_global.h"

#include "foundation/enums.h"
#include "workspace/ftientry.h"

#include <QMutex>
#include <QObject>
#include <QSqlDatabase>
#include <QString>
#include <QStringListModel>
#include <QVariantList>

class QSqlQuery;

// The full-text table "FTI" of a workspace: one row per non-empty text of a
// captured document, each logged for the index plug-in of the Firebird server.
// Searched by query: the matching documents are listed as FTIEntry objects and
// the selected one's texts fill six line models, one per content type.
// Lives in the thread of its WorkspaceDatabase parent; add() may be called from
// any thread and is queued to the object's thread. stop() may be called from
// any thread. Searching, the entries and the models belong to the object's thread.
class NORVALIB_EXPORT TableDocumentsFTS : public QObject
{
    Q_OBJECT
    Q_PROPERTY(QStringListModel *htmlModel READ htmlModel WRITE setHtmlModel
                   NOTIFY htmlModelChanged)
    Q_PROPERTY(QStringListModel *metaModel READ metaModel WRITE setMetaModel
                   NOTIFY metaModelChanged)
    Q_PROPERTY(QStringListModel *regexModel READ regexModel WRITE setRegexModel
                   NOTIFY regexModelChanged)
    Q_PROPERTY(QStringListModel *scriptModel READ scriptModel WRITE setScriptModel
                   NOTIFY scriptModelChanged)
    Q_PROPERTY(QStringListModel *textModel READ textModel WRITE setTextModel
                   NOTIFY textModelChanged)
    Q_PROPERTY(QStringListModel *regexTextModel READ regexTextModel WRITE setRegexTextModel
                   NOTIFY regexTextModelChanged)
    Q_PROPERTY(FTIEntry *current READ current WRITE setCurrent NOTIFY currentChanged)
    Q_PROPERTY(QVariantList entries READ entries WRITE setEntries NOTIFY entriesChanged)
    Q_PROPERTY(QString query READ query WRITE setQuery NOTIFY queryChanged)
    Q_PROPERTY(bool isLoading READ isLoading WRITE setIsLoading NOTIFY isLoadingChanged)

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
    // Every later add and search does nothing; waits for a running one.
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

    // Searches for the query 100 ms later, on the object's thread; the query
    // property takes the new text only then. The present query does nothing.
    void setQuery(const QString &query);
    // Takes the query text and lists the present entries newest first.
    void setQueryNoSearch(const QString &query);
    // Selects an entry (or none) and fills the six models with its texts' lines.
    void setCurrent(FTIEntry *entry);
    // Deselects and frees every entry.
    void clear();
    // Appends to the list without notice; it is freed when the list is cleared.
    void addEntry(FTIEntry *entry);

    QString query() const { return m_query; }
    bool isLoading() const { return m_isLoading; }
    QVariantList entries() const { return m_entries; }
    FTIEntry *current() const { return m_current; }
    QStringListModel *htmlModel() const { return m_htmlModel; }
    QStringListModel *metaModel() const { return m_metaModel; }
    QStringListModel *regexModel() const { return m_regexModel; }
    QStringListModel *scriptModel() const { return m_scriptModel; }
    QStringListModel *textModel() const { return m_textModel; }
    QStringListModel *regexTextModel() const { return m_regexTextModel; }

    void setIsLoading(const bool &value);
    // Only tells the view to read the list again.
    void setEntries(const QVariantList &value);
    // The models are the table's own: a value given is ignored.
    void setHtmlModel(const QStringListModel *value);
    void setMetaModel(const QStringListModel *value);
    void setRegexModel(const QStringListModel *value);
    void setScriptModel(const QStringListModel *value);
    void setTextModel(const QStringListModel *value);
    void setRegexTextModel(const QStringListModel *value);

signals:
    void textModelChanged();
    void regexTextModelChanged();
    void isLoadingChanged();
    void queryChanged();
    void entriesChanged();
    void currentChanged();
    void htmlModelChanged();
    void metaModelChanged();
    void regexModelChanged();
    void scriptModelChanged();

private:
    void createModels();
    void runQuery(const QString &query);
    void search();
    void findDocuments();
    void freeEntries();
    void addEntriesOf(const QMap<QString, QList<Enums::ContentTypes>> &types,
                      const QMap<QString, QMap<Enums::ContentTypes, QString>> &texts);
    void addDocumentEntries(const QSqlQuery &row, const QList<Enums::ContentTypes> &types,
                            const QMap<Enums::ContentTypes, QString> &texts);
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
    bool m_isLoading = false;
    QString m_query;
    // FTIEntry* in QVariants.
    QVariantList m_entries;
    FTIEntry *m_current = nullptr;
    QStringListModel *m_htmlModel = nullptr;
    QStringListModel *m_metaModel = nullptr;
    QStringListModel *m_regexModel = nullptr;
    QStringListModel *m_textModel = nullptr;
    QStringListModel *m_regexTextModel = nullptr;
    QStringListModel *m_scriptModel = nullptr;
    QSqlDatabase m_connection;
    QMutex m_mutex;
    bool m_stopping = false;
};
