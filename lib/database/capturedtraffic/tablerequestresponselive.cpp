#include "database/capturedtraffic/tablerequestresponse.h"

#include "database/requestresponse.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QThread>

void TableRequestResponse::stop()
{
    {
        QMutexLocker writer(&m_writeLock);
        // Inserts already queued to this thread run before the table refuses work.
        if (QThread::currentThread() == thread() && !m_pending.isStopped())
            QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
        writeWaitingOnStop(m_pending.stop());
    }
    // The rows handed over to the store are committed when stop() returns.
    if (m_rowsThroughStore)
        m_bodyStore->flush();
    qDebug() << "TableRequestResponse::stop";
    // A dump waiting for the main thread's text extraction ends within one wait once
    // the extractor is stopped, so stop() may wait on the main thread too.
    m_textExtraction.stop();
    m_dumps.waitForDumps();
    if (QThread::currentThread() == thread())
        QCoreApplication::sendPostedEvents(this, QEvent::MetaCall);
    m_connectionLock.lock();
    m_connectionLock.unlock();
    qDebug() << "TableRequestResponse::stopped";
}

// An exchange whose response body never came is evidence all the same: it is
// written without that body rather than dropped.
void TableRequestResponse::writeWaitingOnStop(
    const QList<QPair<RequestResponse *, QByteArray>> &waiting)
{
    const bool writable = QThread::currentThread() == thread() && m_connection.isOpen();
    for (const auto &entry : waiting) {
        if (writable && m_workspaceForm)
            insertRow(entry.first, entry.second, QByteArray(),
                      m_workspace.tabIdOf(*entry.first));
        else if (writable)
            writeRow(entry.first, entry.second, QByteArray());
        else
            qCritical().noquote() << "RR exchange waiting for its response body not written"
                                  << "requestId" << entry.first->id() << "url"
                                  << entry.first->requestUrl().toString();
        entry.first->deleteLater();
    }
}

void TableRequestResponse::collectOrClear(RequestResponse *exchange)
{
    runOnOwnerThread(exchange, [this](RequestResponse *target) {
        if (isStopped() || !m_live.isLive())
            target->deleteLater();
        else if (m_live.append(target))
            emit entriesLiveChanged();
    });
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
    return m_live.entries();
}

bool TableRequestResponse::isLive() const
{
    return m_live.isLive();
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
    if (m_live.setLive(value))
        emit isLiveChanged();
}

void TableRequestResponse::clearLive()
{
    m_live.clear();
    emit entriesLiveChanged();
}

int TableRequestResponse::pendingExchangeCount() const
{
    return m_pending.waitingExchanges();
}

int TableRequestResponse::pendingRequestBodyCount() const
{
    return m_pending.waitingRequestBodies();
}

