/*
 * Takes a single frame from the screen recorder and stores it as evidence. take marks the session
 * busy and waits for the panel to leave the screen, requestSnapshot asks the recorder for an image
 * file, and onSnapshot hands it to finish at once or, for a region still to be drawn, keeps it in
 * m_waitingSnapshotPath until finish is called with the rectangle. The busy state lasts through
 * the drawing too and keeps a second screenshot out.
 */
#include "controller/screen/desktopscreenshot.h"
#include "controller/screen/desktopscreenshotcontext.h"

#include "controller/base/controllerlog.h"

#include "acquisitionkinds/recorderclient.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/evidencecontroller.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "database/evidence.h"
#include "foundation/uniquestamp.h"
#include "session/sessioninfo.h"

#include <QCoreApplication>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QPointer>
#include <QTimer>

namespace {

// The snapshot must have been taken before the frame shows the hidden panel again.
constexpr int SnapshotSettleMs = 150;

} // namespace

DesktopScreenshot::DesktopScreenshot(EvidenceController &session,
                                     DesktopScreenshotContext &context)
    : m_session(session)
    , m_context(context)
{
}

QString DesktopScreenshot::takingScreenshotText()
{
    return QCoreApplication::translate("Quillon", "Taking\nScreenshot");
}

void DesktopScreenshot::take(bool region, QRect selectedRegion)
{
    if (!m_session.configuration()->isScreenCapture || !m_context.windowRecorder()
        || m_context.sessionEnding() || m_context.isBusy())
        return;
    if (!selectedRegion.isNull()) {
        // A live selection is in pixels of the recorded area; a window target has none.
        const QSize recorded = m_context.screenRecordingRegionPixelSize();
        // With a recorded area of 800x600, a selection of 100x100 at (700, 500) fits and one of
        // 101x100 does not. A selection that does not fit is refused before the busy state is set,
        // so there is nothing to undo.
        const bool fits = region && !selectedRegion.isEmpty() && recorded.isValid()
                          && QRect(QPoint(0, 0), recorded).contains(selectedRegion);
        if (!fits) {
            emit snapshotFailed();
            return;
        }
    }
    m_regionMode = region;
    m_session.setBusyText(takingScreenshotText());
    m_context.setIsBusy(true);
    emit snapshotCapturing(true);
    // The calls are queued on the screenshot: they end with it.
    const QPointer<DesktopScreenshot> self(this);
    // The zero timer returns to the event loop first, so that the panel can react to the busy
    // state and the capturing signal before the sync.
    QTimer::singleShot(0, this, [this, self, selectedRegion] {
        // The panel hides itself: the window system must have done so first.
        QGuiApplication::sync();
        // sync processes events, which may delete this object, so no member is touched before this
        // test.
        if (!self)
            return;
        QTimer::singleShot(SnapshotSettleMs, this,
                           [this, selectedRegion] { requestSnapshot(selectedRegion); });
    });
}

void DesktopScreenshot::requestSnapshot(QRect selectedRegion)
{
    RecorderClient *recorder = m_context.windowRecorder();
    // Asked again because the session may have ended or the recorder gone during the wait; the
    // signal and the busy state of take are then undone.
    if (m_context.sessionEnding() || !recorder) {
        emit snapshotCapturing(false);
        m_context.setIsBusy(false);
        return;
    }
    // The recorder may answer after this object has gone. m_reports goes with it, so the callback
    // then touches no member and just removes the file, which has no other taker.
    const QPointer<QObject> reports(&m_reports);
    recorder->requestSnapshot([this, reports, selectedRegion](const QString &path) {
        if (reports)
            onSnapshot(path, selectedRegion);
        else if (!path.isEmpty())
            QFile::remove(path);
    });
}

void DesktopScreenshot::onSnapshot(const QString &path, QRect selectedRegion)
{
    emit snapshotCapturing(false);
    if (m_context.sessionEnding()) {
        if (!path.isEmpty())
            QFile::remove(path);
        m_context.setIsBusy(false);
        return;
    }
    // From here on the file is this object's to remove, in finish or in discardWaitingSnapshot.
    m_waitingSnapshotPath = path;
    if (path.isEmpty()) {
        m_context.setIsBusy(false);
        emit snapshotFailed();
        return;
    }
    // A full screenshot passes on its null rectangle, which finish ignores outside region mode; a
    // region given with the request needs no drawing.
    if (!m_regionMode || !selectedRegion.isNull()) {
        finish(selectedRegion);
        return;
    }
    // The operator draws the rectangle on this image, then finishes.
    emit snapshotReady(QUrl::fromLocalFile(path));
}

void DesktopScreenshot::finish(QRect region)
{
    if (m_waitingSnapshotPath.isEmpty())
        return;
    // Loaded into memory before the file is removed, so the exits below leave no file behind. With
    // the path cleared, a second call returns at once.
    QImage image(m_waitingSnapshotPath);
    QFile::remove(m_waitingSnapshotPath);
    m_waitingSnapshotPath.clear();
    if (m_regionMode) {
        // An empty rectangle is a cancelled selection.
        if (region.isEmpty() || !image.rect().contains(region)) {
            m_context.setIsBusy(false);
            return;
        }
        image = image.copy(region);
    }
    if (m_context.sessionEnding()) {
        m_context.setIsBusy(false);
        return;
    }
    if (image.isNull()) {
        // A snapshot that cannot be read is a failed screenshot, not a cancelled one.
        qCWarning(lcController)
            << "The desktop snapshot could not be read; no screenshot was stored";
        m_context.setIsBusy(false);
        emit snapshotFailed();
        return;
    }
    store(image);
}

void DesktopScreenshot::store(QImage &image)
{
    const Enums::EvidenceType type =
        m_regionMode ? Enums::EvidenceType::Regionshot : Enums::EvidenceType::Screenshot;
    // The new id is not among the arguments of SaveScreenshot, so it is set on the session before
    // the call.
    m_session.session()->setEvidenceId(UniqueStamp::ForFileName(Evidence::Prefix));
    m_session.session()->setEvidenceType(type);
    Vevovovir *forensics = m_session.vevovovir();
    forensics->resetCaptureContext();
    forensics->_currentSide = Enums::SideTypes::NoSide;
    // While this is set, endAcquisition notes its reason and stops the recorder but leaves the
    // session open; the session is ended below, after the evidence and its comment are stored.
    m_storing = true;
    const QString none;
    const bool stored = m_context.acquisitionEvidence()->SaveScreenshot(
        image, none, none, none, none, none, none, type, 0, true);
    if (stored)
        m_context.storeEvidenceComment();
    m_storing = false;
    m_context.setIsBusy(false);
    if (!stored)
        emit snapshotFailed();
    // The operator ended the acquisition while the screenshot was stored.
    if (m_pendingEndReason >= 0)
        m_context.endSession(m_pendingEndReason);
}

void DesktopScreenshot::endAcquisition(int reason)
{
    if (!m_session.configuration()->isScreenCapture || m_context.sessionEnding())
        return;
    // Reasons have to be 0 or more: store takes a negative value as no request, -1 being the
    // initial one.
    m_pendingEndReason = reason;
    if (RecorderClient *recorder = m_context.windowRecorder())
        recorder->stop();
    // A screenshot being stored ends the session once it is stored.
    if (!m_storing)
        m_context.endSession(reason);
}

void DesktopScreenshot::discardWaitingSnapshot()
{
    if (m_waitingSnapshotPath.isEmpty())
        return;
    QFile::remove(m_waitingSnapshotPath);
    // With the path empty, a later finish does nothing.
    m_waitingSnapshotPath.clear();
}
