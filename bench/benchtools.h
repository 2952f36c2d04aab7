#pragma once

#include <QDir>
#include <QRandomGenerator>
#include <QString>
#include <QStringList>
#include <QTextStream>

// What every benchmark prints its figures to.
QTextStream &out();

// The stock program beside which a benchmark measures, its output discarded:
// true when it ran to a zero exit.
bool runTool(const QString &program, const QStringList &arguments, const QString &folder = {});

// Every regular file below the folder, as the stock programs are given them.
QStringList filesBelow(const QString &folder, QDir::Filters extra = {});

// True when the folder's volume has neededMiB free; otherwise prints what it
// needs and has, so that a run on a small disk says why it did not start.
bool hasRoom(const QString &folder, qint64 neededMiB);

// Random bytes, so that nothing packs smaller than it is; false when the file
// could not be written whole.
bool writeRandomFile(const QString &path, qint64 bytes, QRandomGenerator &generator);

// Reads the files once, so that the timed runs read from memory.
void warmPageCache(const QStringList &files);
