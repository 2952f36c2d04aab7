#include "evidencecollectionstages.h"

#include "evidence/finalizationrun.h"

#include "custody/eventhandover.h"

#include "database/event.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// This build collects nothing beyond the capture itself for a web evidence;
// the chain of custody says so instead of passing over it in silence.
bool recordCollectionNotBuilt(FinalizationRun &run)
{
    qWarning().noquote() << "Web evidence collection is not built yet; finalizing"
                         << run.context().evidenceId << "without it";
    Event *event = run.newEvent(
        QCoreApplication::translate(
            "AcquisitionEvidence",
            "Web evidence collection is not built yet: page MHTML, image resources, videos, "
            "WHOIS, robots.txt, sitemap, A4 page-shot PDF and social post metadata were not "
            "collected"),
        nullptr, Enums::EvidenceType::Unknown);
    event->eventType = Enums::EventType::Exception;
    return run.persistFinalizationEvent(moveEventToModelThread(run.eventModel(), event),
                                        QStringLiteral("web evidence collection"));
}

// The left page shot of a dual view ends here; the right view's capture and
// its own finalisation carry out the rest.
void endForRightSideRepeat(FinalizationRun &run)
{
    run.setBusyText(QCoreApplication::translate("AcquisitionEvidence", "Downloading\nDual..."));
    qDebug() << "pageshot on dual repeat on right";
}

} // namespace

bool runEvidenceCollectionStages(FinalizationRun &run, bool *endedForRepeat)
{
    *endedForRepeat = false;
    if (!run.isWebAcquisition())
        return true;
    if (!recordCollectionNotBuilt(run))
        return false;
    if (run.context().dualRepeatOnRight) {
        endForRightSideRepeat(run);
        *endedForRepeat = true;
    }
    return true;
}
