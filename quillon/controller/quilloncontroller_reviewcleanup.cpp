#include "controller/quilloncontroller.h"

#include "acquisitions/review/reviewcleanupplan.h"
#include "acquisitions/review/reviewcopyremoval.h"

#include <QDebug>
#include <QtConcurrent>

ReviewWindowControl *QuillonController::reviewControl() const
{
    // Made here rather than as a member initializer: the process member is
    // constructed after this one.
    if (!m_reviewWindowControl) {
        m_reviewWindowControl = std::make_unique<ReviewWindowControl>(
            const_cast<ToolProcess *>(&m_browserProcess),
            ReviewWindowControl::DefaultCloseTimeoutMs);
    }
    return m_reviewWindowControl.get();
}

void QuillonController::cleanUpAfterReview()
{
    if (m_reviewCleanupInProgress) {
        qWarning() << "Acquisition review cleanup is already running";
        return;
    }
    const ReviewCleanupPlan plan = buildReviewCleanupPlan(m_storage.data());
    m_pendingReviewCleanup = nullptr;
    if (!plan.valid) {
        // Nothing is stored: reviews stay refused until the program restarts.
        m_reviewCleanupRetryPending = true;
        reportReviewCleanupFailure();
        return;
    }
    qInfo() << "Acquisition review cleanup scheduled" << "directory" << plan.acquisitionDirectory;
    m_pendingReviewCleanup = [plan] { return reviewCleanupTask(plan); };
    startStoredReviewCleanup();
}

void QuillonController::startPendingReviewCleanup()
{
    if (m_reviewCleanupInProgress || !m_pendingReviewCleanup)
        return;
    startStoredReviewCleanup();
}

void QuillonController::startStoredReviewCleanup()
{
    m_reviewCleanupRetryPending = false;
    const quint64 generation = ++m_reviewCleanupGeneration;
    m_reviewCleanupFuture = QtConcurrent::run(QThreadPool::globalInstance(),
                                              [task = m_pendingReviewCleanup] { return task(); });
    setReviewCleanupInProgress(true);
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation] { onReviewCleanupFinished(watcher, generation); });
    watcher->setFuture(m_reviewCleanupFuture);
}

bool QuillonController::takeCleanupResult(QFutureWatcher<bool> *watcher)
{
    bool succeeded = false;
    try {
        succeeded = watcher->result();
    } catch (...) {
        qCritical() << "Acquisition review cleanup failed unexpectedly";
    }
    watcher->deleteLater();
    return succeeded;
}

void QuillonController::onReviewCleanupFinished(QFutureWatcher<bool> *watcher,
                                                quint64 generation)
{
    const bool succeeded = takeCleanupResult(watcher);
    if (generation != m_reviewCleanupGeneration)
        return;
    m_reviewCleanupRetryPending = !succeeded;
    if (succeeded)
        m_pendingReviewCleanup = nullptr;
    setReviewCleanupInProgress(false);
    if (!succeeded)
        reportReviewCleanupFailure();
}

void QuillonController::reportReviewCleanupFailure()
{
    setStatus(tr("Acquisition Review Cleanup Failed"));
    callWindow("showMessage",
               {tr("CLEANUP ERROR"),
                tr("Acquisition review files could not be cleaned up. Please close the "
                   "application and try again.")});
}

void QuillonController::setReviewCleanupInProgress(bool running)
{
    if (m_reviewCleanupInProgress == running)
        return;
    m_reviewCleanupInProgress = running;
    emit reviewCleanupInProgressChanged();
}
