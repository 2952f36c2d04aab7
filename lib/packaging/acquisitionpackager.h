#pragma once

#include "session/acquisition.h"

#include <QString>

class ArchiveRecoveryReport;
class Storage;

// Packs a finished acquisition folder into its archive and writes the hash
// list of a folder. Runs on the caller's thread, usually a worker.
class AcquisitionPackager
{
public:
    // Publishes a validated archive of the acquisition folder, with an optional
    // verified copy in additionalDirectory. A null report means strict mode.
    static bool createArchive(Storage *storage, const Acquisition::ArchiveProgress &progress,
                              Acquisition::ArchiveValidationToken *token,
                              const QString &additionalDirectory, ArchiveRecoveryReport *report);
    // Writes the tab-separated hash list of the folder that holds path.
    static bool createHashList(const QString &path, bool recursive,
                               const Acquisition::HashListProgress &progress,
                               ArchiveRecoveryReport *report);
};
