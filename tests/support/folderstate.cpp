/*
 * Turns folders into maps that a test can compare before and after a step. One listing helper
 * serves both the snapshot and the ageing, so they see the same direct entries, while the
 * recursive variant walks the tree itself and records bytes without times. Age the files first and
 * take the snapshot after that: a later rewrite with equal bytes then still changes the recorded
 * time.
 */
#include "folderstate.h"

#include <QDateTime>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QFileInfo>

namespace {

// 2000-01-01T00:00:00Z, far enough back that no write made during a test can carry the same time
// by chance.
const QDateTime pastTime = QDateTime::fromSecsSinceEpoch(946684800, Qt::UTC);

// Hidden and System bring in dot files, broken links and special files, which a plain listing
// leaves out.
QFileInfoList entries(const QString &directory)
{
    return QDir(directory).entryInfoList(QDir::AllEntries | QDir::Hidden | QDir::System
                                             | QDir::NoDotAndDotDot,
                                         QDir::Name);
}

} // namespace

QMap<QString, QByteArray> folderState(const QString &directory)
{
    QMap<QString, QByteArray> state;
    for (const QFileInfo &entry : entries(directory)) {
        QByteArray description;
        if (entry.isSymLink()) {
            description = "link:" + entry.symLinkTarget().toUtf8();
        } else {
            // A file holding "ab" changed at 5 ms gives "ab@5". Whatever cannot be opened, a
            // sub-folder included, gives "?" and its time.
            QFile file(entry.filePath());
            description = (file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("?"))
                + '@' + QByteArray::number(entry.lastModified().toMSecsSinceEpoch());
        }
        state.insert(entry.fileName(), description);
    }
    return state;
}

void ageFolderFiles(const QString &directory)
{
    for (const QFileInfo &entry : entries(directory)) {
        if (entry.isSymLink() || !entry.isFile())
            continue;
        // ReadWrite keeps the content; WriteOnly would truncate the file while only its time is
        // meant to change.
        QFile file(entry.filePath());
        if (!file.open(QIODevice::ReadWrite)
            || !file.setFileTime(pastTime, QFileDevice::FileModificationTime))
            qFatal("cannot age %s", qPrintable(entry.filePath()));
    }
}

QMap<QString, QByteArray> filesBelow(const QString &directory)
{
    QMap<QString, QByteArray> files;
    QDirIterator it(directory, QDir::Files | QDir::Hidden | QDir::System,
                    QDirIterator::Subdirectories);
    while (it.hasNext()) {
        const QString path = it.next();
        QFile file(path);
        // An unreadable file is listed with empty bytes, just like an empty one.
        files.insert(QDir(directory).relativeFilePath(path),
                     file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray());
    }
    return files;
}
