#pragma once

#include "norvalib_global.h"

#include <QList>
#include <QPair>
#include <QString>

// Staged publication of a group of output files: each candidate is renamed to
// its destination with the destination's previous file moved aside first, so
// that a rollback can put every previous file back. A destination is never
// overwritten in place.

// One published file of a publication record.
struct NORVALIB_EXPORT PublicationEntry
{
    QString candidate;   // staged file to publish
    QString destination; // final path
    QString backup;      // destination + ".replaced-" + the publication's UUID
    bool movedAside = false; // the previous destination file now lies at backup
    bool published = false;  // the candidate now lies at destination
};

using PublicationRecord = QList<PublicationEntry>;
// (candidate, destination)
using PublicationPairs = QList<QPair<QString, QString>>;

// Publishes every pair or none: on failure the destinations are restored and
// false is returned. record (must not be null) receives the entries on success
// and is cleared otherwise. Log lines start with label; their level is
// critical, or warning when warningsOnly.
NORVALIB_EXPORT bool publishCandidates(const PublicationPairs &pairs, const QString &label,
                                       PublicationRecord *record, bool warningsOnly);

// Undoes the entries from the last to the first: removes each published file
// and renames its backup back. True when every entry was undone; a previous
// file that could not be restored stays at its backup path, named in the log.
NORVALIB_EXPORT bool rollbackPublication(const PublicationRecord &record,
                                         const QString &label);

// A process killed between moving a destination's previous file aside and renaming
// the candidate leaves that file only at its backup. When the destination is missing
// and exactly one backup stands beside it, renames the backup back. False when the
// destination stays missing although backups exist (several, or the rename failed).
NORVALIB_EXPORT bool restoreInterruptedPublication(const QString &destination,
                                                   const QString &label);

// Commits a publication by removing its backups; failures are only logged.
NORVALIB_EXPORT void discardPublicationBackups(const PublicationRecord &record,
                                               const QString &label);

// A run killed between publication and commit leaves the previous file at a
// backup beside the destination for good. Once a new file at destination has
// been validated, removes every "<destination>.replaced-*" backup (a link
// alone, never what it points to; folders stay); failures are only logged.
NORVALIB_EXPORT void removeStalePublicationBackups(const QString &destination,
                                                   const QString &label);
