#include "controller/quilloncontroller.h"

#include "controller/browserrun.h"
#include "controller/savedproxies.h"
#include "controller/screenlaunch.h"
#include "controller/selection.h"

#include "acquisitions/launch/acquisitionstartupserver.h"
#include "platform/settings/configuration.h"

#include "foundation/enums.h"
#include "foundation/networkutil.h"
#include "foundation/telemetry.h"
#include "session/acquisition.h"
#include "session/storage.h"

#include <QDebug>
#include <QLocalSocket>
#include <QPointer>
#include <QTimer>

namespace {

constexpr int WebKind = 0;

} // namespace

bool QuillonController::prepareAcquisitionStartup(QProcessEnvironment &environment)
{
    auditAction(QStringLiteral("prepareAcquisitionStartup"));
    return m_run->listen(environment, [this] { return isScreenLaunch(); });
}

bool QuillonController::isScreenLaunch() const
{
    return m_screenLaunch->pending() != nullptr;
}

// A READY delivered after its launch moved on is another launch's: dropped.
void QuillonController::acceptStartupReady(qint64 launch, QLocalSocket *socket,
                                           const QString &location)
{
    if (!m_run->isCurrent(launch) || m_run->review() || !m_run->acquisition()
        || m_run->process().state() != QProcess::Running) {
        AcquisitionStartupServer::drop(socket);
        return;
    }
    const bool screen = isScreenLaunch();
    if (screen && !reserveScreenStorage()) {
        AcquisitionStartupServer::drop(socket);
        m_run->closeChannel();
        return;
    }
    if (!m_run->acceptReady()) {
        AcquisitionStartupServer::drop(socket);
        return;
    }
    m_run->acquisition()->setIP(location);
    applyConfiguredProxyForReady(*m_run->acquisition());
    m_run->markChannelReady();
    m_systemGuard.enable(tr("An acquisition is in progress. Finish it in Sablonet before "
                            "shutting down, restarting or signing out."));
    if (!screen)
        m_run->stopListening();
    const QPointer<QLocalSocket> stillOpen(socket);
    const QPointer<Acquisition> acquisition(m_run->acquisition());
    // An exit held meanwhile has been handled once this returns.
    if (startCaptureForReady(acquisition)) {
        updateCaseFilesContext();
        return;
    }
    if (!m_run->isCurrent(launch) || !stillOpen || !acquisition
        || acquisition != m_run->acquisition() || m_run->process().state() != QProcess::Running)
        return;
    continueAcceptedLaunch(stillOpen, *acquisition);
}

// A fresh folder, so that no data of an earlier acquisition is written over.
bool QuillonController::reserveScreenStorage()
{
    if (m_screenLaunch->reserve(m_services.storage.data(), m_run->acquisition()->uid()))
        return true;
    qCritical().noquote() << "Cannot reserve fresh screen acquisition storage; existing data "
                             "will not be modified";
    return false;
}

// Only the plain route: Tor, I2P, batches over the saved proxies, automated
// and hosted runs set the manager's route themselves.
void QuillonController::applyConfiguredProxyForReady(const Acquisition &acquisition)
{
    if (acquisition.type() == WebKind && !m_services.session->isKasm() && m_automate.isEmpty()
        && !m_savedProxies->useAll() && !acquisition.i2pEnabled() && !acquisition.isTorEnabled())
        NetworkUtil::SetProxy(m_services.configuration->proxy(), false);
}

// The capture's start runs a nested event loop: the browser's exit is held
// back meanwhile, and the caller checks afterwards what still holds. True
// when an exit was held: it has been handled.
bool QuillonController::startCaptureForReady(const QPointer<Acquisition> &acquisition)
{
    m_run->startCapture();
    if (acquisition && acquisition->doNetworkTraffic())
        startNetworkDump(m_services.storage.data(), acquisition);
    return m_run->captureStarted();
}

void QuillonController::continueAcceptedLaunch(QLocalSocket *socket,
                                               const Acquisition &acquisition)
{
    if (m_services.telemetry)
        m_services.telemetry->send(Enums::TelemetryActionTypes::NewAcquisition,
                                   QStringLiteral("caseID %1 acquisitionID %2")
                                       .arg(m_services.session->caseId(), acquisition.uid()),
                                   QString(), true);
    QString error;
    if (!AcquisitionStartupServer::acknowledge(socket, &error))
        qCritical().noquote() << "Cannot acknowledge acquisition startup" << error;
    if (!isScreenLaunch())
        return;
    m_run->awaitRecording();
}

void QuillonController::acceptStartupRecording(QLocalSocket *socket)
{
    if (!m_screenLaunch->isPending(m_run->acquisition())
        || m_run->process().state() != QProcess::Running
        || !AcquisitionStartupServer::acknowledge(socket)) {
        socket->abort();
        return;
    }
    m_run->stopListening();
    finishScreenAcquisitionStartup(true, QString());
}

void QuillonController::screenStartupTimedOut()
{
    if (!isScreenLaunch())
        return;
    qWarning().noquote() << "Screen acquisition startup timed out before recording confirmation";
    m_run->closeChannel();
    // Its exit cancels the start-up, since the screen launch is still pending.
    if (m_run->process().state() != QProcess::NotRunning)
        m_run->process().kill();
    else
        cancelAcquisitionStartup();
}

void QuillonController::cancelAcquisitionStartup()
{
    auditAction(QStringLiteral("cancelAcquisitionStartup"));
    if (!m_run->cancel())
        return;
    m_systemGuard.disable();
    m_run->closeChannel();
    stopAcquisitionHelpers();
    clearBatch();
    forgetRunningAcquisition();
    m_services.session->setAcquisitionId(selectedAcquisition() ? selectedAcquisition()->uid()
                                                               : QString());
    m_services.session->setAcquisitionType(selectedAcquisition()
                                               ? selectedAcquisition()->typeAsString()
                                               : QString());
    setStatus(tr("Acquisition cancelled"));
    callWindow("closeSpinner");
    updateCaseFilesContext();
    // A screen launch's reserved folder goes first; then its start ends as failed.
    m_screenLaunch->removeFailedFolder();
}

// An acquisition already listed in the selected case stays; one made for
// this launch goes, unless it is the pending screen acquisition, which its
// start-up gives back to its earlier parent.
void QuillonController::forgetRunningAcquisition()
{
    const QPointer<Acquisition> acquisition = m_run->takeAcquisition();
    if (!acquisition
        || (selectedCase()
            && selectedCase()->acquisitions().contains(static_cast<QObject *>(acquisition))))
        return;
    m_selection->forget(acquisition);
    if (!m_screenLaunch->isPending(acquisition))
        acquisition->deleteLater();
}
