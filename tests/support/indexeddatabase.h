#pragma once

#include "firebird/firebirdruntime.h"

#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariantList>

class QSqlQuery;

// A database made from the seed with the table the program indexes, reached
// through QIBASE (embedded, or the server given), and the full-text calls the
// program makes on it.
class IndexedDatabase
{
public:
    static const QString indexName;

    explicit IndexedDatabase(const QString &path, const FirebirdRuntime::Settings &settings = {});
    ~IndexedDatabase();
    IndexedDatabase(const IndexedDatabase &) = delete;
    IndexedDatabase &operator=(const IndexedDatabase &) = delete;

    QString path() const { return m_path; }
    QSqlDatabase &db() { return m_db; }

    bool open();
    void close();

    // Runs statements in one transaction; the first failure's text, empty on success.
    QString run(const QStringList &statements, const QVariantList &values = {});

    QString createTable();
    QString createIndex();

    // Inserts a row, queued for indexing when asked, and commits; its "ID".
    int insert(const QString &content, bool queued = true);
    int insertInOpenTransaction(const QString &content, bool queued = true);

    QString update();

    // The program's search: matching rows' "ID"s, best first, with their scores.
    QList<QPair<int, double>> search(const QString &text, int limit = 100,
                                     QString *error = nullptr);
    QList<int> searchIds(const QString &text);

    int count(const QString &table);
    QString indexKey();

private:
    static bool fetchAll(QSqlQuery &query);

    QString m_path;
    FirebirdRuntime::Settings m_settings;
    QString m_name;
    QSqlDatabase m_db;
};
