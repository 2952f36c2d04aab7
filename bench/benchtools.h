#pragma once

#include <QDir>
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
