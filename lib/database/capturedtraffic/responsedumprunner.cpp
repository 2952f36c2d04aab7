#include "database/capturedtraffic/responsedumprunner.h"

#include "database/capturedtraffic/tablerequestresponse.h"
#include "database/requestresponse.h"
#include "database/responsedump/responsedump.h"

#include <QDebug>
#include <QException>
#include <QMutexLocker>
#include <QPointer>

#include <algorithm>
#include <exception>
#include <utility>

ResponseDumpRunner::ResponseDumpRunner(TableRequestResponse *table, Collector collect)
    : m_table(table)
    , m_collect(std::move(collect))
{
}

void ResponseDumpRunner::dumpResponse(const QString &dumpFolder, const QByteArray &body,
                                      TableRegex *regexTable, TableDocumentsFTS *fullText,
                                      const QString &toolVersion, const QString &caseId,
                                      RequestResponse *exchange)
{
    QMutexLocker locker(&m_lock);
    if (m_table->isStopped()) {
        if (exchange)
            exchange->deleteLater();
        return;
    }
    m_futures.erase(std::remove_if(m_futures.begin(), m_futures.end(),
                                   [](const QFuture<void> &f) { return f.isFinished(); }),
                    m_futures.end());
    if (!exchange)
        return;
    const QPointer<TableRequestResponse> table(m_table);
    const QPointer<RequestResponse> guarded(exchange);
    QFuture<void> started = ResponseDump::start(m_table, exchange, dumpFolder, body, regexTable,
                                                fullText, toolVersion, caseId);
    // However the dump ends, the exchange comes back to the table (or is released),
    // and a failure still reaches the waiting stop().
    m_futures.append(started.then(
        QtFuture::Launch::Sync, [table, collect = m_collect, guarded](QFuture<void> f) {
            if (table)
                collect(guarded.data());
            else if (guarded)
                guarded->deleteLater();
            f.waitForFinished();
        }));
}

void ResponseDumpRunner::waitForDumps()
{
    QList<QFuture<void>> running;
    {
        QMutexLocker locker(&m_lock);
        running.swap(m_futures);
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
