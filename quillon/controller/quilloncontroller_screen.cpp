#include "controller/quilloncontroller.h"

#include "controller/browserrun.h"
#include "controller/screenlaunch.h"

#include "acquisitions/screencapture/capturelaunchcheck.h"
#include "acquisitions/screencapture/capturesources.h"
#include "acquisitions/screencapture/capturewindowcommands.h"
#include "acquisitions/screencapture/windowrestorewait.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

constexpr int ScreenAcquisitionType = 3;

quint32 ownProcessId()
{
    return quint32(QCoreApplication::applicationPid());
}

} // namespace

Acquisition *QuillonController::acquisitionOf(const QVariant &value)
{
    return qobject_cast<Acquisition *>(value.value<QObject *>());
}

QVariantList QuillonController::screenCaptureSources(bool applications)
{
    return listCaptureSources(applications);
}

QVariantList QuillonController::listCaptureSources(bool windows) const
{
    return CaptureSources().list(windows, ownProcessId());
}

bool QuillonController::configureScreenCapture(QVariant acquisition, int mode, QVariantMap source,
                                               QRectF region)
{
    Acquisition *item = acquisitionOf(acquisition);
    if (!item)
        return false;
    const std::optional<ScreenCaptureSelection> selection =
        ScreenCaptureSelection::fromCaptureSource(mode, source, region);
    if (!selection)
        return false;
    const QMap<QString, QString> attributes = selection->acquisitionAttributes(source);
    for (auto it = attributes.cbegin(); it != attributes.cend(); ++it)
        item->metaValues.insert(it.key(), it.value());
    item->setType(ScreenAcquisitionType);
    item->setDoVideoRecording(true);
    item->setProperty("screenCaptureEnvironment", selection->environmentEntries());
    return true;
}

void QuillonController::startScreenAcquisition(QVariant acquisition)
{
    Acquisition *item = acquisitionOf(acquisition);
    if (!item)
        return;
    if (m_screenLaunch->pending()) {
        if (!m_screenLaunch->isPending(item)) {
            emit screenAcquisitionStartupFinished(
                item, false, tr("A screen acquisition is already starting. Please wait."));
        }
        return;
    }
    m_screenLaunch->begin(item);
    // A second writer never starts while a failed one's files may still be there.
    if (!m_screenLaunch->removeReserved()) {
        qCritical() << "Previous failed screen acquisition still owns its files; not starting "
                       "another writer";
        finishScreenAcquisitionStartup(false, failedFilesRemainText());
        return;
    }
    if (item->type() == ScreenAcquisitionType)
        startBrowser(acquisition, false);
    else
        finishScreenAcquisitionStartup(false, QString());
}

QuillonController::ScreenTargetAtLaunch QuillonController::checkScreenTargetAtLaunch(
    Acquisition *acquisition, ScreenCaptureSelection *usable, QString *failure)
{
    const ScreenCaptureSelection selection = ScreenCaptureSelection::fromEnvironmentEntries(
        acquisition->property("screenCaptureEnvironment").toStringList());
    switch (CaptureLaunchCheck::check(selection)) {
    case CaptureLaunchCheck::Outcome::Ready:
        *usable = selection;
        return ScreenTargetAtLaunch::Ready;
    case CaptureLaunchCheck::Outcome::Restoring:
        waitForCaptureWindow(acquisition, selection);
        return ScreenTargetAtLaunch::Restoring;
    case CaptureLaunchCheck::Outcome::Unusable:
        break;
    }
    qWarning() << "Screen acquisition target is no longer available";
    *failure = captureTargetUnavailableText();
    callWindow("closeSpinner");
    return ScreenTargetAtLaunch::Unusable;
}

QString QuillonController::captureTargetUnavailableText()
{
    return tr("The selected window is unavailable. Select another application.");
}

// The case keeps the acquisition while the launch waits; the launch starts
// again only for the case still selected.
void QuillonController::waitForCaptureWindow(Acquisition *acquisition,
                                             const ScreenCaptureSelection &selection)
{
    if (selectedCase())
        acquisition->setParent(selectedCase());
    m_run->waitForWindow();
    const QPointer<Acquisition> waiting = acquisition;
    const QPointer<Case> caseItem = selectedCase();
    WindowRestoreWait::start(this, selection, [this, waiting, caseItem](bool restored) {
        captureWindowRestored(restored, waiting, caseItem);
    });
}

void QuillonController::captureWindowRestored(bool restored,
                                              const QPointer<Acquisition> &acquisition,
                                              const QPointer<Case> &caseItem)
{
    m_run->windowWaitOver();
    if (restored && acquisition && caseItem && caseItem == selectedCase()) {
        startBrowser(QVariant::fromValue<QObject *>(acquisition.data()), false);
        return;
    }
    qWarning() << "Screen acquisition window restore failed, timed out or selection changed";
    if (acquisition) {
        if (m_screenLaunch->isPending(acquisition))
            finishScreenAcquisitionStartup(false, captureTargetUnavailableText());
        else
            acquisition->deleteLater();
    }
    callWindow("closeSpinner");
}

void QuillonController::finishScreenAcquisitionStartup(bool started, const QString &message)
{
    Acquisition *acquisition = m_screenLaunch->finish(started);
    if (!acquisition)
        return;
    QString text;
    if (!started) {
        m_window.comeBack();
        callWindow("closeSpinner");
        text = message.isEmpty() ? tr("The selected application or screen could not be "
                                      "recorded. Try again or select another source.")
                                 : message;
    }
    emit screenAcquisitionStartupFinished(acquisition, started, text);
}

// A failed start-up's folder is gone, or stays reserved for the next start to
// remove first: the start-up ends as failed either way.
void QuillonController::failedScreenCleanupEnded(bool removed)
{
    finishScreenAcquisitionStartup(false, removed ? QString() : failedFilesRemainText());
}

QString QuillonController::failedFilesRemainText()
{
    return tr("The failed acquisition files could not be removed. Please try again.");
}

void QuillonController::activateBrowserWindowIfAcquisitionRunning()
{
    if (m_run->process().state() != QProcess::Running || m_run->process().processId() <= 0)
        return;
    const quint64 window =
        CaptureSources().firstVisibleWindowOf(quint32(m_run->process().processId()));
    if (window == 0)
        return;
    CaptureWindowCommands commands;
    // A window manager brings a minimised window back by activating it.
    if (!m_run->review())
        commands.maximize(window);
    commands.activate(window);
}
