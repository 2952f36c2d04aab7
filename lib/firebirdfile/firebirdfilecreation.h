#pragma once

#include "norvalib_global.h"

#include "firebirdfile/firebirdfile.h"
#include "firebirdfile/firebirdfilekind.h"

#include <QSqlDatabase>
#include <QString>

// Makes a Firebird file from the seed under a staging name beside its final
// name and renames it only once its schema is complete: a run killed while
// Firebird commits the schema (which can leave its metadata half made for good)
// never leaves a half-made file under the final name. Any thread.
class NORVALIB_EXPORT FirebirdFileCreation
{
public:
    explicit FirebirdFileCreation(FirebirdFileKind kind);

    // "<target>.creating": fixed, so that the leftover of a killed run is found.
    static QString stagingPathFor(const QString &target);
    // Makes the file at target from the seed: removes a staging leftover
    // (audited), copies the seed to the staging name, completes and checks the
    // schema there, closes every connection to it and renames it to target.
    // Never replaces an existing target. True when target exists afterwards,
    // else failure says why.
    bool create(const QString &target, const QString &seed, QString *failure) const;
    // Removes the staging leftover of target (audited) unless a creation holds
    // its lock; true when none is left.
    bool removeStaging(const QString &target) const;
    // True only when every user table of the open file (but those of the kind
    // without rows) is empty and every user sequence still at 0; a catalogue or
    // table that cannot be read counts as holding rows.
    bool holdsNoRows(const QSqlDatabase &connection) const;
    // Renames the target to "<target>.unusable-<UTC time>" in its folder
    // (audited), keeping its bytes; true when it was moved.
    bool setAside(const QString &target) const;

private:
    QString lockPathFor(const QString &target) const;
    bool removeLeftover(const QString &staging) const;
    bool buildStaging(const QString &staging, QString *failure) const;
    bool publish(const QString &staging, const QString &target, QString *failure) const;
    bool allTablesEmpty(const QSqlDatabase &connection) const;
    static bool allSequencesUnused(const QSqlDatabase &connection);

    FirebirdFileKind m_kind;
    FirebirdFile m_file;
};
