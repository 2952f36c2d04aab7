#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

#include <functional>

// Waits a bounded time for pending web-authentication operations to finish
// before the browser quits: polls the pending count until it is 0 or the
// time-out has passed, then calls the completion exactly once and deletes
// itself. GUI thread only.
class WebAuthnShutdownDrain : public QObject
{
public:
    using PendingCount = std::function<int()>;
    using Completion = std::function<void(int pending, bool timedOut, qint64 elapsedMs)>;

    // Starts a drain owned by parent and polls once at once. Time-outs below 1
    // count as 0, intervals below 2 as 1 ms.
    static void start(QObject *parent, PendingCount pending, Completion done, int timeoutMs,
                      int intervalMs);

private:
    explicit WebAuthnShutdownDrain(QObject *parent);

    void poll();

    PendingCount m_pending;
    Completion m_done;
    QElapsedTimer m_elapsed;
    QTimer m_timer;
    int m_timeoutMs = 0;
};
