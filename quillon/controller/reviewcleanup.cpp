#include "controller/reviewcleanup.h"

#include "acquisitions/review/reviewcleanupplan.h"
#include "acquisitions/review/reviewcopyremoval.h"

#include <QDebug>
#include <QtConcurrent>

ReviewCleanup::ReviewCleanup(QObject *parent) : QObject(parent) {}

void ReviewCleanup::schedule(const Storage *storage)
{
    if (m_inProgress) {
        qWarning() << "Acquisition review cleanup is already running";
        return;
    }
    const ReviewCleanupPlan plan = buildReviewCleanupPlan(storage);
    m_task = nullptr;
    if (!plan.valid) {
        m_retryPending = true;
        emit failed();
        return;
    }
    qInfo() << "Acquisition review cleanup scheduled" << "directory" << plan.acquisitionDirectory;
    m_task = [plan] { return reviewCleanupTask(plan); };
    start();
}

void ReviewCleanup::startStored()
{
    if (m_inProgress || !m_task)
        return;
    start();
}

void ReviewCleanup::retryFailed()
{
    if (!m_retryPending || m_inProgress || !m_task)
        return;
    qInfo() << "Retrying previous acquisition review cleanup";
    start();
}

void ReviewCleanup::start()
{
    m_retryPending = false;
    const quint64 generation = ++m_generation;
    m_future = QtConcurrent::run(QThreadPool::globalInstance(), [task = m_task] { return task(); });
    setInProgress(true);
    auto *watcher = new QFutureWatcher<bool>(this);
    connect(watcher, &QFutureWatcherBase::finished, this,
            [this, watcher, generation] { onFinished(watcher, generation); });
    watcher->setFuture(m_future);
}

bool ReviewCleanup::takeResult(QFutureWatcher<bool> *watcher)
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

void ReviewCleanup::onFinished(QFutureWatcher<bool> *watcher, quint64 generation)
{
    const bool succeeded = takeResult(watcher);
    if (generation != m_generation)
        return;
    m_retryPending = !succeeded;
    if (succeeded)
        m_task = nullptr;
    setInProgress(false);
    if (!succeeded)
        emit failed();
}

void ReviewCleanup::setInProgress(bool running)
{
    if (m_inProgress == running)
        return;
    m_inProgress = running;
    emit inProgressChanged();
}
