#pragma once

#include "norvalib_global.h"

#include "firebirdfile/firebirdfile.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// The Firebird file of an acquisition's captured-traffic store, next to the
// acquisition's SQLite file: its place, and its open and reports under the
// store's own log label.
// Stateless; any thread.
class NORVALIB_EXPORT FirebirdStoreFile
{
public:
    // Heads every log line about the store ("RR Firebird").
    static const QString LogLabel;

    // <folder>/<complete base name>.FDB of the SQLite file path.
    static QString targetFor(const QString &sqlitePath);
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
