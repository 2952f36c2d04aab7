// Screenshots outside the web browser: the desktop of a screen acquisition
// (a frame of its recorder), the mail view and the mirrored device.
#include "controller/quillon.h"
#include "controller/end/sessionend.h"
#include "controller/screen/desktopscreenshot.h"

#include "acquisitionkinds/devicemirror.h"
#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/output/newevidencefile.h"

#include "capture/vevovovir.h"
#include "database/evidence.h"
#include "foundation/uniquestamp.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QDebug>
#include <QImage>
#include <QQuickItem>
#include <QTimer>

namespace {

// QML redraws the mail and mobile views in screenshot mode meanwhile.
constexpr int WindowRedrawMs = 100;

} // namespace

void Quillon::screenshotScreen(bool region, QRect selectedRegion)
{
    m_desktopScreenshot->take(region, selectedRegion);
}

void Quillon::finishScreenScreenshot(QRect region)
{
    m_desktopScreenshot->finish(region);
}

// The common frame of the mail and device shots: it claims the capture state, lets the window
// redraw, then runs take. A false result from take means the capture no longer owns the state, so
// the flags are left alone for whoever does.
void Quillon::startWindowScreenshot(const WindowShot &take)
{
    if (m_sessionEnd->ending() || m_windowState.isBusy())
        return;
    const QString evidenceId = UniqueStamp::ForFileName(Evidence::Prefix);
    m_services.session()->setEvidenceId(evidenceId);
    m_services.session()->setEvidenceType(Enums::EvidenceType::Screenshot);
    // Raising the counter makes older pending captures stale. If it goes from 4 to 5 here and a
    // later capture makes it 6, the timer below finds its 5 outdated and returns without touching
    // anything.
    const qint64 generation = ++m_captureGeneration;
    setIsScreenshot(true);
    m_windowState.setIsBusy(true);
    setBusyText(DesktopScreenshot::takingScreenshotText());
    // Passing this as the context drops the timer if the controller is destroyed during the wait.
    QTimer::singleShot(WindowRedrawMs, this, [this, take, evidenceId, generation] {
        const auto current = [this, evidenceId, generation] {
            return isCaptureCurrent(evidenceId, generation);
        };
        if (!current())
            return;
        const QString path = m_services.storage()->EvidencePath(0, Enums::EvidenceType::Screenshot,
                                                                QString(),
                                                                Enums::SideTypes::NoSide, true);
        if (!take(path, current))
            return;
        // Also reached when no picture could be stored, because take returns true then; a failed
        // shot must not leave the window busy.
        setIsScreenshot(false);
        setIsBusy(false);
    });
}

void Quillon::screenshotMail(QVariant window)
{
    // A guarded pointer, because the item may be destroyed during the redraw wait; the grab then
    // receives null instead of a dangling address.
    const QPointer<QQuickItem> item = qobject_cast<QQuickItem *>(qvariant_cast<QObject *>(window));
    startWindowScreenshot([this, item](const QString &path, const std::function<bool()> &current) {
        return takeMailScreenshot(item, path, current);
    });
}

bool Quillon::takeMailScreenshot(QPointer<QQuickItem> item, const QString &evidencePath,
                                 const std::function<bool()> &current)
{
    // The evidence path carries no extension: it serves as the stem of the picture and is also
    // handed to the evidence recorder by itself.
    const QString file = evidencePath + QStringLiteral(".png");
    // A fresh context for this evidence: a grab that failed before (the view
    // was gone) stopped the last one, and would refuse every later grab.
    m_captureParts.captureEngine()->resetCaptureContext();
    const QImage image = m_captureParts.captureEngine()->getScreenShot(item.data(), false);
    // Tested after the grab and again after the save, since either may let another capture take
    // over; from then on nothing more may be recorded under this one.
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
        // A null image gets here with an empty error text, a failed write with its reason. True is
        // returned so that the caller releases the busy state; no evidence is recorded.
        qCritical().noquote() << "Quillon failed to save the mail screenshot" << file << error;
        return true;
    }
    const bool stored = m_services.acquisitionEvidence()->SaveMailScreenshot(
        evidencePath, file, Enums::EvidenceType::Screenshot, 0, true);
    if (!current())
        return false;
    // The comment belongs to stored evidence, so a refused save leaves it unstored.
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
    // Without a device controller no picture is written, and the file check below then ends the
    // shot without a record.
    if (m_windowControllers.mobile())
        m_windowControllers.mobile()->screenshot(file);
    if (!current())
        return false;
    // A missing picture is a finished, failed shot and not a lost capture: true lets the caller
    // unlock the window.
    if (!verifyWrittenFile(file, QStringLiteral("mobile screenshot")))
        return true;
    const bool stored = m_services.acquisitionEvidence()->SaveMobileScreenshot(
        evidencePath, file, Enums::EvidenceType::Screenshot, 0, true);
    if (!current())
        return false;
    if (stored)
        storeEvidenceComment();
    return true;
}
