/*
 * Deletes the entries of one folder that belong to an evidence id, with whole trees below them,
 * without following symbolic links. The id, the folder and each entry are checked before a match
 * goes to removeTreeRefusingLinks, which calls itself for the content of folders. A failure makes
 * the result false but does not stop the remaining removals.
 */
#include "controller/evidenceartifactremoval.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

namespace {

// Hidden and system entries are listed too, as one left behind would make rmdir fail. Leaving out
// the dot entries keeps the recursion from climbing to the parent.
constexpr QDir::Filters EveryEntry = QDir::AllEntries | QDir::Hidden | QDir::System
                                     | QDir::NoDotAndDotDot;

bool isEvidenceId(const QString &evidenceId)
{
    // Anchored at the very end: "$" would also accept a trailing line feed.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("E-[0-9]{8}-[0-9]{9}UTC")));
    return form.match(evidenceId).hasMatch();
}

bool belongsToEvidence(const QString &name, const QString &evidenceId)
{
    // The separator matters: after the id, ".mp4" or "-1.png" matches, while "2.mp4" does not.
    return name == evidenceId || name.startsWith(evidenceId + QLatin1Char('-'))
           || name.startsWith(evidenceId + QLatin1Char('.'));
}

} // namespace

bool removeEvidenceArtifacts(const QString &directory, const QString &evidenceId)
{
    if (!isEvidenceId(evidenceId))
        return false;
    const QFileInfo folder(directory);
    // exists() follows links and is false for a dangling one, so the link test sends that case to
    // the refusal below.
    if (!folder.exists() && !folder.isSymLink())
        return true;
    if (folder.isSymLink() || !folder.isDir())
        return false;

    const QString folderPath = QDir::cleanPath(folder.absoluteFilePath());
    bool removedAll = true;
    for (const QFileInfo &entry : QDir(folderPath).entryInfoList(EveryEntry)) {
        if (!belongsToEvidence(entry.fileName(), evidenceId)
            || QDir::cleanPath(entry.absolutePath()) != folderPath)
            continue;
        // The call stands left of && so that it also runs after an earlier failure.
        removedAll = removeTreeRefusingLinks(entry) && removedAll;
    }
    return removedAll;
}

bool removeTreeRefusingLinks(const QFileInfo &entry)
{
    const QString path = entry.absoluteFilePath();
    // Tested before isDir, which is true for a link to a folder.
    if (entry.isSymLink()) {
        qWarning() << "Cancelled video cleanup refuses linked path" << path;
        return false;
    }
    if (entry.isDir()) {
        bool emptied = true;
        for (const QFileInfo &child : QDir(path).entryInfoList(EveryEntry))
            emptied = removeTreeRefusingLinks(child) && emptied;
        if (!emptied || !QDir().rmdir(path)) {
            qWarning() << "Cancelled video cleanup could not remove directory" << path;
            return false;
        }
        return true;
    }
    QFile file(path);
    if (!file.remove()) {
        qWarning() << "Cancelled video cleanup could not remove" << entry.fileName()
                   << file.errorString();
        return false;
    }
    return true;
}
