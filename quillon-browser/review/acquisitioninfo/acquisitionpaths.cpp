/*
 * Brings paths into one comparable form, tests whether one lies within another and reads a
 * volume's free space.
 */
#include "acquisitionpaths.h"

#include <QFileInfo>
#include <QStorageInfo>

QString AcquisitionPaths::normalized(const QString &path)
{
    return QDir::cleanPath(QDir::fromNativeSeparators(QFileInfo(path).absoluteFilePath()));
}

QString AcquisitionPaths::resolved(const QString &path)
{
    const QString canonical = QFileInfo(path).canonicalFilePath();
    return canonical.isEmpty() ? QString()
                               : QDir::cleanPath(QDir::fromNativeSeparators(canonical));
}

// Compares text only, so both paths must already be in the same form, normalized or resolved.
bool AcquisitionPaths::liesWithin(const QString &path, const QString &folder)
{
    if (path.isEmpty() || folder.isEmpty())
        return false;
    if (path == folder)
        return true;
    // The closing slash keeps "/data/a10" out of "/data/a1"; the root "/" already has one.
    return path.startsWith(folder.endsWith(QLatin1Char('/')) ? folder : folder + QLatin1Char('/'));
}

qint64 AcquisitionPaths::availableBytes(const QString &root)
{
    QStorageInfo volume(root);
    volume.refresh();
    if (!volume.isValid() || !volume.isReady())
        return 0;
    return qMax<qint64>(volume.bytesAvailable(), 0);
}
