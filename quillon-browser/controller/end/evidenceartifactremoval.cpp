/*
 * Deletes what one evidence left in a directory, picking entries by name and refusing links. The
 * three artifact functions share removeEntries, which checks the id and the directory, and each
 * hands it a test for names; the audited one also brings its own remover. An entry that cannot be
 * removed turns the result false but does not stop the rest.
 */
#include "controller/end/evidenceartifactremoval.h"

#include "database/pagesourceindex.h"
#include "session/actionaudit.h"

#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QRegularExpression>

#include <functional>

namespace {

constexpr QDir::Filters EveryEntry = QDir::AllEntries | QDir::Hidden | QDir::System
                                     | QDir::NoDotAndDotDot;

// Guards the name tests below: an empty id would otherwise match names that begin with a dash or a
// dot.
bool isEvidenceId(const QString &evidenceId)
{
    // Anchored at the very end: "$" would also accept a trailing line feed.
    static const QRegularExpression form(
        QRegularExpression::anchoredPattern(QStringLiteral("E-[0-9]{8}-[0-9]{9}UTC")));
    return form.match(evidenceId).hasMatch();
}

// The separator keeps out longer names that merely begin alike: for an id X, "X", "X-page" and
// "X.json" belong to it, "X1.json" does not.
bool belongsToEvidence(const QString &name, const QString &evidenceId)
{
    return name == evidenceId || name.startsWith(evidenceId + QLatin1Char('-'))
           || name.startsWith(evidenceId + QLatin1Char('.'));
}

using Remover = std::function<bool(const QFileInfo &)>;

// Removes the entries directly in the directory whose names are taken.
bool removeEntries(const QString &directory, const QString &evidenceId,
                   const std::function<bool(const QString &)> &taken,
                   const Remover &remove = removeTreeRefusingLinks)
{
    if (!isEvidenceId(evidenceId))
        return false;
    const QFileInfo folder(directory);
    // A missing folder is a success, as there is nothing to remove. exists follows links and is
    // false for a dangling one, so the link test sends that case on to the refusal below.
    if (!folder.exists() && !folder.isSymLink())
        return true;
    if (folder.isSymLink() || !folder.isDir())
        return false;

    const QString folderPath = QDir::cleanPath(folder.absoluteFilePath());
    bool removedAll = true;
    for (const QFileInfo &entry : QDir(folderPath).entryInfoList(EveryEntry)) {
        if (!taken(entry.fileName()) || QDir::cleanPath(entry.absolutePath()) != folderPath)
            continue;
        // remove stands on the left so that it still runs after an earlier entry has failed.
        removedAll = remove(entry) && removedAll;
    }
    return removedAll;
}

} // namespace

bool removeEvidenceArtifacts(const QString &directory, const QString &evidenceId)
{
    return removeEntries(directory, evidenceId, [&evidenceId](const QString &name) {
        return belongsToEvidence(name, evidenceId);
    });
}

bool removeEvidenceArtifactsAudited(const QString &directory, const QString &evidenceId,
                                    const QString &reason)
{
    // The third argument is true for a real folder, and false for a link even if it leads to one.
    const auto audited = [&reason](const QFileInfo &entry) {
        return removeStorageArtifact(entry.absoluteFilePath(), reason,
                                     entry.isDir() && !entry.isSymLink(),
                                     QStringLiteral("removeEvidenceArtifactsAudited"));
    };
    return removeEntries(
        directory, evidenceId,
        [&evidenceId](const QString &name) { return belongsToEvidence(name, evidenceId); },
        audited);
}

bool removePageSourceArtifacts(const QString &evidenceFolder, const QString &evidenceId)
{
    // Any name with this prefix is taken, with no separator required after it.
    const QString stem = PageSourceIndex::fileNameStem(evidenceId);
    return removeEntries(evidenceFolder, evidenceId,
                         [&stem](const QString &name) { return name.startsWith(stem); });
}

bool removeTreeRefusingLinks(const QFileInfo &entry)
{
    const QString path = entry.absoluteFilePath();
    if (entry.isSymLink()) {
        qWarning() << "Cancelled video cleanup refuses linked path" << path;
        return false;
    }
    if (entry.isDir()) {
        bool emptied = true;
        // Children go first because rmdir removes empty directories alone. A link deep inside
        // therefore keeps each folder above it, and the false travels up to the caller.
        for (const QFileInfo &child : QDir(path).entryInfoList(EveryEntry))
            emptied = removeTreeRefusingLinks(child) && emptied;
        if (!emptied || !QDir().rmdir(path)) {
            qWarning() << "Cancelled video cleanup could not remove directory" << path;
            return false;
        }
        return true;
    }
    QFile file(path);
    // Gone already counts as removed: the engine deletes a cancelled download's
    // partial file itself, perhaps between the listing and this removal.
    if (!file.remove() && file.exists()) {
        qWarning() << "Cancelled video cleanup could not remove" << entry.fileName()
                   << file.errorString();
        return false;
    }
    return true;
}
