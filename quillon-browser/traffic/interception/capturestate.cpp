/*
 * Brings body captures to their end: a record leaves the active table, gets its final state, is
 * closed or written in the body store, and is then reported to the HAR recorder, the social
 * responses and the image store. A deferred complete body waits in the group and is written with
 * others by commitGroup; other ends go through storeEnd, and both ways meet in reportEnd. The
 * group is committed before an end that bypasses it, so reports keep their order. settle and
 * stopAllCaptures take the lock themselves; the other member functions rely on a caller that holds
 * it.
 */
#include "capturestate.h"

#include "traffic/interception/imagestore.h"

#include "database/acquisitiondatabase.h"
#include "traffic/har/harrecorder.h"
#include "traffic/interception/interceptionlog.h"

#include <QDebug>
#include <QMutexLocker>

#include <optional>
#include <utility>

namespace {

using Store = RequestResponseBodyStore;

// A redirect counts like a normal completion: finalStateOf can still give Complete, and
// finishCapture adds no network error text.
bool endsAsDelivered(BodyCaptureEndReason reason)
{
    return reason == BodyCaptureEndReason::Complete || reason == BodyCaptureEndReason::Redirect;
}

bool isOk(const Store::Result &result)
{
    return result.code == Store::ErrorCode::Ok;
}

// The store's own reason wins. The fallback keeps a failed record from carrying an empty error,
// which finishCapture would take for no error.
QString failureText(const Store::Result &result, const char *fallback)
{
    return result.message.isEmpty() ? QString::fromLatin1(fallback) : result.message;
}

// "a" and "b" give "a; b"; an empty message gives the addition without a leading separator.
QString joined(const QString &message, const QString &addition)
{
    return message.isEmpty() ? addition : QStringLiteral("%1; %2").arg(message, addition);
}

// A storage failure noted earlier outranks the way the transfer ended. For a finished, delivered
// body a total of 500 or 0 gives Complete, while a total of -1 gives Incomplete because the size
// cannot be confirmed.
Store::State finalStateOf(const ActiveBodyCapture &record, BodyCaptureEndReason reason,
                          qint64 totalSize, bool finished)
{
    if (record.failed)
        return Store::State::StorageError;
    if (!endsAsDelivered(reason) || !finished || totalSize < 0)
        return Store::State::Incomplete;
    return Store::State::Complete;
}

// What the store recorded of a body after its finish, as read back; a failed
// finish turns the body into a storage error with the store's reason.
std::optional<Store::BodyInfo> describeStored(const Store::BodyInfoResult &info,
                                              const Store::Result &finish, Store::State *state,
                                              QString *message)
{
    const bool finishFailed = !isOk(finish);
    // State and message are changed in the caller's variables, so the report shows the failure
    // even when no stored row can be read below.
    if (finishFailed) {
        *state = Store::State::StorageError;
        *message = joined(*message, finish.message.isEmpty()
                                        ? QStringLiteral("unable to finish captured body storage")
                                        : finish.message);
    }
    // Without a readable row the caller reports its own figures. The read's reason is used if
    // nothing has explained the end so far.
    if (!isOk(info)) {
        if (message->isEmpty())
            *message = info.message;
        return std::nullopt;
    }
    Store::BodyInfo stored = info.info;
    // The row read back need not reflect the failed finish, so the copy handed to the reports is
    // overridden; the stored row is not touched here.
    if (finishFailed) {
        stored.state = Store::State::StorageError;
        stored.errorText = *message;
    }
    return stored;
}

// Closes the body in the store and reads back what the store recorded.
std::optional<Store::BodyInfo> closeInStore(AcquisitionDatabase &database,
                                            const ActiveBodyCapture &record, Store::State *state,
                                            qint64 totalSize, QString *message)
{
    // The finish is a statement of its own so that it runs before the read below. As two arguments
    // of one call their order would be unspecified, and the read could describe the body before
    // its finish.
    const Store::Result finish =
        database.finishRequestResponseBody(record.key, *state, totalSize, QByteArray(), *message);
    return describeStored(database.requestResponseBodyInfo(record.key), finish, state, message);
}

quint32 harStateOf(Store::State state)
{
    // A store state without a case of its own is reported as Incomplete, so the HAR does not claim
    // a whole body for it.
    switch (state) {
    case Store::State::Complete:
        return HarRecorder::Complete;
    case Store::State::StorageError:
        return HarRecorder::StorageError;
    default:
        return HarRecorder::Incomplete;
    }
}

// The recorder refuses a reference whose sizes contradict each other, and then
// publishes no HAR at all. Such sizes come from the engine or from a body the
// store could not describe; the stored row keeps what was reported, the HAR
// marks the body as unverified instead of losing every other entry.
void keepConsistent(HarRecorder::BodyReference *reference)
{
    const bool totalKnown = reference->totalSize >= 0;
    // With 800 bytes captured, a total of 500 is below the captured size whatever the state. A
    // total of 1000 is a contradiction for a Complete body alone, and -1 is no contradiction.
    const bool belowCaptured = totalKnown && reference->totalSize < reference->capturedSize;
    const bool completeMismatch = reference->captureState == HarRecorder::Complete
                                  && totalKnown
                                  && reference->totalSize != reference->capturedSize;
    if (!belowCaptured && !completeMismatch)
        return;
    // A reference that is already incomplete or failed keeps its state and error. The text must be
    // built before the total is cleared below, because it quotes it.
    if (reference->captureState == HarRecorder::Complete) {
        reference->captureState = HarRecorder::Incomplete;
        reference->error = joined(reference->error,
                                  QStringLiteral("captured size %1 differs from total size %2")
                                      .arg(reference->capturedSize)
                                      .arg(reference->totalSize));
    }
    // Complete with 800 captured and a total of 500 ends as Incomplete with total -1; with a total
    // of 1000 it ends as Incomplete and keeps the 1000.
    if (belowCaptured)
        reference->totalSize = -1;
}

HarRecorder::BodyReference harReferenceOf(const ActiveBodyCapture &record, Store::State state,
                                          qint64 totalSize, const QString &message,
                                          const std::optional<Store::BodyInfo> &stored)
{
    HarRecorder::BodyReference reference;
    reference.captureId = record.key.captureId;
    reference.direction = record.key.direction == Store::Direction::Response
                              ? HarRecorder::ResponseBody
                              : HarRecorder::RequestBody;
    reference.redirectIndex = record.key.redirectIndex;
    reference.attempt = record.key.attempt;
    reference.receivedSize = record.receivedSize;
    reference.decoded = record.decoded;
    // What the store read back is preferred to the capture's own figures, and its error text to
    // the caller's message.
    if (stored) {
        reference.capturedSize = stored->capturedSize;
        reference.totalSize = stored->expectedSize;
        reference.captureState = harStateOf(stored->state);
        reference.sha256 = QString::fromLatin1(stored->sha256);
        reference.error = stored->errorText.isEmpty() ? message : stored->errorText;
    } else {
        // No row could be read: the size the store last acknowledged to this record stands in, and
        // the hash is left as constructed.
        reference.capturedSize = record.committedSize;
        reference.totalSize = totalSize;
        reference.captureState = harStateOf(state);
        reference.error = message;
    }
    keepConsistent(&reference);
    return reference;
}

void reportToHar(HarRecorder &recorder, const ActiveBodyCapture &record,
                 const HarRecorder::BodyReference &reference)
{
    // A negative id is mapped to 0 before the cast; quint64(-1) would become 18446744073709551615.
    const quint64 requestId = record.requestId < 0 ? 0 : quint64(record.requestId);
    if (reference.direction == HarRecorder::ResponseBody)
        recorder.recordResponseBody(requestId, record.requestSendTime,
                                    record.responseHeadersTime, reference);
    else
        recorder.recordRequestBody(requestId, reference);
}

} // namespace

// A key that is not active is ignored, so a second end for the same capture changes and reports
// nothing.
void WebUrlRequestInterceptor::CaptureState::finishCapture(const QString &captureKey,
                                                           BodyCaptureEndReason reason,
                                                           qint64 netError, qint64 totalSize,
                                                           bool finished, const QString &message)
{
    const auto found = activeCaptures.find(captureKey);
    if (found == activeCaptures.end())
        return;
    // Copied before the erase, which destroys the entry the iterator refers to.
    ActiveBodyCapture record = found.value();
    activeCaptures.erase(found);

    // The earliest known cause is kept: the record's own error, then the caller's message, then a
    // text made from the end reason. A delivered end with neither error nor message keeps an empty
    // text.
    QString text = record.error.isEmpty() ? message : record.error;
    if (text.isEmpty() && !endsAsDelivered(reason))
        text = QStringLiteral("%1 (network error %2)")
                   .arg(bodyCaptureEndReasonText(reason))
                   .arg(netError);
    Store::State state = finalStateOf(record, reason, totalSize, finished);
    // Incomplete or failed bodies must not join the group, because commitGroup stores its entries
    // as Complete.
    if (record.deferred && state == Store::State::Complete) {
        group.append({record, reason, totalSize, text});
        // The 128th body triggers the commit at once, which bounds how many bodies are held in
        // memory.
        if (group.size() >= MaxGroupBodies)
            commitGroup();
        return;
    }
    // Ends are reported in the order they came: the held bodies first.
    commitGroup();
    storeEnd(record, reason, state, totalSize, text);
}

// Takes the record by value because openDeferred changes it: the storage flag, the committed size
// and the error used below are those of the local copy.
void WebUrlRequestInterceptor::CaptureState::storeEnd(ActiveBodyCapture record,
                                                      BodyCaptureEndReason reason,
                                                      Store::State state, qint64 totalSize,
                                                      QString text)
{
    // If the begin succeeded but the append of the held chunk failed, storageOpen stays true, so
    // the body is still closed below, now as a storage error.
    if (record.deferred && !openDeferred(record)) {
        text = record.error;
        state = Store::State::StorageError;
    }
    std::optional<Store::BodyInfo> stored;
    // A body whose storage was not opened has no row to close; the HAR reference is then built
    // from the record.
    if (database && record.storageOpen)
        stored = closeInStore(*database, record, &state, totalSize, &text);
    reportEnd(record, reason, state, totalSize, text, stored);
}

void WebUrlRequestInterceptor::CaptureState::reportEnd(const ActiveBodyCapture &record,
                                                       BodyCaptureEndReason reason,
                                                       Store::State state, qint64 totalSize,
                                                       const QString &message,
                                                       const std::optional<Store::BodyInfo> &stored)
{
    // The recorder hears of failed and partial bodies too; the check after it narrows the
    // remaining reports to complete, non-empty responses.
    if (harRecorder)
        reportToHar(*harRecorder, record,
                    harReferenceOf(record, state, totalSize, message, stored));
    // Both the state asked for and the state read back must be Complete, so a failed finish or a
    // missing row keeps the body from later readers. A redirect's body is excluded by its reason.
    const bool completeResponse = reason == BodyCaptureEndReason::Complete
                                  && state == Store::State::Complete && stored
                                  && stored->state == Store::State::Complete
                                  && record.key.direction == Store::Direction::Response
                                  && stored->capturedSize >= 1;
    if (!completeResponse)
        return;
    // The size limit concerns the social responses alone: a body of exactly 2097152 bytes is still
    // offered there, and a larger one can still go to the image store.
    if (stored->capturedSize <= MaxSocialResponseBytes)
        admitSocialResponse(record, *stored);
    if (images)
        images->admit(record.requestId, record.key, stored->capturedSize);
}

void WebUrlRequestInterceptor::CaptureState::commitGroup()
{
    if (group.isEmpty())
        return;
    // The group is emptied before the work starts. A body stored on its own below reaches
    // commitGroup again through storeEnd and openDeferred, and that inner call must find nothing
    // left to commit.
    const QList<GroupedEnd> ends = std::exchange(group, {});
    QList<Store::WholeBody> bodies;
    bodies.reserve(ends.size());
    for (const GroupedEnd &end : ends)
        bodies.append({end.record.key, end.totalSize, end.record.delivery, end.record.held,
                       Store::State::Complete, QByteArray(), end.message});
    // Without a database the results stay empty, so the bodies below take the storeEnd path and
    // are reported as storage errors.
    const QList<Store::Result> results = database ? database->storeRequestResponseBodies(bodies)
                                                  : QList<Store::Result>();
    QList<Store::BodyKey> written;
    // Results are matched to bodies by position. The loop runs over the results, so a list shorter
    // than the group is allowed for.
    for (qsizetype i = 0; i < results.size(); ++i)
        if (results.at(i).committed)
            written.append(ends.at(i).record.key);
    const QList<Store::BodyInfoResult> infos =
        written.isEmpty() ? QList<Store::BodyInfoResult>()
                          : database->requestResponseBodyInfos(written);
    // Two positions are kept because infos covers the written bodies alone. If the second of three
    // bodies was not committed, the first uses info 0 and the third uses info 1.
    for (qsizetype i = 0, read = 0; i < ends.size(); ++i) {
        const GroupedEnd &end = ends.at(i);
        // Committed decides whether the body was written; the result's code is judged separately
        // by describeStored, which can still turn the end into a storage error.
        if (i < results.size() && results.at(i).committed) {
            Store::State state = Store::State::Complete;
            QString text = end.message;
            const std::optional<Store::BodyInfo> stored =
                describeStored(infos.value(read++), results.at(i), &state, &text);
            reportEnd(end.record, end.reason, state, end.totalSize, text, stored);
            continue;
        }
        // Nothing of the body was written: stored on its own, it ends as it would
        // have without the group.
        storeEnd(end.record, end.reason, Store::State::Complete, end.totalSize, end.message);
    }
}

void WebUrlRequestInterceptor::CaptureState::settle()
{
    // With nothing held this costs little more than the lock, since commitGroup returns at once
    // for an empty group.
    QMutexLocker locker(&lock);
    commitGroup();
}

bool WebUrlRequestInterceptor::CaptureState::openDeferred(ActiveBodyCapture &record)
{
    // Bodies that ended earlier must be stored and reported before this one begins.
    commitGroup();
    // Cleared before the attempt, so a refused body is not begun a second time when its end comes.
    record.deferred = false;
    const Store::Result begun =
        database ? database->beginRequestResponseBody(record.key, -1, record.delivery)
                 : Store::Result{Store::ErrorCode::Unavailable, {}, -1, 0, 0, 0, false};
    record.storageOpen = isOk(begun);
    record.committedSize = record.storageOpen ? begun.committedSize : 0;
    if (!record.storageOpen) {
        record.failed = true;
        record.error = failureText(begun, "unable to begin captured body storage");
        return false;
    }
    // Moves the chunk out of the record, so the bytes are not held there once the store has been
    // given them.
    const QByteArray held = std::exchange(record.held, {});
    if (held.isEmpty())
        return true;
    const Store::Result appended =
        database->appendRequestResponseBodyChunk(record.key, 0, 0, held);
    // Taken before the check, so a failed append also leaves the record with the count the store
    // returned.
    record.committedSize = appended.committedSize;
    if (isOk(appended))
        return true;
    record.failed = true;
    record.error = failureText(appended, "unable to append captured body chunk");
    return false;
}

void WebUrlRequestInterceptor::CaptureState::noteTakesBodies()
{
    // A HAR recorder is enough without deep collection, but neither counts once accepting is false
    // or while there is no database.
    takesBodies = accepting && database && (deepCollection || harRecorder);
}

void WebUrlRequestInterceptor::CaptureState::stopAllCaptures()
{
    QMutexLocker locker(&lock);
    commitGroup();
    // A repeated stop has no capture left to end, but still flushes what the group commit above
    // may have written.
    if (!accepting && activeCaptures.isEmpty()) {
        if (database)
            database->flushRequestResponseBodies();
        return;
    }
    // Cleared before the captures are ended, and passed on to takesBodies for readers that do not
    // take the lock.
    accepting = false;
    noteTakesBodies();
    // The keys are copied because finishCapture erases from activeCaptures while the loop runs.
    const QStringList keys = activeCaptures.keys();
    // An unfinished end with total -1 cannot become Complete, so none of these bodies is put back
    // into the group.
    for (const QString &key : keys)
        finishCapture(key, BodyCaptureEndReason::CaptureStopped, 0, -1, false,
                      QStringLiteral("body capture stopped during acquisition shutdown"));
    if (!database)
        return;
    // Flushed last, so that the ends written by the loop are covered.
    const Store::Result flushed = database->flushRequestResponseBodies();
    if (!isOk(flushed))
        qCWarning(lcInterception).noquote() << "Unable to flush request/response body storage:"
                             << flushed.message;
}
