#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

#include <functional>

class Storage;

// The removal of a review's copy of an acquisition, on the global pool. A
// failed run keeps its task, so that it can run again; one that could not be
// planned stores nothing, and reviews stay refused until the program restarts.
class ReviewCleanup : public QObject
{
    Q_OBJECT

public:
    explicit ReviewCleanup(QObject *parent = nullptr);

    bool inProgress() const { return m_inProgress; }
    // The last run failed or could not be planned.
    bool retryPending() const { return m_retryPending; }
    bool hasStoredTask() const { return bool(m_task); }
    // The running (or last) run; its result is true when the copy is gone.
    QFuture<bool> future() const { return m_future; }

    // The copy the storage's paths name now; nothing while a run goes on.
    void schedule(const Storage *storage);
    // Runs the stored task again; nothing while one runs or none is stored.
    void startStored();
    // After a failed run: its task again, when nothing runs.
    void retryFailed();
    // A run's answer, its watcher let go; false also when it threw.
    static bool takeResult(QFutureWatcher<bool> *watcher);

signals:
    void inProgressChanged();
    // A run failed or could not be planned.
    void failed();

private:
    void start();
    void onFinished(QFutureWatcher<bool> *watcher, quint64 generation);
    void setInProgress(bool running);

    bool m_inProgress = false;
    bool m_retryPending = false;
    // Kept until a run succeeds; owns its copy of the plan.
    std::function<bool()> m_task;
    QFuture<bool> m_future;
    // A completion of an earlier start does nothing.
    quint64 m_generation = 0;
};
