/*
 * Runs one browser session from the hand-over to the exit code. The interceptor goes onto the
 * default profile before the controller opens its QML, and the event loop then runs until
 * something quits it. The locals are declared so that the controller, which is given the
 * interceptor and the neighbours, is destroyed before them, also when an exception unwinds the
 * function.
 */
#include "controller/browsersession.h"

#include "controller/programneighbours.h"
#include "controller/quillon.h"
#include "traffic/interception/weburlrequestinterceptor.h"
#include "process/startup/browserhandover.h"
#include "process/startup/browserstartup.h"
#include "process/startup/configuration.h"

#include "session/sessioninfo.h"
#include "session/storage.h"
#include "systemguard/terminationsignals.h"

#include <QCoreApplication>
#include <QDebug>
#include <QQmlApplicationEngine>
#include <QQuickWebEngineProfile>

#include <memory>

namespace {

std::unique_ptr<Quillon> startController(BrowserHandOver &handOver,
                                         WebUrlRequestInterceptor &interceptor,
                                         const BrowserNeighbours &neighbours)
{
    // The engine is moved out of the hand-over, so handOver.engine must not be used after this
    // call.
    auto controller = std::make_unique<Quillon>(
        handOver.session, handOver.storage, handOver.configuration, handOver.telemetry,
        handOver.proxy, handOver.application, &interceptor, handOver.dnsMode,
        handOver.proxiedRoute, std::move(handOver.engine), neighbours);
    // If this throws, the unique_ptr destroys the controller during unwinding.
    controller->openQml(handOver.configuration->logEnabled);
    return controller;
}

} // namespace

int runBrowserSession(BrowserHandOver &handOver)
{
    // Kept until the controller is gone; a signal that came since the end of
    // the start-up check waits for the controller.
    const std::unique_ptr<TerminationSignals> termination = std::move(handOver.termination);
    WebUrlRequestInterceptor interceptor(handOver.configuration.data());
    QQuickWebEngineProfile *profile = QQuickWebEngineProfile::defaultProfile();
    // The result has to be stored before the record is logged below, or the log would miss it.
    handOver.record.interceptorConfigured =
        interceptor.installOn(profile, profile->storageName());
    handOver.record.log();
    // A review session records no application HAR, even with the option set.
    if (handOver.configuration->applicationNetworkHar && !handOver.session->isAcquisitionReview())
        interceptor.startHarRecording(handOver.storage->ArtifactsNetworkApplicationHarFileOfRun(),
                                      QString::fromLatin1(BrowserStartup::Version),
                                      handOver.session->acquisitionId(),
                                      handOver.proxiedRoute ? HarRecorder::Route::ThroughProxy
                                                            : HarRecorder::Route::Direct);
    const ProgramNeighbours neighbours;
    std::unique_ptr<Quillon> controller = startController(handOver, interceptor, neighbours);
    // Connected before delivery starts, as a signal emitted with no receiver would be lost.
    QObject::connect(termination.get(), &TerminationSignals::requested, controller.get(),
                     &Quillon::endSessionOnSignal);
    termination->startDelivery();
    const int code = QCoreApplication::exec();
    qDebug() << "exit code " << code;
    // The default profile outlives this function but the interceptor is a local, so it is detached
    // before it goes out of scope.
    interceptor.uninstallFrom(profile);
    interceptor.stopHarCapture();
    // Destroyed here, while the termination object, the interceptor and the neighbours still
    // exist.
    controller.reset();
    return code;
}
