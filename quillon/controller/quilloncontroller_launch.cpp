#include "controller/quilloncontroller.h"

#include "controller/browserrun.h"
#include "controller/screenlaunch.h"

#include "acquisitions/launch/browserenvironment.h"
#include "platform/settings/configuration.h"

#include "database/case.h"
#include "foundation/folderwritecheck.h"
#include "foundation/proxy.h"
#include "foundation/systemvars.h"
#include "foundation/telemetry.h"
#include "foundation/torsettings.h"
#include "session/acquisition.h"
#include "session/storage.h"

#include <QDebug>
#include <QDir>
#include <QMessageBox>
#include <QProcessEnvironment>

#include <unistd.h>

namespace {

constexpr int WebKind = 0;
constexpr int MobileKind = 1;
constexpr int ScreenKind = 3;

} // namespace

void QuillonController::startBrowser(QVariant acquisition, bool review)
{
    auditAction(QStringLiteral("startBrowser"));
    Acquisition *item = acquisitionOf(acquisition);
    QString failure;
    // A pending screen start that did not get going ends here, whichever step
    // stopped it; an empty failure gives the screen form's own message.
    if (!tryStartBrowser(item, review, &failure) && m_screenLaunch->isPending(item))
        finishScreenAcquisitionStartup(false, failure);
}

bool QuillonController::tryStartBrowser(Acquisition *item, bool review, QString *failure)
{
    if (refusesLaunch(item) || (!review && refusesUnwritableCaseFolder(item, failure)))
        return false;
    ScreenCaptureSelection target;
    if (!review && item->type() == ScreenKind) {
        switch (checkScreenTargetAtLaunch(item, &target, failure)) {
        case ScreenTargetAtLaunch::Ready:
            break;
        case ScreenTargetAtLaunch::Restoring:
            // The restored window's completion launches again.
            return true;
        case ScreenTargetAtLaunch::Unusable:
            return false;
        }
    }
    if (!m_run->begin(review))
        return false;
    const QProcessEnvironment environment = launchEnvironment(item, review, target);
    // A Tor that cannot start is only logged: the acquisition shows the route
    // as failing on its own.
    if (!review && item->isTorEnabled() && !m_run->torRunning())
        m_run->startTor(TorSettings::fromConfiguration(Configuration::readConfigurationObject()));
    return launchBrowser(environment, review);
}

bool QuillonController::refusesLaunch(const Acquisition *acquisition)
{
    if (m_run->waitsForWindow()) {
        qWarning().noquote()
            << "Ignored browser launch while the selected capture window is restoring";
        return true;
    }
    if (m_run->captureStarting()) {
        qWarning().noquote()
            << "Ignored browser launch while acquisition capture startup is completing";
        return true;
    }
    if (rejectIfReviewCleanupRunning("startBrowser"))
        return true;
    if (m_run->process().state() != QProcess::NotRunning) {
        qWarning().noquote() << "Ignored browser launch while another browser is running";
        return true;
    }
    if (!acquisition || !selectedCase()) {
        qWarning().noquote() << "Browser launch requires an acquisition and a selected case";
        callWindow("closeSpinner");
        return true;
    }
    return false;
}

// Before the browser starts: a session that cannot write its folder would end
// without its database, and be listed as a corrupted acquisition.
bool QuillonController::refusesUnwritableCaseFolder(const Acquisition *acquisition,
                                                    QString *failure)
{
    const QString folder = m_services.storage->CaseDirectoryOf(selectedCase()->internalId());
    const QString problem = FolderWriteCheck::problem(folder);
    if (problem.isEmpty())
        return false;
    qCritical().noquote() << "Browser launch refused: the case folder cannot be written" << folder
                          << problem;
    *failure = FolderWriteCheck::message(folder, problem);
    callWindow("closeSpinner");
    if (!m_screenLaunch->isPending(acquisition))
        callWindow("showMessage", {tr("ERROR"), *failure});
    return true;
}

// Also brings the session's acquisition and capture details up to date, and
// makes the acquisition the running one, a child of the selected case.
QProcessEnvironment QuillonController::launchEnvironment(Acquisition *acquisition, bool review,
                                                         const ScreenCaptureSelection &target)
{
    acquisition->setParent(selectedCase());
    m_run->setAcquisition(acquisition);
    BrowserLaunch launch;
    launch.acquisition = acquisition;
    launch.selectedCase = selectedCase();
    launch.review = review;
    launch.screenIndex = BrowserEnvironment::managerScreenIndex(m_window.handle());
    if (Device *device = m_services.deviceManager->device();
        device && acquisition->type() == MobileKind)
        launch.mobileDevice = device->name();
    if (!review && acquisition->type() == WebKind) {
        // Before the route is recorded: the acquisition records the saved
        // proxy this launch goes through, not the one before it.
        useNextBatchProxy();
        launch.batchUrl = batchUrl();
    }
    launch.applyScreenCapture = [target](QProcessEnvironment &environment) {
        target.applyToEnvironment(environment);
    };
    launch.automate = m_automate;
    launch.telemetrySessionId = m_services.telemetry ? m_services.telemetry->sessionId()
                                                     : QString();
    launch.domainName = SystemVars::GetInstance()->domainName;
    const BrowserEnvironment builder(*m_services.configuration, *m_services.session);
    return builder.build(QProcessEnvironment::systemEnvironment(), launch);
}

bool QuillonController::launchBrowser(QProcessEnvironment environment, bool review)
{
    if (!prepareBrowserHandOff(environment, review))
        return false;
    qDebug().noquote() << "starting Browser";
    // A review gets its close channel; any other launch none.
    reviewControl()->prepareLaunch(environment, review);
    ToolProcess &process = m_run->process();
    process.setProcessEnvironment(environment);
    // In a session of its own: what it leaves behind can be found, and a
    // signal to the manager's terminal session does not reach it.
    process.setChildSetup([] { ::setsid(); });
    // Not found by a bare name in the program folder: the absolute path.
    process.start(QDir::currentPath() + QStringLiteral("/sablonet-browser"), {},
                  QIODevice::ReadWrite);
    return true;
}

// The start-up document and, for an acquisition, its start-up channel; a
// launch that cannot have them ends as one whose browser did not start.
bool QuillonController::prepareBrowserHandOff(QProcessEnvironment &environment, bool review)
{
    const bool online = m_services.configuration->deployment().online;
    if (review) {
        if (m_run->handOffStartupDocument(online, environment))
            return true;
        cleanUpAfterReview();
        callWindow("closeSpinner");
        return false;
    }
    if (m_run->handOffStartupDocument(online, environment)
        && prepareAcquisitionStartup(environment))
        return true;
    // The screen form tells of a pending screen start's failure itself.
    const bool screen = m_screenLaunch->isPending(m_run->acquisition());
    cancelAcquisitionStartup();
    if (!screen)
        QMessageBox::warning(nullptr, tr("Acquisition could not start"),
                             tr("The acquisition startup connection could not be created. "
                                "Please try starting the acquisition again."),
                             QMessageBox::Ok);
    return false;
}

void QuillonController::stopAcquisitionHelpers()
{
    m_run->stopTor();
    releaseNetworkDump();
    killSessionRecorders();
}
