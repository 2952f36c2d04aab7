#include "controller/quilloncontroller.h"

#include "launch/browserenvironment.h"
#include "launch/torrunner.h"
#include "settings/configuration.h"

#include "database/case.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "foundation/telemetry.h"
#include "foundation/torsettings.h"
#include "session/acquisition.h"

#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QProcessEnvironment>

#include <unistd.h>

namespace {

constexpr int MobileKind = 1;

} // namespace

void QuillonController::startBrowser(QVariant acquisition, bool review)
{
    auditAction(QStringLiteral("startBrowser"));
    Acquisition *item = qobject_cast<Acquisition *>(acquisition.value<QObject *>());
    if (refusesLaunch(item))
        return;
    const QProcessEnvironment environment = launchEnvironment(item, review);
    if (!review && item->isTorEnabled() && !m_torRunner)
        startTor();
    launchBrowser(environment, review);
}

bool QuillonController::refusesLaunch(const Acquisition *acquisition)
{
    if (m_captureStartupCompleting || m_browserExitDeferred) {
        qWarning().noquote()
            << "Ignored browser launch while acquisition capture startup is completing";
        return true;
    }
    if (rejectIfReviewCleanupRunning("startBrowser"))
        return true;
    if (m_browserProcess.state() != QProcess::NotRunning) {
        qWarning().noquote() << "Ignored browser launch while another browser is running";
        return true;
    }
    if (!acquisition || !m_selectedCase) {
        qWarning().noquote() << "Browser launch requires an acquisition and a selected case";
        callWindow("closeSpinner");
        return true;
    }
    return false;
}

// Also brings the session's acquisition and capture details up to date, and
// makes the acquisition the running one, a child of the selected case.
QProcessEnvironment QuillonController::launchEnvironment(Acquisition *acquisition, bool review)
{
    m_reviewMode = review;
    closeStartupServer();
    m_startupReadyAccepted = false;
    m_startupCancelling = false;
    m_browserExitDeferred = false;
    acquisition->setParent(m_selectedCase);
    m_runningAcquisition = acquisition;
    BrowserLaunch launch;
    launch.acquisition = acquisition;
    launch.selectedCase = m_selectedCase;
    launch.review = review;
    launch.screenIndex = BrowserEnvironment::managerScreenIndex(m_mainWindowHandle);
    if (Device *device = m_deviceManager->device(); device && acquisition->type() == MobileKind)
        launch.mobileDevice = device->name();
    launch.automate = m_automate;
    launch.telemetrySessionId = m_telemetry ? m_telemetry->sessionId() : QString();
    launch.domainName = SystemVars::GetInstance()->domainName;
    const BrowserEnvironment builder(*m_configuration, *m_session);
    return builder.build(QProcessEnvironment::systemEnvironment(), launch);
}

void QuillonController::launchBrowser(QProcessEnvironment environment, bool review)
{
    if (!review && !prepareAcquisitionStartup(environment)) {
        cancelAcquisitionStartup();
        QMessageBox::warning(nullptr, tr("Acquisition could not start"),
                             tr("The acquisition startup connection could not be created. "
                                "Please try starting the acquisition again."),
                             QMessageBox::Ok);
        return;
    }
    qDebug().noquote() << "starting Browser";
    m_browserProcess.setProcessEnvironment(environment);
    // In a session of its own: what it leaves behind can be found, and a
    // signal to the manager's terminal session does not reach it.
    m_browserProcess.setChildProcessModifier([] { ::setsid(); });
    // Not found by a bare name in the program folder: the absolute path.
    m_browserProcess.start(QDir::currentPath() + QStringLiteral("/sablonet-browser"), {},
                           QIODevice::ReadWrite);
}

void QuillonController::startTor()
{
    m_torRunner =
        new TorRunner(TorSettings::fromConfiguration(Configuration::readConfigurationObject()),
                      TorRunner::defaultFolder(), this);
    // A Tor that cannot start is only logged: the acquisition shows the route
    // as failing on its own.
    m_torRunner->start();
}

void QuillonController::stopTor()
{
    if (!m_torRunner)
        return;
    m_torRunner->stop();
    m_torRunner->deleteLater();
    m_torRunner = nullptr;
}

void QuillonController::stopAcquisitionHelpers()
{
    stopTor();
    releaseNetworkDump();
    killSessionRecorders();
}
