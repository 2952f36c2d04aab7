#include "workspace/tableprofile.h"

#include "firebird/dbutil.h"
#include "workspace/workspacedatabase.h"

#include <QDebug>
#include <QSqlDatabase>

const QString TableProfile::DBTable_Profile = QStringLiteral("Profile");
const QString TableProfile::DBField_Gender = QStringLiteral("Gender");
const QString TableProfile::DBField_Race = QStringLiteral("Race");
const QString TableProfile::DBField_Birthday = QStringLiteral("Birthday");
const QString TableProfile::DBField_Street = QStringLiteral("Street");
const QString TableProfile::DBField_CityStateZip = QStringLiteral("CityStateZip");
const QString TableProfile::DBField_Mobile = QStringLiteral("Mobile");
const QString TableProfile::DBField_Telephone = QStringLiteral("Telephone");
const QString TableProfile::DBField_TimeZone = QStringLiteral("TimeZone");
const QString TableProfile::DBField_Other = QStringLiteral("Other");
const QString TableProfile::DBField_Surname = QStringLiteral("Surname");

namespace {

WorkspaceDatabase *openWorkspace(QObject *parent)
{
    auto *workspace = qobject_cast<WorkspaceDatabase *>(parent);
    if (workspace && workspace->db()->isOpen())
        return workspace;
    qCritical() << "TableProfile requires an open WorkspaceDatabase parent";
    return nullptr;
}

} // namespace

TableProfile::TableProfile(QObject *parent)
    : QObject(parent)
    , m_workspace(openWorkspace(parent))
    , m_row(m_workspace, QStringLiteral("TableProfile::TableProfile"), DBTable_Profile, columns(),
            WorkspaceDatabase::DBField_Name, QtCriticalMsg)
{
    if (!m_workspace)
        return;
    if (m_workspace->transaction(QStringLiteral("TableProfile::TableProfile"))) {
        createSchema(*m_workspace->db());
        m_workspace->transactionCommit();
    }
    const QStringList values = m_row.load();
    for (int field = 0; field < FieldCount; ++field)
        m_values[field] = values.value(field);
}

QStringList TableProfile::columns()
{
    return {DBField_Gender,       DBField_Race,
            DBField_Birthday,     DBField_Street,
            DBField_CityStateZip, DBField_Mobile,
            DBField_Telephone,    DBField_TimeZone,
            DBField_Other,        WorkspaceDatabase::DBField_Name,
            DBField_Surname};
}

void TableProfile::createSchema(const QSqlDatabase &connection)
{
    QString columnsDdl;
    for (const QString &column : columns())
        columnsDdl += QStringLiteral(", \"%1\" BLOB SUB_TYPE 1").arg(column);
    DBUtil::createTable(connection, DBTable_Profile,
                        QStringLiteral("CREATE TABLE \"%1\" (\"%2\" INTEGER PRIMARY KEY%3)")
                            .arg(DBTable_Profile, WorkspaceDatabase::DBField_ID, columnsDdl));
}

void TableProfile::setValue(Field field, const QString &value)
{
    using Signal = void (TableProfile::*)();
    static const std::array<Signal, FieldCount> changed = {
        &TableProfile::genderChanged,       &TableProfile::raceChanged,
        &TableProfile::birthdayChanged,     &TableProfile::streetChanged,
        &TableProfile::cityStateZipChanged, &TableProfile::mobileChanged,
        &TableProfile::telephoneChanged,    &TableProfile::timeZoneChanged,
        &TableProfile::otherChanged,        &TableProfile::nameChanged,
        &TableProfile::surnameChanged};
    if (value == m_values[field])
        return;
    m_values[field] = value;
    m_row.write(columns().at(field), value);
    emit(this->*changed[field])();
}
