/*
 * Keeps a record of output files as JSON entries, together with path lists, counts and byte totals
 * for the produced and the packaged ones. add() appends an entry and updates the totals;
 * markFinalPackage() later replaces the package side once the actual members are known. The
 * packaged files are always a subset of the produced ones, and those of the existing ones.
 */
#include "producedartifactmanifest.h"

#include <QFileInfo>
#include <QJsonObject>

// Each flag narrows the one before. A missing file is still listed, with 0 bytes and all flags
// false, but enters no total. An existing 500-byte file with producedThisRun true and
// inFinalPackage false raises only the produced side, by one file and 500 bytes.
void ProducedArtifactManifest::add(const QString &path, bool producedThisRun,
                                   bool inFinalPackage)
{
    const QFileInfo info(path);
    const bool exists = info.isFile();
    const qint64 bytes = exists ? info.size() : 0;
    const bool produced = producedThisRun && exists;
    const bool packaged = produced && inFinalPackage;
    entries.append(QJsonObject{{QStringLiteral("path"), path},
                               {QStringLiteral("name"), info.fileName()},
                               {QStringLiteral("exists"), exists},
                               {QStringLiteral("producedThisRun"), produced},
                               {QStringLiteral("bytes"), bytes},
                               {QStringLiteral("inFinalPackage"), packaged}});
    if (!produced)
        return;
    ++producedCount;
    producedPaths.append(path);
    producedBytes += bytes;
    if (!packaged)
        return;
    ++packagedCount;
    packagedPaths.append(path);
    packagedBytes += bytes;
}

void ProducedArtifactManifest::markFinalPackage(const QStringList &packageMembers)
{
    // The package side starts again from zero, so earlier guesses from add() are dropped and
    // repeated calls do not add up. The produced totals stay as they are.
    packagedPaths.clear();
    packagedCount = 0;
    packagedBytes = 0;
    for (qsizetype i = 0; i < entries.size(); ++i) {
        QJsonObject entry = entries.at(i).toObject();
        const QString path = entry.value(QStringLiteral("path")).toString();
        // A member that was never added, or not produced in this run, is not counted.
        const bool packaged = entry.value(QStringLiteral("producedThisRun")).toBool(false)
            && packageMembers.contains(path, Qt::CaseSensitive);
        entry.insert(QStringLiteral("inFinalPackage"), packaged);
        // The entry is a copy, so the change has to be written back into the array.
        entries.replace(i, entry);
        if (!packaged)
            continue;
        ++packagedCount;
        packagedPaths.append(path);
        // The size is the one recorded by add(), not read again from disk. Passing through a
        // double keeps whole byte counts exact up to 2^53.
        packagedBytes += static_cast<qint64>(entry.value(QStringLiteral("bytes")).toDouble());
    }
}
