#include "database/capturedtraffic/tablerequestresponse.h"

#include "webengine/htmltextextractor.h"
#include "database/capturedtraffic/requestresponserow.h"
#include "database/capturedtraffic/requestresponseschema.h"
#include "database/responsedump/responsedump.h"
#include "database/requestresponse.h"
#include "rules/alerts.h"
#include "workspace/tabledocumentsfts.h"
#include "workspace/tableregex.h"
#include "workspace/workspacedatabase.h"

#include <QCoreApplication>
#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>
#include <QThread>

#include <algorithm>

TableRequestResponse::TableRequestResponse(Alerts *alerts, QObject *parent)
    : QObject(parent)
{
    workspaceForm = true;
    workspaceDatabase = qobject_cast<WorkspaceDatabase *>(parent);
    m_alerts = alerts;
    if (workspaceDatabase)
        connect(workspaceDatabase, &WorkspaceDatabase::stopRequested, this,
                &TableRequestResponse::stop, Qt::DirectConnection);
    openWorkspace();
}

void TableRequestResponse::openWorkspace()
{
    QSqlDatabase *db = workspaceDatabase ? workspaceDatabase->db() : nullptr;
    if (!db || !db->isValid() || !db->isOpen()) {
        qCritical() << "TableRequestResponse requires a valid WorkspaceDatabase parent";
        pending.stop();
        return;
    }
    connection = QSqlDatabase::cloneDatabase(
        *db, QStringLiteral("ConnectionNameTableRequestResponse_%1")
                 .arg(QString::number(quintptr(this), 16)));
    if (!connection.open()) {
        qWarning() << "Failed to open cloned connection:" << connection.lastError().text();
        pending.stop();
        return;
    }
    createTextExtractor();
    RequestResponseSchema::createOrMigrateWorkspace(*db);
    createBodyStore(true);
}

// The page of the extractor must live on the main thread of a GUI application.
void TableRequestResponse::createTextExtractor()
{
    const QCoreApplication *application = QCoreApplication::instance();
    if (!application || !application->inherits("QGuiApplication")
        || QThread::currentThread() != application->thread()) {
        qDebug() << "RR HTML text extraction needs the main thread of a GUI application";
        return;
    }
    htmlExtractor = new HtmlTextExtractor();
}

void TableRequestResponse::stopTextExtractor()
{
    if (!htmlExtractor)
        return;
    htmlExtractor->stop();
    if (htmlExtractor->thread() == QThread::currentThread())
        delete htmlExtractor;
    else
        htmlExtractor->deleteLater();
    htmlExtractor = nullptr;
}

bool TableRequestResponse::isStopped() const
{
    return pending.isStopped();
}

QString TableRequestResponse::parseText(const QByteArray &html)
{
    if (isStopped() || !htmlExtractor)
        return QString();
    return htmlExtractor->parseText(html);
}

Alerts *TableRequestResponse::alerts() const
{
    return m_alerts.data();
}

void TableRequestResponse::AddQuilnol(RequestResponse *exchange, const QString &toolVersion,
                                      const QString &caseId, const QString &dumpFolder,
                                      bool dump, TableRegex *regexTable,
                                      TableDocumentsFTS *fullText)
{
    if (!exchange)
        return;
    const DumpArguments arguments{toolVersion, caseId, dumpFolder, dump, regexTable, fullText};
    const PendingExchangeQueue::Pairing pairing = pending.addExchange(keyOf(*exchange), exchange);
    if (pairing.outcome == PendingExchangeQueue::Outcome::Refused)
        exchange->deleteLater();
    handleWorkspacePairing(pairing, arguments);
}

void TableRequestResponse::AddResponseBody(qint64 requestId, const qint64 &requestTime,
                                           const qint64 &responseTime, const QByteArray &body,
                                           const QString &dumpFolder, bool dump,
                                           TableRegex *regexTable, TableDocumentsFTS *fullText,
                                           const QString &toolVersion, const QString &caseId)
{
    const DumpArguments arguments{toolVersion, caseId, dumpFolder, dump, regexTable, fullText};
    handleWorkspacePairing(
        pending.addResponseBody(PendingKey{qint32(requestId), requestTime, responseTime}, body),
        arguments);
}

void TableRequestResponse::handleWorkspacePairing(const PendingExchangeQueue::Pairing &pairing,
                                                  const DumpArguments &arguments)
{
    if (pairing.displaced)
        dispatchAddAndDump(pairing.displaced, QByteArray(), arguments);
    if (pairing.outcome == PendingExchangeQueue::Outcome::Ready)
        dispatchAddAndDump(pairing.exchange, pairing.responseBody, arguments);
}

void TableRequestResponse::dispatchAddAndDump(RequestResponse *exchange,
                                              const QByteArray &responseBody,
                                              const DumpArguments &arguments)
{
    if (!exchange)
        return;
    auto insert = [this, responseBody, arguments](RequestResponse *target) {
        AddAndDump(target, responseBody, arguments.toolVersion, arguments.caseId,
                   arguments.dumpFolder, arguments.dump, arguments.regexTable.data(),
                   arguments.fullText.data());
    };
    if (QThread::currentThread() == thread()) {
        insert(exchange);
        return;
    }
    QPointer<RequestResponse> guarded(exchange);
    const bool posted = QMetaObject::invokeMethod(
        this,
        [guarded, insert] {
            if (guarded)
                insert(guarded.data());
        },
        Qt::QueuedConnection);
    if (!posted && guarded)
        guarded->deleteLater();
}

void TableRequestResponse::AddAndDump(RequestResponse *exchange, const QByteArray &responseBody,
                                      const QString &toolVersion, const QString &caseId,
                                      const QString &dumpFolder, bool dump,
                                      TableRegex *regexTable, TableDocumentsFTS *fullText)
{
    QMutexLocker writer(&writeLock);
    if (!exchange)
        return;
    if (isStopped() || pending.isCancelled(keyOf(*exchange))) {
        exchange->deleteLater();
        return;
    }
    const int tabId = tabIdOf(*exchange);
    const InsertOutcome outcome =
        insertRow(exchange, pending.takeRequestData(keyOf(*exchange)), responseBody, tabId);
    // A row that was never written is not dumped either.
    if (dump && outcome != InsertOutcome::NotWritten)
        dumpResponse(dumpFolder, responseBody, regexTable, fullText, toolVersion, caseId,
                     exchange);
    else
        collectOrClear(exchange);
}

// Both lookups create their rows for new UIDs.
int TableRequestResponse::tabIdOf(const RequestResponse &exchange)
{
    if (!workspaceDatabase)
        return -1;
    const int resourceId = workspaceDatabase->getResourceId(exchange.resourceKey);
    const int tabId = workspaceDatabase->getTabId(exchange.tabKey, resourceId);
    if (tabId < 0)
        qWarning().noquote() << "RR exchange recorded without a tab" << "tab" << exchange.tabKey
                             << "url" << exchange.requestUrl().toString();
    return tabId;
}

void TableRequestResponse::dumpResponse(const QString &dumpFolder, const QByteArray &body,
                                        TableRegex *regexTable, TableDocumentsFTS *fullText,
                                        const QString &toolVersion, const QString &caseId,
                                        RequestResponse *exchange)
{
    QMutexLocker locker(&dumpLock);
    if (isStopped()) {
        if (exchange)
            exchange->deleteLater();
        return;
    }
    dumpFutures.erase(std::remove_if(dumpFutures.begin(), dumpFutures.end(),
                                     [](const QFuture<void> &f) { return f.isFinished(); }),
                      dumpFutures.end());
    if (!exchange)
        return;
    const QPointer<TableRequestResponse> table(this);
    const QPointer<RequestResponse> guarded(exchange);
    QFuture<void> started = ResponseDump::start(this, exchange, dumpFolder, body, regexTable,
                                                fullText, toolVersion, caseId);
    // However the dump ends, the exchange comes back to the table (or is released),
    // and a failure still reaches the waiting stop().
    dumpFutures.append(started.then(QtFuture::Launch::Sync, [table, guarded](QFuture<void> f) {
        if (table)
            table->collectOrClear(guarded.data());
        else if (guarded)
            guarded->deleteLater();
        f.waitForFinished();
    }));
}
