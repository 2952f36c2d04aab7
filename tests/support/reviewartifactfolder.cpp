#include "reviewartifactfolder.h"

#include "reviewartifactcopy.h"

bool ReviewArtifactFolder::isValid() const
{
    return m_dir.isValid();
}

QString ReviewArtifactFolder::path() const
{
    return m_dir.path();
}

QString ReviewArtifactFolder::filePath(const QString &name) const
{
    return m_dir.filePath(name);
}

QString ReviewArtifactFolder::copy(const QString &source, const QString &name,
                                   const QString &statements) const
{
    const QString target = m_dir.filePath(name);
    return ReviewArtifactCopy::make(source, target, statements) ? target : QString();
}

void ReviewArtifactFolder::keepDigests(const QStringList &originals)
{
    for (const QString &original : originals)
        m_digests.insert(original, ReviewArtifactCopy::sha256(original));
}

QStringList ReviewArtifactFolder::changedOriginals() const
{
    QStringList changed;
    for (auto digest = m_digests.cbegin(); digest != m_digests.cend(); ++digest) {
        if (ReviewArtifactCopy::sha256(digest.key()) != digest.value())
            changed.append(digest.key());
    }
    return changed;
}
