#include "bodystoreworker.h"

#include "database/bodystore/bodyexportbatch.h"
#include "database/bodystore/bodyfinalizer.h"
#include "database/bodystore/bodystoreschema.h"

#include <QSqlError>
#include <QSqlQuery>
#include <QTimer>
#include <QUuid>
#include <QVariant>
#include <QtDebug>

#include <limits>

using Store = RequestResponseBodyStore;
using Code = RequestResponseBodyStore::ErrorCode;

namespace {

const qint64 MaxQint64 = std::numeric_limits<qint64>::max();
const QString SchemaUnavailable = QStringLiteral("normalized RR body schema is unavailable");
// Files kept open and unsynced at once by one export batch.
const int ExportBatchFiles = 256;

bool isOk(const Store::Result &result)
{
    return result.code == Code::Ok;
}

Store::Result fail(Code code, const QString &message)
{
    return BodyStoreQueries::failure(code, message);
}

} // namespace

BodyStoreWorker::BodyStoreWorker(const QString &databaseName, const QString &userName,
                                 const QString &password, const Store::Options &options)
    : m_databaseName(databaseName)
    , m_userName(userName)
    , m_password(password)
    , m_options(options)
    , m_queries(m_fb)
    , m_batch(m_fb)
    , m_reader(m_db, m_fb, m_queries, options)
    , m_linker(m_fb, m_queries)
    , m_finalizer(m_fb, m_queries, m_reader)
    , m_group(m_fb, m_queries, m_batch, m_finalizer, options)
{}

bool BodyStoreWorker::optionsValid() const
{
    return m_options.maxChunkBytes >= 1 && m_options.maxChunkBytes <= 65536
           && m_options.batchMaxBytes >= 1 && m_options.batchMaxChunks >= 1
           && m_options.commitIntervalMs >= 0 && m_options.previewLimitBytes >= 0;
}

bool BodyStoreWorker::openConnection()
{
    m_connectionName = QStringLiteral("RequestResponseBodyStore_%1")
                           .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_db = QSqlDatabase::addDatabase(QStringLiteral("QIBASE"), m_connectionName);
    m_db.setDatabaseName(m_databaseName);
    m_db.setUserName(m_userName);
    m_db.setPassword(m_password);
    if (m_db.open())
        return true;
    m_lastError = BodyStoreSchema::failureText(
        QStringLiteral("unable to open RR Firebird database"), m_db.lastError().text());
    return false;
}

// Opened after the schema is in place, so that its statements see the finished schema.
bool BodyStoreWorker::openAttachment()
{
    if (m_fb.open(m_databaseName, m_userName, m_password))
        return true;
    m_lastError = BodyStoreSchema::failureText(
        QStringLiteral("unable to open RR Firebird database"), m_fb.lastError());
    return false;
}

void BodyStoreWorker::closeConnection()
{
    m_fb.close();
    if (m_connectionName.isEmpty())
        return;
    m_db.close();
    m_db = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

void BodyStoreWorker::initialize()
{
    if (!optionsValid()) {
        m_lastError = QStringLiteral("invalid request-response body-store options");
        return;
    }
    if (!QSqlDatabase::isDriverAvailable(QStringLiteral("QIBASE"))) {
        m_lastError = QStringLiteral("QIBASE driver is unavailable");
        return;
    }
    if (!openConnection()) {
        closeConnection();
        return;
    }
    BodyStoreSchema schema(m_db);
    if (m_options.initializeSchema && !schema.migrate(&m_lastError)) {
        closeConnection();
        return;
    }
    const bool valid = schema.validate();
    m_queries.setSchema(valid, schema.capabilities());
    if (m_options.initializeSchema && !valid) {
        m_lastError
            = QStringLiteral("normalized RR body schema is incomplete or has invalid constraints");
        closeConnection();
        return;
    }
    if (!openAttachment()) {
        closeConnection();
        return;
    }
    m_ready = true;
    if (m_options.commitIntervalMs > 0) {
        m_commitTimer = new QTimer(this);
        m_commitTimer->setInterval(m_options.commitIntervalMs);
        connect(m_commitTimer, &QTimer::timeout, this, [this] {
            const Store::Result result = commitBatch();
            if (!isOk(result))
                qWarning() << "RR body-store timed commit failed" << result.message;
        });
        m_commitTimer->start();
    }
}

void BodyStoreWorker::shutdown()
{
    if (m_commitTimer)
        m_commitTimer->stop();
    if (m_batch.isOpen()) {
        const Store::Result result = commitBatch();
        if (!isOk(result))
            qWarning() << "RR body-store shutdown commit failed" << result.message;
    }
    closeConnection();
    m_ready = false;
}

Store::Result BodyStoreWorker::unavailable() const
{
    return fail(Code::Unavailable, m_lastError.isEmpty()
                                       ? QStringLiteral("RR body store is unavailable")
                                       : m_lastError);
}

Store::Result BodyStoreWorker::recordError(const Store::Result &result)
{
    if (!isOk(result))
        m_lastError = result.message;
    return result;
}

Store::Result BodyStoreWorker::validateKey(const Store::BodyKey &key, qint64 expectedSize) const
{
    if (!m_ready)
        return unavailable();
    if (key.captureId.isEmpty() || key.captureId.size() > 128)
        return fail(Code::InvalidArgument,
                    QStringLiteral("capture ID must contain 1 to 128 characters"));
    if (key.direction != Store::Direction::Request && key.direction != Store::Direction::Response)
        return fail(Code::InvalidArgument,
                    QStringLiteral("body direction must be request or response"));
    if (key.redirectIndex < 0 || key.attempt < 0)
        return fail(Code::InvalidArgument,
                    QStringLiteral("redirect index and attempt must be non-negative"));
    if (expectedSize < -1)
        return fail(Code::InvalidArgument,
                    QStringLiteral("expected size must be -1 or non-negative"));
    return Store::Result();
}

Store::Result BodyStoreWorker::prepareOperation()
{
    if (!m_ready)
        return unavailable();
    if (m_batch.isOpen())
        return commitBatch();
    return Store::Result();
}

Store::Result BodyStoreWorker::loadBody(const Store::BodyKey &key, Store::BodyInfo *info)
{
    const Store::Result valid = validateKey(key, -1);
    if (!isOk(valid))
        return valid;
    const Store::Result loaded = m_queries.loadBody(key, info);
    return loaded.code == Code::DatabaseError ? recordError(loaded) : loaded;
}

Store::Result BodyStoreWorker::checkBegin(const Store::BodyKey &key, qint64 expectedSize,
                                          const QString &delivery) const
{
    const Store::Result result = validateKey(key, expectedSize);
    if (!isOk(result))
        return result;
    if (delivery.size() > 64)
        return fail(Code::InvalidArgument,
                    QStringLiteral("delivery metadata must not exceed 64 characters"));
    if (!m_queries.normalizedValid())
        return fail(Code::Unavailable, SchemaUnavailable);
    return result;
}

Store::Result BodyStoreWorker::beginBody(const Store::BodyKey &key, qint64 expectedSize,
                                         const QString &delivery)
{
    Store::Result result = checkBegin(key, expectedSize, delivery);
    if (!isOk(result))
        return result;
    result = prepareOperation();
    if (!isOk(result))
        return result;
    if (!m_fb.begin())
        return recordError(m_queries.attachmentFailure(QStringLiteral("begin body transaction")));
    result = m_queries.insertBody(key, expectedSize, delivery);
    if (isOk(result) && !m_fb.commit())
        result = m_queries.attachmentFailure(QStringLiteral("commit logical body"));
    if (!isOk(result)) {
        m_fb.rollback();
        return result.code == Code::AlreadyExists ? result : recordError(result);
    }
    result.committed = true;
    return result;
}

Store::Result BodyStoreWorker::checkAppend(const Store::BodyKey &key, qint64 sequence,
                                           qint64 offset, const QByteArray &data) const
{
    const Store::Result valid = validateKey(key, -1);
    if (!isOk(valid))
        return valid;
    if (!m_queries.normalizedValid())
        return fail(Code::Unavailable, SchemaUnavailable);
    if (sequence < 0 || offset < 0 || data.isEmpty())
        return fail(Code::InvalidArgument, QStringLiteral("sequence and offset must be "
                                                          "non-negative and chunk must not be "
                                                          "empty"));
    if (data.size() > m_options.maxChunkBytes)
        return fail(Code::ChunkTooLarge, QStringLiteral("chunk is %1 bytes; maximum is %2 bytes")
                                             .arg(data.size())
                                             .arg(m_options.maxChunkBytes));
    if (sequence == MaxQint64 || offset > MaxQint64 - data.size())
        return fail(Code::InvalidArgument,
                    QStringLiteral("body sequence or byte offset would overflow qint64"));
    return Store::Result();
}

Store::Result BodyStoreWorker::loadForAppend(const Store::BodyKey &key, qint64 sequence,
                                             qint64 offset)
{
    Store::BodyInfo info;
    Store::Result result = m_queries.loadBody(key, &info);
    if (!isOk(result))
        return result.code == Code::DatabaseError ? recordError(result) : result;
    if (info.state != Store::State::Open)
        return BodyStoreQueries::withBody(fail(Code::Conflict, QStringLiteral("body is not open")),
                                          info);
    if (sequence != info.nextSequence)
        return BodyStoreQueries::withBody(
            fail(Code::SequenceMismatch, QStringLiteral("expected sequence %1, received %2")
                                             .arg(info.nextSequence)
                                             .arg(sequence)),
            info);
    if (offset != info.capturedSize)
        return BodyStoreQueries::withBody(
            fail(Code::OffsetMismatch, QStringLiteral("expected offset %1, received %2")
                                           .arg(info.capturedSize)
                                           .arg(offset)),
            info);
    return BodyStoreQueries::withBody(result, info);
}

Store::Result BodyStoreWorker::appendChunk(const Store::BodyKey &key, qint64 sequence,
                                           qint64 offset, const QByteArray &data)
{
    Store::Result result = checkAppend(key, sequence, offset, data);
    if (!isOk(result))
        return result;
    result = m_batch.open();
    if (!isOk(result))
        return recordError(result);
    result = loadForAppend(key, sequence, offset);
    if (!isOk(result)) {
        m_batch.closeIfEmpty();
        return result;
    }
    const qint64 bodyId = result.bodyId;
    m_batch.enter(bodyId, result.capturedSize);
    const Store::Result written = m_batch.write(bodyId, sequence, offset, data);
    if (!isOk(written))
        return recordError(written);
    result.nextSequence = sequence + 1;
    result.capturedSize = offset + data.size();
    result.committedSize = m_batch.committedAtEntry(bodyId);
    if (!m_batch.full(m_options))
        return result;
    Store::Result commit = commitBatch();
    if (!isOk(commit)) {
        commit.bodyId = bodyId;
        commit.nextSequence = sequence;
        return commit;
    }
    result.committed = true;
    result.committedSize = result.capturedSize;
    return result;
}

Store::Result BodyStoreWorker::commitBatch()
{
    return recordError(m_batch.commit());
}

Store::Result BodyStoreWorker::flush()
{
    return prepareOperation();
}

// The open chunk batch is committed first: the row commits on its own.
void BodyStoreWorker::writeRow(const Store::TrafficRow &row)
{
    Store::Result result = prepareOperation();
    qint64 rowId = -1;
    if (isOk(result)
        && !m_fb.exec(row.statement, row.values, [&rowId](const QVariantList &returned) {
               rowId = returned.value(0).toLongLong();
               return false;
           }))
        result = m_queries.attachmentFailure(QStringLiteral("write RR row"));
    if (!isOk(result)) {
        qCritical().noquote() << "RR row not written:" << result.message;
        return;
    }
    if (row.captureId.isEmpty())
        return;
    const Store::Result linked
        = linkLatestRequestResponseBodies(rowId, row.captureId, row.redirectIndex);
    if (!isOk(linked))
        qWarning().noquote() << "Unable to link normalized RR bodies" << linked.message;
}

Store::Result BodyStoreWorker::checkFinish(const Store::BodyKey &key, Store::State state,
                                           qint64 expectedSize, const QByteArray &expectedSha256,
                                           QByteArray *expectedHex) const
{
    const Store::Result result = validateKey(key, expectedSize);
    if (!isOk(result))
        return result;
    if (state != Store::State::Complete && state != Store::State::Incomplete
        && state != Store::State::StorageError)
        return fail(Code::InvalidArgument,
                    QStringLiteral("finish state must be complete, incomplete, or storage-error"));
    bool hashValid = true;
    *expectedHex = BodyFinalizer::normalizedSha256(expectedSha256, &hashValid);
    if (!hashValid)
        return fail(Code::InvalidArgument,
                    QStringLiteral("expected SHA-256 must be 32 raw or 64 hex bytes"));
    return result;
}

Store::Result BodyStoreWorker::finishBody(const Store::BodyKey &key, Store::State state,
                                          qint64 expectedSize, const QByteArray &expectedSha256,
                                          const QString &errorText)
{
    QByteArray expectedHex;
    Store::Result result = checkFinish(key, state, expectedSize, expectedSha256, &expectedHex);
    if (!isOk(result))
        return result;
    result = prepareOperation();
    if (!isOk(result))
        return result;
    if (!m_queries.normalizedValid())
        return fail(Code::Unavailable, SchemaUnavailable);
    if (!m_fb.begin())
        return recordError(m_queries.attachmentFailure(QStringLiteral("begin body finalization")));
    result = m_finalizer.finalize(key, state, expectedSize, expectedHex, errorText);
    if (result.committed && !m_fb.commit()) {
        result = m_queries.attachmentFailure(QStringLiteral("commit body finalization"));
        m_fb.rollback();
        return recordError(result);
    }
    if (!result.committed) {
        m_fb.rollback();
        return result.code == Code::DatabaseError ? recordError(result) : result;
    }
    return result;
}

QList<Store::Result> BodyStoreWorker::storeBodies(const QList<Store::WholeBody> &bodies)
{
    const Store::Result ready = prepareOperation();
    QList<Store::Result> results;
    QList<BodyGroupWriter::Item> items;
    QList<qsizetype> positions;
    for (const Store::WholeBody &body : bodies) {
        BodyGroupWriter::Item item{&body, {}};
        Store::Result checked = isOk(ready)
                                    ? checkBegin(body.key, body.expectedSize, body.delivery)
                                    : ready;
        if (isOk(checked))
            checked = checkFinish(body.key, body.state, body.expectedSize, body.expectedSha256,
                                  &item.expectedHex);
        if (isOk(checked)) {
            positions.append(results.size());
            items.append(item);
        }
        results.append(checked);
    }
    const QList<Store::Result> stored = m_group.store(items);
    for (qsizetype i = 0; i < stored.size(); ++i) {
        const Store::Result &result = stored.at(i);
        const bool storage = result.code == Code::DatabaseError
                             || result.code == Code::StorageFailure;
        results[positions.at(i)] = storage ? recordError(result) : result;
    }
    return results;
}

// Base part of a read result; the rest of the result keeps its defaults.
template <typename R>
static R readFailure(const Store::Result &base)
{
    R result;
    static_cast<Store::Result &>(result) = base;
    return result;
}

template <typename R, typename Read>
R BodyStoreWorker::keyedRead(const Store::BodyKey &key, Read &&read)
{
    Store::Result result = prepareOperation();
    Store::BodyInfo info;
    if (isOk(result))
        result = loadBody(key, &info);
    if (!isOk(result))
        return readFailure<R>(result);
    R answer = read(info);
    if (answer.code == Code::DatabaseError)
        recordError(answer);
    return answer;
}

template <typename R, typename Normalized, typename Legacy>
R BodyStoreWorker::linkedRead(qint64 rowId, Store::Direction direction, Normalized &&normalized,
                              Legacy &&legacy)
{
    Store::Result result = prepareOperation();
    BodyStoreReader::LinkedBody linked;
    if (isOk(result))
        result = m_reader.resolveLinkedBody(rowId, direction, &linked);
    if (result.code == Code::DatabaseError)
        recordError(result);
    if (!isOk(result))
        return readFailure<R>(result);
    if (!linked.normalized) {
        R answer = legacy(linked);
        if (answer.code == Code::DatabaseError)
            recordError(answer);
        return answer;
    }
    return keyedRead<R>(linked.key, normalized);
}

Store::BodyInfoResult BodyStoreWorker::bodyInfo(const Store::BodyKey &key)
{
    return keyedRead<Store::BodyInfoResult>(key, [](const Store::BodyInfo &info) {
        Store::BodyInfoResult result;
        static_cast<Store::Result &>(result) = BodyStoreQueries::withBody(Store::Result(), info);
        result.info = info;
        return result;
    });
}

QList<Store::BodyInfoResult> BodyStoreWorker::bodyInfos(const QList<Store::BodyKey> &keys)
{
    // The open batch goes first, so that the reads below share one transaction.
    const Store::Result prepared = prepareOperation();
    const bool shared = isOk(prepared) && m_fb.begin();
    QList<Store::BodyInfoResult> infos;
    infos.reserve(keys.size());
    for (const Store::BodyKey &key : keys)
        infos.append(bodyInfo(key));
    if (shared && !m_fb.commit())
        m_fb.rollback();
    return infos;
}

template <typename Read>
Store::ReadChunkResult BodyStoreWorker::offsetRead(const Store::BodyKey &key, qint64 offset,
                                                   qint64 maxBytes, Read &&read)
{
    if (offset < 0 || maxBytes <= 0)
        return readFailure<Store::ReadChunkResult>(
            fail(Code::InvalidArgument,
                 QStringLiteral(
                     "read offset must be non-negative and maximum bytes must be positive")));
    Store::ReadChunkResult result
        = keyedRead<Store::ReadChunkResult>(key, [&](const Store::BodyInfo &info) {
              return read(info);
          });
    result.offset = offset;
    return result;
}

Store::ReadChunkResult BodyStoreWorker::readChunk(const Store::BodyKey &key, qint64 offset,
                                                  qint64 maxBytes)
{
    return offsetRead(key, offset, maxBytes, [&](const Store::BodyInfo &info) {
        return m_reader.readChunk(info, offset, maxBytes);
    });
}

// The row and its chunks are read in one transaction: each transaction's start
// and end is a synchronous write of the database file, the most of a small read.
Store::ReadChunkResult BodyStoreWorker::readRange(const Store::BodyKey &key, qint64 offset,
                                                  qint64 maxBytes)
{
    const Store::Result ready = prepareOperation();
    if (!isOk(ready))
        return readFailure<Store::ReadChunkResult>(ready);
    if (!m_fb.begin())
        return readFailure<Store::ReadChunkResult>(
            recordError(m_queries.attachmentFailure(QStringLiteral("begin body read"))));
    Store::ReadChunkResult result
        = offsetRead(key, offset, maxBytes, [&](const Store::BodyInfo &info) {
              return m_reader.readRange(info, offset, maxBytes);
          });
    if (!m_fb.commit()) {
        m_fb.rollback();
        return readFailure<Store::ReadChunkResult>(
            recordError(m_queries.attachmentFailure(QStringLiteral("end body read"))));
    }
    return result;
}

Store::PreviewResult BodyStoreWorker::previewBody(const Store::BodyKey &key, qint64 limit)
{
    return keyedRead<Store::PreviewResult>(
        key, [&](const Store::BodyInfo &info) { return m_reader.previewNormalized(info, limit); });
}

Store::PreviewResult BodyStoreWorker::previewLinkedBody(qint64 rowId, Store::Direction direction,
                                                        qint64 limit)
{
    return linkedRead<Store::PreviewResult>(
        rowId, direction,
        [&](const Store::BodyInfo &info) { return m_reader.previewNormalized(info, limit); },
        [&](const BodyStoreReader::LinkedBody &linked) {
            return m_reader.previewLegacy(linked, limit);
        });
}

Store::Result BodyStoreWorker::exportBody(const Store::BodyKey &key, const QString &path)
{
    return keyedRead<Store::Result>(
        key, [&](const Store::BodyInfo &info) { return m_reader.exportNormalized(info, path); });
}

Store::Result BodyStoreWorker::exportLinkedBody(qint64 rowId, Store::Direction direction,
                                                const QString &path)
{
    return linkedRead<Store::Result>(
        rowId, direction,
        [&](const Store::BodyInfo &info) { return m_reader.exportNormalized(info, path); },
        [&](const BodyStoreReader::LinkedBody &linked) {
            return m_reader.exportLegacy(linked, path);
        });
}

// The reads share one transaction: its start and end are the most of a small body's read.
QList<Store::Result> BodyStoreWorker::exportBodies(const QList<Store::ExportRequest> &requests)
{
    QList<Store::Result> results;
    QList<qsizetype> positions;
    BodyExportBatch batch;
    const bool shared = isOk(prepareOperation()) && m_fb.begin();
    const auto finish = [&] {
        const QList<Store::Result> durable = batch.finish();
        for (qsizetype i = 0; i < durable.size(); ++i)
            results[positions.at(i)] = durable.at(i);
        positions.clear();
    };
    for (const Store::ExportRequest &request : requests) {
        const auto exportOne = [&](const Store::BodyInfo &info) {
            return batch.add(request.path, [&](const Store::ChunkConsumer &consumer) {
                return m_reader.streamNormalized(info, consumer, false);
            });
        };
        const Store::Result result = keyedRead<Store::Result>(request.key, exportOne);
        if (isOk(result))
            positions.append(results.size());
        results.append(result);
        if (batch.size() >= ExportBatchFiles)
            finish();
    }
    finish();
    // Nothing was written: the end of the read cannot change a result.
    if (shared)
        m_fb.rollback();
    return results;
}

Store::Result BodyStoreWorker::streamBody(const Store::BodyKey &key,
                                          const Store::ChunkConsumer &consumer)
{
    return keyedRead<Store::Result>(key, [&](const Store::BodyInfo &info) {
        return m_reader.streamNormalized(info, consumer, false);
    });
}

Store::Result BodyStoreWorker::streamLinkedBody(qint64 rowId, Store::Direction direction,
                                                const Store::ChunkConsumer &consumer)
{
    return linkedRead<Store::Result>(
        rowId, direction,
        [&](const Store::BodyInfo &info) {
            return m_reader.streamNormalized(info, consumer, false);
        },
        [&](const BodyStoreReader::LinkedBody &linked) {
            return m_reader.streamLegacy(linked, consumer, false);
        });
}

static bool rowIdInRange(qint64 rowId)
{
    return rowId >= 0 && rowId <= std::numeric_limits<qint32>::max();
}

Store::Result BodyStoreWorker::linkRequestResponse(qint64 rowId, const Store::BodyKey &key)
{
    if (!rowIdInRange(rowId))
        return fail(Code::InvalidArgument,
                    QStringLiteral("request-response ID is outside the legacy INTEGER range"));
    return keyedRead<Store::Result>(
        key, [&](const Store::BodyInfo &info) { return m_linker.linkRow(rowId, key, info); });
}

Store::Result BodyStoreWorker::linkLatestRequestResponseBodies(qint64 rowId,
                                                               const QString &captureId,
                                                               qint64 redirectIndex)
{
    if (!rowIdInRange(rowId) || captureId.isEmpty() || captureId.size() > 128 || redirectIndex < 0)
        return fail(Code::InvalidArgument,
                    QStringLiteral("invalid RequestResponse body-link metadata"));
    Store::Result result = prepareOperation();
    if (!isOk(result))
        return result;
    result = m_linker.linkLatest(rowId, captureId, redirectIndex);
    return result.code == Code::DatabaseError ? recordError(result) : result;
}

Store::CaptureIdResult BodyStoreWorker::lastCaptureId()
{
    Store::CaptureIdResult result;
    static_cast<Store::Result &>(result) = prepareOperation();
    if (isOk(result) && !m_queries.normalizedValid())
        static_cast<Store::Result &>(result) = fail(Code::Unavailable, SchemaUnavailable);
    if (!isOk(result))
        return result;
    const Store::Result read = m_queries.lastCaptureId(&result.captureId);
    if (!isOk(read))
        static_cast<Store::Result &>(result) = recordError(read);
    return result;
}
