#pragma once

#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <functional>

// What differs between the kinds of Firebird file made under a staging name.
struct FirebirdFileKind
{
    // Heads every log line about the file ("RR Firebird").
    QString label;
    // Names the creation in audit records ("FirebirdStoreCreation").
    QString origin;
    // The audit reasons of a removed staging leftover and of a file set aside.
    QString leftoverReason;
    QString setAsideReason;
    // Names the creation lock in the temporary folder.
    QString lockPrefix;
    // Completes the schema on the open staging file; what is still missing.
    std::function<QStringList(const QSqlDatabase &)> completeSchema;
    // User tables that hold no data of their own (a schema version).
    QStringList tablesWithoutRows;
};
