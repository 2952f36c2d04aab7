#pragma once

#include <QString>

// Writes what the acquisition machine is (kernel, OS release, host name, CPU,
// memory, uptime, time zone, locale, interfaces and addresses) to path through
// a save file; false when it could not be written.
bool writeSystemInformation(const QString &path);
