#pragma once

#include "foundation/filedigests.h"

#include <QCoreApplication>
#include <QString>

#include <functional>

// The first task of a case closure: the case folder's hash list, then the
// unencrypted inner case archive of the folder, tested, with the archive's
// digests taken as it was written. Runs on a pool thread; the status sink
// hands its texts on to the main thread.
class CaseArchiveTask
{
    Q_DECLARE_TR_FUNCTIONS(CaseArchiveTask)

public:
    using StatusSink = std::function<void(const QString &)>;

    // False when the hash list or the archive failed; the sink then got the
    // reason for the window.
    static bool run(const QString &caseFolder, const QString &hashList,
                    const QString &innerArchive, const StatusSink &status,
                    FileDigests::Result *archiveDigests);

    // Entries that stay out of the inner archive, by path relative to the
    // case folder: acquisitions' domain caches and evidence side files.
    static bool leavesOut(const QString &relativePath);
    // An evidence item's summary, receipt or time-stamp file; its package
    // normally holds a copy, one packed with its required members only does not.
    static bool isEvidenceSideFile(const QString &relativePath);
};
