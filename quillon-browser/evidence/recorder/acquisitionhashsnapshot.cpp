#include "acquisitionhashsnapshot.h"

#include "database/acquisitiondatabase.h"
#include "database/evidencefile.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"

#include <QProcess>

#include <memory>

bool readAcquisitionHashSnapshot(AcquisitionDatabase *database, const QString &relativePath,
                                 AcquisitionHashSnapshot *snapshot)
{
    if (!database || !database->isReady())
        return false;
    // An EvidenceFile hashes its path when built, and so does the row the
    // database answers with, which takes the probe's path: the null device
    // keeps the evidence from being read a second time, on this thread.
    EvidenceFile probe(QProcess::nullDevice(), QString(), Enums::EvidenceType::Unknown,
                       QStringLiteral("probe"));
    probe.SetRelativePath(relativePath);
    const std::unique_ptr<EvidenceFile> stored(database->EvidenceExist(&probe));
    if (!stored)
        return true;
    const HashInfo *hashes = stored->fileInfo()->hashInfo();
    snapshot->found = true;
    snapshot->md5 = hashes->md5();
    snapshot->sha2_256 = hashes->sha2_256();
    snapshot->sha3_256 = hashes->sha3_256();
    snapshot->acquiredAt = database->GetEventTimeStamp(stored->eventId);
    return true;
}
