#pragma once

#include <QByteArray>
#include <QProcess>
#include <QString>
#include <QStringList>

#include "killdriver.h"

// Names of the entries in the case folder that start with the archive's name.
QStringList archiveSiblings(const QString &archive);

// Bytes a stored ZIP cannot shrink; the same for the same seed.
QByteArray noise(int size, int seed);

// A path's state as text: "-" absent, "/" a folder, else the file's content.
// placeContent makes that state (nothing is done for "-").
void placeContent(const QString &path, const QString &content);
QString contentOf(const QString &path);

// The file entries of a ZIP as 7-Zip lists them; empty when it cannot be read.
QStringList zipEntries(const QString &archive);

// This test program re-run as a child: an acquisition archive or hash list
// made under limits the test process itself must not take on.
struct ChildLimits
{
    bool withoutReadOverride = false; // root loses its power to read any file
    qint64 fileSizeLimit = 0;         // bytes any file may grow to; 0: none
    bool oneCore = false;             // runs on one processor: Qt sees one ideal thread
};

// Starts the child with arguments after the child marker.
void startChild(QProcess &process, const QStringList &arguments, const ChildLimits &limits);

// The command that runs the child, for the kill driver.
ChildCommand packagingChild(const QStringList &arguments);

// Runs the child to its end; the exit code, or -1 when it did not finish.
int runChild(const QStringList &arguments, const ChildLimits &limits,
             QByteArray *errorOutput = nullptr);

// Exit code of a child that found its "unreadable" file readable after all.
constexpr int ChildCannotRestrict = 77;

// When the arguments ask for a child run, does it and returns its exit code;
// -1 otherwise. Children:
//   archive <data folder> strict|recoverable [hold] [--unreadable path]
//   hashlist <list path> report|plain <report output> [--unreadable path]
// "hold" stops in the first progress report (after creating "<data>/held")
// until the process is killed.
int runPackagingChild(const QStringList &arguments);
