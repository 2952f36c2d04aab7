#include "requestresponseschema.h"

#include "firebird/dbutil.h"
#include "workspace/workspacedatabase.h"

#include <QList>
#include <QPair>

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
    QString create = QStringLiteral(
        "CREATE TABLE \"%1\" (\"ID\" INTEGER PRIMARY KEY, \"TimeStamp_UTC\" bigint, "
        "\"Request_Id\" bigint, \"Request_Raw_Headers\" BLOB SUB_TYPE 1, "
        "\"Request_Resource_Type_id\" INTEGER, \"Request_Navigation_Type_id\" INTEGER, "
        "\"Request_Request_Method\" BLOB SUB_TYPE 1, \"Request_Url\" BLOB SUB_TYPE 1, "
        "\"Request_First_Party_Url\" BLOB SUB_TYPE 1, \"Request_Initiator\" BLOB SUB_TYPE 1, "
        "\"Response_Raw_Headers\" BLOB SUB_TYPE 1, \"Response_Mime_Type\" BLOB SUB_TYPE 1, "
        "\"Response_Remote_Endpoint\" BLOB SUB_TYPE 1")
                         .arg(TableName);
    if (workspace)
        create += QStringLiteral(", \"%1\" INTEGER,FOREIGN KEY(\"%1\") REFERENCES \"%2\"(\"%3\") "
                                 "ON DELETE CASCADE")
                      .arg(WorkspaceDatabase::DBField_TabID, WorkspaceDatabase::DBTable_Tab,
                           WorkspaceDatabase::DBField_ID);
    create += QLatin1Char(')');
    DBUtil::createTable(connection, TableName, create);
    // Columns added after the first schema, in the order they came.
    QList<QPair<QString, QString>> migrated = {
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
    if (workspace)
        migrated += {{QStringLiteral("Target"), QStringLiteral("BLOB SUB_TYPE 1")},
                     {WorkspaceDatabase::DBField_UID, QStringLiteral("VARCHAR(38)")}};
    for (const auto &column : migrated)
        DBUtil::addColumnIfMissing(connection, TableName, column.first,
                                   QStringLiteral("ALTER TABLE \"%1\" ADD \"%2\" %3")
                                       .arg(TableName, column.first, column.second));
}
