#pragma once

#include <QJsonObject>
#include <QList>
#include <QString>
#include <QStringList>

// A cookie timeline artifact (SQLite) read the way the review side and an examiner read it:
// with the sqlite3 program, read-only, never with the code that wrote it.
class CookieArtifactCheck
{
public:
    // The review side's conditions for opening the file, each broken one in the review's own
    // words; empty when the review would accept the file.
    static QStringList acceptanceViolations(const QString &path);
    // What a sealed artifact must be on top of that: rollback journal mode DELETE, no
    // journal, WAL or shared-memory file beside it, integrity_check "ok" and the file
    // readable by its owner only. Includes the acceptance violations; empty when sealed.
    static QStringList sealingViolations(const QString &path);

    // The rows of timeline_records in the order they were written (rowid), each as an object
    // of column name to value (SQL NULL as JSON null); where: an SQL condition, or empty for
    // every row. Empty when the file cannot be read.
    static QList<QJsonObject> rows(const QString &path, const QString &where = QString());
    // The evidence_json of each row, parsed; an unparsable one gives an empty object.
    static QList<QJsonObject> records(const QList<QJsonObject> &rows);
    // Where a row's typed columns disagree with its own evidence_json (the cookie's name,
    // value, domain and path, types, sequence, run and cause); empty when they agree.
    static QStringList columnMismatches(const QJsonObject &row);
};
