#include "workspace/tablediary.h"

#include <QDateTime>

const QString TableDiary::DBTable = QStringLiteral("Diary");
const QString TableDiary::DBField_TimeStamp = QStringLiteral("TimeStamp");

namespace {

const QString ClassName = QStringLiteral("TableDiary");

} // namespace

TableDiary::TableDiary(QObject *parent)
    : WorkspaceListTable({ClassName, DBTable, DBField_TimeStamp, FirstColumn::TimeStamp,
                          Placement::Append, QStringLiteral("TableDiary::TableDiary"), QString(),
                          QString(), QString(), false},
                         &TableDiary::createSchema, parent)
{
}

void TableDiary::createSchema(const QSqlDatabase &connection)
{
    createListTable(connection, DBTable, DBField_TimeStamp, QStringLiteral("bigint"));
}

void TableDiary::add(const QString &name)
{
    insert(QDateTime::currentMSecsSinceEpoch(), name);
}

void TableDiary::updateName(const QVariant &entry, const QString &name)
{
    updateEntryName(entry, name);
}
