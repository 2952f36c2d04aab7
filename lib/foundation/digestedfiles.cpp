/*
 * Hashes files ahead and keeps each digest with the size and modification time seen around the
 * read. Lookups go through current(), which compares those two with the file as it is now. For an
 * unknown or changed path, of() reads the file again, while takenCrc32() gives nothing.
 */
#include "foundation/digestedfiles.h"

#include <QFileInfo>

DigestedFiles DigestedFiles::ofFiles(const QStringList &paths)
{
    DigestedFiles digested;
    for (const QString &path : paths)
        digested.add(path);
    return digested;
}

FileDigests::Result DigestedFiles::add(const QString &path, FileDigests::Algorithms algorithms)
{
    // Looked at before the read, so that a write during it shows up against the second look below.
    const QFileInfo before(path);
    Taken taken{before.size(), before.lastModified(), FileDigests::ofFile(path, algorithms),
                algorithms.testFlag(FileDigests::Crc32)};
    const QFileInfo after(path);
    // A file still being written while it was read is digested again on use.
    if (taken.digests.ok && after.size() == taken.size && after.lastModified() == taken.modified)
        m_taken.insert(path, taken);
    return taken.digests;
}

void DigestedFiles::merge(const DigestedFiles &other)
{
    m_taken.insert(other.m_taken);
}

const DigestedFiles::Taken *DigestedFiles::current(const QString &path) const
{
    const auto found = m_taken.constFind(path);
    if (found == m_taken.cend())
        return nullptr;
    // A file deleted since then has no valid time, so its digest is not used.
    const QFileInfo now(path);
    return now.size() == found->size && now.lastModified() == found->modified ? &*found
                                                                              : nullptr;
}

FileDigests::Result DigestedFiles::of(const QString &path) const
{
    const Taken *taken = current(path);
    return taken ? taken->digests : FileDigests::ofFile(path);
}

std::optional<quint32> DigestedFiles::takenCrc32(const QString &path) const
{
    const Taken *taken = current(path);
    if (!taken || !taken->hasCrc32)
        return std::nullopt;
    return taken->digests.crc32;
}
