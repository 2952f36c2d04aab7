#pragma once

#include <QHash>
#include <QList>
#include <QPair>
#include <QSqlDatabase>
#include <QSqlQuery>
#include <QString>
#include <QStringList>
#include <QVariant>

#include <memory>


// The named values a statement's placeholders take, always bound, never written into it.
using ReviewBindings = QList<QPair<QString, QString>>;

// One review model's read-only, query-only connection to a timeline artifact, registered under
// "<base>-<uuid>" so that no two opens share one, with the forward-only cursor the model
// pages from. The steps every review model shares; each model words its own messages from
// the outcomes and the SQL error texts given back. GUI thread only.
class ReviewArtifactConnection
{
public:
    ReviewArtifactConnection() = default;
    ~ReviewArtifactConnection();
    ReviewArtifactConnection(const ReviewArtifactConnection &) = delete;
    ReviewArtifactConnection &operator=(const ReviewArtifactConnection &) = delete;

    // Registers a new connection and opens the file read-only, waiting up to 5000 ms for a
    // lock; on failure driverError holds the driver's text or "unknown SQLite error".
    bool open(const QString &path, const QString &baseName, QString *driverError);
    bool isOpen() const;
    QSqlDatabase database() const;
    // The registered name, kept from the moment it is made until close, also after a failed
    // open; empty before.
    QString connectionName() const;
    // Drops the cursor, releases the handle, then removes the registered connection.
    void close();

    enum class QueryOnly { Entered, EnableFailed, NotEntered };
    QueryOnly enterQueryOnly(const QString &statement, QString *sqlError) const;

    // The first column of every row, as text, in result order.
    struct Column
    {
        bool ran = false;
        bool finished = false; // no error after the last row
        QStringList values;
        QString error;
    };
    Column firstColumn(const QString &statement) const;
    // The rows of a key/value statement; a later row of a key replaces an earlier one.
    struct KeyValues
    {
        bool ran = false;
        bool finished = false; // no error after the last row
        QHash<QString, QString> values;
        QString error;
    };
    KeyValues keyValues(const QString &statement) const;

    // COUNT(*) of a statement with its bindings, kept within a signed 32-bit integer.
    struct Count
    {
        enum Outcome { Counted, PrepareFailed, ExecFailed, OutOfRange } outcome = ExecFailed;
        int value = 0;
        QString error;
    };
    Count count(const QString &statement, const ReviewBindings &bindings) const;

    // The first column of a record statement's first row, its two positional placeholders
    // taking the run id and the sequence; a second row makes it NotUnique. error holds the
    // statement's error text on every outcome but Read and NotUnique.
    struct Record
    {
        enum Outcome { Read, PrepareFailed, ExecFailed, Missing, NotUnique } outcome = ExecFailed;
        QVariant value;
        QString error;
    };
    Record record(const QString &statement, const QString &runId, qint64 sequence) const;
    // The same on a connection held elsewhere, such as the timeline model's.
    static Record readRecord(const QSqlDatabase &database, const QString &statement,
                             const QString &runId, qint64 sequence);

    // Replaces the cursor with the executed statement; none is kept on failure.
    enum class CursorOpen { Opened, PrepareFailed, ExecFailed };
    CursorOpen openCursor(const QString &statement, const ReviewBindings &bindings,
                          QString *sqlError);
    QSqlQuery *cursor() const;
    void dropCursor();

    static void bind(QSqlQuery &query, const ReviewBindings &bindings);

private:
    QSqlDatabase m_database;
    QString m_connectionName;
    std::unique_ptr<QSqlQuery> m_cursor;
};
