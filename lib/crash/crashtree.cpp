/*
 * Walks folder trees by recursion, either to hash each file or to delete from the leaves upwards.
 * Both walks give up at the first entry they cannot accept and return false, which leaves hashes
 * already inserted or entries already deleted as they are.
 */
#include "crash/crashtree.h"

#include "crash/crashfiles.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>

namespace {

// Hidden and system entries count too; an entry left out here would escape the hashes and make
// rmdir() fail.
constexpr QDir::Filters everyEntry =
    QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot;

bool hashInto(const QString &folder, const QString &prefix, QJsonObject *hashes)
{
    const QFileInfoList entries = QDir(folder).entryInfoList(everyEntry);
    for (const QFileInfo &entry : entries) {
        // Tested before isDir(), which follows links and would lead the walk outside the tree.
        if (entry.isSymLink())
            return false;
        const QString key = prefix + entry.fileName();
        if (entry.isDir()) {
            if (!hashInto(entry.absoluteFilePath(), key + QLatin1Char('/'), hashes))
                return false;
            continue;
        }
        const QByteArray hash = CrashFiles::fileSha256Hex(entry.absoluteFilePath());
        if (hash.isEmpty())
            return false;
        hashes->insert(key, QString::fromLatin1(hash));
    }
    return true;
}

} // namespace

bool CrashTree::hashDirectoryTree(const QString &folder, QJsonObject *hashes)
{
    if (CrashFiles::isLink(folder) || !QFileInfo(folder).isDir())
        return false;
    return hashInto(folder, QString(), hashes);
}

bool CrashTree::removeTreeSafely(const QString &root, const QString &folder)
{
    const QFileInfo info(folder);
    // The root itself is refused, so only folders below it can be removed.
    if (!CrashFiles::isSafePathUnder(root, folder) || !info.isDir()
        || CrashFiles::samePath(root, folder))
        return false;
    const QFileInfoList entries = QDir(folder).entryInfoList(everyEntry);
    for (const QFileInfo &entry : entries) {
        const QString path = entry.absoluteFilePath();
        // Checked again for each entry, before the recursion or the removal touches it.
        if (!CrashFiles::isSafePathUnder(root, path))
            return false;
        const bool removed = entry.isDir() ? removeTreeSafely(root, path) : QFile::remove(path);
        if (!removed)
            return false;
    }
    return QDir().rmdir(folder);
}

void CrashTree::removeDirectoryIfEmpty(const QString &folder)
{
    const QFileInfo info(folder);
    if (info.isDir() && !info.isSymLink() && QDir(folder).isEmpty(everyEntry))
        QDir().rmdir(folder);
}
