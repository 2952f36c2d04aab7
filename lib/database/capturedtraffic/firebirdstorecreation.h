#pragma once

#include "norvalib_global.h"

#include <QSqlDatabase>
#include <QString>

// Makes an acquisition's captured-traffic store under a staging name beside its
// final name and renames it only once its schema validates (FirebirdFileCreation
// with the store's schema). Stateless; any thread.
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
};
