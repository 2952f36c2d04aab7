/*
 * Records the time between timer ticks as gaps, on the watched thread and, given a probe file, on
 * a second thread served by another object of the same class. Both read one clock, so their gaps
 * can be compared by time. start() sets that clock going before the second watch starts, and
 * stop() notes a last gap before ending the second watch. The queries then pick the longest gap,
 * on request leaving out those that a stall of the second thread overlaps.
 */
#include "tickgapwatch.h"

#include <QMutexLocker>

#include <algorithm>

#include <unistd.h>

namespace {

// A gap of the reference thread this long means the machine or its disk
// stood still.
constexpr qint64 StallMs = 50;

bool overlaps(const TickGapWatch::Gap &a, const TickGapWatch::Gap &b)
{
    // Gaps that only touch do not overlap: one from 40 to 100 and one from 100 to 160 fail the
    // first test, as 100 is not above 100.
    return a.end > b.end - b.length && a.end - a.length < b.end;
}

} // namespace

TickGapWatch::TickGapWatch(int intervalMs, const QString &referenceProbe)
    : m_clock(m_ownClock)
{
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TickGapWatch::tick);
    if (referenceProbe.isEmpty())
        return;
    m_reference.reset(new TickGapWatch(intervalMs, m_ownClock, referenceProbe));
    m_reference->moveToThread(&m_referenceThread);
}

TickGapWatch::TickGapWatch(int intervalMs, const QElapsedTimer &clock, const QString &probe)
    : m_clock(clock), m_probe(probe)
{
    m_timer.setInterval(intervalMs);
    m_timer.setTimerType(Qt::PreciseTimer);
    connect(&m_timer, &QTimer::timeout, this, &TickGapWatch::tick);
}

TickGapWatch::~TickGapWatch()
{
    stopReference();
}

void TickGapWatch::start()
{
    // Only the owner starts the clock; the reference would otherwise reset the time its own gaps
    // are measured against.
    if (&m_clock == &m_ownClock)
        m_ownClock.start();
    {
        const QMutexLocker lock(&m_mutex);
        m_gaps.clear();
    }
    m_progress.clear();
    m_ticks = 0;
    m_lastTickMs = m_clock.elapsed();
    if (!m_probe.fileName().isEmpty())
        m_probe.open(QIODevice::WriteOnly);
    startReference();
    m_timer.start();
}

// The gap up to now counts too: a thread still blocked at the end has not
// ticked since.
void TickGapWatch::stop()
{
    m_timer.stop();
    if (m_clock.isValid())
        noteGapEndingAt(m_clock.elapsed());
    m_probe.close();
    stopReference();
}

qint64 TickGapWatch::longestGapMs() const
{
    return longestGap({}).length;
}

qint64 TickGapWatch::longestGapEndMs() const
{
    return longestGap({}).end;
}

qint64 TickGapWatch::elapsedMs() const
{
    return m_clock.isValid() ? m_clock.elapsed() : 0;
}

int TickGapWatch::ticks() const
{
    return m_ticks;
}

TickGapWatch::Gap TickGapWatch::longestGapNotDuringStall() const
{
    if (!m_reference)
        return longestGap({});
    QList<Gap> stalls = m_reference->gaps();
    stalls.removeIf([](const Gap &gap) { return gap.length < StallMs; });
    return longestGap(stalls);
}

TickGapWatch::Gap TickGapWatch::referenceLongestGap() const
{
    return m_reference ? m_reference->longestGap({}) : Gap();
}

void TickGapWatch::noteProgress(const QString &text)
{
    m_progress.insert(elapsedMs(), text);
}

QString TickGapWatch::describe(const Gap &gap) const
{
    // The first text noted after the gap began, so the one before it was in force. With texts at 0
    // and 300, a gap of 100 ms ending at 350 began at 250 and gets the text of 0.
    const auto during = m_progress.upperBound(gap.end - gap.length);
    const QString stage = during == m_progress.cbegin() ? QString() : std::prev(during).value();
    return QStringLiteral("longest gap %1 ms, ending at %2 ms, during \"%3\"")
        .arg(gap.length)
        .arg(gap.end)
        .arg(stage);
}

void TickGapWatch::tick()
{
    // Written before the clock is read, so a slow disk lengthens the gap that this tick ends.
    // Without a probe the file is never open.
    if (m_probe.isOpen() && m_probe.write("t", 1) == 1 && m_probe.flush())
        ::fsync(m_probe.handle());
    const qint64 now = m_clock.elapsed();
    noteGapEndingAt(now);
    m_lastTickMs = now;
    ++m_ticks;
}

void TickGapWatch::noteGapEndingAt(qint64 nowMs)
{
    // The owner's thread may read the reference's gaps while the reference still ticks.
    const QMutexLocker lock(&m_mutex);
    m_gaps.append({nowMs, nowMs - m_lastTickMs});
}

QList<TickGapWatch::Gap> TickGapWatch::gaps() const
{
    const QMutexLocker lock(&m_mutex);
    return m_gaps;
}

// The first of the longest gaps that overlap none of the stalls.
TickGapWatch::Gap TickGapWatch::longestGap(const QList<Gap> &stalls) const
{
    Gap longest;
    for (const Gap &gap : gaps()) {
        const bool stalled = std::any_of(stalls.cbegin(), stalls.cend(),
                                         [&gap](const Gap &stall) { return overlaps(stall, gap); });
        if (!stalled && gap.length > longest.length)
            longest = gap;
    }
    return longest;
}

void TickGapWatch::startReference()
{
    if (!m_reference)
        return;
    m_referenceThread.start();
    // Runs on the reference's thread, since a timer must be started and stopped in the thread it
    // lives in; blocking means it is ticking before the owner's timer starts.
    QMetaObject::invokeMethod(m_reference.get(), &TickGapWatch::start,
                              Qt::BlockingQueuedConnection);
}

void TickGapWatch::stopReference()
{
    // A blocking call to a thread that has ended would never return, so a second stop, such as the
    // destructor's, must leave here.
    if (!m_reference || !m_referenceThread.isRunning())
        return;
    QMetaObject::invokeMethod(m_reference.get(), &TickGapWatch::stop,
                              Qt::BlockingQueuedConnection);
    m_referenceThread.quit();
    m_referenceThread.wait();
}
