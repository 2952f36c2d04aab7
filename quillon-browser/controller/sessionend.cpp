/*
 * Ends a browser session step by step and records how each step went. request() audits the
 * request, postpones it while a video runs, and otherwise stops running work and branches into a
 * review or an acquisition end. The acquisition end continues from the event loop as a chain:
 * recorder, HAR file, cookie timeline, TLS timeline, closing event, where each step starts the
 * next once its own outcome is recorded. A step that fails to call its successor would leave the
 * session open for good. Both branches finish in finishBrowserShutdown().
 */
#include "controller/sessionend.h"
#include "controller/screenrecorder.h"

#include "controller/acquisitionreview.h"
#include "controller/browsershutdown.h"
#include "controller/controllerlog.h"
#include "controller/desktopscreenshot.h"
#include "controller/standalonedownload.h"
#include "controller/webprofiles.h"

#include "acquisitionkinds/devicemirror.h"
#include "acquisitionkinds/recorderclient.h"
#include "custody/chain/chainofcustody.h"
#include "traffic/har/harrecorder.h"
#include "traffic/interception/weburlrequestinterceptor.h"
#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "process/startup/configuration.h"
#include "traffic/timelines/cookietimeline.h"
#include "traffic/timelines/tlscertificatetimeline.h"

#include "osint/scrapper.h"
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
    return error.isEmpty() ? Quillon::tr("finalized output file is missing") : error;
}

} // namespace

Quillon::SessionEnd::SessionEnd(Quillon &controller)
    : m_controller(controller)
{
}

// True from stopRunningWork() on, not from the first request: while an end is deferred this still
// returns false.
bool Quillon::SessionEnd::ending() const
{
    return m_ending;
}

// Reading empties the store: after defer(2) the first call returns 2, the next one -1. Zero cannot
// stand for "nothing deferred", because it is the reason code of a user's end.
int Quillon::SessionEnd::takeDeferredReason()
{
    return std::exchange(m_deferredReason, -1);
}

void Quillon::SessionEnd::request(int reason)
{
    const SessionInfo &session = *m_controller.m_session;
    // Written before the checks below, so that deferred and repeated requests are audited too;
    // alreadyEnding marks the repeated ones.
    writeActionAudit(QStringLiteral("acquisition_end_requested"),
                     QJsonObject{{QStringLiteral("acquisitionId"), session.acquisitionId()},
                                 {QStringLiteral("caseId"), session.caseId()},
                                 {QStringLiteral("reasonCode"), reason},
                                 {QStringLiteral("alreadyEnding"), m_ending},
                                 {QStringLiteral("review"), session.isAcquisitionReview()}});
    qCDebug(lcController) << "ending" << reason;
    if (m_ending)
        return;
    // Returns with m_ending still false, so the request made again after the video passes the
    // check above and runs the whole end.
    if (m_controller.m_runningVideo.running()) {
        defer(reason);
        return;
    }
    stopRunningWork();
    if (session.isAcquisitionReview())
        endReview();
    else
        endAcquisition(reason);
}

void Quillon::SessionEnd::requestOnSignal(int signalNumber)
{
    const QString name = TerminationSignals::signalName(signalNumber);
    qCWarning(lcBrowserShutdown).noquote() << "Termination signal" << name << "received";
    // Only a signal that comes first counts as the cause. If the user has already asked for the
    // end and it waits for a video, m_deferredReason is 0 and a signal arriving now leaves
    // m_signal alone, so the closing event still names the user.
    if (!m_ending && m_deferredReason < 0)
        m_signal = signalNumber;
    // m_signal survives a deferral, while the stored reason is just 0; the repeated request
    // therefore still ends as a signal's.
    request(0);
}

// The video evidence asks for the end again with the stored reason once its
// download has ended or was cancelled.
void Quillon::SessionEnd::defer(int reason)
{
    // Stored before the cancellation, since the end of the download is what asks for it. A later
    // deferred request replaces the reason: 0 followed by 2 leaves 2.
    m_deferredReason = reason;
    // A video that runs without downloading is not cancelled; the end waits for it.
    if (m_controller.m_runningVideo.downloading())
        m_controller.requestVideoCancellation();
}

void Quillon::SessionEnd::stopRunningWork()
{
    if (!m_controller.m_session->isAcquisitionReview() && m_controller.m_scrapper)
        m_controller.m_scrapper->cancelInitScrap();
    m_controller.m_standaloneDownload->cancelRunning();
    // Set before the calls below, so whatever they set off already finds the session ending.
    // Nothing here sets it back.
    m_ending = true;
    m_controller.m_desktopScreenshot->discardWaitingSnapshot();
    if (m_controller.m_cookieConsent)
        m_controller.m_cookieConsent->shutdown();
}

// A review has no chain of custody, so no closing event is recorded and no timeline is sealed.
// That is why it runs straight through in one call instead of taking the acquisition's chain of
// steps.
void Quillon::SessionEnd::endReview()
{
    QElapsedTimer elapsed;
    elapsed.start();
    const QString acquisitionId = m_controller.m_session->acquisitionId();
    qCWarning(lcBrowserShutdown) << "Acquisition review shutdown started";
    beginAuthenticationShutdown(acquisitionId);
    m_controller.m_review->close();
    if (m_controller.m_database)
        m_controller.m_database->Close();
    qCWarning(lcBrowserShutdown) << "Acquisition review shutdown requested"
                                 << "elapsedMs" << elapsed.elapsed();
    finishBrowserShutdown(&m_controller, acquisitionId);
}

void Quillon::SessionEnd::endAcquisition(int reason)
{
    m_controller.setIsBusy(true);
    m_controller.setBusyText(Quillon::tr("Closing Session"));
    RecorderClient *recorder = m_controller.m_screenRecorder->recorder();
    if (m_controller.m_configuration->isVideoEnabled && recorder) {
        qCDebug(lcController) << "recorder->requestStop();";
        // Asked for here, ahead of the other closing steps; recordClose() later waits for the
        // recorder and takes the duration from that call.
        recorder->stop();
    }
    beginAuthenticationShutdown(m_controller.m_session->acquisitionId());
    if (m_controller.m_mobileController)
        m_controller.m_mobileController->disconnectFromDevice();
    qCDebug(lcController) << "Closing session";
    m_controller.recordEvent(Enums::EventType::System, endDescription(reason));
    // QML shows the closing state before the blocking steps; the call is
    // queued on the controller.
    QTimer::singleShot(0, &m_controller, [this] { recordClose(); });
}

// The signal is tested before the reason, because a signal's end arrives with reason 0 and would
// otherwise be put down to the user. Codes other than 0 and 2, such as 1, give the automatic
// closing text.
QString Quillon::SessionEnd::endDescription(int reason) const
{
    if (m_signal != 0)
        return Quillon::tr("Signal-Initiated Termination: The acquisition was ended by the %1 "
                           "signal.")
            .arg(TerminationSignals::signalName(m_signal));
    if (reason == 0)
        return Quillon::tr("User-Initiated Termination: The user manually ended the "
                           "acquisition process.");
    if (reason == 2)
        return Quillon::tr("Acquisition closed by user after a low disk space warning.");
    return Quillon::tr("Auto-Close Post-Acquisition: The system automatically closed "
                       "the session after completing the acquisition.");
}

void Quillon::SessionEnd::recordClose()
{
    qCDebug(lcController) << "stop session ending";
    quint32 duration = 0;
    RecorderClient *recorder = m_controller.m_screenRecorder->recorder();
    if (m_controller.m_configuration->isVideoEnabled && recorder) {
        qCDebug(lcController) << "recorder->stop();";
        // A negative result becomes 0 before the cast; -1 would otherwise turn into 4294967295.
        duration = quint32(qMax<qint64>(recorder->stopAndWait(), 0));
        qCDebug(lcController) << "Recording Ended duration" << duration;
        m_controller.recordEvent(Enums::EventType::System, Quillon::tr("Recording Ended"));
    }
    qCDebug(lcController) << "AddVideoDuration";
    // Called with 0 when there was no recorder, so that the metadata row is made in that case too.
    m_controller.m_database->AddVideoDuration(m_controller.m_session, duration);
    // The metadata row exists from here on.
    m_controller.recordDnsOverHttpsOutcome();
    recordHarOutcome([this] { sealCookieTimeline(); });
}

// The timelines are sealed on their writers' threads, one after the other; the event loop
// runs meanwhile, and the end goes on only once the sealing reported. Whatever the user or a
// timer starts meanwhile finds the session ending.
void Quillon::SessionEnd::sealCookieTimeline()
{
    CookieTimeline *cookies = m_controller.m_webProfiles->cookieTimeline();
    if (!cookies) {
        sealTlsTimeline();
        return;
    }
    // The results are read inside the callback because they are settled only after the sealing.
    // Both texts are built in advance and recordArtifactOutcome() picks one. The two-argument
    // arg() fills both places in one pass, so a "%1" inside the error text stays as it is.
    cookies->sealThen(&m_controller, [this, cookies] {
        recordArtifactOutcome(cookies->sqliteFinalized(), cookies->sqliteOutputPath(),
                              Quillon::tr("Browser cookie database finalized (SQLite)"),
                              Quillon::tr("Browser cookie %1 finalization failed: %2")
                                  .arg(Quillon::tr("database (SQLite)"),
                                       failureReason(cookies->sqliteFinalizationError())),
                              [this] { sealTlsTimeline(); });
    });
}

void Quillon::SessionEnd::sealTlsTimeline()
{
    TlsCertificateTimeline *certificates = m_controller.m_webProfiles->tlsTimeline();
    if (!certificates) {
        recordSessionClosed();
        return;
    }
    // Starts only after the cookie database has been recorded, which keeps the two outcomes in a
    // fixed order in the events.
    certificates->sealThen(&m_controller, [this, certificates] {
        recordArtifactOutcome(certificates->sqliteFinalized(), certificates->sqliteOutputPath(),
                              Quillon::tr("Browser TLS certificate database finalized (SQLite)"),
                              Quillon::tr("Browser TLS certificate %1 finalization failed: %2")
                                  .arg(Quillon::tr("database (SQLite)"),
                                       failureReason(certificates->sqliteLastError())),
                              [this] { recordSessionClosed(); });
    });
}

void Quillon::SessionEnd::recordSessionClosed()
{
    qCDebug(lcController) << "setSessionEnd";
    // The end time is set before the closing event, and that event is recorded before the HTML
    // logger is released; an event recorded after the release would come too late for the HTML
    // file.
    m_controller.m_session->setSessionEnd(TimeStamp::RawUTC());
    qCDebug(lcController) << "Session Closed";
    m_controller.recordEvent(Enums::EventType::System, Quillon::tr("Session Closed"));
    qCDebug(lcController) << "Session Closed";
    qCDebug(lcController) << "stop session QCoreApplication::quit();";
    // Releasing the HTML logger writes the HTML activity file.
    m_controller.m_chainOfCustody->releaseActivityHtml();
    saveSocialWarning();
    finishBrowserShutdown(&m_controller, m_controller.m_session->acquisitionId());
}

void Quillon::SessionEnd::recordHarOutcome(const std::function<void()> &next)
{
    WebUrlRequestInterceptor *interceptor = m_controller.m_interceptor;
    // Without a HAR capture nothing is recorded, neither success nor failure, but next still has
    // to run.
    if (!m_controller.m_configuration->applicationNetworkHar || !interceptor) {
        next();
        return;
    }
    const HarRecorder::Result har = interceptor->finalizeHarCapture();
    recordArtifactOutcome(
        har.ok, har.path,
        Quillon::tr("Application network acquisition finalized (HAR 1.2): %1 entries")
            .arg(har.statistics.entriesWritten),
        Quillon::tr("Application network acquisition (HAR) finalization failed: %1")
            .arg(failureReason(har.error)),
        next);
}

// An artifact is evidence only when its component vouches for it and the file
// is there; otherwise the chain of custody records why it is missing. The file
// is digested on the pool; its record, then next, follow here once that is in.
void Quillon::SessionEnd::recordArtifactOutcome(bool finalized, const QString &path,
                                                const QString &finalizedText,
                                                const QString &failureText,
                                                const std::function<void()> &next)
{
    // A component that reports success but names no existing file also lands here; with no error
    // text of its own, failureReason() supplies the wording.
    if (!finalized || path.isEmpty() || !QFileInfo(path).isFile()) {
        m_controller.recordEvent(Enums::EventType::Exception, failureText);
        // A missing artifact is recorded but does not hold up the end of the session.
        next();
        return;
    }
    // Everything is captured by value: the references passed in may be gone by the time the
    // digests arrive.
    const auto recordFile = [this, path, finalizedText, next](const FileDigests::Result &digests,
                                                              bool) {
        auto *file = new EvidenceFile(path, m_controller.m_storage->AcquisitionDirecotry(),
                                      Enums::EvidenceType::Log,
                                      m_controller.m_session->acquisitionId(), digests,
                                      &m_controller);
        m_controller.recordEvent(
            new Event(Enums::EventType::System, finalizedText, file, Enums::EvidenceType::Log));
        // Called after the event is recorded, so the session cannot be closed ahead of its last
        // artifact.
        next();
    };
    whenReady(&m_controller, QtConcurrent::run([path] { return FileDigests::ofFile(path); }),
              recordFile);
}

// Only a session with m_debug set writes to the errors file here.
void Quillon::SessionEnd::saveSocialWarning()
{
    if (!m_controller.m_debug)
        return;
    m_controller.m_incompleteSocialEvidence.saveWarning(
        m_controller.m_storage->AcquisitionErrorsFile(), m_controller.m_session->acquisitionId());
}
