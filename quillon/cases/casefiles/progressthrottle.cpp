/*
 * Compares each report with the last one sent and remembers it only when it goes out.
 */
#include "cases/casefiles/progressthrottle.h"

#include <QDeadlineTimer>
#include <QtGlobal>

// m_clock must stay declared before m_sentAt, whose initialiser calls it.
ProgressThrottle::ProgressThrottle(std::function<qint64()> clock)
    : m_clock(clock ? std::move(clock) : [] { return QDeadlineTimer::current().deadline(); })
    , m_sentAt(m_clock())
{}

int ProgressThrottle::percentOf(qint64 done, qint64 total)
{
    if (total <= 0)
        return -1;
    // Fractions are cut off: 999 of 1000 gives 99.
    return int(qBound(0.0, double(done) * 100.0 / double(total), 100.0));
}

bool ProgressThrottle::shouldSend(const QString &text, int percent)
{
    const qint64 now = m_clock();
    // After 40 percent sent at 1000 ms, 41 at 1050 is dropped and 42 at 1100 goes.
    const bool send = text != m_text || percent == 100
                      || (percent != m_percent && now - m_sentAt >= IntervalMs);
    if (send) {
        m_text = text;
        m_percent = percent;
        m_sentAt = now;
    }
    return send;
}
