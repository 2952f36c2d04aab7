/*
 * Returns the fallback name unless it is empty, else the path's last component.
 */
#include "custody/eventlist/downloadedfiledisplayname.h"

#include <QFileInfo>

QString downloadedFileDisplayName(const QString &path, const QString &fallbackName)
{
    if (!fallbackName.isEmpty())
        return fallbackName;
    return QFileInfo(path).fileName();
}
