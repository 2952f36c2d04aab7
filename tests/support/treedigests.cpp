/*
 * Walks a folder tree and describes each entry by one string, so that a test can take a map before
 * and after an action and compare the two.
 */
#include "treedigests.h"

#include <QCryptographicHash>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

QMap<QString, QString> treeDigests(const QString &folder)
{
    QMap<QString, QString> digests;
    QDirIterator it(folder, QDir::AllEntries | QDir::Hidden | QDir::System | QDir::NoDotAndDotDot,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        const QFileInfo entry(path);
        QString description;
        // Has to come before isDir, which follows links and would report a link to a folder as a
        // plain "/".
        if (entry.isSymLink()) {
            description = QStringLiteral("link:") + entry.symLinkTarget();
        } else if (entry.isDir()) {
            description = QStringLiteral("/");
        } else {
            QFile file(path);
            QCryptographicHash hash(QCryptographicHash::Sha256);
            // A failed open or read gives a fixed word instead of a digest.
            description = file.open(QIODevice::ReadOnly) && hash.addData(&file)
                              ? QString::fromLatin1(hash.result().toHex())
                              : QStringLiteral("unreadable");
        }
        digests.insert(QDir(folder).relativeFilePath(path), description);
    }
    return digests;
}
