#pragma once

#include <QString>

#include <functional>

// Which progress reports of a worker go over to the main thread: a new text
// and 100 percent always, another percentage at most every 100 ms.
class ProgressThrottle
{
public:
    static constexpr qint64 IntervalMs = 100;

    // clock: milliseconds on a steady clock; by default the monotonic one.
    explicit ProgressThrottle(std::function<qint64()> clock = {});

    // -1 without a positive total, else done of total in whole percent, 0 to 100.
    static int percentOf(qint64 done, qint64 total);
    // Whether to send this report; a sent one becomes the last one.
    bool shouldSend(const QString &text, int percent);

private:
    std::function<qint64()> m_clock;
    qint64 m_sentAt = 0;
    QString m_text;
    int m_percent = -2; // no real percentage equals it
};
