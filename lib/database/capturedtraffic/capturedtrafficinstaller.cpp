/*
 * Adapts TableRequestResponse to the CapturedTrafficAccess interface and registers the one adapter
 * object during static initialisation, so the workspace layer can work with a table it holds only
 * as a QObject. The calls that take a table cast it back first. When the cast fails, as it does
 * for null or another type, stop does nothing and the others return an empty result.
 */
#include "database/capturedtraffic/requestresponseschema.h"
#include "database/capturedtraffic/tablerequestresponse.h"
#include "workspace/capturedtrafficaccess.h"
#include "workspace/workspacedatabase.h"

// The captured-traffic table as the workspace layer below reaches it.

namespace {

TableRequestResponse *tableOf(QObject *table)
{
    return qobject_cast<TableRequestResponse *>(table);
}

class TrafficTableAccess : public CapturedTrafficAccess
{
public:
    QStringList completeWorkspaceSchema(const QSqlDatabase &connection) const override
    {
        // completeWorkspace takes a non-const reference; this copy is a second handle to the same
        // connection, not a new connection.
        QSqlDatabase workspace = connection;
        return RequestResponseSchema::completeWorkspace(workspace);
    }

    QObject *createTable(Alerts *alerts, WorkspaceDatabase *workspace) const override
    {
        return new TableRequestResponse(alerts, workspace);
    }

    void stop(QObject *table) const override
    {
        if (TableRequestResponse *traffic = tableOf(table))
            traffic->stop();
    }

    SqlQueryWrapper rowQuery(QObject *table) const override
    {
        TableRequestResponse *traffic = tableOf(table);
        return traffic ? traffic->getQuery() : SqlQueryWrapper(QSqlDatabase());
    }

    SqlQueryWrapper addressRows(QObject *table, const QString &url) const override
    {
        TableRequestResponse *traffic = tableOf(table);
        return traffic ? traffic->getUrlQuery(url) : SqlQueryWrapper(QSqlDatabase());
    }

    QByteArray responseBody(QObject *table, qint64 rowId) const override
    {
        TableRequestResponse *traffic = tableOf(table);
        return traffic ? traffic->responseDataOfRow(rowId) : QByteArray();
    }

    std::optional<qint64> linkedResponseBodySize(QObject *table, qint64 rowId) const override
    {
        TableRequestResponse *traffic = tableOf(table);
        if (!traffic)
            return std::nullopt;
        const RequestResponseBodyStore::PreviewResult preview =
            traffic->previewLinkedRequestResponseBody(
                rowId, RequestResponseBodyStore::Direction::Response, 0);
        // A legacy preview is answered like a failed one, so nullopt means that no linked size is
        // known, while 0 remains a real size.
        if (preview.code != RequestResponseBodyStore::ErrorCode::Ok || preview.legacy)
            return std::nullopt;
        return preview.info.capturedSize;
    }
};

const TrafficTableAccess access;
// The comma expression lets the call initialise a constant. It must stay below access, since
// objects in one source file are constructed in order of declaration.
[[maybe_unused]] const bool accessInstalled = (CapturedTrafficAccess::install(&access), true);

} // namespace
