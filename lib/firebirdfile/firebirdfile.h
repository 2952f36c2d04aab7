#pragma once

#include "norvalib_global.h"

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

// A Firebird file made from the seed database: the copy, the open with its
// diagnostics and the reports about it, each logged under the label of the
// file's kind ("RR Firebird" and the like). Any thread.
class NORVALIB_EXPORT FirebirdFile
{
public:
    explicit FirebirdFile(const QString &label);

    // Copies the seed to the target (never over an existing file) and logs the
    // attempt; true when the copy was made, else failure says why.
    bool copySeed(const QString &seed, const QString &target, QString *failure) const;
    // Logs the state of an existing target.
    void logExisting(const QString &target) const;
    // Adds the named connection to the target and opens it; after a failed open
    // writes the diagnostics report. The connection is returned open or not.
    QSqlDatabase open(const QString &connectionName, const QString &target) const;
    // Logs at critical level an open file whose schema lacks the named objects.
    void reportInvalidSchema(const QString &target, const QStringList &missing) const;

private:
    void logOpenFailure(const QString &target, const QString &error) const;

    QString m_label;
};
