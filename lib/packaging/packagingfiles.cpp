#include "packaging/packagingfiles.h"

#include <QDebug>
#include <QFileInfo>

namespace {

const QString temporaryDomain = QStringLiteral("temp/domain");

} // namespace

bool isTemporaryDomainPath(const QString &relativePath)
{
    QString path = relativePath;
    path.replace(QLatin1Char('\\'), QLatin1Char('/'));
    path = QDir::cleanPath(path);
    return path.compare(temporaryDomain, Qt::CaseInsensitive) == 0
           || path.startsWith(temporaryDomain + QLatin1Char('/'), Qt::CaseInsensitive);
}

void collectFiles(const QDir &root, const QString &subPath, bool recursive,
                  const PackagingSkip &skip, QStringList &out)
{
    const QString start = subPath.isEmpty() ? root.absolutePath() : root.absoluteFilePath(subPath);
    const QFileInfo folder(start);
    if (!folder.exists() || !folder.isDir())
        return;
    if (folder.isSymLink()) {
        qWarning() << "Skipping linked directory during acquisition traversal" << start;
        return;
    }
    const QFileInfoList entries =
        QDir(start).entryInfoList(QDir::Dirs | QDir::Files | QDir::Hidden | QDir::System
                                      | QDir::NoDotAndDotDot,
                                  QDir::Name | QDir::DirsFirst);
    for (const QFileInfo &entry : entries) {
        const QString relative = QDir::fromNativeSeparators(
            root.relativeFilePath(entry.absoluteFilePath()));
        if (skip && skip(relative))
            continue;
        if (entry.isSymLink())
            qWarning() << "Skipping linked acquisition entry" << entry.absoluteFilePath();
        else if (entry.isDir() && recursive)
            collectFiles(root, relative, recursive, skip, out);
        else if (entry.isFile())
            out.append(entry.absoluteFilePath());
    }
}
