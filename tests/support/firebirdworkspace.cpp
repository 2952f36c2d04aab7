#include "firebirdworkspace.h"

#include "embeddedfirebird.h"

#include "firebird/firebirdruntime.h"
#include "workspace/workspacedatabase.h"

#include <QFile>
#include <QUuid>

FirebirdWorkspace::FirebirdWorkspace() = default;

FirebirdWorkspace::~FirebirdWorkspace()
{
    close();
}

QString FirebirdWorkspace::basePath() const
{
    return m_dir.filePath(QStringLiteral("workspace"));
}

QString FirebirdWorkspace::filePath() const
{
    return basePath() + QStringLiteral(".FDB");
}

bool FirebirdWorkspace::open()
{
    close();
    if (!QFile::exists(filePath())
        && !QFile::copy(FirebirdRuntime::seedDatabasePath(), filePath()))
        return false;
    QFile::setPermissions(filePath(), QFile::ReadOwner | QFile::WriteOwner);
    m_connectionName = QStringLiteral("FirebirdWorkspace_%1")
                           .arg(QUuid::createUuid().toString(QUuid::WithoutBraces));
    m_connection = FirebirdRuntime::addConnection(m_connectionName, filePath());
    if (!m_connection.open())
        return false;
    m_database = std::make_unique<WorkspaceDatabase>(m_connection);
    return true;
}

void FirebirdWorkspace::close()
{
    m_database.reset();
    if (m_connectionName.isEmpty())
        return;
    m_connection.close();
    m_connection = QSqlDatabase();
    QSqlDatabase::removeDatabase(m_connectionName);
    m_connectionName.clear();
}

bool FirebirdWorkspace::reopen()
{
    close();
    return open();
}

QStringList FirebirdWorkspace::isqlRows(const QString &select) const
{
    return isqlRowsOf(filePath(), select);
}

QStringList FirebirdWorkspace::isqlRowsOf(const QString &databasePath, const QString &select)
{
    const QString script = QStringLiteral("CONNECT '%1' USER 'SYSDBA';\nSET HEADING OFF;\n%2;\n")
                               .arg(databasePath, select);
    QString output;
    if (!EmbeddedFirebird::runIsql(script, QProcessEnvironment::systemEnvironment(), &output))
        return {QStringLiteral("isql-fb failed: ") + output};
    QStringList rows;
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QString row = line.trimmed();
        if (!row.isEmpty())
            rows << row;
    }
    return rows;
}
