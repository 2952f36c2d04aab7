#pragma once

#include <QByteArray>
#include <QFuture>
#include <QList>
#include <QMutex>
#include <QString>

#include <functional>

class RequestResponse;
class TableDocumentsFTS;
class TableRegex;
class TableRequestResponse;

// The response dumps of the workspace table's recording, each a task of the
// global thread pool. When a dump ends its exchange goes to the collector, or is
// released when the table is gone.
// Thread: dumpResponse() and waitForDumps() may run on any thread; the list of
// dumps is guarded by m_lock. The collector runs on the thread that ends the dump.
class ResponseDumpRunner
{
public:
    // Takes back a dumped exchange; null when the exchange is gone.
    using Collector = std::function<void(RequestResponse *)>;

    ResponseDumpRunner(TableRequestResponse *table, Collector collect);
    ResponseDumpRunner(const ResponseDumpRunner &) = delete;
    ResponseDumpRunner &operator=(const ResponseDumpRunner &) = delete;

    // Starts the dump of the exchange; once the table is stopped the exchange is
    // released instead.
    void dumpResponse(const QString &dumpFolder, const QByteArray &body, TableRegex *regexTable,
                      TableDocumentsFTS *fullText, const QString &toolVersion,
                      const QString &caseId, RequestResponse *exchange);
    // Waits for every dump started so far; a failed dump is logged.
    void waitForDumps();

private:
    TableRequestResponse *const m_table;
    const Collector m_collect;
    QMutex m_lock;
    QList<QFuture<void>> m_futures;
};
