#include "traffic/timelines/timelineeventcounts.h"

#include <algorithm>

TimelineEventCounts::TimelineEventCounts(const QHash<QString, int> &countIndexes)
    : m_countIndexes(countIndexes)
{
    int last = -1;
    for (const int index : countIndexes)
        last = std::max(last, index);
    m_counts.assign(std::size_t(last + 1), 0);
}

void TimelineEventCounts::count(const QString &eventType)
{
    countTotal();
    countType(eventType);
}

void TimelineEventCounts::countType(const QString &eventType)
{
    const auto found = m_countIndexes.constFind(eventType);
    if (found != m_countIndexes.cend())
        ++m_counts[std::size_t(*found)];
}
