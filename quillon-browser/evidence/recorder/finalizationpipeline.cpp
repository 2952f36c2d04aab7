/*
 * Carries one finalisation from its first busy text to the final package. Each stage takes the
 * same FinalizationRun, works on it and leaves its results there for the next. Custody records
 * about the capture itself come first, then evidence collection, archive and reports,
 * time-stamping and packaging. A stage that returns false has ended the run, so the pipeline
 * returns at once and the later stages are not reached.
 */
#include "finalizationpipeline.h"

#include "evidence/recorder/archivestages.h"
#include "evidence/recorder/evidencecollectionstages.h"
#include "evidence/recorder/finalizationrun.h"
#include "evidence/recorder/finalpackagestage.h"
#include "evidence/recorder/timestampstage.h"

#include "custody/chain/eventhandover.h"
#include "process/startup/configuration.h"

#include "database/event.h"
#include "database/tablechainofcustody.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMetaEnum>

namespace {

// A range test on the enumerator values: every type numbered from the first bound to the last
// counts as autoscroll, so reordering the enum or adding a value between the bounds changes the
// answer.
bool isAutoScrollCapture(Enums::EvidenceType type)
{
    const int value = int(type);
    return value >= int(Enums::EvidenceType::AutoScrollPageSource)
           && value <= int(Enums::EvidenceType::DivAutoScrollPageSourcePageshot);
}

void startFinalization(FinalizationRun &run)
{
    run.setBusyText(QCoreApplication::translate("AcquisitionEvidence", "Final\nSteps..."));
    qDebug().noquote() << "finalize on "
                       << QMetaEnum::fromType<Enums::EvidenceType>().valueToKey(
                              int(run.context().type));
}

// An autoscroll capture records how it ended before anything else.
bool recordEndStatus(FinalizationRun &run)
{
    // True means "go on", not that a record was written; other capture types have no end status to
    // record.
    if (!isAutoScrollCapture(run.context().type))
        return true;
    const QString &status = run.context().endStatusText;
    qDebug().noquote() << "addChainOfCustody  " << status;
    // An event the model could not take arrives as null and is refused.
    Event *event = moveEventToModelThread(
        run.eventModel(), run.newEvent(status, nullptr, Enums::EvidenceType::Unknown));
    return run.persistFinalizationEvent(event, QStringLiteral("acquisition end status"));
}

bool isPageShot(Enums::EvidenceType type)
{
    return type == Enums::EvidenceType::Pageshot || type == Enums::EvidenceType::AutoScrollPageshot
           || type == Enums::EvidenceType::AutoScrollPageSourcePageshot;
}

// A page shot whose bands were grabbed without some of the page's images says
// which, as the report shows it.
bool recordImagesNotShown(FinalizationRun &run)
{
    const QStringList &images = run.context().imagesNotShown;
    if (images.isEmpty() || !isPageShot(run.context().type))
        return true;
    // Unknown is passed on purpose: without a type, newEvent would give the event the session's
    // evidence type.
    Event *event = moveEventToModelThread(
        run.eventModel(),
        run.newEvent(TableChainOfCustody::imagesNotShownDescription(images), nullptr,
                     Enums::EvidenceType::Unknown));
    return run.persistFinalizationEvent(event, QStringLiteral("images not shown"));
}

} // namespace

void runFinalizationPipeline(FinalizationRun &run)
{
    startFinalization(run);
    if (!recordEndStatus(run) || !recordImagesNotShown(run))
        return;
    qDebug() << "finalize continue";
    run.restartStageTimer();
    // A second way to end early: the collection stages can return true and still set this, and
    // then nothing is archived or packaged by this run.
    bool endedForRepeat = false;
    if (!runEvidenceCollectionStages(run, &endedForRepeat) || endedForRepeat)
        return;
    if (!runArchiveAndReportStages(run))
        return;
    // Only a real-time time-stamp is recorded after the package is made.
    if (!run.configuration()->realtimeEvidenceTimestamp)
        run.endCustody();
    TimestampStageOutcome timestamps = runTimestampStage(run);
    runFinalPackageStage(run, timestamps);
}
