#pragma once

#include <QProcess>
#include <QString>
#include <QStringList>

// Runs the sqlite3 program on a database file, so that tests read and prepare
// files with a tool other than the code under test. Returns the output lines;
// ok tells whether the program ran and reported no error. Writes only when
// readOnly is false. options: further switches of the program ("-json").
inline QStringList runSqlite3(const QString &file, const QString &statements,
                              bool *ok = nullptr, const bool readOnly = true,
                              const QStringList &options = {})
{
    // A program under test may be writing the file: wait for its lock rather
    // than read nothing.
    QStringList arguments = {QStringLiteral("-batch"), QStringLiteral("-cmd"),
                             QStringLiteral(".timeout 20000")};
    if (readOnly)
        arguments << QStringLiteral("-readonly");
    arguments << options;
    QProcess process;
    process.start(QStringLiteral("sqlite3"), arguments << file << statements);
    const bool finished = process.waitForFinished(30000);
    if (ok)
        *ok = finished && process.exitStatus() == QProcess::NormalExit
              && process.exitCode() == 0 && process.readAllStandardError().isEmpty();
    QStringList lines;
    for (QString line : QString::fromUtf8(process.readAllStandardOutput()).split('\n')) {
        if (line.endsWith('\r'))
            line.chop(1);
        if (!line.isEmpty())
            lines << line;
    }
    return lines;
}

// The first line the sqlite3 program prints for a read-only query.
inline QString sqlite3Value(const QString &file, const QString &sql)
{
    return runSqlite3(file, sql).value(0);
}
