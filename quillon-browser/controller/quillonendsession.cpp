#include "controller/quillon.h"
#include "controller/webprofiles.h"
#include "controller/desktopscreenshot.h"
#include "controller/standalonedownload.h"
#include "controller/acquisitionreview.h"

#include "controller/browsershutdown.h"

#include "acquisitionkinds/gstrecorder.h"
#include "acquisitionkinds/mobilecontroller.h"
#include "custody/chain/chainofcustody.h"
#include "traffic/har/harrecorder.h"
#include "traffic/interception/weburlrequestinterceptor.h"
#include "capture/cookieconsent/cookieconsentcontroller.h"
#include "process/startup/configuration.h"
#include "traffic/timelines/cookietimelinerecorder.h"
#include "traffic/timelines/tlscertificatetimelinerecorder.h"

#include "osint/scrapper.h"

#include "database/acquisitiondatabase.h"
#include "database/event.h"
#include "database/evidencefile.h"
#include "foundation/timestamp.h"
#include "session/actionaudit.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QElapsedTimer>
#include <QFileInfo>
#include <QJsonObject>
#include <QTimer>

#include <limits>

void Quillon::endSession(int reason)
{
    writeActionAudit(QStringLiteral("acquisition_end_requested"),
                     QJsonObject{{QStringLiteral("acquisitionId"), m_session->acquisitionId()},
                                 {QStringLiteral("caseId"), m_session->caseId()},
                                 {QStringLiteral("reasonCode"), reason},
                                 {QStringLiteral("alreadyEnding"), m_sessionEnding},
                                 {QStringLiteral("review"), m_session->isAcquisitionReview()}});
    qDebug() << "ending" << reason;
    if (m_sessionEnding)
        return;
    if (m_runningVideo.running()) {
        deferSessionEnd(reason);
        return;
    }
    stopRunningWork();
    if (m_session->isAcquisitionReview())
        endReview();
    else
        endAcquisition(reason);
}

// The video evidence calls endSession again with the stored reason once its
// download has ended or was cancelled.
void Quillon::deferSessionEnd(int reason)
{
    m_deferredEndReason = reason;
    if (m_runningVideo.downloading())
        requestVideoCancellation();
}

void Quillon::stopRunningWork()
{
    if (!m_session->isAcquisitionReview() && m_scrapper)
        m_scrapper->cancelInitScrap();
    m_standaloneDownload->cancelRunning();
    m_sessionEnding = true;
    m_desktopScreenshot->discardWaitingSnapshot();
    if (m_cookieConsent)
        m_cookieConsent->shutdown();
}

void Quillon::endReview()
{
    QElapsedTimer elapsed;
    elapsed.start();
    const QString acquisitionId = m_session->acquisitionId();
    qCWarning(lcBrowserShutdown) << "Acquisition review shutdown started";
    beginAuthenticationShutdown(acquisitionId);
    m_review->close();
    if (m_database)
        m_database->Close();
    qCWarning(lcBrowserShutdown) << "Acquisition review shutdown requested"
                                 << "elapsedMs" << elapsed.elapsed();
    finishBrowserShutdown(this, acquisitionId);
}

void Quillon::endAcquisition(int reason)
{
    m_isBusy = true;
    emit isBusyChanged();
    m_busyText = tr("Closing Session");
    emit busyTextChanged();
    if (m_configuration->isVideoEnabled && m_recorder) {
        qDebug() << "recorder->requestStop();";
        m_recorder->stop();
    }
    beginAuthenticationShutdown(m_session->acquisitionId());
    if (m_mobileController)
        m_mobileController->disconnectFromDevice();
    qDebug() << "Closing session";
    QString description;
    if (reason == 0)
        description = tr("User-Initiated Termination: The user manually ended the acquisition "
                         "process.");
    else if (reason == 2)
        description = tr("Acquisition closed by user after a low disk space warning.");
    else
        description = tr("Auto-Close Post-Acquisition: The system automatically closed the "
                         "session after completing the acquisition.");
    recordEvent(Enums::EventType::System, description);
    // QML shows the closing state before the blocking steps.
    QTimer::singleShot(0, this, &Quillon::recordSessionClose);
}

void Quillon::recordSessionClose()
{
    qDebug() << "stop session ending";
    quint32 duration = 0;
    if (m_configuration->isVideoEnabled && m_recorder) {
        qDebug() << "recorder->stop();";
        duration = quint32(qMax<qint64>(m_recorder->stopAndWait(), 0));
        qDebug() << "Recording Ended duration" << duration;
        recordEvent(Enums::EventType::System, tr("Recording Ended"));
    }
    qDebug() << "AddVideoDuration";
    m_database->AddVideoDuration(m_session, duration);
    recordArtifactOutcomes();
    qDebug() << "setSessionEnd";
    m_session->setSessionEnd(TimeStamp::RawUTC());
    qDebug() << "Session Closed";
    recordEvent(Enums::EventType::System, tr("Session Closed"));
    qDebug() << "Session Closed";
    qDebug() << "stop session QCoreApplication::quit();";
    // Releasing the HTML logger writes the HTML activity file.
    m_chainOfCustody->releaseActivityHtml();
    saveSocialWarning();
    finishBrowserShutdown(this, m_session->acquisitionId());
}

namespace {

// The component's own error text, or why there is nothing to register.
QString failureReason(const QString &error)
{
    return error.isEmpty() ? Quillon::tr("finalized output file is missing") : error;
}

} // namespace

void Quillon::recordArtifactOutcomes()
{
    if (m_configuration->applicationNetworkHar && m_interceptor) {
        const HarRecorder::Result har = m_interceptor->finalizeHarCapture();
        recordArtifactOutcome(
            har.ok, har.path,
            tr("Application network acquisition finalized (HAR 1.2): %1 entries")
                .arg(har.statistics.entriesWritten),
            tr("Application network acquisition (HAR) finalization failed: %1")
                .arg(failureReason(har.error)));
    }
    if (CookieTimelineRecorder *cookies = m_webProfiles->cookieTimeline()) {
        cookies->finalize();
        recordArtifactOutcome(cookies->sqliteFinalized(), cookies->sqliteOutputPath(),
                              tr("Browser cookie database finalized (SQLite)"),
                              tr("Browser cookie %1 finalization failed: %2")
                                  .arg(tr("database (SQLite)"),
                                       failureReason(cookies->sqliteFinalizationError())));
    }
    if (TlsCertificateTimelineRecorder *certificates = m_webProfiles->tlsTimeline()) {
        certificates->finalize();
        recordArtifactOutcome(certificates->sqliteFinalized(), certificates->sqliteOutputPath(),
                              tr("Browser TLS certificate database finalized (SQLite)"),
                              tr("Browser TLS certificate %1 finalization failed: %2")
                                  .arg(tr("database (SQLite)"),
                                       failureReason(certificates->sqliteLastError())));
    }
}

// An artifact is evidence only when its component vouches for it and the file
// is there; otherwise the chain of custody records why it is missing.
void Quillon::recordArtifactOutcome(bool finalized, const QString &path,
                                    const QString &finalizedText, const QString &failureText)
{
    if (finalized && !path.isEmpty() && QFileInfo(path).isFile()) {
        auto *file = new EvidenceFile(path, m_storage->AcquisitionDirecotry(),
                                      Enums::EvidenceType::Log, m_session->acquisitionId(), this);
        recordEvent(new Event(Enums::EventType::System, finalizedText, file,
                              Enums::EvidenceType::Log));
        return;
    }
    recordEvent(Enums::EventType::Exception, failureText);
}

void Quillon::saveSocialWarning()
{
    if (m_debug)
        m_incompleteSocialEvidence.saveWarning(m_storage->AcquisitionErrorsFile(),
                                               m_session->acquisitionId());
}

void Quillon::armMaximumTime(qint64 remainingMs)
{
    if (remainingMs <= 0)
        return;
    const qint64 step = qMin<qint64>(remainingMs, std::numeric_limits<int>::max());
    QTimer::singleShot(int(step), this, [this, rest = remainingMs - step] {
        if (rest > 0)
            armMaximumTime(rest);
        else
            maximumTimeReached();
    });
}

void Quillon::maximumTimeReached()
{
    // A running capture ends the session once it has finished.
    if (m_isBusy) {
        m_autoclose = true;
        return;
    }
    endSession(1);
}
