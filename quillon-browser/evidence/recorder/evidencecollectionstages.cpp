#include "evidencecollectionstages.h"

#include "evidence/recorder/domainartifactstages.h"
#include "evidence/recorder/evidencecontroller.h"
#include "evidence/recorder/finalizationrun.h"
#include "evidence/recorder/pagecollectionstages.h"
#include "evidence/recorder/pageshotpdfs.h"
#include "evidence/recorder/socialmetadatastage.h"

#include "capture/vevovovir.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

QString tr(const char *text)
{
    return QCoreApplication::translate("AcquisitionEvidence", text);
}

bool collectFromPage(FinalizationRun &run)
{
    requestPageMhtml(run);
    return saveImageResources(run) && collectDownloadedVideos(run)
           && runDomainArtifactStages(run);
}

// The left page shot of a dual view ends here; the right view's capture and
// its own finalisation carry out the rest.
void endForRightSideRepeat(FinalizationRun &run)
{
    run.setBusyText(tr("Downloading\nDual..."));
    qDebug() << "pageshot on dual repeat on right";
}

bool splitPageshotsToA4(FinalizationRun &run)
{
    // The engine's side would otherwise name the files that follow.
    // The engine's side belongs to a newer capture once it holds the session.
    const bool reset = run.runOnControllerThread([&run] {
        Vevovovir *engine = run.controller()->vevovovir();
        if (engine && run.holdsControllerSession())
            engine->_currentSide = Enums::SideTypes::NoSide;
    });
    if (!reset)
        qWarning() << "The capture side could not be reset on the controller's thread";
    run.setBusyText(tr("Splitting\nto PDF..."));
    if (!createA4PageshotPdfs(run)) {
        // The step stops with the page-shot PDFs' label itself; a failure it
        // did not report must not pass for success.
        if (run.ok())
            run.stopFinalization(QStringLiteral("pageshot PDF summary"));
        return false;
    }
    run.logStageTime(QStringLiteral("SplitPageshots to A4 PDF Time "));
    return true;
}

} // namespace

bool runEvidenceCollectionStages(FinalizationRun &run, bool *endedForRepeat)
{
    *endedForRepeat = false;
    if (run.isWebAcquisition()) {
        if (!collectFromPage(run))
            return false;
        if (run.context().dualRepeatOnRight) {
            endForRightSideRepeat(run);
            *endedForRepeat = true;
            return true;
        }
        if (!splitPageshotsToA4(run))
            return false;
    }
    return saveSocialMetadata(run);
}
