/*
 * Ties a file on disk to its evidence id and type and to a FileInfo that carries its digests. Both
 * constructors end in the second one, which works from digests handed to it; the first takes them
 * from the file beforehand. The setters replace one member each, so a new path leaves the relative
 * path and the FileInfo as they were.
 */
#include "database/evidencefile.h"

#include "database/evidence.h"
#include "foundation/uniquestamp.h"
#include "session/fileinfo.h"
#include "session/hashinfo.h"

EvidenceFile::EvidenceFile(const QString &path, const QString &root,
                           const Enums::EvidenceType &type, const QString &id, QObject *parent)
    : EvidenceFile(path, root, type, id, FileDigests::ofFile(path), parent)
{
}

EvidenceFile::EvidenceFile(const QString &path, const QString &root,
                           const Enums::EvidenceType &type, const QString &id,
                           const FileDigests::Result &digests, QObject *parent)
    : QObject(parent)
    , evidenceId(id.isEmpty() ? UniqueStamp::ForFileName(Evidence::Prefix) : id)
    , evidenceType(type)
    , m_path(path)
    , m_relativePath(QString(path).remove(root))
    , m_fileSystemInfo(path)
{
    // Built in the body because m_fileSystemInfo is declared after m_fileInfo and is therefore
    // initialised later.
    m_fileInfo = new FileInfo(m_fileSystemInfo, this, true);
    m_fileInfo->hashInfo()->load(digests);
}

QString EvidenceFile::Path() const
{
    return m_path;
}

QString EvidenceFile::RelativePath() const
{
    return m_relativePath;
}

void EvidenceFile::SetPath(const QString &path)
{
    m_path = path;
}

void EvidenceFile::SetRelativePath(const QString &relativePath)
{
    m_relativePath = relativePath;
}

QString EvidenceFile::FileName() const
{
    return QFileInfo(m_path).fileName();
}

QString EvidenceFile::FileNameWithoutExtension() const
{
    return QFileInfo(m_path).baseName();
}

FileInfo *EvidenceFile::fileInfo() const
{
    return m_fileInfo;
}

void EvidenceFile::setFileInfo(FileInfo *fileInfo)
{
    m_fileInfo = fileInfo;
}
