#pragma once

class Event;
class EventModel;
class EvidenceFile;
class QObject;
class QThread;

// Hands an event (and its evidence file) created on any thread to the event
// model's thread and lists it as row 0. Returns the event, or null when it
// could not be handed over (it is then deleted unless another owner holds it).
Event *moveEventToModelThread(EventModel *model, Event *event);

// The steps of the hand-over and of the withdrawal.
bool adoptIntoThread(QObject *object, QThread *target);
void discardEvent(Event *event);
// On the model's thread.
void insertEventIntoModel(EventModel *model, Event *event);
// On the model's thread: a summary names the file it describes, whose row shows
// a name read from that summary.
void refreshSummarisedRows(EventModel *model, EvidenceFile *file);
// On the model's thread.
void removeEventFromModel(EventModel *model, Event *event);

// Withdraws an event that was not persisted: out of its event model (on the
// model's thread) and deleted later, unless another owner holds it.
void discardUnpersistedEvent(Event *event);
