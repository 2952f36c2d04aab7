#pragma once

#include <QString>

// Points the application data folder and the user settings at appData and
// prepares the Firebird runtime there: a test and the children it starts call
// it with one folder, so that all of them share one SuperClassic lock area.
// False when the runtime could not be prepared, error saying why.
bool prepareSharedFirebirdRuntime(const QString &appData, QString *error = nullptr);
