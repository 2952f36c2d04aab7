/*
 * Turns the end of the browser process into a listed acquisition, a cancelled start-up or a
 * cleaned-up review. BrowserFinished leads: it holds back an exit that comes too early, sorts out
 * start-ups and reviews, and then seals the acquisition or lists it as recoverable. Sealing reads
 * evidence and metadata, packs the folder on a pool thread and finalises the result, each stage
 * relying on the one before. The stages share m_run, which holds the launch and its acquisition,
 * and the session, whose ids the storage paths are made of. The last step carries on a batch or an
 * automated run.
 */
#include "controller/quilloncontroller.h"

#include "controller/browserrun.h"
#include "controller/screenlaunch.h"

#include "acquisitions/packaging/acquisitiondomaincache.h"
#include "acquisitions/packaging/cloudstatusnotice.h"
#include "acquisitions/packaging/sessionrecorders.h"
#include "platform/settings/configuration.h"
#include "cases/tables/tablemodel.h"

#include "archive/archiverecoveryreport.h"
#include "database/acquisitiondatabase.h"
#include "database/case.h"
#include "database/tableacquisitionmeta.h"
#include "foundation/systemvars.h"
#include "session/actionaudit.h"
#include "session/fileinfo.h"
#include "session/storage.h"

#include <QDebug>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QJsonDocument>
#include <QJsonObject>
#include <QMetaEnum>
#include <QThreadPool>
#include <QtConcurrent>

namespace {

constexpr int ScreenAcquisition = 3;
// The browser's way of saying that the investigator cancelled its start-up.
constexpr int StartupCancelledExitCode = 78;
// In milliseconds; handed to SessionRecorders::kill as the wait for the recorders to end.
constexpr int RecorderEndWaitMs = 5000;
const QString RecorderProgram = QStringLiteral("sablonet-recorder");

} // namespace

void QuillonController::BrowserFinished(int exitCode, QProcess::ExitStatus exitStatus)
{
    m_window.comeBack();
    // Written ahead of the early returns, so that held exits and cancelled start-ups are recorded
    // too.
    writeActionAudit(QStringLiteral("browser_finished"),
                     QJsonObject{{"caseId", m_services.session->caseId()},
                                 {"acquisitionId", m_services.session->acquisitionId()},
                                 {"review", m_run->review()},
                                 {"exitCode", exitCode},
                                 {"exitStatus", int(exitStatus)}});
    // Released again once the capture exists.
    if (m_run->holdExit(exitCode, exitStatus))
        return;
    // Read before m_run->end(), so that the branch below does not depend on what the run still
    // knows afterwards.
    const bool review = m_run->review();
    if (!review && startupEndsWithExit(exitCode, exitStatus))
        return;
    m_run->end();
    beginExitHandling(exitCode, exitStatus);
    if (review) {
        cleanUpAfterReview();
        callWindow("closeSpinner");
        m_systemGuard.disable();
        return;
    }
    // Without both there is nothing to seal or to list, but endAcquisitionExit still runs, so the
    // system guard is lifted and a waiting batch goes on.
    if (!m_run->acquisition() || !selectedCase()) {
        qCritical() << "Browser finished without an acquisition of a selected case";
        callWindow("closeSpinner");
    } else {
        // Must come before the first storage path is asked for: AcquisitionDbFile() follows the
        // session's ids and could otherwise name the file of another acquisition.
        takeAcquisitionIntoSession();
        if (QFileInfo::exists(m_services.storage->AcquisitionDbFile()))
            sealAcquisition(exitCode, exitStatus);
        else
            recoverWithoutDatabase();
    }
    endAcquisitionExit();
}

// Shared by reviews and acquisitions. The helpers are stopped first, before anything of the
// acquisition is read or packed.
void QuillonController::beginExitHandling(int exitCode, QProcess::ExitStatus exitStatus)
{
    stopAcquisitionHelpers();
    m_services.configuration->reloadAsk4Comment();
    setStatus(tr("Creating Forensic\nAcquisition Package"));
    qInfo() << "Browser finished";
    qInfo().noquote() << "exitCode: " << exitCode << " exitStatus: "
                      << QMetaEnum::fromType<QProcess::ExitStatus>().valueToKey(exitStatus);
    // Reading takes the text out of the process's buffer, so after a crash a later read, as in
    // recoverWithoutDatabase, gets only what has not been logged here.
    if (exitStatus == QProcess::CrashExit)
        qCritical().noquote() << QString::fromLocal8Bit(m_run->process().readAllStandardError());
}

void QuillonController::recoverWithoutDatabase()
{
    qCritical().noquote() << "Acquisition database is missing; preserving and exposing the raw "
                             "acquisition as recoverable"
                          << m_services.storage->AcquisitionDbFile();
    qInfo().noquote() << QString::fromLocal8Bit(m_run->process().readAllStandardError());
    listAsRecoverable(tr("ACQUISITION RECOVERY REQUIRED"),
                      tr("The acquisition database is missing. Original files were preserved, "
                         "and the acquisition remains listed as corrupted so it can be "
                         "recovered or removed explicitly."));
}

// The common end for a missing database, a failed packaging and a failed finalisation. The
// acquisition is marked and listed first, so its row is already there when the message appears.
void QuillonController::listAsRecoverable(const QString &title, const QString &text)
{
    markAcquisitionRecoverable();
    callWindow("closeSpinner");
    callWindow("showMessage", {title, text});
}

// The database is there: the acquisition's end and metadata go into it, the
// folder becomes the archive, the finalisation adds report and time stamps.
void QuillonController::sealAcquisition(int exitCode, QProcess::ExitStatus exitStatus)
{
    qInfo() << "acquisition accepted";
    bool errorLogEmpty = true;
    // The error log is the core of the message: a capture notice goes in front of it, and
    // finalizeAcquisition adds the packaging warnings behind it.
    QString packagingMessage = readErrorLog(&errorLogEmpty);
    // The summaries have to be written before the folder is packed, or the archive would lack
    // them.
    summarizeNetworkArtifacts();
    // This opens the database that collectAcquisitionMeta then works on, and networkCaptureNotice
    // reads metaValues, so it is asked only after the metadata has been collected. The three calls
    // cannot change places.
    const QStringList expectedPackages = loadAcquisitionEvidence();
    collectAcquisitionMeta(exitCode, exitStatus);
    const QString captureNotice = networkCaptureNotice();
    if (!captureNotice.isEmpty())
        packagingMessage = captureNotice
                           + (packagingMessage.isEmpty() ? QString() : QStringLiteral("\n\n"))
                           + packagingMessage;
    // Filled through the pointer by the packaging task and then passed on to Finalize. It also
    // carries the warnings that finalizeAcquisition adds to the message.
    Acquisition::ArchiveValidationToken token;
    const AcquisitionPackagingTask::Result packaging =
        packageAcquisition(expectedPackages, &token);
    if (packaging.archived) {
        finalizeAcquisition(packaging, token, packagingMessage, errorLogEmpty);
        return;
    }
    qCritical().noquote() << "Acquisition package creation failed; preserving acquisition "
                             "directory"
                          << m_services.storage->AcquisitionDirecotry() << "archive"
                          << m_services.storage->AcquisitionArchive() << packaging.failureText;
    listAsRecoverable(tr("ACQUISITION PACKAGING FAILED"), packaging.failureText);
}

// True when the exit ends the launch's start-up and no acquisition remains.
bool QuillonController::startupEndsWithExit(int exitCode, QProcess::ExitStatus exitStatus)
{
    // The launch has already reached its cancelled stage, so cancelAcquisitionStartup is not
    // called here.
    if (m_run->stage() == BrowserRun::Stage::Cancelled)
        return true;
    // The browser ended while the screen launch was still pending, so the start-up is cancelled
    // whatever the exit code.
    if (m_screenLaunch->pending()) {
        cancelAcquisitionStartup();
        return true;
    }
    // Code 78 means a cancelled start-up only for a normal exit before the browser was accepted as
    // ready. If the same code comes later, the method returns false and the acquisition goes on to
    // be sealed.
    if (!m_run->readyAccepted() && exitStatus == QProcess::NormalExit
        && exitCode == StartupCancelledExitCode) {
        qInfo() << "Browser startup cancelled; acquisition was not created";
        cancelAcquisitionStartup();
        return true;
    }
    return false;
}

// Only the build's own recorder, and only in the browser's session: a
// recorder of another session may belong to another investigator's run.
void QuillonController::killSessionRecorders()
{
    // The program folder is the working directory (the start-up makes it so).
    const QString program = QDir::current().filePath(RecorderProgram);
    SessionRecorders::kill(m_run->takeBrowserSession(), program, RecorderEndWaitMs);
}

// The caller must have made sure that the run has an acquisition and that a case is selected;
// neither pointer is tested here.
void QuillonController::takeAcquisitionIntoSession()
{
    Acquisition &acquisition = *m_run->acquisition();
    m_services.session->setAcquisitionId(acquisition.uid());
    describeAcquisition(acquisition);
    m_services.session->setCaseId(selectedCase()->internalId());
    qDebug().noquote() << m_services.storage->AcquisitionDbFile();
}

// A missing or unreadable log gives an empty text and sets empty to true. The flag is judged after
// trimming: a log holding only a line break returns that line break, yet counts as empty. The
// pointer must not be null.
QString QuillonController::readErrorLog(bool *empty) const
{
    QFile log(m_services.storage->AcquisitionErrorsFile());
    QString text;
    if (log.exists() && log.open(QIODevice::ReadOnly))
        text = QString::fromUtf8(log.readAll());
    *empty = text.trimmed().isEmpty();
    return text;
}

void QuillonController::summarizeNetworkArtifacts()
{
    // The capture files can be absent, so each is looked for before it is listed.
    QStringList files;
    for (const QString &file : {m_services.storage->ArtifactsNetworkTSharkPCAPNGFile(),
                                m_services.storage->ArtifactsNetworkTSharkLogFile(),
                                m_services.storage->ArtifactsNetworkApplicationHarFile()})
        if (QFileInfo::exists(file))
            files << file;
    // The key log's summary says so even when the browser wrote none.
    files << m_services.storage->ArtifactsBrowserSSLLog();
    for (const QString &file : std::as_const(files)) {
        FileInfo info(QFileInfo(file), nullptr, false);
        info.saveSummaryJson(file, QString(), m_services.session.data(), false, QString(),
                             QString(), QString(), QString(), false);
    }
}

// The acquisition's database opened and its evidence read; the packages it
// records, which the archive should hold.
QStringList QuillonController::loadAcquisitionEvidence()
{
    Acquisition &acquisition = *m_run->acquisition();
    acquisition.setVersion(m_services.session->version());
    acquisition.setUserAgent(m_services.configuration->defaultAgent());
    acquisition.openDb(m_services.storage->AcquisitionDbFile(), false);
    // Fills the acquisition with its evidence, so it must run before expectedEvidencePackages,
    // which works out the list from that acquisition.
    acquisition.database->GetEvidences4Manager(&acquisition, m_services.storage);
    qDebug() << "currentAcquisition->Database->GetEvidences"
             << acquisition.evidencesArchive().size();
    return AcquisitionPackagingTask::expectedEvidencePackages(
        acquisition, m_services.storage->EvidenceRootDirectory());
}

void QuillonController::collectAcquisitionMeta(int exitCode, QProcess::ExitStatus exitStatus)
{
    Acquisition &acquisition = *m_run->acquisition();
    // Both the case's last edit and the acquisition's end take the time of the last recorded
    // event, not the moment at which the browser exited.
    const QDateTime last = acquisition.database->GetLastEventTimeStamp();
    selectedCase()->setLastEdit(last);
    acquisition.setEndedAt(last);
    // If the case database cannot be opened, the new time stays in memory and the exit goes on.
    if (openCaseDatabase(selectedCase()))
        selectedCase()->updateInDb();
    qDebug() << "collecting meta";
    // A crash or any code other than 0 marks the log as incomplete: a normal exit with 0 stores
    // "0", a normal exit with 1 stores "1". It is set before CollectMeta, which is given the
    // acquisition.
    acquisition.metaValues.insert(QStringLiteral("ChromiumNetLogIncomplete"),
                                  exitStatus == QProcess::CrashExit || exitCode != 0
                                      ? QStringLiteral("1")
                                      : QStringLiteral("0"));
    // Tor runs for a Tor acquisition, never for a review.
    const Proxy *proxy = m_services.configuration->proxy();
    // Tor comes first, so its local address is recorded even when a proxy is configured as well.
    // Without Tor an enabled proxy gives its ip, and a missing or switched-off one gives the
    // translated word for disabled.
    const QString proxyAddress = acquisition.isTorEnabled()  ? QStringLiteral("127.0.0.1")
                                 : proxy && proxy->enabled() ? proxy->ip()
                                                             : tr("Disabled");
    // Mind the direction: 0 is the failing result here. Any other value ends the method, while 0
    // goes on to mark the acquisition as corrupted. Packaging follows in both cases.
    if (acquisition.database->CollectMeta(m_services.session, m_services.storage, &acquisition,
                                          m_services.storage->ArtifactsNetworkTSharkPCAPNGFile(),
                                          m_services.configuration->tsharkPath, proxyAddress)
        != 0)
        return;
    // The name is changed before AddCorrupted, which is passed the new one; "Trip" is handed over
    // as "Corrupted Trip" in an English interface.
    acquisition.setName(tr("Corrupted") + QLatin1Char(' ') + acquisition.name());
    acquisition.setCorrupted(true);
    acquisition.setVersion(QString());
    acquisition.database->AddCorrupted(acquisition.uid(), acquisition.name());
    if (m_services.session->isKasm())
        CloudStatusNotice::postCorrupted(m_services.configuration->deployment().cloudStatusHost,
                                         SystemVars::GetInstance()->cloudSessionId,
                                         m_services.session->token());
}

// The investigator hears at the end of the acquisition that its traffic was
// not recorded, as the report says; empty when it was or was not asked for.
QString QuillonController::networkCaptureNotice() const
{
    // value() gives an empty string for a missing key, so an acquisition without this entry
    // produces no notice.
    const QString failure = m_run->acquisition()->metaValues.value(QStringLiteral("PCAPFailure"));
    return failure.isEmpty() ? QString()
                             : tr("The network traffic was not recorded: %1").arg(failure);
}

// On the thread pool; this thread goes on with its events meanwhile, so the
// spinner turns and shows each stage.
AcquisitionPackagingTask::Result QuillonController::packageAcquisition(
    const QStringList &expectedPackages, Acquisition::ArchiveValidationToken *token)
{
    // Only this thread sets the status; the task hands each text over.
    AcquisitionPackagingTask task(*m_services.storage, expectedPackages, token,
                                  m_services.configuration->copyAcquisitionFolder,
                                  [this](const QString &text) {
                                      // The inner lambda copies the text because the reference is
                                      // only good during the callback, while setStatus runs later,
                                      // from this thread's event queue.
                                      QMetaObject::invokeMethod(
                                          this, [this, text] { setStatus(text); },
                                          Qt::QueuedConnection);
                                  });
    // The task is captured by reference and writes through the token pointer. Both stay valid
    // because this method does not return before the future has finished.
    QFutureWatcher<AcquisitionPackagingTask::Result> watcher;
    QEventLoop loop;
    connect(&watcher, &QFutureWatcherBase::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(QThreadPool::globalInstance(), [&task] {
        // An exception leaving the lambda would be thrown again by watcher.result() and cut the
        // exit handling short. It is caught on the pool thread, and a default Result takes its
        // place.
        try {
            return task.run();
        } catch (...) {
            qCritical() << "Handling unknown exception not caught in slot.";
            return AcquisitionPackagingTask::Result();
        }
    }));
    // The watcher reports finished through this thread's events, so a task that ends before the
    // loop starts still makes it quit.
    loop.exec();
    return watcher.result();
}

void QuillonController::finalizeAcquisition(const AcquisitionPackagingTask::Result &packaging,
                                            const Acquisition::ArchiveValidationToken &token,
                                            QString packagingMessage, bool errorLogEmpty)
{
    Acquisition &acquisition = *m_run->acquisition();
    // The warning about the additional copy comes before the packaging warning. A blank line
    // separates the parts, but none is put in front of the first.
    for (const QString &part : {token.additionalCopyWarning, token.packagingWarning})
        if (!part.isEmpty())
            packagingMessage += (packagingMessage.isEmpty() ? QString() : QStringLiteral("\n\n"))
                                + part;
    // One switch governs logo, title and subtitle together; when it is off, all three are passed
    // as empty texts.
    const bool custom = m_services.configuration->customReportLogoEnabled();
    if (!acquisition.Finalize(
            m_services.session.data(), m_services.storage.data(), m_services.telemetry, QString(),
            true, QString(), custom ? m_services.configuration->customReportLogo() : QString(),
            custom ? m_services.configuration->customReportTitle() : QString(),
            custom ? m_services.configuration->customReportSubtitle() : QString(), &token)) {
        qCritical().noquote() << "Acquisition finalization failed; source artifacts were preserved"
                              << m_services.storage->AcquisitionDirecotry();
        listAsRecoverable(tr("ACQUISITION FINALIZATION FAILED"),
                          tr("The acquisition could not be finalized. Original evidence packages "
                             "and source files were preserved, and the acquisition remains listed "
                             "as corrupted for recovery."));
        return;
    }
    const QString domain =
        AcquisitionDomainCache::directory(m_services.storage->AcquisitionDirecotry());
    // The earlier error is told only if the domain folder is still there; if it has gone since,
    // there is nothing left to remove. The link test also finds a link whose target is missing,
    // which exists() reports as absent.
    if (!packaging.domainCacheError.isEmpty()
        && (QFileInfo::exists(domain) || QFileInfo(domain).isSymLink()))
        packagingMessage +=
            (packagingMessage.isEmpty() ? QString() : QStringLiteral("\n\n"))
            + tr("Temporary domain data could not be removed, but the acquisition was archived "
                 "successfully. The retained temporary data will be removed after review if "
                 "possible, or it can be removed after closing the application.\n%1")
                  .arg(packaging.domainCacheError);
    listInSelectedCase(true);
    callWindow("closeSpinner");
    if (!packagingMessage.isEmpty())
        showPackagingWarnings(token, packagingMessage, errorLogEmpty);
}

// Called only with a message that is not empty. The text names the acquisition and its archive,
// then the packaging report and the error log where they have something to say, and ends with the
// collected message.
void QuillonController::showPackagingWarnings(const Acquisition::ArchiveValidationToken &token,
                                              const QString &packagingMessage, bool errorLogEmpty)
{
    QString text = tr("Acquisition: %1\n\nSaved archive:\n%2")
                       .arg(m_run->acquisition()->uid(),
                            QDir::toNativeSeparators(m_services.storage->AcquisitionArchive()));
    if (!token.packagingWarning.isEmpty())
        text += tr("\n\nPackaging error report inside the archive:\n%1")
                    .arg(acquisitionPackagingErrorsFileName());
    if (!errorLogEmpty)
        text += tr("\n\nAcquisition error log:\n%1")
                    .arg(QFileInfo(m_services.storage->AcquisitionErrorsFile()).fileName());
    text += QStringLiteral("\n\n") + packagingMessage;
    callWindow("showAcquisitionWarnings", {tr("ACQUISITION COMPLETED WITH WARNINGS"), text});
}

// Reached after success and failure alike, but not for reviews or cancelled start-ups. Automation
// is ended first. A remaining batch then takes over and returns, so the review opens only when no
// batch is left and the acquisition is not corrupted.
void QuillonController::endAcquisitionExit()
{
    m_systemGuard.disable();
    if (m_services.session->isKasm() || !m_automate.isEmpty())
        endAutomation();
    if (!m_batch.isEmpty()) {
        nextBatch();
        return;
    }
    if (m_run->acquisition() && !m_run->acquisition()->corrupted() && selectedCase())
        callWindow("showReview", {selectedCase()->internalId(), m_run->acquisition()->uid()});
}

// Marks the acquisition in memory, then in its database, and lists it without selecting it. With
// no acquisition or no selected case it does nothing.
void QuillonController::markAcquisitionRecoverable()
{
    if (!m_run->acquisition() || !selectedCase())
        return;
    Acquisition &acquisition = *m_run->acquisition();
    acquisition.setCorrupted(true);
    acquisition.setVersion(QString());
    const QString corrupted = tr("Corrupted");
    // Keeps the word from being added twice, as collectAcquisitionMeta may already have put it
    // there. In English "Trip" becomes "Corrupted Trip", "corrupted Trip" stays as it is, and an
    // empty name becomes just "Corrupted".
    if (!acquisition.name().startsWith(corrupted, Qt::CaseInsensitive)) {
        const QString old = acquisition.name().trimmed();
        acquisition.setName(old.isEmpty() ? corrupted : corrupted + QLatin1Char(' ') + old);
    }
    const QString path = m_services.storage->AcquisitionDbFile();
    // A missing file is opened read-only, which never creates it.
    if (!acquisition.database)
        acquisition.database =
            AcquisitionDatabase::create(path, acquisition.uid(), 0, !QFileInfo::exists(path));
    // If this fails, the acquisition is still listed as corrupted below, but the mark lasts only
    // as long as the object in memory.
    if (!acquisition.database->isReady()
        || !acquisition.database->AddCorrupted(acquisition.uid(), acquisition.name()))
        qCritical().noquote() << "Acquisition recovery remains in memory only; corrupted state "
                                 "could not be persisted"
                              << acquisition.uid() << path;
    listInSelectedCase(false);
}

// Both callers make sure that there is an acquisition and a selected case. An acquisition already
// in the case's list is not added again.
void QuillonController::listInSelectedCase(bool select)
{
    Acquisition *acquisition = m_run->acquisition();
    if (!selectedCase()->acquisitions().contains(acquisition))
        selectedCase()->AddAcquisition(acquisition);
    m_tables.acquisitions()->setItems(selectedCase()->acquisitions());
    if (select) {
        // Going through -1 makes the next value differ from the one before, even when the new
        // acquisition gets the same row number. The row is looked up only now, when the table
        // holds the new items.
        setSelectedAcqRow(-1);
        const int row = m_tables.acquisitionRowOf(acquisition);
        setSelectedAcqRow(row);
        acquisitionChanged(row);
    }
    m_tables.refreshCase(selectedCase());
}

// Closes the case with an empty password, taking just add_viewer from the settings. These come
// from the session or from the file that m_automate names; if that file cannot be read or is not a
// JSON object, add_viewer counts as false.
void QuillonController::endAutomation()
{
    auditAction(QStringLiteral("endAutomation"));
    callWindow("openSpinner");
    setStatus(tr("Closing Case"));
    QJsonObject settings;
    if (m_services.session->isKasm()) {
        settings = m_services.session->getKasmConfig();
    } else {
        QFile file(m_automate);
        if (file.open(QIODevice::ReadOnly))
            settings = QJsonDocument::fromJson(file.readAll()).object();
    }
    closeCase(QString(), settings.value(QStringLiteral("add_viewer")).toBool(false));
}

// QProcess reports a crash here and through finished as well, but a failed start only here.
// Cancelling the start-up or cleaning up the review after a failed start therefore has to happen
// in this method, while after a crash BrowserFinished does the rest.
void QuillonController::BrowserError(QProcess::ProcessError error)
{
    m_window.comeBack();
    const char *name = QMetaEnum::fromType<QProcess::ProcessError>().valueToKey(error);
    ToolProcess &process = m_run->process();
    // While the capture is starting the failure is only logged: no helper is stopped and no
    // start-up is cancelled from here.
    if (m_run->captureStarting()) {
        qCritical() << "Browser failed while acquisition capture was starting" << name
                    << process.errorString();
        return;
    }
    const bool review = m_run->review();
    // The acquisition is dropped only if the program never started and was not accepted as ready.
    // Other errors go on below and leave it in place.
    if (!review && error == QProcess::FailedToStart && !m_run->readyAccepted()) {
        qCritical() << "Browser failed to start; acquisition was not created"
                    << process.errorString();
        cancelAcquisitionStartup();
        return;
    }
    // After a crash beginExitHandling may call this too, so stopping the helpers has to bear a
    // second call.
    stopAcquisitionHelpers();
    if (review && error == QProcess::FailedToStart) {
        cleanUpAfterReview();
        callWindow("closeSpinner");
    }
    qCritical().noquote() << "Acquisition/review browser process failed; program="
                          << process.program() << "error=" << name << process.errorString();
    qCritical().noquote() << QString::fromLocal8Bit(process.readAllStandardError());
}
