/*
 * Seals one piece of evidence: it prepares the work, hands the pipeline to a pool thread and
 * collects the result. StartFinalization takes a snapshot on the controller's thread, settles the
 * context texts, refuses outputs that already exist and starts the task; FinishFinalization waits
 * for it, releases the baseline and reports. Both sides share the PendingFinalization: the task
 * writes its outcome there and marks it finished last. A non-null result of StartFinalization must
 * therefore be passed to FinishFinalization, which does the release once the task has started.
 */
#include "acquisitionevidence.h"

#include "evidence/recorder/controllersnapshot.h"
#include "evidence/recorder/evidencecontroller.h"
#include "evidence/recorder/finalizationcontext.h"
#include "evidence/recorder/finalizationpipeline.h"
#include "evidence/recorder/finalizationrun.h"
#include "evidence/recorder/pendingfinalization.h"

#include "custody/eventlist/eventmodel.h"
#include "evidence/output/evidenceoutputchecks.h"

#include "session/storage.h"

#include <QDebug>
#include <QScopeGuard>
#include <QThreadPool>

#include <exception>
#include <memory>

namespace {

// The left page shot of a dual view keeps its baseline for the repeat on the
// right view.
bool repeatsOnRight(const ControllerSnapshot &snapshot)
{
    return snapshot.captureSide == Enums::SideTypes::Left && snapshot.endedNormally
           && !snapshot.captureStopped && !snapshot.pageShotCancelled
           && snapshot.rightViewBound;
}

bool refusesUnpreparedBaseline(const ControllerSnapshot &snapshot)
{
    // Captures outside the web need no baseline. A web acquisition with no baseline, or with one
    // whose image was not captured, is refused.
    if (!snapshot.webAcquisition || (snapshot.baseline && snapshot.baseline->imageCaptured))
        return false;
    qCritical().noquote() << "Evidence finalization rejected an unprepared baseline"
                          << snapshot.evidenceId;
    return true;
}

// The six context texts, in their order. A baseline's side is "right" only
// when that is its single entry.
EvidenceContextTexts resolveContextTexts(const EvidenceBaseline *baseline,
                                         const EvidenceContextTexts &arguments)
{
    if (!baseline)
        return arguments;
    const QString right = QStringLiteral("right");
    // With the single entry "right", the right page fills the first slot of each pair and the
    // split slots stay null. With entries for left and right, left goes first and right goes into
    // the split slots.
    const bool rightOnly = baseline->sides.size() == 1 && baseline->sides.first().side == right;
    const QString side = rightOnly ? right : QStringLiteral("left");
    const QString none;
    return {baseline->urlFor(side),
            rightOnly ? none : baseline->urlFor(right),
            baseline->userAgentFor(side),
            rightOnly ? none : baseline->userAgentFor(right),
            baseline->titleFor(side),
            rightOnly ? none : baseline->titleFor(right)};
}

// The task never lets an error escape its thread: the waiting controller
// must always hear that it ended.
void runTask(FinalizationRun &run)
{
    // The context is const, but ok and errorText lead to the PendingFinalization, so what is set
    // here is what FinishFinalization reads.
    const FinalizationContext &context = run.context();
    try {
        runFinalizationPipeline(run);
    } catch (const std::exception &error) {
        context.ok = false;
        context.errorText = QStringLiteral("Evidence finalization stopped because of an "
                                           "unexpected error: %1")
                                .arg(QString::fromLocal8Bit(error.what()));
    } catch (...) {
        context.ok = false;
        context.errorText = QStringLiteral("Evidence finalization stopped because of an "
                                           "unexpected error");
    }
}

void startTask(const std::shared_ptr<PendingFinalization> &pending)
{
    // The copy of the shared pointer keeps the run and its results alive until the task ends, even
    // if the starter lets go of its own.
    QThreadPool::globalInstance()->start([pending] {
        runTask(*pending->run);
        // Comes last, after the outcome is written, because the waiting side reads ok and
        // errorText as soon as finished() holds.
        pending->markFinished();
    });
}

} // namespace

bool AcquisitionEvidence::FinalizeEvidence(const QString &url, const QString &splitUrl,
                                           const QString &userAgent,
                                           const QString &splitUserAgent, const QString &title,
                                           const QString &splitTitle,
                                           const Enums::EvidenceType &type)
{
    const std::shared_ptr<PendingFinalization> pending = StartFinalization(
        {url, splitUrl, userAgent, splitUserAgent, title, splitTitle}, type);
    return pending && FinishFinalization(*pending);
}

std::shared_ptr<PendingFinalization> AcquisitionEvidence::StartFinalization(
    const EvidenceContextTexts &arguments, const Enums::EvidenceType &type)
{
    // Saves still under way are awaited first, so that the snapshot is taken after them.
    m_screenshotSaves.waitForSaves();
    ControllerSnapshot snapshot;
    if (!runOnControllerThread([this, &snapshot] {
            snapshot = takeControllerSnapshot(*m_controller, *this);
        }))
        return nullptr;
    const auto pending =
        std::make_shared<PendingFinalization>(snapshot.evidenceId, repeatsOnRight(snapshot));
    // From here on each early return releases the baseline, unless the pending object keeps it for
    // the right view.
    auto refuse = qScopeGuard([this, &pending] { releaseBaseline(*pending); });
    if (refusesUnpreparedBaseline(snapshot))
        return nullptr;
    const EvidenceContextTexts texts = resolveContextTexts(snapshot.baseline.data(), arguments);
    // Made here, with the snapshot: the run keeps the session as it is now.
    PendingFinalization *const raw = pending.get();
    // The callback takes the raw pointer because pending owns the run that holds it: a shared
    // pointer would form a cycle and keep both alive for good.
    pending->run = std::make_unique<FinalizationRun>(FinalizationContext{
        pending->ok, pending->errorText, pending->userMessage, this, type,
        snapshot.endStatusText, snapshot.endedNormally, snapshot.captureStopped, texts,
        int(snapshot.captureSide), pending->keepsBaseline(), snapshot.baseline,
        snapshot.evidenceId, snapshot.comment, snapshot.investigator, snapshot.imagesNotShown,
        [raw] { raw->markCustodyEnded(); }});
    QString refusal;
    const Storage &storage = *pending->run->storage();
    if (!refuseExistingOutputs({storage.EvidenceArchive(), storage.EvidenceFinalArchive()},
                               &refusal)) {
        qCritical().noquote() << "Evidence finalization rejected existing outputs:" << refusal;
        return nullptr;
    }
    // The task now needs the baseline; releasing it passes to FinishFinalization.
    refuse.dismiss();
    startTask(pending);
    return pending;
}

bool AcquisitionEvidence::FinishFinalization(PendingFinalization &pending)
{
    serveEventsUntil([&pending] { return pending.finished(); });
    // Done before the outcome is looked at, so a failed run gives up its baseline as a successful
    // one does.
    releaseBaseline(pending);
    if (!pending.ok) {
        qCritical().noquote() << "AcquisitionEvidence::FinalizeEvidence" << pending.errorText;
        if (!pending.userMessage.isEmpty())
            m_controller->showMessage(pending.userMessage);
    }
    return pending.ok;
}

void AcquisitionEvidence::releaseBaseline(const PendingFinalization &pending)
{
    if (pending.keepsBaseline())
        return;
    // The id is copied, so the call on the controller's thread does not depend on the pending
    // object.
    const QString evidenceId = pending.evidenceId();
    runOnControllerThread([this, evidenceId] { RemoveEvidenceBaseline(evidenceId); });
}

void AcquisitionEvidence::ReleaseSealedEvidence(const QString &evidenceId)
{
    runOnControllerThread(
        [this, evidenceId] { m_controller->eventModel()->releaseEvidence(evidenceId); });
}
