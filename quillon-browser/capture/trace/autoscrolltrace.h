#pragma once

#include <QJsonObject>
#include <QString>
#include <QVariantMap>
#include <QtGlobal>

#include <functional>
#include <optional>

// The controller's single diagnostics sink of the autoscroll path: a fixed
// vocabulary of stages and keys, one bounded and sanitised record per stage,
// at most 512 records a minute. The values come from the page's own scripts:
// only listed stages, keys and text values ever reach the log. Not
// thread-safe; the controller calls it on the GUI thread.
class AutoscrollTrace
{
public:
    // The controller's state added to every record.
    struct Flags
    {
        bool busy = false;
        bool screenshot = false;
        bool canNavigate = true;
        bool ending = false;
        bool zoomPreparationPending = false;
        bool consentWaiting = false;
    };

    // Milliseconds of a monotonic clock.
    using Clock = std::function<qint64()>;

    static constexpr int RecordLimit = 512;
    static constexpr qint64 WindowMs = 60000;

    // clock: the rate limit's time source; a steady clock when empty.
    explicit AutoscrollTrace(Clock clock = {});

    // Takes one call of the sink and returns the line to write, or nothing.
    // A call with an unknown stage or a negative attempt is ignored and does
    // not count; every other call counts against the rate limit, whether or
    // not the line is wanted (writing false: the record is not built).
    std::optional<QString> take(const QString &stage, qint64 attempt, const QVariantMap &state,
                                const Flags &flags, bool writing);

    // The vocabulary, exact and case-sensitive.
    static bool isStage(const QString &stage);
    // The sanitised record of one stage: the accepted entries of state and
    // the fixed keys.
    static QJsonObject record(const QString &stage, const QVariantMap &state, const Flags &flags);
    // "<prefix> stage <stage> attempt <attempt> <compact JSON>".
    static QString line(const QString &stage, qint64 attempt, const QJsonObject &record);
    // The one line written when a window's records are used up.
    static QString rateLimitLine();

private:
    enum class Admission { Record, RateLimited, Silent };
    Admission admit();

    Clock m_clock;
    std::optional<qint64> m_windowStart;
    int m_count = 0;
};
