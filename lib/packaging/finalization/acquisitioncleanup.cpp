#include "packaging/finalization/acquisitioncleanup.h"

#include "packaging/packagingfiles.h"

#include <QDebug>
#include <QFile>
#include <QFileInfo>
#include <QStringList>

namespace {

const QDir::Filters everyEntry =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool isLink(const QFileInfo &info)
{
    return info.isSymLink() || info.isJunction();
}

} // namespace

bool cleanupPathPresent(const QString &path)
{
    const QFileInfo info(path);
    return info.exists() || info.isSymLink();
}

void removeEmptyDirectories(const QDir &root, const QString &subPath, const CleanupKeep &keep)
{
    const QString start = subPath.isEmpty() ? root.absolutePath() : root.filePath(subPath);
    const QFileInfo startInfo(start);
    if (!startInfo.isDir() || isLink(startInfo))
        return;
    const QFileInfoList folders = QDir(start).entryInfoList(
        QDir::Dirs | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot);
    for (const QFileInfo &folder : folders) {
        const QString path = folder.absoluteFilePath();
        const QString relative = QDir::fromNativeSeparators(root.relativeFilePath(path));
        if (keep && keep(relative))
            continue;
        if (isLink(folder)) {
            qWarning() << "Acquisition cleanup preserved linked directory" << path;
            continue;
        }
        removeEmptyDirectories(root, relative, keep);
        if (QDir(path).isEmpty(everyEntry) && !QDir().rmdir(path))
            qWarning() << "Acquisition cleanup could not remove empty directory" << path;
    }
}

void removeNetworkArtifacts(const QString &path, const CleanupKeep &keepFile)
{
    const QFileInfo info(path);
    if (!cleanupPathPresent(path))
        return;
    if (!info.isDir() || isLink(info)) {
        qWarning() << "Acquisition cleanup preserved unsafe linked path" << path;
        return;
    }
    QStringList files;
    collectFiles(QDir(path), QString(), true, PackagingSkip(), files);
    for (const QString &file : files) {
        if (keepFile && keepFile(file))
            continue;
        if (!QFile::remove(file))
            qWarning() << "Acquisition cleanup could not remove archived network artifact" << file;
    }
    removeEmptyDirectories(QDir(path), QString(), CleanupKeep());
    if (QDir(path).isEmpty(everyEntry) && !QDir().rmdir(path))
        qWarning() << "Acquisition cleanup could not remove empty network artifact directory"
                   << path;
}
