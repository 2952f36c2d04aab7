#pragma once

#include <QMetaObject>
#include <QObject>
#include <QThread>

// For a recorder's entry points that any thread may call.
namespace TimelineThreadCall {

// Off object's thread: runs call there, waits for it, puts its answer in *answer and gives
// true. On object's thread: false, and the caller goes on itself.
template <typename Call>
bool ranOnThreadOf(QObject *object, Call call, bool *answer)
{
    if (QThread::currentThread() == object->thread())
        return false;
    QMetaObject::invokeMethod(object, call, Qt::BlockingQueuedConnection, answer);
    return true;
}

} // namespace TimelineThreadCall
