#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

class QTemporaryDir;

// Writes a fixture file into the test's folder; a test cannot go on without
// it, so failure stops the test program.
QString writeTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);

// Whole-file write and read for fixtures; false / empty when it fails.
bool writeFile(const QString &path, const QByteArray &bytes);
QByteArray readFile(const QString &path);

// Runs the real 7-Zip program directly, independently of the code under test;
// its exit code, or -1 when it did not finish within a minute.
int sevenZip(const QStringList &arguments, QByteArray *output = nullptr);
