/*
 * Turns the evidence directory into a recorded archive with its reports and summary. The stages
 * run in a fixed order and stop at the first failure: hash list, archive, archive record, reports,
 * archive summary. They pass results on through the FinalizationRun: the archive's description
 * goes into both reports and the summary, and the service report's outcome decides what is
 * recorded and which files are required members. A service report that is not made does not by
 * itself end the run.
 */
#include "archivestages.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/finalizationrun.h"

#include "evidence/output/evidencearchivepublication.h"
#include "evidence/output/evidenceoutputchecks.h"
#include "custody/chain/eventhandover.h"
#include "process/startup/configuration.h"

#include "archive/bit7zwrapper.h"
#include "database/evidencefile.h"
#include "foundation/digestedfiles.h"
#include "foundation/filedigests.h"
#include "evidencereport/localevidencereport.h"
#include "report/report.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("AcquisitionEvidence", text);
}

const QString Pdf = QStringLiteral("pdf");
const QString Json = QStringLiteral("json");

// What it reads for the list also gives the archive its entries' CRCs.
bool writeHashList(FinalizationRun &run, DigestedFiles *taken)
{
    run.setBusyText(tr("Hashing..."));
    // taken receives what was read for the list; the compression step needs it, so the list must
    // come first.
    if (!run.evidence()->CreateHashList(*run.storage(), taken)) {
        run.fail(QStringLiteral("Evidence finalization stopped because the integrity list could "
                                "not be written. Existing evidence artifacts were preserved."),
                 tr("Integrity list failed. Existing evidence artifacts were preserved."));
        return false;
    }
    run.logStageTime(QStringLiteral("CreateHashList Time "));
    return true;
}

// The archive's digests are taken as it is written, so that its record does
// not read it again.
bool compressEvidenceDirectory(FinalizationRun &run, const DigestedFiles &taken,
                               FileDigests::Result *digests)
{
    run.setBusyText(tr("Compressing"));
    // Kept in the run rather than in a local: the build step compresses with it and the
    // publication is handed the same wrapper.
    run.archiver = std::make_unique<Bit7zWrapper>(QString());
    const QString directory = run.storage()->EvidenceDirectory();
    // Built under a name of its own, tested, then moved into place by one
    // rename that never replaces anything.
    const ArchiveBuild build = [&run, &directory, &taken, digests](const QString &candidate) {
        // The candidate path, not the final archive path, is written here. The captured references
        // hold because the build is used within this function.
        return run.archiver->compressDirectoryDigested(directory, candidate,
                                                       run.compressionProgress(), digests, taken);
    };
    if (!buildAndPublishArchive(run.storage()->EvidenceArchive(), run.archiver.get(), build)) {
        run.fail(QStringLiteral("Evidence directory compression failed; original evidence was "
                                "preserved: %1")
                     .arg(directory),
                 tr("Compression failed. Original evidence was preserved."));
        return false;
    }
    run.logStageTime(QStringLiteral("Compress Time "));
    return true;
}

// What both reports and the archive summary describe: the working archive,
// with the hashes its evidence record computed.
std::unique_ptr<FileInfo> describeArchive(const FileInfo &recorded)
{
    // A copy owned by the run, so the later stages do not depend on the EvidenceFile made for the
    // record.
    auto info = std::make_unique<FileInfo>();
    info->setSize(recorded.size());
    info->setBirthTimeUTC(recorded.birthTimeUTC());
    info->setFilePath(recorded.filePath());
    info->hashInfo()->setMd5(recorded.hashInfo()->md5());
    info->hashInfo()->setSha2_256(recorded.hashInfo()->sha2_256());
    info->hashInfo()->setSha3_256(recorded.hashInfo()->sha3_256());
    return info;
}

bool recordArchive(FinalizationRun &run, const FileDigests::Result &digests)
{
    run.setBusyText(tr("Creating\nReport..."));
    EvidenceFile *file = nullptr;
    // Digests that did not complete are passed on as null. The file pointer starts null and is
    // read only after the recording succeeded.
    if (!run.recordEvidenceFile(run.storage()->EvidenceArchive(), Enums::EvidenceType::Archive,
                                tr("Evidence archive saved"), QStringLiteral("evidence archive"),
                                &file, std::nullopt, digests.ok ? &digests : nullptr))
        return false;
    run.archiveInfo = describeArchive(*file->fileInfo());
    return true;
}

// A pair of report files, each registered as a summary of the evidence.
bool recordReportPair(FinalizationRun &run, const QStringList &paths,
                      const QStringList &descriptions, const QStringList &labels)
{
    // The lists run in parallel: entry 0 is the PDF, entry 1 the JSON, and all three must have the
    // same length. If the PDF is not recorded, the JSON is not tried.
    for (qsizetype i = 0; i < paths.size(); ++i) {
        if (!run.recordEvidenceFile(paths.at(i), Enums::EvidenceType::Summary,
                                    descriptions.at(i), labels.at(i)))
            return false;
    }
    return true;
}

// A request text without its report would pass for half a report.
void discardUnansweredRequest(const QString &json)
{
    // A missing file needs no removal and gives no warning; a failed removal is logged and does
    // not stop the run.
    if (QFileInfo::exists(json) && !QFile::remove(json))
        qWarning().noquote() << "Redacted evidence report request could not be removed" << json;
}

// The redacted report is optional: a service that is not configured,
// refuses or fails leaves the evidence sealed without it. It is asked for
// before the local report is made, so that the local report says so.
void requestServiceReport(FinalizationRun &run)
{
    const QString pdf = run.storage()->EvidenceReportFullFilePath(Pdf);
    const QString json = run.storage()->EvidenceReportFullFilePath(Json);
    QString reason;
    // The result is stored in the run because later steps ask for it: the custody record, the
    // report named in the summary and the list of required members.
    run.serviceReportMade = run.report()->CreateCloudEvidenceReport(
        pdf, json, run.context().type, run.archiveInfo.get(),
        run.configuration()->saveEachEvidenceReportOnline, run.context().comment, &reason);
    // Logged before the outcome is tested, so refused requests are timed as well.
    run.logStageTime(QStringLiteral("CreateLocal/CloudEvidenceReport Time "));
    if (run.serviceReportMade)
        return;
    discardUnansweredRequest(json);
    // A reason of " timeout " gives the note "Redacted evidence report not made: timeout". The
    // note goes into the local report, the log and the custody event.
    run.serviceReportNote = tr("Redacted evidence report not made: %1").arg(reason.trimmed());
    qWarning().noquote() << run.serviceReportNote;
}

bool createLocalReport(FinalizationRun &run, const QString &pdf, const QString &json)
{
    const FinalizationContext &context = run.context();
    const Configuration &configuration = *run.configuration();
    LocalEvidenceReport::Input input;
    input.type = context.type;
    input.archive = run.archiveInfo.get();
    input.saveInCloud = configuration.saveEachEvidenceReportOnline;
    input.socialMetadata = run.socialRecords;
    input.comment = context.comment;
    // An investigator is optional; without one the input keeps its default.
    if (context.investigator)
        input.investigator = *context.investigator;
    // Set only when the service report was not made, so the local report mentions the service only
    // in that case.
    if (!run.serviceReportNote.isEmpty())
        input.notes << run.serviceReportNote;
    const bool created =
        LocalEvidenceReport(*run.report(), run.storage().data(), run.session().data())
            .create(pdf, json, input, configuration.evidenceReportCustomization);
    // The files are looked for only if create reported success, and the JSON only if the PDF is
    // there.
    return created && requireCreatedEvidenceFile(pdf, QStringLiteral("local evidence PDF report"))
           && requireCreatedEvidenceFile(json, QStringLiteral("local evidence JSON report"));
}

bool writeLocalReport(FinalizationRun &run)
{
    const QString pdf = run.storage()->LocalEvidenceReportFullFilePath(Pdf);
    const QString json = run.storage()->LocalEvidenceReportFullFilePath(Json);
    if (!createLocalReport(run, pdf, json)) {
        run.stopFinalization(QStringLiteral("local evidence report files"));
        return false;
    }
    return recordReportPair(
        run, {pdf, json},
        {tr("Local evidence report saved (PDF)"), tr("Local evidence report saved (JSON)")},
        {QStringLiteral("local PDF report"), QStringLiteral("local JSON report")});
}

// A skipped redacted report is a custody event of its own.
bool recordSkippedServiceReport(FinalizationRun &run)
{
    // No file belongs to this event, hence the null; its text is the note. Skipping the report is
    // allowed, but failing to store this event ends the stages.
    Event *event =
        moveEventToModelThread(run.eventModel(), run.newEvent(run.serviceReportNote, nullptr));
    return run.persistFinalizationEvent(event, QStringLiteral("redacted evidence report skipped"));
}

// The service's answer is judged by the files alone; both are checked so
// that both failures are logged.
bool recordServiceReport(FinalizationRun &run)
{
    if (!run.serviceReportMade)
        return recordSkippedServiceReport(run);
    const QString pdf = run.storage()->EvidenceReportFullFilePath(Pdf);
    const QString json = run.storage()->EvidenceReportFullFilePath(Json);
    const bool pdfWritten = requireCreatedEvidenceFile(pdf, QStringLiteral("evidence PDF report"));
    const bool jsonWritten =
        requireCreatedEvidenceFile(json, QStringLiteral("evidence JSON report"));
    if (!pdfWritten || !jsonWritten) {
        run.stopFinalization(QStringLiteral("evidence report files"));
        return false;
    }
    return recordReportPair(run, {pdf, json},
                            {tr("Evidence report saved (PDF)"), tr("Evidence report saved (JSON)")},
                            {QStringLiteral("PDF report"), QStringLiteral("JSON report")});
}

bool writeReports(FinalizationRun &run)
{
    // The local report is recorded before the service's answer, though the service is asked first.
    // Custody thus gets the local PDF and JSON, then the service pair or the event that says it
    // was skipped.
    requestServiceReport(run);
    return writeLocalReport(run) && recordServiceReport(run);
}

// The summary names the redacted report when there is one, else the local one.
bool writeArchiveSummary(FinalizationRun &run)
{
    const Storage &storage = *run.storage();
    const QStringList serviceReport = {storage.EvidenceReportFullFilePath(Pdf),
                                       storage.EvidenceReportFullFilePath(Json)};
    const QString report = run.serviceReportMade ? serviceReport.first()
                                                 : storage.LocalEvidenceReportFullFilePath(Pdf);
    const QString summary = run.archiveInfo->saveSummaryJson(
        storage.EvidenceDirectory(), report, run.session().data(), false, QString(), QString(),
        QString(), QString(), false);
    // On failure the run's summary path and member list stay as they were, since both are set only
    // below.
    if (!requireCreatedEvidenceFile(summary, QStringLiteral("evidence archive summary"))) {
        run.stopFinalization(QStringLiteral("evidence archive summary"));
        return false;
    }
    run.archiveSummaryPath = summary;
    // Assigned afresh, in the order archive, service pair, local pair, summary: six paths with a
    // service report, four without.
    run.requiredMembers = {storage.EvidenceArchive()};
    if (run.serviceReportMade)
        run.requiredMembers << serviceReport;
    run.requiredMembers << storage.LocalEvidenceReportFullFilePath(Pdf)
                        << storage.LocalEvidenceReportFullFilePath(Json) << summary;
    return true;
}

} // namespace

bool runArchiveAndReportStages(FinalizationRun &run)
{
    // Both are filled by one stage and read by the next: taken by the hash list for the
    // compression, archiveDigests by the compression for the archive's record.
    DigestedFiles taken;
    FileDigests::Result archiveDigests;
    // A stage relies on what earlier ones left on disk or in the run; for instance, the reports
    // read archiveInfo, which recordArchive sets.
    return writeHashList(run, &taken) && compressEvidenceDirectory(run, taken, &archiveDigests)
           && recordArchive(run, archiveDigests) && writeReports(run) && writeArchiveSummary(run);
}
