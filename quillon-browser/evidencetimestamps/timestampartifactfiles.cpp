/*
 * Checks and removes timestamp files, testing for links separately because exists() and isFile()
 * look at a link's target.
 */
#include "timestampartifactfiles.h"

#include <QFile>
#include <QFileInfo>

bool isNonEmptyRegularFile(const QString &path)
{
    const QFileInfo file(path);
    return !file.isSymLink() && file.isFile() && file.size() > 0;
}

bool removeTimestampArtifact(const QString &path)
{
    const QFileInfo file(path);
    if (!file.exists() && !file.isSymLink())
        return true;
    return QFile::remove(path);
}
