/*
 * Passes events between the thread that creates them and the thread of the event model. Hand-over
 * moves the file and the event to the model's thread and inserts them there, directly or through a
 * blocking call; withdrawal takes the event out in the same way before deleting it. Parents decide
 * deletion: an object goes only if it has none or, for a withdrawn event, if its parent is the
 * model.
 */
#include "custody/chain/eventhandover.h"

#include "custody/chain/custodylog.h"

#include "custody/eventlist/eventmodel.h"

#include "database/event.h"
#include "database/evidencefile.h"

#include <QDir>
#include <QThread>

namespace {

const QString kSummarySuffix = QStringLiteral("-summary.json");

void deleteOwnerless(QObject *object)
{
    if (!object || object->parent())
        return;
    // An object living in another thread is left to that thread's event loop, which may be
    // delivering events to it.
    if (object->thread() == QThread::currentThread())
        delete object;
    else
        object->deleteLater();
}

QString comparablePath(const QString &path)
{
    return QDir::fromNativeSeparators(path);
}

} // namespace

// Qt moves an object only from the thread it lives in and only without a parent; in other cases
// this returns false and the object stays where it is. A null object counts as moved.
bool adoptIntoThread(QObject *object, QThread *target)
{
    if (!object || object->thread() == target)
        return true;
    if (!object->parent() && object->thread() == QThread::currentThread()) {
        object->moveToThread(target);
        if (object->thread() == target)
            return true;
    }
    qCCritical(lcCustody) << "EventModel cannot move object from a foreign thread" << object;
    return false;
}

void discardEvent(Event *event)
{
    if (!event)
        return;
    // The file goes first because its pointer is read from the event; a file owned by the event is
    // skipped here and goes when the event does.
    deleteOwnerless(event->evidenceFile);
    deleteOwnerless(event);
}

Event *moveEventToModelThread(EventModel *model, Event *event)
{
    if (!event)
        return nullptr;
    if (!model) {
        qCCritical(lcCustody) << "EventModel is missing; the event cannot be listed";
        discardEvent(event);
        return nullptr;
    }
    QThread *target = model->thread();
    // A file owned by its event moves with it.
    EvidenceFile *file = event->evidenceFile;
    const bool fileMoves = !file || file->parent() == event || adoptIntoThread(file, target);
    if (!fileMoves || !adoptIntoThread(event, target)) {
        qCCritical(lcCustody) << "EventModel rejected an event with invalid thread affinity";
        discardEvent(event);
        return nullptr;
    }
    // A blocking call to the current thread would deadlock, so the insertion runs directly here.
    if (QThread::currentThread() == target) {
        insertEventIntoModel(model, event);
        return event;
    }
    if (!QMetaObject::invokeMethod(
            model, [model, event] { insertEventIntoModel(model, event); },
            Qt::BlockingQueuedConnection)) {
        qCCritical(lcCustody) << "EventModel failed to dispatch an event to the model thread";
        discardEvent(event);
        return nullptr;
    }
    return event;
}

void insertEventIntoModel(EventModel *model, Event *event)
{
    // Parents are set only after the move, since Qt refuses to move an object that has one.
    if (!event->parent())
        event->setParent(model);
    if (event->evidenceFile && !event->evidenceFile->parent())
        event->evidenceFile->setParent(event);
    model->prependEvent(event);
    refreshSummarisedRows(model, event->evidenceFile);
}

void refreshSummarisedRows(EventModel *model, EvidenceFile *file)
{
    if (!file)
        return;
    const QString summary = comparablePath(file->Path());
    if (!summary.endsWith(kSummarySuffix))
        return;
    // For example, "a/shot.png-summary.json" gives "a/shot.png". The loop starts at row 1 because
    // row 0 is the summary just inserted.
    const QString summarised = summary.chopped(kSummarySuffix.size());
    for (int row = 1; row < model->rowCount(); ++row) {
        // A released row belongs to a sealed evidence, which no summary names any more.
        const Event *listed = model->eventAt(row);
        if (listed && listed->evidenceFile
            && comparablePath(listed->evidenceFile->Path())
                       .compare(summarised, Qt::CaseInsensitive) == 0) {
            model->notifyFileNameChanged(row);
        }
    }
}

void removeEventFromModel(EventModel *model, Event *event)
{
    // Taken out of the rows before deletion, so that no row points to a deleted event.
    model->removeEvent(event);
    if (event->parent() == model || !event->parent())
        event->deleteLater();
}

void discardUnpersistedEvent(Event *event)
{
    auto *model = qobject_cast<EventModel *>(event->parent());
    if (!model) {
        if (!event->parent())
            event->deleteLater();
        return;
    }
    if (QThread::currentThread() == model->thread()) {
        removeEventFromModel(model, event);
        return;
    }
    if (!QMetaObject::invokeMethod(
            model, [model, event] { removeEventFromModel(model, event); },
            Qt::BlockingQueuedConnection)) {
        qCCritical(lcCustody) << "EventModel failed to discard an unpersisted event";
    }
}
