#pragma once

#include <QJsonArray>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The files one finalisation branch produced and which of them went into the
// final package.
struct ProducedArtifactManifest
{
    QJsonArray entries; // in the order the files were added
    QStringList producedPaths;
    QStringList packagedPaths;
    qint64 producedBytes = 0;
    qint64 packagedBytes = 0;
    qint32 producedCount = 0;
    qint32 packagedCount = 0;

    // A file counts as produced only when it exists as a regular file.
    void add(const QString &path, bool producedThisRun, bool inFinalPackage);
    // Recomputes the package side from what was actually packed (exact paths).
    void markFinalPackage(const QStringList &packageMembers);
};
