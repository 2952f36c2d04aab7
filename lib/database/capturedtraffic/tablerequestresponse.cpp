#include "tablerequestresponse.h"

#include "database/capturedtraffic/firebirdstorecreation.h"
#include "database/capturedtraffic/firebirdstorefile.h"
#include "database/capturedtraffic/requestresponserow.h"
#include "database/capturedtraffic/requestresponseschema.h"
#include "database/norvaqsqldatabase.h"
#include "database/requestresponse.h"
#include "firebird/firebirdruntime.h"
#include "foundation/filesystemutil.h"
#include "foundation/util.h"

#include <QCoreApplication>
#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QMutexLocker>
#include <QPointer>
#include <QSqlError>
#include <QSqlQuery>
#include <QSqlRecord>
#include <QThread>

#include <limits>

const QString TableRequestResponse::TimeStamp_UTC = QStringLiteral("TimeStamp_UTC");
const QString TableRequestResponse::Request_Url = QStringLiteral("Request_Url");
const QString TableRequestResponse::Response_Mime_Type = QStringLiteral("Response_Mime_Type");
const QString TableRequestResponse::Response_Data = QStringLiteral("Response_Data");
const QString TableRequestResponse::Request_Data = QStringLiteral("Request_Data");
const QString TableRequestResponse::Response_Data_Length =
    QStringLiteral("Response_Data_Length");

using Store = RequestResponseBodyStore;

namespace {

const QString StoredNothing = QStringLiteral("; no request or response is stored either");

QString objectAddress(const QObject *object)
{
    return QString::number(quintptr(object), 16);
}

} // namespace

TableRequestResponse::TableRequestResponse(QSqlDatabase acquisitionDatabase, const int &mode,
                                           QObject *parent)
    : QObject(parent)
{
    if (mode != 0 && !openStore(acquisitionDatabase.databaseName(), mode)) {
        // Without its store the table keeps no exchange at all, not only no body.
        m_bodyStoreFailure += StoredNothing;
        m_pending.stop();
    }
}

TableRequestResponse::~TableRequestResponse()
{
    stop();
    QMutexLocker locker(&m_connectionLock);
    delete m_bodyStore;
    m_bodyStore = nullptr;
    closeConnection();
    locker.unlock();
    // The text extractor and the live list are released by their holders.
    Util::freeVariantList(m_entries);
}

// False when the table has to stop: its store cannot be opened.
bool TableRequestResponse::openStore(const QString &sqlitePath, int mode)
{
    const QString target = FirebirdStoreFile::targetFor(sqlitePath);
    qWarning().noquote() << "RR Firebird database target" << target;
    if (QFileInfo::exists(target)) {
        FirebirdStoreFile::logExisting(target);
    } else if (mode == 1) {
        qWarning().noquote() << "RR Firebird database missing in connect-only mode" << "target"
                             << QFileInfo(target).absoluteFilePath();
        return true;
    } else if (!FirebirdStoreCreation::create(target, FirebirdRuntime::seedDatabasePath(),
                                              &m_bodyStoreFailure)) {
        return false;
    }
    // Connect-only is the review of a finished acquisition. Firebird writes the
    // header of every file it attaches, so the review reads a private copy and
    // the acquisition's store keeps every byte.
    const QString attached = mode == 1 ? readCopyOf(target) : target;
    if (attached.isEmpty() || !openConnection(attached)
        || (mode != 1 && !completeSchema(target)))
        return false;
    createBodyStore(mode != 1);
    return true;
}

QString TableRequestResponse::readCopyOf(const QString &target)
{
    m_readCopyFolder = std::make_unique<QTemporaryDir>();
    const QString copy = m_readCopyFolder->isValid()
                             ? m_readCopyFolder->filePath(QFileInfo(target).fileName())
                             : QString();
    if (copy.isEmpty() || !QFile::copy(target, copy)
        || !QFile::setPermissions(copy, QFileDevice::ReadOwner | QFileDevice::WriteOwner)) {
        qCritical().noquote() << "RR Firebird store cannot be copied for reading" << target;
        m_bodyStoreFailure =
            QStringLiteral("the store %1 could not be copied for reading").arg(target);
        return QString();
    }
    return copy;
}

bool TableRequestResponse::openConnection(const QString &target)
{
    m_connection = FirebirdStoreFile::open(
        QStringLiteral("WorkspaceDatabaseRequestResponse_%1").arg(objectAddress(this)), target);
    if (m_connection.isOpen())
        return true;
    m_bodyStoreFailure = QStringLiteral("the store %1 could not be opened: %2")
                             .arg(QFileInfo(target).absoluteFilePath(),
                                  m_connection.lastError().text());
    return false;
}

// A store holding rows is kept whatever its state. One without rows whose schema
// cannot be completed (an older build killed while creating it) is kept aside and
// made anew, since the half-made metadata is never mended in place.
bool TableRequestResponse::completeSchema(const QString &target)
{
    const QStringList missing = RequestResponseSchema::completeStore(m_connection);
    if (missing.isEmpty())
        return true;
    FirebirdStoreFile::reportInvalidSchema(target, missing);
    if (!FirebirdStoreCreation::holdsNoRows(m_connection))
        return true;
    closeConnection();
    if (!FirebirdStoreCreation::setAside(target)) {
        m_bodyStoreFailure =
            QStringLiteral("the store %1 has an incomplete schema and could not be set aside")
                .arg(QFileInfo(target).absoluteFilePath());
        return false;
    }
    return FirebirdStoreCreation::create(target, FirebirdRuntime::seedDatabasePath(),
                                         &m_bodyStoreFailure)
           && openConnection(target);
}

void TableRequestResponse::createBodyStore(bool createSchema)
{
    Store::Options options;
    options.maxChunkBytes = 65536;
    options.batchMaxBytes = 8388608;
    options.batchMaxChunks = 128;
    options.commitIntervalMs = 500;
    options.previewLimitBytes = 262144;
    options.initializeSchema = createSchema;
    // The store opens a connection of its own: through the same server when there is one.
    const QString database =
        m_connection.hostName().isEmpty()
            ? m_connection.databaseName()
            : QStringLiteral("%1/%2:%3").arg(m_connection.hostName()).arg(m_connection.port()).arg(
                  m_connection.databaseName());
    m_bodyStore = new Store(database, m_connection.userName(), m_connection.password(), options);
    // A capture's rows are committed on the store's thread, so that their commits
    // never hold the thread that hands them over.
    m_rowsThroughStore = createSchema && !m_workspaceForm && m_bodyStore->isReady();
    if (!createSchema || m_bodyStore->isReady())
        return;
    m_bodyStoreFailure = m_bodyStore->lastError().isEmpty()
                             ? QStringLiteral("the body store could not be started")
                             : m_bodyStore->lastError();
    qCritical().noquote() << "RR normalized body store initialization failed"
                          << m_bodyStoreFailure;
}

void TableRequestResponse::closeConnection()
{
    const QString name = m_connection.connectionName();
    if (m_connection.isOpen())
        m_connection.close();
    m_connection = QSqlDatabase();
    if (!name.isEmpty())
        QSqlDatabase::removeDatabase(name);
}

RequestResponseBodyStore *TableRequestResponse::bodyStore() const
{
    return m_bodyStore;
}

QString TableRequestResponse::bodyStoreFailure() const
{
    return m_bodyStoreFailure;
}

PendingKey TableRequestResponse::keyOf(const RequestResponse &exchange)
{
    return PendingKey{qint32(exchange.id()), exchange.requestTime, exchange.responseTime};
}

void TableRequestResponse::AddSablonet(NorvaQSqlDatabase *, RequestResponse *exchange)
{
    if (!exchange)
        return;
    if (!exchange->captureId().isEmpty()) {
        dispatchAddSablonet(exchange, QByteArray());
        return;
    }
    const PendingExchangeQueue::Pairing pairing = m_pending.addExchange(keyOf(*exchange), exchange);
    if (pairing.outcome == PendingExchangeQueue::Outcome::Refused)
        exchange->deleteLater();
    handlePairing(pairing);
}

void TableRequestResponse::handlePairing(const PendingExchangeQueue::Pairing &pairing)
{
    if (pairing.displaced)
        dispatchAddSablonet(pairing.displaced, QByteArray());
    if (pairing.outcome == PendingExchangeQueue::Outcome::Ready)
        dispatchAddSablonet(pairing.exchange, pairing.responseBody);
}

void TableRequestResponse::AddRequestData(qint64 requestId, const qint64 &requestTime,
                                          const qint64 &responseTime, const QByteArray &body)
{
    m_pending.addRequestData(PendingKey{qint32(requestId), requestTime, responseTime}, body);
}

void TableRequestResponse::AddRequestData(qint64 requestId, const qint64 &requestTime,
                                          const qint64 &responseTime, const std::string &body)
{
    AddRequestData(requestId, requestTime, responseTime,
                   QByteArray(body.data(), qsizetype(body.size())));
}

void TableRequestResponse::AddResponseBody(NorvaQSqlDatabase *db, qint64 requestId,
                                           const qint64 &requestTime,
                                           const qint64 &responseTime, const std::string &body)
{
    AddResponseBody(db, requestId, requestTime, responseTime,
                    QByteArray(body.data(), qsizetype(body.size())));
}

void TableRequestResponse::AddResponseBody(NorvaQSqlDatabase *, qint64 requestId,
                                           const qint64 &requestTime,
                                           const qint64 &responseTime, const QByteArray &body)
{
    handlePairing(
        m_pending.addResponseBody(PendingKey{qint32(requestId), requestTime, responseTime}, body));
}

void TableRequestResponse::cancelPendingRequest(qint64 requestId, const qint64 &requestTime,
                                                const qint64 &responseTime)
{
    RequestResponse *waiting =
        m_pending.cancel(PendingKey{qint32(requestId), requestTime, responseTime});
    if (waiting)
        waiting->deleteLater();
}

void TableRequestResponse::dispatchAddSablonet(RequestResponse *exchange,
                                               const QByteArray &responseBody)
{
    runOnOwnerThread(exchange, [this, responseBody](RequestResponse *target) {
        AddSablonet(nullptr, target, responseBody);
    });
}

void TableRequestResponse::runOnOwnerThread(RequestResponse *exchange,
                                            const std::function<void(RequestResponse *)> &work)
{
    if (!exchange)
        return;
    if (QThread::currentThread() == thread()) {
        work(exchange);
        return;
    }
    QPointer<RequestResponse> guarded(exchange);
    const bool posted = QMetaObject::invokeMethod(
        this,
        [guarded, work] {
            if (guarded)
                work(guarded.data());
        },
        Qt::QueuedConnection);
    if (!posted && guarded)
        guarded->deleteLater();
}

void TableRequestResponse::AddSablonet(NorvaQSqlDatabase *, RequestResponse *exchange,
                                       const QByteArray &responseBody)
{
    QMutexLocker writer(&m_writeLock);
    if (!exchange)
        return;
    if (!m_pending.isStopped() && !m_pending.isCancelled(keyOf(*exchange)))
        writeRow(exchange, m_pending.takeRequestData(keyOf(*exchange)), responseBody);
    exchange->deleteLater();
}

void TableRequestResponse::writeRow(RequestResponse *exchange, const QByteArray &requestBody,
                                    const QByteArray &responseBody)
{
    if (!m_rowsThroughStore) {
        insertRow(exchange, requestBody, responseBody);
        return;
    }
    const Store::TrafficRow row{
        RequestResponseRow::insertStatement(tableName, RequestResponseRow::acquisitionColumns()),
        RequestResponseRow::acquisitionValues(*exchange, requestBody, responseBody),
        exchange->captureId(), exchange->redirectIndex()};
    if (!m_bodyStore->writeRowLater(row))
        qCritical().noquote() << "RR row not handed over to the body store" << "requestId"
                              << exchange->id() << "url" << exchange->requestUrl().toString();
}

TableRequestResponse::InsertOutcome TableRequestResponse::insertRow(
    RequestResponse *exchange, const QByteArray &requestBody, const QByteArray &responseBody,
    int tabId)
{
    QMutexLocker locker(&m_connectionLock);
    if (!m_connection.transaction()) {
        qCritical().noquote() << "rr transaction error" << m_connection.lastError().text();
        return InsertOutcome::NotWritten;
    }
    if (!executeInsert(exchange, requestBody, responseBody, tabId)) {
        m_connection.rollback();
        return InsertOutcome::NotWritten;
    }
    if (!m_connection.commit()) {
        qCritical().noquote() << "rr transaction commit error" << m_connection.lastError().text();
        m_connection.rollback();
        return InsertOutcome::CommitFailed;
    }
    locker.unlock();
    linkStoredBodies(*exchange);
    return InsertOutcome::Committed;
}

bool TableRequestResponse::executeInsert(RequestResponse *exchange,
                                         const QByteArray &requestBody,
                                         const QByteArray &responseBody, int tabId)
{
    QSqlQuery query(m_connection);
    bool ok = query.prepare(RequestResponseRow::insertStatement(
        tableName, m_workspaceForm ? RequestResponseRow::workspaceColumns()
                                 : RequestResponseRow::acquisitionColumns()));
    if (ok) {
        const QVariantList values =
            m_workspaceForm
                ? RequestResponseRow::workspaceValues(*exchange, tabId, requestBody, responseBody)
                : RequestResponseRow::acquisitionValues(*exchange, requestBody, responseBody);
        for (const QVariant &value : values)
            query.addBindValue(value);
        ok = query.exec();
    }
    if (!ok) {
        if (!m_workspaceForm) {
            qDebug() << "FINAL SQL:";
            qDebug().noquote() << query.lastQuery();
        }
        qCritical().noquote() << "rr query exec error:" << query.lastError().text();
        return false;
    }
    if (query.next())
        exchange->rowId = query.value(0).toLongLong();
    query.finish();
    return true;
}

void TableRequestResponse::linkStoredBodies(const RequestResponse &exchange)
{
    if (exchange.captureId().isEmpty() || !m_bodyStore)
        return;
    const Store::Result result = m_bodyStore->linkLatestRequestResponseBodies(
        exchange.rowId, exchange.captureId(), exchange.redirectIndex());
    if (result.code != Store::ErrorCode::Ok)
        qWarning().noquote() << "Unable to link normalized RR bodies" << result.message;
}

void TableRequestResponse::loadSablonet(NorvaQSqlDatabase *db, QList<QObject *> &list)
{
    if (m_rowsThroughStore)
        m_bodyStore->flush();
    QSqlDatabase source = m_connection.isOpen() || !db ? m_connection : db->db;
    QSqlQuery query(source);
    if (!query.exec(QStringLiteral("SELECT * FROM \"%1\"").arg(tableName))) {
        qCritical().noquote() << "TableRequestResponse::loadSablonet"
                              << query.lastError().text() << query.lastQuery();
        return;
    }
    while (query.next()) {
        RequestResponse *exchange =
            RequestResponseRow::fromRecord(query.record(), QString(), QString(), this);
        applyStoredSizes(exchange);
        list.append(exchange);
    }
    query.finish();
}

// Bodies kept by the store report their own total size, not the row's length column.
void TableRequestResponse::applyStoredSizes(RequestResponse *exchange)
{
    if (!m_bodyStore || exchange->captureId().isEmpty())
        return;
    const Store::PreviewResult request =
        m_bodyStore->previewLinkedBody(exchange->rowId, Store::Direction::Request, 0);
    if (request.code == Store::ErrorCode::Ok && !request.legacy)
        exchange->setRequestBodySize(request.info.capturedSize);
    const Store::PreviewResult response =
        m_bodyStore->previewLinkedBody(exchange->rowId, Store::Direction::Response, 0);
    if (response.code == Store::ErrorCode::Ok && !response.legacy)
        exchange->setResponseBodySize(response.info.capturedSize);
}

void TableRequestResponse::loadResponseData(QSqlDatabase &db, RequestResponse *exchange)
{
    if (m_pending.isStopped() || !exchange
        || exchange->responseBody().size() == exchange->responseBodySize())
        return;
    if (m_bodyStore) {
        const Store::PreviewResult preview =
            m_bodyStore->previewLinkedBody(exchange->rowId, Store::Direction::Response, -1);
        if (preview.code == Store::ErrorCode::Ok && !preview.legacy) {
            exchange->setResponseBody(preview.data);
            exchange->setResponseBodySize(preview.info.capturedSize);
            return;
        }
    }
    exchange->setResponseBody(getResponseData(db, exchange));
}

QByteArray TableRequestResponse::getResponseData(QSqlDatabase &db,
                                                 const RequestResponse *exchange)
{
    if (!exchange) {
        qWarning() << "TableRequestResponse::getResponseData called without a request";
        return QByteArray();
    }
    return responseDataOfRow(exchange->rowId, db);
}

QByteArray TableRequestResponse::responseDataOfRow(qint64 rowId)
{
    return responseDataOfRow(rowId, m_connection);
}

QByteArray TableRequestResponse::responseDataOfRow(qint64 rowId, QSqlDatabase &db)
{
    if (m_bodyStore) {
        // The whole body, not the store's preview length.
        const Store::PreviewResult preview = m_bodyStore->previewLinkedBody(
            rowId, Store::Direction::Response, std::numeric_limits<qint64>::max());
        if (preview.code == Store::ErrorCode::Ok && !preview.legacy)
            return preview.data;
    }
    QSqlQuery query(m_connection.isOpen() ? m_connection : db);
    query.prepare(QStringLiteral("SELECT \"%3\" FROM \"%1\" WHERE \"%2\" = ?")
                      .arg(tableName, QStringLiteral("ID"), Response_Data));
    query.addBindValue(rowId);
    if (!query.exec()) {
        qCritical().noquote() << "TableRequestResponse::getDataFile" << query.lastError().text()
                              << query.lastQuery();
        return QByteArray();
    }
    const QByteArray data = query.next() ? query.value(0).toByteArray() : QByteArray();
    query.finish();
    return data;
}

QString TableRequestResponse::getDataFile(const RequestResponse *exchange, const QString &folder)
{
    if (m_pending.isStopped() || !exchange || folder.isEmpty()
        || exchange->responseBodySize() <= 0)
        return QString();
    const QString name = RequestResponseRow::bodyFileName(folder, exchange);
    const QFileInfo existing(name);
    if (name.isEmpty() || (existing.exists() && existing.size() == exchange->responseBodySize()))
        return name;
    if (m_bodyStore) {
        const Store::Result result =
            m_bodyStore->exportLinkedBody(exchange->rowId, Store::Direction::Response, name);
        if (result.code == Store::ErrorCode::Ok)
            return name;
        qWarning().noquote() << "RR streaming body export failed" << result.message;
        return QString();
    }
    const QByteArray data = getResponseData(m_connection, exchange);
    if (data.size() != exchange->responseBodySize()) {
        qWarning().noquote() << "RR legacy body export length mismatch" << data.size()
                             << exchange->responseBodySize();
        return QString();
    }
    const bool written = FileSystemUtil::writeToBinFile(name, data);
    return written && QFileInfo(name).size() == exchange->responseBodySize() ? name : QString();
}

template <typename T>
T TableRequestResponse::unavailable() const
{
    T result;
    result.code = Store::ErrorCode::Unavailable;
    result.message = QStringLiteral("RR body store is unavailable");
    return result;
}

Store::Result TableRequestResponse::beginRequestResponseBody(const Store::BodyKey &key,
                                                             qint64 expectedSize,
                                                             const QString &delivery)
{
    return m_bodyStore ? m_bodyStore->beginBody(key, expectedSize, delivery)
                       : unavailable<Store::Result>();
}

Store::Result TableRequestResponse::appendRequestResponseBodyChunk(const Store::BodyKey &key,
                                                                   qint64 sequence,
                                                                   qint64 offset,
                                                                   const QByteArray &data)
{
    return m_bodyStore ? m_bodyStore->appendChunk(key, sequence, offset, data)
                       : unavailable<Store::Result>();
}

Store::Result TableRequestResponse::finishRequestResponseBody(const Store::BodyKey &key,
                                                              Store::State state,
                                                              qint64 expectedSize,
                                                              const QByteArray &expectedSha256,
                                                              const QString &errorText)
{
    return m_bodyStore
               ? m_bodyStore->finishBody(key, state, expectedSize, expectedSha256, errorText)
               : unavailable<Store::Result>();
}

QList<Store::BodyInfoResult>
TableRequestResponse::requestResponseBodyInfos(const QList<Store::BodyKey> &keys)
{
    return m_bodyStore ? m_bodyStore->bodyInfos(keys)
                       : QList<Store::BodyInfoResult>(
                             keys.size(), unavailable<Store::BodyInfoResult>());
}

QList<Store::Result>
TableRequestResponse::storeRequestResponseBodies(const QList<Store::WholeBody> &bodies)
{
    return m_bodyStore ? m_bodyStore->storeBodies(bodies)
                       : QList<Store::Result>(bodies.size(), unavailable<Store::Result>());
}

Store::Result TableRequestResponse::flushRequestResponseBodies()
{
    return m_bodyStore ? m_bodyStore->flush() : unavailable<Store::Result>();
}

Store::Result TableRequestResponse::linkRequestResponseBody(qint64 rowId,
                                                            const Store::BodyKey &key)
{
    return m_bodyStore ? m_bodyStore->linkRequestResponse(rowId, key)
                       : unavailable<Store::Result>();
}

Store::Result TableRequestResponse::linkLatestRequestResponseBodies(qint64 rowId,
                                                                    const QString &captureId,
                                                                    qint64 redirectIndex)
{
    return m_bodyStore
               ? m_bodyStore->linkLatestRequestResponseBodies(rowId, captureId, redirectIndex)
               : unavailable<Store::Result>();
}

Store::CaptureIdResult TableRequestResponse::lastRequestResponseCaptureId()
{
    return m_bodyStore ? m_bodyStore->lastCaptureId() : unavailable<Store::CaptureIdResult>();
}

Store::BodyInfoResult TableRequestResponse::requestResponseBodyInfo(const Store::BodyKey &key)
{
    return m_bodyStore ? m_bodyStore->bodyInfo(key) : unavailable<Store::BodyInfoResult>();
}

Store::ReadChunkResult TableRequestResponse::readRequestResponseBodyChunk(
    const Store::BodyKey &key, qint64 offset, qint64 maxBytes)
{
    return m_bodyStore ? m_bodyStore->readChunk(key, offset, maxBytes)
                       : unavailable<Store::ReadChunkResult>();
}

Store::ReadChunkResult TableRequestResponse::readRequestResponseBodyRange(
    const Store::BodyKey &key, qint64 offset, qint64 maxBytes)
{
    return m_bodyStore ? m_bodyStore->readRange(key, offset, maxBytes)
                       : unavailable<Store::ReadChunkResult>();
}

Store::PreviewResult TableRequestResponse::previewRequestResponseBody(const Store::BodyKey &key,
                                                                      qint64 limit)
{
    return m_bodyStore ? m_bodyStore->previewBody(key, limit)
                       : unavailable<Store::PreviewResult>();
}

Store::PreviewResult TableRequestResponse::previewLinkedRequestResponseBody(
    qint64 rowId, Store::Direction direction, qint64 limit)
{
    return m_bodyStore ? m_bodyStore->previewLinkedBody(rowId, direction, limit)
                       : unavailable<Store::PreviewResult>();
}

Store::Result TableRequestResponse::exportRequestResponseBody(const Store::BodyKey &key,
                                                              const QString &path)
{
    return m_bodyStore ? m_bodyStore->exportBody(key, path) : unavailable<Store::Result>();
}

Store::Result TableRequestResponse::exportLinkedRequestResponseBody(qint64 rowId,
                                                                    Store::Direction direction,
                                                                    const QString &path)
{
    return m_bodyStore ? m_bodyStore->exportLinkedBody(rowId, direction, path)
                       : unavailable<Store::Result>();
}

Store::Result TableRequestResponse::streamLinkedRequestResponseBody(
    qint64 rowId, Store::Direction direction, const Store::ChunkConsumer &consumer)
{
    return m_bodyStore ? m_bodyStore->streamLinkedBody(rowId, direction, consumer)
                       : unavailable<Store::Result>();
}
