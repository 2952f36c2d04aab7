#pragma once

#include <QEventLoop>
#include <QObject>
#include <QPointer>
#include <QTimer>
#include <QVariant>

#include <functional>
#include <memory>
#include <optional>

// Bounded waits in an event loop that wakes on the signal that can change the answer,
// rather than QTest::qWaitFor: its 10 ms sleeps between passes hold the engine's UI thread
// and the test's servers, which run on this thread too.
namespace SignalWait {

// Until the condition holds, checked at the start and each time the sender emits the
// signal; false on time-out or when the sender goes first.
template <typename Sender, typename Signal, typename Condition>
bool until(const Sender *sender, Signal signal, Condition condition, int timeoutMs)
{
    if (condition())
        return true;
    if (!sender)
        return false;
    const QPointer<const QObject> alive(sender);
    QEventLoop loop;
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    QObject::connect(sender, signal, &loop, [&loop, &condition] {
        if (condition())
            loop.quit();
    });
    QObject::connect(sender, &QObject::destroyed, &loop, &QEventLoop::quit);
    loop.exec();
    // The condition may read the sender: it is not asked once the sender is gone.
    return alive && condition();
}

// Until an asynchronous call answers: start gets the function its callback must call.
// The answer may come after a time-out without harm. False on time-out.
inline bool forCallback(const std::function<void(const std::function<void()> &done)> &start,
                        int timeoutMs)
{
    struct State
    {
        bool done = false;
        QPointer<QEventLoop> loop;
    };
    const auto state = std::make_shared<State>();
    QEventLoop loop;
    state->loop = &loop;
    start([state] {
        state->done = true;
        if (state->loop)
            state->loop->quit();
    });
    if (!state->done) {
        QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return state->done;
}

// Until an asynchronous call answers with a value: start gets the function its callback
// must call. Nothing on time-out.
inline std::optional<QVariant>
forAnswer(const std::function<void(const std::function<void(const QVariant &)> &answer)> &start,
          int timeoutMs)
{
    const auto value = std::make_shared<QVariant>();
    const bool answered = forCallback(
        [&](const std::function<void()> &done) {
            start([value, done](const QVariant &answer) {
                *value = answer;
                done();
            });
        },
        timeoutMs);
    if (!answered)
        return std::nullopt;
    return *value;
}

// Until the condition holds, asked every pollMs, for what gives no signal to
// wait on (log lines, files, pixels). False on time-out. The answer that ended
// the wait counts: the condition is not asked again, since what it looks at
// may have moved on meanwhile.
inline bool polling(const std::function<bool()> &condition, int timeoutMs, int pollMs)
{
    if (condition())
        return true;
    QEventLoop loop;
    QTimer poll;
    bool met = false;
    QObject::connect(&poll, &QTimer::timeout, &loop, [&loop, &condition, &met] {
        met = condition();
        if (met)
            loop.quit();
    });
    QTimer::singleShot(timeoutMs, &loop, &QEventLoop::quit);
    poll.start(pollMs);
    loop.exec();
    return met || condition();
}

} // namespace SignalWait
