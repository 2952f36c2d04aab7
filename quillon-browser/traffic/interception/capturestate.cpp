#include "capturestate.h"

#include "traffic/interception/imagestore.h"

#include "database/acquisitiondatabase.h"
#include "traffic/har/harrecorder.h"
#include "traffic/interception/interceptionlog.h"

#include <QDebug>
#include <QMutexLocker>

#include <optional>

namespace {

using Store = RequestResponseBodyStore;

bool endsAsDelivered(BodyCaptureEndReason reason)
{
    return reason == BodyCaptureEndReason::Complete || reason == BodyCaptureEndReason::Redirect;
}

bool isOk(const Store::Result &result)
{
    return result.code == Store::ErrorCode::Ok;
}

QString joined(const QString &message, const QString &addition)
{
    return message.isEmpty() ? addition : QStringLiteral("%1; %2").arg(message, addition);
}

Store::State finalStateOf(const ActiveBodyCapture &record, BodyCaptureEndReason reason,
                          qint64 totalSize, bool finished)
{
    if (record.failed)
        return Store::State::StorageError;
    if (!endsAsDelivered(reason) || !finished || totalSize < 0)
        return Store::State::Incomplete;
    return Store::State::Complete;
}

// Closes the body in the store and reads back what the store recorded; a
// failed finish turns the body into a storage error with the store's reason.
std::optional<Store::BodyInfo> closeInStore(AcquisitionDatabase &database,
                                            const ActiveBodyCapture &record, Store::State *state,
                                            qint64 totalSize, QString *message)
{
    const Store::Result finish =
        database.finishRequestResponseBody(record.key, *state, totalSize, QByteArray(), *message);
    const bool finishFailed = !isOk(finish);
    if (finishFailed) {
        *state = Store::State::StorageError;
        *message = joined(*message, finish.message.isEmpty()
                                        ? QStringLiteral("unable to finish captured body storage")
                                        : finish.message);
    }
    const Store::BodyInfoResult info = database.requestResponseBodyInfo(record.key);
    if (!isOk(info)) {
        if (message->isEmpty())
            *message = info.message;
        return std::nullopt;
    }
    Store::BodyInfo stored = info.info;
    if (finishFailed) {
        stored.state = Store::State::StorageError;
        stored.errorText = *message;
    }
    return stored;
}

quint32 harStateOf(Store::State state)
{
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
    const bool belowCaptured = totalKnown && reference->totalSize < reference->capturedSize;
    const bool completeMismatch = reference->captureState == HarRecorder::Complete
                                  && totalKnown
                                  && reference->totalSize != reference->capturedSize;
    if (!belowCaptured && !completeMismatch)
        return;
    if (reference->captureState == HarRecorder::Complete) {
        reference->captureState = HarRecorder::Incomplete;
        reference->error = joined(reference->error,
                                  QStringLiteral("captured size %1 differs from total size %2")
                                      .arg(reference->capturedSize)
                                      .arg(reference->totalSize));
    }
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
    if (stored) {
        reference.capturedSize = stored->capturedSize;
        reference.totalSize = stored->expectedSize;
        reference.captureState = harStateOf(stored->state);
        reference.sha256 = QString::fromLatin1(stored->sha256);
        reference.error = stored->errorText.isEmpty() ? message : stored->errorText;
    } else {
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
    const quint64 requestId = record.requestId < 0 ? 0 : quint64(record.requestId);
    if (reference.direction == HarRecorder::ResponseBody)
        recorder.recordResponseBody(requestId, record.requestSendTime,
                                    record.responseHeadersTime, reference);
    else
        recorder.recordRequestBody(requestId, reference);
}

} // namespace

void WebUrlRequestInterceptor::CaptureState::finishCapture(const QString &captureKey,
                                                           BodyCaptureEndReason reason,
                                                           qint64 netError, qint64 totalSize,
                                                           bool finished, const QString &message)
{
    const auto found = activeCaptures.find(captureKey);
    if (found == activeCaptures.end())
        return;
    const ActiveBodyCapture record = found.value();
    activeCaptures.erase(found);

    QString text = record.error.isEmpty() ? message : record.error;
    if (text.isEmpty() && !endsAsDelivered(reason))
        text = QStringLiteral("%1 (network error %2)")
                   .arg(bodyCaptureEndReasonText(reason))
                   .arg(netError);
    Store::State state = finalStateOf(record, reason, totalSize, finished);
    std::optional<Store::BodyInfo> stored;
    if (database && record.storageOpen)
        stored = closeInStore(*database, record, &state, totalSize, &text);
    if (harRecorder)
        reportToHar(*harRecorder, record,
                    harReferenceOf(record, state, totalSize, text, stored));
    const bool completeResponse = reason == BodyCaptureEndReason::Complete
                                  && state == Store::State::Complete && stored
                                  && stored->state == Store::State::Complete
                                  && record.key.direction == Store::Direction::Response
                                  && stored->capturedSize >= 1;
    if (!completeResponse)
        return;
    if (stored->capturedSize <= MaxSocialResponseBytes)
        admitSocialResponse(record, *stored);
    if (images)
        images->admit(record.requestId, record.key, stored->capturedSize);
}

void WebUrlRequestInterceptor::CaptureState::noteTakesBodies()
{
    takesBodies = accepting && database && (deepCollection || harRecorder);
}

void WebUrlRequestInterceptor::CaptureState::stopAllCaptures()
{
    QMutexLocker locker(&lock);
    if (!accepting && activeCaptures.isEmpty()) {
        if (database)
            database->flushRequestResponseBodies();
        return;
    }
    accepting = false;
    noteTakesBodies();
    const QStringList keys = activeCaptures.keys();
    for (const QString &key : keys)
        finishCapture(key, BodyCaptureEndReason::CaptureStopped, 0, -1, false,
                      QStringLiteral("body capture stopped during acquisition shutdown"));
    if (!database)
        return;
    const Store::Result flushed = database->flushRequestResponseBodies();
    if (!isOk(flushed))
        qCWarning(lcInterception).noquote() << "Unable to flush request/response body storage:"
                             << flushed.message;
}
