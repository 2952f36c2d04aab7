/*
 * Takes a screenshot from the running screen recording, whole or cut to a rectangle, and stores it
 * as evidence. take marks the controller busy and, after a short delay, requestSnapshot asks the
 * recorder for an image file; onSnapshot then finishes at once or keeps the path in
 * m_waitingSnapshotPath until the operator has drawn a region. finish reads and deletes that file,
 * crops the image and hands it to store. endAcquisition can arrive in between, and its end of the
 * session is put off while store runs.
 */
#include "controller/desktopscreenshot.h"
#include "controller/screenrecorder.h"
#include "controller/sessionend.h"

#include "controller/controllerlog.h"

#include "acquisitionkinds/recorderclient.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "database/evidence.h"
#include "foundation/uniquestamp.h"
#include "session/sessioninfo.h"

#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>

namespace {

// The snapshot must have been taken before the frame shows the hidden panel again.
constexpr int SnapshotSettleMs = 150;

} // namespace

Quillon::DesktopScreenshot::DesktopScreenshot(Quillon &controller)
    : m_controller(controller)
{
}

void Quillon::DesktopScreenshot::take(bool region, QRect selectedRegion)
{
    if (!m_controller.m_configuration->isScreenCapture || !m_controller.m_screenRecorder->recorder()
        || m_controller.m_sessionEnd->ending() || m_controller.isBusy())
        return;
    // A null rectangle means that no live selection was given, so there is nothing to check.
    if (!selectedRegion.isNull()) {
        // A live selection is in pixels of the recorded area; a window target has none.
        const QSize recorded = m_controller.screenRecordingRegionPixelSize();
        // The selection must lie wholly inside the recorded area: with 1920x1080 recorded, a
        // 100x50 rectangle at x 1900 reaches x 1999 and is turned down.
        const bool fits = region && !selectedRegion.isEmpty() && recorded.isValid()
                          && QRect(QPoint(0, 0), recorded).contains(selectedRegion);
        // Fails before the busy flag is set, so there is nothing to undo.
        if (!fits) {
            emit m_controller.screenSnapshotFailed();
            return;
        }
    }
    m_regionMode = region;
    m_controller.setBusyText(takingScreenshotText());
    m_controller.setIsBusy(true);
    emit m_controller.screenSnapshotCapturing(true);
    // The calls are queued on the controller: they end with it.
    Quillon *controller = &m_controller;
    const QPointer<Quillon> self(controller);
    QTimer::singleShot(0, controller, [this, controller, self, selectedRegion] {
        // The panel hides itself: the window system must have done so first.
        QGuiApplication::sync();
        if (!self)
            return;
        QTimer::singleShot(SnapshotSettleMs, controller,
                           [this, selectedRegion] { requestSnapshot(selectedRegion); });
    });
}

void Quillon::DesktopScreenshot::requestSnapshot(QRect selectedRegion)
{
    // The state is read again, because the session may have begun to end or the recorder may have
    // gone during the delay; what take announced is then taken back.
    RecorderClient *recorder = m_controller.m_screenRecorder->recorder();
    if (m_controller.m_sessionEnd->ending() || !recorder) {
        emit m_controller.screenSnapshotCapturing(false);
        m_controller.setIsBusy(false);
        return;
    }
    const QPointer<QObject> reports(&m_reports);
    recorder->requestSnapshot([this, reports, selectedRegion](const QString &path) {
        // When this object has gone, nobody is left to use the file, so it is deleted on the spot.
        if (reports)
            onSnapshot(path, selectedRegion);
        else if (!path.isEmpty())
            QFile::remove(path);
    });
}

void Quillon::DesktopScreenshot::onSnapshot(const QString &path, QRect selectedRegion)
{
    emit m_controller.screenSnapshotCapturing(false);
    if (m_controller.m_sessionEnd->ending()) {
        if (!path.isEmpty())
            QFile::remove(path);
        m_controller.setIsBusy(false);
        return;
    }
    m_waitingSnapshotPath = path;
    if (path.isEmpty()) {
        m_controller.setIsBusy(false);
        emit m_controller.screenSnapshotFailed();
        return;
    }
    // A full screenshot needs no rectangle and a live selection already has one, so both finish
    // now; only a region still to be drawn leaves the file waiting.
    if (!m_regionMode || !selectedRegion.isNull()) {
        finish(selectedRegion);
        return;
    }
    // The operator draws the rectangle on this image, then finishes.
    emit m_controller.screenSnapshotReady(QUrl::fromLocalFile(path));
}

// Uses up the waiting snapshot: a second call finds the path empty and returns. The file is
// deleted as soon as the image is read, so the exits below leave nothing on disk.
void Quillon::DesktopScreenshot::finish(QRect region)
{
    if (m_waitingSnapshotPath.isEmpty())
        return;
    QImage image(m_waitingSnapshotPath);
    QFile::remove(m_waitingSnapshotPath);
    m_waitingSnapshotPath.clear();
    if (m_regionMode) {
        // An empty rectangle is a cancelled selection.
        if (region.isEmpty() || !image.rect().contains(region)) {
            m_controller.setIsBusy(false);
            return;
        }
        image = image.copy(region);
    }
    if (m_controller.m_sessionEnd->ending()) {
        m_controller.setIsBusy(false);
        return;
    }
    if (image.isNull()) {
        // A snapshot that cannot be read is a failed screenshot, not a cancelled one.
        qCWarning(lcController)
            << "The desktop snapshot could not be read; no screenshot was stored";
        m_controller.setIsBusy(false);
        emit m_controller.screenSnapshotFailed();
        return;
    }
    store(image);
}

void Quillon::DesktopScreenshot::store(QImage &image)
{
    const Enums::EvidenceType type =
        m_regionMode ? Enums::EvidenceType::Regionshot : Enums::EvidenceType::Screenshot;
    m_controller.m_session->setEvidenceId(UniqueStamp::ForFileName(Evidence::Prefix));
    m_controller.m_session->setEvidenceType(type);
    Vevovovir *forensics = m_controller.vevovovir();
    forensics->resetCaptureContext();
    forensics->_currentSide = Enums::SideTypes::NoSide;
    // While this is set, endAcquisition stops the recorder but leaves the end of the session to
    // this function, so the image and its comment are stored first.
    m_storing = true;
    const QString none;
    const bool stored = m_controller.m_acquisitionEvidence->SaveScreenshot(
        image, none, none, none, none, none, none, type, 0, true);
    if (stored)
        m_controller.storeEvidenceComment();
    m_storing = false;
    m_controller.setIsBusy(false);
    if (!stored)
        emit m_controller.screenSnapshotFailed();
    // The operator ended the acquisition while the screenshot was stored.
    if (m_pendingEndReason >= 0)
        m_controller.endSession(m_pendingEndReason);
}

// reason must be 0 or more, because store reads a negative m_pendingEndReason as no request to
// end.
void Quillon::DesktopScreenshot::endAcquisition(int reason)
{
    if (!m_controller.m_configuration->isScreenCapture || m_controller.m_sessionEnd->ending())
        return;
    m_pendingEndReason = reason;
    if (RecorderClient *recorder = m_controller.m_screenRecorder->recorder())
        recorder->stop();
    // A screenshot being stored ends the session once it is stored.
    if (!m_storing)
        m_controller.endSession(reason);
}

// Deletes the file together with the path, since finish, which would otherwise delete it, returns
// early once the path is empty.
void Quillon::DesktopScreenshot::discardWaitingSnapshot()
{
    if (m_waitingSnapshotPath.isEmpty())
        return;
    QFile::remove(m_waitingSnapshotPath);
    m_waitingSnapshotPath.clear();
}
