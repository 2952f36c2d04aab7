/*
 * Writes the case's hash list and then packs the case folder into the inner archive, reporting
 * progress through the status sink. The hash list comes first, so its failure ends the task before
 * any packing. leavesOut() is handed to the compression as the filter that decides which entries
 * are skipped.
 */
#include "cases/casepackage/casearchivetask.h"

#include "archive/bit7zwrapper.h"
#include "foundation/digestedfiles.h"
#include "session/acquisition.h"
#include "timestamping/ts.h"

#include <QDebug>
#include <QDir>
#include <QFileInfo>

namespace {

// Expects forward slashes and a relative path that stays inside the case folder.
// "A-12/temp/domain/x" matches in any letter case; "A-/temp/domain" has no id after the dash and
// "A-12/temp/domains" differs in its third part, so neither does.
bool isDomainCache(const QString &path)
{
    const QString cleaned = QDir::cleanPath(path);
    if (QDir::isAbsolutePath(path) || cleaned == QLatin1String("..")
        || cleaned.startsWith(QLatin1String("../")))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    return parts.size() >= 3 && parts.at(0).startsWith(QLatin1String("A-"), Qt::CaseInsensitive)
           && parts.at(0).size() > 2
           && parts.at(1).compare(QLatin1String("temp"), Qt::CaseInsensitive) == 0
           && parts.at(2).compare(QLatin1String("domain"), Qt::CaseInsensitive) == 0;
}

} // namespace

// The name endings count only below an "Evidences" folder: "X/Evidences/e-summary.json" is a side
// file, while "X/e-summary.json" is not and stays in the archive.
bool CaseArchiveTask::isEvidenceSideFile(const QString &relativePath)
{
    const QString path = QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    const bool inEvidences = path.contains(QLatin1String("/Evidences/"), Qt::CaseInsensitive)
                             || path.startsWith(QLatin1String("Evidences/"), Qt::CaseInsensitive);
    return inEvidences
           && (path.endsWith(QLatin1String("-summary.json"), Qt::CaseInsensitive)
               || path.endsWith(QLatin1String("-summary-json-timestamp.json"), Qt::CaseInsensitive)
               || TS::isTimestampArtifactPath(path));
}

// Separators are unified first because isDomainCache() splits on "/" alone.
bool CaseArchiveTask::leavesOut(const QString &relativePath)
{
    const QString path = QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    return isDomainCache(path) || isEvidenceSideFile(path);
}

bool CaseArchiveTask::run(const QString &caseFolder, const QString &hashList,
                          const QString &innerArchive, const StatusSink &status,
                          FileDigests::Result *archiveDigests)
{
    const auto hashProgress = [&status](int percent) {
        status(tr("Creating File Hashes\n%1%").arg(percent));
    };
    if (!Acquisition::TryCreateHashList(hashList, false, hashProgress, nullptr)) {
        qCritical().noquote() << "Case hash list creation failed; original files were preserved"
                              << hashList;
        status(tr("Case hash list creation failed. Original files were preserved."));
        return false;
    }
    Bit7zWrapper archives(QString{});
    const auto packProgress = [&status](quint64 percent) {
        status(tr("Compressing Case\nArchive %1%").arg(percent));
        return true;
    };
    // The checks run in order and stop at the first failure, so only a non-empty file is tested.
    // The digests are requested during compression, before that test, so they count only when
    // run() returns true.
    if (!archives.compressDirectoryDigested(caseFolder, innerArchive, packProgress, archiveDigests,
                                            DigestedFiles(), &leavesOut)
        || !QFileInfo(innerArchive).isFile() || QFileInfo(innerArchive).size() <= 0
        || !archives.testArchive(innerArchive, QString())) {
        qCritical().noquote() << "Case archive creation failed; original files were preserved"
                              << innerArchive;
        status(tr("Case archive creation failed. Original files were preserved."));
        return false;
    }
    return true;
}
