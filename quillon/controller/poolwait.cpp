#include "controller/poolwait.h"

#include <QEventLoop>
#include <QFutureWatcher>
#include <QtConcurrent>

void waitOnPool(const std::function<void()> &task)
{
    QFutureWatcher<void> watcher;
    QEventLoop loop;
    QObject::connect(&watcher, &QFutureWatcher<void>::finished, &loop, &QEventLoop::quit);
    watcher.setFuture(QtConcurrent::run(task));
    if (!watcher.isFinished())
        loop.exec();
}
