#include "benchtools.h"

#include <QDirIterator>
#include <QFile>
#include <QProcess>
#include <QStorageInfo>

#include <algorithm>
#include <vector>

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

bool writeRandomFile(const QString &path, qint64 bytes, QRandomGenerator &generator)
{
    constexpr qint64 BlockBytes = 4 * 1024 * 1024;
    std::vector<quint32> block(size_t(BlockBytes / 4));
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    for (qint64 left = bytes; left > 0; left -= BlockBytes) {
        generator.fillRange(block.data(), qsizetype(block.size()));
        const qint64 size = std::min(left, BlockBytes);
        if (file.write(reinterpret_cast<const char *>(block.data()), size) != size)
            return false;
    }
    return true;
}

void warmPageCache(const QStringList &files)
{
    QByteArray block(4 * 1024 * 1024, Qt::Uninitialized);
    for (const QString &path : files) {
        QFile file(path);
        if (file.open(QIODevice::ReadOnly | QIODevice::Unbuffered)) {
            while (file.read(block.data(), block.size()) > 0) {
            }
        }
    }
}
