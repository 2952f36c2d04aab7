#pragma once

#include "session/acquisition.h"

#include <QString>

class SessionInfo;
class Storage;
class Telemetry;

// Finalises a packed acquisition: validates its archive, publishes report and
// summary, timestamps the summary and removes the archived sources. Runs on
// the caller's thread; the acquisition folder belongs to the acquisition.
class AcquisitionFinalizer
{
public:
    // A null token makes the archive be tested and hashed here.
    static bool finalize(Acquisition *acquisition, SessionInfo *session, Storage *storage,
                         Telemetry *telemetry, const QString &additionalDirectory,
                         bool timestamp, const QString &blockchainNote, const QString &logo,
                         const QString &title, const QString &subtitle,
                         const Acquisition::ArchiveValidationToken *token);
    // Removes from the acquisition folder what its validated archive holds.
    static void eraseSources(Storage *storage);
};
