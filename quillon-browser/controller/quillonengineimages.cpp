// The images of the engine's scrolled page shot and the disk-space guard of
// long page shots.
#include "controller/capture/enginecallbacks.h"
#include "controller/quillon.h"
#include "controller/capture/autoscrollfinish.h"
#include "controller/end/sessionend.h"

#include "capture/diskspace/capturediskspace.h"
#include "custody/chain/chainofcustody.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "capture/preparation/evidencebaseline.h"
#include "process/startup/configuration.h"

#include "capture/crawler.h"
#include "capture/vevovovir.h"
#include "database/event.h"
#include "session/actionaudit.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDebug>
#include <QImage>
#include <QJsonObject>

void onCapturedImage(QImage &image, const Enums::EvidenceType &type, const int &index,
                     const bool &last, QObject *context)
{
    if (Quillon *controller = qobject_cast<Quillon *>(context))
        controller->addScreenshot(image, type, index, last);
}

// The image is encoded on the pool and saved in order on this thread, so that the
// engine's delivery returns at once. The last one is waited for: the shot ends
// with its evidence finalised, as the engine expects.
bool Quillon::addScreenshot(QImage &image, const Enums::EvidenceType &type, const int &index,
                            const bool &last)
{
    if (image.isNull() || !m_captureParts.captureEngine()
        || !m_captureParts.captureEngine()->captureContextValid())
        return false;
    const QSharedPointer<const EvidenceBaseline> baseline = currentEvidenceBaseline();
    if (!baseline || !isBaselineCurrent(*baseline))
        return false;
    // Read at delivery: finalising the last image sets the engine's side back to none.
    const bool oneView = m_captureParts.captureEngine()->_currentSide == Enums::SideTypes::NoSide;
    ScreenshotSaveQueue &saves = m_services.acquisitionEvidence()->screenshotSaves();
    saves.add(image, type, [this, baseline, type, index, last, oneView](
                               const EncodedScreenshot &encoded) {
        saveEngineImage(encoded, baseline, type, index, last, oneView);
    });
    if (last)
        saves.waitForSaves();
    else if (index > 0 && index % 100 == 0)
        guardCaptureDiskSpace(*baseline);
    return true;
}

void Quillon::saveEngineImage(const EncodedScreenshot &encoded,
                              const QSharedPointer<const EvidenceBaseline> &baseline,
                              Enums::EvidenceType type, int index, bool last, bool oneView)
{
    // A capture replaced, cancelled or failed meanwhile keeps none of its later images.
    if (currentEvidenceBaseline() != baseline || !isBaselineCurrent(*baseline))
        return;
    const QString left = QStringLiteral("left");
    const QString right = QStringLiteral("right");
    const bool saved = m_services.acquisitionEvidence()->SaveEncodedScreenshot(
        encoded, baseline->urlFor(left), baseline->urlFor(right), baseline->userAgentFor(left),
        baseline->userAgentFor(right), baseline->titleFor(left), baseline->titleFor(right), type,
        index, last);
    // Saving the last image finalises the evidence, in nested loops.
    if (!isBaselineCurrent(*baseline))
        return;
    if (!saved) {
        m_services.acquisitionEvidence()->RemoveEvidenceBaseline(baseline->evidenceId);
        cancelCapture();
        return;
    }
    // Two-view page shots end in the page-shot runner.
    if (last && oneView)
        finishEnginePageshot(*baseline);
}

void Quillon::finishEnginePageshot(const EvidenceBaseline &baseline)
{
    recordCrashNoticeOutcome(baseline, true);
    storeEvidenceComment();
    if (m_services.configuration()->isBatch) {
        qDebug() << "autoclosing bath after pageshot";
        endSession(1);
        return;
    }
    setCanNavigate(true);
    if (m_captureParts.crawler() && m_captureParts.crawler()->isCrawling()) {
        // The crawl stays busy from page to page.
        qDebug() << "finalize crawl next";
        m_captureParts.crawler()->next();
        return;
    }
    setIsBusy(false);
    scheduleIdleCheck();
    setIsScreenshot(false);
}

bool Quillon::stillCapturing(const EvidenceBaseline &baseline) const
{
    return !m_sessionEnd->ending() && isBaselineCurrent(baseline)
           && !m_captureParts.captureEngine()->pageShotCancelled()
           && m_captureParts.captureEngine()->captureStopReason().isEmpty();
}

void Quillon::guardCaptureDiskSpace(const EvidenceBaseline &baseline)
{
    const QString directory = m_services.storage()->AcquisitionDirecotry();
    bool prompted = false;
    // Every step may have run nested loops: decide on a fresh look each time.
    while (stillCapturing(baseline)) {
        const CaptureDiskSpace::Snapshot snapshot = CaptureDiskSpace::check(directory);
        if (!stillCapturing(baseline))
            return;
        if (snapshot.reserveMet()) {
            if (prompted)
                writeActionAudit(QStringLiteral("capture_disk_space_resumed"),
                                 {{QStringLiteral("evidenceId"), baseline.evidenceId}});
            return;
        }
        const CaptureDiskSpace::Choice choice =
            CaptureDiskSpace::prompt(snapshot, baseline.evidenceId, directory, m_qml.window());
        prompted = true;
        if (!stillCapturing(baseline))
            return;
        if (choice == CaptureDiskSpace::Close) {
            stopForDiskSpace(baseline.evidenceId);
            return;
        }
    }
}

void Quillon::stopForDiskSpace(const QString &evidenceId)
{
    m_autoscrollFinish->stoppedForDiskSpace(evidenceId);
    recordEvent(Enums::EventType::System, tr("Evidence cancelled - Error not enough Disk Space"));
    m_captureParts.captureEngine()->setPageShotCancelled(true);
    m_captureParts.captureEngine()->setEndStatus(Vevovovir::LackOfSpace);
}
