#include "benchtools.h"

#include <QDirIterator>
#include <QProcess>

QTextStream &out()
{
    static QTextStream stream(stdout);
    return stream;
}

bool runTool(const QString &program, const QStringList &arguments, const QString &folder)
{
    QProcess process;
    process.setWorkingDirectory(folder);
    process.setStandardOutputFile(QProcess::nullDevice());
    process.start(program, arguments);
    return process.waitForFinished(-1) && process.exitStatus() == QProcess::NormalExit
           && process.exitCode() == 0;
}

QStringList filesBelow(const QString &folder, QDir::Filters extra)
{
    QStringList files;
    QDirIterator entries(folder, QDir::Files | extra, QDirIterator::Subdirectories);
    while (entries.hasNext())
        files << entries.next();
    return files;
}
