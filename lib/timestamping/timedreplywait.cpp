/*
 * Turns an asynchronous reply into a blocking call: the reply's finished signal, a one-shot
 * deadline and an optional cancel poll all end the same local loop. The flag set on the way out
 * tells the caller which of them it was.
 */
#include "timedreplywait.h"

#include <QEventLoop>
#include <QNetworkReply>
#include <QTimer>

#include <algorithm>

namespace {

constexpr int CancelPollMs = 100;

void stop(QNetworkReply *reply, QEventLoop &loop, bool *flag)
{
    *flag = true;
    // The flag is already set here because abort() emits finished itself, which also quits the
    // loop; the second quit is harmless.
    if (reply->isRunning())
        reply->abort();
    loop.quit();
}

} // namespace

TimedReplyWait::Result TimedReplyWait::wait(QNetworkReply *reply, int timeoutMs,
                                            const std::function<bool()> &cancelRequested)
{
    Result result;
    QEventLoop loop;
    QObject::connect(reply, &QNetworkReply::finished, &loop, &QEventLoop::quit);

    QTimer deadline;
    deadline.setSingleShot(true);
    deadline.setTimerType(Qt::PreciseTimer);
    QObject::connect(&deadline, &QTimer::timeout, &loop,
                     [&] { stop(reply, loop, &result.timedOut); });
    QTimer cancelPoll;
    cancelPoll.setInterval(CancelPollMs);
    QObject::connect(&cancelPoll, &QTimer::timeout, &loop, [&] {
        if (cancelRequested())
            stop(reply, loop, &result.cancelled);
    });

    deadline.start(std::max(1, timeoutMs));
    // Calling an empty std::function would throw, so the poll runs only with a callback.
    if (cancelRequested)
        cancelPoll.start();
    // A reply that finished earlier will not signal again, and the loop would then sit until the
    // deadline.
    if (!reply->isFinished())
        loop.exec();
    deadline.stop();
    cancelPoll.stop();
    // The request's own transfer time-out ends it as cancelled: nobody else
    // aborts it while this waits.
    if (!result.timedOut && !result.cancelled
        && reply->error() == QNetworkReply::OperationCanceledError)
        result.timedOut = true;
    return result;
}
