// Screenshots outside the web browser: the desktop of a screen acquisition
// (a frame of its recorder), the mail view and the mirrored device.
#include "controller/quillon.h"

#include "acquisitionkinds/gstrecorder.h"
#include "acquisitionkinds/mobilecontroller.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/output/newevidencefile.h"
#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "database/evidence.h"
#include "foundation/timestamp.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDebug>
#include <QFile>
#include <QGuiApplication>
#include <QImage>
#include <QQuickItem>
#include <QTimer>

namespace {

// The snapshot must have been taken before the frame shows the hidden panel again.
constexpr int SnapshotSettleMs = 150;
// QML redraws the mail and mobile views in screenshot mode meanwhile.
constexpr int WindowRedrawMs = 100;

QString takingScreenshotText()
{
    return Quillon::tr("Taking\nScreenshot");
}

} // namespace

void Quillon::screenshotScreen(bool region, QRect selectedRegion)
{
    if (!m_configuration->isScreenCapture || !m_recorder || m_sessionEnding || m_isBusy)
        return;
    if (!selectedRegion.isNull()) {
        // A live selection is in pixels of the recorded area; a window target has none.
        const QSize recorded = screenRecordingRegionPixelSize();
        const bool fits = region && !selectedRegion.isEmpty() && recorded.isValid()
                          && QRect(QPoint(0, 0), recorded).contains(selectedRegion);
        if (!fits) {
            emit screenSnapshotFailed();
            return;
        }
    }
    m_screenshotRegionMode = region;
    setBusyText(takingScreenshotText());
    m_isBusy = true;
    emit isBusyChanged();
    emit screenSnapshotCapturing(true);
    const QPointer<Quillon> self(this);
    QTimer::singleShot(0, this, [this, self, selectedRegion] {
        // The panel hides itself: the window system must have done so first.
        QGuiApplication::sync();
        if (!self)
            return;
        QTimer::singleShot(SnapshotSettleMs, this,
                           [this, selectedRegion] { requestDesktopSnapshot(selectedRegion); });
    });
}

void Quillon::requestDesktopSnapshot(QRect selectedRegion)
{
    if (m_sessionEnding || !m_recorder) {
        emit screenSnapshotCapturing(false);
        setIsBusy(false);
        return;
    }
    const QPointer<Quillon> self(this);
    m_recorder->requestSnapshot([self, selectedRegion](const QString &path) {
        if (self)
            self->onDesktopSnapshot(path, selectedRegion);
        else if (!path.isEmpty())
            QFile::remove(path);
    });
}

void Quillon::onDesktopSnapshot(const QString &path, QRect selectedRegion)
{
    emit screenSnapshotCapturing(false);
    if (m_sessionEnding) {
        if (!path.isEmpty())
            QFile::remove(path);
        setIsBusy(false);
        return;
    }
    m_pendingSnapshotPath = path;
    if (path.isEmpty()) {
        setIsBusy(false);
        emit screenSnapshotFailed();
        return;
    }
    if (!m_screenshotRegionMode || !selectedRegion.isNull()) {
        finishScreenScreenshot(selectedRegion);
        return;
    }
    // The operator draws the rectangle on this image, then finishes.
    emit screenSnapshotReady(QUrl::fromLocalFile(path));
}

void Quillon::finishScreenScreenshot(QRect region)
{
    if (m_pendingSnapshotPath.isEmpty())
        return;
    QImage image(m_pendingSnapshotPath);
    QFile::remove(m_pendingSnapshotPath);
    m_pendingSnapshotPath.clear();
    if (m_screenshotRegionMode) {
        // An empty rectangle is a cancelled selection.
        if (region.isEmpty() || !image.rect().contains(region)) {
            setIsBusy(false);
            return;
        }
        image = image.copy(region);
    }
    if (m_sessionEnding) {
        setIsBusy(false);
        return;
    }
    if (image.isNull()) {
        // A snapshot that cannot be read is a failed screenshot, not a cancelled one.
        qWarning() << "The desktop snapshot could not be read; no screenshot was stored";
        setIsBusy(false);
        emit screenSnapshotFailed();
        return;
    }
    storeDesktopScreenshot(image);
}

void Quillon::storeDesktopScreenshot(QImage &image)
{
    const Enums::EvidenceType type = m_screenshotRegionMode ? Enums::EvidenceType::Regionshot
                                                            : Enums::EvidenceType::Screenshot;
    m_session->setEvidenceId(TimeStamp::ForFileName(Evidence::Prefix));
    m_session->setEvidenceType(type);
    m_forensics->resetCaptureContext();
    m_forensics->_currentSide = Enums::SideTypes::NoSide;
    m_screenshotStoring = true;
    const QString none;
    const bool stored = m_acquisitionEvidence->SaveScreenshot(image, none, none, none, none, none,
                                                              none, type, 0, true);
    if (stored)
        storeEvidenceComment();
    m_screenshotStoring = false;
    setIsBusy(false);
    if (!stored)
        emit screenSnapshotFailed();
    // The operator ended the acquisition while the screenshot was stored.
    if (m_pendingScreenEndReason >= 0)
        endSession(m_pendingScreenEndReason);
}

void Quillon::startWindowScreenshot(const WindowShot &take)
{
    if (m_sessionEnding || m_isBusy)
        return;
    const QString evidenceId = TimeStamp::ForFileName(Evidence::Prefix);
    m_session->setEvidenceId(evidenceId);
    m_session->setEvidenceType(Enums::EvidenceType::Screenshot);
    const qint64 generation = ++m_captureGeneration;
    setIsScreenshot(true);
    m_isBusy = true;
    emit isBusyChanged();
    setBusyText(takingScreenshotText());
    QTimer::singleShot(WindowRedrawMs, this, [this, take, evidenceId, generation] {
        const auto current = [this, evidenceId, generation] {
            return isCaptureCurrent(evidenceId, generation);
        };
        if (!current())
            return;
        const QString path = m_storage->EvidencePath(0, Enums::EvidenceType::Screenshot,
                                                     QString(), Enums::SideTypes::NoSide, true);
        if (!take(path, current))
            return;
        setIsScreenshot(false);
        setIsBusy(false);
    });
}

void Quillon::screenshotMail(QVariant window)
{
    const QPointer<QQuickItem> item = qobject_cast<QQuickItem *>(qvariant_cast<QObject *>(window));
    startWindowScreenshot([this, item](const QString &path, const std::function<bool()> &current) {
        return takeMailScreenshot(item, path, current);
    });
}

bool Quillon::takeMailScreenshot(QPointer<QQuickItem> item, const QString &evidencePath,
                                 const std::function<bool()> &current)
{
    const QString file = evidencePath + QStringLiteral(".png");
    // A fresh context for this evidence: a grab that failed before (the view
    // was gone) stopped the last one, and would refuse every later grab.
    m_forensics->resetCaptureContext();
    const QImage image = m_forensics->getScreenShot(item.data(), false);
    if (!current())
        return false;
    QString error;
    // Never over an existing file: it would be another capture's evidence.
    const bool written = !image.isNull()
                         && writeNewFile(
                             file,
                             [&image](QIODevice *device) { return image.save(device, "PNG"); },
                             &error);
    if (!written) {
        qCritical().noquote() << "Quillon failed to save the mail screenshot" << file << error;
        return true;
    }
    const bool stored = m_acquisitionEvidence->SaveMailScreenshot(
        evidencePath, file, Enums::EvidenceType::Screenshot, 0, true);
    if (!current())
        return false;
    if (stored)
        storeEvidenceComment();
    return true;
}

void Quillon::screenshotMobile(QVariant)
{
    startWindowScreenshot([this](const QString &path, const std::function<bool()> &current) {
        return takeMobileScreenshot(path, current);
    });
}

bool Quillon::takeMobileScreenshot(const QString &evidencePath,
                                   const std::function<bool()> &current)
{
    const QString file = evidencePath + QStringLiteral(".png");
    if (m_mobileController)
        m_mobileController->screenshot(file);
    if (!current())
        return false;
    if (!verifyWrittenFile(file, QStringLiteral("mobile screenshot")))
        return true;
    const bool stored = m_acquisitionEvidence->SaveMobileScreenshot(
        evidencePath, file, Enums::EvidenceType::Screenshot, 0, true);
    if (!current())
        return false;
    if (stored)
        storeEvidenceComment();
    return true;
}
