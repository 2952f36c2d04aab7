#include "workspace/tablehistorysimple.h"

#include <QDateTime>

const QString TableHistorySimple::DBTable = QStringLiteral("History");
const QString TableHistorySimple::DBField_TimeStamp = QStringLiteral("TimeStamp");

namespace {

const QString ClassName = QStringLiteral("TableHistorySimple");

} // namespace

TableHistorySimple::TableHistorySimple(QObject *parent)
    : WorkspaceListTable({ClassName, DBTable, DBField_TimeStamp, FirstColumn::TimeStamp,
                          Placement::Prepend, ClassName, ClassName,
                          QStringLiteral("TableHistorySimple::Add"),
                          QStringLiteral("TableHistorySimple::remove"), false},
                         &TableHistorySimple::createSchema, parent)
{
}

void TableHistorySimple::createSchema(const QSqlDatabase &connection)
{
    createListTable(connection, DBTable, DBField_TimeStamp, QStringLiteral("bigint"));
}

void TableHistorySimple::add(const QString &name)
{
    insert(QDateTime::currentMSecsSinceEpoch(), name);
}
