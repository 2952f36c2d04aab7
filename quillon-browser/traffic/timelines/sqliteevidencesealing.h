#pragma once

#include <QString>
#include <QStringList>

class SqliteEvidenceDatabase;
class SqliteEvidenceOutcome;

// The sealing every timeline artifact gets at the end, in this order: the return from
// write-ahead logging to the rollback journal, the current run's row count and last
// sequence against what the writer was asked to write, PRAGMA quick_check, integrity_check
// and foreign_key_check on the open file, and, once it is closed, no journal, WAL or
// shared-memory file left beside it. Each failure goes to the writer's outcome in the
// writer's own words. Used on the writer's thread only.
class SqliteEvidenceSealing
{
public:
    // The writer's message patterns. Each gets the artifact path as %1; a pattern may leave
    // out any of the values after it.
    struct Wording
    {
        QString runUnreadable;            // %2 the driver's error
        QString runMismatch;              // %2, %3 count and last sequence written; %4, %5 stored
        QString quickCheckUnreadable;     // %2 the driver's error
        QString quickCheckFailed;         // %2 the rows answered, joined by "; "
        QString integrityCheckUnreadable; // %2 the driver's error
        QString integrityCheckFailed;     // %2 the rows answered, joined by "; "
        QString foreignKeyUnreadable;     // %2 the driver's error
        QString foreignKeyFailed;         // %2 to %5 table, rowid, parent, constraint index
        QString sidecarsLeft;             // %2 the file names, joined by ", "
        QString journalNotReturned;       // %2 the driver's error
    };

    // What the writer was asked to write in its run.
    struct Written
    {
        QString runId;
        quint64 count = 0;
        quint64 lastSequence = 0;
    };

    SqliteEvidenceSealing(const QString &path, const Wording &wording,
                          SqliteEvidenceOutcome &outcome);

    // First, on the open file: a file still in write-ahead logging is not yet whole alone.
    bool returnToDeleteJournal(SqliteEvidenceDatabase &database) const;
    // Every check runs and reports its own failure, whatever the others found.
    void checkContents(SqliteEvidenceDatabase &database, const Written &written) const;
    bool checkSidecars() const;

private:
    bool checkRun(SqliteEvidenceDatabase &database, const Written &written) const;
    bool checkPragma(SqliteEvidenceDatabase &database, const QString &statement,
                     const QString &unreadable, const QString &failed) const;
    bool checkForeignKeys(SqliteEvidenceDatabase &database) const;
    bool fail(const QString &pattern, const QStringList &values) const;

    QString m_path;
    const Wording &m_wording;
    SqliteEvidenceOutcome &m_outcome;
};
