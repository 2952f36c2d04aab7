#pragma once

#include "sqlite3program.h"

#include <QFile>
#include <QString>

// Copies of timeline artifacts for the review's tests: changed with the sqlite3 program or
// with bytes written over their pages.
namespace ReviewArtifactCopy {

// Two NULLs under a NOT NULL that the schema claims only afterwards: SQLite's quick_check
// reports each of them while the statement itself runs without an error.
inline const QString TwoQuickCheckProblems = QStringLiteral(
    "CREATE TABLE probe(v TEXT); INSERT INTO probe VALUES (NULL), (NULL);"
    "PRAGMA writable_schema=ON;"
    "UPDATE sqlite_schema SET sql='CREATE TABLE probe(v TEXT NOT NULL)' WHERE name='probe';");

// The table rebuilt without its key and constraints, so that a row may stand twice.
inline QString rebuiltWithoutKey(const QString &table)
{
    return QStringLiteral("CREATE TABLE kept AS SELECT * FROM %1; DROP TABLE %1;"
                          "ALTER TABLE kept RENAME TO %1;")
        .arg(table);
}

// The same, then the rows the condition selects inserted a second time.
inline QString withRowTwice(const QString &table, const QString &condition)
{
    return rebuiltWithoutKey(table)
           + QStringLiteral("INSERT INTO %1 SELECT * FROM %1 WHERE %2;").arg(table, condition);
}

// A copy of source at target, then the statements run on it by the sqlite3 program
// (none: a plain copy); false when either failed.
inline bool make(const QString &source, const QString &target, const QString &statements = {})
{
    QFile::remove(target);
    if (!QFile::copy(source, target))
        return false;
    QFile::setPermissions(target, QFile::ReadOwner | QFile::WriteOwner);
    if (statements.isEmpty())
        return true;
    bool ok = false;
    runSqlite3(target, statements, &ok, false);
    return ok;
}

// bytes of 0x5A written over the file from offset on: SQLite's own checks find the pages
// broken where a reader that trusts the file would read garbage.
inline bool overwrite(const QString &path, qint64 offset, int bytes)
{
    QFile file(path);
    return file.open(QIODevice::ReadWrite) && file.seek(offset)
           && file.write(QByteArray(bytes, 'Z')) == bytes;
}

} // namespace ReviewArtifactCopy
