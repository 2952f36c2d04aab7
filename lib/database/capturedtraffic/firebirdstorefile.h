#pragma once

#include "norvalib_global.h"

#include "firebirdfile/firebirdfile.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The Firebird file of an acquisition's captured-traffic store, next to the
// acquisition's SQLite file, and its creation from the seed database.
// Stateless; any thread.
class NORVALIB_EXPORT FirebirdStoreFile
{
public:
    // <folder>/<complete base name>.FDB of the SQLite file path.
    static QString targetFor(const QString &sqlitePath);
    // Copies the seed to the target (never over an existing file) and logs the
    // attempt; true when the copy was made, else failure says why.
    static bool copySeed(const QString &seed, const QString &target, QString *failure);
    // Logs the state of an existing target.
    static void logExisting(const QString &target);
    // Adds the named connection to the target and opens it; after a failed open
    // writes the diagnostics report. The connection is returned open or not.
    static QSqlDatabase open(const QString &connectionName, const QString &target);

    // Logs at critical level an open store whose schema lacks the named objects.
    static void reportInvalidSchema(const QString &target, const QStringList &missing);

private:
    static FirebirdFile file();
};
