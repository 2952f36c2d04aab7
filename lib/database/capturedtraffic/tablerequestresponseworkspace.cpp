#include "database/capturedtraffic/tablerequestresponse.h"

#include "database/capturedtraffic/requestresponseschema.h"
#include "database/requestresponse.h"
#include "workspace/tabledocumentsfts.h"
#include "workspace/tableregex.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QMutexLocker>
#include <QSqlError>

TableRequestResponse::TableRequestResponse(Alerts *alerts, QObject *parent)
    : QObject(parent)
    , m_workspaceForm(true)
    , m_workspace(parent, alerts)
{
    openWorkspace();
}

void TableRequestResponse::openWorkspace()
{
    QSqlDatabase *db = m_workspace.connection();
    if (!db || !db->isValid() || !db->isOpen()) {
        qCritical() << "TableRequestResponse requires a valid WorkspaceDatabase parent";
        m_pending.stop();
        return;
    }
    m_connection = QSqlDatabase::cloneDatabase(
        *db, QStringLiteral("ConnectionNameTableRequestResponse_%1")
                 .arg(QString::number(quintptr(this), 16)));
    if (!m_connection.open()) {
        qWarning() << "Failed to open cloned connection:" << m_connection.lastError().text();
        m_pending.stop();
        return;
    }
    m_textExtraction.create();
    RequestResponseSchema::createOrMigrateWorkspace(*db);
    createBodyStore(true);
}

bool TableRequestResponse::isStopped() const
{
    return m_pending.isStopped();
}

QString TableRequestResponse::parseText(const QByteArray &html)
{
    return isStopped() ? QString() : m_textExtraction.parseText(html);
}

Alerts *TableRequestResponse::alerts() const
{
    return m_workspace.alerts();
}

void TableRequestResponse::AddQuilnol(RequestResponse *exchange, const QString &toolVersion,
                                      const QString &caseId, const QString &dumpFolder,
                                      bool dump, TableRegex *regexTable,
                                      TableDocumentsFTS *fullText)
{
    if (!exchange)
        return;
    const DumpArguments arguments{toolVersion, caseId, dumpFolder, dump, regexTable, fullText};
    const PendingExchangeQueue::Pairing pairing =
        m_pending.addExchange(keyOf(*exchange), exchange);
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
        m_pending.addResponseBody(PendingKey{qint32(requestId), requestTime, responseTime}, body),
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
    runOnOwnerThread(exchange, [this, responseBody, arguments](RequestResponse *target) {
        AddAndDump(target, responseBody, arguments.toolVersion, arguments.caseId,
                   arguments.dumpFolder, arguments.dump, arguments.regexTable.data(),
                   arguments.fullText.data());
    });
}

void TableRequestResponse::AddAndDump(RequestResponse *exchange, const QByteArray &responseBody,
                                      const QString &toolVersion, const QString &caseId,
                                      const QString &dumpFolder, bool dump,
                                      TableRegex *regexTable, TableDocumentsFTS *fullText)
{
    QMutexLocker writer(&m_writeLock);
    if (!exchange)
        return;
    if (isStopped() || m_pending.isCancelled(keyOf(*exchange))) {
        exchange->deleteLater();
        return;
    }
    const int tabId = m_workspace.tabIdOf(*exchange);
    const InsertOutcome outcome =
        insertRow(exchange, m_pending.takeRequestData(keyOf(*exchange)), responseBody, tabId);
    // A row that was never written is not dumped either.
    if (dump && outcome != InsertOutcome::NotWritten)
        m_dumps.dumpResponse(dumpFolder, responseBody, regexTable, fullText, toolVersion,
                             caseId, exchange);
    else
        collectOrClear(exchange);
}
