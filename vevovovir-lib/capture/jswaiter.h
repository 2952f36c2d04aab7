#pragma once

#include "vevovovirlib_global.h"

#include <QMutex>
#include <QObject>

class QTimer;

// A bounded wait for a page's reply. The caller starts it, runs a local event
// loop until done(), and then reads ok: true when the reply came in time, false
// after a time-out or a cancellation (which clears ok before calling end).
// done() is emitted exactly once per wait. GUI thread only.
class VEVOVOVIRLIB_EXPORT JsWaiter : public QObject
{
    Q_OBJECT

public:
    explicit JsWaiter(QObject *parent = nullptr);

    // Arms the time-out; restarts an outstanding wait with the new interval.
    void start(int timeoutMs);
    // Ends the outstanding wait, if any; no effect otherwise.
    void end();
    bool isWaiting() const;

    bool ok = false;
    int consecutiveFailures = 0; // waits in a row that ended without ok; only logged

signals:
    void done();

private:
    void timedOut();

    // end() emits done() while holding it, so a receiver of done() must not
    // reach end() again.
    QMutex m_mutex;
    bool waiting = false;
    QTimer *m_timer;
};
