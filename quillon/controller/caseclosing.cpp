#include "controller/caseclosing.h"

#include "cases/casepackage/casearchivetask.h"
#include "cases/casepackage/caseclosurecounts.h"
#include "cases/casepackage/casepackageassembly.h"
#include "cases/casepackage/casezipcommenttext.h"
#include "controller/managerservices.h"
#include "controller/persistcasestate.h"
#include "controller/poolwait.h"
#include "platform/settings/configuration.h"

#include "database/case.h"
#include "foundation/filesystemutil.h"
#include "foundation/systemvars.h"
#include "report/report.h"
#include "session/actionaudit.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"
#include "session/sessioninfo.h"
#include "session/storage.h"
#include "timestamping/blockchain.h"
#include "timestamping/timestampauthority.h"
#include "timestamping/ts.h"

#include <QCoreApplication>
#include <QDebug>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QStorageInfo>
#include <QTemporaryDir>

namespace {

const QString ClosedState = QStringLiteral("Closed");

// Puts the case's earlier state back, in memory and, once "Closed" was
// stored, in its database, unless the closure succeeded.
struct ClosureRollback
{
    Case *item;
    QString databasePath;
    QString state;
    QDateTime closureDate;
    bool persisted = false;
    bool closed = false;

    ~ClosureRollback()
    {
        if (closed)
            return;
        item->setState(state);
        item->setClosureDate(closureDate);
        if (!persisted)
            return;
        QString error;
        // A case without a closure date reads it back as the epoch.
        const qint64 ms = closureDate.isValid() ? closureDate.toMSecsSinceEpoch() : 0;
        const std::optional<qint64> date = ms != 0 ? std::optional<qint64>(ms) : std::nullopt;
        if (!restoreCaseState(databasePath, item->internalId(), state, date, &error))
            qCritical().noquote() << "Case closure rollback failed" << databasePath << error;
    }
};

const QString Origin = QStringLiteral("program");

// What the seal task writes for the closure.
struct SealedFiles
{
    QString reportPdf; // empty when the case report was not made
    QString reportJson;
    QString summary;
    QString tsq;
    QString tsr;
    bool timestamped = false;
    QStringList notes; // the optional steps that were skipped, and why
};

void removeIfPresent(const QString &path, const QString &reason)
{
    if (!path.isEmpty() && QFileInfo::exists(path))
        removeStorageArtifact(path, reason, false, Origin);
}

// The skipped step goes to the log and the audit as well as to the package.
void noteSkippedStep(SealedFiles *sealed, const QString &step, const QString &note)
{
    qWarning().noquote() << note;
    writeActionAudit(QStringLiteral("case_closure_step_skipped"),
                     {{QStringLiteral("step"), step}, {QStringLiteral("reason"), note}});
    sealed->notes << note;
}

QString timestampGap()
{
    return !TimestampAuthority::defaultNamed()
               ? QStringLiteral("no authority configured")
               : QStringLiteral("the time-stamp authority gave no valid time-stamp");
}

// The case report is an optional online step: offline, refused or failing,
// the case is sealed without it and without its unanswered request.
void makeCaseReport(Case *item, Storage *storage, SessionInfo *session, SealedFiles *sealed)
{
    const QString pdf = storage->CaseReport(QStringLiteral("pdf"));
    const QString json = storage->CaseReport(QStringLiteral("json"));
    QString reason;
    if (Report(storage, session).CreateCaseReport(pdf, json, item, &reason)) {
        sealed->reportPdf = pdf;
        sealed->reportJson = json;
        return;
    }
    removeIfPresent(json, QStringLiteral("closeCase_unanswered_report_request"));
    noteSkippedStep(sealed, QStringLiteral("case_report"),
                    QStringLiteral("Case report not made: %1").arg(reason.trimmed()));
}

// The archive's digests were taken while it was written; it is read again
// only when they are missing.
SealedFiles sealCase(Case *item, FileInfo *archive, const QString &innerArchive,
                     const FileDigests::Result &archiveDigests, Storage *storage,
                     SessionInfo *session, const CaseArchiveTask::StatusSink &status)
{
    SealedFiles sealed;
    status(QCoreApplication::translate("QuillonController", "Calculating Archive\nHash..."));
    if (archiveDigests.ok)
        archive->hashInfo()->load(archiveDigests);
    else
        archive->loadHashInfo(QFileInfo(innerArchive));
    status(QCoreApplication::translate("QuillonController", "Creating Report..."));
    makeCaseReport(item, storage, session, &sealed);
    sealed.summary = archive->saveSummaryJson(storage->CaseDirecotry(), sealed.reportPdf, session,
                                              false, {}, {}, {}, {}, false);
    // Verification tells an unstamped case from one whose stamp went missing.
    if (!sealed.summary.isEmpty() && !TimestampAuthority::noteInSummaryWhenNone(sealed.summary))
        qWarning() << "Case summary: the note of no time-stamp authority was not written";
    status(QCoreApplication::translate("QuillonController", "Timestamping..."));
    sealed.tsq = sealed.summary + QStringLiteral(".tsq");
    sealed.tsr = sealed.summary + QStringLiteral(".tsr");
    sealed.timestamped = !sealed.summary.isEmpty()
                         && TS::doTS(sealed.summary, sealed.tsq, sealed.tsr);
    if (!sealed.summary.isEmpty() && !sealed.timestamped)
        noteSkippedStep(&sealed, QStringLiteral("case_timestamp"),
                        QStringLiteral("Case summary not time-stamped: %1").arg(timestampGap()));
    return sealed;
}

// A closure that stopped leaves nothing of its seal beside the case folder:
// the next attempt writes it all again.
void discardSeal(const SealedFiles &sealed, const QString &caseFolder)
{
    const QString reason = QStringLiteral("closeCase_stopped_seal_cleanup");
    for (const QString &path :
         {sealed.reportPdf, sealed.reportJson, sealed.tsq, sealed.tsq + QStringLiteral("_text"),
          sealed.tsr, sealed.summary, caseFolder + BlockChain::RawFileSuffix})
        removeIfPresent(path, reason);
}

// Everything but the password, the comment and the viewer choice.
CasePackageRequest packageRequest(const Storage &storage, const SessionInfo &session,
                                  const Configuration &configuration, const SealedFiles &sealed,
                                  const QString &innerArchive, const QString &workingFolder)
{
    CasePackageRequest request;
    request.caseFolder = storage.CaseDirecotry();
    request.packagePath = storage.CaseFinalArchive();
    request.tempFolder = storage.TempDirectory();
    request.stagingName = session.caseId();
    request.innerArchive = innerArchive;
    request.summary = sealed.summary;
    request.reportPdf = sealed.reportPdf;
    request.reportJson = sealed.reportJson;
    request.timestamped = sealed.timestamped;
    request.tsq = sealed.tsq;
    request.tsr = sealed.tsr;
    request.tsRar = FileSystemUtil::InstallDataDir + QStringLiteral("/ts/ts.rar");
    request.workingFolder = workingFolder;
    request.contentBase = SystemVars::GetInstance()->content;
    request.appDataDir = FileSystemUtil::AppDataDir;
    request.copyFolder = configuration.copyCaseFolder;
    return request;
}

bool payloadKnown(const CaseZipCommentInfo &info)
{
    static const QRegularExpression sha256(
        QRegularExpression::anchoredPattern(QStringLiteral("[0-9a-fA-F]{64}")));
    return !info.payloadName.isEmpty() && info.payloadSize >= 1
           && sha256.match(info.payloadSha256).hasMatch();
}

// The comment's bytes; empty, with the reason in warning, when the inner
// archive's record is incomplete.
QByteArray packageComment(Case *item, const FileInfo &archive, const QString &version,
                          const QStringList &notes, QString *warning)
{
    const CaseClosureCounts counts = CaseClosureCounts::of(item);
    CaseZipCommentInfo comment;
    comment.version = version;
    comment.caseId = item->internalId();
    comment.creationDate = item->creationDate();
    comment.closureDate = item->closureDate();
    comment.acquisitionCount = counts.acquisitions;
    comment.evidenceCount = counts.evidence;
    comment.payloadName = archive.fileName();
    comment.payloadSize = archive.size();
    comment.payloadSha256 = archive.hashInfo()->sha2_256();
    comment.notes = notes;
    if (payloadKnown(comment))
        return caseZipCommentText(comment);
    *warning = QCoreApplication::translate(
        "QuillonController",
        "The inner payload metadata was unavailable; the ZIP comment was omitted.");
    qWarning().noquote() << *warning << archive.fileName();
    return {};
}

constexpr qint64 MiB = 1048576;

// The case folder's size and 1000 MB free on its volume; 0 when there is that room.
int missingRoom(const QString &caseFolder)
{
    const int required = int(FileSystemUtil::getDirSize(caseFolder) / MiB + 1000);
    const qint64 available = QStorageInfo(QFileInfo(caseFolder).absolutePath()).bytesAvailable()
                             / MiB;
    if (available >= required)
        return 0;
    qDebug() << "availableSize:" << available << "MB";
    qDebug() << "requiredSize:" << required << "MB";
    return required;
}

} // namespace

CaseClosing::CaseClosing(const ManagerServices &services, QObject *parent)
    : QObject(parent)
    , m_storage(services.storage.data())
    , m_session(services.session.data())
    , m_configuration(services.configuration)
    , m_telemetry(services.telemetry)
{
}

CaseClosing::Result CaseClosing::close(Case *item, const QString &password, bool addViewer)
{
    Result result;
    result.requiredMiB = missingRoom(m_storage->CaseDirecotry());
    if (result.requiredMiB > 0)
        result.outcome = Outcome::NoRoom;
    else
        result.outcome = closeFromState(item, password, addViewer, &result.warning);
    return result;
}

bool CaseClosing::packageClosedCase(Case *item, const QString &innerArchive,
                                    const FileDigests::Result &archiveDigests,
                                    const QString &password, bool addViewer,
                                    const QString &workingFolder, QString *warning)
{
    const auto tell = [this](const QString &text) { emit status(text); };
    // The case report reads the case's archive record, so the case holds it
    // while the seal task fills its hashes.
    auto *archive = new FileInfo(QFileInfo(innerArchive), item, true);
    FileInfo *earlierArchive = item->archive();
    FileInfo *earlierSummary = item->summary();
    item->setArchive(archive);
    SealedFiles sealed;
    // The seal's paths and report are those of the case as it is now.
    const QSharedPointer<Storage> frozen = m_storage->frozen();
    waitOnPool([&] {
        sealed = sealCase(item, archive, innerArchive, archiveDigests, frozen.data(),
                          frozen->frozenSession().data(), tell);
    });
    auto *summary = new FileInfo(QFileInfo(sealed.summary), item, false);
    item->setSummary(summary);
    archive->blockChain()->submitBlockchain(item->internalId(), summary->hashInfo()->sha2_256(),
                                            m_storage->CaseDirecotry(), QFileInfo(sealed.summary),
                                            m_telemetry,
                                            QStringLiteral("caseID %1").arg(m_session->caseId()),
                                            true, QString());

    const QByteArray commentBytes =
        packageComment(item, *archive, m_session->version(), sealed.notes, warning);
    CasePackageRequest request = packageRequest(*m_storage, *m_session, *m_configuration, sealed,
                                                innerArchive, workingFolder);
    request.password = password;
    request.comment = commentBytes;
    request.addViewer = addViewer;
    bool closed = false;
    waitOnPool([&] { closed = CasePackageAssembly(request, tell).run(warning); });

    if (closed) {
        // The closed case's record is the one its summary describes.
        item->setArchive(new FileInfo(m_storage->CaseDirecotry(), item));
        archive->deleteLater();
        for (FileInfo *earlier : {earlierArchive, earlierSummary}) {
            if (earlier && earlier->parent() == item)
                earlier->deleteLater();
        }
        return true;
    }
    item->setArchive(earlierArchive);
    item->setSummary(earlierSummary);
    archive->deleteLater();
    summary->deleteLater();
    discardSeal(sealed, m_storage->CaseDirecotry());
    return false;
}

CaseClosing::Outcome CaseClosing::closeFromState(Case *item, const QString &password,
                                                 bool addViewer, QString *warning)
{
    const QString temp = m_storage->TempDirectory();
    const QString failed = QCoreApplication::translate(
        "QuillonController", "Case archive creation failed. Original files were preserved.");
    if (!QDir().mkpath(temp)) {
        qCritical().noquote() << "Case archive temporary root could not be created" << temp;
        emit status(failed);
        return Outcome::Failed;
    }
    QTemporaryDir working(temp + QStringLiteral("/case-archive-XXXXXX"));
    if (!working.isValid()) {
        qCritical().noquote() << "Case archive working directory could not be created" << temp;
        emit status(failed);
        return Outcome::Failed;
    }
    const QString innerArchive = working.path() + QLatin1Char('/')
                                 + QFileInfo(m_storage->CaseArchive()).fileName();
    ClosureRollback rollback{item, m_storage->CaseDbFile(), item->state(), item->closureDate()};
    item->setState(ClosedState);
    item->setClosureDate(QDateTime::currentDateTimeUtc());
    QString error;
    rollback.persisted = persistCaseState(rollback.databasePath, item->internalId(), ClosedState,
                                          item->closureDate().toMSecsSinceEpoch(), &error);
    if (!rollback.persisted) {
        qCritical().noquote() << "Case closure could not be persisted before packaging" << error;
        emit status(failed);
        return Outcome::Failed;
    }
    bool archived = false;
    FileDigests::Result archiveDigests;
    const QString caseFolder = m_storage->CaseDirecotry();
    const QString hashList = m_storage->CaseTreeFile();
    waitOnPool([&] {
        archived = CaseArchiveTask::run(
            caseFolder, hashList, innerArchive,
            [this](const QString &text) { emit status(text); }, &archiveDigests);
    });
    if (!archived)
        return Outcome::Failed;
    rollback.closed = packageClosedCase(item, innerArchive, archiveDigests, password, addViewer,
                                        working.path(), warning);
    return rollback.closed ? Outcome::Closed : Outcome::Failed;
}
