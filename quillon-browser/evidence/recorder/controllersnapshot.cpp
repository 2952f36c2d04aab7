/*
 * Copies the state of the controller, its session and its capture engine into one plain struct.
 * takeControllerSnapshot reads the engine first, then the comment and the session, then the
 * baseline, which it looks up by the evidence id just read. Without an engine or a session, the
 * fields they would fill keep the struct's defaults.
 */
#include "controllersnapshot.h"

#include "evidence/recorder/acquisitionevidence.h"
#include "evidence/recorder/evidencecontroller.h"

#include "process/startup/configuration.h"

#include "capture/vevovovir.h"
#include "session/sessioninfo.h"

namespace {

void readCaptureEngine(const Vevovovir &engine, ControllerSnapshot &snapshot)
{
    snapshot.endStatusText = engine.endStatusAsString();
    snapshot.pageShotCancelled = engine.pageShotCancelled();
    // Uses the cancel flag read just above: a scroll that reached CompletedScroll still does not
    // count as ended normally if the page shot was cancelled.
    snapshot.endedNormally =
        engine.endStatus() == Vevovovir::CompletedScroll && !snapshot.pageShotCancelled;
    snapshot.captureStopped = !engine.captureStopReason().isEmpty();
    snapshot.captureSide = engine._currentSide;
    snapshot.imagesNotShown = engine.imagesNotShown();
}

std::optional<QString> investigatorOf(const SessionInfo &session)
{
    if (session.isAcquisitionReview())
        return std::nullopt;
    return session.investigatorName();
}

bool rightViewBound(const EvidenceBaseline *baseline, const Vevovovir *engine)
{
    if (!baseline || !engine)
        return false;
    for (const BaselineSide &side : baseline->sides) {
        // The first "right" entry decides. Its null check keeps an empty entry from matching an
        // engine that has no right view.
        if (side.side == QLatin1String("right"))
            return side.view && side.view.data() == engine->getWebViewRight();
    }
    return false;
}

} // namespace

bool isWebAcquisition(const EvidenceController &controller)
{
    const QSharedPointer<Configuration> configuration = controller.configuration();
    // A controller without a configuration counts as a web acquisition.
    return !configuration
           || !(configuration->isMail || configuration->isScreenCapture
                || configuration->isMobile);
}

ControllerSnapshot takeControllerSnapshot(EvidenceController &controller,
                                          const AcquisitionEvidence &evidence)
{
    ControllerSnapshot snapshot;
    const Vevovovir *engine = controller.vevovovir();
    if (engine)
        readCaptureEngine(*engine, snapshot);
    snapshot.comment = controller.evidenceComment().trimmed();
    if (const QSharedPointer<SessionInfo> session = controller.session()) {
        snapshot.investigator = investigatorOf(*session);
        snapshot.evidenceId = session->evidenceId();
    }
    // Must follow the session block; without a session the lookup runs with an empty id.
    snapshot.baseline = evidence.GetEvidenceBaseline(snapshot.evidenceId);
    snapshot.rightViewBound = rightViewBound(snapshot.baseline.data(), engine);
    snapshot.webAcquisition = isWebAcquisition(controller);
    return snapshot;
}
