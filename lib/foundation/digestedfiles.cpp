#include "foundation/digestedfiles.h"

#include <QFileInfo>

DigestedFiles DigestedFiles::ofFiles(const QStringList &paths)
{
    DigestedFiles digested;
    for (const QString &path : paths)
        digested.add(path);
    return digested;
}

void DigestedFiles::add(const QString &path)
{
    const QFileInfo before(path);
    Taken taken{before.size(), before.lastModified(), FileDigests::ofFile(path)};
    const QFileInfo after(path);
    // A file still being written while it was read is digested again on use.
    if (taken.digests.ok && after.size() == taken.size && after.lastModified() == taken.modified)
        m_taken.insert(path, taken);
}

FileDigests::Result DigestedFiles::of(const QString &path) const
{
    const auto found = m_taken.constFind(path);
    if (found != m_taken.cend()) {
        const QFileInfo now(path);
        if (now.size() == found->size && now.lastModified() == found->modified)
            return found->digests;
    }
    return FileDigests::ofFile(path);
}
