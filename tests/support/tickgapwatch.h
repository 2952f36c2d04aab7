#pragma once

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QMap>
#include <QMutex>
#include <QObject>
#include <QString>
#include <QThread>
#include <QTimer>

#include <memory>

// A timer of the given interval on the thread that starts the watch; it
// records the gaps between its ticks, which tell how long the thread's event
// loop was not served. With a reference probe, a second timer ticks on a
// thread of its own and writes and syncs that file on every tick, as the
// chain of custody writes its records: its long gaps are the moments the
// machine or its disk stood still, when no thread ticked.
class TickGapWatch : public QObject
{
    Q_OBJECT

public:
    struct Gap
    {
        qint64 end = 0; // ms since start()
        qint64 length = 0;
    };

    explicit TickGapWatch(int intervalMs = 10, const QString &referenceProbe = QString());
    ~TickGapWatch() override;

    void start();
    // Harmless when not started.
    void stop();
    qint64 longestGapMs() const;
    // When the longest gap ended, in ms since start().
    qint64 longestGapEndMs() const;
    // Since start().
    qint64 elapsedMs() const;
    int ticks() const;
    // The longest gap that no stall of the reference thread overlaps; the
    // plain longest gap without a reference.
    Gap longestGapNotDuringStall() const;
    // The reference thread's longest gap; none without a reference.
    Gap referenceLongestGap() const;

    // The progress text shown from now on, to name the stage of a gap.
    void noteProgress(const QString &text);
    // "longest gap N ms, ending at M ms, during "text"", the text being the
    // progress text in force when the gap began.
    QString describe(const Gap &gap) const;

private:
    // The reference watch, on the owner's clock.
    TickGapWatch(int intervalMs, const QElapsedTimer &clock, const QString &probe);

    void tick();
    void noteGapEndingAt(qint64 nowMs);
    QList<Gap> gaps() const;
    Gap longestGap(const QList<Gap> &stalls) const;
    void startReference();
    void stopReference();

    QTimer m_timer{this};
    QElapsedTimer m_ownClock;
    const QElapsedTimer &m_clock;
    QFile m_probe;
    qint64 m_lastTickMs = 0;
    int m_ticks = 0;
    mutable QMutex m_mutex;
    QList<Gap> m_gaps;
    QMap<qint64, QString> m_progress;
    // Declared in this order so that the reference goes before its thread.
    QThread m_referenceThread;
    std::unique_ptr<TickGapWatch> m_reference;
};
