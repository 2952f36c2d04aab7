#pragma once

#include <QDateTime>
#include <QString>

class AcquisitionDatabase;

// What the acquisition database recorded for one evidence file when it was
// acquired: its digests and the time of the chain-of-custody event stored
// with its row.
struct AcquisitionHashSnapshot
{
    // The database holds an evidence row for the file.
    bool found = false;
    QString md5;
    QString sha2_256;
    QString sha3_256;
    QDateTime acquiredAt;
};

// Fills the snapshot of the file at relativePath (relative to the acquisition
// folder) from the database; on the database's owner thread. Reads no file.
// False, the snapshot untouched, when the database is missing or closed and so
// cannot tell whether it knows the file.
bool readAcquisitionHashSnapshot(AcquisitionDatabase *database, const QString &relativePath,
                                 AcquisitionHashSnapshot *snapshot);
