#pragma once

#include <QByteArray>
#include <QString>

class QTemporaryDir;

// Writes a fixture file into the test's folder; a test cannot go on without
// it, so failure stops the test program.
QString writeTestFile(const QTemporaryDir &dir, const QString &name, const QByteArray &bytes);
