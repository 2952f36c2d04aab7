#include "acquisitionevidence.h"

#include "evidence/recorder/controllersnapshot.h"
#include "evidence/recorder/evidencecontroller.h"
#include "evidence/recorder/finalizationcontext.h"
#include "evidence/recorder/finalizationpipeline.h"
#include "evidence/recorder/finalizationrun.h"

#include "evidence/output/evidenceoutputchecks.h"

#include "session/storage.h"

#include <QAbstractEventDispatcher>
#include <QCoreApplication>
#include <QDebug>
#include <QScopeGuard>
#include <QSemaphore>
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

// Serves the calling thread's events, sleeping between them, until the task
// has ended; the blocking hand-offs of the task are served meanwhile.
void runServingEvents(FinalizationRun &run)
{
    const auto finished = std::make_shared<QSemaphore>();
    QAbstractEventDispatcher *dispatcher = QAbstractEventDispatcher::instance();
    QThreadPool::globalInstance()->start([&run, finished, dispatcher] {
        runTask(run);
        finished->release();
        if (dispatcher)
            dispatcher->wakeUp();
    });
    while (!finished->tryAcquire())
        QCoreApplication::processEvents(QEventLoop::AllEvents | QEventLoop::WaitForMoreEvents);
}

} // namespace

bool AcquisitionEvidence::FinalizeEvidence(const QString &url, const QString &splitUrl,
                                           const QString &userAgent,
                                           const QString &splitUserAgent, const QString &title,
                                           const QString &splitTitle,
                                           const Enums::EvidenceType &type)
{
    m_screenshotSaves.waitForSaves();
    bool ok = true;
    QString errorText;
    QString userMessage;
    ControllerSnapshot snapshot;
    if (!runOnControllerThread([this, &snapshot] {
            snapshot = takeControllerSnapshot(*m_controller, *this);
        }))
        return false;
    const bool keepBaseline = repeatsOnRight(snapshot);
    const QString evidenceId = snapshot.evidenceId;
    const auto releaseBaseline = qScopeGuard([this, keepBaseline, evidenceId] {
        if (!keepBaseline)
            runOnControllerThread([this, evidenceId] { RemoveEvidenceBaseline(evidenceId); });
    });
    if (refusesUnpreparedBaseline(snapshot))
        return false;
    const EvidenceContextTexts texts = resolveContextTexts(
        snapshot.baseline.data(), {url, splitUrl, userAgent, splitUserAgent, title, splitTitle});
    // Made here, with the snapshot: the run keeps the session as it is now.
    FinalizationRun run({ok, errorText, userMessage, this, type, snapshot.endStatusText,
                         snapshot.endedNormally, snapshot.captureStopped, texts,
                         int(snapshot.captureSide), keepBaseline, snapshot.baseline,
                         snapshot.evidenceId, snapshot.comment, snapshot.investigator,
                         snapshot.imagesNotShown});
    QString refusal;
    const Storage &storage = *run.storage();
    if (!refuseExistingOutputs({storage.EvidenceArchive(), storage.EvidenceFinalArchive()},
                               &refusal)) {
        qCritical().noquote() << "Evidence finalization rejected existing outputs:" << refusal;
        return false;
    }
    runServingEvents(run);
    if (!ok) {
        qCritical().noquote() << "AcquisitionEvidence::FinalizeEvidence" << errorText;
        if (!userMessage.isEmpty())
            m_controller->showMessage(userMessage);
    }
    return ok;
}
