#pragma once

#include <QString>
#include <QStringList>

struct ReviewCleanupPlan;

// The review copy found in an acquisition folder, collected whole before the
// first removal. Not ok when the tree changed since planning or holds an
// entry that may not be followed; nothing is then removed.
struct ReviewCleanupTargets
{
    bool ok = false;
    QString acquisitionDirectory;
    // Regular files and symbolic links, each removed itself.
    QStringList files;
    // Removed when they are empty.
    QStringList directories;
    // The package copies of a closed case, removed through the audited removal.
    QStringList packageFiles;
};

// Runs on a worker thread. The files the acquisition keeps between reviews
// (summaries, databases, their timestamps) stay, unless they lie in the
// network folder. An acquisition packaged with issues keeps everything.
ReviewCleanupTargets collectReviewCleanupTargets(const ReviewCleanupPlan &plan);
