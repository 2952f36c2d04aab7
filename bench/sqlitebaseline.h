#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

#include <functional>
#include <optional>

// The sqlite3 program as the baseline of the review's readers: the same statements with the
// same bound values on the same files, timed apart from the program's own start-up.

// The sqlite3 program on the file reading the script from its standard input (read-only
// unless write); its standard output, or no value when it failed (its errors printed).
std::optional<QByteArray> sqlite3(const QString &path, const QString &script, bool write = false);

// Each record of recordType in a timeline artifact copied `copies` times with new sequences,
// so that the table holds copies + 1 times the seeds of that type.
bool multiplyTimelineRecords(const QString &path, const QString &recordType, int copies);

// Every evidence row of the acquisition database copied `copies` times with new ids, file
// paths and times (copy k is k × 100 ms after its seed); the copies' file paths as stored,
// relative to the acquisition folder. The files themselves are left to the caller.
std::optional<QStringList> multiplyEvidenceRows(const QString &database, int copies);

// The median of the rounds' run times; prepare runs untimed before each.
double medianMs(int rounds, const std::function<void()> &prepare,
                const std::function<void()> &run);

// The statements of one operation with the values they bind, as sqlite3 runs them.
struct Statements
{
    QStringList parameters; // ".parameter set" lines
    QStringList statements;

    // The script: the values bound, then the statements `repeats` times, their rows dropped.
    QString script(int repeats) const;
};

struct Baseline
{
    double statementMs = 0; // the statements alone
    double processMs = 0;   // one process running them once, start-up included
};

// The statements' time in sqlite3 less that of a process running only probe (a statement
// that reads the schema); short statements run as often as it takes in one process and
// count divided. No value when sqlite3 failed.
std::optional<Baseline> sqlite3Baseline(int rounds, const QString &path, const Statements &run,
                                        const QString &probe);
