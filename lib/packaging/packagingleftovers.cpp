#include "packaging/packagingleftovers.h"

#include "database/capturedtraffic/firebirdstorecreation.h"
#include "packaging/packagingfiles.h"
#include "session/actionaudit.h"

#include <QFileInfo>
#include <QRegularExpression>

namespace {

const QString origin = QStringLiteral("program");

enum class Leftover { None, SaveFile, NewFile, StoreStaging, StoreSetAside };

// Qt 6.4's save file writes into an unnamed file and names it "<target>.XXXXXX",
// six random ASCII letters, only for the instant it replaces an existing target;
// the system's targets all have a suffix. Letters all of one case (one name in
// 32) are kept, as is a real suffix such as ".backup".
bool isSaveFileTemporary(const QFileInfo &entry)
{
    static const QRegularExpression pattern(QRegularExpression::anchoredPattern(
        QStringLiteral("(.+\\..+)\\.(?=[A-Za-z]*[a-z])(?=[A-Za-z]*[A-Z])[A-Za-z]{6}")));
    const QRegularExpressionMatch match = pattern.match(entry.fileName());
    if (!match.hasMatch())
        return false;
    const QFileInfo target(entry.dir().filePath(match.captured(1)));
    return target.isFile() && !target.isSymLink();
}

Leftover leftoverKind(const QFileInfo &entry)
{
    static const QRegularExpression newFile(QRegularExpression::anchoredPattern(
        QStringLiteral(".+\\.creating-[0-9a-f]{8}-[0-9a-f]{4}-[0-9a-f]{4}-[0-9a-f]{4}"
                       "-[0-9a-f]{12}")));
    static const QRegularExpression storeStaging(
        QRegularExpression::anchoredPattern(QStringLiteral(".+\\.FDB\\.creating")));
    static const QRegularExpression storeSetAside(
        QRegularExpression::anchoredPattern(QStringLiteral(".+\\.FDB\\.unusable-\\d{8}-\\d{9}")));
    const QString name = entry.fileName();
    if (newFile.match(name).hasMatch())
        return Leftover::NewFile;
    if (storeStaging.match(name).hasMatch())
        return Leftover::StoreStaging;
    if (storeSetAside.match(name).hasMatch())
        return Leftover::StoreSetAside;
    return isSaveFileTemporary(entry) ? Leftover::SaveFile : Leftover::None;
}

void removeLeftover(const QFileInfo &entry)
{
    const QString path = entry.absoluteFilePath();
    switch (leftoverKind(entry)) {
    case Leftover::None:
        return;
    case Leftover::SaveFile:
        removeStorageArtifact(path, QStringLiteral("save_file_temporary_leftover"), false, origin);
        return;
    case Leftover::NewFile:
        removeStorageArtifact(path, QStringLiteral("new_file_temporary_leftover"), false, origin);
        return;
    case Leftover::StoreStaging:
        FirebirdStoreCreation::removeStaging(path.chopped(int(qstrlen(".creating"))));
        return;
    case Leftover::StoreSetAside:
        removeStorageArtifact(path, QStringLiteral("rr_store_set_aside_leftover"), false, origin);
        return;
    }
}

} // namespace

bool isPackagingLeftover(const QDir &root, const QString &relativePath)
{
    const QFileInfo entry(root.filePath(relativePath));
    return entry.isFile() && !entry.isSymLink() && leftoverKind(entry) != Leftover::None;
}

void removePackagingLeftovers(const QDir &root)
{
    QStringList files;
    collectFiles(root, QString(), true, isTemporaryDomainPath, files);
    for (const QString &file : files)
        removeLeftover(QFileInfo(file));
}
