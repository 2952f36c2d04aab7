/*
 * Carries one body from the engine's callbacks into the body store through a record in the shared
 * capture state. The start adds the record under the body's key, each accepted chunk is held in it
 * or appended to the store, and the end passes the key to finishCapture. A chunk without a record
 * is refused, so the start must come first. Once a record is marked failed it takes no more
 * chunks, but it stays in place so that the end can still be reported.
 */
#include "acquisitionbodycapturesink.h"

#include "traffic/interception/capturekeys.h"
#include "traffic/interception/capturestate.h"

#include "database/acquisitiondatabase.h"
#include "traffic/interception/interceptionlog.h"

#include <QMutexLocker>

#include <limits>
#include <utility>

namespace {

using Store = RequestResponseBodyStore;

// A larger chunk is refused whole, not split.
constexpr qsizetype MaxChunkBytes = 65536;

bool isOk(const Store::Result &result)
{
    return result.code == Store::ErrorCode::Ok;
}

QString failureText(const Store::Result &result, const char *fallback)
{
    return result.message.isEmpty() ? QString::fromLatin1(fallback) : result.message;
}

} // namespace

AcquisitionBodyCaptureSink::AcquisitionBodyCaptureSink(
    std::shared_ptr<WebUrlRequestInterceptor::CaptureState> state, quint64 captureId,
    qint64 requestId)
    : m_state(std::move(state))
    , m_captureId(captureId)
    , m_requestId(requestId)
{
}

AcquisitionBodyCaptureSink::~AcquisitionBodyCaptureSink() = default;

// Each callback asks this before it touches the state, so it also guards against a null state. A
// capture id of 0 gives an empty key part and is refused even if the sink was made with 0.
bool AcquisitionBodyCaptureSink::admits(const BodyCaptureInfo &info) const
{
    return m_state && info.captureId == m_captureId && info.requestId == m_requestId
           && isValidBodyKey(bodyKeyOf(info));
}

bool AcquisitionBodyCaptureSink::captureStarted(const BodyCaptureInfo &info)
{
    if (!admits(info) || info.sequence != 0 || info.offset != 0)
        return false;
    const Store::BodyKey key = bodyKeyOf(info);
    const QString captureKey = bodyCaptureKey(key);
    QMutexLocker locker(&m_state->lock);
    // Tested under the same lock as the insert below, so a stop cannot fall between the two.
    if (!m_state->accepting || !m_state->database)
        return false;
    // A second start for a key ends the capture already under way as a source error, with -1 in
    // place of a byte total, and is itself refused. Two streams therefore never feed one record.
    if (m_state->activeCaptures.contains(captureKey)) {
        m_state->finishCapture(captureKey, BodyCaptureEndReason::SourceError, 0, -1, false,
                               QStringLiteral("duplicate body-capture start"));
        return false;
    }
    ActiveBodyCapture record;
    record.key = key;
    record.url = info.url;
    record.requestId = info.requestId;
    record.requestSendTime = info.requestSendTime;
    record.responseHeadersTime = info.responseHeadersTime;
    record.receivedSize = info.receivedSize;
    record.decoded = info.fidelity.contains(EngineFidelity::BodyDecoded);
    record.delivery = bodyCaptureDeliveryText(info.delivery);
    if (m_state->groupsWholeBodies) {
        // Begun in the store with its group, or with its second chunk.
        record.deferred = true;
        // Set although the store knows nothing of the body yet, because chunkCaptured refuses
        // every chunk of a record whose storage is not open.
        record.storageOpen = true;
        m_state->activeCaptures.insert(captureKey, record);
        return true;
    }
    // Begun with the lock held, so no other holder of the lock can look for the record between the
    // store's answer and the insert.
    const Store::Result begun =
        m_state->database->beginRequestResponseBody(key, -1, record.delivery);
    record.storageOpen = isOk(begun);
    record.failed = !record.storageOpen;
    if (record.failed)
        record.error = failureText(begun, "unable to begin captured body storage");
    // A refused begin may describe another body stored under the key: none of
    // this capture's bytes are committed.
    record.committedSize = record.storageOpen ? begun.committedSize : 0;
    // Kept after a failed begin too, so that the body's end is still reported.
    m_state->activeCaptures.insert(captureKey, record);
    return record.storageOpen;
}

// Works in two locked steps with the append between them: the first checks the record and settles
// whether the chunk can be held, the second writes the store's answer back.
bool AcquisitionBodyCaptureSink::chunkCaptured(const BodyCaptureInfo &info,
                                               const QByteArray &bytes)
{
    if (!admits(info) || bytes.isEmpty() || bytes.size() > MaxChunkBytes || info.sequence < 0
        || info.offset < 0)
        return false;
    const Store::BodyKey key = bodyKeyOf(info);
    const QString captureKey = bodyCaptureKey(key);
    QSharedPointer<AcquisitionDatabase> database;
    {
        QMutexLocker locker(&m_state->lock);
        const auto found = m_state->activeCaptures.find(captureKey);
        if (!m_state->accepting || found == m_state->activeCaptures.end() || !found->storageOpen
            || found->failed || !m_state->database)
            return false;
        // A body of 5000 bytes in one chunk stops here and is only held. A next chunk, with
        // sequence 1 and offset 5000, fails this test and makes openDeferred run before its own
        // append. A repeated first chunk also goes on, since something is already held.
        if (found->deferred && info.sequence == 0 && info.offset == 0 && found->held.isEmpty()) {
            found->held = bytes;
            return true;
        }
        if (found->deferred && !m_state->openDeferred(*found))
            return false;
        // This copy keeps the database alive through the append, even if the state lets go of its
        // own pointer once the lock is released.
        database = m_state->database;
    }
    // Appended without the lock: the store may wait for a commit, and the GUI
    // thread takes the lock for every new sink. Only this sink's worker touches
    // the body meanwhile; a stop that ended it makes the store refuse the chunk.
    const Store::Result appended =
        database->appendRequestResponseBodyChunk(key, info.sequence, info.offset, bytes);
    QMutexLocker locker(&m_state->lock);
    // Looked up afresh, because the map may have changed while the lock was free and the earlier
    // iterator cannot be reused. If the record is gone, the capture has ended and the chunk is
    // reported as refused, whatever the store answered.
    const auto found = m_state->activeCaptures.find(captureKey);
    if (found == m_state->activeCaptures.end())
        return false;
    // Taken from the store on failure too, so the record follows the store's count and not the
    // bytes offered.
    found->committedSize = appended.committedSize;
    if (isOk(appended))
        return true;
    // Later chunks are now turned away by the check in the first locked step, so nothing is
    // appended after a gap.
    found->failed = true;
    found->error = failureText(appended, "unable to append captured body chunk");
    return false;
}

void AcquisitionBodyCaptureSink::captureFinished(const BodyCaptureInfo &info,
                                                 BodyCaptureEndReason reason, qint64 netError,
                                                 quint64 totalBytes, bool finished,
                                                 const QString &errorText)
{
    // The engine's thread must never see an exception from here.
    try {
        if (!admits(info))
            return;
        QString message = errorText;
        qint64 total = qint64(totalBytes);
        // From 9223372036854775808 bytes on, the total no longer fits a qint64. It becomes -1, the
        // body counts as incomplete, and the reason is joined to an error already given, as in
        // "reset; captured body byte count exceeds qint64".
        if (totalBytes > quint64(std::numeric_limits<qint64>::max())) {
            const QString tooLarge = QStringLiteral("captured body byte count exceeds qint64");
            message =
                message.isEmpty() ? tooLarge : QStringLiteral("%1; %2").arg(message, tooLarge);
            total = -1;
            finished = false;
        }
        // The end of each body in the log: when a session may end without cutting one off.
        qCInfo(lcInterception).noquote()
            << QStringLiteral("Body capture ended: %1 body of capture %2, %3 bytes, %4")
                   .arg(info.direction ? QStringLiteral("response") : QStringLiteral("request"))
                   .arg(info.captureId)
                   .arg(total)
                   .arg(finished ? QStringLiteral("complete") : QStringLiteral("incomplete"));
        // The accepting flag is not tested here, so a body still running when capture stops can
        // report its end.
        QMutexLocker locker(&m_state->lock);
        m_state->finishCapture(bodyCaptureKey(bodyKeyOf(info)), reason, netError, total, finished,
                               message);
    } catch (const std::exception &error) {
        qCWarning(lcInterception).noquote()
            << "Unable to record the end of a captured body:" << error.what();
    } catch (...) {
        qCWarning(lcInterception) << "Unable to record the end of a captured body: unknown exception";
    }
}
