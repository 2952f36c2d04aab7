#pragma once

#include <QString>

// Makes the per-user Firebird runtime "Firebird" below appDataDir ready and
// points FIREBIRD at it, before the first database is opened. A
// "firebird.conf" in applicationDir is the template of a runtime folder that
// has none yet; the runtime's own copy is never overwritten. Failures are
// logged and do not stop the start-up.
void prepareFirebirdRuntime(const QString &appDataDir, const QString &applicationDir);
