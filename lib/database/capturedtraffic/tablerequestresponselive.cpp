#include "database/capturedtraffic/tablerequestresponse.h"

#include "webengine/htmltextextractor.h"
#include "database/requestresponse.h"
#include "foundation/util.h"

#include <QCoreApplication>
#include <QDebug>
#include <QException>
#include <QMutexLocker>
#include <QThread>

#include <exception>

void TableRequestResponse::stop()
{
    {
        QMutexLocker writer(&writeLock);
        // Inserts already queued to this thread run before the table refuses work.
        if (QThread::currentThread() == thread() && !pending.isStopped())
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        writeWaitingOnStop(pending.stop());
    }
    qDebug() << "TableRequestResponse::stop";
    waitForDumps();
    if (QThread::currentThread() == thread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    connectionLock.lock();
    connectionLock.unlock();
    qDebug() << "TableRequestResponse::stopped";
}

// An exchange whose response body never came is evidence all the same: it is
// written without that body rather than dropped.
void TableRequestResponse::writeWaitingOnStop(
    const QList<QPair<RequestResponse *, QByteArray>> &waiting)
{
    const bool writable = QThread::currentThread() == thread() && connection.isOpen();
    for (const auto &entry : waiting) {
        if (writable)
            insertRow(entry.first, entry.second, QByteArray(),
                      workspaceForm ? tabIdOf(*entry.first) : -1);
        else
            qCritical().noquote() << "RR exchange waiting for its response body not written"
                                  << "requestId" << entry.first->id() << "url"
                                  << entry.first->requestUrl().toString();
        entry.first->deleteLater();
    }
}

// A dump waiting for the main thread's text extraction ends within one wait once
// the extractor is stopped, so stop() may wait on the main thread too.
void TableRequestResponse::waitForDumps()
{
    if (htmlExtractor)
        htmlExtractor->stop();
    QList<QFuture<void>> running;
    {
        QMutexLocker locker(&dumpLock);
        running.swap(dumpFutures);
    }
    for (QFuture<void> &future : running) {
        try {
            future.waitForFinished();
        } catch (const QException &) {
            qWarning() << "A response dump ended with a Qt exception during shutdown";
        } catch (const std::exception &error) {
            qWarning() << "A response dump ended with an exception during shutdown:"
                       << error.what();
        } catch (...) {
            qWarning() << "A response dump ended with an unknown exception during shutdown";
        }
    }
}

void TableRequestResponse::collectOrClear(RequestResponse *exchange)
{
    if (!exchange)
        return;
    if (QThread::currentThread() != thread()) {
        QPointer<RequestResponse> guarded(exchange);
        const bool posted = QMetaObject::invokeMethod(
            this,
            [this, guarded] {
                if (guarded)
                    collectOrClear(guarded.data());
            },
            Qt::QueuedConnection);
        if (!posted && guarded)
            guarded->deleteLater();
        return;
    }
    if (isStopped() || !m_isLive) {
        exchange->deleteLater();
        return;
    }
    appendLive(exchange);
}

void TableRequestResponse::appendLive(RequestResponse *exchange)
{
    if (exchange->thread() != thread()) {
        qWarning() << "Discarding live response with incompatible thread affinity";
        exchange->deleteLater();
        return;
    }
    // RequestResponse::setParent names the parent exchange, not the QObject parent.
    static_cast<QObject *>(exchange)->setParent(this);
    {
        QMutexLocker locker(&liveLock);
        m_entriesLive.append(QVariant::fromValue(exchange));
    }
    emit entriesLiveChanged();
}

RequestResponse *TableRequestResponse::current() const
{
    return m_current;
}

bool TableRequestResponse::isLoading() const
{
    return m_isLoading;
}

QVariantList TableRequestResponse::entries() const
{
    return m_entries;
}

QVariantList TableRequestResponse::entriesLive() const
{
    QMutexLocker locker(&liveLock);
    return m_entriesLive;
}

bool TableRequestResponse::isLive() const
{
    return m_isLive;
}

void TableRequestResponse::setCurrent(RequestResponse *value)
{
    if (m_current == value)
        return;
    m_current = value;
    emit currentChanged();
}

void TableRequestResponse::setIsLoading(bool value)
{
    if (m_isLoading == value)
        return;
    m_isLoading = value;
    emit isLoadingChanged();
}

void TableRequestResponse::setEntries(const QList<QVariant> &)
{
    emit entriesChanged();
}

void TableRequestResponse::setEntriesLive(const QList<QVariant> &)
{
    emit entriesLiveChanged();
}

void TableRequestResponse::setIsLive(bool value)
{
    if (m_isLive == value)
        return;
    m_isLive = value;
    emit isLiveChanged();
}

void TableRequestResponse::clearLive()
{
    {
        QMutexLocker locker(&liveLock);
        Util::freeVariantList(m_entriesLive);
    }
    emit entriesLiveChanged();
}

int TableRequestResponse::pendingExchangeCount() const
{
    return pending.waitingExchanges();
}

int TableRequestResponse::pendingRequestBodyCount() const
{
    return pending.waitingRequestBodies();
}

