// Acquisition's packaging and finalisation members. They live here because
// the session layer lies below packaging and cannot reach these classes.
#include "packaging/acquisitionpackager.h"
#include "packaging/finalization/acquisitionfinalizer.h"

// Passes everything through unchanged. The result is true only after the archive was validated and
// committed, and the token, if given, is filled at that moment.
bool Acquisition::CreateArchive(Storage *storage, const ArchiveProgress &progress,
                                ArchiveValidationToken *token,
                                const QString &additionalDirectory,
                                ArchiveRecoveryReport *report)
{
    return AcquisitionPackager::createArchive(storage, progress, token, additionalDirectory,
                                              report);
}

// Strict packing without token or extra copy. With neither requested, the archive is tested but
// its digests are not calculated.
bool Acquisition::CreateArchive(Storage *storage, const ArchiveProgress &progress)
{
    return AcquisitionPackager::createArchive(storage, progress, nullptr, QString(), nullptr);
}

// Returns whether the list was committed. With a report, files that could not be hashed are
// recorded there as hashing issues.
bool Acquisition::TryCreateHashList(const QString &path, const bool &recursive,
                                    const HashListProgress &progress,
                                    ArchiveRecoveryReport *report)
{
    return AcquisitionPackager::createHashList(path, recursive, progress, report);
}

// Drops the result, so callers that must react to a refused or failed list need TryCreateHashList.
// The null report also means unhashed files are not recorded.
void Acquisition::CreateHashList(const QString &path, const bool &recursive,
                                 const HashListProgress &progress)
{
    AcquisitionPackager::createHashList(path, recursive, progress, nullptr);
}

bool Acquisition::Finalize(SessionInfo *session, Storage *storage, Telemetry *telemetry,
                           const QString &additionalDirectory, const bool &timestamp,
                           const QString &blockchainNote, const QString &logo,
                           const QString &title, const QString &subtitle,
                           const ArchiveValidationToken *token)
{
    return AcquisitionFinalizer::finalize(this, session, storage, telemetry, additionalDirectory,
                                          timestamp, blockchainNote, logo, title, subtitle,
                                          token);
}

// Same as the overload above with a null token, so the finalizer gets no earlier validation result
// from the caller.
bool Acquisition::Finalize(SessionInfo *session, Storage *storage, Telemetry *telemetry,
                           const QString &additionalDirectory, const bool &timestamp,
                           const QString &blockchainNote, const QString &logo,
                           const QString &title, const QString &subtitle)
{
    return AcquisitionFinalizer::finalize(this, session, storage, telemetry, additionalDirectory,
                                          timestamp, blockchainNote, logo, title, subtitle,
                                          nullptr);
}

// Hands over storage alone; no state of this object takes part in the erasing.
void Acquisition::eraseAcquisitionDir(Storage *storage)
{
    AcquisitionFinalizer::eraseSources(storage);
}
