/*
 * Imports a case package in two stages. extract() refuses packages with bad entry paths and
 * unpacks the summary, the inner archive and optional files to a temporary folder; run() then
 * needs those files there. It checks hashes, builds the case folder from the inner archive
 * (database, case files, acquisitions), places the package's own entries beside it and finally
 * hands the database to the persister. Nested archives are opened level by level: case,
 * acquisition, evidence. An Outcome carries the result, and its imported flag is set only after
 * the last step.
 */
#include "cases/caseimport/casepackageimport.h"

#include "cases/caseimport/casefilespaths.h"
#include "cases/caseimport/casefilesrestore.h"
#include "cases/caseimport/casepackagehash.h"

#include "archive/bit7zwrapper.h"
#include "session/actionaudit.h"
#include "session/fileinfo.h"
#include "session/storage.h"
#include "sevenzip/sevenzipreader.h"
#include "timestamping/blockchain.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>
#include <QSet>
#include <QTemporaryDir>

#include <exception>
#include <vector>

namespace {

const QString Program = QStringLiteral("program");
const QString Invalid = QStringLiteral("Invalid Case Archive");

// Looks texts up under the "QuillonController" translation context, so they must be listed there
// in the catalogues to appear translated.
QString tr(const char *text)
{
    return QCoreApplication::translate("QuillonController", text);
}

bool isFilled(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && info.size() > 0;
}

QString fileNameOf(const QString &entry)
{
    return normalizeSeparators(entry).section(QLatin1Char('/'), -1);
}

// Neither absolute nor climbing, no drive, no empty or dot parts (a folder's
// one trailing "/" aside).
bool isSafeEntryPath(QString path, bool isDirectory)
{
    path = normalizeSeparators(path);
    if (isDirectory && path.endsWith(QLatin1Char('/')))
        path.chop(1);
    if (path.isEmpty() || path.startsWith(QLatin1Char('/')) || path.contains(QLatin1Char(':')))
        return false;
    const QStringList parts = path.split(QLatin1Char('/'));
    for (const QString &part : parts) {
        if (part.isEmpty() || part == QLatin1String(".") || part == QLatin1String(".."))
            return false;
    }
    return true;
}

// The sink is captured by value, so the callback does not depend on the caller's object. With an
// empty sink the progress is just logged.
Bit7zWrapper::ProgressCallback statusProgress(const CasePackageImport::StatusSink &status)
{
    return [status](quint64 percent) {
        qDebug() << "import progress" << percent;
        if (status)
            status(tr("Extracting\n%1%").arg(percent));
        return true;
    };
}

// A file that is already gone counts as removed. The link test is needed because exists() is false
// for a dangling link, which would otherwise be left behind.
bool removeFile(const QString &path, const char *reason)
{
    if (!QFileInfo::exists(path) && !QFileInfo(path).isSymLink())
        return true;
    return removeStorageArtifact(path, QString::fromUtf8(reason), false, Program);
}

} // namespace

CasePackageImport::CasePackageImport(const QString &package, const QString &userFolder,
                                     const QString &tempRoot)
    : m_package(QFileInfo(package).absoluteFilePath())
    , m_userFolder(userFolder)
    , m_caseId(caseIdOf(package))
    , m_tempFolder(tempRoot + QLatin1Char('/') + m_caseId)
{
}

// "C-20240102-030405678UTC.zip" gives "C-20240102-030405678UTC". The result is not validated here;
// isCaseId() does that.
QString CasePackageImport::caseIdOf(const QString &package)
{
    return QFileInfo(package).fileName().remove(QStringLiteral(".zip"));
}

// The pattern is anchored at both ends, so an ID with a path separator or a suffix does not match.
// That matters because the ID becomes part of folder and file names.
bool CasePackageImport::isCaseId(const QString &id)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("C-[0-9]{8}-[0-9]{9}UTC")));
    return pattern.match(id).hasMatch();
}

bool CasePackageImport::isAcquisitionId(const QString &id)
{
    static const QRegularExpression pattern(
        QRegularExpression::anchoredPattern(QStringLiteral("A-[0-9]{8}-[0-9]{9}UTC")));
    return pattern.match(id).hasMatch();
}

// Looks for traces of this case in the user folder: the ID itself, or the ID followed by "." or
// "-", in any letter case. "C-20240102-030405678UTC-x" counts, "C-20240102-030405678UTC2" does
// not. The package may lie in that folder itself, so it is left out by comparing canonical paths.
bool CasePackageImport::isPresent() const
{
    const QString own = QFileInfo(m_package).canonicalFilePath();
    const QString id = m_caseId.toCaseFolded();
    const QStringList names =
        QDir(m_userFolder)
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString folded = name.toCaseFolded();
        const bool named = folded == id || folded.startsWith(id + QLatin1Char('.'))
                           || folded.startsWith(id + QLatin1Char('-'));
        if (named && QFileInfo(m_userFolder + QLatin1Char('/') + name).canonicalFilePath() != own)
            return true;
    }
    return false;
}

// Both must be in the package and must be non-empty once unpacked, or extract() fails.
QStringList CasePackageImport::requiredEntries() const
{
    return {m_caseId + FileInfo::SummarySuffix, m_caseId + Storage::archiveSuffix};
}

// The case report is optional: a case closed offline has none.
QStringList CasePackageImport::optionalEntries() const
{
    const QString summary = m_caseId + FileInfo::SummarySuffix;
    return {m_caseId + Storage::reportSuffix + QStringLiteral("pdf"),
            summary + QStringLiteral(".tsq"), summary + QStringLiteral(".tsr")};
}

QString CasePackageImport::tempEntry(const QString &name) const
{
    return m_tempFolder + QLatin1Char('/') + name;
}

void CasePackageImport::removeTempFolder() const
{
    if (QFileInfo::exists(m_tempFolder))
        removeStorageArtifact(m_tempFolder, QString::fromUtf8(Q_FUNC_INFO), true, Program);
}

// Starts from an empty folder, so files of an earlier attempt cannot pass for entries of this
// package. extract() does not call it.
void CasePackageImport::prepareTempFolder() const
{
    removeTempFolder();
    QDir().mkpath(m_tempFolder);
}

// Looks at every entry, not just the ones extract() wants, because publishPackageFiles() later
// unpacks the whole package.
bool CasePackageImport::hasUnsafeEntry() const
{
    QString reason;
    SevenZipReader reader(SevenZipProcess::locate(&reason), m_package,
                          SevenZipProcess::Format::Zip, QString());
    SevenZipError error;
    if (!reader.open(&error))
        return false; // not readable as a ZIP at all: the extraction fails
    QSet<QString> seen;
    for (const SevenZipListing::Entry &item : reader.items()) {
        // Folded, since two names that differ in case alone would overwrite each other on a
        // case-insensitive file system.
        const QString folded = normalizeSeparators(item.path).toCaseFolded();
        if (!isSafeEntryPath(item.path, item.isDirectory) || item.isSymLink
            || !item.hardLink.isEmpty() || SevenZipListing::attributesDescribeLink(item.attributes)
            || seen.contains(folded)) {
            qCritical().noquote() << "Case import refused the package entry" << item.path;
            return true;
        }
        seen.insert(folded);
    }
    return false;
}

// Refused means that an entry was not acceptable, Failed covers everything else, such as a missing
// entry or an extraction error. In both cases the temporary folder is removed; after Extracted it
// stays for run().
CasePackageImport::Extraction CasePackageImport::extract(const QString &password,
                                                         const StatusSink &status) const
{
    try {
        if (hasUnsafeEntry()) {
            removeTempFolder();
            return Extraction::Refused;
        }
        Bit7zWrapper wrapper(QStringLiteral("7z.dll"));
        const QStringList required = requiredEntries();
        const QStringList optional = optionalEntries();
        std::vector<quint32> indices;
        // Counts required entries only. With two required names, a package that has just the
        // summary gives 1 and nothing is unpacked, however many optional files it holds.
        int found = 0;
        for (const auto &[path, index] : wrapper.getFileList(m_package)) {
            if (required.contains(path))
                ++found;
            if (required.contains(path) || optional.contains(path))
                indices.push_back(index);
        }
        qDebug() << "import entries" << QList<quint32>(indices.cbegin(), indices.cend());
        bool extracted = found == required.size() && !indices.empty()
                         && wrapper.extractFiles(m_package, indices, m_tempFolder, password,
                                                 statusProgress(status));
        // The extractor's success is not taken as enough: an empty or missing required file also
        // turns the result into a failure.
        for (const QString &name : required)
            extracted = extracted && isFilled(tempEntry(name));
        if (extracted)
            return Extraction::Extracted;
    } catch (const std::exception &error) {
        // Falls through to the cleanup below, so an exception ends like any other failed
        // extraction.
        qCritical().noquote() << "Import extraction error:" << error.what();
    } catch (...) {
        qCritical().noquote() << "Import extraction error";
    }
    removeTempFolder();
    return Extraction::Failed;
}

// The steps depend on their order, and each failure returns at once with imported still false.
// Apart from the missing inner archive, failures leave the temporary folder and what was already
// written to the case folder in place.
CasePackageImport::Outcome CasePackageImport::run(const QString &password,
                                                  const StatusSink &status,
                                                  const StatePersister &persist) const
{
    Outcome outcome;
    qDebug() << "continue import 1";
    const QString summary = tempEntry(m_caseId + FileInfo::SummarySuffix);
    const QString inner = tempEntry(m_caseId + Storage::archiveSuffix);
    // A mismatch does not stop the import. The title, the text and hashesIntact are set and the
    // work goes on, so an outcome can be imported and still carry this error; a later failure
    // replaces the text.
    if (!checkHash(summary, tempEntry(m_caseId + Storage::reportSuffix + QStringLiteral("pdf")),
                   inner, summary + QStringLiteral(".tsq"), summary + QStringLiteral(".tsr"))) {
        outcome.errorTitle = tr("Integrity Check Error");
        outcome.error = tr("ATTENTION! The case was imported correctly but the Evidence "
                           "Integrity check failed due to hashes mismatch.");
        outcome.hashesIntact = false;
    }
    qDebug() << "continue import 2";
    Bit7zWrapper wrapper(QStringLiteral("7z.dll"));
    if (!QFileInfo(inner).isFile()) {
        qCritical().noquote() << "Invalid Case Archive casearchiveFound not found";
        outcome.error = Invalid;
        removeTempFolder();
        return outcome;
    }
    // Creating the folder comes before restoreCaseFiles(), which refuses a destination that is not
    // an existing directory.
    const QString database = m_caseId + Storage::dbSuffix;
    if (!QDir().mkpath(caseFolder())
        || !wrapper.extractFile(inner, database, caseFolder(), QString(),
                                statusProgress(status))) {
        qCritical().noquote()
            << "Case import stopped because the case database could not be extracted" << database;
        outcome.error = Invalid;
        return outcome;
    }
    QString error;
    // The restore's own message goes to the user, since it may name files to move before a retry.
    // The other failures below show the general text and put the details in the log.
    if (!restoreCaseFiles(&wrapper, inner, caseFolder(), &error)) {
        qCritical().noquote() << "Case attachment import failed" << inner << error;
        outcome.errorTitle = tr("Case Files Import Error");
        outcome.error = error;
        return outcome;
    }
    QStringList targets;
    if (!extractCaseEntries(&wrapper, inner, &targets)) {
        outcome.error = Invalid;
        return outcome;
    }
    for (const QString &target : std::as_const(targets)) {
        if (!processImport(&wrapper, target)) {
            qCritical().noquote() << "Case import stopped because a nested archive could not be "
                                     "extracted"
                                  << QFileInfo(target).fileName();
            outcome.error = Invalid;
            return outcome;
        }
    }
    // The final archive first: a package entry of that name cannot take its place.
    QFile::copy(m_package, caseFolder() + QStringLiteral(".zip"));
    if (!publishPackageFiles(&wrapper, password)) {
        outcome.error = Invalid;
        return outcome;
    }
    // Called after all files are in place, so the stored state does not refer to a case that is
    // only half unpacked.
    if (!persist(caseFolder() + QLatin1Char('/') + database, m_caseId, &error)) {
        qCritical().noquote() << "Imported case state could not be persisted" << m_caseId << error;
        outcome.error = Invalid;
        return outcome;
    }
    // Cleanup waits for the persister's success; if it fails, the loose files are still there.
    removeLoosePackageFiles();
    removeTempFolder();
    outcome.imported = true;
    return outcome;
}

// Unpacks summaries, raw blockchain files and nested archives to the case folder and lists the
// paths in targets for processImport().
bool CasePackageImport::extractCaseEntries(Bit7zWrapper *wrapper, const QString &inner,
                                           QStringList *targets) const
{
    std::vector<quint32> indices;
    for (const auto &[path, index] : wrapper->getFileList(inner)) {
        const QString normal = normalizeSeparators(path);
        // These entries were handled by restoreCaseFiles() with its own checks. Without this skip,
        // a case file's "-summary.json" could match a suffix below and be unpacked a second time,
        // past those checks. The cleaned form also catches detours such as "x/../files/".
        if (startsInCaseFilesFolder(normal) || startsInCaseFilesFolder(QDir::cleanPath(normal)))
            continue;
        const QString name = fileNameOf(path);
        if (!name.endsWith(FileInfo::SummarySuffix) && !name.endsWith(BlockChain::RawFileSuffix)
            && !name.endsWith(Storage::archiveSuffix))
            continue;
        qDebug() << "analyzing caseEntry" << path << index;
        qDebug() << "extract " << name;
        indices.push_back(index);
        targets->append(caseFolder() + QLatin1Char('/') + name);
    }
    // A case without such entries is valid, so an empty selection succeeds without calling the
    // extractor.
    if (indices.empty() || wrapper->extractFiles(inner, indices, caseFolder(), QString(), {}))
        return true;
    qCritical().noquote()
        << "Case import stopped because required case entries could not be extracted"
        << caseFolder();
    return false;
}

// Unpacks one acquisition archive to a folder named after its ID. Targets that are not archives,
// such as summaries, are already where they belong and return true at once.
bool CasePackageImport::processImport(Bit7zWrapper *wrapper, const QString &target) const
{
    const QString name = QFileInfo(target).fileName();
    if (!name.endsWith(Storage::archiveSuffix))
        return true;
    const QString acquisitionId = QString(name)
                                      .remove(FileInfo::SummarySuffix)
                                      .remove(BlockChain::RawFileSuffix)
                                      .remove(Storage::archiveSuffix);
    // The ID becomes a folder name below the case folder, so what is left after cutting the
    // suffixes must match the pattern as a whole.
    if (!isAcquisitionId(acquisitionId)) {
        qCritical().noquote() << "Case import refused an acquisition archive of no acquisition"
                              << name;
        return false;
    }
    const QString acquisitionFolder = caseFolder() + QLatin1Char('/') + acquisitionId;
    const QString evidenceFolder = acquisitionFolder + QLatin1Char('/') + Storage::evidencesDir;
    std::vector<quint32> selected;
    QStringList evidenceArchives;
    for (const auto &[path, index] : wrapper->getFileList(target)) {
        if (path.endsWith(Storage::dbSuffix)) {
            qDebug() << "analyzing acqEntry as db" << path;
            selected.push_back(index);
        } else if (path.startsWith(Storage::evidencesDir)
                   && path.endsWith(Storage::archiveSuffix)) {
            qDebug() << "analyzing acqEntry as evidence" << path << index;
            selected.push_back(index);
            evidenceArchives.append(evidenceFolder + QLatin1Char('/') + fileNameOf(path));
        }
    }
    // An acquisition archive with neither a database nor evidence is treated as broken, unlike a
    // case without nested entries.
    if (selected.empty()
        || !wrapper->extractFiles(target, selected, acquisitionFolder, QString(), {}))
        return false;
    // Goes through all evidence archives before the first is deleted, so a failure here leaves
    // every one of them on disk.
    for (const QString &evidence : std::as_const(evidenceArchives)) {
        if (QFileInfo(evidence).size() < 1
            || !extractEvidenceMetadata(wrapper, evidence, evidenceFolder))
            return false;
    }
    for (const QString &evidence : std::as_const(evidenceArchives))
        removeFile(evidence, Q_FUNC_INFO);
    // The acquisition archive goes last, once its content is unpacked. The results of these
    // removals are not looked at: a file that cannot be deleted does not fail the import.
    removeFile(target, Q_FUNC_INFO);
    return true;
}

bool CasePackageImport::extractEvidenceMetadata(Bit7zWrapper *wrapper, const QString &archive,
                                                const QString &evidenceFolder) const
{
    const Bit7zWrapper::FileList items = wrapper->getFileList(archive);
    // An archive that lists nothing is an error, whereas one that lists files but no metadata is
    // fine, because the metadata is optional.
    if (items.isEmpty())
        return false;
    std::vector<quint32> selected;
    for (const auto &[path, index] : items) {
        const QString name = fileNameOf(path);
        if (name.endsWith(FileInfo::SummarySuffix, Qt::CaseInsensitive)
            || name.endsWith(BlockChain::RawFileSuffix, Qt::CaseInsensitive))
            selected.push_back(index);
    }
    if (selected.empty())
        return true;
    qDebug() << "Extracting optional evidence metadata to" << evidenceFolder
             << QList<quint32>(selected.cbegin(), selected.cend());
    return wrapper->extractFiles(archive, selected, evidenceFolder, QString(), {});
}

// Unpacks the whole package to a folder inside the user folder, then moves the top-level entries
// into place one at a time. Staging there normally keeps both ends on one volume, and the folder
// deletes itself at the end with whatever was left out.
bool CasePackageImport::publishPackageFiles(Bit7zWrapper *wrapper, const QString &password) const
{
    // The package's entries come in beside the other cases only where their
    // names are free: an entry named like another case's files stays out.
    QTemporaryDir staging(m_userFolder + QStringLiteral("/.case-import-XXXXXX"));
    if (!staging.isValid()
        || !wrapper->extractDirectory(m_package, staging.path(), password, {})) {
        qCritical().noquote()
            << "Case import stopped because the final package could not be extracted" << m_package;
        return false;
    }
    const QStringList names =
        QDir(staging.path())
            .entryList(QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QString &name : names) {
        const QString target = m_userFolder + QLatin1Char('/') + name;
        // A failed move is logged and the loop goes on, so a taken name costs that one entry and
        // not the import.
        if (!moveWithoutReplacing(staging.path() + QLatin1Char('/') + name, target))
            qWarning().noquote() << "Case import left out a package entry whose name is taken"
                                 << target;
    }
    return true;
}

// Removes what publishPackageFiles() put beside the case folder and the case no longer needs
// there. The summary itself is not in the list and stays; files that never came are passed over by
// removeFile().
void CasePackageImport::removeLoosePackageFiles() const
{
    const QString base = caseFolder();
    const QString summary = base + FileInfo::SummarySuffix;
    for (const QString &path :
         {base + Storage::reportSuffix + QStringLiteral("pdf"),
          base + Storage::reportSuffix + QStringLiteral("json"), summary + QStringLiteral(".tsr"),
          summary + QStringLiteral(".tsq"), summary + QStringLiteral(".tsq_text"),
          base + Storage::archiveSuffix})
        removeFile(path, Q_FUNC_INFO);
}
