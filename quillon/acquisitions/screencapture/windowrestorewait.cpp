/*
 * Polls the window's state on a repeating timer until it is no longer minimised or time runs out,
 * then reports once.
 */
#include "acquisitions/screencapture/windowrestorewait.h"

#include <QElapsedTimer>
#include <QTimer>

void WindowRestoreWait::start(QObject *context, const ScreenCaptureSelection &selection,
                              std::function<void(bool)> completion)
{
    auto *timer = new QTimer(context);
    timer->setInterval(pollIntervalMs);
    QElapsedTimer clock;
    clock.start();
    QObject::connect(timer, &QTimer::timeout, timer,
                     [timer, clock, selection, completion = std::move(completion)] {
                         // A window that has gone also counts as not minimised, so its failure is
                         // reported without waiting for the time-out.
                         if (selection.isMinimizedWindow() && !clock.hasExpired(timeoutMs))
                             return;
                         timer->stop();
                         timer->deleteLater();
                         completion(selection.isTargetAvailable()
                                    && !selection.captureRect().isEmpty());
                     });
    timer->start();
}
