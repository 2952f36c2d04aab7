#include "packaging/fileidentity.h"

#include <QDir>
#include <QFileDevice>

namespace {

// A copy read from disk now: the caller's QFileInfo may hold a stale cache.
QFileInfo fresh(const QFileInfo &file)
{
    QFileInfo info(file);
    info.refresh();
    return info;
}

bool isRegular(const QFileInfo &info)
{
    return info.isFile() && !info.isSymLink();
}

QString cleanAbsolutePath(const QFileInfo &info)
{
    return QDir::cleanPath(info.absoluteFilePath());
}

} // namespace

FileIdentity captureFileIdentity(const QFileInfo &file)
{
    const QFileInfo info = fresh(file);
    FileIdentity identity;
    const QString canonical = info.canonicalFilePath();
    if (!isRegular(info) || info.size() < 1 || canonical.isEmpty())
        return identity;
    identity.absolutePath = cleanAbsolutePath(info);
    identity.canonicalPath = canonical;
    identity.size = info.size();
    identity.modified = info.fileTime(QFileDevice::FileModificationTime);
    identity.metadataChanged = info.fileTime(QFileDevice::FileMetadataChangeTime);
    identity.birth = info.fileTime(QFileDevice::FileBirthTime);
    identity.valid = true;
    return identity;
}

bool sameFileIdentity(const QFileInfo &file, const FileIdentity &identity)
{
    if (!identity.valid)
        return false;
    const QFileInfo info = fresh(file);
    // Paths compare case-sensitively: these file systems tell such names apart.
    return isRegular(info) && cleanAbsolutePath(info) == identity.absolutePath
           && info.canonicalFilePath() == identity.canonicalPath
           && info.size() == identity.size
           && info.fileTime(QFileDevice::FileModificationTime) == identity.modified
           && info.fileTime(QFileDevice::FileMetadataChangeTime) == identity.metadataChanged
           && info.fileTime(QFileDevice::FileBirthTime) == identity.birth;
}

FileDigests::Result computeArchiveDigests(const QString &path)
{
    FileDigests::Result digests = FileDigests::ofFile(path);
    if (digests.ok
        && (digests.md5.isEmpty() || digests.sha3_256.isEmpty() || digests.sha2_256.isEmpty())) {
        digests = FileDigests::Result();
        digests.error = QStringLiteral("a digest of %1 came out empty").arg(path);
    }
    return digests;
}

bool tokenMatchesArchive(const Acquisition::ArchiveValidationToken &token,
                         const QFileInfo &file)
{
    if (!token.valid || token.md5.isEmpty() || token.sha3_256.isEmpty()
        || token.sha2_256.isEmpty())
        return false;
    FileIdentity identity;
    identity.absolutePath = token.absolutePath;
    identity.canonicalPath = token.canonicalPath;
    identity.size = token.size;
    identity.modified = token.modified;
    identity.metadataChanged = token.metadataChanged;
    identity.birth = token.birth;
    identity.valid = true;
    return sameFileIdentity(file, identity);
}
