/*
 * Turns an acquisition folder into a published archive and, separately, lists a folder's files
 * with their hashes. An archive is built under a temporary name, moved to its final name while the
 * previous one is kept as a backup, then tested and optionally hashed and copied; the backup is
 * dropped only after that. ArchiveRun carries the publication records, file identities and digests
 * through these steps, and its fail method rolls the publication back. The hash list goes through
 * a save file that is committed only after writing succeeded. Both jobs refuse an acquisition that
 * already has a summary file.
 */
#include "packaging/acquisitionpackager.h"

#include "archive/bit7zwrapper.h"
#include "foundation/checkedsavefile.h"
#include "foundation/filedigests.h"
#include "foundation/orderedparallelwork.h"
#include "foundation/timestamp.h"
#include "session/actionaudit.h"
#include "archive/archiverecoveryreport.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "packaging/archivepublication.h"
#include "packaging/fileidentity.h"
#include "packaging/finalization/finalizationstaging.h"
#include "packaging/packagingfiles.h"
#include "packaging/packagingleftovers.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"
#include "timestamping/ts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QJsonObject>
#include <QJsonValue>
#include <QTextStream>
#include <QUuid>


namespace {

const QString mainLabel = QStringLiteral("Acquisition archive");
const QString copyLabel = QStringLiteral("Acquisition archive copy");
const QString origin = QStringLiteral("program");

QString freshUuid()
{
    return QUuid::createUuid().toString(QUuid::WithoutBraces);
}

QString tr(const char *text)
{
    return QCoreApplication::translate("Acquisition", text);
}

// The evidence folder as Bit7zWrapper names it, with a trailing "/"; empty when
// the relative path could reach outside the acquisition folder.
QString evidenceRootAlias(const QString &folder)
{
    // For folder /c/acq and an evidences directory named x this yields x, returned as x/. The
    // trailing slash matters to entryFilter, whose prefix test would otherwise also match a
    // sibling such as x2.
    const QString evidences = folder + QLatin1Char('/') + Storage::evidencesDir;
    QString alias = QDir(folder).relativeFilePath(evidences);
    alias = QDir::cleanPath(alias.replace(QLatin1Char('\\'), QLatin1Char('/')));
    if (alias.isEmpty() || alias == QLatin1String(".") || alias == QLatin1String("..")
        || alias.startsWith(QLatin1String("../")) || !QDir::isRelativePath(alias)) {
        qCritical() << "Acquisition archive creation stopped because the evidence root alias is "
                       "unsafe"
                    << alias;
        return QString();
    }
    return alias + QLatin1Char('/');
}

// A hash list that could not be written is left out rather than archived half-made.
QString excludedHashList(const Storage *storage, const ArchiveRecoveryReport *report)
{
    if (!report)
        return QString();
    for (const QJsonValue &issue : report->issues) {
        const QString stage = issue.toObject().value(QLatin1String("stage")).toString();
        // One matching issue is enough. The path is made relative to the acquisition folder
        // because entryFilter compares it with entry names.
        if (stage == QLatin1String("hash-list"))
            return QDir(storage->AcquisitionDirecotry())
                .relativeFilePath(storage->AcquisitionTreeFile());
    }
    return QString();
}

bool isSummaryOrTimestamp(const QString &entry)
{
    return entry.endsWith(FileInfo::SummarySuffix, Qt::CaseInsensitive)
           || entry.endsWith(BlockChain::RawFileSuffix, Qt::CaseInsensitive)
           || TS::isTimestampArtifactPath(entry);
}

// Temporary data and the leftovers of killed writers are never packaged.
bool isUnpackaged(const QDir &folder, const QString &entry)
{
    return isTemporaryDomainPath(entry) || isPackagingLeftover(folder, entry);
}

Bit7zWrapper::EntryFilter entryFilter(const QString &folder, const QString &evidenceRoot,
                                      const QString &excluded, bool strict)
{
    return [root = QDir(folder), evidenceRoot, excluded, strict](const QString &entry) {
        if (isUnpackaged(root, entry))
            return true;
        // Case-sensitive: a name differing in case is another file.
        if (!excluded.isEmpty() && entry == excluded)
            return true;
        // Strict mode alone drops summaries and timestamp files, and only below the evidence root.
        // With a report they are not dropped by this test.
        return strict && entry.startsWith(evidenceRoot, Qt::CaseInsensitive)
               && isSummaryOrTimestamp(entry);
    };
}

void removeCandidate(const QString &candidate, const char *reason)
{
    removeStorageArtifact(candidate, QString::fromLatin1(reason), false, origin);
}

// Candidates of a run that was killed are never published; they only take space.
void removeStaleCandidates(const QString &archive)
{
    // For acq.zip this matches acq.zip.creating-* in the same folder. It must run before the
    // current run writes its own candidate, whose name has the same form.
    const QFileInfo target(archive);
    const QString pattern = target.fileName() + QStringLiteral(".creating-*");
    for (const QString &name :
         target.dir().entryList({pattern}, QDir::Files | QDir::Hidden | QDir::System))
        removeCandidate(target.dir().filePath(name), "stale_acquisition_archive_candidate_cleanup");
}

// Refuses a folder that could lie outside its case folder, and a finalised acquisition:
// its sources may already be gone, so a new archive would hold less than the validated
// one it replaces. Puts back the previous archive of a run killed while publishing.
bool refusesToPack(Storage *storage)
{
    // True means refuse. The order counts: later checks use storage, and the last two delete or
    // rename files at places taken from it, so the folder has to be accepted first.
    if (!storage) {
        qCritical() << "Acquisition::CreateArchive has no storage";
        return true;
    }
    if (!storage->hasSafeAcquisitionFolder()) {
        qCritical().noquote() << "Acquisition::CreateArchive refused unsafe acquisition folder"
                              << storage->AcquisitionDirecotry();
        return true;
    }
    if (QFileInfo::exists(storage->AcquisitionDirecotry() + FileInfo::SummarySuffix)) {
        qCritical().noquote() << "Acquisition::CreateArchive refused: the acquisition is "
                                 "finalised and its validated archive is kept"
                              << storage->AcquisitionArchive();
        // A run killed just after publishing left its staging folder; nothing will use it.
        const QFileInfo folder(storage->AcquisitionDirecotry());
        removeStaleFinalizationStaging(QFileInfo(storage->AcquisitionReport("pdf")).absolutePath(),
                                       folder.fileName());
        return true;
    }
    // Succeeds when the archive is in place or no backup exists. If a backup cannot be put back,
    // packing is refused; otherwise a later successful run would clear that backup away as stale.
    return !restoreInterruptedPublication(storage->AcquisitionArchive(), mainLabel);
}

// Writes the candidate archive; false leaves no candidate behind.
bool writeCandidate(const QString &folder, const QString &candidate,
                    const Acquisition::ArchiveProgress &progress,
                    const Bit7zWrapper::EntryFilter &filter, ArchiveRecoveryReport *report)
{
    Bit7zWrapper wrapper(QString(), nullptr);
    const bool written =
        report ? wrapper.compressDirectoryRecoverable(folder, candidate, report, QString(),
                                                      progress, filter)
               : wrapper.compressDirectory(folder, candidate, QString(), progress, filter);
    // The wrapper's result alone does not decide: the candidate must also be a regular, non-empty
    // file and not a link, as publishCandidates demands too.
    const QFileInfo output(candidate);
    if (written && output.isFile() && !output.isSymLink() && output.size() > 0)
        return true;
    removeCandidate(candidate, "invalid_acquisition_archive_candidate_cleanup");
    return false;
}

// The state of one CreateArchive run between publication and commit.
struct ArchiveRun
{
    QString archive;
    // Records of what was moved, needed to undo it. An empty copied means there is no extra copy
    // to roll back or commit.
    PublicationRecord published;
    PublicationRecord copied;
    // validated is taken before the archive is tested and hashed, stable afterwards; the copy
    // checks and the token use stable.
    FileIdentity validated;
    FileIdentity stable;
    FileDigests::Result digests;
    QString copyWarning;

    // Undoes the copy and then the main archive, in reverse order of publication, and returns
    // false so callers can return its result directly. It must not be used once the backups are
    // discarded, as nothing would be left to restore.
    bool fail(const char *message)
    {
        qCritical().noquote() << message << archive;
        if (!copied.isEmpty())
            rollbackPublication(copied, copyLabel);
        rollbackPublication(published, mainLabel);
        return false;
    }
};

QString copyFailure(const char *text, const QString &destination)
{
    return tr(text).arg(QDir::toNativeSeparators(destination));
}

// Canonical paths also reveal a link or another route to the same file. A missing file has an
// empty canonical path; the emptiness check keeps two missing files from counting as one.
bool sameTarget(const QFileInfo &archive, const QFileInfo &destination)
{
    const QString archiveCanonical = archive.canonicalFilePath();
    const QString destinationCanonical = destination.canonicalFilePath();
    return QDir::cleanPath(archive.absoluteFilePath())
               == QDir::cleanPath(destination.absoluteFilePath())
           || (!archiveCanonical.isEmpty() && archiveCanonical == destinationCanonical);
}

// Compares the size first, which spares hashing an obviously wrong copy, then the SHA2-256 read
// back from the destination. The closing identity check covers changes made while the copy was
// being hashed.
bool copyVerified(const QString &destination, const ArchiveRun &run)
{
    const FileIdentity copy = captureFileIdentity(QFileInfo(destination));
    if (!copy.valid || copy.size != run.stable.size)
        return false;
    const FileDigests::Result digests = computeArchiveDigests(destination);
    return digests.ok && digests.sha2_256 == run.digests.sha2_256
           && sameFileIdentity(QFileInfo(destination), copy);
}

// Places a verified copy of the archive in directory; the warning, empty on success.
QString copyArchiveToAdditionalDirectory(const QString &directory, ArchiveRun &run)
{
    if (!QFileInfo(directory).isDir())
        return copyFailure("The additional acquisition copy directory is unavailable: %1",
                           directory);
    const QString destination = directory + QLatin1Char('/') + QFileInfo(run.archive).fileName();
    // When the directory already holds this very archive there is nothing to copy, and going on
    // would make publishCandidates move the archive itself aside. The empty result counts as
    // success and run.copied stays empty.
    if (sameTarget(QFileInfo(run.archive), QFileInfo(destination)))
        return QString();
    // Written in the destination's own directory, so publishing is a rename there and a partly
    // written copy does not bear the final name.
    const QString candidate = destination + QStringLiteral(".copying-") + freshUuid();
    if (!QFile::copy(run.archive, candidate)) {
        removeCandidate(candidate, "invalid_acquisition_copy_candidate_cleanup");
        return copyFailure("The additional acquisition copy could not be written: %1",
                           destination);
    }
    if (!publishCandidates({{candidate, destination}}, copyLabel, &run.copied, true)) {
        removeCandidate(candidate, "unpublished_acquisition_copy_candidate_cleanup");
        return copyFailure("The additional acquisition copy could not be published: %1",
                           destination);
    }
    if (copyVerified(destination, run))
        return QString();
    const bool restored = rollbackPublication(run.copied, copyLabel);
    // Left filled, the record would make completeArchive commit it and delete the backup, which
    // after a failed restore is the only previous copy.
    run.copied.clear();
    QString warning = copyFailure(
        "The additional acquisition copy failed integrity validation: %1", destination);
    if (!restored)
        warning += tr(" Its previous copy could not be fully restored; check the destination and "
                      "its .replaced-* backup files.");
    return warning;
}

// Expects the new archive at its final path with the previous one set aside, so each failure goes
// through run.fail. Digests take another read of the whole archive and are skipped unless a token
// or a copy needs them.
bool validatePublished(ArchiveRun &run, bool needDigests)
{
    run.validated = captureFileIdentity(QFileInfo(run.archive));
    if (!run.validated.valid || !Bit7zWrapper(QString(), nullptr).testArchive(run.archive, {}))
        return run.fail("Acquisition archive failed validation; previous output was restored");
    if (needDigests) {
        run.digests = computeArchiveDigests(run.archive);
        if (!run.digests.ok)
            return run.fail("Acquisition archive hashes could not be calculated; previous "
                            "output was restored");
    }
    // Taken after the reads; the file is then checked against the identity from before them, so a
    // change during the test or the hashing fails the run.
    run.stable = captureFileIdentity(QFileInfo(run.archive));
    if (!sameFileIdentity(QFileInfo(run.archive), run.validated))
        return run.fail("Acquisition archive changed during validation; previous output was "
                        "restored");
    return true;
}

Acquisition::ArchiveValidationToken filledToken(const ArchiveRun &run,
                                                const ArchiveRecoveryReport *report)
{
    Acquisition::ArchiveValidationToken token;
    token.valid = true;
    token.absolutePath = run.stable.absolutePath;
    token.canonicalPath = run.stable.canonicalPath;
    token.size = run.stable.size;
    token.modified = run.stable.modified;
    token.metadataChanged = run.stable.metadataChanged;
    token.birth = run.stable.birth;
    token.md5 = run.digests.md5;
    token.sha3_256 = run.digests.sha3_256;
    token.sha2_256 = run.digests.sha2_256;
    token.additionalCopyWarning = run.copyWarning;
    // Having a report marks the token recoverable even if nothing was recorded; the warning text
    // needs actual entries.
    token.recoverable = report != nullptr;
    if (report && report->hasEntries())
        token.packagingWarning =
            tr("The acquisition was archived with packaging warnings. See %1 inside the ZIP for "
               "affected files, reasons and previous attempts. Original source files were "
               "retained for recovery.")
                .arg(acquisitionPackagingErrorsFileName());
    return token;
}

// Steps after the publication: validation, optional copy, token and commit.
bool completeArchive(ArchiveRun &run, Acquisition::ArchiveValidationToken *token,
                     const QString &additionalDirectory, const ArchiveRecoveryReport *report)
{
    if (!validatePublished(run, token || !additionalDirectory.isEmpty()))
        return false;
    // A failed copy is logged and passed on through the token's additionalCopyWarning; it does not
    // undo the archive.
    if (!additionalDirectory.isEmpty()) {
        run.copyWarning = copyArchiveToAdditionalDirectory(additionalDirectory, run);
        if (!run.copyWarning.isEmpty())
            qWarning().noquote() << "Continuing with the validated local acquisition archive "
                                    "despite an additional-copy failure:"
                                 << run.copyWarning;
    }
    // Checked again because the copy step ran in between; a token must not describe a file that
    // has changed since it was hashed.
    if (!sameFileIdentity(QFileInfo(run.archive), run.stable))
        return run.fail("Acquisition archive changed while its verified copy was created");
    if (token && (run.digests.md5.isEmpty() || run.digests.sha3_256.isEmpty()
                  || run.digests.sha2_256.isEmpty()))
        return run.fail("Acquisition archive hashes are incomplete; previous output was "
                        "restored");
    // The last failure exit lies above. From here on backups are deleted, so nothing can be rolled
    // back, and a backup that cannot be removed only gives a warning.
    const Acquisition::ArchiveValidationToken filled = filledToken(run, report);
    // Only a validated archive (or verified copy) may replace what earlier runs left.
    if (!run.copied.isEmpty()) {
        discardPublicationBackups(run.copied, copyLabel);
        removeStalePublicationBackups(run.copied.constFirst().destination, copyLabel);
    }
    discardPublicationBackups(run.published, mainLabel);
    removeStalePublicationBackups(run.archive, mainLabel);
    // Written last, so the caller sees a filled token only when the run is committed.
    if (token)
        *token = filled;
    return true;
}

const QString timeFormat = QStringLiteral("yyyy-MM-dd HH:mm:ss.zzz");
const QString lineEnd = QStringLiteral("\n");

// These eight columns must keep the order of the fields in hashLine, which joins its values by
// position.
const QStringList header = {
    QStringLiteral("Full Path & Filename"),
    QStringLiteral("Created Time UTC"),
    QStringLiteral("Last Modified Time UTC"),
    QStringLiteral("File Size Bytes"),
    QStringLiteral("Acquisition Hash Timestamp UTC"),
    QStringLiteral("SHA2-256 At The Time Of Acquisition (from DB)"),
    QStringLiteral("SHA3-256 At The Time Of Acquisition (from DB)"),
    QStringLiteral("MD5 At The Time Of Acquisition (from DB)"),
};

// The listed files, without the list itself and, with a report, without the
// report's local copy, which both change after the list is written.
QStringList listedFiles(const QString &path, const QDir &folder, bool recursive,
                        bool withReport)
{
    QStringList files;
    collectFiles(folder, QString(), recursive,
                 [&folder](const QString &entry) { return isUnpackaged(folder, entry); }, files);
    const QString self = QDir::cleanPath(QFileInfo(path).absoluteFilePath());
    const QString report = folder.absoluteFilePath(acquisitionPackagingErrorsFileName());
    // Both sides are cleaned absolute paths, as the comparison is by text. The local report file
    // is dropped only when a report is in use; otherwise one found on disk is listed like other
    // files.
    files.removeIf([&](const QString &file) {
        const QString clean = QDir::cleanPath(file);
        return clean == self || (withReport && clean == report);
    });
    return files;
}

// Only the leading folder is cut: the same text deeper in the path is a real
// part of the file's name.
QString listedName(const QString &file, const QString &folderPath)
{
    // With folder /c/acq the file /c/acq/a/b.txt is listed as /a/b.txt, leading slash kept. The
    // slash in the test stops /c/acq2/b.txt from matching, and such a file keeps its full path.
    // For the root folder / the prefix becomes empty, so /b.txt stays /b.txt.
    const QString prefix =
        folderPath.endsWith(QLatin1Char('/')) ? folderPath.chopped(1) : folderPath;
    return file.startsWith(prefix + QLatin1Char('/')) ? file.mid(prefix.size()) : file;
}

// Missing hashes give empty cells rather than fewer fields, so the line keeps its eight columns.
QString hashLine(const QFileInfo &file, const QString &folderPath, const HashInfo &hashes)
{
    return QStringList{
        listedName(file.absoluteFilePath(), folderPath),
        FileInfo::creationTimeUTC(file).toString(timeFormat),
        file.fileTime(QFileDevice::FileModificationTime).toUTC().toString(timeFormat),
        QString::number(file.size()),
        TimeStamp::ForGUI(QDateTime::currentDateTimeUtc()),
        hashes.sha2_256(),
        hashes.sha3_256(),
        hashes.md5(),
    }.join(QLatin1Char('\t'));
}

void reportUnhashed(ArchiveRecoveryReport *report, const QFileInfo &file)
{
    report->addIssue(
        QStringLiteral("hashing"), file.absoluteFilePath(),
        QStringLiteral("File could not be read completely; no file hash was produced."),
        QStringLiteral("hash-unavailable"));
}

// The files are hashed on every core; their lines are still written one by one in list
// order, each with the time it is written. False only when a hashing task failed.
bool writeLines(QTextStream &out, const QStringList &files, const QString &folderPath,
                const Acquisition::HashListProgress &progress, ArchiveRecoveryReport *report)
{
    const qint64 count = files.size();
    const auto hash = [&](qsizetype i) { return FileDigests::ofFile(files.at(i)); };
    const auto write = [&](qsizetype i, const FileDigests::Result &digests) {
        // Follows the index of the file about to be written: four files give 0, 25, 50 and 75, so
        // 100 is not reported from here.
        if (progress)
            progress(int(i * 100 / count));
        const QFileInfo file(files.at(i));
        HashInfo hashes;
        hashes.load(digests);
        // An empty SHA2-256 stands for a file that could not be hashed. Its line is still written
        // and the function still returns true, so one unreadable file does not stop the list.
        if (report && hashes.sha2_256().isEmpty())
            reportUnhashed(report, file);
        out << hashLine(file, folderPath, hashes) << lineEnd;
        return true;
    };
    return OrderedParallelWork().runWithResults<FileDigests::Result>(count, hash, write);
}

// A finalised acquisition's list lies in its archive; its folder may already be
// cleaned, so a new list would describe less than the archive holds.
bool refusesFinalisedAcquisition(const QString &path, const QDir &folder)
{
    // The name test limits the refusal to acquisition folders; lists for other folders go ahead
    // even with such a summary beside them.
    if (!folder.dirName().startsWith(Acquisition::Prefix)
        || !QFileInfo::exists(folder.absolutePath() + FileInfo::SummarySuffix))
        return false;
    qCritical() << "Acquisition::CreateHashList refused: the acquisition is finalised and its "
                   "archived hash list is kept"
                << path;
    return true;
}

} // namespace

bool AcquisitionPackager::createArchive(Storage *storage,
                                        const Acquisition::ArchiveProgress &progress,
                                        Acquisition::ArchiveValidationToken *token,
                                        const QString &additionalDirectory,
                                        ArchiveRecoveryReport *report)
{
    // Reset before the first check, so each failing path leaves the caller with a default token
    // instead of one from an earlier run.
    if (token)
        *token = Acquisition::ArchiveValidationToken();
    if (refusesToPack(storage))
        return false;
    const QString folder = storage->AcquisitionDirecotry();
    const QString evidenceRoot = evidenceRootAlias(folder);
    if (evidenceRoot.isEmpty())
        return false;
    // Packaging runs once the browser has ended: no writer of the folder is left.
    removePackagingLeftovers(QDir(folder));
    const auto filter =
        entryFilter(folder, evidenceRoot, excludedHashList(storage, report), !report);
    ArchiveRun run;
    run.archive = storage->AcquisitionArchive();
    removeStaleCandidates(run.archive);
    // Placed beside the archive so that publishing is a rename in one folder. The fresh identifier
    // keeps the name unique, and the fixed part lets a later run find it if this one is killed.
    const QString candidate = run.archive + QStringLiteral(".creating-") + freshUuid();
    if (!writeCandidate(folder, candidate, progress, filter, report))
        return false;
    // On failure publishCandidates has already tried to put the old archive back, but the
    // candidate may still lie there, so it is removed here.
    if (!publishCandidates({{candidate, run.archive}}, mainLabel, &run.published, false)) {
        qCritical().noquote()
            << "Acquisition archive could not be published; existing output was preserved"
            << run.archive;
        removeCandidate(candidate, "unpublished_acquisition_archive_candidate_cleanup");
        return false;
    }
    // The new archive is in place but not yet final: this call either commits it or rolls it back.
    return completeArchive(run, token, additionalDirectory, report);
}

bool AcquisitionPackager::createHashList(const QString &path, bool recursive,
                                         const Acquisition::HashListProgress &progress,
                                         ArchiveRecoveryReport *report)
{
    const QDir folder = QFileInfo(path).dir();
    if (refusesFinalisedAcquisition(path, folder))
        return false;
    removePackagingLeftovers(folder);
    // Collected after the leftovers are gone and before the output is opened, so whatever opening
    // the output creates is not listed.
    const QStringList files = listedFiles(path, folder, recursive, report != nullptr);
    CheckedSaveFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Text)) {
        qCritical() << "Acquisition::CreateHashList could not open output" << path
                    << file.errorString();
        return false;
    }
    QTextStream out(&file);
    out << header.join(QLatin1Char('\t')) << lineEnd;
    const bool hashed =
        writeLines(out, files, QDir::cleanPath(folder.absolutePath()), progress, report);
    // QTextStream buffers its text, so an error in the last part shows up only after the flush;
    // checking earlier could let a cut-off list be committed.
    out.flush();
    if (!hashed || out.status() != QTextStream::Ok || file.error() != QFileDevice::NoError) {
        qCritical() << "Acquisition::CreateHashList could not write output" << path
                    << file.errorString();
        file.cancelWriting();
        return false;
    }
    if (!file.commit()) {
        qCritical() << "Acquisition::CreateHashList could not publish output" << path
                    << file.errorString();
        return false;
    }
    return true;
}
