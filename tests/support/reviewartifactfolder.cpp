/*
 * Holds changed copies of artifacts in a temporary folder and tells whether their originals stayed
 * the same. Call keepDigests() before the work under test and changedOriginals() after it.
 */
#include "reviewartifactfolder.h"

#include "reviewartifactcopy.h"
#include "testfiles.h"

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
    // Merges into the digests already kept; a path given again takes its new digest as the
    // reference.
    m_digests.insert(toolDigests(QStringLiteral("sha256sum"), {}, originals));
}

bool ReviewArtifactFolder::keepsDigests() const
{
    return !m_digests.isEmpty();
}

QStringList ReviewArtifactFolder::changedOriginals() const
{
    const QHash<QString, QString> now =
        toolDigests(QStringLiteral("sha256sum"), {}, m_digests.keys());
    QStringList changed;
    for (auto digest = m_digests.cbegin(); digest != m_digests.cend(); ++digest) {
        // A path missing from the new digests reads as an empty string, so it counts as changed.
        if (now.value(digest.key()) != digest.value())
            changed.append(digest.key());
    }
    return changed;
}
