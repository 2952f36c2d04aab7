#include "requestresponsebodystore.h"

#include "database/bodystore/bodystoreworker.h"

#include <QMetaObject>
#include <QMutex>
#include <QMutexLocker>
#include <QScopeGuard>
#include <QThread>
#include <QtDebug>

#include <type_traits>

using Store = RequestResponseBodyStore;

struct RequestResponseBodyStore::Private
{
    BodyStoreWorker *worker = nullptr;
    QThread thread;
    QMutex mutex;
    // Guards only the hand-over of rows, which must not wait for a call in progress.
    QMutex rowMutex;
    bool takesRows = true;
};

namespace {

const QString InvokeFailure = QStringLiteral("Unable to invoke RR body-store worker");

template <typename R>
R invokeFailure()
{
    qWarning() << InvokeFailure;
    R result{};
    if constexpr (std::is_base_of_v<Store::Result, R>) {
        result.code = Store::ErrorCode::Unavailable;
        result.message = InvokeFailure;
    }
    return result;
}

// A list call that could not be handed over answers every item with the failure.
template <typename R>
QList<R> oneEach(QList<R> results, qsizetype count)
{
    if (results.size() == count)
        return results;
    results = QList<R>(count, invokeFailure<R>());
    return results;
}

} // namespace

// Every call runs on the worker thread, one at a time. A call that cannot be handed
// over (no worker, thread not running, or a re-entrant call from inside an
// operation, which would wait for itself) fails instead of blocking or answering Ok.
template <typename R, typename Operation>
R RequestResponseBodyStore::deliver(Operation &&operation) const
{
    const bool onWorkerThread = QThread::currentThread() == &m_d->thread;
    if (!onWorkerThread)
        m_d->mutex.lock();
    else if (!m_d->mutex.tryLock())
        return invokeFailure<R>();
    const auto unlock = qScopeGuard([this] { m_d->mutex.unlock(); });
    BodyStoreWorker *worker = m_d->worker;
    if (!worker || !m_d->thread.isRunning())
        return invokeFailure<R>();
    if (onWorkerThread)
        return operation(worker);
    R result;
    const bool queued = QMetaObject::invokeMethod(
        worker, [&result, &operation, worker] { result = operation(worker); },
        Qt::BlockingQueuedConnection);
    return queued ? result : invokeFailure<R>();
}

RequestResponseBodyStore::RequestResponseBodyStore(const QString &databaseName,
                                                   const QString &userName,
                                                   const QString &password)
    : RequestResponseBodyStore(databaseName, userName, password, Options())
{}

RequestResponseBodyStore::RequestResponseBodyStore(const QString &databaseName,
                                                   const QString &userName,
                                                   const QString &password, const Options &options)
    : m_d(new Private)
{
    m_d->worker = new BodyStoreWorker(databaseName, userName, password, options);
    m_d->worker->moveToThread(&m_d->thread);
    QObject::connect(&m_d->thread, &QThread::finished, m_d->worker, &QObject::deleteLater);
    m_d->thread.setObjectName(QStringLiteral("RequestResponseBodyStore"));
    m_d->thread.start(QThread::InheritPriority);
    deliver<bool>([](BodyStoreWorker *w) {
        w->initialize();
        return true;
    });
}

RequestResponseBodyStore::~RequestResponseBodyStore()
{
    {
        QMutexLocker rows(&m_d->rowMutex);
        m_d->takesRows = false;
    }
    // Queued behind the rows handed over: they are written first.
    deliver<bool>([](BodyStoreWorker *w) {
        w->shutdown();
        return true;
    });
    m_d->mutex.lock();
    m_d->worker = nullptr;
    m_d->mutex.unlock();
    m_d->thread.quit();
    m_d->thread.wait();
    delete m_d;
}

bool RequestResponseBodyStore::isReady() const
{
    return deliver<bool>([](BodyStoreWorker *w) { return w->isReady(); });
}

QString RequestResponseBodyStore::lastError() const
{
    return deliver<QString>([](BodyStoreWorker *w) { return w->lastError(); });
}

Store::Options RequestResponseBodyStore::options() const
{
    return deliver<Options>([](BodyStoreWorker *w) { return w->options(); });
}

QString RequestResponseBodyStore::stateName(State state)
{
    switch (state) {
    case State::Open:
        return QStringLiteral("open");
    case State::Complete:
        return QStringLiteral("complete");
    case State::Incomplete:
        return QStringLiteral("incomplete");
    default:
        return QStringLiteral("storage-error");
    }
}

Store::Result RequestResponseBodyStore::beginBody(const BodyKey &key, qint64 expectedSize,
                                                  const QString &delivery)
{
    return deliver<Result>(
        [&](BodyStoreWorker *w) { return w->beginBody(key, expectedSize, delivery); });
}

Store::Result RequestResponseBodyStore::appendChunk(const BodyKey &key, qint64 sequence,
                                                    qint64 offset, const QByteArray &data)
{
    return deliver<Result>(
        [&](BodyStoreWorker *w) { return w->appendChunk(key, sequence, offset, data); });
}

Store::Result RequestResponseBodyStore::finishBody(const BodyKey &key, State state,
                                                   qint64 expectedSize,
                                                   const QByteArray &expectedSha256,
                                                   const QString &errorText)
{
    return deliver<Result>([&](BodyStoreWorker *w) {
        return w->finishBody(key, state, expectedSize, expectedSha256, errorText);
    });
}

Store::Result RequestResponseBodyStore::flush()
{
    return deliver<Result>([](BodyStoreWorker *w) { return w->flush(); });
}

bool RequestResponseBodyStore::writeRowLater(const TrafficRow &row)
{
    QMutexLocker rows(&m_d->rowMutex);
    BodyStoreWorker *worker = m_d->worker;
    if (!m_d->takesRows || !worker || !m_d->thread.isRunning())
        return false;
    return QMetaObject::invokeMethod(
        worker, [worker, row] { worker->writeRow(row); }, Qt::QueuedConnection);
}

QList<Store::Result> RequestResponseBodyStore::storeBodies(const QList<WholeBody> &bodies)
{
    return oneEach(
        deliver<QList<Result>>([&](BodyStoreWorker *w) { return w->storeBodies(bodies); }),
        bodies.size());
}

Store::BodyInfoResult RequestResponseBodyStore::bodyInfo(const BodyKey &key)
{
    return deliver<BodyInfoResult>([&](BodyStoreWorker *w) { return w->bodyInfo(key); });
}

QList<Store::BodyInfoResult> RequestResponseBodyStore::bodyInfos(const QList<BodyKey> &keys)
{
    return oneEach(
        deliver<QList<BodyInfoResult>>([&](BodyStoreWorker *w) { return w->bodyInfos(keys); }),
        keys.size());
}

Store::ReadChunkResult RequestResponseBodyStore::readChunk(const BodyKey &key, qint64 offset,
                                                           qint64 maxBytes)
{
    return deliver<ReadChunkResult>(
        [&](BodyStoreWorker *w) { return w->readChunk(key, offset, maxBytes); });
}

Store::ReadChunkResult RequestResponseBodyStore::readRange(const BodyKey &key, qint64 offset,
                                                           qint64 maxBytes)
{
    return deliver<ReadChunkResult>(
        [&](BodyStoreWorker *w) { return w->readRange(key, offset, maxBytes); });
}

Store::PreviewResult RequestResponseBodyStore::previewBody(const BodyKey &key, qint64 limit)
{
    return deliver<PreviewResult>([&](BodyStoreWorker *w) { return w->previewBody(key, limit); });
}

Store::PreviewResult RequestResponseBodyStore::previewLinkedBody(qint64 requestResponseId,
                                                                 Direction direction, qint64 limit)
{
    return deliver<PreviewResult>([&](BodyStoreWorker *w) {
        return w->previewLinkedBody(requestResponseId, direction, limit);
    });
}

Store::Result RequestResponseBodyStore::exportBody(const BodyKey &key, const QString &path)
{
    return deliver<Result>([&](BodyStoreWorker *w) { return w->exportBody(key, path); });
}

Store::Result RequestResponseBodyStore::exportLinkedBody(qint64 requestResponseId,
                                                         Direction direction, const QString &path)
{
    return deliver<Result>([&](BodyStoreWorker *w) {
        return w->exportLinkedBody(requestResponseId, direction, path);
    });
}

QList<Store::Result> RequestResponseBodyStore::exportBodies(const QList<ExportRequest> &requests)
{
    return oneEach(
        deliver<QList<Result>>([&](BodyStoreWorker *w) { return w->exportBodies(requests); }),
        requests.size());
}

Store::Result RequestResponseBodyStore::streamBody(const BodyKey &key,
                                                   const ChunkConsumer &consumer)
{
    return deliver<Result>([&](BodyStoreWorker *w) { return w->streamBody(key, consumer); });
}

Store::Result RequestResponseBodyStore::streamLinkedBody(qint64 requestResponseId,
                                                         Direction direction,
                                                         const ChunkConsumer &consumer)
{
    return deliver<Result>([&](BodyStoreWorker *w) {
        return w->streamLinkedBody(requestResponseId, direction, consumer);
    });
}

Store::Result RequestResponseBodyStore::linkRequestResponse(qint64 requestResponseId,
                                                            const BodyKey &key)
{
    return deliver<Result>(
        [&](BodyStoreWorker *w) { return w->linkRequestResponse(requestResponseId, key); });
}

Store::CaptureIdResult RequestResponseBodyStore::lastCaptureId()
{
    return deliver<CaptureIdResult>([](BodyStoreWorker *w) { return w->lastCaptureId(); });
}

Store::Result RequestResponseBodyStore::linkLatestRequestResponseBodies(qint64 requestResponseId,
                                                                        const QString &captureId,
                                                                        qint64 redirectIndex)
{
    return deliver<Result>([&](BodyStoreWorker *w) {
        return w->linkLatestRequestResponseBodies(requestResponseId, captureId, redirectIndex);
    });
}
