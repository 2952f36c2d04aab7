/*
 * Runs the end of a session as a chain in which each step starts the next, by direct call or
 * through a callback on the event loop. A request stops the running work and then branches: a
 * review closes in one pass, while an acquisition records the recording's end, the HAR, the cookie
 * timeline, the TLS timeline and the session's close, in that order. m_ending lets the chain start
 * once, and m_deferredReason remembers a request that a running video evidence holds back. On both
 * branches finishBrowserShutdown is the last call.
 */
#include "controller/end/sessionend.h"
#include "controller/end/sessionendcontext.h"

#include "controller/end/browsershutdown.h"
#include "controller/base/controllerlog.h"
#include "evidence/recorder/evidencecontroller.h"

#include "acquisitionkinds/recorderclient.h"
#include "custody/chain/chainofcustody.h"
#include "traffic/har/harrecorder.h"
#include "traffic/interception/weburlrequestinterceptor.h"
#include "process/startup/configuration.h"
#include "traffic/timelines/cookietimeline.h"
#include "traffic/timelines/tlscertificatetimeline.h"

#include "review/acquisitioninfo/backgroundresult.h"

#include "systemguard/terminationsignals.h"

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "foundation/filedigests.h"
#include "foundation/timestamp.h"
#include "session/actionaudit.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>
#include <QtConcurrent/QtConcurrentRun>

#include <functional>
#include <utility>

namespace {

// The component's own error text, or why there is nothing to register.
QString failureReason(const QString &error)
{
    return error.isEmpty() ? SessionEnd::tr("finalized output file is missing") : error;
}

} // namespace

SessionEnd::SessionEnd(EvidenceController &controller, SessionEndContext &context)
    : m_controller(controller)
    , m_context(context)
{
}

bool SessionEnd::ending() const
{
    return m_ending;
}

int SessionEnd::takeDeferredReason()
{
    // Reading resets the reason to -1, so one deferred end is handed out once. The mark is -1
    // because 0 is a real reason, the end by the user.
    return std::exchange(m_deferredReason, -1);
}

void SessionEnd::request(int reason)
{
    const SessionInfo &session = *m_controller.session();
    // Written ahead of both early returns, so repeated and deferred requests leave an audit entry
    // too; alreadyEnding marks those that came after the end had begun.
    writeActionAudit(QStringLiteral("acquisition_end_requested"),
                     QJsonObject{{QStringLiteral("acquisitionId"), session.acquisitionId()},
                                 {QStringLiteral("caseId"), session.caseId()},
                                 {QStringLiteral("reasonCode"), reason},
                                 {QStringLiteral("alreadyEnding"), m_ending},
                                 {QStringLiteral("review"), session.isAcquisitionReview()}});
    qCDebug(lcController) << "ending" << reason;
    if (m_ending)
        return;
    // Returning here leaves m_ending false. Were it set already, the request repeated after the
    // video evidence would stop at the check above and the session would not end.
    if (m_context.videoEvidenceRunning()) {
        defer(reason);
        return;
    }
    stopRunningWork();
    if (session.isAcquisitionReview())
        endReview();
    else
        endAcquisition(reason);
}

void SessionEnd::requestOnSignal(int signalNumber)
{
    const QString name = TerminationSignals::signalName(signalNumber);
    qCWarning(lcBrowserShutdown).noquote() << "Termination signal" << name << "received";
    // The signal is kept only if no end was asked for before. If reason 2 already waits for a
    // video evidence, m_signal stays 0 and the record later gives the low disk space text. This
    // must precede request, which can reach endDescription before it returns.
    if (!m_ending && m_deferredReason < 0)
        m_signal = signalNumber;
    request(0);
}

// The video evidence asks for the end again with the stored reason once its
// download has ended or was cancelled. The first end asked for keeps its
// reason, as it does when nothing holds it back.
void SessionEnd::defer(int reason)
{
    // With 2 stored, a later 0 changes nothing here, but the download is asked to cancel again
    // either way.
    if (m_deferredReason < 0)
        m_deferredReason = reason;
    m_context.cancelVideoEvidenceDownload();
}

void SessionEnd::stopRunningWork()
{
    m_context.cancelRunningCaptures();
    // Set between the two calls: code that asks ending() while the captures are being cancelled
    // still gets false, and while the waiting work is shut down it gets true.
    m_ending = true;
    m_context.shutDownWaitingWork();
}

void SessionEnd::endReview()
{
    QElapsedTimer elapsed;
    elapsed.start();
    // Copied before the review closes, so the last step does not have to read the session
    // afterwards.
    const QString acquisitionId = m_controller.session()->acquisitionId();
    qCWarning(lcBrowserShutdown) << "Acquisition review shutdown started";
    beginAuthenticationShutdown(acquisitionId);
    m_context.closeReview();
    // The local shared pointer keeps the database object alive through Close; without a database
    // the step is skipped.
    if (const QSharedPointer<AcquisitionDatabase> database = m_controller.acquisitionDatabase())
        database->Close();
    qCWarning(lcBrowserShutdown) << "Acquisition review shutdown requested"
                                 << "elapsedMs" << elapsed.elapsed();
    finishBrowserShutdown(m_controller.controllerObject(), acquisitionId);
}

void SessionEnd::endAcquisition(int reason)
{
    m_context.setIsBusy(true);
    m_controller.setBusyText(tr("Closing Session"));
    RecorderClient *recorder = m_context.windowRecorder();
    // The duration is not taken here: recordClose tests the same condition again, waits for the
    // recorder and records the end of the recording.
    if (m_controller.configuration()->isVideoEnabled && recorder) {
        qCDebug(lcController) << "recorder->requestStop();";
        recorder->stop();
    }
    beginAuthenticationShutdown(m_controller.session()->acquisitionId());
    m_context.disconnectMobileDevice();
    qCDebug(lcController) << "Closing session";
    // Recorded before the queued call, so the reason for the end precedes the events of
    // recordClose and of the artifacts.
    recordSystemEvent(endDescription(reason));
    // QML shows the closing state before the blocking steps; the call is
    // queued on the controller.
    QTimer::singleShot(0, m_controller.controllerObject(), [this] { recordClose(); });
}

QString SessionEnd::endDescription(int reason) const
{
    // The signal is tested first because requestOnSignal passes reason 0, which would otherwise
    // read as an end by the user. Without a signal, 0 gives the user text, 2 the disk space text,
    // and any other value, such as 1, the automatic close.
    if (m_signal != 0)
        return tr("Signal-Initiated Termination: The acquisition was ended by the %1 "
                  "signal.")
            .arg(TerminationSignals::signalName(m_signal));
    if (reason == 0)
        return tr("User-Initiated Termination: The user manually ended the "
                  "acquisition process.");
    if (reason == 2)
        return tr("Acquisition closed by user after a low disk space warning.");
    return tr("Auto-Close Post-Acquisition: The system automatically closed "
              "the session after completing the acquisition.");
}

void SessionEnd::recordClose()
{
    qCDebug(lcController) << "stop session ending";
    quint32 duration = 0;
    RecorderClient *recorder = m_context.windowRecorder();
    if (m_controller.configuration()->isVideoEnabled && recorder) {
        qCDebug(lcController) << "recorder->stop();";
        // A negative result is raised to 0 before the cast; -1 converted directly to quint32 would
        // become 4294967295.
        duration = quint32(qMax<qint64>(recorder->stopAndWait(), 0));
        qCDebug(lcController) << "Recording Ended duration" << duration;
        recordSystemEvent(tr("Recording Ended"));
    }
    qCDebug(lcController) << "AddVideoDuration";
    // Called with 0 when nothing was recorded, so the steps below find the metadata row in that
    // case too.
    m_controller.acquisitionDatabase()->AddVideoDuration(m_controller.session(), duration);
    // The metadata row exists from here on.
    m_context.recordDnsOverHttpsOutcome();
    // The cookie step is handed over as a continuation, since the digest of the HAR file may
    // arrive only after this method has returned.
    recordHarOutcome([this] { sealCookieTimeline(); });
}

// The timelines are sealed on their writers' threads, one after the other; the event loop
// runs meanwhile, and the end goes on only once the sealing reported. Whatever the user or a
// timer starts meanwhile finds the session ending.
void SessionEnd::sealCookieTimeline()
{
    CookieTimeline *cookies = m_context.cookieTimeline();
    // The error is passed as a function so that it is read after the sealing and not now. It may
    // capture a null timeline, because sealTimeline calls it only past its own null check.
    sealTimeline(
        cookies, tr("Browser cookie database finalized (SQLite)"),
        tr("Browser cookie %1 finalization failed: %2"),
        [cookies] { return cookies->sqliteFinalizationError(); }, [this] { sealTlsTimeline(); });
}

void SessionEnd::sealTlsTimeline()
{
    TlsCertificateTimeline *certificates = m_context.tlsTimeline();
    sealTimeline(
        certificates, tr("Browser TLS certificate database finalized (SQLite)"),
        tr("Browser TLS certificate %1 finalization failed: %2"),
        [certificates] { return certificates->sqliteLastError(); },
        [this] { recordSessionClosed(); });
}

void SessionEnd::sealTimeline(SealedTimeline *timeline, const QString &finalizedText,
                              const QString &failureText, const std::function<QString()> &error,
                              const std::function<void()> &next)
{
    if (!timeline) {
        next();
        return;
    }
    timeline->sealThen(m_controller.controllerObject(),
                       [this, timeline, finalizedText, failureText, error, next] {
                           // The failure text is prepared on success too and used only if the
                           // artifact is refused. The two-argument form of arg fills %1 and %2 in
                           // one pass, so a percent sign with a digit inside the error text is not
                           // taken for a placeholder.
                           recordArtifactOutcome(
                               timeline->sqliteFinalized(), timeline->sqliteOutputPath(),
                               finalizedText,
                               failureText.arg(tr("database (SQLite)"), failureReason(error())),
                               next);
                       });
}

void SessionEnd::recordSessionClosed()
{
    qCDebug(lcController) << "setSessionEnd";
    // The end time is taken only after the outcomes of the HAR and both timelines are recorded,
    // and before the closing event.
    m_controller.session()->setSessionEnd(TimeStamp::RawUTC());
    qCDebug(lcController) << "Session Closed";
    // Must come before the HTML logger is released below, as that release writes out the activity
    // file.
    recordSystemEvent(tr("Session Closed"));
    qCDebug(lcController) << "Session Closed";
    qCDebug(lcController) << "stop session QCoreApplication::quit();";
    // Releasing the HTML logger writes the HTML activity file.
    m_controller.chainOfCustody()->releaseActivityHtml();
    m_context.saveIncompleteSocialWarning();
    finishBrowserShutdown(m_controller.controllerObject(),
                          m_controller.session()->acquisitionId());
}

void SessionEnd::recordHarOutcome(const std::function<void()> &next)
{
    WebUrlRequestInterceptor *interceptor = m_context.interceptor();
    // Without HAR capture there is nothing to record, but next still has to run: each path must
    // call it once, or the session would stay half closed.
    if (!m_controller.configuration()->applicationNetworkHar || !interceptor) {
        next();
        return;
    }
    const HarRecorder::Result har = interceptor->finalizeHarCapture();
    recordArtifactOutcome(har.ok, har.path,
                          tr("Application network acquisition finalized (HAR 1.2): %1 entries")
                              .arg(har.statistics.entriesWritten),
                          tr("Application network acquisition (HAR) finalization failed: %1")
                              .arg(failureReason(har.error)),
                          next);
}

// An artifact is evidence only when its component vouches for it and the file
// is there; otherwise the chain of custody records why it is missing. The file
// is digested on the pool; its record, then next, follow here once that is in.
void SessionEnd::recordArtifactOutcome(bool finalized, const QString &path,
                                       const QString &finalizedText, const QString &failureText,
                                       const std::function<void()> &next)
{
    // A component's success alone is not enough: an empty path, a vanished file or a folder at
    // that path takes the failure branch. If the component gave no error text, failureReason has
    // already supplied one.
    if (!finalized || path.isEmpty() || !QFileInfo(path).isFile()) {
        m_context.recordEvent(Enums::EventType::Exception, failureText,
                              Enums::EvidenceType::Unknown);
        // A missing artifact does not stop the end; the remaining steps still follow.
        next();
        return;
    }
    // Everything is captured by value, next included, because the caller's references are gone by
    // the time the digests arrive.
    const auto recordFile = [this, path, finalizedText, next](const FileDigests::Result &digests,
                                                              bool) {
        QObject *owner = m_controller.controllerObject();
        auto *file = new EvidenceFile(path, m_controller.storage()->AcquisitionDirecotry(),
                                      Enums::EvidenceType::Log,
                                      m_controller.session()->acquisitionId(), digests, owner);
        m_context.recordEvent(new Event(Enums::EventType::System, finalizedText, file,
                                        Enums::EvidenceType::Log),
                              false);
        // Runs after the event is recorded, which keeps this artifact's entry ahead of those of
        // the next step.
        next();
    };
    // The pool task gets its own copy of the path and touches no member; the members are used only
    // in recordFile.
    whenReady(m_controller.controllerObject(),
              QtConcurrent::run([path] { return FileDigests::ofFile(path); }), recordFile);
}

bool SessionEnd::recordSystemEvent(const QString &description)
{
    return m_context.recordEvent(Enums::EventType::System, description,
                                 Enums::EvidenceType::Unknown);
}
