#include "packaging/finalization/acquisitionfinalizer.h"

#include "archive/bit7zwrapper.h"
#include "database/evidence.h"
#include "report/report.h"
#include "foundation/filedigests.h"
#include "packaging/finalization/acquisitioncleanup.h"
#include "packaging/finalization/finalizationstaging.h"
#include "packaging/finalization/reportedpackages.h"
#include "session/fileinfo.h"
#include "session/actionaudit.h"
#include "archive/archiverecoveryreport.h"
#include "session/hashinfo.h"
#include "packaging/archivepublication.h"
#include "packaging/fileidentity.h"
#include "packaging/packagingfiles.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"
#include "timestamping/timestampauthority.h"
#include "timestamping/ts.h"

#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QSet>
#include <QTemporaryDir>

namespace {

const QString outputsLabel = QStringLiteral("Acquisition report and summary");

struct FinalizeContext
{
    Acquisition *acquisition;
    SessionInfo *session;
    Storage *storage;
    QString folder;          // the acquisition folder
    QString archive;         // the acquisition archive
    QString archiveAbsolute; // for log lines
};

struct ReportLook
{
    QString logo;
    QString title;
    QString subtitle;
};

struct StagedOutputs
{
    QString report;
    QString summary;
};

// A regular file (not a link) of at least one byte.
bool isNonEmptyFile(const QString &path)
{
    const QFileInfo info(path);
    return info.isFile() && !info.isSymLink() && info.size() > 0;
}

// Logs why the sources stay and fails the call; nothing has been removed yet.
bool preserve(const char *message, const FinalizeContext &context)
{
    qCritical() << message << context.archiveAbsolute;
    return false;
}

QString evidenceRoot(const FinalizeContext &context)
{
    return context.folder + QLatin1Char('/') + Storage::evidencesDir;
}

QString reportFolder(const FinalizeContext &context)
{
    return QFileInfo(context.storage->AcquisitionReport("pdf")).absolutePath();
}

QString publishedSummary(const FinalizeContext &context)
{
    return context.folder + FileInfo::SummarySuffix;
}

QString acquisitionName(const FinalizeContext &context)
{
    return QFileInfo(context.folder).fileName();
}

// An evidence identifier names a file beside the others in "Evidences"; one
// from a damaged database must not reach outside it.
bool extractEvidencePackage(const FinalizeContext &context, const Evidence &evidence)
{
    if (!isPlainFileName(evidence.uid())) {
        qCritical() << "Acquisition::Finalize stopped on an unsafe evidence identifier"
                    << evidence.uid();
        return false;
    }
    const QString package = evidenceRoot(context) + QLatin1Char('/') + evidence.uid() + ".zip";
    if (!isNonEmptyFile(package)) {
        qCritical() << "Acquisition::Finalize stopped on a missing evidence package" << package;
        return false;
    }
    Bit7zWrapper wrapper(QString(), context.acquisition);
    if (!wrapper.extractDirectory(package, evidenceRoot(context), QString(),
                                  Bit7zWrapper::ProgressCallback())) {
        qCritical() << "Acquisition::Finalize preserved the acquisition because an evidence "
                       "package could not be extracted"
                    << package;
        return false;
    }
    return true;
}

// One record per evidence: the case manager's load keeps mail evidence apart,
// the full load repeats an evidence for each of its downloads.
bool evidenceRecords(const FinalizeContext &context, QList<const Evidence *> *records)
{
    QStringList seen;
    for (QObject *object : context.acquisition->evidences() + context.acquisition->mails()) {
        const Evidence *evidence = qobject_cast<Evidence *>(object);
        if (!evidence) {
            qCritical() << "Acquisition::Finalize stopped on an invalid evidence object";
            return false;
        }
        if (seen.contains(evidence->uid()))
            continue;
        seen << evidence->uid();
        records->append(evidence);
    }
    return true;
}

// The uids of the packages validated (extracted) into validated.
bool extractEvidencePackages(const FinalizeContext &context, QStringList *validated)
{
    QList<const Evidence *> records;
    if (!evidenceRecords(context, &records))
        return false;
    for (const Evidence *evidence : records) {
        if (!extractEvidencePackage(context, *evidence))
            return false;
        validated->append(evidence->uid());
    }
    return true;
}

// A recoverable packaging skips the extraction: the report may then list the
// packages the acquisition records, and no other.
bool recordedPackages(const FinalizeContext &context, QStringList *recorded)
{
    QList<const Evidence *> records;
    if (!evidenceRecords(context, &records))
        return false;
    for (const Evidence *evidence : records)
        recorded->append(evidence->uid());
    return true;
}

bool checkEvidencePackages(const FinalizeContext &context, bool extract)
{
    QStringList packages;
    if (extract ? !extractEvidencePackages(context, &packages)
                : !recordedPackages(context, &packages))
        return false;
    return reportListMatchesPackages(*context.acquisition, packages, evidenceRoot(context),
                                     extract);
}

void fillIdentity(const FileIdentity &identity, Acquisition::ArchiveValidationToken *record)
{
    record->absolutePath = identity.absolutePath;
    record->canonicalPath = identity.canonicalPath;
    record->size = identity.size;
    record->modified = identity.modified;
    record->metadataChanged = identity.metadataChanged;
    record->birth = identity.birth;
}

// Without a token from the packaging the archive is tested and hashed here.
bool validateHere(const FinalizeContext &context, Acquisition::ArchiveValidationToken *record)
{
    const QFileInfo archive(context.archive);
    const FileIdentity before = captureFileIdentity(archive);
    Bit7zWrapper wrapper(QString(), nullptr);
    if (!before.valid || !wrapper.testArchive(context.archive, QString()))
        return preserve("Acquisition::Finalize preserved source files because the acquisition "
                        "archive failed validation before publication and cleanup",
                        context);
    const FileDigests::Result digests = computeArchiveDigests(context.archive);
    if (!digests.ok)
        return preserve("Acquisition::Finalize preserved source files because the acquisition "
                        "archive hashes could not be calculated",
                        context);
    const FileIdentity after = captureFileIdentity(archive);
    if (!sameFileIdentity(archive, before) || !after.valid || digests.md5.isEmpty()
        || digests.sha3_256.isEmpty() || digests.sha2_256.isEmpty())
        return preserve("Acquisition::Finalize preserved source files because the acquisition "
                        "archive changed during validation",
                        context);
    *record = Acquisition::ArchiveValidationToken();
    fillIdentity(after, record);
    record->md5 = digests.md5;
    record->sha3_256 = digests.sha3_256;
    record->sha2_256 = digests.sha2_256;
    record->valid = true;
    return true;
}

bool validatedRecord(const FinalizeContext &context,
                     const Acquisition::ArchiveValidationToken *token,
                     Acquisition::ArchiveValidationToken *record)
{
    if (!isNonEmptyFile(context.archive)) {
        qCritical() << "Acquisition::Finalize stopped because the acquisition archive is missing"
                    << context.archiveAbsolute;
        return false;
    }
    if (!token)
        return validateHere(context, record);
    if (!token->valid) {
        qCritical() << "Acquisition::Finalize rejected an invalid archive validation token"
                    << context.archiveAbsolute;
        return false;
    }
    if (!tokenMatchesArchive(*token, QFileInfo(context.archive)))
        return preserve("Acquisition::Finalize preserved source files because the acquisition "
                        "archive changed after worker validation",
                        context);
    *record = *token;
    return true;
}

FileInfo *recordArchive(const FinalizeContext &context,
                        const Acquisition::ArchiveValidationToken &record)
{
    auto *archive = new FileInfo(QFileInfo(context.archive), context.acquisition, true);
    archive->hashInfo()->setMd5(record.md5);
    archive->hashInfo()->setSha3_256(record.sha3_256);
    archive->hashInfo()->setSha2_256(record.sha2_256);
    context.acquisition->setArchive(archive);
    return archive;
}

// Nothing is sent without a named authority; why the summary stays unstamped
// goes to the log.
void stampSummary(const QString &summary)
{
    QString reason;
    if (!TS::doTS(summary, summary + ".tsq", summary + ".tsr", &reason))
        qWarning().noquote() << "Acquisition summary" << summary
                             << TimestampAuthority::notStampedText(reason);
}

bool stageOutputs(const FinalizeContext &context, const QString &stagingPath,
                  const ReportLook &look, FileInfo *archive, StagedOutputs *staged)
{
    const QString reportName = QFileInfo(context.storage->AcquisitionReport("pdf")).fileName();
    staged->report = stagingPath + QLatin1Char('/') + reportName;
    const QString summaryBase =
        stagingPath + QLatin1Char('/') + QFileInfo(context.folder).fileName();
    Report report(context.storage, context.session);
    const bool reportWritten = report.CreateAcquisitionReport(
        staged->report, context.acquisition, look.logo, look.title, look.subtitle);
    staged->summary = archive->saveSummaryJson(summaryBase, staged->report, context.session,
                                               false, QString(), QString(), QString(),
                                               QString(), false);
    if (reportWritten && isNonEmptyFile(staged->report) && isNonEmptyFile(staged->summary)
        && TimestampAuthority::noteInSummaryWhenNone(staged->summary))
        return true;
    qCritical() << "Acquisition::Finalize preserved source files because report or summary "
                   "creation failed"
                << staged->report << summaryBase + FileInfo::SummarySuffix;
    return false;
}

void copyToAdditionalDirectory(const FinalizeContext &context, const QString &directory)
{
    if (directory.isEmpty())
        return;
    const QString copy = directory + QLatin1Char('/') + QFileInfo(context.archive).fileName();
    // The verified copy is the packaging's; this plain one never replaces a file.
    if (!QFile::copy(context.archive, copy))
        qWarning() << "Acquisition::Finalize could not place the additional archive copy" << copy;
}

bool publishOutputs(const FinalizeContext &context,
                    const Acquisition::ArchiveValidationToken &record,
                    const StagedOutputs &staged)
{
    if (!tokenMatchesArchive(record, QFileInfo(context.archive)))
        return preserve("Acquisition::Finalize preserved source files because the acquisition "
                        "archive changed or failed validation before publication and cleanup",
                        context);
    const QString report = context.storage->AcquisitionReport("pdf");
    const QString summary = publishedSummary(context);
    PublicationRecord publication;
    if (!publishCandidates({{staged.report, report}, {staged.summary, summary}}, outputsLabel,
                           &publication, false)) {
        qCritical() << "Acquisition::Finalize preserved source files and previous outputs "
                       "because fresh outputs could not be published"
                    << report << summary;
        return false;
    }
    discardPublicationBackups(publication, outputsLabel);
    return true;
}

bool writeFreshOutputs(const FinalizeContext &context,
                       const Acquisition::ArchiveValidationToken &record, FileInfo *archive,
                       const ReportLook &look, const QString &additionalDirectory)
{
    const QString stagingTemplate =
        finalizationStagingTemplate(reportFolder(context), acquisitionName(context));
    const QTemporaryDir staging(stagingTemplate);
    if (!staging.isValid()) {
        qCritical() << "Acquisition::Finalize could not create fresh-output staging directory"
                    << stagingTemplate;
        return false;
    }
    context.acquisition->metaValues.insert(QStringLiteral("PackagingWarning"),
                                           record.packagingWarning);
    StagedOutputs staged;
    if (!stageOutputs(context, staging.path(), look, archive, &staged))
        return false;
    copyToAdditionalDirectory(context, additionalDirectory);
    return publishOutputs(context, record, staged);
}

void removeSources(const FinalizeContext &context, const QString &packagingWarning)
{
    if (packagingWarning.isEmpty()) {
        AcquisitionFinalizer::eraseSources(context.storage);
        return;
    }
    qWarning() << "Acquisition completed with packaging issues; preserving all original source "
                  "files"
               << context.folder;
}

void submitSummary(const FinalizeContext &context, FileInfo *archive, Telemetry *telemetry,
                   const bool &enabled, const QString &note)
{
    const QString summary = publishedSummary(context);
    HashInfo digests;
    digests.load(QFileInfo(summary));
    const QString description = QStringLiteral("caseID %1 acquisitionID %2")
                                    .arg(context.session->caseId(),
                                         context.session->acquisitionId());
    archive->blockChain()->submitBlockchain(context.acquisition->uid(), digests.sha2_256(),
                                            context.folder, QFileInfo(summary), telemetry,
                                            description, enabled, note);
}

// A run killed after publishing the report and summary leaves a final
// acquisition whose sources may be partly removed already.
bool isAlreadyFinal(const FinalizeContext &context)
{
    const QFileInfo summary(publishedSummary(context));
    const QFileInfo report(context.storage->AcquisitionReport("pdf"));
    return summary.isFile() && report.isFile();
}

// The archive of a final acquisition is the one its published summary names.
FileInfo *recordedArchive(const FinalizeContext &context)
{
    if (!isNonEmptyFile(context.storage->AcquisitionReport("pdf"))) {
        qCritical() << "Acquisition::Finalize refused: the report of the final acquisition is "
                       "missing"
                    << context.storage->AcquisitionReport("pdf");
        return nullptr;
    }
    auto *archive = new FileInfo(context.folder, context.acquisition);
    const QString recorded = archive->hashInfo()->sha2_256();
    const FileDigests::Result digests =
        isNonEmptyFile(context.archive)
            ? FileDigests::ofFile(context.archive, FileDigests::Sha2_256)
            : FileDigests::Result();
    if (!recorded.isEmpty() && digests.ok
        && digests.sha2_256.compare(recorded, Qt::CaseInsensitive) == 0)
        return archive;
    delete archive;
    qCritical() << "Acquisition::Finalize refused: the acquisition archive does not match the "
                   "SHA-256 recorded in the published summary"
                << context.archiveAbsolute;
    return nullptr;
}

// Completes what a killed run left undone, never writing the report again.
bool completeFinal(const FinalizeContext &context, Telemetry *telemetry, const bool &timestamp,
                   const QString &blockchainNote, const QString &packagingWarning)
{
    qWarning() << "Acquisition::Finalize found the acquisition already final; completing its "
                  "remaining steps"
               << context.folder;
    FileInfo *archive = recordedArchive(context);
    if (!archive)
        return false;
    context.acquisition->setArchive(archive);
    removeSources(context, packagingWarning);
    const QString summary = publishedSummary(context);
    if (timestamp && !QFileInfo::exists(summary + ".tsr"))
        stampSummary(summary);
    context.acquisition->setSummary(new FileInfo(QFileInfo(summary), context.acquisition, false));
    if (!QFileInfo::exists(context.folder + BlockChain::RawFileSuffix))
        submitSummary(context, archive, telemetry, timestamp, blockchainNote);
    return true;
}

QString cleanAbsolute(const QString &path)
{
    return QDir::cleanPath(QFileInfo(path).absoluteFilePath());
}

struct CleanupCounts
{
    int removed = 0;
    int failures = 0;
    int unarchived = 0;
};

// The archive's entries relative to the acquisition folder. The strict
// packaging leaves evidence timestamp files out, so only what the archive
// holds may go; false when the archive cannot be listed.
bool listArchive(const QString &archive, QSet<QString> *entries)
{
    Bit7zWrapper wrapper(QString(), nullptr);
    const Bit7zWrapper::FileList list = wrapper.getFileList(archive);
    for (const auto &entry : list)
        entries->insert(QDir::cleanPath(QDir::fromNativeSeparators(entry.first)));
    return !entries->isEmpty();
}

// Every run's cookie and certificate databases with their journal companions.
QStringList protectedFiles(const Storage &storage)
{
    QStringList names;
    for (const QString &database : storage.TimelineDatabasesOfRuns()) {
        const QString path = cleanAbsolute(database);
        names << path << path + "-journal" << path + "-wal" << path + "-shm";
    }
    return names;
}

bool keptByName(const QString &path, const QStringList &protectedNames)
{
    if (protectedNames.contains(path))
        return true;
    for (const QString &suffix : {FileInfo::SummarySuffix, Storage::dbSuffix,
                                  BlockChain::RawFileSuffix}) {
        if (path.endsWith(suffix, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

CleanupCounts removeArchivedFiles(const Storage &storage, const QDir &root,
                                  const CleanupKeep &unarchived)
{
    QStringList files;
    collectFiles(root, QString(), true, isTemporaryDomainPath, files);
    const QStringList protectedNames = protectedFiles(storage);
    CleanupCounts counts;
    for (const QString &file : files) {
        if (keptByName(cleanAbsolute(file), protectedNames))
            continue;
        if (unarchived(file)) {
            qInfo() << "Acquisition cleanup kept a file the archive does not hold" << file;
            ++counts.unarchived;
        } else if (QFile::remove(file)) {
            ++counts.removed;
        } else {
            qWarning() << "Acquisition cleanup could not remove an archived source artifact"
                       << file;
            ++counts.failures;
        }
    }
    return counts;
}

CleanupKeep folderKeep(bool domainDataPresent)
{
    if (!domainDataPresent)
        return CleanupKeep();
    return [](const QString &relative) {
        return relative.compare(QStringLiteral("temp"), Qt::CaseInsensitive) == 0
               || isTemporaryDomainPath(relative);
    };
}

void finishPreserved(QJsonObject audit, const QString &result)
{
    audit.insert(QStringLiteral("result"), result);
    writeActionAudit(QStringLiteral("acquisition_cleanup_finished"), audit);
}

void finishRemoval(QJsonObject audit, const CleanupCounts &counts, const Storage &storage)
{
    audit.insert(QStringLiteral("removedFiles"), counts.removed);
    audit.insert(QStringLiteral("fileFailures"), counts.failures);
    audit.insert(QStringLiteral("unarchivedFilesKept"), counts.unarchived);
    audit.insert(QStringLiteral("networkDirectoryRemaining"),
                 cleanupPathPresent(storage.ArtifactsNetworkDirecotry()));
    audit.insert(QStringLiteral("archivePresent"),
                 cleanupPathPresent(storage.AcquisitionArchive()));
    audit.insert(QStringLiteral("databasePresent"),
                 cleanupPathPresent(storage.AcquisitionDbFile()));
    writeActionAudit(QStringLiteral("acquisition_cleanup_finished"), audit);
}

} // namespace

bool AcquisitionFinalizer::finalize(Acquisition *acquisition, SessionInfo *session,
                                    Storage *storage, Telemetry *telemetry,
                                    const QString &additionalDirectory, bool timestamp,
                                    const QString &blockchainNote, const QString &logo,
                                    const QString &title, const QString &subtitle,
                                    const Acquisition::ArchiveValidationToken *token)
{
    const QString archivePath = storage->AcquisitionArchive();
    const FinalizeContext context{acquisition, session, storage, storage->AcquisitionDirecotry(),
                                  archivePath, QFileInfo(archivePath).absoluteFilePath()};
    removeStaleFinalizationStaging(reportFolder(context), acquisitionName(context));
    if (isAlreadyFinal(context))
        return completeFinal(context, telemetry, timestamp, blockchainNote,
                             token ? token->packagingWarning : QString());
    if (!checkEvidencePackages(context, !(token && token->recoverable)))
        return false;
    Acquisition::ArchiveValidationToken record;
    if (!validatedRecord(context, token, &record))
        return false;
    FileInfo *archive = recordArchive(context, record);
    if (!writeFreshOutputs(context, record, archive, {logo, title, subtitle},
                           additionalDirectory))
        return false;
    if (!tokenMatchesArchive(record, QFileInfo(archivePath)))
        return preserve("Acquisition::Finalize preserved source files because the acquisition "
                        "archive changed after report publication",
                        context);
    removeSources(context, record.packagingWarning);
    const QString summary = publishedSummary(context);
    if (timestamp)
        stampSummary(summary);
    acquisition->setSummary(new FileInfo(QFileInfo(summary), acquisition, false));
    submitSummary(context, archive, telemetry, timestamp, blockchainNote);
    return true;
}

void AcquisitionFinalizer::eraseSources(Storage *storage)
{
    if (!storage || !storage->hasSafeAcquisitionFolder()) {
        qCritical().noquote() << "Acquisition cleanup refused unsafe acquisition folder"
                              << (storage ? storage->AcquisitionDirecotry() : QString());
        return;
    }
    const QDir root(storage->AcquisitionDirecotry());
    QJsonObject audit = identifiersFromPath(root.absolutePath());
    audit.insert(QStringLiteral("origin"), QStringLiteral("program"));
    audit.insert(QStringLiteral("reason"), QStringLiteral("validated_archive_source_cleanup"));
    writeActionAudit(QStringLiteral("acquisition_cleanup_started"), audit);
    if (QFileInfo::exists(root.filePath(acquisitionPackagingErrorsFileName()))) {
        qWarning() << "Acquisition cleanup preserved sources with a packaging issue report"
                   << root.absolutePath();
        finishPreserved(audit, QStringLiteral("preserved_recovery_sources"));
        return;
    }
    QSet<QString> archived;
    if (!listArchive(storage->AcquisitionArchive(), &archived)) {
        qWarning() << "Acquisition cleanup preserved sources because the archive content "
                      "could not be listed"
                   << storage->AcquisitionArchive();
        finishPreserved(audit, QStringLiteral("preserved_unlisted_archive"));
        return;
    }
    const bool domainDataPresent =
        cleanupPathPresent(root.filePath(QStringLiteral("temp/domain")));
    const CleanupKeep unarchived = [&root, &archived](const QString &file) {
        return !archived.contains(QDir::cleanPath(root.relativeFilePath(file)));
    };
    const CleanupCounts counts = removeArchivedFiles(*storage, root, unarchived);
    removeEmptyDirectories(root, QString(), folderKeep(domainDataPresent));
    removeNetworkArtifacts(storage->ArtifactsNetworkDirecotry(), unarchived);
    finishRemoval(audit, counts, *storage);
}
