#pragma once

#include <QFuture>
#include <QFutureWatcher>
#include <QObject>

// Hands the future's result to done(result, ok) in the context's thread once it is ready;
// ok is false, with a default result, when the work ended with an exception (allocation
// failure included). The watcher is the context's child: a result that comes after the
// context is gone is dropped.
template<typename Result, typename Done>
void whenReady(QObject *context, const QFuture<Result> &future, Done done)
{
    auto *watcher = new QFutureWatcher<Result>(context);
    QObject::connect(watcher, &QFutureWatcher<Result>::finished, context, [watcher, done] {
        watcher->deleteLater();
        Result result;
        bool ok = true;
        try {
            result = watcher->result();
        } catch (...) {
            ok = false;
        }
        done(result, ok);
    });
    watcher->setFuture(future);
}
