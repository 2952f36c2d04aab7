#pragma once

#include <QString>

#include <atomic>
#include <functional>
#include <memory>

class FinalizationRun;
class QAbstractEventDispatcher;

// One evidence finalisation started on the pool and not yet collected on the
// controller's thread. The task writes ok, errorText and userMessage and then
// marks itself finished; the controller's thread reads them only after
// finished(). Each mark wakes the controller's thread, which waits for them
// serving its events (serveEventsUntil).
class PendingFinalization
{
public:
    // On the controller's thread, the one the marks wake.
    PendingFinalization(const QString &evidenceId, bool keepsBaseline);
    ~PendingFinalization();
    Q_DISABLE_COPY_MOVE(PendingFinalization)

    const QString &evidenceId() const;
    // The baseline stays for the repeat of a dual view on the right.
    bool keepsBaseline() const;

    // Any thread.
    bool finished() const;
    // The run writes no further chain-of-custody record; true once finished too.
    bool custodyEnded() const;
    // From the task; each wakes the controller's thread.
    void markCustodyEnded();
    void markFinished();

    // Written by the task only, read after finished().
    bool ok = true;
    QString errorText;
    QString userMessage; // shown to the investigator when not empty
    // Made on the controller's thread, run by the task.
    std::unique_ptr<FinalizationRun> run;

private:
    void wake() const;

    const QString m_evidenceId;
    const bool m_keepsBaseline;
    QAbstractEventDispatcher *const m_dispatcher;
    std::atomic_bool m_custodyEnded = false;
    std::atomic_bool m_finished = false;
};

// Serves the calling thread's events, sleeping between them, until done()
// holds; what wakes the thread must also make done() hold (or be an event).
void serveEventsUntil(const std::function<bool()> &done);
