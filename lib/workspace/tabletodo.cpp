#include "workspace/tabletodo.h"

#include "foundation/objectbase.h"

const QString TableToDo::DBTable = QStringLiteral("ToDo");
const QString TableToDo::DBField_IsDone = QStringLiteral("IsDone");

namespace {

const QString ClassName = QStringLiteral("TableToDo");

} // namespace

TableToDo::TableToDo(QObject *parent)
    : WorkspaceListTable({ClassName, DBTable, DBField_IsDone, FirstColumn::DoneFlag,
                          Placement::Append, QStringLiteral("TableToDo::TableToDo"),
                          QStringLiteral("TableToDo::TableToDo"), QString(), QString(), true},
                         &TableToDo::createSchema, parent)
{
}

void TableToDo::createSchema(const QSqlDatabase &connection)
{
    createListTable(connection, DBTable, DBField_IsDone, QStringLiteral("INTEGER"));
}

void TableToDo::add(bool checked, const QString &name)
{
    insert(checked ? 1 : 0, name);
}

void TableToDo::updateName(const QVariant &entry, const QString &name)
{
    updateEntryName(entry, name);
}

void TableToDo::updateChecked(const QVariant &entry, bool checked)
{
    if (ObjectBase *object = updateEntryField(entry, QStringLiteral("TableToDo::updateChecked"),
                                              DBField_IsDone,
                                              checked ? QStringLiteral("1") : QStringLiteral("0")))
        object->setChecked(checked);
}
