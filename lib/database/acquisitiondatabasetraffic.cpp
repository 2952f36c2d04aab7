// Captured-traffic operations of AcquisitionDatabase, kept apart from the
// SQLite side of the class: they only guard and forward to the request/response
// table of the Firebird store.
#include "database/acquisitiondatabase.h"

#include "database/requestresponse.h"
#include "database/capturedtraffic/tablerequestresponse.h"

#include <QDebug>
#include <QReadWriteLock>

using Store = RequestResponseBodyStore;

// The result says whether the call ran, not whether it succeeded: an error reported by the table
// still counts as true. The table reference is valid only inside the call, because the lock is
// released on return, so a callable must not keep it for later.
template <typename Call>
bool AcquisitionDatabase::withTrafficTable(Call &&call)
{
    // Taken before the test below, since both members are guarded by it; testing first would let
    // Close remove the table between the test and the call. The lock is recursive, so a callable
    // may come back through this method on the same thread, but it must not call Close, which
    // would wait for a read lock its own thread holds.
    QReadLocker locker(&m_storeLock);
    if (!m_ready || !m_tableRequestResponse)
        return false;
    call(*m_tableRequestResponse);
    return true;
}

// R needs a default constructor and the fields code and message. It cannot be deduced from the
// arguments, so each caller names it. Errors from the table pass through unchanged; only a closed
// database produces the Unavailable result made here.
template <typename R, typename Call>
R AcquisitionDatabase::forwardToBodyStore(Call &&call)
{
    R result;
    // Capturing by reference is sound because the lambda runs before withTrafficTable returns,
    // never later.
    if (withTrafficTable([&](TableRequestResponse &table) { result = call(table); }))
        return result;
    // Only the code and the message are filled in. Other fields, such as a capture id or a body
    // chunk, stay as R constructed them, so callers must check the code before using them.
    result.code = Store::ErrorCode::Unavailable;
    result.message = QStringLiteral("acquisition RR body store is unavailable");
    return result;
}

void AcquisitionDatabase::AddRequestResponse(RequestResponse *exchange)
{
    if (!exchange)
        return;
    // The lambda ignores its table argument because handOverExchange reads the member itself; what
    // it needs from this wrapper is the held lock and the check that the table exists.
    if (!withTrafficTable([&](TableRequestResponse &) { handOverExchange(exchange); })) {
        qWarning() << "AcquisitionDatabase::AddRequestResponse ignored because the database is "
                      "closed";
        // Reached only when the lambda did not run, so an exchange rejected inside
        // handOverExchange is not released a second time here. deleteLater leaves the deletion to
        // the event loop of the thread the exchange lives on, which may not be this one.
        exchange->deleteLater();
    }
}

// Runs under the store lock (read). Only an unparented exchange of the calling thread
// may be moved to the writer thread; anything else would be taken from its owner.
void AcquisitionDatabase::handOverExchange(RequestResponse *exchange)
{
    // Used without a null check, as withTrafficTable has already made one under the same lock.
    // Calling this method from anywhere else would need both the lock and that check.
    TableRequestResponse *table = m_tableRequestResponse.data();
    QThread *writer = table->thread();
    // An exchange already living on the writer thread skips the whole block, including the parent
    // check, and goes straight to the table.
    if (exchange->thread() != writer) {
        // These are Qt's own conditions for moveToThread: no parent, and a call from the thread
        // the object lives on. For example, an exchange living on thread A that is handed over by
        // thread B, with the writer on thread C, is rejected even when it has no parent.
        if (exchange->QObject::parent() || exchange->thread() != QThread::currentThread()) {
            qCritical() << "AcquisitionDatabase::AddRequestResponse rejected a request from a "
                           "foreign owner thread";
            exchange->deleteLater();
            return;
        }
        exchange->moveToThread(writer);
        // The move is confirmed by reading the thread back, so an exchange that stayed on its old
        // thread does not reach the table.
        if (exchange->thread() != writer) {
            qCritical() << "AcquisitionDatabase::AddRequestResponse could not transfer request "
                           "ownership to the writer thread";
            exchange->deleteLater();
            return;
        }
    }
    // A direct call that runs on the current thread. Only the thread affinity of the exchange has
    // changed, not the thread doing the work.
    table->AddSablonet(&m_database, exchange);
}

// There is no return value, so data that arrives after closing is dropped and the log line is the
// only trace of it. The same holds for AddResponseBody.
void AcquisitionDatabase::AddRequestData(qint64 requestId, const qint64 &requestTime,
                                         const qint64 &responseTime, const std::string &body)
{
    if (!withTrafficTable([&](TableRequestResponse &table) {
            table.AddRequestData(requestId, requestTime, responseTime, body);
        }))
        qWarning() << "AcquisitionDatabase::AddRequestData ignored because the database is "
                      "closed";
}

void AcquisitionDatabase::AddResponseBody(qint64 requestId, const qint64 &requestTime,
                                          const qint64 &responseTime, const std::string &body)
{
    if (!withTrafficTable([&](TableRequestResponse &table) {
            table.AddResponseBody(&m_database, requestId, requestTime, responseTime, body);
        }))
        qWarning() << "AcquisitionDatabase::AddResponseBody ignored because the database is "
                      "closed";
}

// On a closed database the list is left exactly as passed in, so an empty list alone does not
// prove that nothing is stored.
void AcquisitionDatabase::LoadRR(QList<QObject *> &list)
{
    if (!withTrafficTable(
            [&](TableRequestResponse &table) { table.loadSablonet(&m_database, list); }))
        qWarning() << "AcquisitionDatabase::LoadRR ignored because the database is closed";
}

void AcquisitionDatabase::LoadRRData(RequestResponse *exchange)
{
    if (!withTrafficTable(
            [&](TableRequestResponse &table) { table.loadResponseData(m_database.db, exchange); }))
        qWarning() << "AcquisitionDatabase::LoadRRData ignored because the database is closed";
}

QString AcquisitionDatabase::bodyCaptureFailure()
{
    QString failure;
    // The returned bool is dropped on purpose: when the database is closed the lambda does not run
    // and the text stays empty. A caller cannot tell closed from working by this method alone; the
    // body operations report Unavailable instead.
    withTrafficTable([&](TableRequestResponse &table) { failure = table.bodyStoreFailure(); });
    return failure;
}

Store::Result AcquisitionDatabase::beginRequestResponseBody(const Store::BodyKey &key,
                                                            qint64 expectedSize,
                                                            const QString &delivery)
{
    return forwardToBodyStore<Store::Result>([&](TableRequestResponse &table) {
        return table.beginRequestResponseBody(key, expectedSize, delivery);
    });
}

Store::Result AcquisitionDatabase::appendRequestResponseBodyChunk(const Store::BodyKey &key,
                                                                  qint64 sequence,
                                                                  qint64 offset,
                                                                  const QByteArray &data)
{
    // The sequence and offset are passed on unchecked; any rule about their order is the table's
    // to enforce and comes back in the result.
    return forwardToBodyStore<Store::Result>([&](TableRequestResponse &table) {
        return table.appendRequestResponseBodyChunk(key, sequence, offset, data);
    });
}

Store::Result AcquisitionDatabase::finishRequestResponseBody(const Store::BodyKey &key,
                                                             Store::State state,
                                                             qint64 expectedSize,
                                                             const QByteArray &expectedSha256,
                                                             const QString &errorText)
{
    return forwardToBodyStore<Store::Result>([&](TableRequestResponse &table) {
        return table.finishRequestResponseBody(key, state, expectedSize, expectedSha256,
                                               errorText);
    });
}

// The count matters only when the database is closed. Callers match results to their items by
// position, so the failure is repeated for each item: three keys give three Unavailable entries,
// and no keys give an empty list with no error in it.
template <typename R, typename Call>
QList<R> AcquisitionDatabase::forwardListToBodyStore(qsizetype count, Call &&call)
{
    QList<R> results;
    // The table's list is returned as it is; its length is not compared with the count.
    if (withTrafficTable([&](TableRequestResponse &table) { results = call(table); }))
        return results;
    R unavailable;
    unavailable.code = Store::ErrorCode::Unavailable;
    unavailable.message = QStringLiteral("acquisition RR body store is unavailable");
    return QList<R>(count, unavailable);
}

QList<Store::BodyInfoResult>
AcquisitionDatabase::requestResponseBodyInfos(const QList<Store::BodyKey> &keys)
{
    return forwardListToBodyStore<Store::BodyInfoResult>(
        keys.size(),
        [&](TableRequestResponse &table) { return table.requestResponseBodyInfos(keys); });
}

QList<Store::Result>
AcquisitionDatabase::storeRequestResponseBodies(const QList<Store::WholeBody> &bodies)
{
    return forwardListToBodyStore<Store::Result>(
        bodies.size(),
        [&](TableRequestResponse &table) { return table.storeRequestResponseBodies(bodies); });
}

Store::Result AcquisitionDatabase::flushRequestResponseBodies()
{
    return forwardToBodyStore<Store::Result>(
        [](TableRequestResponse &table) { return table.flushRequestResponseBodies(); });
}

Store::Result AcquisitionDatabase::linkRequestResponseBody(qint64 rowId,
                                                           const Store::BodyKey &key)
{
    return forwardToBodyStore<Store::Result>(
        [&](TableRequestResponse &table) { return table.linkRequestResponseBody(rowId, key); });
}

Store::Result AcquisitionDatabase::linkLatestRequestResponseBodies(qint64 rowId,
                                                                   const QString &captureId,
                                                                   qint64 redirectIndex)
{
    return forwardToBodyStore<Store::Result>([&](TableRequestResponse &table) {
        return table.linkLatestRequestResponseBodies(rowId, captureId, redirectIndex);
    });
}

// When the database is closed, the code is Unavailable and the id means nothing, so it must not be
// read as the acquisition having no captures yet.
Store::CaptureIdResult AcquisitionDatabase::lastRequestResponseCaptureId()
{
    return forwardToBodyStore<Store::CaptureIdResult>(
        [](TableRequestResponse &table) { return table.lastRequestResponseCaptureId(); });
}

Store::BodyInfoResult AcquisitionDatabase::requestResponseBodyInfo(const Store::BodyKey &key)
{
    return forwardToBodyStore<Store::BodyInfoResult>(
        [&](TableRequestResponse &table) { return table.requestResponseBodyInfo(key); });
}

Store::ReadChunkResult AcquisitionDatabase::readRequestResponseBodyChunk(
    const Store::BodyKey &key, qint64 offset, qint64 maxBytes)
{
    return forwardToBodyStore<Store::ReadChunkResult>([&](TableRequestResponse &table) {
        return table.readRequestResponseBodyChunk(key, offset, maxBytes);
    });
}

Store::ReadChunkResult AcquisitionDatabase::readRequestResponseBodyRange(
    const Store::BodyKey &key, qint64 offset, qint64 maxBytes)
{
    return forwardToBodyStore<Store::ReadChunkResult>([&](TableRequestResponse &table) {
        return table.readRequestResponseBodyRange(key, offset, maxBytes);
    });
}

Store::PreviewResult AcquisitionDatabase::previewRequestResponseBody(const Store::BodyKey &key,
                                                                     qint64 limit)
{
    return forwardToBodyStore<Store::PreviewResult>(
        [&](TableRequestResponse &table) { return table.previewRequestResponseBody(key, limit); });
}

Store::PreviewResult AcquisitionDatabase::previewLinkedRequestResponseBody(
    qint64 rowId, Store::Direction direction, qint64 limit)
{
    return forwardToBodyStore<Store::PreviewResult>([&](TableRequestResponse &table) {
        return table.previewLinkedRequestResponseBody(rowId, direction, limit);
    });
}

Store::Result AcquisitionDatabase::exportRequestResponseBody(const Store::BodyKey &key,
                                                             const QString &path)
{
    return forwardToBodyStore<Store::Result>(
        [&](TableRequestResponse &table) { return table.exportRequestResponseBody(key, path); });
}

Store::Result AcquisitionDatabase::exportLinkedRequestResponseBody(qint64 rowId,
                                                                   Store::Direction direction,
                                                                   const QString &path)
{
    return forwardToBodyStore<Store::Result>([&](TableRequestResponse &table) {
        return table.exportLinkedRequestResponseBody(rowId, direction, path);
    });
}

Store::Result AcquisitionDatabase::streamLinkedRequestResponseBody(
    qint64 rowId, Store::Direction direction, const Store::ChunkConsumer &consumer)
{
    // The store lock stays read-locked until the whole stream call returns, so a long transfer
    // holds back a Close on another thread. A consumer run within the call must not close the
    // database itself.
    return forwardToBodyStore<Store::Result>([&](TableRequestResponse &table) {
        return table.streamLinkedRequestResponseBody(rowId, direction, consumer);
    });
}
