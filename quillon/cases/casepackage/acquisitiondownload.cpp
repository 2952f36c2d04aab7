/*
 * Packs one acquisition's files into a zip, publishes it under its final name, then copies it into
 * the caller's folder and tests the copy. For a closed case, run() first pulls the files out of
 * the case package; for an open one they are used where they lie. The three time-stamp paths begin
 * beside the summary and are redirected to the staging folder during that extraction, so it has to
 * happen before packageFiles() builds the list. Archives are tested before and after copying, and
 * the working files go only once the copy has passed.
 */
#include "cases/casepackage/acquisitiondownload.h"

#include "cases/casepackage/archivecandidatepublication.h"

#include "archive/bit7zwrapper.h"
#include "session/actionaudit.h"
#include "timestamping/ts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QUuid>

namespace {

const QString TextSuffix = QStringLiteral("_text");

// A missing path or a folder gives false, as does a file of 0 bytes, so one call covers "absent"
// and "created but never filled".
bool isNonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

// The whole entry name must match, in any letter case; an entry inside a subfolder of the archive
// does not match a bare file name.
bool listed(const Bit7zWrapper::FileList &entries, const QString &name)
{
    for (const auto &entry : entries) {
        if (entry.first.compare(name, Qt::CaseInsensitive) == 0)
            return true;
    }
    return false;
}

QString fileName(const QString &path)
{
    return QFileInfo(path).fileName();
}

QString folderOf(const QString &path)
{
    return QFileInfo(path).absolutePath();
}

} // namespace

// Members are initialised in the order the header declares them, and m_queryText is built from
// m_query, so m_query must stay declared before it. For a summary "A-1-summary.json" the names
// become "A-1-summary.json.tsq", "A-1-summary.json.tsq_text" and "A-1-summary.json.tsr".
AcquisitionDownload::AcquisitionDownload(const AcquisitionDownloadPaths &paths,
                                         const QString &reason)
    : m_paths(paths)
    , m_reason(reason)
    , m_staging(QDir::tempPath() + QStringLiteral("/sablonet-acquisition-timestamp-XXXXXX"))
    , m_query(paths.summary + QStringLiteral(".tsq"))
    , m_queryText(m_query + TextSuffix)
    , m_reply(paths.summary + QStringLiteral(".tsr"))
{
}

// Destroying m_staging deletes the staging folder with its contents, so staged time-stamp files
// last exactly as long as this object.
AcquisitionDownload::~AcquisitionDownload() = default;

bool AcquisitionDownload::isClosedCase() const
{
    return QFileInfo::exists(m_paths.casePackage);
}

AcquisitionDownload::Outcome AcquisitionDownload::run(const QString &folder,
                                                      const QString &acquisitionId,
                                                      const QString &password)
{
    // Two results come back: a false return becomes PasswordRefused, while stop ends the run
    // although the package itself did open.
    if (isClosedCase()) {
        bool stop = false;
        if (!extractCaseEntries(password, &stop))
            return Outcome::PasswordRefused;
        if (stop)
            return Outcome::Ended;
    }
    const QString target = folder + QDir::separator() + acquisitionId;
    if (!QDir().mkpath(target)) {
        qCritical().noquote() << "Acquisition download directory could not be created" << target;
        return Outcome::Ended;
    }
    // This holds for open and closed cases alike; after an extraction it also catches an entry
    // that came out with 0 bytes.
    for (const QString &required : {m_paths.acquisitionArchive, m_paths.acquisitionReport}) {
        if (!isNonEmptyFile(required)) {
            qCritical().noquote()
                << "Acquisition download stopped because a required file is missing" << required;
            return Outcome::Ended;
        }
    }
    if (buildPackage(packageFiles()) && isNonEmptyFile(m_paths.downloadPackage))
        copyOut(target + QDir::separator() + fileName(m_paths.downloadPackage));
    else
        qCritical().noquote()
            << "Acquisition download package compression failed; source files were preserved"
            << m_paths.downloadPackage;
    return Outcome::Ended;
}

// Works through two nested archives: the case archive comes out of the package with the password,
// then the acquisition's archive and report come out of the case archive. Each lands at the path
// that m_paths names for it, so the later steps need not know whether the case was closed.
bool AcquisitionDownload::extractCaseEntries(const QString &password, bool *stop)
{
    Bit7zWrapper archives{QString()};
    if (!archives.extractFile(m_paths.casePackage, fileName(m_paths.caseArchive),
                              folderOf(m_paths.caseArchive), password, {}))
        return false;
    const bool archive = archives.extractFile(m_paths.caseArchive,
                                              fileName(m_paths.acquisitionArchive),
                                              folderOf(m_paths.acquisitionArchive), QString(), {});
    const bool report = archives.extractFile(m_paths.caseArchive,
                                             fileName(m_paths.acquisitionReport),
                                             folderOf(m_paths.acquisitionReport), QString(), {});
    if (!archive || !report) {
        qCritical().noquote() << "Acquisition download stopped because required case entries "
                                 "could not be extracted"
                              << fileName(m_paths.acquisitionArchive)
                              << fileName(m_paths.acquisitionReport);
        *stop = true;
        // True with stop set: the password was accepted, so the caller must not be told that it
        // was refused.
        return true;
    }
    stageTimestampPair(archives);
    return true;
}

// Points the three paths at the staging folder, keeping their file names, and fills it from the
// case archive. Query and reply count only together; if either is not listed or fails to extract,
// the download goes on without a time stamp.
void AcquisitionDownload::stageTimestampPair(Bit7zWrapper &archives)
{
    bool staged = false;
    if (m_staging.isValid()) {
        m_query = m_staging.filePath(fileName(m_query));
        m_queryText = m_staging.filePath(fileName(m_queryText));
        m_reply = m_staging.filePath(fileName(m_reply));
        const Bit7zWrapper::FileList entries = archives.getFileList(m_paths.caseArchive);
        if (listed(entries, fileName(m_reply)) && listed(entries, fileName(m_query))) {
            staged = archives.extractFile(m_paths.caseArchive, fileName(m_reply), m_staging.path(),
                                          QString(), {})
                     && archives.extractFile(m_paths.caseArchive, fileName(m_query),
                                             m_staging.path(), QString(), {});
            // The text form only documents the query.
            if (staged && listed(entries, fileName(m_queryText)))
                archives.extractFile(m_paths.caseArchive, fileName(m_queryText), m_staging.path(),
                                     QString(), {});
        }
    }
    if (staged)
        return;
    // timestampPairTaken() tests this flag first, so whatever lies at the three paths is then not
    // packed, even a lone half of the pair.
    m_pairOffered = false;
    qWarning().noquote() << "Acquisition download will omit FreeTSA because a complete "
                            "timestamp pair could not be staged"
                         << fileName(m_query) << fileName(m_reply);
}

bool AcquisitionDownload::timestampPairTaken() const
{
    return m_pairOffered
           && TS::timestampArtifactPairState(m_query, m_reply)
                  == TimestampArtifactPairState::Complete
           && TS::validateOptionalTS(m_paths.summary, m_query, m_reply);
}

// The archive and report go in unchecked because run() has already required them. The others are
// added only if they exist, since a missing one must not make the compression fail.
QStringList AcquisitionDownload::packageFiles() const
{
    QStringList files{m_paths.acquisitionArchive, m_paths.acquisitionReport};
    for (const QString &optional : {m_paths.receipt, m_paths.summary}) {
        if (QFileInfo::exists(optional))
            files << optional;
    }
    // An absent pair is normal and passes silently; the warning is kept for files that are there
    // but incomplete or do not validate against the summary.
    if (timestampPairTaken()) {
        for (const QString &part : {m_query, m_queryText, m_reply}) {
            if (QFileInfo::exists(part))
                files << part;
        }
    } else if (TS::timestampArtifactPairState(m_query, m_reply)
               != TimestampArtifactPairState::Absent) {
        qWarning().noquote()
            << "Acquisition download omitted an invalid or incomplete FreeTSA timestamp pair"
            << m_query << m_reply;
    }
    if (QFileInfo::exists(m_paths.tsRar))
        files << m_paths.tsRar;
    return files;
}

bool AcquisitionDownload::buildPackage(const QStringList &files)
{
    // The candidate lies in the same folder as the final package, so publishing is a rename within
    // one volume, and the random part keeps it clear of leftovers from other runs.
    const QString candidate = m_paths.downloadPackage + QStringLiteral(".creating-")
                              + QUuid::createUuid().toString(QUuid::WithoutBraces);
    bool good = false;
    {
        Bit7zWrapper archives{QString()};
        good = archives.compressFiles(candidate, files, QString(), {}) && isNonEmptyFile(candidate)
               && archives.testArchive(candidate, QString());
    }
    if (good && publishArchiveCandidate(candidate, m_paths.downloadPackage, m_paths.backupFolder))
        return true;
    // Reached when packing, testing or publishing failed; a failed publication leaves the
    // candidate under its own name, so it is removed here.
    removeArtifact(candidate);
    return false;
}

void AcquisitionDownload::copyOut(const QString &target)
{
    Bit7zWrapper archives{QString()};
    if (!archives.testArchive(m_paths.downloadPackage, QString())) {
        qCritical().noquote()
            << "Acquisition download package validation failed; source files were preserved"
            << m_paths.downloadPackage;
        return;
    }
    // QFile::copy does not overwrite: a file already at the target makes the copy fail and stays
    // as it was.
    if (!QFile::copy(m_paths.downloadPackage, target)) {
        qCritical().noquote()
            << "Acquisition package could not be copied; local package was preserved" << target;
        return;
    }
    if (!archives.testArchive(target, QString())) {
        qCritical().noquote()
            << "Copied acquisition package failed validation; local source package was preserved"
            << target;
        if (!removeStorageArtifact(target, m_reason, false, QStringLiteral("program")))
            qWarning().noquote() << "Could not remove invalid copied acquisition package"
                                 << target;
        return;
    }
    // Only for a closed case are these three extracted duplicates whose content is still in the
    // case package. In an open case the same paths hold the originals, which must stay.
    if (isClosedCase()) {
        for (const QString &extracted :
             {m_paths.caseArchive, m_paths.acquisitionReport, m_paths.acquisitionArchive})
            removeArtifact(extracted);
    }
    removeArtifact(m_paths.downloadPackage);
}

void AcquisitionDownload::removeArtifact(const QString &path) const
{
    removeStorageArtifact(path, m_reason, false, QStringLiteral("program"));
}
