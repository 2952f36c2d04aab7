#include "controller/quilloncontroller.h"

#include "controller/integrityruns.h"
#include "controller/poolwait.h"
#include "controller/reviewcleanup.h"

#include "acquisitions/review/reviewextraction.h"
#include "cases/tables/casetablemodel.h"
#include "cases/tables/tablemodel.h"

#include "database/case.h"
#include "database/evidence.h"
#include "session/acquisition.h"
#include "session/actionaudit.h"
#include "session/sessioninfo.h"
#include "session/storage.h"

#include <QCoreApplication>
#include <QDebug>

namespace {

// Each id once: a full load repeats an evidence for each of its downloads,
// and a package extracted once is gone from the copy.
QStringList uniqueIds(const QList<QObject *> &objects)
{
    QStringList ids;
    for (QObject *object : objects)
        if (const auto *evidence = qobject_cast<Evidence *>(object);
            evidence && !evidence->uid().isEmpty() && !ids.contains(evidence->uid()))
            ids << evidence->uid();
    return ids;
}

} // namespace

void QuillonController::openAcquisitionById(QString caseId, QString acquisitionId)
{
    auditAction(QStringLiteral("openAcquisitionById"));
    writeActionAudit(QStringLiteral("review_requested"),
                     QJsonObject{{"caseId", caseId}, {"acquisitionId", acquisitionId}});
    if (m_integrityRuns->busy() || m_caseFiles->busy()) {
        callWindow("closeSpinner");
        return;
    }
    if (!selectReviewTarget(caseId, acquisitionId)) {
        qWarning().noquote() << "Acquisition review target is no longer available" << caseId
                             << acquisitionId;
        callWindow("closeSpinner");
        return;
    }
    qInfo().noquote() << "Opening acquisition review by ID" << caseId << acquisitionId;
    openAcuisition(QString());
}

bool QuillonController::selectReviewTarget(const QString &caseId, const QString &acquisitionId)
{
    if (!m_tables.cases() || caseId.isEmpty() || acquisitionId.isEmpty())
        return false;
    const QList<QObject *> &cases = m_tables.caseRows();
    const auto caseAt = std::find_if(cases.cbegin(), cases.cend(), [&caseId](QObject *row) {
        const auto *item = qobject_cast<Case *>(row);
        return item && item->internalId() == caseId;
    });
    if (caseAt == cases.cend())
        return false;
    auto *item = qobject_cast<Case *>(*caseAt);
    if (!loadPendingAcquisitions(item, m_services.storage, m_services.session))
        return false;
    Acquisition *target = nullptr;
    for (QObject *row : item->acquisitions()) {
        auto *acquisition = qobject_cast<Acquisition *>(row);
        // A corrupted one of that id is passed over.
        if (acquisition && acquisition->uid() == acquisitionId && !acquisition->corrupted()) {
            target = acquisition;
            break;
        }
    }
    if (!target)
        return false;
    const int caseRow = int(caseAt - cases.cbegin());
    setSelectedCaseRow(-1);
    setSelectedCaseRow(caseRow);
    caseChanged(caseRow);
    const int acquisitionRow = m_tables.acquisitionRowOf(target);
    setSelectedAcqRow(-1);
    setSelectedAcqRow(acquisitionRow);
    acquisitionChanged(acquisitionRow);
    return selectedCase() == item && selectedAcquisition() == target;
}

void QuillonController::openAcuisition(QString pass)
{
    auditAction(QStringLiteral("openAcuisition"));
    if (m_integrityRuns->busy()) {
        callWindow("closeSpinner");
        return;
    }
    m_reviewCleanup->retryFailed();
    if (m_reviewCleanup->inProgress()) {
        waitForReviewCleanup(pass);
        return;
    }
    if (m_reviewCleanup->retryPending()) {
        callWindow("closeSpinner");
        reportReviewCleanupFailure();
        return;
    }
    const QPointer<Acquisition> acquisition = selectedAcquisition();
    if (!acquisition || !selectedCase() || !m_services.storage) {
        qWarning() << "Acquisition review requires a selected acquisition";
        callWindow("closeSpinner");
        return;
    }
    m_reviewOpen.run();
    const ReviewExtraction extraction(
        {m_services.storage->frozen(m_services.storage->ids()
                                        .withCase(selectedCase()->internalId())
                                        .withAcquisition(acquisition->uid())),
         uniqueIds(acquisition->evidences()), uniqueIds(acquisition->mails())},
        {[this] { return m_reviewOpen.cancelRequested(); },
         [this](const QString &text) { setStatusLater(text); },
         [this](const char *function) { callWindow(function); }});
    ReviewExtraction::State state;
    state.password = pass;
    // The spinner's Cancel button and the queued window calls stay live.
    waitOnPool([&extraction, &state] { extraction.run(state); });
    // A quick run ends before the wait's loop: its status texts and window
    // calls are still queued and come first.
    QCoreApplication::sendPostedEvents();

    if (m_reviewOpen.cancelRequested()) {
        cleanUpAfterReview();
        callWindow("closeSpinner");
        return;
    }
    // What was extracted so far stays for the investigator to look at.
    if (!state.result) {
        callWindow("closeSpinner");
        return;
    }
    if (!acquisition || acquisition != selectedAcquisition()) {
        // Its copy stays: the cleanup's paths follow the selection.
        qWarning() << "Acquisition review target is no longer selected";
        callWindow("closeSpinner");
        return;
    }
    callWindow("disableSpinnerCancel");
    setStatus(tr("Browsing Acquisition"));
    if (state.packagedWithWarnings)
        showIncompleteReview(int(state.issues.size()));
    startBrowser(QVariant::fromValue<QObject *>(acquisition.data()), true);
}

void QuillonController::showIncompleteReview(int issueCount)
{
    QString text = tr("This acquisition was packaged with warnings. Only available evidence and "
                      "retained files can be shown; the review may be incomplete. Original "
                      "source files and packages have been preserved. See %1 inside the "
                      "acquisition ZIP for packaging details.")
                       .arg(QStringLiteral("acquisition-packaging-errors.json"));
    if (issueCount > 0)
        text += tr("\n\n%1 package extraction issue(s) occurred. Exact paths and reasons are "
                   "recorded in the application log.")
                    .arg(issueCount);
    callWindow("showMessage", {tr("INCOMPLETE ACQUISITION REVIEW"), text});
}

void QuillonController::waitForReviewCleanup(const QString &password)
{
    const std::optional<quint64> generation = m_reviewOpen.wait();
    if (!generation)
        return;
    setStatus(tr("Cleaning Up Previous Acquisition Review"));
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, password, generation = *generation,
             caseItem = QPointer<Case>(selectedCase()),
             acquisition = QPointer<Acquisition>(selectedAcquisition())] {
                resumeOpenAfterCleanup(watcher, password, generation, caseItem, acquisition);
            });
    watcher->setFuture(m_reviewCleanup->future());
}

void QuillonController::resumeOpenAfterCleanup(QFutureWatcher<bool> *watcher,
                                               const QString &password, quint64 generation,
                                               const QPointer<Case> &caseItem,
                                               const QPointer<Acquisition> &acquisition)
{
    const bool succeeded = ReviewCleanup::takeResult(watcher);
    const bool stillSelected = caseItem && acquisition && caseItem == selectedCase()
                               && acquisition == selectedAcquisition();
    switch (m_reviewOpen.resume(generation, succeeded, stillSelected)) {
    case ReviewOpenRequest::Resume::Stale:
        return;
    case ReviewOpenRequest::Resume::Open:
        openAcuisition(password);
        return;
    case ReviewOpenRequest::Resume::Drop:
        // A failed cleanup reports itself.
        callWindow("closeSpinner");
        return;
    }
}

void QuillonController::cancelOpenAcquisition()
{
    auditAction(QStringLiteral("cancelOpenAcquisition"));
    const bool waitingDropped = m_reviewOpen.cancel();
    setStatus(tr("Cancelling Acquisition Review"));
    if (waitingDropped)
        callWindow("closeSpinner");
}
