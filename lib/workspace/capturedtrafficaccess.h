#pragma once

#include "norvalib_global.h"

#include "foundation/sqlquerywrapper.h"

#include <QByteArray>
#include <QSqlDatabase>
#include <QString>
#include <QStringList>

#include <optional>

class Alerts;
class QObject;
class WorkspaceDatabase;

// What the workspace database and its tables use of the captured-traffic
// table, which lies in the database layer above this one and includes the
// workspace classes itself. That layer implements it and installs the
// implementation when the library loads; until then instance() is null.
// Each call takes the table as the object createTable() made.
class NORVALIB_EXPORT CapturedTrafficAccess
{
public:
    virtual ~CapturedTrafficAccess() = default;

    static const CapturedTrafficAccess *instance();
    static void install(const CapturedTrafficAccess *access);

    // Creates what a workspace file lacks of the table and its body tables (the
    // identifier tables must be there); what is still missing.
    virtual QStringList completeWorkspaceSchema(const QSqlDatabase &connection) const = 0;
    // The workspace form of the table, a child of the workspace database.
    virtual QObject *createTable(Alerts *alerts, WorkspaceDatabase *workspace) const = 0;
    // Ends its background work: queued rows are written first.
    virtual void stop(QObject *table) const = 0;
    // A prepared query of the row of one UID; the caller binds the UID.
    virtual SqlQueryWrapper rowQuery(QObject *table) const = 0;
    // The executed query of every row of exactly that address, oldest first.
    virtual SqlQueryWrapper addressRows(QObject *table, const QString &url) const = 0;
    // The response body of the row with that ID: the linked body of the chunked
    // store, else the row's own column; empty when there is none.
    virtual QByteArray responseBody(QObject *table, qint64 rowId) const = 0;
    // The size of the response body that the row with that ID links in the
    // chunked store, without reading it; none for a body in the row's own column
    // or when the store cannot tell.
    virtual std::optional<qint64> linkedResponseBodySize(QObject *table, qint64 rowId) const = 0;
};
