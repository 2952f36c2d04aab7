#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>
#include <QVariant>

// The SQLite connection of one evidence writer and the rules every timeline artifact shares:
// a named connection with bounded lock waits, one transaction per record and the facts the
// sealing checks ask for. The file is opened and checked under the rollback journal, takes
// its records in write-ahead logging (one sync per commit instead of the journal's four),
// and is returned to the rollback journal before it is closed, so that it stands alone.
// It answers facts (ok, driver error texts, rows); the writer words its own messages.
// Threads: this object, its connection and its statements belong to the thread that opened
// it (the writer's) and are used there only. Readers of the file on other threads or in
// other processes open connections of their own; while the log is in use they share the
// "-wal" and "-shm" files beside it, which SQLite keeps consistent under its file locks.
class SqliteEvidenceDatabase
{
public:
    // What a statement answered: whether it ran, the driver's error when it did not, and the
    // first column of every row as text.
    struct Rows
    {
        bool ran = false;
        QString error;
        QStringList rows;
    };

    // COUNT(*) and MAX(sequence) of one run's timeline rows, as the driver gave them.
    struct RunCount
    {
        bool ran = false;
        QString error;
        QVariant count;
        QVariant maximum;
    };

    // The first violation PRAGMA foreign_key_check lists, every column as text.
    struct ForeignKeyViolation
    {
        bool ran = false;
        QString error;
        QStringList firstViolation; // empty when there is none
    };

    SqliteEvidenceDatabase() = default;
    SqliteEvidenceDatabase(const SqliteEvidenceDatabase &) = delete;
    SqliteEvidenceDatabase &operator=(const SqliteEvidenceDatabase &) = delete;
    ~SqliteEvidenceDatabase();

    // Registers a QSQLITE connection named namePrefix followed by a fresh UUID and opens path
    // with a 5000 ms busy timeout. On failure the connection stays registered until close,
    // and error holds the driver's text.
    bool open(const QString &path, const QString &namePrefix, QString *error);
    bool isOpen() const;
    QSqlDatabase database() const { return m_database; }

    // Asks for journal mode DELETE; true only when SQLite answers "delete". error stays
    // empty when the statement ran but SQLite kept another mode.
    bool enableDeleteJournal(QString *error);
    // Asks for write-ahead logging; true only when SQLite answers "wal".
    bool enableWriteAheadLog(QString *error);
    // Returns a file that enableWriteAheadLog switched back to journal mode DELETE, which
    // moves the log's records into the file and removes "-wal" and "-shm". SQLite refuses
    // while another connection has the file open, so this tries again for up to 5000 ms, as
    // a busy timeout would. True when the file is in DELETE mode or was never switched; on
    // failure error holds the driver's text, or is empty when SQLite kept the log.
    bool restoreDeleteJournal(QString *error);
    bool exec(const QString &statement, QString *error);
    // Runs the statements in order and stops at the first that fails.
    bool execAll(const QStringList &statements, QString *error);
    Rows firstColumn(const QString &statement);

    bool transaction(QString *error);
    bool commit(QString *error);
    void rollback();

    // runId is bound as text even when empty: a NULL would match no row of any run.
    RunCount runCount(const QString &runId);
    ForeignKeyViolation foreignKeyCheck();
    // The file names (without folder) of the "-journal", "-wal" and "-shm" files beside
    // path, in that order, that exist.
    static QStringList sidecarNames(const QString &path);

    // Closes the file and unregisters the connection; nothing happens when none is set.
    void close();

private:
    bool refreshLogView(QString *error);
    bool setJournalMode(const QString &mode, QString *error);

    QSqlDatabase m_database;
    QString m_connectionName;
    bool m_writeAhead = false;
};
