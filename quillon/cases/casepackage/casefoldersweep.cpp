/*
 * Decides by relative path which files of a case folder stay and deletes the rest. The sweep asks
 * keeps() about each file, which accepts the case-files folder, evidence side files and a few name
 * endings. Whatever keeps() does not recognise is deleted, so a new kind of file that must outlive
 * a closure has to be added there first.
 */
#include "cases/casepackage/casefoldersweep.h"

#include "cases/casepackage/casearchivetask.h"
#include "session/actionaudit.h"

#include <QDebug>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QRegularExpression>

namespace {

// Trailing dots and spaces are cut because Windows ignores them in names: "C:/./Files. /x" loses
// its drive, skips "." and yields "Files".
QString firstComponent(QString path)
{
    static const QRegularExpression drive(QStringLiteral("^[A-Za-z]:"));
    static const QRegularExpression trailing(QStringLiteral("[ .]+$"));
    path.remove(drive);
    const QStringList parts = path.split(QLatin1Char('/'), Qt::SkipEmptyParts);
    for (const QString &part : parts) {
        if (part == QLatin1String(".") || part == QLatin1String(".."))
            continue;
        return QString(part).remove(trailing);
    }
    return {};
}

bool namesFilesFolder(const QString &path)
{
    return firstComponent(path).compare(QLatin1String("files"), Qt::CaseInsensitive) == 0;
}

} // namespace

bool CaseFolderSweep::isInCaseFilesFolder(const QString &relativePath)
{
    const QString path = QString(relativePath).replace(QLatin1Char('\\'), QLatin1Char('/'));
    // Either reading is enough to keep a file: "files/../x" matches only as given,
    // "tmp/../files/x" only once cleaned.
    return namesFilesFolder(path) || namesFilesFolder(QDir::cleanPath(path));
}

bool CaseFolderSweep::keeps(const QString &relativePath)
{
    static const QStringList keptEnds{QStringLiteral("-summary.json"),
                                      QStringLiteral("-summary-json-timestamp.json"),
                                      QStringLiteral("-DB.sqlite")};
    // What the inner archive left out of the case's package exists only here.
    if (isInCaseFilesFolder(relativePath) || CaseArchiveTask::isEvidenceSideFile(relativePath))
        return true;
    for (const QString &end : keptEnds) {
        if (relativePath.endsWith(end, Qt::CaseInsensitive))
            return true;
    }
    return false;
}

void CaseFolderSweep::sweep(const QString &caseFolder)
{
    const QDir root(caseFolder);
    // Only files are listed, so emptied folders remain; hidden and system files are swept too.
    QDirIterator files(caseFolder, QDir::Files | QDir::Hidden | QDir::System,
                       QDirIterator::Subdirectories);
    while (files.hasNext()) {
        const QString path = files.next();
        if (keeps(root.relativeFilePath(path)))
            continue;
        const bool removed =
            files.fileName().startsWith(QLatin1String("A-"))
                ? removeStorageArtifact(path, QStringLiteral("case_close_archived_acquisition_cleanup"),
                                        false, QStringLiteral("program"))
                : QFile::remove(path);
        if (!removed)
            qWarning().noquote() << "Case source cleanup could not remove" << path;
    }
}
