#pragma once

#include "norvalib_global.h"

#include <QSqlDatabase>
#include <QString>

// Makes an acquisition's captured-traffic store under a staging name beside its
// final name and renames it only once its schema validates: a run killed while
// Firebird commits the schema (which can leave its metadata half made for good)
// never leaves a half-made store under the final name. Stateless; any thread.
class NORVALIB_EXPORT FirebirdStoreCreation
{
public:
    // "<target>.creating": fixed, so that the leftover of a killed run is found.
    static QString stagingPathFor(const QString &target);
    // Makes the store at target from the seed: removes a staging leftover
    // (audited), copies the seed to the staging name, completes and validates the
    // schema there, closes every connection to it and renames it to target.
    // Never replaces an existing target. True when target exists afterwards,
    // else failure says why.
    static bool create(const QString &target, const QString &seed, QString *failure);
    // Removes the staging leftover of target (audited) unless a creation holds
    // the store's lock; true when none is left.
    static bool removeStaging(const QString &target);
    // True only when every user table of the open store (but the body schema's
    // version table) is empty and every user sequence still at 0; a catalogue or
    // table that cannot be read counts as holding rows.
    static bool holdsNoRows(const QSqlDatabase &connection);
    // Renames the target to "<target>.unusable-<UTC time>" in its folder (audited),
    // keeping its bytes; true when it was moved.
    static bool setAside(const QString &target);

private:
    static QString lockPathFor(const QString &target);
    static bool removeLeftover(const QString &staging);
    static bool buildStaging(const QString &staging, QString *failure);
    static bool publish(const QString &staging, const QString &target, QString *failure);
    static bool allTablesEmpty(const QSqlDatabase &connection);
    static bool allSequencesUnused(const QSqlDatabase &connection);
};
