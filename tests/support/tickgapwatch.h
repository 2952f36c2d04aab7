#pragma once

#include <QElapsedTimer>
#include <QObject>
#include <QTimer>

// A timer of the given interval on the thread that creates the watch; it
// records the longest gap between two of its ticks, which tells how long the
// thread's event loop was not served.
class TickGapWatch : public QObject
{
    Q_OBJECT

public:
    explicit TickGapWatch(int intervalMs = 10);

    void start();
    // Harmless when not started.
    void stop();
    qint64 longestGapMs() const;
    // When the longest gap ended, in ms since start().
    qint64 longestGapEndMs() const;
    // Since start().
    qint64 elapsedMs() const;
    int ticks() const;

private:
    void tick();
    void noteGapEndingAt(qint64 nowMs);

    QTimer m_timer;
    QElapsedTimer m_clock;
    qint64 m_lastTickMs = 0;
    qint64 m_longestGapMs = 0;
    qint64 m_longestGapEndMs = 0;
    int m_ticks = 0;
};
