/*
 * Runs SQL scripts through the isql-fb tool and uses it to create the fixture's database. The
 * constructor calls createDatabase(), which assembles one script and passes it to runIsql(); both
 * are static and work without a fixture object.
 */
#include "embeddedfirebird.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QTemporaryFile>

EmbeddedFirebird::EmbeddedFirebird(const QString &fileName)
{
    if (!m_dir.isValid()) {
        m_error = m_dir.errorString();
        return;
    }
    m_path = QDir(m_dir.path()).filePath(fileName);
    // The tool's output lands in m_error on success as well, so m_valid tells the outcome, not an
    // empty error string.
    m_valid = createDatabase(m_path, QString(), QProcessEnvironment::systemEnvironment(),
                             &m_error);
}

bool EmbeddedFirebird::runIsql(const QString &script, const QProcessEnvironment &environment,
                               QString *output)
{
    QTemporaryFile file(QDir::tempPath() + QStringLiteral("/isql-XXXXXX.sql"));
    // The tool opens the script by name, so the text must be flushed out of the buffer before it
    // starts.
    if (!file.open() || file.write(script.toUtf8()) < 0 || !file.flush()) {
        if (output)
            *output = file.errorString();
        return false;
    }
    QProcess isql;
    isql.setProcessEnvironment(environment);
    isql.setProcessChannelMode(QProcess::MergedChannels);
    isql.start(QStringLiteral("isql-fb"),
               {QStringLiteral("-q"), QStringLiteral("-b"), QStringLiteral("-i"),
                file.fileName()});
    // After a time-out the process is still running. isql is destroyed before file, so it is
    // killed before its script is removed.
    const bool finished = isql.waitForFinished(60000);
    const bool succeeded = finished && isql.exitStatus() == QProcess::NormalExit
                           && isql.exitCode() == 0;
    // The process's error text is "Unknown error" when there is none: only a
    // failure adds it, so that the output holds the tool's own lines alone.
    if (output)
        *output = QString::fromLocal8Bit(isql.readAll())
                  + (succeeded ? QString() : isql.errorString());
    return succeeded;
}

bool EmbeddedFirebird::createDatabase(const QString &path, const QString &extraSql,
                                      const QProcessEnvironment &environment, QString *output)
{
    // Both values go in with one arg() call, so a %1 inside extraSql is left as it is.
    const QString script = QStringLiteral("SET SQL DIALECT 3;\nCREATE DATABASE '%1' USER "
                                          "'SYSDBA' DEFAULT CHARACTER SET UTF8;\n%2\nCOMMIT;\n")
                               .arg(path, extraSql);
    return runIsql(script, environment, output) && QFileInfo::exists(path);
}
