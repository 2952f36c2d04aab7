#include "packagefiles.h"

#include <QDir>
#include <QFile>
#include <QSaveFile>

QByteArray readBoundedFile(const QString &path, qint64 maximum)
{
    const QFileInfo info(path);
    if (isLinkOrJunction(info) || !info.isFile() || !pathHasNoLinkedAncestor(info.absolutePath())
        || info.size() > maximum)
        return {};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return {};
    const QByteArray bytes = file.read(maximum + 1);
    if (bytes.size() > maximum || !file.atEnd())
        return {};
    return bytes;
}

bool writeFileAtomically(const QString &path, const QByteArray &bytes)
{
    if (isLinkOrJunction(QFileInfo(path)))
        return false;
    QSaveFile file(path);
    file.setDirectWriteFallback(false);
    if (!file.open(QIODevice::WriteOnly))
        return false;
    if (file.write(bytes) != bytes.size()) {
        file.cancelWriting();
        return false;
    }
    return file.commit();
}

bool isLinkOrJunction(const QFileInfo &info)
{
    return info.isSymLink();
}

bool pathHasNoLinkedAncestor(const QString &path)
{
    QFileInfo current(QDir::current().absoluteFilePath(path));
    while (!isLinkOrJunction(current) && (!current.exists() || current.isDir())) {
        const QFileInfo parent(current.absolutePath());
        if (parent.absoluteFilePath() == current.absoluteFilePath())
            return true;
        current = parent;
    }
    return false;
}
