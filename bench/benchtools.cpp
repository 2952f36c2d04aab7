#include "benchtools.h"

#include <QDirIterator>
#include <QProcess>
#include <QStorageInfo>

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

bool hasRoom(const QString &folder, qint64 neededMiB)
{
    const qint64 available = QStorageInfo(folder).bytesAvailable() / 1048576;
    if (available >= neededMiB)
        return true;
    out() << "needs " << neededMiB << " MiB free on the volume of " << folder << ", has "
          << available << " MiB\n";
    return false;
}
