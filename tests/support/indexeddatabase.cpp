/*
 * Opens a Firebird database under a connection name of its own, creates a table with a full-text
 * index, and inserts, indexes and searches rows in it. Setup and index updates go through run(),
 * which puts its statements in one transaction and returns an error text, while inserts and
 * searches use queries of their own. The usual order is open(), createTable(), createIndex(), then
 * inserts followed by update(), so that queued rows can be found by a search.
 */
#include "indexeddatabase.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QUuid>

#include <algorithm>

const QString IndexedDatabase::indexName = QStringLiteral("IDX_FTI_Content");

IndexedDatabase::IndexedDatabase(const QString &path, const FirebirdRuntime::Settings &settings)
    : m_path(path)
    , m_settings(settings)
{
}

IndexedDatabase::~IndexedDatabase()
{
    close();
}

bool IndexedDatabase::open()
{
    // A new UUID per opening keeps several instances in one process from replacing each other's
    // connection.
    m_name = QUuid::createUuid().toString();
    m_db = FirebirdRuntime::addConnection(m_name, m_path, m_settings);
    return m_db.open();
}

void IndexedDatabase::close()
{
    m_db.close();
    // Qt wants no QSqlDatabase object left on a connection when it is removed, so the member is
    // reset first. The name is cleared afterwards, which lets the destructor call close() again.
    m_db = QSqlDatabase();
    if (!m_name.isEmpty())
        QSqlDatabase::removeDatabase(m_name);
    m_name.clear();
}

QString IndexedDatabase::run(const QStringList &statements, const QVariantList &values)
{
    if (!m_db.transaction())
        return m_db.lastError().text();
    for (const QString &statement : statements) {
        QSqlQuery query(m_db);
        const bool prepared = query.prepare(statement);
        // The same values are bound to every statement that has a placeholder, so each of these
        // needs as many placeholders as there are values. In createIndex() all three receive the
        // index name.
        if (statement.contains(QLatin1Char('?'))) {
            for (const QVariant &value : values)
                query.addBindValue(value);
        }
        // A selectable procedure may fail at its first fetch.
        const bool ran = prepared && query.exec()
                         && (!statement.startsWith(QLatin1String("SELECT")) || fetchAll(query));
        if (!ran) {
            // Read before finish() and rollback(), so that the text is that of the failing
            // statement.
            const QString error = query.lastError().text();
            // Releases the statement before the transaction it belongs to is rolled back.
            query.finish();
            m_db.rollback();
            // An empty string means success to the caller, so a failure without a text needs a
            // substitute.
            return error.isEmpty() ? QStringLiteral("failed") : error;
        }
    }
    return m_db.commit() ? QString() : m_db.lastError().text();
}

bool IndexedDatabase::fetchAll(QSqlQuery &query)
{
    // The rows are not used, but fetching them runs the procedure to its end. next() returns false
    // at the end and on an error alike; only lastError() tells which.
    while (query.next()) {
    }
    return !query.lastError().isValid();
}

QString IndexedDatabase::createTable()
{
    // insertInOpenTransaction() draws the row IDs from this sequence.
    return run({QStringLiteral("CREATE SEQUENCE FTI_seq"),
                QStringLiteral("CREATE TABLE \"FTI\" (\"ID\" INTEGER PRIMARY KEY, \"UID\" "
                               "VARCHAR(38), \"Content\" BLOB SUB_TYPE 1, \"Type\" INTEGER)")});
}

QString IndexedDatabase::createIndex()
{
    // The order matters: the index has to exist before it gets a field, and it is rebuilt once the
    // field is known.
    return run({QStringLiteral("EXECUTE PROCEDURE FTS$MANAGEMENT.FTS$CREATE_INDEX(?, 'FTI')"),
                QStringLiteral("EXECUTE PROCEDURE FTS$MANAGEMENT.FTS$ADD_INDEX_FIELD(?, "
                               "'Content')"),
                QStringLiteral("EXECUTE PROCEDURE FTS$MANAGEMENT.FTS$REBUILD_INDEX(?)")},
               {indexName});
}

int IndexedDatabase::insert(const QString &content, bool queued)
{
    if (!m_db.transaction())
        return -1;
    const int id = insertInOpenTransaction(content, queued);
    return m_db.commit() ? id : -1;
}

// Neither begins nor commits a transaction, so a caller can group several inserts or leave them
// uncommitted; insert() is the wrapper that does both.
int IndexedDatabase::insertInOpenTransaction(const QString &content, bool queued)
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("INSERT INTO \"FTI\" (\"ID\", \"UID\", \"Content\", "
                                 "\"Type\") VALUES (NEXT VALUE FOR FTI_seq, ?, ?, 0) "
                                 "RETURNING \"ID\""));
    query.addBindValue(QUuid::createUuid().toString());
    query.addBindValue(content);
    // RETURNING delivers the new ID as a result row, hence the next() after exec().
    if (!query.exec() || !query.next())
        return -1;
    const int id = query.value(0).toInt();
    query.finish();
    if (queued) {
        QSqlQuery log(m_db);
        log.prepare(QStringLiteral("EXECUTE PROCEDURE FTS$LOG_BY_ID('FTI', ?, 'I')"));
        log.addBindValue(id);
        if (!log.exec())
            return -1;
    }
    return id;
}

QString IndexedDatabase::update()
{
    return run({QStringLiteral("EXECUTE PROCEDURE FTS$UPDATE_INDEXES")});
}

QList<QPair<int, double>> IndexedDatabase::search(const QString &text, int limit, QString *error)
{
    QSqlQuery query(m_db);
    // The join drops hits whose row is no longer in the table.
    query.prepare(QStringLiteral("SELECT FTS$ID, FTS$SCORE FROM FTS$SEARCH(?, ?, ?) "
                                 "JOIN \"FTI\" ON FTI.\"ID\" = FTS$ID "
                                 "ORDER BY FTS$SCORE DESC"));
    query.addBindValue(indexName);
    query.addBindValue(text);
    query.addBindValue(limit);
    QList<QPair<int, double>> found;
    // An empty result alone does not tell a failure from no match. The error is written only on
    // failure, so the caller should pass in an empty string.
    if (!query.exec()) {
        if (error)
            *error = query.lastError().text();
        return found;
    }
    while (query.next())
        found << qMakePair(query.value(0).toInt(), query.value(1).toDouble());
    // Fetching can fail part way; the matches read until then are still returned.
    if (error && query.lastError().isValid())
        *error = query.lastError().text();
    return found;
}

QList<int> IndexedDatabase::searchIds(const QString &text)
{
    QList<int> ids;
    for (const auto &match : search(text))
        ids << match.first;
    // Sorted by ID, so the result can be compared with a fixed list whatever the scores are.
    std::sort(ids.begin(), ids.end());
    return ids;
}

// The name is put into the SQL as given, because a table name cannot be bound; a case-sensitive
// one has to bring its own double quotes. Returns -1 on failure, which keeps it apart from an
// empty table's 0.
int IndexedDatabase::count(const QString &table)
{
    QSqlQuery query(m_db);
    return query.exec(QStringLiteral("SELECT COUNT(*) FROM ") + table) && query.next()
               ? query.value(0).toInt()
               : -1;
}

QString IndexedDatabase::indexKey()
{
    QSqlQuery query(m_db);
    query.prepare(QStringLiteral("SELECT FTS$INDEX_KEY FROM FTS$INDICES "
                                 "WHERE FTS$INDEX_NAME = ?"));
    query.addBindValue(indexName);
    // Empty both when the query fails and when no index has this name.
    return query.exec() && query.next() ? query.value(0).toString() : QString();
}
