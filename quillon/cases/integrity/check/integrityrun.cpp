/*
 * Works through one integrity request, from the temporary folder to the finished result. run()
 * builds the shared state, and checkPackages() opens a closed case's package first, because the
 * acquisition archives are then read from its unpacked content; an open case's are read from the
 * case directory. Each acquisition is digested, unpacked and searched for evidence packages before
 * its own hash list is checked, since that check needs the files gathered from the bundles.
 * Findings collect in a Record, which the sink publishes once its package is done. Cancellation is
 * polled between steps, and exceptions end in run() as a finding.
 */
#include "cases/integrity/check/integrityrun.h"

#include "cases/integrity/check/archiveextraction.h"
#include "cases/integrity/check/hashlistcheck.h"
#include "cases/integrity/check/packagedigests.h"
#include "cases/integrity/check/timestampcheck.h"

#include "rulepackage/packagefiles.h"
#include "sevenzip/sevenzipprocess.h"
#include "timestamping/blockchain.h"
#include "timestamping/ts.h"

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

#include <exception>
#include <optional>
#include <stdexcept>

namespace IntegrityCheck {

namespace {

// An id plus one of these suffixes gives a member's name. checkSummary() spells the archive and
// summary endings out itself, so a change here has to be made there too.
const QString ArchiveSuffix = QStringLiteral("-archive.zip");
const QString SummarySuffix = QStringLiteral("-summary.json");
const QString HashListSuffix = QStringLiteral("-hashlist.txt");

// The state one run shares between its steps.
struct Run
{
    // The references point at run()'s arguments and its local sink, so a Run must not outlive that
    // call.
    const Request &request;
    const CancelFlag &cancel;
    const ProgressCallback &progress;
    const LogCallback &log;
    RecordSink &sink;
    // Empty until checkPackages() has located 7-Zip; every extraction comes after that.
    QString program;
    QString folder; // the run's own temporary folder
};

// Throws instead of adding an issue, because without the program no package can be opened; run()
// turns the exception into an "archive-error" record.
QString locateProgram()
{
    QString reason;
    const QString program = SevenZipProcess::locate(&reason);
    if (program.isEmpty())
        throw std::runtime_error(("7-Zip cannot be loaded: " + reason).toStdString());
    return program;
}

// An evidence archive holds its own list; a bundle holds its files, summary
// and an inner archive with the list.
void checkEvidencePackage(const QString &program, const QFileInfo &package,
                          const QString &temporaryFolder, Record &record, const CancelFlag &cancel,
                          const ProgressCallback &progress, EvidenceFiles *evidenceFiles)
{
    HashListMode evidence;
    evidence.evidenceMode = true;
    const QString name = package.fileName();
    // For "E-1-archive.zip" the suffix is chopped off to leave "E-1", so the list looked for is
    // "E-1-hashlist.txt". This form adds nothing to evidenceFiles.
    if (name.endsWith(ArchiveSuffix)) {
        const QString folder = uniqueSubfolder(temporaryFolder);
        if (extract(program, package.filePath(), folder, {}, record, cancel, progress))
            checkHashList(folder, name.chopped(ArchiveSuffix.size()) + HashListSuffix, evidence,
                          record, cancel, progress);
        return;
    }
    // Only the last extension goes: "E-1.zip" gives "E-1", and "E-1.b.zip" gives "E-1.b".
    const QString base = package.completeBaseName();
    const QString bundle = uniqueSubfolder(temporaryFolder);
    if (!extract(program, package.filePath(), bundle, {}, record, cancel, progress))
        return;
    // The keys take the form the acquisition's list uses, such as "Evidences/E-1-summary.json",
    // while the values point into the temporary folder, which therefore has to stay until the
    // acquisition's list has been checked.
    for (const QFileInfo &file :
         QDir(bundle).entryInfoList(QDir::Files | QDir::Hidden | QDir::System))
        evidenceFiles->insert(QStringLiteral("Evidences/") + file.fileName(),
                              file.absoluteFilePath());
    // A mismatch with the summary does not stop the work: the inner archive is still unpacked, so
    // its list can add findings of its own.
    checkSummary(bundle, base, record, cancel, progress);
    const QString inner = uniqueSubfolder(temporaryFolder);
    if (extract(program, QDir(bundle).filePath(base + ArchiveSuffix), inner, {}, record, cancel,
                progress))
        checkHashList(inner, base + HashListSuffix, evidence, record, cancel, progress);
}

// The packaging leaves evidence summaries, receipts and stamps out of the
// acquisition archive and keeps them in the acquisition folder, while the
// acquisition's list still names them: a bundle that holds only its required
// members has them nowhere else. A closed case's folder keeps them too, since
// its package leaves them out as well.
EvidenceFiles keptEvidenceFiles(const QString &acquisitionFolder)
{
    EvidenceFiles kept;
    const QString folder = QDir(acquisitionFolder).filePath(QStringLiteral("Evidences"));
    // A folder reached through a link could lie outside the case, so nothing in it is offered as
    // evidence.
    if (!pathHasNoLinkedAncestor(QFileInfo(folder).absoluteFilePath()))
        return kept;
    for (const QFileInfo &file :
         QDir(folder).entryInfoList(QDir::Files | QDir::Hidden | QDir::System)) {
        const QString name = file.fileName();
        if (isLinkOrJunction(file))
            continue;
        // Only these kinds are offered; any other file in the folder stays out of the lookup, so
        // it cannot stand in for one the archive lacks.
        if (name.endsWith(SummarySuffix, Qt::CaseInsensitive)
            || name.endsWith(BlockChain::RawFileSuffix, Qt::CaseInsensitive)
            || TS::isTimestampArtifactPath(name))
            kept.insert(QStringLiteral("Evidences/") + name, file.absoluteFilePath());
    }
    return kept;
}

// The list the source folder keeps must be the one sealed in the archive; one
// the packaging removed, or a sealed one missing (already a finding), is left.
void checkLooseHashList(const QString &sealed, const QString &acquisitionFolder, Record &record,
                        const CancelFlag &cancel, const ProgressCallback &progress)
{
    const QString name = QFileInfo(sealed).fileName();
    const QFileInfo loose(QDir(acquisitionFolder).filePath(name));
    // exists() follows links and is false for a dangling one, so isSymLink() is asked as well;
    // such a link goes on to checkFile(), which reports it as a missing file.
    if ((!loose.exists() && !loose.isSymLink()) || !QFileInfo(sealed).isFile())
        return;
    const std::optional<Digests> digests = computeDigests(sealed, record, cancel, progress);
    // The sealed copy's size and digests act as the recorded values. The label puts the folder
    // first, as in "A-1/A-1-hashlist.txt", to tell the loose list from the sealed one of the same
    // name.
    if (digests)
        checkFile(loose.filePath(), QFileInfo(sealed).size(), *digests, record, cancel, progress,
                  QDir(acquisitionFolder).dirName() + QLatin1Char('/') + name);
}

// Returns false when either the outer package or the archive inside it cannot be extracted, and
// sets packagesFolder only on success. Mismatches in between are recorded without stopping, so a
// package with findings can still return true.
bool checkCasePackage(Run &run, Record &caseRecord, QString *packagesFolder)
{
    const Request &request = run.request;
    const QString outer = uniqueSubfolder(run.folder);
    if (!extract(run.program, request.caseDirectory + QStringLiteral(".zip"), outer,
                 request.password, caseRecord, run.cancel, run.progress))
        return false;
    const QString archive = QDir(outer).filePath(request.caseId + ArchiveSuffix);
    // The recorded size and digests belong to the archive inside the outer package, not to the
    // outer zip, so they can be compared only after the first extraction.
    checkFile(archive, request.casePackage.size, request.casePackage.hashes, caseRecord,
              run.cancel, run.progress);
    const QString summary = QDir(outer).filePath(request.caseId + SummarySuffix);
    checkSummaryStamp(summary, uniqueSubfolder(run.folder), caseRecord);
    checkSummaryReceipt(QDir(outer).filePath(request.caseId + BlockChain::RawFileSuffix), summary,
                        caseRecord);
    checkSummary(outer, request.caseId, caseRecord, run.cancel, run.progress);
    const QString inner = uniqueSubfolder(run.folder);
    if (!extract(run.program, archive, inner, {}, caseRecord, run.cancel, run.progress))
        return false;
    *packagesFolder = inner;
    return true;
}

// The summary beside an acquisition archive must carry a stamp that
// validates; in an open case the archive is also checked against it.
void checkAcquisitionSummary(Run &run, const QString &packagesFolder, const QString &id,
                             Record &record)
{
    const QString summary = QDir(packagesFolder).filePath(id + SummarySuffix);
    if (!QFileInfo(summary).isFile())
        return;
    // The copy's path is empty unless the stamp validated. Comparing against that copy means the
    // values are read from the file the stamp was validated for, not from the one still in the
    // packages folder.
    const QString copy = checkSummaryStamp(summary, uniqueSubfolder(run.folder), record);
    checkSummaryReceipt(QDir(packagesFolder).filePath(id + BlockChain::RawFileSuffix), summary,
                        record);
    if (!copy.isEmpty() && !run.request.caseClosed)
        checkAgainstSummary(copy, QDir(packagesFolder).filePath(id + ArchiveSuffix), record,
                            run.cancel, run.progress);
}

void checkAcquisitions(Run &run, const QString &packagesFolder,
                       const AcquisitionProgressCallback &acquisitionProgress)
{
    const QList<PackageRecord> &acquisitions = run.request.acquisitions;
    const int count = int(acquisitions.size());
    int completed = 0;
    // The index counts from 1 because it is also the position reported. With three acquisitions,
    // the second is announced as 2 of 3 with 1 completed, then as 2 of 3 with 2 completed.
    for (int i = 1; i <= count && !run.cancel.load(); ++i) {
        const PackageRecord &expected = acquisitions.at(i - 1);
        if (acquisitionProgress)
            acquisitionProgress({expected.id, i, count, completed});
        // A fresh record for each acquisition keeps the state, counters and details of one from
        // running into the next.
        Record record(expected.id, run.log);
        checkAcquisitionPackage(run.program,
                                QDir(packagesFolder).filePath(expected.id + ArchiveSuffix),
                                expected, run.folder, record, run.cancel, run.progress,
                                QDir(run.request.caseDirectory).filePath(expected.id));
        checkAcquisitionSummary(run, packagesFolder, expected.id, record);
        // publish() returns false after a cancellation, although the record is still delivered, so
        // a package cut short is not counted as completed.
        if (run.sink.publish(record)) {
            completed = i;
            if (acquisitionProgress)
                acquisitionProgress({expected.id, i, count, completed});
        }
    }
}

void checkPackages(Run &run, const AcquisitionProgressCallback &acquisitionProgress)
{
    const Request &request = run.request;
    run.program = locateProgram();
    Record caseRecord(request.caseId, run.log);
    QString packagesFolder = request.caseDirectory;
    // Stays true for an open case, which has no outer package to unpack.
    bool ok = true;
    if (request.caseClosed)
        ok = checkCasePackage(run, caseRecord, &packagesFolder);
    if (request.checkCasePackage && ok) {
        checkHashList(packagesFolder, request.caseId + HashListSuffix, {}, caseRecord, run.cancel,
                      run.progress);
    }
    // When the case package was not asked for, its record appears only if it failed to open or has
    // a finding. It goes out before the acquisition records.
    if (request.checkCasePackage || !ok || caseRecord.state != Verified)
        run.sink.publish(caseRecord);
    // After a failed extraction packagesFolder still names the case directory, not unpacked
    // content, so the acquisitions are skipped.
    if (ok)
        checkAcquisitions(run, packagesFolder, acquisitionProgress);
}

// Reports a failure that belongs to no single package, under the case's id. The level is
// Incomplete because the check could not be carried out, which says nothing about the data.
void publishCaseFinding(RecordSink &sink, const Request &request, const LogCallback &log,
                        const QString &code, const QString &path, const QString &message)
{
    Record record(request.caseId, log);
    record.addIssue(Incomplete, code, path, message);
    sink.publish(record);
}

} // namespace

void checkAcquisitionPackage(const QString &program, const QString &archive,
                             const PackageRecord &expected, const QString &temporaryFolder,
                             Record &record, const CancelFlag &cancel,
                             const ProgressCallback &progress, const QString &acquisitionFolder)
{
    // A wrong size or digest is recorded, yet extraction goes on, so the list can show which files
    // inside differ.
    checkFile(archive, expected.size, expected.hashes, record, cancel, progress);
    const QString root = uniqueSubfolder(temporaryFolder);
    if (!extract(program, archive, root, {}, record, cancel, progress))
        return;
    // A bundle's own copy replaces the one kept beside the archive.
    EvidenceFiles evidenceFiles =
        acquisitionFolder.isEmpty() ? EvidenceFiles() : keptEvidenceFiles(acquisitionFolder);
    const QFileInfoList packages = QDir(QDir(root).filePath(QStringLiteral("Evidences")))
                                       .entryInfoList({QStringLiteral("E-*.zip")},
                                                      QDir::Files | QDir::Hidden | QDir::System,
                                                      QDir::NoSort);
    for (const QFileInfo &package : packages) {
        // Leaves before the list check below, which would otherwise run with only some of the
        // bundles' files gathered.
        if (cancel.load())
            return;
        checkEvidencePackage(program, package, temporaryFolder, record, cancel, progress,
                             &evidenceFiles);
    }
    // Comes last because evidenceFiles has to hold the content of every bundle before the
    // acquisition's list is read.
    HashListMode acquisition;
    acquisition.reportUnrecorded = true;
    acquisition.looseFolder = acquisitionFolder;
    const QString list = expected.id + HashListSuffix;
    checkHashList(root, list, acquisition, record, cancel, progress, evidenceFiles);
    if (!acquisitionFolder.isEmpty())
        checkLooseHashList(QDir(root).filePath(list), acquisitionFolder, record, cancel, progress);
}

Result run(const Request &request, const CancelFlag &cancel, const ProgressCallback &progress,
           const LogCallback &log, const AcquisitionProgressCallback &acquisitionProgress,
           const RecordCallback &recordCallback)
{
    Result result;
    RecordSink sink(cancel, recordCallback, &result);
    // Announces the total with an empty id and position 0 before any work, so a receiver must
    // expect a call that names no acquisition.
    if (acquisitionProgress)
        acquisitionProgress({QString(), 0, int(request.acquisitions.size()), 0});
    const QString parent = request.tempDirectory;
    // The link test stands before mkpath() so that no folder is created through a link.
    if (!pathHasNoLinkedAncestor(QFileInfo(parent).absoluteFilePath()) || !QDir().mkpath(parent)) {
        publishCaseFinding(sink, request, log, QStringLiteral("write-error"), parent, QString());
        return result;
    }
    QTemporaryDir folder(QDir(parent).filePath(QStringLiteral("integrity-XXXXXX")));
    // Removal is done by hand at the end, because the destructor could not report that it failed.
    folder.setAutoRemove(false);
    if (!folder.isValid()) {
        publishCaseFinding(sink, request, log, QStringLiteral("write-error"), parent, QString());
        return result;
    }
    Run state{request, cancel, progress, log, sink, QString(), folder.path()};
    // Records published before an exception stay in the result, and the removal below still runs
    // because it stands outside the try block.
    try {
        checkPackages(state, acquisitionProgress);
    } catch (const std::exception &e) {
        publishCaseFinding(sink, request, log, QStringLiteral("archive-error"), QString(),
                           QString::fromLocal8Bit(e.what()));
    } catch (...) {
        publishCaseFinding(sink, request, log, QStringLiteral("archive-error"), QString(),
                           QStringLiteral("Unknown exception"));
    }
    result.cancelled = cancel.load();
    // A folder that cannot be removed is not a finding; its path is handed back so the caller
    // knows what remains on disk.
    if (!folder.remove())
        result.leftoverTemporaryDirectory = folder.path();
    return result;
}

} // namespace IntegrityCheck
