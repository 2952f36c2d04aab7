#pragma once

#include <QHash>
#include <QString>

#include <vector>

// The exact counts of a timeline's events, which the bounded live list does not limit: the
// total and one count per counted event type. GUI thread only.
class TimelineEventCounts
{
public:
    // countIndexes: the index of each counted event type's count (types may share one); any
    // other type counts in the total only.
    explicit TimelineEventCounts(const QHash<QString, int> &countIndexes);

    // In the total and in the type's count.
    void count(const QString &eventType);
    void countTotal() { ++m_total; }
    void countType(const QString &eventType);

    quint64 total() const { return m_total; }
    quint64 at(int index) const { return m_counts.at(std::size_t(index)); }

private:
    QHash<QString, int> m_countIndexes;
    std::vector<quint64> m_counts;
    quint64 m_total = 0;
};
