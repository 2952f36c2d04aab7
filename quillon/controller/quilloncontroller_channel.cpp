#include "controller/quilloncontroller.h"

#include "controller/savedproxies.h"

#include "acquisitions/launch/acquisitionstartupserver.h"
#include "acquisitions/launch/freshstoragereservation.h"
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
    const qint64 serial = m_startupLaunchSerial;
    auto *server = new AcquisitionStartupServer(
        [this, serial](const AcquisitionStartupServer &asking) {
            return serial == m_startupLaunchSerial && &asking == m_startupServer
                   && (!m_startupReadyAccepted || isScreenLaunch());
        },
        this);
    if (!server->listen()) {
        delete server;
        return false;
    }
    m_startupServer = server;
    environment.insert(QStringLiteral("SABLONET_ACQUISITION_STARTUP_SERVER"), server->name());
    connect(server, &AcquisitionStartupServer::readyReceived, this,
            [this, server, serial](QLocalSocket *socket, const QString &country,
                                   const QString &address) {
                acceptStartupReady(server, serial, socket,
                                   country + QStringLiteral(" : ") + address);
            });
    connect(server, &AcquisitionStartupServer::recordingReceived, this,
            &QuillonController::acceptStartupRecording);
    return true;
}

void QuillonController::closeStartupServer()
{
    ++m_startupLaunchSerial;
    if (!m_startupServer)
        return;
    m_startupServer->close();
    m_startupServer->deleteLater();
    m_startupServer = nullptr;
}

bool QuillonController::isScreenLaunch() const
{
    return !m_pendingScreenAcquisition.isNull();
}

void QuillonController::acceptStartupReady(AcquisitionStartupServer *server, qint64 serial,
                                           QLocalSocket *socket, const QString &location)
{
    if (m_reviewMode || !m_runningAcquisition || m_browserProcess.state() != QProcess::Running) {
        AcquisitionStartupServer::drop(socket);
        return;
    }
    const bool screen = isScreenLaunch();
    if (screen && !reserveScreenStorage()) {
        AcquisitionStartupServer::drop(socket);
        closeStartupServer();
        return;
    }
    m_runningAcquisition->setIP(location);
    applyConfiguredProxyForReady(*m_runningAcquisition);
    m_startupReadyAccepted = true;
    server->setReadyAccepted();
    m_systemGuard.enable(tr("An acquisition is in progress. Finish it in Sablonet before "
                            "shutting down, restarting or signing out."));
    if (!screen)
        server->close();
    const QPointer<QLocalSocket> stillOpen(socket);
    const QPointer<Acquisition> acquisition(m_runningAcquisition.data());
    startCaptureForReady(acquisition);
    if (m_browserExitDeferred) {
        m_browserExitDeferred = false;
        BrowserFinished(m_deferredExitCode, m_deferredExitStatus);
        updateCaseFilesContext();
        return;
    }
    if (serial != m_startupLaunchSerial || !stillOpen || !acquisition
        || acquisition != m_runningAcquisition || m_browserProcess.state() != QProcess::Running)
        return;
    continueAcceptedLaunch(server, serial, stillOpen, *acquisition);
}

// A fresh folder, so that no data of an earlier acquisition is written over.
bool QuillonController::reserveScreenStorage()
{
    m_screenStorageReservation = QSharedPointer<FreshStorageReservation>::create();
    if (m_storage
        && m_screenStorageReservation->reserve(m_storage->CaseDirecotry(),
                                               m_runningAcquisition->uid()))
        return true;
    qCritical().noquote() << "Cannot reserve fresh screen acquisition storage; existing data "
                             "will not be modified";
    return false;
}

// Only the plain route: Tor, I2P, batches over the saved proxies, automated
// and hosted runs set the manager's route themselves.
void QuillonController::applyConfiguredProxyForReady(const Acquisition &acquisition)
{
    if (acquisition.type() == WebKind && !m_session->isKasm() && m_automate.isEmpty()
        && !m_savedProxies->useAll() && !acquisition.i2pEnabled() && !acquisition.isTorEnabled())
        NetworkUtil::SetProxy(m_configuration->proxy(), false);
}

// The capture's start runs a nested event loop: the browser's exit is held
// back meanwhile, and the caller checks afterwards what still holds.
void QuillonController::startCaptureForReady(const QPointer<Acquisition> &acquisition)
{
    const bool completing = m_captureStartupCompleting;
    m_captureStartupCompleting = true;
    if (acquisition && acquisition->doNetworkTraffic())
        startNetworkDump(m_storage.data(), acquisition);
    m_captureStartupCompleting = completing;
}

void QuillonController::continueAcceptedLaunch(AcquisitionStartupServer *server, qint64 serial,
                                               QLocalSocket *socket,
                                               const Acquisition &acquisition)
{
    if (m_telemetry)
        m_telemetry->send(Enums::TelemetryActionTypes::NewAcquisition,
                          QStringLiteral("caseID %1 acquisitionID %2")
                              .arg(m_session->caseId(), acquisition.uid()),
                          QString(), true);
    QString error;
    if (!AcquisitionStartupServer::acknowledge(socket, &error))
        qCritical().noquote() << "Cannot acknowledge acquisition startup" << error;
    if (!isScreenLaunch())
        return;
    QTimer::singleShot(m_recordingTimeoutMs, server,
                       [this, serial] { screenStartupTimedOut(serial); });
}

void QuillonController::acceptStartupRecording(QLocalSocket *socket)
{
    if (m_runningAcquisition.isNull() || m_runningAcquisition != m_pendingScreenAcquisition
        || m_browserProcess.state() != QProcess::Running
        || !AcquisitionStartupServer::acknowledge(socket)) {
        socket->abort();
        return;
    }
    if (m_startupServer)
        m_startupServer->close();
    finishScreenAcquisitionStartup(true, QString());
}

void QuillonController::screenStartupTimedOut(qint64 serial)
{
    if (serial != m_startupLaunchSerial || !isScreenLaunch())
        return;
    qWarning().noquote() << "Screen acquisition startup timed out before recording confirmation";
    closeStartupServer();
    // Its exit cancels the start-up, since the screen launch is still pending.
    if (m_browserProcess.state() != QProcess::NotRunning)
        m_browserProcess.kill();
    else
        cancelAcquisitionStartup();
}

void QuillonController::cancelAcquisitionStartup()
{
    auditAction(QStringLiteral("cancelAcquisitionStartup"));
    if (m_startupCancelling)
        return;
    m_startupCancelling = true;
    m_systemGuard.disable();
    closeStartupServer();
    stopAcquisitionHelpers();
    clearBatch();
    forgetRunningAcquisition();
    m_session->setAcquisitionId(m_selectedAcquisition ? m_selectedAcquisition->uid() : QString());
    m_session->setAcquisitionType(m_selectedAcquisition ? m_selectedAcquisition->typeAsString()
                                                        : QString());
    setStatus(tr("Acquisition cancelled"));
    callWindow("closeSpinner");
    updateCaseFilesContext();
    // A screen launch's reserved folder goes first; then its start ends as failed.
    retryFailedScreenCleanup(0);
}

// An acquisition already listed in the selected case stays; one made for
// this launch goes, unless it is the pending screen acquisition, which its
// start-up gives back to its earlier parent.
void QuillonController::forgetRunningAcquisition()
{
    const QPointer<Acquisition> acquisition = m_runningAcquisition;
    m_runningAcquisition = nullptr;
    if (!acquisition
        || (m_selectedCase
            && m_selectedCase->acquisitions().contains(static_cast<QObject *>(acquisition))))
        return;
    if (acquisition == m_selectedAcquisition) {
        m_selectedAcquisition = nullptr;
        emit selectedAcquisitionChanged();
    }
    if (acquisition != m_pendingScreenAcquisition)
        acquisition->deleteLater();
}
