#pragma once

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>

class Storage;

// What the removal of a review copy may touch, taken from the storage on the
// main thread and checked there: normalized paths, each inside its parent,
// and the real folders the tree is made of. The removal works on a copy, so
// a later change of the selection does not reach it.
struct ReviewCleanupPlan
{
    bool valid = false;
    // The case's final package existed when the plan was made.
    bool caseClosed = false;
    QString dataDirectory;
    QString userDirectory;
    QString caseDirectory;
    QString acquisitionDirectory;
    QString networkDirectory;
    // Every run's cookie and certificate timeline.
    QStringList timelineDatabases;
    QString caseArchive;
    QString acquisitionArchive;
    QString acquisitionReport;
    // The data, user, case, acquisition and network folders with their
    // canonical paths; empty when one was missing or no plain folder.
    QList<QPair<QString, QString>> roots;
};

// An invalid plan, with a critical line, when a path climbs with "..", leaves
// its parent, or a folder of the tree is a link or a mount point.
ReviewCleanupPlan buildReviewCleanupPlan(const Storage *storage);
