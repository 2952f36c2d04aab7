/*
 * Brings the RequestResponse table and the body store's schema up to date on an open connection,
 * then reports what is still lacking as a list of readable names. Creation comes first, then the
 * missing columns, then the primary key, then the body schema, and the checks run last. An empty
 * list means that the checks passed. Stores and workspaces share the steps, but a workspace adds
 * its own columns and is checked less closely.
 */
#include "requestresponseschema.h"

#include "database/bodystore/bodystoreschema.h"
#include "database/capturedtraffic/requestresponserow.h"
#include "firebird/dbutil.h"
#include "workspace/workspacedatabase.h"

#include <QList>
#include <QPair>
#include <QSqlQuery>

const QString RequestResponseSchema::TableName = QStringLiteral("RequestResponse");

void RequestResponseSchema::createOrMigrate(const QSqlDatabase &connection)
{
    createAndMigrate(connection, false);
}

void RequestResponseSchema::createOrMigrateWorkspace(const QSqlDatabase &connection)
{
    createAndMigrate(connection, true);
}

void RequestResponseSchema::createAndMigrate(const QSqlDatabase &connection, bool workspace)
{
    // Quoted names keep their mixed case in Firebird, so later statements and catalogue lookups
    // must spell them exactly so.
    QString create = QStringLiteral(
        "CREATE TABLE \"%1\" (\"ID\" INTEGER PRIMARY KEY, \"TimeStamp_UTC\" bigint, "
        "\"Request_Id\" bigint, \"Request_Raw_Headers\" BLOB SUB_TYPE 1, "
        "\"Request_Resource_Type_id\" INTEGER, \"Request_Navigation_Type_id\" INTEGER, "
        "\"Request_Request_Method\" BLOB SUB_TYPE 1, \"Request_Url\" BLOB SUB_TYPE 1, "
        "\"Request_First_Party_Url\" BLOB SUB_TYPE 1, \"Request_Initiator\" BLOB SUB_TYPE 1, "
        "\"Response_Raw_Headers\" BLOB SUB_TYPE 1, \"Response_Mime_Type\" BLOB SUB_TYPE 1, "
        "\"Response_Remote_Endpoint\" BLOB SUB_TYPE 1")
                         .arg(TableName);
    // Deleting a tab row deletes its exchanges too. Rows whose tab id is NULL refer to no tab and
    // are not touched by the cascade.
    if (workspace)
        create += QStringLiteral(", \"%1\" INTEGER,FOREIGN KEY(\"%1\") REFERENCES \"%2\"(\"%3\") "
                                 "ON DELETE CASCADE")
                      .arg(WorkspaceDatabase::DBField_TabID, WorkspaceDatabase::DBTable_Tab,
                           WorkspaceDatabase::DBField_ID);
    create += QLatin1Char(')');
    DBUtil::createTable(connection, TableName, create);
    // The columns of the first schema too, each on its own: a table whose creation
    // was cut short may lack any of them. Then those added later, in the order they came.
    QList<QPair<QString, QString>> migrated = {
        {QStringLiteral("TimeStamp_UTC"), QStringLiteral("bigint")},
        {QStringLiteral("Request_Id"), QStringLiteral("bigint")},
        {QStringLiteral("Request_Raw_Headers"), QStringLiteral("BLOB SUB_TYPE 1")},
        {QStringLiteral("Request_Request_Method"), QStringLiteral("BLOB SUB_TYPE 1")},
        {QStringLiteral("Request_Url"), QStringLiteral("BLOB SUB_TYPE 1")},
        {QStringLiteral("Request_First_Party_Url"), QStringLiteral("BLOB SUB_TYPE 1")},
        {QStringLiteral("Request_Initiator"), QStringLiteral("BLOB SUB_TYPE 1")},
        {QStringLiteral("Response_Raw_Headers"), QStringLiteral("BLOB SUB_TYPE 1")},
        {QStringLiteral("Response_Mime_Type"), QStringLiteral("BLOB SUB_TYPE 1")},
        {QStringLiteral("Response_Remote_Endpoint"), QStringLiteral("BLOB SUB_TYPE 1")},
        {QStringLiteral("Request_Navigation_Type_id"), QStringLiteral("INTEGER")},
        {QStringLiteral("Request_Resource_Type_id"), QStringLiteral("INTEGER")},
        {QStringLiteral("Response_Data"), QStringLiteral("BLOB SUB_TYPE 0")},
        {QStringLiteral("Response_Data_Length"), QStringLiteral("bigint")},
        {QStringLiteral("Request_Data"), QStringLiteral("BLOB SUB_TYPE 0")},
        {QStringLiteral("Request_Data_Length"), QStringLiteral("bigint")},
        {QStringLiteral("Request_Time"), QStringLiteral("bigint")},
        {QStringLiteral("Response_Time"), QStringLiteral("bigint")},
        {QStringLiteral("Capture_Id"), QStringLiteral("VARCHAR(128)")},
        {QStringLiteral("Redirect_Index"), QStringLiteral("BIGINT")}};
    // These two columns are written by workspaceValues only; an acquisition store does not have
    // them.
    if (workspace)
        migrated += {{QStringLiteral("Target"), QStringLiteral("BLOB SUB_TYPE 1")},
                     {WorkspaceDatabase::DBField_UID, QStringLiteral("VARCHAR(38)")}};
    // One statement per column, so a table that already has some of them receives just the others.
    for (const auto &column : migrated)
        DBUtil::addColumnIfMissing(connection, TableName, column.first,
                                   QStringLiteral("ALTER TABLE \"%1\" ADD \"%2\" %3")
                                       .arg(TableName, column.first, column.second));
    // Comes after the columns and covers a table that exists without its key.
    DBUtil::addPrimaryKeyIfMissing(connection, TableName, WorkspaceDatabase::DBField_ID);
}

QStringList RequestResponseSchema::completeStore(QSqlDatabase &connection)
{
    createOrMigrate(connection);
    QString error;
    // The check still runs after a failed migration, so the list names the gaps as well as the
    // error. The error is appended even when its text is empty, so a failure cannot look like a
    // complete schema.
    if (!BodyStoreSchema(connection).migrate(&error))
        return missingObjects(connection) << error;
    return missingObjects(connection);
}

// Checks that the table exists and that the body schema validates, but unlike completeStore not
// the row table's columns, sequence or key indices.
QStringList RequestResponseSchema::completeWorkspace(QSqlDatabase &connection)
{
    createOrMigrateWorkspace(connection);
    BodyStoreSchema catalogue(connection);
    QStringList missing;
    QString error;
    // A failure does not end the method; the checks below add their findings to the same list.
    if (!catalogue.migrate(&error))
        missing << error;
    if (!catalogue.tableExists(TableName))
        missing << QStringLiteral("table ") + TableName;
    if (!catalogue.validate())
        missing << QStringLiteral("normalized RR body schema");
    return missing;
}

QStringList RequestResponseSchema::missingObjects(QSqlDatabase &connection)
{
    QStringList missing = missingRowObjects(connection) + brokenKeyIndices(connection);
    if (!BodyStoreSchema(connection).validate())
        missing << QStringLiteral("normalized RR body schema");
    return missing;
}

QStringList RequestResponseSchema::missingRowObjects(QSqlDatabase &connection)
{
    BodyStoreSchema catalogue(connection);
    // The insert statement names the sequence without quotes, so Firebird stores and finds it in
    // upper case: RequestResponse_seq becomes REQUESTRESPONSE_SEQ. The catalogue lookup needs that
    // folded form, while the quoted table name keeps its case.
    const QString sequence = TableName.toUpper() + QStringLiteral("_SEQ");
    QStringList missing;
    if (!catalogue.sequenceExists(sequence))
        missing << QStringLiteral("sequence ") + sequence;
    // Without the table each column and the key would be reported as well, so the list ends here,
    // with the sequence in it if that is missing too.
    if (!catalogue.tableExists(TableName))
        return missing << QStringLiteral("table ") + TableName;
    // Uses the same list the inserts are built from, so a column that is written but was never
    // migrated shows up as missing.
    const QStringList columns =
        QStringList{WorkspaceDatabase::DBField_ID} + RequestResponseRow::acquisitionColumns();
    for (const QString &column : columns) {
        if (!catalogue.columnExists(TableName, column))
            missing << QStringLiteral("column %1.%2").arg(TableName, column);
    }
    QSqlQuery query(connection);
    // Firebird pads names in its system tables with blanks, hence the TRIM.
    query.prepare(QStringLiteral("SELECT 1 FROM RDB$RELATION_CONSTRAINTS WHERE "
                                 "TRIM(RDB$RELATION_NAME) = ? AND "
                                 "TRIM(RDB$CONSTRAINT_TYPE) = 'PRIMARY KEY'"));
    query.addBindValue(TableName);
    // A query that fails counts as a missing key, the same as one without a row.
    if (!query.exec() || !query.next())
        missing << QStringLiteral("primary key of ") + TableName;
    return missing;
}

// A key whose index a killed commit never finished is not enforced and blocks
// the statements that would make it again.
QStringList RequestResponseSchema::brokenKeyIndices(const QSqlDatabase &connection)
{
    QSqlQuery query(connection);
    // The left join keeps constraints whose index has no catalogue row at all. The inactive flag
    // may be NULL, which COALESCE reads as 0, meaning active; any other value marks the index as
    // broken. The query names no table, so it covers the keys of the whole database, those of the
    // body store included. If it fails, one entry is returned, since an empty list would mean that
    // the keys are intact.
    if (!query.exec(QStringLiteral(
            "SELECT TRIM(c.RDB$CONSTRAINT_NAME) FROM RDB$RELATION_CONSTRAINTS c "
            "LEFT JOIN RDB$INDICES i ON i.RDB$INDEX_NAME = c.RDB$INDEX_NAME "
            "WHERE c.RDB$CONSTRAINT_TYPE IN ('PRIMARY KEY', 'UNIQUE', 'FOREIGN KEY') "
            "AND (i.RDB$INDEX_NAME IS NULL OR COALESCE(i.RDB$INDEX_INACTIVE, 0) <> 0)")))
        return {QStringLiteral("key constraints (catalogue unreadable)")};
    QStringList broken;
    while (query.next())
        broken << QStringLiteral("index of constraint ") + query.value(0).toString();
    return broken;
}
