/*
 * Keeps one temporary folder and at most one open WorkspaceDatabase over a path in it. Opening and
 * closing only create and destroy that object, while the folder and its files last as long as the
 * fixture, so a reopened workspace finds what the session before it wrote. The SELECT helpers go
 * around the object and read the file through an isql-fb script.
 */
#include "firebirdworkspace.h"

#include "embeddedfirebird.h"

#include "workspace/workspacedatabase.h"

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

bool FirebirdWorkspace::open(TrelkDatabase *configuration, Alerts *alerts)
{
    // The old session must end first: the assignment below builds the new database before it
    // destroys the one held.
    close();
    m_database = std::make_unique<WorkspaceDatabase>(basePath(), configuration, alerts);
    return m_database->isValid();
}

void FirebirdWorkspace::close()
{
    m_database.reset();
}

bool FirebirdWorkspace::reopen(TrelkDatabase *configuration, Alerts *alerts)
{
    close();
    return open(configuration, alerts);
}

QStringList FirebirdWorkspace::isqlRows(const QString &select) const
{
    return isqlRowsOf(filePath(), select);
}

QStringList FirebirdWorkspace::isqlRowsOf(const QString &databasePath, const QString &select)
{
    // Both values go in with one arg call, so a "%1" inside the SELECT stays as written. The
    // script adds the semicolon itself.
    const QString script = QStringLiteral("CONNECT '%1' USER 'SYSDBA';\nSET HEADING OFF;\n%2;\n")
                               .arg(databasePath, select);
    QString output;
    if (!EmbeddedFirebird::runIsql(script, QProcessEnvironment::systemEnvironment(), &output))
        return {QStringLiteral("isql-fb failed: ") + output};
    QStringList rows;
    // Blank lines are dropped and the ends trimmed, so a row of nothing but blanks does not show
    // up in the result.
    for (const QString &line : output.split(QLatin1Char('\n'))) {
        const QString row = line.trimmed();
        if (!row.isEmpty())
            rows << row;
    }
    return rows;
}
